// The real items behind catalog entries: finding them again on the mounted
// volumes (through the disk's volume alias, else among the mounted volumes by
// name or creation date, then down the folders by name, else with the user's
// help), and asking the desktop to open, show and trash them.
#pragma once

#include <cstdint>
#include <string>

#include "Sources/Palvek/dataMem.h"
#include "Sources/Windows/windows.h"
#include "Toolbox/Files.h"

// An invisible item has already been asked about in the current Open, Show
// or delete command.
extern bool diVerifiedHasInvisibles;

// Asks the desktop whether its file manager takes requests (start-up).
void CheckForScriptableFinder();

// The mounted volume a disk's volume alias names, mounting nothing: our own
// alias records, and those of catalogs written on a Mac.
tb::OSErr ResolveDiskAlias(const uint8_t* alias, size_t len, tb::FSVolumeRefNum& volume);

// Non-zero when the real item of {volume, offset} was found (1, or the volume
// the user chose); outSpec then names it. cancelAll is set when the user
// cancelled, cleared when the user chose to skip the item, else untouched.
int16_t GetFSpec(CatalogWindowInfo* info, WindowRef window, VolumeHandle volume, uint32_t offset, tb::FSRef& outSpec,
                 uint8_t& cancelAll);

// Builds the reference of an entry on one volume: by the volume's root when
// volumeSpec is given, else by vRefNum (which must agree with the disk by
// name, ignoring case, or by creation date).
bool MakeSpecForFile(CatalogWindowInfo* info, const DataPtr& item, const tb::FSRef* volumeSpec, tb::FSRef& outSpec,
                     tb::FSVolumeRefNum vRefNum);
// MakeSpecForFile on every mounted volume in turn; outSpec.volume is the one
// that holds the item.
bool SearchForSpecForFile(CatalogWindowInfo* info, VolumeHandle volume, uint32_t offset, tb::FSRef& outSpec);

// The child of `folder` that is the entry named `name` (Mac Roman) whose
// whole UTF-8 name is `wholeName` when the catalog keeps one (else null),
// and which is a folder exactly when `folderEntry`: the exact name first,
// then the name ignoring case. A real name that Mac Roman cannot hold is
// matched by the whole name alone, never by its '?'-holding form.
bool FindChildForEntry(const tb::FSRef& folder, const unsigned char* name, const std::string* wholeName,
                       bool folderEntry, tb::FSRef& out);

// While one lives, each real folder that resolution reads is listed once
// and the listing kept: a command that resolves many entries of one folder
// reads it once. What changes on the disk meanwhile is not seen.
class ResolutionScope {
public:
    ResolutionScope();
    ~ResolutionScope();
    ResolutionScope(const ResolutionScope&) = delete;
    ResolutionScope& operator=(const ResolutionScope&) = delete;
};

// Invisible: the invisible Finder flag, or the Desktop or Trash folder of its volume.
bool IsFileInvisible(const tb::FSRef& spec);
// Alert 77 with the two texts; true when the user chose to go on.
bool CheckContinueStatus(const unsigned char* text0, const unsigned char* text1);

// The stepped requests to the desktop: kFinderStart begins one, kFinderAdd
// adds an item, kFinderSend sends it, kFinderDiscard drops it. Open: what 1
// opens the items, what 2 the folders that hold them.
enum : int16_t { kFinderStart = 0, kFinderAdd = 1, kFinderSend = 2, kFinderDiscard = 3 };
tb::OSErr DoOpenSelection(int16_t what, const tb::FSRef* spec, int16_t step);
tb::OSErr DoRevealSelection(const tb::FSRef* spec, int16_t step);
// Sending moves each item to the Trash; the items that stayed are told by
// FndrDeleteFailures.
tb::OSErr DoDeleteSelection(const tb::FSRef* spec, int16_t step);
// How many items of the last Trash request stayed where they were, and the
// system's words for the first.
int FndrDeleteFailures(std::string& firstMessage);
// File managers follow their folders themselves: nothing to send.
tb::OSErr FndrClearSelection();
tb::OSErr UpdateContainingWindow(const tb::FSRef& spec);

// Items > Open Real Item, Show in File Manager and Empty Trash.
void DoFinderLaunch(WindowInfoHeader* info, WindowRef window);
void DoFinderShow(WindowInfoHeader* info, WindowRef window);
void FndrEmptyTrash();
