// The application's file dialogs over the Toolbox's file choosers, with the
// application's filters, controls and texts. Every dialog holds menus and
// drops back while it is up and restores them on every way out.
#include "Sources/Palvek/qvnavigation.h"

#include <cstring>
#include <string>
#include <utility>

#include "Sources/Dialogs/dialogs.h"
#include "Sources/ItemManipulation/finderEvents.h"
#include "Sources/Palvek/filing.h"
#include "Sources/Palvek/filing_prefs.h"
#include "Sources/Palvek/filing_save.h"
#include "Sources/Palvek/utilities.h"
#include "Toolbox/Text.h"
#include "Toolbox/Volumes.h"

// Puts up the choosers for opening, saving and exporting files and for finding a disk. Each
// function fills in the options, a filter or custom controls, runs the chooser inside a
// FileDialogBracket scope and turns the reply into its results after the scope has closed. Custom
// controls write through their callbacks straight into the caller's or the function's variables,
// and nothing is put back on a cancel. The OSErr functions report a cancel as noErr, while the
// export functions return 1 for a chosen file and 0 otherwise. The question about unsaved changes
// is an ordinary alert and needs no bracket here.
uint32_t g_lastVolStackUpdate = 0;

// The folder number of a volume's root folder.
constexpr uint64_t kVolumeRootFolderID = 2;

namespace {

std::string Localized(const char* key) {
    // The strings table gives Pascal strings of at most 255 bytes, while the chooser options take
    // UTF-8.
    tb::Str255 text;
    UGetLocalizedPString(key, text);
    return tb::PStrToUTF8(text);
}

// Holds menus (unless told otherwise) and drops back for the life of a dialog.
class FileDialogBracket {
public:
    explicit FileDialogBracket(bool disableMenus = true) : menus_(disableMenus) { DBeginModalBracket(menus_); }
    ~FileDialogBracket() { DEndModalBracket(menus_); }
    // A copy would call DEndModalBracket a second time for one DBeginModalBracket, so copying is
    // ruled out.
    FileDialogBracket(const FileDialogBracket&) = delete;
    FileDialogBracket& operator=(const FileDialogBracket&) = delete;

private:
    // Kept so that the destructor ends the bracket with the same flag it was begun with.
    bool menus_;
};

// A user's cancel is no error.
OSErr Quiet(OSErr err) { return err == tb::userCanceledErr ? OSErr(tb::noErr) : err; }

bool NameEndsInCatalogExtension(const unsigned char* name) {
    static const unsigned char kExtension[] = "\4.qvc";
    // The first byte of a Pascal string is its length. The ending takes 4 characters and at least
    // 2 must stand before it: "ab.qvc" has 6 and can pass, "a.qvc" has 5 and does not.
    return name[0] >= 6 && UStringExtensionCompare(name, kExtension);
}

}  // namespace

bool NavDoOpenFileFilterProc(const tb::FSRef& ref, const tb::FSCatalogInfo& info) {
    // Folders pass first, even invisible ones, so that the user can move through them. For files,
    // invisibility outweighs everything else, then a known type is enough whatever the name, and
    // the ending decides only for files without such a type.
    if (info.nodeFlags & tb::kFSNodeIsDirectoryMask) return true;
    if (info.finderInfo.fdFlags & tb::kIsInvisible) return false;
    OSType type = info.finderInfo.fdType;
    if (type == kOldCatalogFileType || type == kCatalogFileType) return true;
    std::string fileName = tb::FSRefName(ref);
    tb::Str255 name;
    tb::FileNameToPStr(fileName.data(), fileName.size(), name);
    return NameEndsInCatalogExtension(name);
}

bool QVNShowVolumesOnlyFilterProc(const tb::FSRef& ref, const tb::FSCatalogInfo& info) {
    return ref.IsValid() && info.nodeID == kVolumeRootFolderID;
}

OSErr QVNDoOpenFile(bool readOnly) {
    tb::NavDialogOptions options;
    options.windowTitle = Localized("navigation services string open catalog");
    options.actionButtonLabel = Localized("navigation services string open button");
    options.cancelButtonLabel = Localized("navigation services string cancel button");
    options.allowMultipleFiles = true;
    std::vector<tb::NavCustomControl> controls(1);
    controls[0].title = Localized("navigation services string read only");
    controls[0].value = readOnly ? 1 : 0;
    // Changes the function's own copy of readOnly, which after the dialog holds the last state of
    // the check box and applies to all the chosen files.
    controls[0].onChange = [&readOnly](int value) { readOnly = value != 0; };
    tb::NavReplyRecord reply;
    OSErr err;
    {
        FileDialogBracket bracket;
        err = tb::NavGetFile(options, NavDoOpenFileFilterProc, &controls, reply);
    }
    if (err != tb::noErr || !reply.validRecord) return Quiet(err);
    for (const tb::FSRef& ref : reply.selection) OpenChosenCatalog(ref, readOnly);
    return tb::noErr;
}

OSErr QVNGetSigsFromFile(const OSType* types, int16_t typeCount, OSType& fileType, OSType& creator) {
    // A null list or a count of zero or less gives an empty range, so null with a count of 3 is
    // not read.
    std::vector<OSType> shown(types, types + (types && typeCount > 0 ? typeCount : 0));
    tb::NavDialogOptions options;
    options.windowTitle = Localized("navigation services string select catalog");
    options.actionButtonLabel = Localized("navigation services string choose button");
    options.cancelButtonLabel = Localized("navigation services string cancel button");
    options.showInvisibleFiles = true;
    tb::NavObjectFilterProc filter;
    // With no types given the filter stays empty, and files are not narrowed by type. Otherwise
    // the filter refers to shown, which must outlive the dialog.
    if (!shown.empty())
        filter = [&shown](const tb::FSRef&, const tb::FSCatalogInfo& info) {
            for (OSType t : shown)
                if (info.finderInfo.fdType == t) return true;
            return false;
        };
    tb::NavReplyRecord reply;
    OSErr err;
    {
        FileDialogBracket bracket;
        err = tb::NavGetFile(options, filter, nullptr, reply);
    }
    if (err != tb::noErr || !reply.validRecord) return Quiet(err);
    tb::FSCatalogInfo info;
    // Only the first chosen file is looked at. fileType and creator are written after this call
    // succeeds, so they stay unchanged on an error or a cancel.
    err = tb::FSGetCatalogInfo(reply.selection[0], info);
    if (err != tb::noErr) return err;
    fileType = info.finderInfo.fdType;
    creator = info.finderInfo.fdCreator;
    return tb::noErr;
}

namespace {

// The mounted volumes, as a list that changes whenever one comes or goes.
std::vector<tb::FSVolumeRefNum> MountedVolumes() {
    std::vector<tb::FSVolumeRefNum> volumes;
    tb::FSVolumeRefNum v;
    tb::FSVolumeInfo info;
    for (int n = 1; tb::FSGetVolumeInfoByIndex(n, v, info) == tb::noErr; ++n) volumes.push_back(v);
    return volumes;
}

}  // namespace

OSErr QVNDoFindDisk(CatalogWindowInfo* cInfo, int16_t, const unsigned char* diskName, uint32_t serial,
                    VolumeHandle itemVolume, uint32_t itemOffset, tb::FSVolumeRefNum& volume) {
    // Taken before the dialog opens, so that a disk mounted from here on shows up as a change. A
    // disk that is already mounted does not start a search by itself; the user can still choose it
    // by hand.
    std::vector<tb::FSVolumeRefNum> seen = MountedVolumes();
    // Starts at the number of volumes but then counts changes: with 3 mounted it is 3, after one
    // more arrives 4, and after one leaves 5.
    g_lastVolStackUpdate = uint32_t(seen.size());
    tb::NavDialogOptions options;
    options.windowTitle = Localized("navigation services string find a volume title");
    tb::Str255 format, serialText, message;
    UGetLocalizedPString("navigation services string find a volume", format);
    UNumToString(serial, serialText);
    UReplaceParamText(format, diskName, serialText, nullptr, nullptr, message);
    options.message = tb::PStrToUTF8(message);
    options.actionButtonLabel = Localized("navigation services string choose button");
    options.cancelButtonLabel = Localized("navigation services string cancel button");

    // While the dialog is up, each change of the mounted volumes is searched
    // for the wanted item; finding it closes the dialog.
    tb::FSVolumeRefNum found = tb::kFSInvalidVolumeRefNum;
    auto poll = [&]() {
        std::vector<tb::FSVolumeRefNum> now = MountedVolumes();
        // The lists are compared element by element, so the search runs only after a change and
        // not at each poll.
        if (now == seen) return false;
        seen = std::move(now);
        ++g_lastVolStackUpdate;
        tb::FSRef spec;
        if (!SearchForSpecForFile(cInfo, itemVolume, itemOffset, spec)) return false;
        found = spec.volume;
        return true;
    };
    tb::NavReplyRecord reply;
    OSErr err;
    {
        FileDialogBracket bracket(false);  // the menus stay as they are
        err = tb::NavChooseVolumes(options, QVNShowVolumesOnlyFilterProc, poll, reply);
    }
    // A find by the poll is tested before err and the reply, because the dialog was then closed
    // without a choice by the user.
    if (found != tb::kFSInvalidVolumeRefNum) {
        volume = found;
        return tb::noErr;
    }
    if (err != tb::noErr || !reply.validRecord) return Quiet(err);
    // A local variable takes the result, so that volume changes only when the lookup succeeds.
    tb::FSVolumeRefNum chosen;
    err = tb::FSGetVolumeForPath(reply.selection[0].path, chosen);
    if (err == tb::noErr) volume = chosen;
    return err;
}

OSErr QVNDoSaveCatalog(const unsigned char* defaultName, CatalogSaveReply& reply, bool& oldFormat) {
    reply = CatalogSaveReply();
    tb::NavDialogOptions options;
    options.windowTitle = Localized("navigation services string save catalog title");
    // The proposed name carries the documents' ending, which tells them apart
    // where the file system keeps no type.
    options.savedFileName = tb::PStrToFileName(defaultName);
    // "Music" is proposed as "Music.qvc", while "Music.qvc" stays as it is.
    if (!NameEndsInCatalogExtension(defaultName)) options.savedFileName += ".qvc";
    std::vector<tb::NavCustomControl> controls(1);
    controls[0].kind = tb::NavCustomControl::kPopup;
    controls[0].title = Localized("navigation services string format popup");
    controls[0].items = {Localized("navigation services string QV2 file type str"),
                         Localized("navigation services string QV1 file type str")};
    // Popup items count from 1, so item 2 is the old format. The callback below must use the same
    // numbering, and fileType follows from its result.
    controls[0].value = oldFormat ? 2 : 1;
    controls[0].onChange = [&oldFormat](int item) { oldFormat = item == 2; };
    tb::NavReplyRecord nav;
    OSErr err;
    {
        FileDialogBracket bracket;
        err = tb::NavPutFile(options, &controls, nav);
    }
    if (err != tb::noErr || !nav.validRecord) return Quiet(err);
    reply.validRecord = true;
    reply.replacing = nav.replacing;
    reply.fileType = oldFormat ? kOldCatalogFileType : kCatalogFileType;
    reply.folder = nav.saveFolder;
    reply.fileName = nav.saveFileName;
    tb::FileNameToPStr(nav.saveFileName.data(), nav.saveFileName.size(), reply.name);
    return tb::noErr;
}

namespace {

// The export scope popup: items 1, 2 and 4 (3 is a separator) and the scopes they stand for.
constexpr int16_t kScopeOfItem[5] = {-1, 0, 2, -1, 1};

int PopupItemOfScope(uint16_t scope) {
    // Scope 1 is compared with 0, 2 and -1 before it matches at item 4. A scope not in the table,
    // such as 7, gives 0, which is no item.
    for (int item = 1; item <= 4; ++item)
        if (kScopeOfItem[item] == int16_t(scope)) return item;
    return 0;
}

uint16_t ExportScope(const uint8_t options[6]) {
    uint16_t scope;
    // The scope fills bytes 2 and 3 in the machine's own byte order. Copying avoids reading a
    // 16-bit value through a byte pointer that may not be aligned.
    std::memcpy(&scope, options + 2, sizeof scope);
    return scope;
}

void SetExportScope(uint8_t options[6], uint16_t scope) { std::memcpy(options + 2, &scope, sizeof scope); }

// The save dialog's answer as a folder and a name; 1 when a file was chosen.
int16_t ChosenFile(OSErr err, const tb::NavReplyRecord& reply, tb::FSRef& folder, std::string& fileName) {
    // A cancel and an error both give 0, and folder and fileName are then left untouched.
    if (err != tb::noErr || !reply.validRecord || !reply.saveFolder.IsValid()) return 0;
    folder = reply.saveFolder;
    fileName = reply.saveFileName;
    return 1;
}

}  // namespace

int16_t QVNDoSaveExportText(const unsigned char* defaultName, uint8_t exportOptions[6], tb::FSRef& folder,
                            std::string& fileName) {
    tb::NavDialogOptions options;
    options.windowTitle = Localized("navigation services string export text headers title");
    options.message = Localized("navigation services string export text headers message");
    options.savedFileName = tb::PStrToFileName(defaultName);
    std::vector<tb::NavCustomControl> controls(4);
    controls[0].kind = tb::NavCustomControl::kPopup;
    controls[0].title = Localized("export options string scope");
    controls[0].items = {Localized("export options string scope shown"), Localized("export options string scope selected"),
                         "-", Localized("export options string scope all")};
    controls[0].value = PopupItemOfScope(ExportScope(exportOptions));
    controls[0].onChange = [exportOptions](int item) {
        // The range test protects the table lookup, and the test for -1 keeps the separator, item
        // 3, from being stored as a scope.
        if (item >= 1 && item <= 4 && kScopeOfItem[item] >= 0) SetExportScope(exportOptions, uint16_t(kScopeOfItem[item]));
    };
    // Check boxes 2, 3 and 4 stand for option bytes 0, 1 and 4.
    static const char* const kTitles[3] = {"export options string header line", "export options string indent names",
                                           "export options string size format"};
    // Bytes 2 and 3 are passed over because they hold the scope.
    static const int kBytes[3] = {0, 1, 4};
    for (int i = 0; i < 3; ++i) {
        // The popup is control 0, so the boxes start at control 1.
        tb::NavCustomControl& box = controls[size_t(i + 1)];
        box.title = Localized(kTitles[i]);
        // Only the value 1 shows as checked. Until the box is changed the byte keeps what it held,
        // so a 5 shows as unchecked and remains 5.
        box.value = exportOptions[kBytes[i]] == 1 ? 1 : 0;
        int byte = kBytes[i];
        // byte is captured by value, since each callback needs its own index after the loop has
        // moved on; exportOptions is a pointer, so the write reaches the caller's array.
        box.onChange = [exportOptions, byte](int value) { exportOptions[byte] = uint8_t(value ? 1 : 0); };
    }
    tb::NavReplyRecord reply;
    OSErr err;
    {
        FileDialogBracket bracket;
        err = tb::NavPutFile(options, &controls, reply);
    }
    return ChosenFile(err, reply, folder, fileName);
}

int16_t QVNDoStandardPutFile(const unsigned char* defaultName, const unsigned char* windowTitle, tb::FSRef& folder,
                             std::string& fileName) {
    tb::NavDialogOptions options;
    options.windowTitle = tb::PStrToUTF8(windowTitle);
    options.savedFileName = tb::PStrToFileName(defaultName);
    tb::NavReplyRecord reply;
    OSErr err;
    {
        FileDialogBracket bracket;
        err = tb::NavPutFile(options, nullptr, reply);
    }
    return ChosenFile(err, reply, folder, fileName);
}

OSErr QVNAskSaveChanges(const std::string& docName, int16_t context, int16_t& button) {
    tb::Str255 contextText;
    // Any context other than quitting gets the text for closing.
    UGetLocalizedPString(context == kSaveContextQuitting ? "save string quit str" : "save string close str",
                         contextText);
    // Preset to the cancel button, so an alert that reports nothing does not count as a yes. The
    // answer is in button alone; the return value is always noErr.
    button = 2;
    DStandardAlertUTF8(kAlertCaution, 86, {docName, tb::PStrToUTF8(contextText), "", ""}, kAlertDefault1Cancel2,
                       &button);
    return tb::noErr;
}
