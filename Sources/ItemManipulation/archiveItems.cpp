// The archive side of copies and drops: which archived entries may be copied,
// expanding them into real folders, and the alert for archive work that
// cannot be done.
#include "Sources/ItemManipulation/archiveItems.h"

#include "Sources/Dialogs/dialogs.h"
#include "Sources/Drawing/drawData.h"
#include "Sources/ItemManipulation/finderEvents.h"
#include "Sources/MoreInterface/operationStatus.h"
#include "Sources/Palvek/utilities.h"
#include "Toolbox/Text.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace {

constexpr int16_t kAlertArchiveKindRefused = 42;

// Compact Pro archives are read for the catalog but never opened for work.
bool IsRefusedKind(uint16_t kind) { return kind == 4 || kind == 5; }
// A kind may be in neither list. ACIArchiveCopyCheck does not refuse such a kind, but the add step
// of ACIDoCopyFromArchive accepts only the kinds listed here.
bool IsWorkableKind(uint16_t kind) {
    switch (kind) {
        case 2: case 3: case 7: case 8: case 9: case 10: case 11: return true;
        default: return false;
    }
}

}  // namespace

// Returns false when a refused archive kind is involved. `archiveSpec` is filled in either way:
// with the archive around the item if there is one, else with the item itself.
bool ACIArchiveCopyCheck(CatalogWindowInfo* info, const DataPtr& spec, const FileDirInfo& record, bool checkItself,
                         bool& inArchive, DataPtr& archiveSpec) {
    archiveSpec = spec;
    inArchive = false;
    // The search gets its own copy, so `archiveSpec` changes only when an archive was found.
    DataPtr archive = spec;
    if (FindParentArchive(info, record, archive)) {
        archiveSpec = archive;
        FileDirInfo archiveRecord;
        GetFileData(archive, archiveRecord, info->scratchRefNum);
        if (IsRefusedKind(archiveRecord.archiveType)) return false;
        inArchive = true;
    }
    // With `checkItself` an item that is an archive counts as well, even when it lies in no other
    // archive. `archiveSpec` keeps the value from the search above.
    if (checkItself && (record.flags & kFDContainer) && spec.offset != kRootOffset) {
        if (IsRefusedKind(record.archiveType)) return false;
        if (IsWorkableKind(record.archiveType)) inArchive = true;
    }
    return true;
}

// Always returns the refusal code, so a caller can show the alert and leave in a single return
// statement.
OSErr ACIRefuseArchiveWork(CatalogWindowInfo* info, const DataPtr& archiveSpec) {
    FileDirInfo record;
    GetFileData(archiveSpec, record, info->scratchRefNum);
    DStandardAlertUTF8(kAlertStop, kAlertArchiveKindRefused, {GetItemNameUTF8(info, archiveSpec, record), {}, {}, {}},
                       kAlertDefault1, nullptr);
    return kArchiveKindRefusedErr;
}

// ---------------------------------------------------------------------------
// Alerts

namespace {

constexpr int16_t kAlertArchiveNotOpened = 34;
constexpr int16_t kAlertItemNotInArchive = 35;
constexpr int16_t kAlertExpandingFailed = 41;

void AlertWithNumber(int16_t alert, OSErr err) {
    DStandardAlertUTF8(kAlertStop, alert, {std::to_string(err), "", "", ""}, kAlertDefault1, nullptr);
}

void AlertWithText(int16_t alert, const std::string& text) {
    DStandardAlertUTF8(kAlertStop, alert, {text, "", "", ""}, kAlertDefault1, nullptr);
}

// The catalog treats an archive as a container, but inside another archive it is stored as a file.
// It therefore must not be matched against folders.
bool IsFolderEntry(const FileDirInfo& record) { return (record.flags & kFDContainer) && !IsArchiveRecord(record); }

}  // namespace

// ---------------------------------------------------------------------------
// Opening archives and finding their objects

OSErr ACIOpenArchiveAndGetRoot(const tb::FSRef& archiveFSSpec, bool writable, tb::ArchiveEngine*& engine,
                               tb::ArchiveRef*& archive, tb::ArchiveObject*& root) {
    // The outputs stay null until every step has succeeded, so after a failure the caller has
    // nothing to release.
    engine = nullptr;
    archive = nullptr;
    root = nullptr;
    tb::ArchiveEngine* e = nullptr;
    OSErr err = tb::OpenStuffItEngine(e);
    if (err != tb::noErr) return err;
    tb::ArchiveFSObject* file = nullptr;
    err = tb::NewFSObjectFromFSRef(archiveFSSpec, 0, file);
    tb::ArchiveRef* a = nullptr;
    if (err == tb::noErr) err = tb::AcquireArchive(e, file, a);
    // The file object serves only to acquire the archive and is given up here on success and
    // failure alike.
    tb::DisposeFSObject(file);
    bool opened = false;
    if (err == tb::noErr) {
        err = tb::OpenArchive(e, a, writable ? 255 : 7);
        // Remembered apart from `err`: if only the root lookup fails, the archive has to be
        // closed, whereas after a failed open it is just released.
        opened = err == tb::noErr;
    }
    tb::ArchiveObject* r = nullptr;
    if (err == tb::noErr) err = tb::AcquireRootArchiveObject(a, r);
    if (err != tb::noErr) {
        // Undoes the steps in reverse order, with the engine last because the archive was acquired
        // through it.
        if (opened) tb::CloseArchive(a);
        tb::ReleaseArchive(a);
        tb::CloseStuffItEngine(e);
        return err;
    }
    engine = e;
    archive = a;
    root = r;
    return tb::noErr;
}

// The counterpart of a successful ACIOpenArchiveAndGetRoot. It gives up all three references, the
// root before its archive and the archive before the engine.
void ACICloseArchiveAndReleaseRoot(tb::ArchiveEngine* engine, tb::ArchiveRef* archive, tb::ArchiveObject* root) {
    tb::ReleaseArchiveObject(root);
    if (archive) tb::CloseArchive(archive);
    tb::ReleaseArchive(archive);
    tb::CloseStuffItEngine(engine);
}

// Searches one level only. An exact name wins wherever it stands, and the first name that differs
// only in case is the fallback: looking for "Read me", an earlier "READ ME" is held back and
// dropped if "Read me" follows. The object handed out is a reference the caller must release.
OSErr ACIFindArchiveObjectInDir(tb::ArchiveObject* directory, CatalogWindowInfo* info, const DataPtr& spec,
                                const FileDirInfo& record, tb::ArchiveObject*& object) {
    object = nullptr;
    // The whole name, as the listing spells it: two names that share their
    // first 31 characters, or differ only in case, are different entries.
    const std::string wanted = GetItemFileName(info, spec, record);
    std::string wantedFolded, folded;
    tb::CaseFoldUTF8(wanted, wantedFolded);
    // A file and a folder can spell their names alike, so the kind has to match too.
    const bool wantFolder = IsFolderEntry(record);
    tb::ArchiveIterator* it = nullptr;
    OSErr err = tb::NewArchiveIterator(directory, it);
    if (err != tb::noErr) return err;
    tb::ArchiveObject* caseMatch = nullptr;
    tb::ArchiveObject* child = nullptr;
    for (err = tb::AcquireCurrentArchiveObject(it, child); err == tb::noErr; err = tb::AcquireNextArchiveObject(it, child)) {
        tb::ArchiveStringRef name;
        uint8_t isFolder = 0;
        // An entry whose name or folder property cannot be read is passed over and does not end
        // the search.
        const bool named = tb::AcquireArchiveObjectStringProperty(child, "name", name) == tb::noErr &&
                           tb::GetArchiveObjectBooleanProperty(child, "folder", isFolder) == tb::noErr &&
                           bool(isFolder) == wantFolder;
        if (named && name.text == wanted) {
            object = child;
            // Leaving here skips the release below, so the reference passes to `object`.
            break;
        }
        if (named && !caseMatch) {
            tb::CaseFoldUTF8(name.text, folded);
            if (folded == wantedFolded) {
                // This `continue` also skips the release, since the fallback must stay held until
                // the search ends.
                caseMatch = child;
                continue;
            }
        }
        tb::ReleaseArchiveObject(child);
    }
    tb::DisposeArchiveIterator(it);
    if (object) {
        // The exact match makes the fallback superfluous, and its reference would otherwise leak.
        tb::ReleaseArchiveObject(caseMatch);
        return tb::noErr;
    }
    if (caseMatch) {
        object = caseMatch;
        return tb::noErr;
    }
    // Nothing matched, so `err` is the code that ended the iteration, whether that was the end of
    // the entries or a failure.
    return err;
}

// Climbs the catalog's parent offsets from the item to the archive, then descends through the
// archive's own objects by the same names. On success the caller owns a reference to `object`.
OSErr ACIFindArchiveObjectInArchive(CatalogWindowInfo* info, tb::ArchiveObject* root, const DataPtr& archiveSpec,
                                    const DataPtr& itemSpec, const FileDirInfo& itemRecord,
                                    tb::ArchiveObject*& object) {
    object = nullptr;
    // The folders between the archive and the item, outermost first.
    std::vector<std::pair<DataPtr, FileDirInfo>> chain = {{itemSpec, itemRecord}};
    for (;;) {
        // This refers into the vector and becomes invalid when the chain grows, so it is taken
        // anew on each pass.
        const FileDirInfo& at = chain.back().second;
        if (at.parent == archiveSpec.offset) break;
        // Reaching the top of the catalog means the item does not lie in this archive. The depth
        // limit also ends the climb if parent links form a loop.
        if (at.parent == 0 || at.parent == kRootOffset || chain.size() > tb::kArchiveMaxDepth) return tb::paramErr;
        DataPtr parent{itemSpec.volume, at.parent};
        FileDirInfo parentRecord;
        GetFileData(parent, parentRecord, info->scratchRefNum);
        chain.emplace_back(parent, parentRecord);
    }
    tb::ArchiveObject* folder = nullptr;
    // The walk takes its own reference to the root, so each pass can release its folder alike
    // while the caller's root remains held.
    OSErr err = tb::AcquireArchiveObject(root, folder);
    // The chain starts with the item, so it is run backwards. For a file in B in A it holds file,
    // B, A, and the lookups go A, then B, then the file.
    for (size_t i = chain.size(); i-- > 0 && err == tb::noErr;) {
        tb::ArchiveObject* found = nullptr;
        err = ACIFindArchiveObjectInDir(folder, info, chain[i].first, chain[i].second, found);
        // The parent is released once its child is held. After a failed lookup `found` is null,
        // and so is `folder`.
        tb::ReleaseArchiveObject(folder);
        folder = found;
    }
    if (err != tb::noErr) {
        tb::ReleaseArchiveObject(folder);
        return err;
    }
    object = folder;
    return tb::noErr;
}

// ---------------------------------------------------------------------------
// Progress

namespace {

// The texts and flags below are shared with the callback, which is installed without a context
// pointer of its own. Only one progress report can run at a time.
tb::Str255 sg_aciWindowTitle;
tb::Str255 sg_aciWindowText;
tb::Str255 sg_aciAuxText;
bool sg_aciProgressReporterOpened = false;
// Whether the progress window is ours to end: work that already shows one
// (a drop copying items) keeps it, and its own end.
bool sg_aciProgressWindowOwned = false;
bool sg_aciProgressNotificationInstalled = false;
tb::ArchiveNotificationCallback* sg_aciProgressNotificationCallback = nullptr;

// Works on Pascal strings, whose first byte is the length and which hold at most 255 bytes. What
// does not fit is cut: appending 10 bytes to a string of 250 copies 5.
void AppendPString(tb::Str255 to, const unsigned char* from) {
    const size_t room = 255 - to[0];
    const size_t n = std::min<size_t>(from[0], room);
    std::memcpy(to + 1 + to[0], from + 1, n);
    to[0] = uint8_t(to[0] + n);
}

}  // namespace

// Prepares the texts and installs the callback, but opens no window; that happens with the first
// notification. The message is built as text A, first number, text B, second number. Each start
// needs a matching ACIEndProgressReporting.
void ACIStartProgressReporting(tb::ArchiveEngine* engine, const char* titleKey, const char* textKeyA,
                               const char* textKeyB, int32_t firstNumber, int32_t secondNumber,
                               const unsigned char* auxText) {
    sg_aciProgressReporterOpened = false;
    UGetLocalizedPString(titleKey, sg_aciWindowTitle);
    tb::Str255 part;
    UGetLocalizedPString(textKeyA, sg_aciWindowText);
    UNumToString(firstNumber, part);
    AppendPString(sg_aciWindowText, part);
    UGetLocalizedPString(textKeyB, part);
    AppendPString(sg_aciWindowText, part);
    UNumToString(secondNumber, part);
    AppendPString(sg_aciWindowText, part);
    tb::PStrCopy(sg_aciAuxText, auxText ? auxText : (const unsigned char*)"\0", sizeof sg_aciAuxText);
    sg_aciProgressNotificationCallback = tb::NewNotificationCallback(ACIProgressNotification);
    // A failed installation is not reported: the work goes on without progress, and the flag keeps
    // the end step from removing what was never installed.
    sg_aciProgressNotificationInstalled =
        tb::InstallNotification(engine, tb::kArchiveProgressNotification, 7, sg_aciProgressNotificationCallback,
                                nullptr) == tb::noErr;
}

// The return value carries an abort back to the engine: 2 once longOperationAborted is set, 1
// until then, and 0 for other kinds of notification.
int ACIProgressNotification(uint32_t kind, void* reserved, tb::ArchiveNotificationContext* context) {
    (void)reserved;
    if (kind != tb::kArchiveProgressNotification) return 0;
    uint64_t total = 0, done = 0;
    // An amount that cannot be read counts as 0, and `done` is capped at the total so that the bar
    // cannot run past its end.
    if (tb::GetDataFromContext(context, tb::kArchiveProgressTotal, &total, sizeof total) != tb::noErr) total = 0;
    if (tb::GetDataFromContext(context, tb::kArchiveProgressDone, &done, sizeof done) != tb::noErr) done = 0;
    done = std::min(done, total);
    if (!sg_aciProgressReporterOpened) {
        sg_aciProgressReporterOpened = true;
        // Read before StartStatusBox, while it still tells whether other work has a status window
        // up.
        sg_aciProgressWindowOwned = !statBoxInUse;
        StartStatusBox(sg_aciWindowTitle, sg_aciWindowText, total != 0, true, kACIProgressSteps, true);
        SetStatusWindowAuxText(sg_aciAuxText);
    }
    // With 50 of 200 done the bar stands at a quarter of kACIProgressSteps. An unknown total of 0
    // keeps it at 0 and avoids the division.
    const int32_t step = total == 0 ? 0 : int32_t(double(done) / double(total) * kACIProgressSteps);
    StepLongOperationTo(step, kOSStepProgressBar | kOSActivateProgressWindow);
    return longOperationAborted ? 2 : 1;
}

void ACIEndProgressReporting(tb::ArchiveEngine* engine) {
    // If no notification arrived, no window was opened and there is nothing to reset.
    if (sg_aciProgressReporterOpened && sg_aciProgressWindowOwned) ResetLongOperation();
    sg_aciProgressReporterOpened = sg_aciProgressWindowOwned = false;
    // The notification is removed before its callback is disposed of, so the engine is never left
    // with a dead callback.
    if (sg_aciProgressNotificationInstalled) tb::RemoveNotification(engine, tb::kArchiveProgressNotification, 7);
    sg_aciProgressNotificationInstalled = false;
    tb::DisposeNotificationCallback(sg_aciProgressNotificationCallback);
    sg_aciProgressNotificationCallback = nullptr;
}

// ---------------------------------------------------------------------------
// Expanding out of archives

namespace {

struct ExpansionItem {
    // `item` and `archive` are catalog entries; `archiveFile` is the file on disk that holds the
    // archive.
    DataPtr item;
    DataPtr archive;
    tb::FSRef archiveFile;
};
// From the start step to the end step; one expansion at a time.
std::vector<ExpansionItem> specList;
bool specListOpen = false;

// Expands one item; its alert is shown here.
OSErr ExpandOne(CatalogWindowInfo* info, const tb::FSRef& destination, const ExpansionItem& e, int32_t number,
                int32_t count) {
    FileDirInfo record;
    GetFileData(e.item, record, info->scratchRefNum);
    const std::string archiveFileName = tb::FSRefName(e.archiveFile);
    tb::ArchiveEngine* engine = nullptr;
    tb::ArchiveRef* archive = nullptr;
    tb::ArchiveObject* root = nullptr;
    OSErr err = ACIOpenArchiveAndGetRoot(e.archiveFile, false, engine, archive, root);
    if (err == tb::kArchiveUnsupported) return ACIRefuseArchiveWork(info, e.archive);  // nothing here reads its kind
    if (err != tb::noErr) {
        AlertWithNumber(kAlertArchiveNotOpened, err);
        return err;
    }
    // From here each step runs only while `err` is clear and shows its own alert on failure.
    // Control reaches the releases at the bottom in every case, so no early return belongs in
    // between.
    tb::ArchiveObjectList* list = nullptr;
    tb::ArchiveObject* object = nullptr;
    tb::ArchiveFSObject* target = nullptr;
    err = tb::NewArchiveObjectList(engine, list);
    if (err != tb::noErr) AlertWithNumber(kAlertArchiveNotOpened, err);
    if (err == tb::noErr) {
        err = ACIFindArchiveObjectInArchive(info, root, e.archive, e.item, record, object);
        if (err != tb::noErr) AlertWithText(kAlertItemNotInArchive, archiveFileName);
    }
    if (err == tb::noErr) {
        err = tb::AddToArchiveObjectList(list, object);
        if (err != tb::noErr) AlertWithNumber(kAlertArchiveNotOpened, err);
    }
    if (err == tb::noErr) {
        err = tb::NewFSObjectFromFSRef(destination, 0, target);
        if (err != tb::noErr) AlertWithText(kAlertExpandingFailed, tb::FSRefName(destination));
    }
    if (err == tb::noErr) {
        Str255 aux;
        GetItemName(info, e.item, record, aux);
        // Start and end enclose just the expansion, so the callback is gone before the engine is
        // closed.
        ACIStartProgressReporting(engine, "progress bar string expanding from archive title",
                                  "progress bar string expanding from archive message 1",
                                  "progress bar string expanding from archive message 2", number, count, aux);
        err = tb::ExpandArchiveObjects(engine, list, target, 0, 0);
        ACIEndProgressReporting(engine);
        // Opening can succeed and the kind still prove unsupported here. A stopped expansion shows
        // no alert, but its code is returned and keeps the remaining items from being expanded.
        if (err == tb::kArchiveUnsupported) err = ACIRefuseArchiveWork(info, e.archive);
        else if (err != tb::noErr && err != tb::kArchiveExpansionStopped) AlertWithNumber(kAlertExpandingFailed, err);
    }
    // The objects go before the engine they were made with.
    tb::DisposeFSObject(target);
    tb::ReleaseArchiveObject(object);
    tb::DisposeArchiveObjectList(list);
    ACICloseArchiveAndReleaseRoot(engine, archive, root);
    return err;
}

}  // namespace

// Runs in steps over the shared list: start empties it, add queues an item, work expands what is
// queued, and end discards it. The destination matters only to the work step, and steps that
// ignore the other arguments may get empty ones.
OSErr ACIDoCopyFromArchive(CatalogWindowInfo* info, const tb::FSRef& destinationFSSpec, const DataPtr& itemSpec,
                           const DataPtr& archiveSpec, const tb::FSRef& archiveFSSpec, int16_t step) {
    switch (step) {
        case kACIStepStart:
            // Drops anything left over from a run that never reached its work or end step.
            specList.clear();
            specListOpen = true;
            return tb::noErr;
        case kACIStepAddItem: {
            // Adding without a start step, or after the work step has closed the list, is an
            // error.
            if (!specListOpen) return tb::paramErr;
            FileDirInfo archiveRecord;
            GetFileData(archiveSpec, archiveRecord, info->scratchRefNum);
            if (!IsWorkableKind(archiveRecord.archiveType)) return ACIRefuseArchiveWork(info, archiveSpec);
            // The exception is turned into an error code here, so callers have only OSErr values
            // to handle.
            try {
                specList.push_back({itemSpec, archiveSpec, archiveFSSpec});
            } catch (const std::bad_alloc&) {
                AlertWithNumber(kAlertArchiveNotOpened, tb::memFullErr);
                return tb::memFullErr;
            }
            return tb::noErr;
        }
        case kACIStepWork: {
            OSErr err = tb::noErr;
            const int32_t count = int32_t(specList.size());
            // Stops at the first failure; items expanded before it stay at the destination. An
            // empty list gives noErr.
            for (int32_t i = 0; i < count && err == tb::noErr; ++i)
                err = ExpandOne(info, destinationFSSpec, specList[size_t(i)], i + 1, count);
            // Cleared after failures too, so a retry has to begin with a new start step.
            specList.clear();
            specListOpen = false;
            return err;
        }
        case kACIStepEnd:
            specList.clear();
            specListOpen = false;
            return tb::noErr;
        default:
            return tb::paramErr;
    }
}

// Queues every entry before expanding the first, so one that cannot be resolved stops the request
// before anything is written.
OSErr ACIExpandArchivedEntries(CatalogWindowInfo* info, WindowRef window, const std::vector<DataPtr>& entries,
                               const tb::FSRef& destination) {
    tb::OSErr err = ACIDoCopyFromArchive(info, destination, DataPtr{}, DataPtr{}, tb::FSRef{}, kACIStepStart);
    for (const DataPtr& entry : entries) {
        if (err != tb::noErr) break;
        FileDirInfo record;
        GetFileData(entry, record, info->scratchRefNum);
        DataPtr archive = entry;
        // An entry outside any archive cannot be expanded; this ends the request without an alert
        // from here.
        if (!FindParentArchive(info, record, archive)) {
            err = tb::paramErr;
            break;
        }
        FileDirInfo archiveRecord;
        GetFileData(archive, archiveRecord, info->scratchRefNum);
        DataPtr outer = archive;
        // A second search, starting from the archive just found, shows whether that archive is
        // itself nested.
        if (FindParentArchive(info, archiveRecord, outer)) {
            // Its real file is only inside the outer archive's data.
            AlertWithNumber(kAlertArchiveNotOpened, tb::fnfErr);
            err = tb::fnfErr;
            break;
        }
        tb::FSRef archiveFile;
        uint8_t cancelAll = 0;
        if (!GetFSpec(info, window, archive.volume, archive.offset, archiveFile, cancelAll)) {
            // Keeps a cancel by the user apart from an archive file that could not be found.
            err = cancelAll ? OSErr(tb::userCanceledErr) : kArchiveFileNotFoundErr;
            break;
        }
        err = ACIDoCopyFromArchive(info, destination, entry, archive, archiveFile, kACIStepAddItem);
    }
    if (err == tb::noErr) err = ACIDoCopyFromArchive(info, destination, DataPtr{}, DataPtr{}, tb::FSRef{}, kACIStepWork);
    // Runs on every path, so a failed add leaves no queue behind. Its result is ignored to keep
    // the earlier error.
    ACIDoCopyFromArchive(info, destination, DataPtr{}, DataPtr{}, tb::FSRef{}, kACIStepEnd);
    return err;
}

// ---------------------------------------------------------------------------
// Writing into archives: no kind can be written here

OSErr ACIDoCopyToArchive(CatalogWindowInfo* info, WindowRef window, const DataPtr& targetSpec,
                         const DataPtr& archiveSpec, const DataPtr& sourceSpec, int16_t step) {
    (void)window, (void)targetSpec, (void)sourceSpec;
    // Only the start step refuses, so a sequence of steps shows one alert; the later steps do
    // nothing and report noErr.
    if (step != kACIStepStart) return tb::noErr;
    return ACIRefuseArchiveWork(info, archiveSpec);
}

// Uses only `info` and `archiveSpec`: whatever attributes are passed, the outcome is the alert and
// the refusal code.
OSErr ACISetStuffItArchiveItemAttributes(CatalogWindowInfo* info, WindowRef window, const DataPtr& archiveSpec,
                                         const DataPtr& itemSpec, const FileDirInfo& itemRecord,
                                         const unsigned char* newName, const uint32_t* creationDate,
                                         const uint32_t* modificationDate, const uint32_t* fileType,
                                         const uint32_t* fileCreator, const uint8_t* locked,
                                         const uint8_t* invisible, const uint16_t* labelFlags) {
    (void)window, (void)itemSpec, (void)itemRecord, (void)newName, (void)creationDate, (void)modificationDate;
    (void)fileType, (void)fileCreator, (void)locked, (void)invisible, (void)labelFlags;
    return ACIRefuseArchiveWork(info, archiveSpec);
}

OSErr ACICreateNewEmptyFolderInArchive(CatalogWindowInfo* info, const tb::FSRef& archiveFSSpec,
                                       const DataPtr& archiveSpec, const DataPtr& containerSpec,
                                       const FileDirInfo& containerRecord, Str255 name) {
    (void)archiveFSSpec, (void)containerSpec, (void)containerRecord;
    // The name buffer is emptied, so the caller finds no folder name in it after the refusal.
    if (name) name[0] = 0;
    return ACIRefuseArchiveWork(info, archiveSpec);
}
