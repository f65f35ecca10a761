// Filter trees. Sibling lists are walked in loops and only groups are
// descended into, so a long list costs no stack; group nesting is bounded by
// what the editor and the filter files allow.
#include "Sources/SearchDialogs/filterDialogs.h"

#include <algorithm>
#include <cstring>

#include "Sources/Dialogs/dialogs.h"
#include "Sources/Dialogs/dialogs_frame.h"
#include "Sources/Palvek/utilities.h"
#include "Sources/SearchDialogs/searchDialogs.h"
#include "Toolbox/Drawing.h"
#include "Toolbox/Text.h"

// Keeps a search filter as a tree of relocatable records and lets the user edit it as a flat list
// of rows. Siblings are linked both ways, a group holds its members through firstChild, and
// members point back through parent. Groups have no row of their own: row numbers become records
// by walking the criteria in order, and nesting shows as brackets in the texts. An edit relinks
// the tree first, then the row texts are rebuilt from it and the buttons set again. Records need
// their full size while edited, so the dialog grows the tree on entry and trims it on exit.
ParmHandle NewSearchParm() {
    ParmHandle h = tb::NewHandleClear(kGrownParmSize);
    return h;
}

int16_t GetCriteriaMenu(int16_t criterion) {
    switch (criterion) {
    case kCritName: case kCritKind: case kCritItemNote: case kCritParentName: case kCritAncestorName:
    case kCritVersion: case kCritComment:
        return 51;
    case kCritSize: case kCritDepth: case kCritItemsInFolder: case kCritAllItemsBelow: case kCritFreeSpace:
    case kCritSerial:
        return 52;
    case kCritLabel: case kCritType: case kCritCreator: case kCritAttribute: case kCritDiskType:
        return 53;
    case kCritCreated: case kCritModified: case kCritScanDate: case kCritLabelDate:
        return 54;
    default:
        return 0;
    }
}

// Frees parm, the siblings after it and what lies below them, but not the siblings before it. To
// free a single record, a caller has to clear its next link first.
void DisposeFilter(ParmHandle parm) {
    while (parm) {
        const ParmHandle next = Parm(parm).next;
        DisposeFilter(Parm(parm).firstChild);
        tb::DisposeHandle(parm);
        parm = next;
    }
}

void MinimizeParm(ParmHandle parm) {
    if (!parm) return;
    // Shrinking a block never fails.
    tb::SetHandleSize(parm, TrimmedParmSize(Parm(parm).text[0]));
}

void MaximizeParm(ParmHandle parm) {
    if (!parm || tb::GetHandleSize(parm) >= kGrownParmSize) return;
    // The bytes past the text come back zero: the text buffer is whole again.
    tb::SetHandleSize(parm, kGrownParmSize);
}

// Links are handles, so they stay valid when a resize moves a record's bytes. Parm(p) is looked up
// again after the resize for the same reason.
void MaxMinFilter(ParmHandle tree, bool grow) {
    for (ParmHandle p = tree; p; p = Parm(p).next) {
        MaxMinFilter(Parm(p).firstChild, grow);
        if (grow) MaximizeParm(p);
        else MinimizeParm(p);
    }
}

bool ParmsOnSameLevel(ParmHandle a, ParmHandle b) {
    for (ParmHandle p = a; p; p = Parm(p).next)
        if (p == b) return true;
    return false;
}

void AddParmToList(ParmHandle& list, ParmHandle parm) {
    Parm(parm).next = nullptr;
    if (!list) {
        list = parm;
        Parm(parm).previous = nullptr;
        return;
    }
    ParmHandle last = list;
    while (Parm(last).next) last = Parm(last).next;
    Parm(last).next = parm;
    Parm(last).connector = kConnectAnd;
    Parm(parm).previous = last;
}

// `list` heads parm's own level, or is the whole filter; in that case a group's first member is
// found through its parent. Only this one record is freed, so a group has to be empty before it is
// passed here.
void DeleteParmFromList(ParmHandle& list, ParmHandle parm) {
    SearchParm& p = Parm(parm);
    if (parm == list) {
        list = p.next;
        if (list) Parm(list).previous = nullptr;
    } else if (p.previous) {
        SearchParm& prev = Parm(p.previous);
        prev.next = p.next;
        if (p.next) Parm(p.next).previous = p.previous;
        else prev.connector = kConnectNone;
    } else if (p.parent) {
        // The first member of a group, reached without its list.
        Parm(p.parent).firstChild = p.next;
        if (p.next) Parm(p.next).previous = nullptr;
    }
    tb::DisposeHandle(parm);
}

// A group's only member takes the group's place in the list one level up;
// the group is left empty, for that level's pass to delete.
static void ReplaceGroupByMember(ParmHandle member) {
    SearchParm& m = Parm(member);
    const ParmHandle group = m.parent;
    SearchParm& g = Parm(group);
    m.next = g.next;
    if (g.next) Parm(g.next).previous = member;
    m.parent = g.parent;
    m.connector = g.connector;
    g.firstChild = nullptr;
    // The member now stands after the emptied group, and its previous link stays null until
    // DeleteParmFromList removes the group and joins the neighbours. A, G(B), C becomes A, G(), B,
    // C and then A, B, C, with B carrying the connector G had.
    g.next = member;
}

// Leaves a list as soon as it has removed or emptied a group there, because the links it was
// following have changed. One call may therefore leave work behind, and DeleteParmRows calls it
// again while NeedsCleanUp finds more.
void CleanUpParmList(ParmHandle& list) {
    ParmHandle p = list;
    while (p) {
        SearchParm& r = Parm(p);
        const ParmHandle next = r.next;
        if (r.criterion == kCritGroup) {
            CleanUpParmList(r.firstChild);
            if (!r.firstChild) {
                DeleteParmFromList(list, p);
                return;
            }
        }
        if (!r.next) r.connector = kConnectNone;
        if (r.parent && !r.previous && !r.next) {
            ReplaceGroupByMember(p);
            return;
        }
        p = next;
    }
}

// The first criterion at or below p, through first members.
static ParmHandle DescendToCriterion(ParmHandle p) {
    while (p && Parm(p).criterion == kCritGroup && Parm(p).firstChild) p = Parm(p).firstChild;
    return p;
}

// The criterion of the row after p's, or none after the last row.
static ParmHandle NextRow(ParmHandle p) {
    while (p && !Parm(p).next) p = Parm(p).parent;
    // The loop has climbed out of finished groups to a record that something follows. In A, G(B,
    // C), D the row after C is found by climbing to G, whose next is D.
    return p ? DescendToCriterion(Parm(p).next) : nullptr;
}

ParmHandle GetParmHandle(int32_t n, ParmHandle tree) {
    // Rows count from 1 here, so the 0 that stands for "no selection" gives no record, as does a
    // number past the last row.
    if (n <= 0 || !tree) return nullptr;
    ParmHandle p = DescendToCriterion(tree);
    for (int32_t row = 1; p && row < n; ++row) p = NextRow(p);
    return p;
}

// Counts from 0, unlike GetParmHandle: the first criterion is 0 here and 1 there. A record that is
// not in the tree gives the number of rows, not an error value.
int32_t GetParmNumber(ParmHandle parm, ParmHandle tree) {
    int32_t row = 0;
    for (ParmHandle p = DescendToCriterion(tree); p && p != parm; p = NextRow(p)) ++row;
    return row;
}

// ---- Row texts ----

namespace {

std::string Localized(const char* key) {
    tb::Str255 text;
    UGetLocalizedPString(key, text);
    return tb::PStrToUTF8(text);
}

std::string LocalizedIndexed(const char* keyFormat, int32_t n) {
    tb::Str255 text;
    UGetLocalizedPStringForIndex(keyFormat, n, text);
    return tb::PStrToUTF8(text);
}

std::string WithSeparators(uint32_t n) {
    tb::Str255 digits;
    UNumToString(int64_t(n), digits);
    InsertCommasInNum(digits);
    return tb::PStrToUTF8(digits);
}

std::string CriterionText(const SearchParm& p) {
    return p.unicodeText[0] ? std::string(p.unicodeText) : tb::PStrToUTF8(p.text);
}

const char* OperatorKey(int16_t criterion) {
    switch (GetCriteriaMenu(criterion)) {
    case 51: return "text operator string %ld";
    case 52: return "number operator string %ld";
    case 53: return "match operator string %ld";
    case 54: return "date operator string %ld";
    default: return nullptr;
    }
}

// The first `maxChars` characters of a text.
std::string CutToChars(const std::string& utf8, size_t maxChars) {
    return utf8.substr(0, tb::UTF8PrefixBytes(utf8, maxChars));
}

constexpr size_t kMaxRowChars = 255;

}  // namespace

std::string GetValueString(ParmHandle parm) {
    if (!parm) return std::string();
    const SearchParm& p = Parm(parm);
    switch (p.criterion) {
    case kCritName: case kCritKind: case kCritItemNote: case kCritParentName: case kCritAncestorName:
    case kCritVersion: case kCritComment:
        return Localized("character string left double quote") + CriterionText(p) +
               Localized("character string right double quote");
    case kCritSize: case kCritFreeSpace:
        return WithSeparators(p.value) + Localized("item size unit strings KB unit");
    case kCritDepth: case kCritItemsInFolder: case kCritAllItemsBelow: case kCritSerial:
        return WithSeparators(p.value);
    case kCritLabel: {
        const std::string none = Localized("misc string no fndr label assigned");
        if (p.value <= 1) return none;
        tb::RGBColor colour;
        tb::Str255 name;
        // The stored value runs opposite to the label number: 2 stands for label 8 and 9 for label
        // 1. If GetLabel finds no such label, the number itself is shown.
        const int16_t label = int16_t(10 - int32_t(p.value));
        const std::string labelName = tb::GetLabel(label, colour, name) ? tb::PStrToUTF8(name) : std::to_string(label);
        return CutToChars(none, 1) + labelName + Localized("character string right single quote");
    }
    case kCritType: case kCritCreator: {
        // The four characters are packed with the first in the highest byte: 0x54455854 gives
        // TEXT. They are Mac Roman and must be converted before they join UTF-8 text.
        const uint8_t code[4] = {uint8_t(p.value >> 24), uint8_t(p.value >> 16), uint8_t(p.value >> 8),
                                 uint8_t(p.value)};
        return CutToChars(Localized("character string left single quote"), 1) + tb::MacRomanToUTF8(code, 4) +
               Localized("character string right single quote");
    }
    case kCritCreated: case kCritModified: case kCritScanDate: case kCritLabelDate:
        return UCarbonDateAsLongString(p.value, true, false);
    case kCritAttribute: return LocalizedIndexed("search attribute string %ld", int32_t(p.value));
    case kCritDiskType: return LocalizedIndexed("kind string %ld", int32_t(p.value));
    default: return std::string();
    }
}

// The last member of a group has nothing after it on its own level; what follows is joined by the
// connector of the group, or of one further out. In "[A and B] or C" the row of B therefore shows
// the group's "or". At the end of the filter the result has no next sibling, which ChangeConnector
// tests for.
ParmHandle ConnectorOwner(ParmHandle parm) {
    ParmHandle p = parm;
    while (p && !Parm(p).next && Parm(p).parent) p = Parm(p).parent;
    return p;
}

std::string ConstructParmString(ParmHandle parm) {
    if (!parm) return std::string();
    std::string out;
    // Each group that this criterion opens adds one bracket; climbing stops at the first record
    // with something before it. The closing loop below mirrors this. In G(H(A, B), C) row A gets
    // "[ [ ", row B one " ]" and row C one " ]".
    for (ParmHandle p = parm; p && !Parm(p).previous; p = Parm(p).parent)
        if (Parm(p).parent) out += "[ ";
    const SearchParm& r = Parm(parm);
    std::string criterion = LocalizedIndexed("criteria string %ld", r.criterion);
    if (!criterion.empty() && criterion[0] >= 'a' && criterion[0] <= 'z') criterion[0] = char(criterion[0] - 32);
    out += criterion + " ";
    if (const char* key = OperatorKey(r.criterion)) out += LocalizedIndexed(key, r.op);
    out += " " + GetValueString(parm);
    for (ParmHandle p = parm; p && !Parm(p).next; p = Parm(p).parent)
        if (Parm(p).parent) out += " ]";
    const ParmHandle owner = ConnectorOwner(parm);
    if (owner && Parm(owner).connector) out += " " + LocalizedIndexed("connector string %ld", Parm(owner).connector);
    return CutToChars(out, kMaxRowChars);
}

namespace {

void AppendSummary(ParmHandle list, std::string& out) {
    // This stops needless work but is not an exact limit: at 250 characters a row of 40 still goes
    // in, and BuildFilterString cuts the result to 255.
    for (ParmHandle p = list; p && tb::UTF8CharCount(out) < kMaxRowChars; p = Parm(p).next) {
        if (Parm(p).criterion == kCritGroup) AppendSummary(Parm(p).firstChild, out);
        else out += ConstructParmString(p) + " ";
    }
}

}  // namespace

std::string BuildFilterString(ParmHandle list) {
    std::string out;
    AppendSummary(list, out);
    out = CutToChars(out, kMaxRowChars);
    return out.empty() ? Localized("misc string no filter assigned") : out;
}

// ---- Editing a tree ----

namespace {

// Where the link to `p` is kept: its previous sibling's next, else its
// group's first member, else the filter itself.
ParmHandle& LinkTo(ParmHandle& filter, ParmHandle p) {
    // The result refers into a record or to the filter variable itself, so assigning to it relinks
    // p's place wherever that is. Call it before changing p's previous or parent, which it reads,
    // and use the result before that record can move or be freed.
    SearchParm& r = Parm(p);
    if (r.previous) return Parm(r.previous).next;
    if (r.parent) return Parm(r.parent).firstChild;
    return filter;
}

// True when `p` and every record from it up to (not including) `top` has
// no previous sibling (`leftmost`) or no next sibling.
bool OnEdge(ParmHandle p, ParmHandle top, bool leftmost) {
    for (; p && p != top; p = Parm(p).parent)
        if (leftmost ? Parm(p).previous != nullptr : Parm(p).next != nullptr) return false;
    return p == top;
}

}  // namespace

void InsertParmInList(ParmHandle& filter, ParmHandle parm, ParmHandle before) {
    SearchParm& n = Parm(parm);
    n.next = n.previous = n.parent = nullptr;
    n.connector = kConnectNone;
    if (!before) {
        AddParmToList(filter, parm);
        return;
    }
    SearchParm& b = Parm(before);
    n.parent = b.parent;
    n.previous = b.previous;
    // Done before b.previous changes, because LinkTo reads that link to find the place to fill. If
    // `before` headed its group, parm now heads it.
    LinkTo(filter, before) = parm;
    n.next = before;
    n.connector = kConnectAnd;
    b.previous = parm;
}

bool FindCommonParents(ParmHandle first, ParmHandle last, ParmHandle& a, ParmHandle& b) {
    a = first;
    b = last;
    if (!first || !last) {
        a = b = nullptr;
        return false;
    }
    // Compares first and then its ancestors with b; when they run out, b moves up a level and the
    // climb starts again from first. In G(A, B), C the range A to C climbs from A to G and meets C
    // there, giving a = G and b = C.
    while (!ParmsOnSameLevel(a, b)) {
        if (Parm(a).parent) {
            a = Parm(a).parent;
            continue;
        }
        if (!Parm(b).parent) {
            a = b = nullptr;
            return false;
        }
        b = Parm(b).parent;
        a = first;
    }
    // The range must cover whole groups. In that tree B to C also meets at G and C, but fails here
    // because A stands before B inside G.
    if (!OnEdge(first, a, true) || !OnEdge(last, b, false)) {
        a = b = nullptr;
        return false;
    }
    return true;
}

bool ParmsAreGroupable(ParmHandle first, ParmHandle last) {
    ParmHandle a, b;
    if (!first || first == last || !FindCommonParents(first, last, a, b)) return false;
    // A range that fills its whole level is refused, since a group around it would add only
    // brackets. In A, B, C the range A to B passes and A to C does not.
    return Parm(a).previous || Parm(b).next;
}

bool ParmsAreGrouped(ParmHandle first, ParmHandle last) {
    ParmHandle a, b;
    if (!first || first == last || Parm(first).previous || Parm(last).next) return false;
    if (!FindCommonParents(first, last, a, b)) return false;
    return !Parm(a).previous && !Parm(b).next && Parm(a).parent && Parm(b).parent;
}

bool GroupParms(ParmHandle& filter, ParmHandle first, ParmHandle last) {
    if (!ParmsAreGroupable(first, last)) return false;
    ParmHandle a, b;
    FindCommonParents(first, last, a, b);
    // Allocated before any link is touched, so running out of memory leaves the tree as it was.
    ParmHandle group = NewSearchParm();
    if (!group) return false;
    SearchParm& g = Parm(group);
    g.criterion = kCritGroup;
    g.parent = Parm(a).parent;
    g.firstChild = a;
    g.previous = Parm(a).previous;
    // a still has its old previous and parent here; LinkTo needs them to find the link that must
    // now lead to the group.
    LinkTo(filter, a) = group;
    SearchParm& rb = Parm(b);
    if (rb.next) Parm(rb.next).previous = group;
    g.next = rb.next;
    // What followed b now follows the group, so b's connector moves up: grouping A and B in "A and
    // B or C" gives "[A and B] or C".
    g.connector = rb.connector;
    Parm(a).previous = nullptr;
    rb.next = nullptr;
    rb.connector = kConnectNone;
    // The loop ends at b because b's next link was cut above; otherwise the siblings after the
    // range would get the new parent too.
    for (ParmHandle p = a; p; p = Parm(p).next) Parm(p).parent = group;
    return true;
}

bool UngroupParms(ParmHandle& filter, ParmHandle first, ParmHandle last) {
    if (!ParmsAreGrouped(first, last)) return false;
    ParmHandle a, b;
    FindCommonParents(first, last, a, b);
    const ParmHandle group = Parm(a).parent;
    SearchParm& g = Parm(group);
    for (ParmHandle p = a; p; p = Parm(p).next) Parm(p).parent = g.parent;
    LinkTo(filter, group) = a;
    if (g.next) Parm(g.next).previous = b;
    Parm(a).previous = g.previous;
    Parm(b).next = g.next;
    Parm(b).connector = g.connector;
    // Frees just the group's record. DisposeFilter would also take the members, which firstChild
    // still names, and whatever follows the group.
    tb::DisposeHandle(group);
    return true;
}

namespace {

// Whether a list or a group below it is empty or holds a single member.
constexpr size_t kMaxCleanUpPasses = 1u << 16;

bool NeedsCleanUp(ParmHandle list) {
    for (ParmHandle p = list; p; p = Parm(p).next) {
        const SearchParm& r = Parm(p);
        if (r.criterion != kCritGroup) continue;
        // A group needs at least two members; a single record on the top level is fine, as this
        // test looks at groups alone.
        if (!r.firstChild || !Parm(r.firstChild).next || NeedsCleanUp(r.firstChild)) return true;
    }
    return false;
}

}  // namespace

void DeleteParmRows(ParmHandle& filter, const std::vector<int32_t>& rows) {
    // The criteria are found first: deleting one renumbers the rows after it.
    std::vector<int32_t> wanted(rows);
    std::sort(wanted.begin(), wanted.end());
    wanted.erase(std::unique(wanted.begin(), wanted.end()), wanted.end());
    std::vector<ParmHandle> doomed;
    size_t next = 0;
    int32_t row = 0;
    // Rows count from 0 here, as the list reports them. The sorted rows and the tree are walked
    // side by side, so negative rows and rows past the end have no effect.
    for (ParmHandle p = DescendToCriterion(filter); p && next < wanted.size(); p = NextRow(p), ++row) {
        while (next < wanted.size() && wanted[next] < row) ++next;
        if (next < wanted.size() && wanted[next] == row) doomed.push_back(p);
    }
    for (ParmHandle p : doomed) DeleteParmFromList(filter, p);
    // Each pass removes at most one group of a list; every pass removes one.
    for (size_t pass = 0; NeedsCleanUp(filter) && pass < 4 * kMaxCleanUpPasses; ++pass) CleanUpParmList(filter);
}

// ---- The filter editing dialog ----

int32_t FirstListSelectionNum(tb::DialogRef dialog, int16_t list) {
    const std::vector<int32_t> rows = tb::GetDialogListSelection(dialog, list);
    // List rows count from 0; adding 1 leaves 0 free to mean "nothing selected". front() here and
    // back() in LastListSelectionNum rely on the selection being in ascending order.
    return rows.empty() ? 0 : rows.front() + 1;
}

int32_t LastListSelectionNum(tb::DialogRef dialog, int16_t list) {
    const std::vector<int32_t> rows = tb::GetDialogListSelection(dialog, list);
    return rows.empty() ? 0 : rows.back() + 1;
}

void ClearListSelection(tb::DialogRef dialog, int16_t list) { tb::ClearDialogListSelection(dialog, list); }

ParmHandle FirstListSelection(tb::DialogRef dialog, ParmHandle filter) {
    return GetParmHandle(FirstListSelectionNum(dialog, kFEList), filter);
}

ParmHandle LastListSelection(tb::DialogRef dialog, ParmHandle filter) {
    return GetParmHandle(LastListSelectionNum(dialog, kFEList), filter);
}

void SetupCurrentFilter(tb::DialogRef dialog, ParmHandle filter) {
    std::vector<std::string> rows;
    for (ParmHandle p = DescendToCriterion(filter); p; p = NextRow(p)) rows.push_back(ConstructParmString(p));
    tb::SetDialogListRows(dialog, kFEList, rows);
}

namespace {

void Enable(tb::DialogRef dialog, int16_t item, bool on) { tb::HiliteDialogItem(dialog, item, on ? 0 : 255); }

// Every row's text again (brackets and connectors move with the tree).
void RefreshRows(tb::DialogRef dialog, ParmHandle filter) {
    const int32_t rows = tb::CountDialogListRows(dialog, kFEList);
    ParmHandle p = DescendToCriterion(filter);
    for (int32_t row = 0; row < rows; ++row, p = p ? NextRow(p) : nullptr)
        tb::SetDialogListRowText(dialog, kFEList, row, ConstructParmString(p));
}

struct EditSession {
    WindowInfoHeader* record;
    tb::WindowRef window;
    ParmHandle& filter;
    int16_t criterionDialogID;
};

bool RunCriterionDialog(EditSession& s, ParmHandle& parm) {
    tb::Str255 prompt;
    UGetLocalizedPString("dialog box string file characteristic prompt", prompt);
    // The one-criterion form's scope and result are not this dialog's.
    uint8_t allDisks = 0, within = 0, only = 0, findAll = 0, list = 0;
    return DoFindDialog(s.record, s.window, parm, s.criterionDialogID, prompt, allDisks, within, only, findAll, list);
}

void EditCriterion(EditSession& s, tb::DialogRef dialog) {
    ParmHandle leaf = FirstListSelection(dialog, s.filter);
    if (!leaf) return;
    const size_t size = tb::GetHandleSize(leaf);
    // A full copy, links included, taken before those are cleared, so that Cancel can restore the
    // record byte for byte. `links` keeps them readable after the old record is gone.
    std::vector<uint8_t> kept(leaf->bytes, leaf->bytes + size);
    const SearchParm links = Parm(leaf);
    SearchParm& l = Parm(leaf);
    // The record goes to the dialog on its own, so that freeing it or a list starting from it
    // cannot reach the siblings.
    l.next = l.previous = l.firstChild = l.parent = nullptr;
    ParmHandle edited = leaf;
    if (!RunCriterionDialog(s, edited) || !edited) {
        // Cancel: the record as it was, its links included.
        if (edited == leaf) std::memcpy(leaf->bytes, kept.data(), size);
        return;
    }
    // The dialog made a new record and freed the old one.
    SearchParm& n = Parm(edited);
    DisposeFilter(n.next);
    n.next = links.next;
    n.previous = links.previous;
    n.firstChild = links.firstChild;
    n.parent = links.parent;
    n.connector = links.connector;
    MaximizeParm(edited);
    // previous and parent are already set, so LinkTo finds the link that still names the old
    // record and points it to the new one. Parm(edited) is looked up again because MaximizeParm
    // may have moved the bytes `n` refers to.
    LinkTo(s.filter, edited) = edited;
    if (Parm(edited).next) Parm(Parm(edited).next).previous = edited;
    for (ParmHandle c = Parm(edited).firstChild; c; c = Parm(c).next) Parm(c).parent = edited;
    RefreshRows(dialog, s.filter);
}

void NewCriterion(EditSession& s, tb::DialogRef dialog) {
    ParmHandle parm = NewSearchParm();
    if (!parm) {
        ShowNoMoreRAMBox(18);
        return;
    }
    Parm(parm).criterion = kCritName;
    Parm(parm).op = kTextContains;
    ParmHandle made = parm;
    if (!RunCriterionDialog(s, made) || !made) {
        if (made == parm) DisposeFilter(parm);
        return;
    }
    DisposeFilter(Parm(made).next);
    Parm(made).next = nullptr;
    MaximizeParm(made);
    const int32_t first = FirstListSelectionNum(dialog, kFEList);
    // Goes before the first selected row, into the same group; with no selection `first` is 0 and
    // the criterion is added at the end of the top level.
    InsertParmInList(s.filter, made, GetParmHandle(first, s.filter));
    // Both links around an inserted criterion start as And: putting B before C in "A or C" gives
    // "A and B and C".
    if (Parm(made).previous) Parm(Parm(made).previous).connector = kConnectAnd;
    // `first` counts from 1 and the list from 0. The row goes in empty, as RefreshRows only fills
    // rows that exist.
    tb::InsertDialogListRow(dialog, kFEList, first ? first - 1 : tb::CountDialogListRows(dialog, kFEList), "");
    RefreshRows(dialog, s.filter);
}

void DeleteSelectedRows(EditSession& s, tb::DialogRef dialog) {
    const std::vector<int32_t> rows = tb::GetDialogListSelection(dialog, kFEList);
    if (rows.empty()) return;
    DeleteParmRows(s.filter, rows);
    SetupCurrentFilter(dialog, s.filter);
}

void ChangeConnector(EditSession& s, tb::DialogRef dialog) {
    const ParmHandle owner = ConnectorOwner(FirstListSelection(dialog, s.filter));
    if (!owner) return;
    const int16_t value = tb::GetDialogItemValue(dialog, kFEConnectorPopup);
    if (value < kConnectAnd || value > kConnectXor || value == Parm(owner).connector || !Parm(owner).next) return;
    Parm(owner).connector = value;
    RefreshRows(dialog, s.filter);
}

void FilterEditHit(EditSession& s, tb::DialogRef dialog, int16_t item) {
    switch (item) {
    case kFEList:
        if (tb::DialogListTakeDoubleClick(dialog, kFEList) &&
            tb::GetDialogListSelection(dialog, kFEList).size() == 1) {
            tb::FlashDialogItem(dialog, kFEEdit, 8);
            EditCriterion(s, dialog);
        }
        break;
    case kFEConnectorPopup: ChangeConnector(s, dialog); break;
    case kFEEdit: EditCriterion(s, dialog); break;
    case kFENew: NewCriterion(s, dialog); break;
    case kFEDelete: DeleteSelectedRows(s, dialog); break;
    case kFEGroup:
        // GroupParms checks the range itself and leaves the tree alone if it does not qualify.
        // Groups have no rows, so the row count stays the same and new texts are enough.
        GroupParms(s.filter, FirstListSelection(dialog, s.filter), LastListSelection(dialog, s.filter));
        RefreshRows(dialog, s.filter);
        break;
    case kFEUngroup:
        UngroupParms(s.filter, FirstListSelection(dialog, s.filter), LastListSelection(dialog, s.filter));
        RefreshRows(dialog, s.filter);
        break;
    default: break;
    }
    EnableCorrectButtons(dialog, s.filter);
}

}  // namespace

void EnableCorrectButtons(tb::DialogRef dialog, ParmHandle filter) {
    const std::vector<int32_t> rows = tb::GetDialogListSelection(dialog, kFEList);
    const size_t selected = rows.size();
    const int32_t rowCount = tb::CountDialogListRows(dialog, kFEList);
    const ParmHandle first = FirstListSelection(dialog, filter), last = LastListSelection(dialog, filter);
    Enable(dialog, kFEEdit, selected == 1);
    // The popup stands for the connector after the first selected row, so a single last row has
    // none: with 4 rows that is row 3, and 3 < 3 fails.
    const bool connector = selected == 2 || (selected == 1 && rows.front() < rowCount - 1);
    const ParmHandle owner = connector ? ConnectorOwner(first) : nullptr;
    const bool shown = owner && Parm(owner).connector >= kConnectAnd && Parm(owner).connector <= kConnectXor;
    tb::SetDialogItemValue(dialog, kFEConnectorPopup, shown ? Parm(owner).connector : 1);
    Enable(dialog, kFEConnectorPopup, connector && owner && Parm(owner).next);
    Enable(dialog, kFEDelete, selected >= 1);
    Enable(dialog, kFEGroup, selected >= 1 && ParmsAreGroupable(first, last));
    Enable(dialog, kFEUngroup, selected >= 1 && ParmsAreGrouped(first, last));
}

// Edits the caller's tree in place whichever button ends the dialog. The result only tells whether
// that was button 1, so a caller that must be able to undo needs its own copy.
bool DoEditFilterDialog(WindowInfoHeader* record, tb::WindowRef window, ParmHandle& filter,
                        int16_t criterionDialogID, const char* promptKey) {
    MaxMinFilter(filter, true);
    EditSession session{record, window, filter, criterionDialogID};
    ModalSpec spec;
    spec.number = kFilterEditDialogID;
    spec.nested = true;
    spec.setUp = [&](tb::DialogRef d) {
        tb::SetDialogItemText(d, kFEPrompt, DLocalizedText(promptKey));
        // The popup's item number is used directly as the connector value, so the order here must
        // follow kConnectAnd to kConnectXor.
        tb::SetDialogPopupItems(d, kFEConnectorPopup,
                                {Localized("connector string 1"), Localized("connector string 2"),
                                 Localized("connector string 3")});
        SetupCurrentFilter(d, filter);
        EnableCorrectButtons(d, filter);
    };
    spec.hit = [&](tb::DialogRef d, int16_t item) { FilterEditHit(session, d, item); };
    const bool ok = RunModalDialog(record, window, spec) == 1;
    MaxMinFilter(filter, false);
    return ok;
}
