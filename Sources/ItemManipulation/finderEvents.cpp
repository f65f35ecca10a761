// Real-item resolution (the volume alias first, then the mounted volumes one
// by one, then the entry's folders by name from the root down, then the
// user's help) and the requests to the desktop built from resolved items.
// Calls the catalog model, the text comparisons, the alerts, the find-a-volume
// dialog and tb:: volumes, folders and the desktop's Finder stand-in.
#include "Sources/ItemManipulation/finderEvents.h"

#include <unordered_map>
#include <vector>

#include "Sources/Dialogs/dialogs.h"
#include "Sources/Drawing/drawData.h"
#include "Sources/Interface/selection.h"
#include "Sources/Palvek/filing_prefs.h"
#include "Sources/Palvek/palvek.h"
#include "Sources/Palvek/qvnavigation.h"
#include "Sources/Palvek/utilities.h"
#include "Sources/Reports/reportSelection.h"
#include "Sources/Reports/reportWindow.h"
#include "Toolbox/AppleEvents.h"
#include "Toolbox/Dialogs.h"
#include "Toolbox/Finder.h"
#include "Toolbox/MacAlias.h"
#include "Toolbox/Text.h"
#include "Toolbox/Volumes.h"

bool diVerifiedHasInvisibles = false;

void CheckForScriptableFinder() { gHasScriptableFinder = tb::AEFileManagerIsScriptable(); }

namespace {

// A chain of parent links is never longer than the deepest possible record.
constexpr size_t kMaxDepth = 0xFFFF;
// Far more volumes than a machine mounts; the count ends a listing that never says "no more".
constexpr int kMaxVolumes = 4096;
constexpr int16_t kAlertNotOnVolume = 68;
constexpr int16_t kAlertEmptyTrash = 75;
constexpr int16_t kAlertInvisible = 77;
constexpr int16_t kAlertNotDeleted = 79;

FileDirInfo ReadItem(CatalogWindowInfo* info, const DataPtr& ptr) {
    FileDirInfo record;
    GetFileData(ptr, record, info->scratchRefNum);
    return record;
}

// The whole name the catalog keeps for an item whose name Mac Roman cannot
// hold, as the file system spells it; false when it keeps none.
bool KeptFileName(CatalogWindowInfo* info, const DataPtr& ptr, const FileDirInfo& record, std::string& name) {
    std::string utf8;
    if (!GetUnicodeName(info, ptr, record, utf8)) return false;
    name = tb::UnicodeNameToFileName(utf8);
    return true;
}

// The disk's name as a volume name (UTF-8): the user's own name when set,
// else the name as scanned, whole where the catalog keeps it.
std::string RootName(CatalogWindowInfo* info, VolumeHandle volume) {
    const DataPtr rootPtr{volume, kRootOffset};
    return GetItemNameUTF8(info, rootPtr, ReadItem(info, rootPtr));
}

bool SameVolumeName(const std::string& mounted, const std::string& disk, bool ignoreCase) {
    return tb::FileNameEqualsUTF8(mounted.data(), mounted.size(), disk, ignoreCase);
}

// An unknown creation date (0) agrees with nothing: volumes without one
// would otherwise all pass for each other.
bool SameKnownDate(uint32_t a, uint32_t b) { return a != 0 && a == b; }

bool SameBytes(const unsigned char* a, const unsigned char* b) { return a[0] == b[0] && std::equal(a + 1, a + 1 + a[0], b + 1); }

// The root of the volume on one volume reference, when that volume is the disk.
bool VolumeRootFor(CatalogWindowInfo* info, VolumeHandle volume, tb::FSVolumeRefNum vRefNum, tb::FSRef& out) {
    tb::FSVolumeInfo vinfo;
    if (tb::FSGetVolumeInfo(vRefNum, vinfo) != tb::noErr) return false;
    FileDirInfo root = ReadItem(info, DataPtr{volume, kRootOffset});
    bool sameName = SameVolumeName(vinfo.name, RootName(info, volume), true);
    bool sameDate = SameKnownDate(UUTCDateTimeToSecs(vinfo.createDate), root.created);
    if (!sameName && !sameDate) return false;
    out = vinfo.root;
    out.volume = vRefNum;
    return true;
}

void Localized(const char* key, Str255 out) { UGetLocalizedPString(key, out); }

}  // namespace

namespace {

struct Child {
    tb::FSRef ref;
    std::string raw;  // the name as the file system spells it
    bool isFolder = false;
};

enum class Match { kNone, kIgnoringCase, kExact };

Match MatchChild(const Child& child, const unsigned char* name, const std::string* wholeName, bool folderEntry) {
    if (child.isFolder != folderEntry) return Match::kNone;
    const std::string& raw = child.raw;
    if (wholeName) {
        if (tb::FileNameEqualsUTF8(raw.data(), raw.size(), *wholeName, false)) return Match::kExact;
        return tb::FileNameEqualsUTF8(raw.data(), raw.size(), *wholeName, true) ? Match::kIgnoringCase : Match::kNone;
    }
    // A name that lost characters to '?' stands for no catalog name.
    Str255 macName;
    if (!tb::FileNameToPStrWhole(raw.data(), raw.size(), macName)) return Match::kNone;
    if (SameBytes(macName, name)) return Match::kExact;
    return UCompareString(macName, name) == 0 ? Match::kIgnoringCase : Match::kNone;
}

// Calls `visit` for each readable child of the folder until it answers false;
// an entry that cannot be read names itself and is passed over, the end of
// the folder names nothing.
template <typename Visit>
bool ForEachChild(const tb::FSRef& folder, Visit visit) {
    tb::FSIterator* it = nullptr;
    if (tb::FSOpenIterator(folder, it) != tb::noErr) return false;
    tb::FSCatalogEntry entry;
    for (;;) {
        entry.ref.path.clear();
        tb::OSErr err = tb::FSGetCatalogInfoBulk(it, entry);
        if (err != tb::noErr) {
            if (err == tb::errFSNoMoreItems || entry.ref.path.empty()) break;
            continue;
        }
        Child child{entry.ref, tb::FSRefName(entry.ref), (entry.info.nodeFlags & tb::kFSNodeIsDirectoryMask) != 0};
        if (!visit(std::move(child))) break;
    }
    tb::FSCloseIterator(it);
    return true;
}

// Folders listed while a command resolves its entries, each read once: the
// children in listing order and by name.
struct Listing {
    std::vector<Child> children;
    std::unordered_map<std::string, std::vector<size_t>> byName;
};
int sListingScopes = 0;
std::unordered_map<std::string, Listing> sListings;

// The mounted volume a disk's own volume alias names, and its root; within a
// resolution scope each disk's alias is resolved once.
struct AliasVolume {
    bool found = false;
    tb::FSRef root;
};
std::unordered_map<VolumeHandle, AliasVolume> sAliasVolumes;

const Listing* ListingOf(const tb::FSRef& folder) {
    auto found = sListings.find(folder.path);
    if (found != sListings.end()) return &found->second;
    Listing listing;
    if (!ForEachChild(folder, [&](Child child) {
            listing.byName[child.raw].push_back(listing.children.size());
            listing.children.push_back(std::move(child));
            return true;
        }))
        return nullptr;
    return &sListings.emplace(folder.path, std::move(listing)).first->second;
}

}  // namespace

ResolutionScope::ResolutionScope() { ++sListingScopes; }
ResolutionScope::~ResolutionScope() {
    if (--sListingScopes > 0) return;
    sListings.clear();
    sAliasVolumes.clear();
}

bool FindChildForEntry(const tb::FSRef& folder, const unsigned char* name, const std::string* wholeName,
                       bool folderEntry, tb::FSRef& out) {
    bool folded = false;
    tb::FSRef foldedRef;
    // The exact name first, then the first that agrees ignoring case.
    auto consider = [&](const Child& child) {
        const Match m = MatchChild(child, name, wholeName, folderEntry);
        if (m == Match::kExact) {
            out = child.ref;
            return false;
        }
        if (m == Match::kIgnoringCase && !folded) {
            foldedRef = child.ref;
            folded = true;
        }
        return true;
    };
    if (sListingScopes > 0) {
        const Listing* listing = ListingOf(folder);
        if (!listing) return false;
        const auto named = listing->byName.find(wholeName ? *wholeName : tb::PStrToFileName(name));
        if (named != listing->byName.end())
            for (size_t i : named->second)
                if (!consider(listing->children[i])) return true;
        for (const Child& child : listing->children)
            if (!consider(child)) return true;
    } else {
        bool exact = false;
        const bool listed = ForEachChild(folder, [&](Child child) {
            if (consider(child)) return true;
            exact = true;
            return false;
        });
        if (!listed) return false;
        if (exact) return true;
    }
    if (folded) out = foldedRef;
    return folded;
}

tb::OSErr ResolveDiskAlias(const uint8_t* alias, size_t len, tb::FSVolumeRefNum& volume) {
    tb::OSErr err = tb::FSResolveVolumeAlias(alias, len, volume);
    if (err == tb::paramErr) err = tb::FSResolveMacVolumeAlias(alias, len, volume);
    return err;
}

bool MakeSpecForFile(CatalogWindowInfo* info, const DataPtr& item, const tb::FSRef* volumeSpec, tb::FSRef& outSpec,
                     tb::FSVolumeRefNum vRefNum) {
    // The entry's ancestors, from the item up to (not including) the root.
    std::vector<DataPtr> chain;
    DataPtr at = item;
    while (at.offset != kRootOffset) {
        if (chain.size() > kMaxDepth) return false;
        chain.push_back(at);
        at.offset = ReadItem(info, at).parent;
        if (at.offset < kRootOffset) return false;
    }
    tb::FSRef folder;
    if (volumeSpec) folder = *volumeSpec;
    else if (!VolumeRootFor(info, item.volume, vRefNum, folder)) return false;

    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        const FileDirInfo record = ReadItem(info, *it);
        Str255 name;
        GetItemName(info, *it, record, name);
        std::string whole;
        const bool kept = KeptFileName(info, *it, record, whole);
        tb::FSRef child;
        if (!FindChildForEntry(folder, name, kept ? &whole : nullptr, IsPlainFolderItem(record), child)) return false;
        folder = child;
    }
    outSpec = folder;
    return true;
}

bool SearchForSpecForFile(CatalogWindowInfo* info, VolumeHandle volume, uint32_t offset, tb::FSRef& outSpec) {
    for (int n = 1; n <= kMaxVolumes; ++n) {
        tb::FSVolumeRefNum vRefNum;
        tb::FSVolumeInfo vinfo;
        tb::OSErr err = tb::FSGetVolumeInfoByIndex(n, vRefNum, vinfo);
        if (err == tb::nsvErr) break;
        if (err == tb::noErr && MakeSpecForFile(info, DataPtr{volume, offset}, nullptr, outSpec, vRefNum)) return true;
    }
    return false;
}

namespace {

AliasVolume ResolveAliasOf(CatalogWindowInfo* info, VolumeHandle volume) {
    AliasVolume result;
    DataPtr rootPtr{volume, kRootOffset};
    FileDirInfo root = ReadItem(info, rootPtr);
    int16_t aliasLength = 0;
    if (!GetExtData(rootPtr, root, nullptr, info->aliasExtID, aliasLength, info->extScratchRefNum) || aliasLength <= 0)
        return result;
    std::vector<uint8_t> alias(static_cast<size_t>(aliasLength));
    int16_t room = aliasLength;
    GetExtData(rootPtr, root, alias.data(), info->aliasExtID, room, info->extScratchRefNum);
    tb::FSVolumeRefNum resolved = tb::kFSInvalidVolumeRefNum;
    tb::FSVolumeInfo vinfo;
    tb::SetApplicationCursor(tb::kWatchCursor);
    result.found = ResolveDiskAlias(alias.data(), alias.size(), resolved) == tb::noErr &&
                   tb::FSGetVolumeInfo(resolved, vinfo) == tb::noErr;
    tb::SetApplicationCursor(tb::kArrowCursor);
    if (result.found) {
        result.root = vinfo.root;
        result.root.volume = resolved;
    }
    return result;
}

bool FindThroughVolumeAlias(CatalogWindowInfo* info, const DataPtr& item, tb::FSRef& outSpec) {
    AliasVolume volume;
    if (sListingScopes == 0) {
        volume = ResolveAliasOf(info, item.volume);
    } else {
        auto known = sAliasVolumes.find(item.volume);
        if (known == sAliasVolumes.end()) known = sAliasVolumes.emplace(item.volume, ResolveAliasOf(info, item.volume)).first;
        volume = known->second;
    }
    return volume.found && MakeSpecForFile(info, item, &volume.root, outSpec, volume.root.volume);
}

// Every mounted volume whose creation date or exact name is the disk's.
bool FindOnMountedVolumes(CatalogWindowInfo* info, const DataPtr& item, const FileDirInfo& root,
                          const std::string& rootName, tb::FSRef& outSpec) {
    for (int n = 1; n <= kMaxVolumes; ++n) {
        tb::FSVolumeRefNum vRefNum;
        tb::FSVolumeInfo vinfo;
        tb::OSErr err = tb::FSGetVolumeInfoByIndex(n, vRefNum, vinfo);
        if (err == tb::nsvErr) break;
        if (err != tb::noErr) continue;
        bool tried = SameKnownDate(UUTCDateTimeToSecs(vinfo.createDate), root.created) ||
                     SameVolumeName(vinfo.name, rootName, false);
        if (tried && MakeSpecForFile(info, item, nullptr, outSpec, vRefNum)) return true;
    }
    return false;
}

// Asks for the disk until the item is found on the volume chosen, the user
// cancels, or skips the item.
int16_t AskForTheDisk(CatalogWindowInfo* info, const DataPtr& item, const unsigned char* rootName,
                      tb::FSRef& outSpec, uint8_t& cancelAll) {
    for (;;) {
        tb::FSVolumeRefNum chosen = tb::kFSInvalidVolumeRefNum;
        QVNDoFindDisk(info, 0, rootName, item.volume->serial, item.volume, item.offset, chosen);
        if (chosen != tb::kFSInvalidVolumeRefNum && MakeSpecForFile(info, item, nullptr, outSpec, chosen))
            return int16_t(chosen);
        if (chosen == tb::kFSInvalidVolumeRefNum) {
            cancelAll = 1;
            return 0;
        }
        Str255 entryName, volumeName;
        GetItemName(info, item, ReadItem(info, item), entryName);
        tb::FSVolumeInfo vinfo;
        if (tb::FSGetVolumeInfo(chosen, vinfo) == tb::noErr) tb::UTF8ToPStr(vinfo.name, volumeName, sizeof(volumeName));
        else tb::UTF8ToPStr("Unknown Volume", volumeName, sizeof(volumeName));
        int16_t button = 0;
        DStandardAlert(kAlertNote, kAlertNotOnVolume, entryName, volumeName, nullptr, nullptr, kAlertDefault1Cancel2,
                       &button);
        if (button == 2) {
            cancelAll = 1;
            return 0;
        }
        if (button == 3) {
            cancelAll = 0;
            return 0;
        }
    }
}

}  // namespace

int16_t GetFSpec(CatalogWindowInfo* info, WindowRef window, VolumeHandle volume, uint32_t offset, tb::FSRef& outSpec,
                 uint8_t& cancelAll) {
    (void)window;
    DataPtr rootPtr{volume, kRootOffset};
    DataPtr item{volume, offset};
    FileDirInfo root = ReadItem(info, rootPtr);
    Str255 rootName;
    GetItemName(info, rootPtr, root, rootName);
    if (FindThroughVolumeAlias(info, item, outSpec)) return 1;
    if (FindOnMountedVolumes(info, item, root, RootName(info, volume), outSpec)) return 1;
    return AskForTheDisk(info, item, rootName, outSpec, cancelAll);
}

bool IsFileInvisible(const tb::FSRef& spec) {
    tb::FSCatalogInfo info;
    if (tb::FSGetCatalogInfo(spec, info) != tb::noErr) return false;
    if (info.finderInfo.fdFlags & tb::kIsInvisible) return true;
    if (!(info.nodeFlags & tb::kFSNodeIsDirectoryMask)) return false;
    tb::FSVolumeRefNum volume = spec.volume;
    if (volume == tb::kFSInvalidVolumeRefNum && tb::FSGetVolumeForPath(spec.path, volume) != tb::noErr) return false;
    for (OSType kind : {tb::kDesktopFolderType, tb::kTrashFolderType}) {
        tb::FSRef folder;
        if (tb::FSFindFolder(volume, kind, folder) == tb::noErr && tb::FSCompareFSRefs(folder, spec)) return true;
    }
    return false;
}

bool CheckContinueStatus(const unsigned char* text0, const unsigned char* text1) {
    int16_t button = 0;
    DStandardAlert(kAlertCaution, kAlertInvisible, text0, text1, nullptr, nullptr, kAlertDefault2, &button);
    return button == 1;
}

// ---- The stepped requests ----

namespace {

// One request under construction: its items, each once.
struct Request {
    bool started = false;
    int16_t what = 1;
    std::vector<tb::FSRef> items;
    void Start(int16_t w) {
        started = true;
        what = w;
        items.clear();
    }
    void Add(const tb::FSRef& ref) {
        for (const tb::FSRef& item : items)
            if (item.path == ref.path) return;
        items.push_back(ref);
    }
    void Discard() {
        started = false;
        items.clear();
    }
};
Request sOpen, sReveal, sDelete;

struct DeleteResult {
    int failures = 0;
    std::string firstMessage;
};
DeleteResult sDeleteResult;

// The folder that holds an item.
tb::FSRef HoldingFolder(const tb::FSRef& item) {
    tb::FSRef parent;
    const size_t slash = item.path.find_last_of('/');
    if (slash == std::string::npos) return parent;
    parent.path = slash == 0 ? "/" : item.path.substr(0, slash);
    parent.volume = item.volume;
    return parent;
}

// Starting, adding and discarding are the same for every request; sending is `send`'s.
template <typename Send>
tb::OSErr Step(Request& request, int16_t what, const tb::FSRef* spec, int16_t step, Send send) {
    switch (step) {
        case kFinderStart: request.Start(what); return tb::noErr;
        case kFinderAdd:
            if (!request.started || !spec || !spec->IsValid()) return tb::paramErr;
            request.Add(*spec);
            return tb::noErr;
        case kFinderSend: {
            if (!request.started) return tb::paramErr;
            std::vector<tb::FSRef> items = std::move(request.items);
            request.Discard();
            return send(items);
        }
        case kFinderDiscard: request.Discard(); return tb::noErr;
        default: return tb::paramErr;
    }
}

}  // namespace

tb::OSErr DoOpenSelection(int16_t what, const tb::FSRef* spec, int16_t step) {
    tb::FSRef folder;
    if (step == kFinderAdd && what == 2 && spec) {
        folder = HoldingFolder(*spec);
        spec = &folder;
    }
    return Step(sOpen, what, spec, step, [](const std::vector<tb::FSRef>& items) {
        return sOpen.what == 2 ? tb::FinderShowFolders(items) : tb::FinderOpenItems(items);
    });
}

tb::OSErr DoRevealSelection(const tb::FSRef* spec, int16_t step) {
    return Step(sReveal, 1, spec, step, [](const std::vector<tb::FSRef>& items) { return tb::FinderShowItems(items); });
}

tb::OSErr DoDeleteSelection(const tb::FSRef* spec, int16_t step) {
    if (step == kFinderStart) sDeleteResult = DeleteResult();
    return Step(sDelete, 1, spec, step, [](const std::vector<tb::FSRef>& items) {
        tb::OSErr first = tb::noErr;
        for (const tb::FSRef& item : items) {
            std::string message;
            const tb::OSErr err = tb::FinderTrashItem(item, &message);
            if (err == tb::noErr) continue;
            if (sDeleteResult.failures++ == 0) {
                sDeleteResult.firstMessage = message;
                first = err;
            }
        }
        return first;
    });
}

int FndrDeleteFailures(std::string& firstMessage) {
    firstMessage = sDeleteResult.firstMessage;
    return sDeleteResult.failures;
}

tb::OSErr FndrClearSelection() { return tb::noErr; }
tb::OSErr UpdateContainingWindow(const tb::FSRef&) { return tb::noErr; }

// ---- Commands ----

namespace {

// The entries a command acts on, copied first (a dialog it raises may run
// the event loop), and the catalog they are resolved in: a catalog window's
// selection in its order, or a search report's selected rows from the first
// to the last, in its source catalog.
struct Selected {
    CatalogWindowInfo* info = nullptr;
    WindowRef window = nullptr;
    std::vector<DataPtr> entries;
};
Selected SelectedEntries(WindowInfoHeader* header, WindowRef window) {
    Selected s;
    if (CatalogWindowInfo* info = CatalogRecord(header)) {
        s.info = info;
        s.window = window;
        for (const SelectionEntry* e = info->selectionHead; e; e = e->next) s.entries.push_back(e->spec);
    } else if (ReportWindowInfo* report = ReportRecord(header); report && header->windowType == searchReportType) {
        s.info = report->sourceInfo;
        s.window = report->sourceWindow;
        for (int32_t i = RFirstSelection(report); i >= 0; i = RNextSelection(report, i))
            s.entries.push_back(RItems(report)[i].spec);
    }
    return s;
}

// The entry, or the archive that encloses it.
DataPtr RealEntryOf(CatalogWindowInfo* info, const DataPtr& entry) {
    DataPtr ref = entry;
    FindParentArchive(info, ReadItem(info, entry), ref);
    return ref;
}

enum class Invisible { kSkip, kStop };

// Alert 77 the first time in the command: go on without the item, or stop.
Invisible AskAboutInvisible(const char* actionKey) {
    if (diVerifiedHasInvisibles) return Invisible::kSkip;
    diVerifiedHasInvisibles = true;
    Str255 action, reason;
    Localized(actionKey, action);
    Localized("error message part item is invisible", reason);
    return CheckContinueStatus(action, reason) ? Invisible::kSkip : Invisible::kStop;
}

}  // namespace

void DoFinderLaunch(WindowInfoHeader* header, WindowRef window) {
    ResolutionScope listings;
    const Selected selected = SelectedEntries(header, window);
    CatalogWindowInfo* info = selected.info;
    window = selected.window;
    if (!info) return;
    diVerifiedHasInvisibles = false;
    uint8_t cancelAll = 0;
    DoOpenSelection(1, nullptr, kFinderStart);
    for (const DataPtr& entry : selected.entries) {
        const DataPtr ref = RealEntryOf(info, entry);
        tb::FSRef spec;
        if (!GetFSpec(info, window, ref.volume, ref.offset, spec, cancelAll)) {
            if (!cancelAll) continue;
            DoOpenSelection(1, nullptr, kFinderDiscard);
            return;
        }
        if (IsFileInvisible(spec)) {
            if (AskAboutInvisible("error message part be launched") == Invisible::kSkip) continue;
            DoOpenSelection(1, nullptr, kFinderDiscard);
            return;
        }
        DoOpenSelection(1, &spec, kFinderAdd);
    }
    DoOpenSelection(1, nullptr, kFinderSend);
}

void DoFinderShow(WindowInfoHeader* header, WindowRef window) {
    ResolutionScope listings;
    const Selected selected = SelectedEntries(header, window);
    CatalogWindowInfo* info = selected.info;
    window = selected.window;
    // The last selected entry (the tail of the list, the report's last selected row) is the reference.
    if (!info || selected.entries.empty()) return;
    diVerifiedHasInvisibles = false;
    uint8_t cancelAll = 0;
    DoRevealSelection(nullptr, kFinderStart);
    const uint32_t referenceParent = ReadItem(info, RealEntryOf(info, selected.entries.back())).parent;
    FndrClearSelection();
    bool opening = false;
    auto discardBoth = [&] {
        DoRevealSelection(nullptr, kFinderDiscard);
        if (opening) DoOpenSelection(2, nullptr, kFinderDiscard);
    };
    for (const DataPtr& entry : selected.entries) {
        const DataPtr ref = RealEntryOf(info, entry);
        if (ref.offset == kRootOffset) continue;
        tb::FSRef spec;
        if (!GetFSpec(info, window, ref.volume, ref.offset, spec, cancelAll)) {
            if (!cancelAll) continue;
            discardBoth();
            return;
        }
        if (IsFileInvisible(spec)) {
            if (AskAboutInvisible("error message part be displayed") == Invisible::kSkip) continue;
            discardBoth();
            return;
        }
        if (ReadItem(info, ref).parent == referenceParent) {
            DoRevealSelection(&spec, kFinderAdd);
            continue;
        }
        if (!opening) DoOpenSelection(2, nullptr, kFinderStart);
        opening = true;
        DoOpenSelection(2, &spec, kFinderAdd);
    }
    if (opening) DoOpenSelection(2, nullptr, kFinderSend);
    if (gHasScriptableFinder) DoRevealSelection(nullptr, kFinderSend);
    else DoRevealSelection(nullptr, kFinderDiscard);
}

void FndrEmptyTrash() {
    if (!(gPrefFlags & kPrefEmptyTrashWithoutAsking)) {
        int16_t button = 0;
        DStandardAlert(kAlertCaution, kAlertEmptyTrash, nullptr, nullptr, nullptr, nullptr, kAlertDefault1Cancel2,
                       &button);
        if (button != 1) return;
    }
    std::string message;
    tb::SetApplicationCursor(tb::kWatchCursor);
    const tb::OSErr err = tb::FinderEmptyTrash(&message);
    tb::SetApplicationCursor(tb::kArrowCursor);
    if (err == tb::noErr) return;
    // What stayed in the Trash is told, never passed over in silence.
    Str255 action, format, messageText, reason;
    Localized("error message part be deleted from a master disk", action);
    Localized("error message part system message", format);
    tb::UTF8ToPStr(message, messageText, sizeof(messageText));
    UReplaceParamText(format, messageText, nullptr, nullptr, nullptr, reason);
    DStandardAlert(kAlertNote, kAlertNotDeleted, action, reason, nullptr, nullptr, kAlertDefault1, nullptr);
}
