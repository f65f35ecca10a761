// Drags: the records of drags, their items and flavours, the handlers windows
// install, and the tracking messages. The GTK side (DragGtk.cpp) and the test
// seams both feed the same tracking and drop routines below.
#include "Toolbox/Drag.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>

#include "Toolbox/DragInternal.h"
#include "Toolbox/Finder.h"
#include "Toolbox/Windows.h"

namespace tb {

namespace {

// Counts up before each use in NewDrag, so the first drag gets serial 1. That leaves 0 free to
// mean no drag, which is what GetDragSerial answers for a record it does not know.
uint64_t sLastDragSerial = 0;
// Each live record by its serial. NewDrag puts it in and DisposeDrag takes it out and deletes it.
// A row drag's payload carries the serial as text, and this map turns it back into the record.
std::map<uint64_t, DragRecord*> sDrags;

// One entry per window, holding at most one handler of each kind. An entry with neither handler is
// removed by DropEmptyHandlers, so having an entry is what marks a window as taking drops.
struct WindowHandlers {
    WindowRef window = nullptr;
    DragTrackingHandlerProcPtr tracking = nullptr;
    void* trackingRefCon = nullptr;
    DragReceiveHandlerProcPtr receive = nullptr;
    void* receiveRefCon = nullptr;
};
std::vector<WindowHandlers> sHandlers;

// The pointer leads into the vector, so it is good only until an entry is added or erased. Look it
// up again after such a change instead of keeping it.
WindowHandlers* HandlersOf(WindowRef window) {
    for (WindowHandlers& h : sHandlers)
        if (h.window == window) return &h;
    return nullptr;
}

void DropEmptyHandlers() {
    sHandlers.erase(std::remove_if(sHandlers.begin(), sHandlers.end(),
                                   [](const WindowHandlers& h) { return !h.tracking && !h.receive; }),
                    sHandlers.end());
}

// The count test comes first because operator[] would otherwise insert a null record for an
// unknown serial. The pointer found must also be this very one, not merely share its serial.
bool Known(DragRef drag) { return drag && sDrags.count(drag->serial) && sDrags[drag->serial] == drag; }

// Searches in the order drag, item, flavour, and err says which step failed. On success err is
// noErr and the result points into the drag's own vectors, so adding items or flavours may
// invalidate it.
DragFlavor* FindFlavor(DragRef drag, DragItemRef item, FlavorType type, OSErr& err) {
    err = noErr;
    if (!Known(drag)) {
        err = badDragRefErr;
        return nullptr;
    }
    for (DragItem& i : drag->items) {
        if (i.ref != item) continue;
        for (DragFlavor& f : i.flavors)
            if (f.type == type) return &f;
        err = badDragFlavorErr;
        return nullptr;
    }
    err = badDragItemErr;
    return nullptr;
}

// The window the pointer is over during the current drag, and whether the
// enter message has gone to it.
WindowRef sHoverWindow = nullptr;
// The drag that the hover state belongs to. DisposeDrag compares against it, so that disposing of
// some other drag leaves the current hover window alone.
DragRef sHoverDrag = nullptr;

// A window without a tracking handler counts as success, since it may have only a receive handler.
// The callers in this file ignore the result, so an error from a handler does not stop the drag.
OSErr SendTracking(DragTrackingMessage message, WindowRef window, DragRef drag) {
    WindowHandlers* h = HandlersOf(window);
    if (!h || !h->tracking) return noErr;
    return h->tracking(message, window, h->trackingRefCon, drag);
}

}  // namespace

namespace drag {

DragRecord* FromSerial(uint64_t serial) {
    auto it = sDrags.find(serial);
    return it == sDrags.end() ? nullptr : it->second;
}

bool HasHandlers(WindowRef window) { return HandlersOf(window) != nullptr; }

// To be called when a window goes away. The drop target is ended while the entry still exists, and
// no leave message is sent. Clearing sourceWindow in every live drag keeps a later window at the
// same address from being taken for the sender.
void ForgetWindow(WindowRef window) {
    if (HandlersOf(window)) EndWindowDropTarget(window);
    sHandlers.erase(std::remove_if(sHandlers.begin(), sHandlers.end(),
                                   [window](const WindowHandlers& h) { return h.window == window; }),
                    sHandlers.end());
    if (sHoverWindow == window) sHoverWindow = nullptr;
    for (auto& [serial, d] : sDrags)
        if (d->sourceWindow == window) d->sourceWindow = nullptr;
}

// Handles one pointer position. When the window changes, the old one gets leave and then the new
// one gets enter; in either case the current window then gets an in-window message. A null window
// means the pointer is over nothing that takes drops, so only the leave can be sent.
void TrackOver(DragRef drag, WindowRef window, Point global) {
    drag->mouse = global;
    sHoverDrag = drag;
    if (window != sHoverWindow) {
        if (sHoverWindow && IsValidWindowPtr(sHoverWindow)) SendTracking(kDragTrackingLeaveWindow, sHoverWindow, drag);
        // Set before the enter message goes out, so a handler that asks for HoverWindow during
        // enter already sees its own window.
        sHoverWindow = window;
        if (window) {
            if (window != drag->sourceWindow) drag->attributes |= kDragHasLeftSenderWindow;
            SendTracking(kDragTrackingEnterWindow, window, drag);
        }
    }
    // A source window is what marks the drag as begun in this application. The bit is only ever
    // added here, whereas the inside-window bit below is set or cleared at each position.
    if (drag->sourceWindow) drag->attributes |= kDragInsideSenderApplication;
    if (window && window == drag->sourceWindow) drag->attributes |= kDragInsideSenderWindow;
    else drag->attributes &= ~DragAttributes{kDragInsideSenderWindow};
    // Also covers a pointer that stays over one window, where the branch above is not entered. The
    // bit is not cleared on return: once the drag has been over another window, it has left its
    // sender for good.
    if (window && window != drag->sourceWindow) drag->attributes |= kDragHasLeftSenderWindow;
    if (window) SendTracking(kDragTrackingInWindow, window, drag);
}

void LeaveHover(DragRef drag) {
    // The hover window is cleared before the message is sent, so a handler that leads back here
    // finds nothing to leave and the window gets a single leave.
    WindowRef window = sHoverWindow;
    sHoverWindow = nullptr;
    if (window && IsValidWindowPtr(window)) SendTracking(kDragTrackingLeaveWindow, window, drag);
}

WindowRef HoverWindow() { return sHoverWindow; }

// Runs the receive handler and then sends leave, whatever the handler answered. A window with no
// receive handler gives dragNotAcceptedErr, but its tracking handler still gets the leave that
// balances its enter.
OSErr DropOn(DragRef drag, WindowRef window, Point global) {
    drag->mouse = global;
    OSErr result = dragNotAcceptedErr;
    // Makes sure the window has had its enter message before it receives, in case the drop arrives
    // without a motion over that window first.
    if (window != sHoverWindow) TrackOver(drag, window, global);
    WindowHandlers* h = HandlersOf(window);
    if (h && h->receive) result = h->receive(window, h->receiveRefCon, drag);
    // The receive handler reads the tracking state; leave comes after it.
    LeaveHover(drag);
    return result;
}

// Replaces the drag's items with one per file, numbered from 1, each with a single HFS flavour
// that holds the path's bytes without a terminating zero. Clearing pending makes DragOffersFlavor
// look at these items from now on; an empty list leaves a drag with no items.
void ApplyItemsFromURIList(DragRef drag, const std::string& uriList) {
    drag->items.clear();
    DragItemRef ref = 1;
    for (const FSRef& file : DragPathsFromURIList(uriList)) {
        DragItem item;
        item.ref = ref++;
        item.flavors.push_back({kDragFlavorTypeHFS, 0, std::vector<uint8_t>(file.path.begin(), file.path.end())});
        drag->items.push_back(std::move(item));
    }
    drag->pending = false;
}

// Writes the serial, a colon and every item's position from 0: drag 7 with three items gives
// "7:0,1,2". A drag without items gives "7:", which DropRowsPayload refuses.
std::string RowsPayload(DragRef drag) {
    std::string out = std::to_string(drag->serial) + ":";
    for (size_t i = 0; i < drag->items.size(); ++i) out += (i ? "," : "") + std::to_string(i);
    return out;
}

// Takes the text RowsPayload made, finds the drag again and drops it on the window. Nothing in the
// drag is changed until the whole payload has been checked. The indices are only checked, not used
// to pick items: the receive handler gets the entire record.
OSErr DropRowsPayload(const std::string& payload, WindowRef window, Point global, uint16_t modifiers) {
    const size_t colon = payload.find(':');
    if (colon == std::string::npos || colon == 0) return dragNotAcceptedErr;
    char* end = nullptr;
    const unsigned long long serial = std::strtoull(payload.c_str(), &end, 10);
    // The number must end exactly at the colon. With "7x:0" the parse stops at the x, so the
    // payload is refused instead of being read as drag 7.
    if (end != payload.c_str() + colon) return dragNotAcceptedErr;
    DragRecord* drag = FromSerial(serial);
    if (!drag) return dragNotAcceptedErr;
    // Every index must name one of the drag's items.
    std::stringstream indices(payload.substr(colon + 1));
    std::string index;
    size_t seen = 0;
    while (std::getline(indices, index, ',')) {
        char* e = nullptr;
        const unsigned long long i = std::strtoull(index.c_str(), &e, 10);
        // The empty test is needed because strtoull reads an empty string as 0 and leaves e at its
        // end, so "0,,1" would otherwise pass. With three items, 2 is the highest index taken.
        if (index.empty() || *e || i >= drag->items.size()) return dragNotAcceptedErr;
        ++seen;
    }
    if (seen == 0) return dragNotAcceptedErr;
    drag->upModifiers = drag->modifiers = modifiers;
    // The action follows the keys held at the release, not those at the start of the drag: copy
    // with cmdKey, otherwise move. It is set before DropOn so that the receive handler can ask for
    // it.
    drag->action = (modifiers & cmdKey) ? kDragActionCopy : kDragActionMove;
    return DropOn(drag, window, global);
}

namespace {
const DragTestScript* sScript = nullptr;

std::string UserTrashFiles() {
    const char* data = std::getenv("XDG_DATA_HOME");
    // XDG_DATA_HOME counts only when it is an absolute path; unset, empty or relative, it gives
    // way to .local/share under HOME. The suffix belongs to the fallback alone.
    std::string base = data && *data == '/' ? data : std::string(std::getenv("HOME") ? std::getenv("HOME") : "") +
                                                         "/.local/share";
    return base + "/Trash/files";
}
}  // namespace

const DragTestScript* TestScript() { return sScript; }

// Turns the URI a file manager answered into the drop folder, then has the sender deliver its
// promised items there. False means no usable folder was found; the location was reset at the
// start, so nothing from an earlier attempt remains.
bool AcceptDirectSaveURI(DragRef drag, const std::string& uri) {
    drag->location = FSRef{};
    drag->locationIsFS = drag->locationIsTrash = false;
    std::string folder;
    bool trash = false;
    if (URIScheme(uri) == "trash") {
        folder = UserTrashFiles();
        trash = true;
    } else {
        std::string path = LocalPathOfFileURI(uri);
        if (path.empty()) return false;
        while (path.size() > 1 && path.back() == '/') path.pop_back();
        // The file manager names the item it expects inside the folder; nothing
        // is made there: the folder is the location.
        const size_t slash = path.rfind('/');
        // With the name "Notes", /home/u/Docs/Notes becomes /home/u/Docs if that is a folder. For
        // "/Notes" the slash is at 0, and the parent must be written "/" because the part before
        // it is empty.
        if (slash != std::string::npos && path.substr(slash + 1) == drag->directSaveName) {
            const std::string parent = slash == 0 ? "/" : path.substr(0, slash);
            if (IsFolderPath(parent)) path = parent;
        }
        if (!IsFolderPath(path)) return false;
        folder = path;
    }
    FSRef ref;
    if (FSPathMakeRef(folder, ref) != noErr) {
        if (!trash) return false;
        ref = FSRef{folder};  // the user's Trash before anything was ever put there
    }
    // The location must be complete before the send procs run, since they can ask for it through
    // GetDropLocationFSRef.
    drag->location = ref;
    drag->locationIsFS = true;
    drag->locationIsTrash = trash || IsTrashFolder(ref);
    // Called once per item, with the results ignored, and a drag without a send proc still counts
    // as accepted. The loop walks the drag's own item vector, so a send proc may replace flavour
    // data but must not add items.
    for (const DragItem& item : drag->items)
        if (drag->sendProc) drag->sendProc(kDragPromisedFlavor, drag->sendRefCon, item.ref, drag);
    return true;
}

}  // namespace drag

void SetDragTestScript(const DragTestScript* script) { drag::sScript = script; }

OSErr SetDragDirectSaveName(DragRef drag, const std::string& name) {
    if (!Known(drag)) return badDragRefErr;
    // The name has to work as a single path component, because AcceptDirectSaveURI compares it
    // with the last part of a path. Anything else is replaced, not refused, so the caller still
    // gets noErr.
    const bool usable = !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
                        name.find('\0') == std::string::npos;
    drag->directSaveName = usable ? name : "Untitled";
    return noErr;
}

// A drag played from a test script: the same tracking and drop routines as
// GTK input, the rows through their private target's data.
OSErr drag::TrackScripted(DragRef drag, const DragTestScript& script) {
    if (script.steps.empty()) return userCanceledErr;
    for (size_t i = 0; i + 1 < script.steps.size(); ++i) {
        const DragTestStep& s = script.steps[i];
        Point global = s.where;
        if (s.window) LocalToGlobal(s.window, global);
        drag->modifiers = s.modifiers;
        TrackOver(drag, s.window && HasHandlers(s.window) ? s.window : nullptr, global);
    }
    const DragTestStep& last = script.steps.back();
    Point global = last.where;
    if (last.window) LocalToGlobal(last.window, global);
    drag->modifiers = last.modifiers;
    WindowRef over = last.window && HasHandlers(last.window) ? last.window : nullptr;
    TrackOver(drag, over, global);
    if (script.cancel) {
        LeaveHover(drag);
        return userCanceledErr;
    }
    // Any error from the payload or the receive handler reaches the caller as userCanceledErr, so
    // the handler's own code is not seen here.
    if (over) return DropRowsPayload(RowsPayload(drag), over, global, last.modifiers) == noErr ? OSErr{noErr}
                                                                                           : OSErr{userCanceledErr};
    LeaveHover(drag);
    drag->upModifiers = last.modifiers;
    if (last.window) return userCanceledErr;  // one of our windows that takes no drops
    return !script.directSaveURI.empty() && AcceptDirectSaveURI(drag, script.directSaveURI) ? OSErr{noErr}
                                                                                          : OSErr{userCanceledErr};
}

// The record belongs to the map from here on, and the caller holds a plain pointer that must be
// given to DisposeDrag in the end.
OSErr NewDrag(DragRef* outDrag) {
    if (!outDrag) return paramErr;
    auto* d = new DragRecord;
    d->serial = ++sLastDragSerial;
    sDrags[d->serial] = d;
    *outDrag = d;
    return noErr;
}

OSErr DisposeDrag(DragRef drag) {
    if (!Known(drag)) return badDragRefErr;
    // Taken out of the map first, so a lookup by serial during the release no longer finds the
    // drag. The record itself must outlive ReleasePlatform, which is handed it.
    sDrags.erase(drag->serial);
    if (sHoverDrag == drag) sHoverWindow = nullptr, sHoverDrag = nullptr;
    drag::ReleasePlatform(drag);
    delete drag;
    return noErr;
}

// Adds a flavour to the item with this reference, making the item if there is none yet; the caller
// chooses the reference numbers. The bytes are copied. Size 0 with null data is allowed and adds
// an empty flavour that SetDragItemFlavorData can fill later.
OSErr AddDragItemFlavor(DragRef drag, DragItemRef item, FlavorType type, const void* data, int32_t size,
                        FlavorFlags flags) {
    if (!Known(drag)) return badDragRefErr;
    if (size < 0 || (size > 0 && !data)) return paramErr;
    auto it = std::find_if(drag->items.begin(), drag->items.end(), [item](const DragItem& i) { return i.ref == item; });
    if (it == drag->items.end()) {
        drag->items.push_back(DragItem{item, {}});
        it = drag->items.end() - 1;
    }
    for (const DragFlavor& f : it->flavors)
        if (f.type == type) return duplicateFlavorErr;
    const auto* bytes = static_cast<const uint8_t*>(data);
    it->flavors.push_back({type, flags, std::vector<uint8_t>(bytes, bytes + size)});
    return noErr;
}

OSErr SetDragItemFlavorData(DragRef drag, DragItemRef item, FlavorType type, const void* data, int32_t size,
                            uint32_t offset) {
    OSErr err;
    DragFlavor* f = FindFlavor(drag, item, type, err);
    if (!f) return err;
    if (size < 0 || (size > 0 && !data) || offset > f->data.size()) return paramErr;
    const auto* bytes = static_cast<const uint8_t*>(data);
    // Everything from offset on is replaced, not only size bytes: 10 bytes with offset 4 and size
    // 3 end up as 7. An offset equal to the present size appends, and a larger one was refused
    // above, so no gap can arise.
    f->data.resize(offset);
    f->data.insert(f->data.end(), bytes, bytes + size);
    return noErr;
}

OSErr SetDragSendProc(DragRef drag, DragSendDataProcPtr proc, void* refCon) {
    if (!Known(drag)) return badDragRefErr;
    drag->sendProc = proc;
    drag->sendRefCon = refCon;
    return noErr;
}

uint64_t GetDragSerial(DragRef drag) { return Known(drag) ? drag->serial : 0; }

// The count stops at 65535, the most a 16-bit result can hold.
OSErr CountDragItems(DragRef drag, uint16_t* count) {
    if (!Known(drag)) return badDragRefErr;
    if (!count) return paramErr;
    *count = uint16_t(std::min<size_t>(drag->items.size(), 0xFFFF));
    return noErr;
}

OSErr GetDragItemReferenceNumber(DragRef drag, uint16_t index, DragItemRef* item) {
    if (!Known(drag)) return badDragRefErr;
    if (!item) return paramErr;
    // Indices run from 1 to the item count, hence the subtraction below. The reference returned is
    // the one given when the item was added and need not equal the index.
    if (index < 1 || index > drag->items.size()) return badDragItemErr;
    *item = drag->items[index - 1].ref;
    return noErr;
}

// With flags null this is a plain test of whether the item has the flavour. On an error the
// caller's value is left untouched; GetFlavorDataSize works the same way.
OSErr GetFlavorFlags(DragRef drag, DragItemRef item, FlavorType type, FlavorFlags* flags) {
    OSErr err;
    DragFlavor* f = FindFlavor(drag, item, type, err);
    if (f && flags) *flags = f->flags;
    return err;
}

OSErr GetFlavorDataSize(DragRef drag, DragItemRef item, FlavorType type, int32_t* size) {
    OSErr err;
    DragFlavor* f = FindFlavor(drag, item, type, err);
    if (f && size) *size = int32_t(f->data.size());
    return err;
}

// On entry size is the room in the buffer, on return the bytes copied. A short buffer is not an
// error, so a caller can read in pieces by moving offset forward, or ask GetFlavorDataSize first.
OSErr GetFlavorData(DragRef drag, DragItemRef item, FlavorType type, void* buffer, int32_t* size, uint32_t offset) {
    OSErr err;
    DragFlavor* f = FindFlavor(drag, item, type, err);
    if (!f) return err;
    if (!size || *size < 0 || (*size > 0 && !buffer)) return paramErr;
    if (offset > f->data.size()) {
        *size = 0;
        return cantGetFlavorErr;
    }
    // With 10 bytes stored, offset 8 and room for 5, this gives 2. An offset exactly at the end
    // gives 0 with noErr, while one past the end was refused above.
    const size_t n = std::min<size_t>(size_t(*size), f->data.size() - offset);
    if (n) std::memcpy(buffer, f->data.data() + offset, n);
    *size = int32_t(n);
    return noErr;
}

// Builds the path from the HFS flavour's bytes by their length, as ApplyItemsFromURIList stores
// them. An empty flavour is turned away before it reaches FSPathMakeRef, whose own error is
// otherwise passed on.
OSErr GetDragItemFSRef(DragRef drag, DragItemRef item, FSRef& out) {
    OSErr err;
    DragFlavor* f = FindFlavor(drag, item, kDragFlavorTypeHFS, err);
    if (!f) return err;
    if (f->data.empty()) return cantGetFlavorErr;
    return FSPathMakeRef(std::string(f->data.begin(), f->data.end()), out);
}

OSErr GetDragAttributes(DragRef drag, DragAttributes* attributes) {
    if (!Known(drag)) return badDragRefErr;
    if (attributes) *attributes = drag->attributes;
    return noErr;
}

OSErr GetDragModifiers(DragRef drag, uint16_t* modifiers, uint16_t* mouseDownModifiers, uint16_t* mouseUpModifiers) {
    if (!Known(drag)) return badDragRefErr;
    if (modifiers) *modifiers = drag->modifiers;
    if (mouseDownModifiers) *mouseDownModifiers = drag->downModifiers;
    if (mouseUpModifiers) *mouseUpModifiers = drag->upModifiers;
    return noErr;
}

OSErr GetDragMouse(DragRef drag, Point* mouse) {
    if (!Known(drag)) return badDragRefErr;
    if (mouse) *mouse = drag->mouse;
    return noErr;
}

OSErr GetDragDropAction(DragRef drag, DragActions* action) {
    if (!Known(drag)) return badDragRefErr;
    if (action) *action = drag->action;
    return noErr;
}

bool DragItemsPending(DragRef drag) { return Known(drag) && drag->pending; }

bool DragOffersFlavor(DragRef drag, FlavorType type) {
    if (!Known(drag)) return false;
    // While the drag is pending its items are not filled in yet, so the answer rests on offersURIs
    // and can be true for the HFS type only.
    if (drag->pending) return type == kDragFlavorTypeHFS && drag->offersURIs;
    for (const DragItem& i : drag->items)
        for (const DragFlavor& f : i.flavors)
            if (f.type == type) return true;
    return false;
}

OSErr GetDropLocationFSRef(DragRef drag, FSRef& location, bool& isFileSystem, bool& isTrash) {
    if (!Known(drag)) return badDragRefErr;
    location = drag->location;
    isFileSystem = drag->locationIsFS;
    isTrash = drag->locationIsTrash;
    return noErr;
}

OSErr SetDragModifiersForTests(DragRef drag, uint16_t mouseDownModifiers, uint16_t mouseUpModifiers) {
    if (!Known(drag)) return badDragRefErr;
    drag->downModifiers = mouseDownModifiers;
    drag->upModifiers = drag->modifiers = mouseUpModifiers;
    // The same rule as in DropRowsPayload, so a handler called directly by a test sees an action
    // that fits the keys.
    drag->action = (mouseUpModifiers & cmdKey) ? kDragActionCopy : kDragActionMove;
    return noErr;
}

OSErr SetDropLocationForTests(DragRef drag, const FSRef& location, bool isTrash) {
    if (!Known(drag)) return badDragRefErr;
    drag->location = location;
    drag->locationIsFS = location.IsValid();
    // The trash mark is kept only with a valid location, so the two flags cannot disagree.
    drag->locationIsTrash = isTrash && location.IsValid();
    return noErr;
}

namespace {

// The window's handlers, made (and the window made a drop target) at the first.
WindowHandlers* HandlersFor(WindowRef window) {
    // An existing entry is reused, so installing a second handler of the same kind replaces the
    // first and the window is made a drop target only once. Use the pointer at once, as a further
    // entry may move the vector's storage.
    if (WindowHandlers* h = HandlersOf(window)) return h;
    sHandlers.push_back(WindowHandlers{window});
    drag::MakeWindowDropTarget(window);
    return &sHandlers.back();
}

}  // namespace

OSErr InstallTrackingHandler(DragTrackingHandlerProcPtr handler, WindowRef window, void* refCon) {
    if (!handler || !IsValidWindowPtr(window)) return paramErr;
    WindowHandlers* h = HandlersFor(window);
    h->tracking = handler;
    h->trackingRefCon = refCon;
    return noErr;
}

OSErr InstallReceiveHandler(DragReceiveHandlerProcPtr handler, WindowRef window, void* refCon) {
    if (!handler || !IsValidWindowPtr(window)) return paramErr;
    WindowHandlers* h = HandlersFor(window);
    h->receive = handler;
    h->receiveRefCon = refCon;
    return noErr;
}

// The handler must be the one installed now, otherwise nothing changes and paramErr comes back.
// The window stays a drop target, and stays the hover window, as long as it has a receive handler.
OSErr RemoveTrackingHandler(DragTrackingHandlerProcPtr handler, WindowRef window) {
    WindowHandlers* h = HandlersOf(window);
    if (!h || h->tracking != handler) return paramErr;
    h->tracking = nullptr;
    h->trackingRefCon = nullptr;
    if (!h->receive) drag::EndWindowDropTarget(window);
    if (sHoverWindow == window && !h->receive) sHoverWindow = nullptr;
    // Comes last because erasing entries invalidates h.
    DropEmptyHandlers();
    return noErr;
}

OSErr RemoveReceiveHandler(DragReceiveHandlerProcPtr handler, WindowRef window) {
    WindowHandlers* h = HandlersOf(window);
    if (!h || h->receive != handler) return paramErr;
    h->receive = nullptr;
    h->receiveRefCon = nullptr;
    if (!h->tracking) drag::EndWindowDropTarget(window);
    if (sHoverWindow == window && !h->tracking) sHoverWindow = nullptr;
    DropEmptyHandlers();
    return noErr;
}

// Plays all steps as motion, the last one too, so the target has had its enter message before the
// payload is dropped. Unlike TrackScripted, it passes the receive handler's own result back.
OSErr DragTestDeliver(DragRef drag, const std::vector<DragTestStep>& steps) {
    if (!Known(drag)) return badDragRefErr;
    if (steps.empty()) return paramErr;
    for (const DragTestStep& s : steps) {
        Point global = s.where;
        if (s.window) LocalToGlobal(s.window, global);
        drag->modifiers = s.modifiers;
        drag::TrackOver(drag, s.window && drag::HasHandlers(s.window) ? s.window : nullptr, global);
    }
    const DragTestStep& last = steps.back();
    if (!last.window || !drag::HasHandlers(last.window)) {
        drag::LeaveHover(drag);
        return dragNotAcceptedErr;
    }
    Point global = last.where;
    LocalToGlobal(last.window, global);
    return drag::DropRowsPayload(drag::RowsPayload(drag), last.window, global, last.modifiers);
}

// Moves the pointer without dropping, so the window stays hovered between calls and a test can
// look at the state in between. DragTestEnd sends the final leave.
OSErr DragTestMoveTo(DragRef drag, const DragTestStep& step) {
    if (!Known(drag)) return badDragRefErr;
    Point global = step.where;
    if (step.window) LocalToGlobal(step.window, global);
    drag->modifiers = step.modifiers;
    drag::TrackOver(drag, step.window && drag::HasHandlers(step.window) ? step.window : nullptr, global);
    return noErr;
}

OSErr DragTestEnd(DragRef drag) {
    if (!Known(drag)) return badDragRefErr;
    drag::LeaveHover(drag);
    return noErr;
}

// Plays a drag from another application on a record of its own, which is disposed of before
// returning. Handlers must therefore not keep the DragRef after the call.
OSErr DragTestDeliverURIs(const std::string& uriList, const std::vector<DragTestStep>& steps) {
    DragRef drag = nullptr;
    OSErr err = NewDrag(&drag);
    if (err != noErr) return err;
    // During motion another application's data cannot be read: only what it offers is known.
    drag->pending = true;
    drag->offersURIs = true;
    // Leaves out the last step, which is tracked and dropped separately below. With no steps the
    // range is empty, because nothing is subtracted from the end.
    std::vector<DragTestStep> motion(steps.begin(), steps.end() - (steps.empty() ? 0 : 1));
    for (const DragTestStep& s : motion) {
        Point global = s.where;
        if (s.window) LocalToGlobal(s.window, global);
        drag->modifiers = s.modifiers;
        drag::TrackOver(drag, s.window && drag::HasHandlers(s.window) ? s.window : nullptr, global);
    }
    if (!steps.empty()) {
        const DragTestStep& last = steps.back();
        Point global = last.where;
        if (last.window) LocalToGlobal(last.window, global);
        drag->modifiers = last.modifiers;
        drag::TrackOver(drag, last.window && drag::HasHandlers(last.window) ? last.window : nullptr, global);
        // Only now do the items become real: the last tracking message above still saw a pending
        // drag, and the receive handler below sees the files.
        drag::ApplyItemsFromURIList(drag, uriList);
        drag->upModifiers = last.modifiers;
        err = last.window && drag::HasHandlers(last.window) ? drag::DropOn(drag, last.window, global)
                                                            : OSErr{dragNotAcceptedErr};
        // DropOn sends its own leave, so this one is needed only where no drop took place.
        if (!last.window || !drag::HasHandlers(last.window)) drag::LeaveHover(drag);
    } else {
        err = paramErr;
    }
    DisposeDrag(drag);
    return err;
}

// Compares against the "files" folder inside each trash folder, where the desktop's trash layout
// keeps the discarded items, over all mounted volumes. A trash without that folder yields no
// reference and is passed over.
bool IsTrashFolder(const FSRef& folder) {
    if (!folder.IsValid()) return false;
    for (const std::string& trash : FinderTrashFolders(drag::MountedVolumeRoots())) {
        FSRef files;
        if (FSPathMakeRef(trash + "/files", files) == noErr && FSCompareFSRefs(files, folder)) return true;
    }
    return false;
}

}  // namespace tb
