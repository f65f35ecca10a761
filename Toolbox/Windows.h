// Windows: a registry of the application's windows with their kinds,
// reference constants, titles and our own front-to-back order and activation.
// Stands in for the Window Manager; each window is a GtkWindow holding the
// menu bar (application windows) above a content area that places controls
// at absolute rectangles.
//
// How callers use it:
// - CreateNewWindow makes an invisible window whose content rectangle is
//   given in global coordinates; content coordinates are local: (0, 0) is the
//   content's top left, below the menu bar.
// - Drawing: install a handler for {kEventClassWindow, kEventWindowDrawContent}
//   on the window's event target; it gets the Cairo context (event->context)
//   whenever the content is exposed, already cleared to the window background.
//   InvalWindowRect and InvalWindowContent ask for such a draw; controls are
//   drawn by themselves on top.
// - Every change of the content's size or place (a frame drag, the window
//   manager's maximise, SetWindowBounds) is sent to the window's target as
//   kEventWindowBoundsChanged with the new content rectangle. Controls its
//   handlers move are laid out at once, and after a change of size the whole
//   content is drawn again.
// - FrontWindow, SelectWindow and activation follow our own order, so they are
//   right with and without a window manager. Activation changes are sent to
//   the window target (kEventWindowActivated / Deactivated); when no handler
//   takes them they reach the main loop as activate records.
// - The close box sends kEventWindowClose; not taken, it becomes a mouse-down
//   record whose windowPart is inGoAway.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Toolbox/Events.h"
#include "Toolbox/MacTypes.h"

namespace tb {

enum WindowClass : uint32_t {
    kDocumentWindowClass = 6,
    kPlainWindowClass = 13,      // no frame controls: splash windows
    kMovableModalWindowClass = 3,
    kUtilityWindowClass = 8,     // a floating panel
};

enum : uint32_t {
    kWindowCloseBoxAttribute = 1u << 0,
    kWindowFullZoomAttribute = 3u << 1,
    kWindowCollapseBoxAttribute = 1u << 3,
    kWindowResizableAttribute = 1u << 4,
    kWindowLiveResizeAttribute = 1u << 28,
    kWindowStandardHandlerAttribute = 1u << 25,
    // Ours: the window shows the application's menu bar above its content.
    kWindowMenuBarAttribute = 1u << 30,
    kWindowStandardDocumentAttributes =
        kWindowCloseBoxAttribute | kWindowFullZoomAttribute | kWindowCollapseBoxAttribute | kWindowResizableAttribute,
};

// Window kinds as the system counts them.
enum : int16_t { kDialogWindowKind = 2, kApplicationWindowKind = 8 };

// Window parts, as FindWindow answers them.
enum : int16_t {
    inDesk = 0,
    inMenuBar = 1,
    inContent = 3,
    inDrag = 4,
    inGrow = 5,
    inGoAway = 6,
    inZoomIn = 7,
    inZoomOut = 8,
    inCollapseBox = 11,
    inProxyIcon = 12,
};

enum WindowRegionCode : uint16_t { kWindowStructureRgn = 32, kWindowContentRgn = 33 };

// Opens the display (once); false when there is none.
bool OpenDisplay();
// The toolkit's version: major << 16 | minor << 8 | micro.
uint32_t ToolkitVersion();

// False (paramErr) without a display. `bounds`: the content rectangle, global.
OSStatus CreateNewWindow(WindowClass windowClass, uint32_t attributes, const Rect& bounds, WindowRef* outWindow);
// Removes the window, its controls, handlers and queued records.
void DisposeWindow(WindowRef window);

void ShowWindow(WindowRef window);
void HideWindow(WindowRef window);
bool IsWindowVisible(WindowRef window);
// Brings the window to the front of our order and, when visible, activates it.
void SelectWindow(WindowRef window);
// Moves the window behind all others (activating the next one).
void SendBehindAll(WindowRef window);
// The front visible window, or null.
WindowRef FrontWindow();
// The window after `window` in front-to-back order (null = the front one),
// visible or not; null after the last.
WindowRef GetNextWindowInOrder(WindowRef window);
// The active window (highlighted), or null.
WindowRef ActiveWindow();
bool IsWindowActive(WindowRef window);
// True while `window` names a window that exists.
bool IsValidWindowPtr(WindowRef window);
// Every window gets a serial that no later window takes (from 1), so that a
// closed window is never mistaken for a new one that got its address: the
// serial of a window (0 for none), and the window of a serial (null once it
// is closed).
uint64_t GetWindowSerial(WindowRef window);
WindowRef WindowFromSerial(uint64_t serial);

void SetWRefCon(WindowRef window, void* refCon);
void* GetWRefCon(WindowRef window);
void SetWindowKind(WindowRef window, int16_t kind);
int16_t GetWindowKind(WindowRef window);
WindowClass GetWindowClass(WindowRef window);

// Titles are Mac Roman length-prefixed strings; plain text, never markup.
void SetWTitle(WindowRef window, const unsigned char* title);
void GetWTitle(WindowRef window, unsigned char* title);
// The same as UTF-8 text, for titles that hold names Mac Roman cannot.
void SetWTitleUTF8(WindowRef window, const std::string& title);
std::string GetWTitleUTF8(WindowRef window);
// A window with unsaved changes shows a mark in its title bar.
void SetWindowModified(WindowRef window, bool modified);
bool IsWindowModified(WindowRef window);

// Content or structure rectangle in global coordinates.
OSStatus GetWindowBounds(WindowRef window, WindowRegionCode region, Rect& bounds);
// Moves and sizes the window so that its content takes `bounds` (global).
OSStatus SetWindowBounds(WindowRef window, WindowRegionCode region, const Rect& bounds);
// The content rectangle in local coordinates: (0, 0, height, width).
void GetWindowPortBounds(WindowRef window, Rect& bounds);
void GlobalToLocal(WindowRef window, Point& pt);
void LocalToGlobal(WindowRef window, Point& pt);

// The area the desktop gives windows (the monitor's work area), global.
void GetAvailableWindowPositioningBounds(Rect& bounds);

// SetThemeWindowBackground: the content is cleared with the theme brush's
// colour before each draw instead of the list (view) background.
void SetThemeWindowBackground(WindowRef window, ThemeBrush brush);

// Ask for a draw of part or all of the content.
void InvalWindowRect(WindowRef window, const Rect& rect);
void InvalWindowContent(WindowRef window);

bool IsWindowCollapsed(WindowRef window);
OSStatus CollapseWindow(WindowRef window, bool collapse);

// FindWindow for a mouse-down record: its part and window.
int16_t FindWindow(const EventRecord& event, WindowRef* window);

// QDBeginCGContext: a context that paints straight onto part of the window's
// content now, outside its draw handler (brief feedback such as the frames of
// an animation); what it paints shows at QDEndCGContext and lasts until the
// next draw. Null when the window is not on screen.
CGContextRef QDBeginCGContext(WindowRef window, const Rect& area);
void QDEndCGContext(WindowRef window, CGContextRef context);

// Draws the window's content (its draw handler and its controls) into a new
// PNG file of the content's size; false when it cannot. `pixels`, when
// given, receives the picture as 0xAARRGGBB values, row by row, `width` wide.
bool RenderWindowContentToPNG(WindowRef window, const std::string& path, std::vector<uint32_t>* pixels = nullptr,
                              int* width = nullptr);

// Saves what the whole screen shows as a PNG file (a diagnostic aid).
bool SaveScreenToPNG(const std::string& path);

// While modal, the window takes all input: the application's other windows
// get no clicks or keys.
void SetWindowModality(WindowRef window, bool modal);

// Runs the main context until nothing is pending (windows shown and drawn).
void FlushWindowSystem();

// A wheel movement over a point of the window's content, routed exactly as
// the window system's: a notch in one direction, or fine movement of
// `smoothDY` (positive = down) that adds up to whole units. Shift in
// `modifiers` (shiftKey) is held down with it.
enum WheelMotion { kWheelUp, kWheelDown, kWheelLeft, kWheelRight, kWheelSmooth };
void SimulateWheel(WindowRef window, Point local, WheelMotion motion, double smoothDY = 0, uint16_t modifiers = 0);
// A key pressed and released with the window in front, as the keyboard sends
// it (a GDK key value; cmdKey, optionKey and shiftKey hold Ctrl, Alt, Shift):
// it meets the window's menu bar, text fields and handlers as typing does.
void SimulateKey(WindowRef window, uint32_t keyval, uint16_t modifiers = 0);
// Test seam: the pointer moves to `local` over the window's content without a
// button held, as GTK reports a motion.
void SimulateMouseMoved(WindowRef window, Point local);
// The same with the first button held (a drag), Shift in `modifiers` held too.
void SimulateMouseDragged(WindowRef window, Point local, bool buttonHeld = true, uint16_t modifiers = 0);
// Test seam: the window's content loses its pointer grab (another program or
// the window system takes it) while a press awaits its release.
void SimulateGrabBroken(WindowRef window);

// Where the pointer is, local to the window's content: the place of the last
// pointer event the program was told of (a motion, press or release over any
// of its windows).
void GetMouse(WindowRef window, Point& local);

}  // namespace tb
