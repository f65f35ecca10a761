// catalog_find [--case] [--first|--select|--report] FILE.qvc CRITERION [and|or|xor CRITERION]...
// Runs a search over a catalog document and prints what it finds.
//   CRITERION  N:OP:TEXT, or ( ... ) for a group. N and OP are the numbers
//              of the criterion and operator popups; TEXT as typed (digits
//              for numbers, four characters for type and creator, the popup
//              item for label, attribute and disk type, YYYY-MM-DD for dates,
//              empty for today).
//   default    every hit on all disks into the result list: one path per
//              line, then the count.
//   --first    find first in a catalog window (a display is needed): the
//              selected path and the list's top line.
//   --select   find all in a catalog window: the selected paths and the
//              list's top line.
//   --report   every hit into a search report window: its rows in report
//              order, then it stays open until the user closes it.
// Exit status: 0 hits, 1 no hit, 2 bad input or an unreadable document.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Sources/Dialogs/dialogs.h"
#include "Sources/Initialization/initialization.h"
#include "Sources/Palvek/menus.h"
#include "Sources/Palvek/palvek.h"
#include "Sources/Drawing/display.h"
#include "Sources/Drawing/drawData.h"
#include "Sources/Interface/selection.h"
#include "Sources/Palvek/filing.h"
#include "Sources/Palvek/filing_prefs.h"
#include "Sources/Palvek/utilities.h"
#include "Sources/Reports/labelList.h"
#include "Sources/Reports/reportWindow.h"
#include "Sources/MoreInterface/operationStatus.h"
#include "Sources/SearchDialogs/filterDialogs.h"
#include "Sources/Searching/searching.h"
#include "Toolbox/Text.h"
#include "Toolbox/Windows.h"

namespace {

[[noreturn]] void Usage(const char* why) {
    std::fprintf(stderr, "catalog_find: %s\n", why);
    std::fprintf(stderr,
                 "usage: catalog_find [--case] [--first|--select|--report] FILE.qvc N:OP:TEXT [and|or|xor N:OP:TEXT]...\n"
                 "       a group is ( ... ); dates are YYYY-MM-DD, empty for today\n");
    std::exit(2);
}

bool IsDateCriterion(int c) { return GetCriteriaMenu(int16_t(c)) == 54; }
bool IsValueCriterion(int c) { return c == kCritLabel || c == kCritAttribute || c == kCritDiskType; }

bool ParseNumber(const std::string& s, long& out) {
    if (s.empty() || s.size() > 9) return false;
    for (char ch : s)
        if (ch < '0' || ch > '9') return false;
    out = std::strtol(s.c_str(), nullptr, 10);
    return true;
}

// Local seconds since 1904 of the start of a YYYY-MM-DD day.
bool ParseDay(const std::string& s, uint32_t& out) {
    int y = 0, m = 0, d = 0;
    char tail = 0;
    if (std::sscanf(s.c_str(), "%4d-%2d-%2d%c", &y, &m, &d, &tail) != 3) return false;
    if (y < 1904 || y > 2040 || m < 1 || m > 12 || d < 1 || d > 31) return false;
    CFGregorianDate date;
    date.year = y;
    date.month = int8_t(m);
    date.day = int8_t(d);
    UDateToSeconds(date, &out);
    return true;
}

class Parser {
public:
    Parser(std::vector<std::string> tokens, bool matchCase) : tokens_(std::move(tokens)), matchCase_(matchCase) {}
    ~Parser() { DisposeFilter(tree_); }

    ParmHandle Parse() {
        tree_ = List(nullptr);
        if (pos_ != tokens_.size()) Usage(("unexpected " + tokens_[pos_]).c_str());
        return tree_;
    }
    ParmHandle Release() {
        ParmHandle t = tree_;
        tree_ = nullptr;
        return t;
    }

private:
    ParmHandle New() {
        ParmHandle h = NewSearchParm();
        if (!h) Usage("out of memory");
        return h;
    }

    // A sibling list up to the end or a closing parenthesis.
    ParmHandle List(ParmHandle parent) {
        ParmHandle first = nullptr, last = nullptr;
        for (;;) {
            ParmHandle item = Item(parent);
            if (last) {
                Parm(last).next = item;
                Parm(item).previous = last;
            } else {
                first = item;
            }
            last = item;
            if (pos_ == tokens_.size() || tokens_[pos_] == ")") break;
            const std::string& c = tokens_[pos_++];
            Parm(last).connector = c == "and" ? kConnectAnd : c == "or" ? kConnectOr : c == "xor" ? kConnectXor : 0;
            if (Parm(last).connector == 0) {
                DisposeFilter(first);
                Usage(("not a connector: " + c).c_str());
            }
        }
        return first;
    }

    ParmHandle Item(ParmHandle parent) {
        if (pos_ == tokens_.size()) Usage("a criterion is missing");
        const std::string token = tokens_[pos_++];
        if (token == "(") {
            ParmHandle group = New();
            Parm(group).parent = parent;
            Parm(group).firstChild = List(group);
            if (pos_ == tokens_.size() || tokens_[pos_] != ")") Usage("missing )");
            ++pos_;
            return group;
        }
        return Criterion(token, parent);
    }

    ParmHandle Criterion(const std::string& token, ParmHandle parent) {
        const size_t a = token.find(':'), b = a == std::string::npos ? a : token.find(':', a + 1);
        long n = 0, op = 0;
        if (b == std::string::npos || !ParseNumber(token.substr(0, a), n) ||
            !ParseNumber(token.substr(a + 1, b - a - 1), op))
            Usage(("not N:OP:TEXT: " + token).c_str());
        const std::string text = token.substr(b + 1);
        if (n == 0 || GetCriteriaMenu(int16_t(n)) == 0) Usage(("no such criterion: " + token).c_str());
        ParmHandle h = New();
        SearchParm& p = Parm(h);
        p.criterion = int16_t(n);
        p.op = int16_t(op);
        p.parent = parent;
        p.matchCase = matchCase_ ? 1 : 0;
        if (IsDateCriterion(int(n))) {
            if (text.empty()) p.value = UGetDateTime() / 86400 * 86400;
            else if (!ParseDay(text, p.value)) Usage(("not a day: " + token).c_str());
        } else if (IsValueCriterion(int(n))) {
            long v = 0;
            if (!ParseNumber(text, v)) Usage(("not a number: " + token).c_str());
            p.value = uint32_t(v);
        } else {
            tb::UTF8ToPStr(text, p.text, sizeof p.text);
        }
        if (!ResolveSearchParm(h)) {
            DisposeFilter(h);
            Usage(("not a valid criterion: " + token).c_str());
        }
        return h;
    }

    std::vector<std::string> tokens_;
    bool matchCase_;
    size_t pos_ = 0;
    ParmHandle tree_ = nullptr;
};

std::string PathOf(CatalogWindowInfo* cInfo, const DataPtr& ref) {
    Str255 path;
    GetPathString(cInfo, ref, path);
    return tb::PStrToUTF8(path);
}

void PrintCount(uint32_t n) {
    Str255 suffix;
    UGetLocalizedPString(n == 1 ? "suffix string item found suffix" : "suffix string items found suffix", suffix);
    std::printf("%u%s\n", n, tb::PStrToUTF8(suffix).c_str());
}

// The document read into a record of its own, without a window.
CatalogWindowInfo* ReadRecord(const tb::FSRef& ref) {
    tb::FSIORefNum refNum = 0;
    if (tb::FSOpenFork(ref, tb::fsRdPerm, refNum) != tb::noErr) return nullptr;
    CatalogWindowInfo* cInfo = NewCatalogWindowRecord(nullptr, tb::Rect{});
    bool imported = false;
    OSErr err = cInfo ? ReadInFile(nullptr, cInfo, refNum, reinterpret_cast<const unsigned char*>("\0"), imported)
                      : OSErr(tb::memFullErr);
    tb::FSCloseFork(refNum);
    if (err != tb::noErr) {
        DisposeCatalogWindowRecord(cInfo);
        return nullptr;
    }
    return cInfo;
}

// The document opened read-only in a catalog window, as the application opens it.
CatalogWindowInfo* OpenInWindow(const tb::FSRef& ref) {
    gPrefFlags |= kPrefNoSplash;
    CheckEnvirons();
    InitApplication();
    openLastUsedFiles = 0;
    InitMyMenus();
    OpenFileRef(ref, true, true);
    for (int i = 0; i < 200; ++i) {
        tb::EventRecord e;
        if (!tb::EventAvail(tb::everyEvent, e)) break;
        MainEventLoopPass(0);
    }
    tb::FlushWindowSystem();
    return gFirstWindow ? CatalogRecordOf(tb::FrontWindow()) : nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    bool matchCase = false, first = false, select = false, report = false;
    int k = 1;
    for (; k < argc && argv[k][0] == '-' && argv[k][1] == '-'; ++k) {
        const std::string flag = argv[k];
        if (flag == "--case") matchCase = true;
        else if (flag == "--first") first = true;
        else if (flag == "--select") select = true;
        else if (flag == "--report") report = true;
        else Usage(("unknown option " + flag).c_str());
    }
    if (int(first) + int(select) + int(report) > 1) Usage("--first, --select and --report exclude each other");
    if (argc - k < 2) Usage("a document and a criterion are needed");
    const char* file = argv[k++];
    std::vector<std::string> tokens(argv + k, argv + argc);

    SetDefaultPreferences();
    UInitIntlStuff();
    SetAlertAnswerer([](const AlertRequest& a) -> int16_t {
        std::fprintf(stderr, "alert %d: %s %s\n", a.number, a.message.c_str(), a.explanation.c_str());
        return 1;
    });
    Parser parser(tokens, matchCase);
    ParmHandle filter = parser.Parse();

    tb::FSRef ref;
    if (tb::FSPathMakeRef(file, ref) != tb::noErr) {
        std::fprintf(stderr, "catalog_find: no such file %s\n", file);
        return 2;
    }
    const bool inWindow = first || select || report;
    CatalogWindowInfo* cInfo = inWindow ? OpenInWindow(ref) : ReadRecord(ref);
    if (!cInfo) {
        std::fprintf(stderr, "catalog_find: cannot read %s\n", file);
        return 2;
    }

    int status = 1;
    if (report) {
        WindowRef window = cInfo->window;
        status = FindAll(cInfo, nullptr, filter, true, true) ? 0 : 1;
        ResetLongOperation();
        const int32_t count = int32_t(searchResultCount);
        if (status == 0 && SetupSearchResultWindow(cInfo, window, searchResultHandle, count)) {
            searchResultHandle = nullptr;
            searchResultCount = 0;
            const ReportWindowInfo* r = ReportRecordOf(gSearchResultWindow);
            const auto* rows = reinterpret_cast<const ReportItem*>(r->reportItems->bytes);
            for (int32_t i = 0; i < r->itemCount; ++i) std::printf("%s\n", PathOf(cInfo, rows[i].spec).c_str());
            PrintCount(uint32_t(count));
            std::fflush(stdout);
            while (gSearchResultWindow && !gQuit) MainEventLoopPass(30);
        } else {
            PrintCount(0);
        }
    } else if (inWindow) {
        WindowRef window = cInfo->window;
        const bool found = first ? DoFindFirst(cInfo, window, filter, true) : FindAll(cInfo, window, filter, true, false);
        tb::FlushWindowSystem();
        for (SelectionEntry* e = cInfo->selectionHead; e; e = e->next)
            std::printf("%s (line %d)\n", PathOf(cInfo, e->spec).c_str(), e->line);
        std::printf("pane1TopLine %d of %u lines, %d lines a page\n", cInfo->pane1TopLine, cInfo->lineCount,
                    cInfo->pane1PageLines);
        status = found ? 0 : 1;
    } else {
        if (FindAll(cInfo, nullptr, filter, true, true)) {
            const auto* items = reinterpret_cast<const ReportItem*>(searchResultHandle->bytes);
            for (uint32_t i = 0; i < searchResultCount; ++i)
                std::printf("%s\n", PathOf(cInfo, items[i].spec).c_str());
            status = 0;
        }
        PrintCount(searchResultCount);
    }
    ClearSearchBuffer();
    DisposeSearchResults();
    if (inWindow) {
        // Closed without a question: nothing was changed that a user would keep.
        while (gFirstWindow) DoCloseWindow(gFirstWindow);
    } else {
        DisposeCatalogWindowRecord(cInfo);
    }
    return status;
}
