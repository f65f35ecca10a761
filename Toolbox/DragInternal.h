// What the two halves of the drag area share: the drag record, and the
// tracking and drop routines that GTK input and the test seams both feed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Toolbox/Drag.h"

namespace tb {

struct DragFlavor {
    FlavorType type = 0;
    FlavorFlags flags = 0;
    std::vector<uint8_t> data;
};

struct DragItem {
    DragItemRef ref = 0;
    std::vector<DragFlavor> flavors;
};

struct DragRecord {
    uint64_t serial = 0;
    std::vector<DragItem> items;
    DragSendDataProcPtr sendProc = nullptr;
    void* sendRefCon = nullptr;
    uint16_t modifiers = 0, downModifiers = 0, upModifiers = 0;
    DragAttributes attributes = 0;
    DragActions action = kDragActionMove;
    Point mouse;
    WindowRef sourceWindow = nullptr;  // a drag the program started: the window it started in
    // Another application's drag: the items are known only at the drop.
    bool pending = false;
    bool offersURIs = false;
    // The drop location of a drag out.
    FSRef location;
    bool locationIsFS = false, locationIsTrash = false;
    std::string directSaveName;
    // The drag image (a cairo image surface) and its offset from the pointer.
    void* image = nullptr;
    Point imageOffset;
};

namespace drag {

DragRecord* FromSerial(uint64_t serial);
bool HasHandlers(WindowRef window);
// The pointer is over `window` (null: none of ours with handlers) at `global`:
// leave / enter as the window changes, then the in-window message.
void TrackOver(DragRef drag, WindowRef window, Point global);
// The pointer left the window it was over.
void LeaveHover(DragRef drag);
WindowRef HoverWindow();
// A drop on `window`: its receive handler's answer (dragNotAcceptedErr when it has none).
OSErr DropOn(DragRef drag, WindowRef window, Point global);
// Another application's drag at its drop: its items from the text/uri-list.
void ApplyItemsFromURIList(DragRef drag, const std::string& uriList);
// The rows target's data of a drag, and the drop of such data on a window:
// a stale serial or an index out of range is ignored (dragNotAcceptedErr).
std::string RowsPayload(DragRef drag);
OSErr DropRowsPayload(const std::string& payload, WindowRef window, Point global, uint16_t modifiers);
// A drag out answered by a file manager with `uri`: sets the drop location
// (a real folder or the Trash) and asks the send routine for the promise.
// False when the URI names nowhere the program can copy to.
bool AcceptDirectSaveURI(DragRef drag, const std::string& uri);
// The script WaitMouseMoved and TrackDrag play, or null.
const DragTestScript* TestScript();
OSErr TrackScripted(DragRef drag, const DragTestScript& script);
// URIs: the scheme (lower case, "" none); the path of a file:// URI of this
// machine ("" otherwise); whether a path is an existing folder.
std::string URIScheme(const std::string& uri);
std::string LocalPathOfFileURI(const std::string& uri);
bool IsFolderPath(const std::string& path);
// The root folders of the mounted volumes.
std::vector<std::string> MountedVolumeRoots();

// A window is being disposed: its handlers go, and no message names it again.
void ForgetWindow(WindowRef window);

// GTK side.
void MakeWindowDropTarget(WindowRef window);
void EndWindowDropTarget(WindowRef window);
void ReleasePlatform(DragRef drag);

}  // namespace drag
}  // namespace tb
