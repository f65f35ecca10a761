// What the program asks of the desktop for real items: opening them with
// their default applications, showing them in the file manager, moving them
// to the Trash and emptying it. Built on GIO (application launching, the
// Trash) and the file manager's org.freedesktop.FileManager1 interface.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "Toolbox/Files.h"
#include "Toolbox/MacTypes.h"

namespace tb {

// Hands the items to their types' default applications, one launch per
// application with all of its items, the application brought to the front.
// An item is never run itself: a program, a script or a desktop entry goes to
// the application its type names, like any document. An item whose type has
// no default application is left out; the first such failure is answered
// (fnfErr, with the system's words in `message`) after the others were handed on.
OSErr FinderOpenItems(const std::vector<FSRef>& items, std::string* message = nullptr);

// The file manager opens the folders / selects the items in their folders'
// windows. procNotFound when no file manager owns its name on the session bus.
OSErr FinderShowFolders(const std::vector<FSRef>& folders);
OSErr FinderShowItems(const std::vector<FSRef>& items);

// Moves one item to the Trash of its volume (the user's own Trash when the
// item lies on the same file system). An item that cannot be trashed stays
// where it is and is never deleted in its place: the error is answered with
// the system's words in `message`.
OSErr FinderTrashItem(const FSRef& item, std::string* message = nullptr);

// Deletes everything in the user's Trash and in the Trash folders of the
// mounted volumes. The first failure is answered; the rest goes on.
OSErr FinderEmptyTrash(std::string* message = nullptr);

// The Trash folders FinderEmptyTrash empties, for the volumes given by their
// root folders: "$XDG_DATA_HOME/Trash" (or ~/.local/share/Trash), and on each
// volume ".Trash/<uid>" (only under a real, sticky ".Trash") and ".Trash-<uid>",
// those that exist.
std::vector<std::string> FinderTrashFolders(const std::vector<std::string>& volumeRoots);

// Test seam: a stand-in file manager on a thread of its own takes the
// file manager's name on the session bus and records the calls it gets
// (method name and URIs), until it is stopped.
struct FileManagerCall {
    std::string method;
    std::vector<std::string> uris;
};
bool StartFileManagerRecorderForTests();
void StopFileManagerRecorderForTests();
std::vector<FileManagerCall> RecordedFileManagerCallsForTests();

// Copies or moves one item into the folder `folder`, under the item's own
// name, as a file manager does for a drop. A copy never follows a symbolic
// link (the link is copied as a link, and nothing outside the item is read),
// keeps modes, times and extended attributes, and takes each file's "._name"
// sidecar along. The item is made under a temporary name inside `folder` and
// renamed in only when whole, never over an item that is there: dupFNErr
// when the name is taken (nothing changes). A move renames the item within
// its file system; across file systems the item is copied and the original
// stays (`moved` says which happened). `keepGoing` is asked between files and
// during long ones; false ends the copy (userCanceledErr), and what was made
// is taken away. A failure leaves `folder` as it was and answers the system's
// words in `message`. badMovErr, and nothing happens, when `folder` is the
// item or lies inside it.
// With `makeRoom`, a name that is taken is no refusal: once the new item is
// whole under its temporary name, `makeRoom` is called to take the old item
// away, and the new one is renamed in. When `makeRoom` fails, its error is
// answered and the new item is taken away again (a move goes back where it
// was), so nothing is lost either way.
struct FinderCopyOutcome {
    bool moved = false;
    FSRef made;           // the item in `folder`, once done
    std::string message;  // the system's words for a failure
};
OSErr FinderCopyItem(const FSRef& item, const FSRef& folder, bool copy, const std::function<bool()>& keepGoing,
                     FinderCopyOutcome& outcome, const std::function<OSErr()>& makeRoom = {});

// True when `folder` is `item` or lies anywhere below it, judged by the
// device and inode of the folder and of each real folder above it, so that
// another path to the same disk (a second mount, a link) cannot hide it.
bool FinderFolderLiesIn(const FSRef& folder, const FSRef& item);
// True when `folder` holds a node named `name` that is not `item` itself
// (device and inode). The file system judges the name, so on one that
// ignores case "A.TXT" takes the name "a.txt" and elsewhere it does not.
bool FinderNameTakenBesides(const FSRef& folder, const std::string& name, const FSRef& item);

// The file: URI of a path, as the desktop spells it.
std::string FileURIForPath(const std::string& path);

}  // namespace tb
