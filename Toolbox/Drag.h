// Drags: items with typed flavours, tracking and receive handlers on windows,
// and the tracking of a drag the program starts. Stands in for the Drag
// Manager, on GTK 3 drag and drop:
// - Rows dragged within the program travel as the private target
//   "application/x-quorvane-rows" (same application only): a drag serial and
//   the items' indices into that drag's record here, never a pointer. A stale
//   serial or an index out of range is ignored.
// - Rows dragged out to the file manager (X11 only) are offered as a direct
//   save (XdndDirectSave0): the file manager answers a URI, which becomes the
//   drop location (a folder, or the Trash). The program does the copy itself
//   after the drag. Wayland has no such protocol: a drag out does nothing there.
// - Other applications' files arrive as text/uri-list; each existing native
//   path becomes an item with an 'hfs ' flavour holding the path.
// Tracking messages come from drag-motion / drag-leave / drag-drop; while the
// pointer rests in a window, the in-window message repeats every 100 ms so
// that a handler can scroll automatically.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Toolbox/Drawing.h"
#include "Toolbox/Events.h"
#include "Toolbox/Files.h"
#include "Toolbox/MacTypes.h"

namespace tb {

struct DragRecord;
using DragRef = DragRecord*;
using DragItemRef = uint32_t;
using FlavorType = OSType;
using FlavorFlags = uint32_t;
using DragAttributes = uint32_t;
using DragTrackingMessage = int16_t;

enum : FlavorFlags {
    flavorSenderOnly = 1,  // only the program that started the drag can read it
};

enum : FlavorType {
    kDragFlavorTypeHFS = FourCC("hfs "),         // a file of another application: its path (file-system bytes)
    kDragFlavorTypePromiseHFS = FourCC("phfs"),  // a promise of a real item, kept by the sender
    kDragPromisedFlavor = FourCC("fssP"),        // what the promise names, supplied through the send routine
};

enum : DragAttributes {
    kDragHasLeftSenderWindow = 1,
    kDragInsideSenderApplication = 2,
    kDragInsideSenderWindow = 4,
};

enum : DragTrackingMessage {
    kDragTrackingEnterWindow = 2,
    kDragTrackingInWindow = 3,
    kDragTrackingLeaveWindow = 4,
};

enum : OSErr {
    badDragRefErr = -1850,
    badDragItemErr = -1851,
    badDragFlavorErr = -1852,
    duplicateFlavorErr = -1853,
    cantGetFlavorErr = -1854,
    dragNotAcceptedErr = -1857,
};

// ---- Making a drag and its items (the sender; also tests, without GTK) ----

OSErr NewDrag(DragRef* outDrag);
// Forgets the drag; its serial is never answered again.
OSErr DisposeDrag(DragRef drag);
// Adds a flavour to the item `item` (made on its first flavour; items keep the
// order of their first flavour). `data` may be null with size 0: a promise
// whose data comes later (SetDragItemFlavorData). duplicateFlavorErr when the
// item already has the flavour.
OSErr AddDragItemFlavor(DragRef drag, DragItemRef item, FlavorType type, const void* data, int32_t size,
                        FlavorFlags flags);
// Replaces (offset 0) or extends the flavour's data.
OSErr SetDragItemFlavorData(DragRef drag, DragItemRef item, FlavorType type, const void* data, int32_t size,
                            uint32_t offset);
// The routine that supplies a promised flavour when a receiver asks for it.
using DragSendDataProcPtr = OSErr (*)(FlavorType type, void* refCon, DragItemRef item, DragRef drag);
OSErr SetDragSendProc(DragRef drag, DragSendDataProcPtr proc, void* refCon);
// The drag image: a copy of the bitmap context's picture, shown with its top
// left at `offset` from the pointer.
OSErr SetDragImageFromContext(DragRef drag, CGContextRef image, Point offset);
// The name offered to a file manager for a drag out (UTF-8, the first row's
// file name). A name that cannot stand as one path component ("", ".", "..",
// or holding '/') is offered as "Untitled" instead.
OSErr SetDragDirectSaveName(DragRef drag, const std::string& name);
// The drag serial the private target carries (never 0).
uint64_t GetDragSerial(DragRef drag);

// ---- Reading a drag (the receiver) ----

OSErr CountDragItems(DragRef drag, uint16_t* count);
// The reference of the item at `index` (from 1); badDragItemErr past the end.
OSErr GetDragItemReferenceNumber(DragRef drag, uint16_t index, DragItemRef* item);
// badDragFlavorErr when the item has no such flavour.
OSErr GetFlavorFlags(DragRef drag, DragItemRef item, FlavorType type, FlavorFlags* flags);
OSErr GetFlavorDataSize(DragRef drag, DragItemRef item, FlavorType type, int32_t* size);
// Copies up to *size bytes from `offset`; *size becomes the bytes copied.
OSErr GetFlavorData(DragRef drag, DragItemRef item, FlavorType type, void* buffer, int32_t* size, uint32_t offset);
// The item's 'hfs ' flavour as a reference; badDragFlavorErr when it has none.
OSErr GetDragItemFSRef(DragRef drag, DragItemRef item, FSRef& out);
OSErr GetDragAttributes(DragRef drag, DragAttributes* attributes);
// The modifier keys (Events.h bits) now, at the press that started the drag
// and at the drop. A drag from another application knows only the drop's.
OSErr GetDragModifiers(DragRef drag, uint16_t* modifiers, uint16_t* mouseDownModifiers, uint16_t* mouseUpModifiers);
// The pointer, global.
OSErr GetDragMouse(DragRef drag, Point* mouse);
// A drag from another application whose items cannot be read yet (during
// tracking): judge it by what it offers.
bool DragItemsPending(DragRef drag);
// Whether the drag offers the flavour (its items have it, or, while pending,
// the other application offers what becomes it: text/uri-list for 'hfs ').
bool DragOffersFlavor(DragRef drag, FlavorType type);

// The action at the drop: kDragActionCopy when the receiver or the keys asked
// for a copy (Ctrl at the drop), else kDragActionMove.
using DragActions = uint32_t;
enum : DragActions { kDragActionNothing = 0, kDragActionCopy = 1, kDragActionMove = 16 };
OSErr GetDragDropAction(DragRef drag, DragActions* action);

// Where a drag the program started was dropped outside its windows: a
// real folder, or the Trash (`location` is then the Trash folder the file
// manager named, or the user's Trash "files" folder). isFileSystem false:
// dropped nowhere the program can copy to.
OSErr GetDropLocationFSRef(DragRef drag, FSRef& location, bool& isFileSystem, bool& isTrash);
// A Trash folder: trash:///'s "files" folder of the user or of a mounted volume.
bool IsTrashFolder(const FSRef& folder);

// ---- Handlers on windows ----

// Tracking: enter (the first motion after a leave), in window, leave. The
// result is ignored. Receive: noErr accepts the drop; any error refuses it.
using DragTrackingHandlerProcPtr = OSErr (*)(DragTrackingMessage message, WindowRef window, void* refCon,
                                              DragRef drag);
using DragReceiveHandlerProcPtr = OSErr (*)(WindowRef window, void* refCon, DragRef drag);
OSErr InstallTrackingHandler(DragTrackingHandlerProcPtr handler, WindowRef window, void* refCon);
OSErr InstallReceiveHandler(DragReceiveHandlerProcPtr handler, WindowRef window, void* refCon);
OSErr RemoveTrackingHandler(DragTrackingHandlerProcPtr handler, WindowRef window);
OSErr RemoveReceiveHandler(DragReceiveHandlerProcPtr handler, WindowRef window);

// ---- Tracking a drag the program starts ----

// Follows the drag from the press `event` (its window and global `where`)
// until it is dropped or given up. noErr when dropped on a window that took
// it or outside with a location; userCanceledErr when given up or refused.
OSErr TrackDrag(DragRef drag, const EventRecord& event);

// ---- Test seams: drags without a real pointer ----

// One pointer position of a scripted drag: over `window` at `where` (local
// to its content) with `modifiers` held; null window: outside the program.
struct DragTestStep {
    WindowRef window = nullptr;
    Point where;
    uint16_t modifiers = 0;
};
// What TrackDrag (and WaitMouseMoved) play instead of the pointer while set:
// the pointer moves through `steps` (each a motion; an in-window message each),
// then the button is released at the last step: a drop on that window, or,
// outside, a drop on the file manager that answers `directSaveURI` ("" none).
struct DragTestScript {
    bool mouseMoves = true;  // WaitMouseMoved's answer
    std::vector<DragTestStep> steps;
    std::string directSaveURI;
    bool cancel = false;  // given up (Escape) at the last step instead of dropped
};
// A drag made by a test: the keys at its press and at its drop, and where it
// was dropped outside the program (GetDropLocationFSRef answers it).
OSErr SetDragModifiersForTests(DragRef drag, uint16_t mouseDownModifiers, uint16_t mouseUpModifiers);
OSErr SetDropLocationForTests(DragRef drag, const FSRef& location, bool isTrash);
// Null ends the script. The script is read when TrackDrag starts.
void SetDragTestScript(const DragTestScript* script);
// Plays a drag of `drag` (made by the test, as if by another of our windows)
// over `steps` and drops it at the last step, as GTK delivers it. Answers the
// receive handler's result, or dragNotAcceptedErr when nothing took it.
OSErr DragTestDeliver(DragRef drag, const std::vector<DragTestStep>& steps);
// One step of such a drag without a drop (enter when the window changes, then
// in-window), and its end without a drop (leave): tests look in between.
OSErr DragTestMoveTo(DragRef drag, const DragTestStep& step);
OSErr DragTestEnd(DragRef drag);
// The same for another application's text/uri-list (one URI a line), with the
// items made from it at the drop as from the real selection data.
OSErr DragTestDeliverURIs(const std::string& uriList, const std::vector<DragTestStep>& steps);
// What a drop of another application's text/uri-list yields: the existing
// native paths (file:// URIs only), in order.
std::vector<FSRef> DragPathsFromURIList(const std::string& uriList);

}  // namespace tb
