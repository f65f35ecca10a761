// label_render TEMPLATE-FILE [--catalog DOC.qvc --disk NAME] OUT.png: draws a
// label template file into a PNG of the template's size at 72 dpi, its info
// fields as placeholders, or with the values of the named disk of a catalog
// document (read only). Exits 2 with a one-line reason when an input cannot
// be read.
#include <cstdio>
#include <string>
#include <vector>

#include "Sources/Dialogs/dialogs.h"
#include "Sources/LabelEditorWindow/labelEditorClick.h"
#include "Sources/Labels/labelDrawing.h"
#include "Sources/Labels/labelFiles.h"
#include "Sources/Palvek/dataMem.h"
#include "Sources/Palvek/filing.h"
#include "Sources/Palvek/filing_filters.h"
#include "Sources/Palvek/filing_prefs.h"
#include "Sources/SearchDialogs/filterDialogs.h"
#include "Sources/Windows/windows.h"
#include "Toolbox/Files.h"
#include "Toolbox/Text.h"
#include "tests/support/DocumentFiles.h"

namespace {

// Returns the exit status, so a caller can report and leave in one expression, or store the result
// and still reach its cleanup.
int Fail(const std::string& reason) {
    std::fprintf(stderr, "label_render: %s\n", reason.c_str());
    return 2;
}

// The root of the disk whose name (as the catalog shows it) is `name`.
bool FindDisk(CatalogWindowInfo* cInfo, const std::string& name, DataPtr& root, FileDirInfo& record) {
    // The first match in list order wins when two disks share a name. Both out parameters are
    // overwritten for each disk visited, so after a false return they may describe a disk that
    // didn't match.
    for (VolumeHandle v = cInfo->volumeListHead; v; v = v->nextVolume) {
        root = {v, kRootOffset};
        GetFileData(root, record, cInfo->scratchRefNum);
        if (GetItemNameUTF8(cInfo, root, record) == name) return true;
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string catalogPath, diskName;
    std::vector<std::string> plain;
    // An option takes the next argument as its value, hence the extra ++i. As the last argument it
    // has no value and counts as plain, so "T OUT.png --disk" gives three plain arguments and ends
    // in the usage message.
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--catalog" && i + 1 < args.size()) catalogPath = args[++i];
        else if (args[i] == "--disk" && i + 1 < args.size()) diskName = args[++i];
        else plain.push_back(args[i]);
    }
    // The two emptiness tests differ when just one of the catalog and disk name is given; they
    // must come together or not at all.
    if (plain.size() != 2 || catalogPath.empty() != diskName.empty()) {
        std::fprintf(stderr, "usage: label_render TEMPLATE-FILE [--catalog DOC.qvc --disk NAME] OUT.png\n");
        return 2;
    }
    SetDefaultPreferences();
    // Answers each alert with 1 and logs its number, so that a run from the command line doesn't
    // wait for a click.
    SetAlertAnswerer([](const AlertRequest& a) -> int16_t {
        std::fprintf(stderr, "alert %d\n", a.number);
        return 1;
    });

    LabelTemplateItem current;
    LabelItemHandle start = nullptr, end = nullptr;
    LabelTemplateDimensions dim;
    FileListPrefs prefs;
    tb::FSRef ref;
    tb::OSErr err = tb::FSPathMakeRef(plain[0], ref);
    // A failed read may leave items already in the list, so it is cleared before returning. If no
    // file reference could be made, the read is skipped and the check below reports err.
    if (err == tb::noErr && !ReadLabelTemplateFromFile(ref, &current, &start, &end, &dim, &prefs, nullptr, &err)) {
        LEClearItemList(&start, &end);
        return Fail("cannot read the template " + plain[0] + ": error " + std::to_string(err));
    }
    if (err != tb::noErr) return Fail("cannot read " + plain[0] + ": error " + std::to_string(err));

    CatalogWindowInfo* cInfo = nullptr;
    DataPtr root;
    FileDirInfo rootRecord{};
    ParmHandle filter = nullptr;
    if (!catalogPath.empty()) {
        err = qvtest::ReadDocumentFile(catalogPath, cInfo);
        // Success is judged by whether a catalog came back, not by err, which only feeds the
        // message.
        if (!cInfo) {
            LEClearItemList(&start, &end);
            return Fail("cannot read " + catalogPath + ": error " + std::to_string(err));
        }
        if (!FindDisk(cInfo, diskName, root, rootRecord)) {
            LEClearItemList(&start, &end);
            DisposeCatalogWindowRecord(cInfo);
            return Fail("no disk named " + diskName + " in " + catalogPath);
        }
        // The filter stays null unless the template asks for one and it can be read; without a
        // catalog it is never loaded.
        if (prefs.useFilter && ReadFilterFromDisk(&filter, prefs.filterName)) ResolveFilter(filter);
    }

    // The frame may have negative left and top edges. With left -100 and right 100 the width is
    // 200, and the shift by -left (+100) below moves the items to 0..200, inside the bitmap.
    const tb::Rect frame = LDCalculateTemplateRect(dim);
    const int width = frame.right - frame.left, height = frame.bottom - frame.top;
    tb::CGContextRef c = tb::CGBitmapContextCreate(width, height);
    int status = 0;
    if (!c) {
        status = Fail("the template's size " + std::to_string(width) + " x " + std::to_string(height) +
                      " cannot be drawn");
    } else {
        // Items are kept in the template frame, centred on the origin.
        LEOffsetItems(int16_t(-frame.left), int16_t(-frame.top), start);
        // Without a catalog the fourth argument is true, which selects placeholders; root and
        // rootRecord then hold no disk.
        LDDrawItemList(c, nullptr, end, cInfo == nullptr, cInfo, root, rootRecord, prefs, filter);
        if (!tb::CGBitmapContextWritePNG(c, plain[1].c_str())) status = Fail("cannot write " + plain[1]);
        tb::CGContextRelease(c);
    }
    // Drawing and writing failures also come through here, since they set status instead of
    // returning. Without a catalog, both filter and cInfo are null.
    DisposeFilter(filter);
    LEClearItemList(&start, &end);
    DisposeCatalogWindowRecord(cInfo);
    return status;
}
