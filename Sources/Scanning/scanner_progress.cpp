// The scan progress window: the disk's name, a bar and Stop; during the
// batch commands the insert-disk prompt with Skip or Done. Its event check
// serves the whole application while a scan runs: Stop, Esc and Ctrl+period
// end the scan, other windows get no input, Apple events wait.
#include "Sources/Scanning/scanner_progress.h"

#include <algorithm>
#include <string>

#include "Sources/Dialogs/dialogs.h"
#include "Sources/DragAndDrop/dragAndDrop.h"
#include "Sources/Palvek/dataMem.h"
#include "Sources/Palvek/palvek.h"
#include "Sources/Palvek/utilities.h"
#include "Sources/Scanning/scanner.h"
#include "Sources/Scanning/scanner_driver.h"
#include "Sources/Windows/windows.h"
#include "Toolbox/Clock.h"
#include "Toolbox/Drawing.h"
#include "Toolbox/Events.h"
#include "Toolbox/Icons.h"
#include "Toolbox/Text.h"
#include "Toolbox/Volumes.h"

// Runs one window that is either a scan's progress display or an insert-disk prompt;
// g_diskIsBeingScanned decides which at each draw, and also sets how long event checks wait and
// which keys count. Input flows inwards from CheckForScannerEvents to ScannerEventCheck, where a
// button press noted by ButtonAction or a key judged by HandleScanKey becomes diskScanAborted.
// Progress flows outwards: drawing the scanning line refreshes filesOnDisk from the volume, and
// UpdateScanProgressWindow uses that as the bar's total. A null scanProgressWindow means no window
// is open, and the two control pointers are only good while it is set.
tb::WindowRef scanProgressWindow = nullptr;
tb::Point scanProgressWindowPos{-1, -1};
tb::ControlRef doneButton = nullptr;
tb::ControlRef scanProgress = nullptr;
uint8_t g_diskIsBeingScanned = 0;
// Raised around the WaitNextEvent call, so code reached from inside that call can tell it runs
// within a scan's event check.
int32_t g_eventHandlingInScanProgressWindow = 0;
// Tick at which the last polled check finished; 0 lets the next poll through at once.
uint32_t lastEventAt = 0;
uint32_t lastUpdateTime = 0;

static void DrawScanProgressContent(tb::CGContextRef c);

namespace {

// The button was pressed since the last event check.
bool sButtonPressed = false;

// Rectangles are top, left, bottom, right in window coordinates, so the bar is 12 high and 276
// wide.
constexpr tb::Rect kBarRect{45, 12, 57, 288};
constexpr tb::Rect kButtonRect{66, 200, 92, 288};
// Control values are 16-bit signed, so larger totals have to be scaled down to this.
constexpr uint32_t kHighestBarValue = 32767;

// Only leaves a note; ScannerEventCheck acts on it once WaitNextEvent has returned.
void ButtonAction(tb::ControlRef, tb::ControlPartCode) { sButtonPressed = true; }

tb::OSStatus DrawContentHandler(tb::EventHandlerCallRef, tb::EventRef event, void*) {
    if (event->context) DrawScanProgressContent(event->context);
    return tb::noErr;
}

// The window keeps its size: without an answer here a window of a fixed
// size would take the window system's default, twice as high.
tb::OSStatus MinimumSizeHandler(tb::EventHandlerCallRef, tb::EventRef event, void*) {
    event->dimensions = tb::Point{kScanWindowHeight, kScanWindowWidth};
    event->dimensionsSet = true;
    return tb::noErr;
}

// A user's move is remembered so the next scan opens the window there.
tb::OSStatus BoundsChangedHandler(tb::EventHandlerCallRef, tb::EventRef event, void*) {
    scanProgressWindowPos = tb::Point{event->bounds.top, event->bounds.left};
    return tb::noErr;
}

// The content rectangle of a new window: where it was left, else high in
// the middle of the screen.
tb::Rect NewWindowBounds() {
    tb::Rect screen;
    tb::GetAvailableWindowPositioningBounds(screen);
    tb::Point at = scanProgressWindowPos;
    // A top of -1 marks that no position is known yet. On a screen area 1440 wide from 0 and
    // running from 25 to 900, the window opens at left (1440 - 300) / 2 = 570 and top 25 + 875 / 4
    // = 243.
    if (at.v == -1) {
        at.h = int16_t(screen.left + (screen.right - screen.left - kScanWindowWidth) / 2);
        at.v = int16_t(screen.top + (screen.bottom - screen.top) / 4);
    }
    return tb::Rect{at.v, at.h, int16_t(at.v + kScanWindowHeight), int16_t(at.h + kScanWindowWidth)};
}

// On failure the window pointer is left null, which both callers test before they add controls.
void MakeWindow(const char* titleKey) {
    if (tb::CreateNewWindow(tb::kUtilityWindowClass, 0, NewWindowBounds(), &scanProgressWindow) != tb::noErr) {
        scanProgressWindow = nullptr;
        return;
    }
    tb::Str255 title;
    UGetLocalizedPString(titleKey, title);
    tb::SetWTitle(scanProgressWindow, title);
    const tb::EventTypeSpec draw{tb::kEventClassWindow, tb::kEventWindowDrawContent};
    const tb::EventTypeSpec moved{tb::kEventClassWindow, tb::kEventWindowBoundsChanged};
    const tb::EventTypeSpec size{tb::kEventClassWindow, tb::kEventWindowGetMinimumSize};
    tb::InstallEventHandler(tb::GetWindowEventTarget(scanProgressWindow), DrawContentHandler, 1, &draw, nullptr,
                            nullptr);
    tb::InstallEventHandler(tb::GetWindowEventTarget(scanProgressWindow), BoundsChangedHandler, 1, &moved, nullptr,
                            nullptr);
    tb::InstallEventHandler(tb::GetWindowEventTarget(scanProgressWindow), MinimumSizeHandler, 1, &size, nullptr,
                            nullptr);
    tb::SetWindowModality(scanProgressWindow, true);
}

void MakeButton(const char* titleKey) {
    tb::Str255 title;
    UGetLocalizedPString(titleKey, title);
    tb::CreatePushButtonControl(scanProgressWindow, kButtonRect, title, ButtonAction, &doneButton);
}

void DisposeWindowAndControls() {
    if (!scanProgressWindow) return;
    tb::DisposeWindow(scanProgressWindow);  // its controls go with it
    scanProgressWindow = nullptr;
    // The controls were freed with the window, and UpdateScanProgressWindow tests scanProgress, so
    // a stale pointer here would be used.
    doneButton = scanProgress = nullptr;
}

// The line naming the disk being scanned, as the scanned volume tells it.
void ScanningLine(tb::Str255 line) {
    tb::FSVolumeInfo info;
    std::string name;
    // If the volume can't be read, filesOnDisk keeps its earlier value and the line shows empty
    // quotes.
    if (tb::FSGetVolumeInfo(g_scannedVRefNum, info) == tb::noErr) {
        const int64_t count = int64_t(info.fileCount) + int64_t(info.folderCount);
        // Drawing has this side effect: each redraw while scanning resets the bar's total, even
        // one that UpdateScanProgressWindow had dropped to 0.
        filesOnDisk = count > 0 ? uint32_t(count) : 0;
        name = info.name;
    }
    // A total of 0 is what selects the server wording; nothing here asks the volume whether it is
    // one.
    const bool server = filesOnDisk == 0;
    const char* key = scannerMode == 1 ? (server ? "progress bar string updating server message"
                                                 : "progress bar string updating disk message")
                                       : (server ? "progress bar string scanning server message"
                                                 : "progress bar string scanning disk message");
    UGetLocalizedPString(key, line);
    tb::Str255 piece;
    // A Pascal string written by hand: length byte 1, then one space.
    CatenatePStrings(line, reinterpret_cast<const unsigned char*>("\x01 "));
    UGetLocalizedPString("character string left double quote", piece);
    CatenatePStrings(line, piece);
    tb::UTF8ToPStr(name, piece, sizeof piece);
    CatenatePStrings(line, piece);
    UGetLocalizedPString("character string right double quote", piece);
    CatenatePStrings(line, piece);
}

const char* PromptKey() {
    switch (scannerMode) {
        case 2: return "dialog box string insert disk to be stripped prompt";
        case 3: return "dialog box string insert disk to be located prompt";
        default: return "dialog box string insert disk to be scanned prompt";
    }
}

}  // namespace

// Text in its box, left and top aligned, wrapped at words into as many
// lines as the box holds, the last one cut at the end when the text goes on.
static void DrawWrappedText(tb::CGContextRef c, const tb::Str255 text, const tb::Rect& box) {
    const tb::TextStyle style{0, 13, 0};
    int16_t ascent = 0, descent = 0;
    tb::GetFontMetrics(style, ascent, descent);
    const int lineHeight = ascent + descent > 0 ? ascent + descent : 16;
    // At least one line is drawn even in a box lower than a line. With a line height of 16, the
    // scanning box from 5 to 37 gives 32 / 16 = 2 lines.
    const int16_t lines = int16_t(std::max(1, (box.bottom - box.top) / lineHeight));
    tb::DrawThemeTextLines(c, text + 1, text[0], style,
                           tb::CGRectMake(box.left, box.top, box.right - box.left, box.bottom - box.top), 0, lines,
                           tb::CGColor{0, 0, 0, 1});
}

static void DrawScanProgressContent(tb::CGContextRef c) {
    tb::Str255 text;
    tb::Rect box;
    tb::IconRef icon = nullptr;
    if (g_diskIsBeingScanned) {
        ScanningLine(text);
        box = tb::Rect{5, 12, 37, 270};
    } else {
        UGetLocalizedPString(PromptKey(), text);
        icon = tb::GetIconRef(tb::FourCC("macs"), tb::FourCC("flpy"));
        // All the room beside the icon and above the buttons (the bar is hidden while waiting).
        box = tb::Rect{6, 55, int16_t(kButtonRect.top - 2), kButtonRect.right};
    }
    if (icon) tb::PlotIconRefInContext(c, tb::CGRectMake(10, 5, 32, 32), tb::kAlignAbsoluteCenter, 0, nullptr, icon);
    DrawWrappedText(c, text, box);
}

void DrawScanProgressWindow() {
    if (!scanProgressWindow) return;
    tb::InvalWindowContent(scanProgressWindow);
    tb::DrawControls(scanProgressWindow);
    UpdateScanProgressWindow(filesScanned, filesOnDisk, true);
}

void DiskScanStarts() { g_diskIsBeingScanned = 1; }

void DiskScanEnds() {
    // While the window stays open the flag stays set, so it must be cleared elsewhere before the
    // window can show its prompt.
    if (!scanProgressWindow) g_diskIsBeingScanned = 0;
}

void OpenScanProgressWindow() {
    // Set before the window exists, so its very first draw already shows the scanning line and not
    // the prompt.
    g_diskIsBeingScanned = 1;
    lastEventAt = 0;
    MakeWindow("progress bar string scan title");
    if (!scanProgressWindow) return;
    tb::ShowWindow(scanProgressWindow);
    tb::SelectWindow(scanProgressWindow);
    // Reached only once a window exists. CloseScanProgressWindow likewise returns early without
    // one, which keeps disabling and enabling paired.
    DADisablePendingDragActions();
    MakeButton("progress bar string stop control title");
    tb::CreateProgressBarControl(scanProgressWindow, kBarRect, 0, 0, 1, false, &scanProgress);
}

void CloseScanProgressWindow() {
    if (!scanProgressWindow) return;
    DAEnablePendingDragActions();
    DisposeWindowAndControls();
}

void SetupScanProgressWindow() {
    if (!scanProgressWindow) OpenScanProgressWindow();
    DrawScanProgressWindow();
}

void CreateBatchScanWindow(const char* titleKey, bool withBar) {
    MakeWindow(titleKey);
    if (!scanProgressWindow) return;
    if (withBar) {
        tb::CreateProgressBarControl(scanProgressWindow, kBarRect, 0, 0, 1, false, &scanProgress);
        // Hidden because the prompt's text box reaches down over the bar's place.
        tb::HideControl(scanProgress);
    }
    tb::ShowWindow(scanProgressWindow);
    tb::SelectWindow(scanProgressWindow);
    MakeButton("progress bar string skip control title");
    SetScanButtonTitle("progress bar string done control title");
    DrawScanProgressWindow();
}

// Doesn't re-enable drag actions, because CreateBatchScanWindow never disabled them; a window from
// OpenScanProgressWindow needs CloseScanProgressWindow instead.
void DisposeBatchScanWindow() { DisposeWindowAndControls(); }

void SetScanButtonTitle(const char* key) {
    tb::Str255 title;
    UGetLocalizedPString(key, title);
    tb::SetControlTitle(doneButton, title);
}

void UpdateScanProgressWindow(uint32_t count, uint32_t& total, bool force) {
    const uint32_t now = tb::TickCount();
    // The last two items bypass the 7-tick limit so the bar gets to its end: with a total of 1000,
    // a count of 997 may be skipped but 998 is shown.
    if (now - lastUpdateTime < 7 && !force && (total == 0 || int64_t(count) < int64_t(total) - 2)) return;
    lastUpdateTime = now;
    // Without a bar the total is still dropped, since it is the caller's variable and others may
    // read it.
    if (!scanProgress) {
        if (total != 0 && int64_t(count) > int64_t(total) + 10) total = 0;
        return;
    }
    if (total != 0) {
        tb::SetControlIndeterminate(scanProgress, false);
        if (total <= kHighestBarValue) {
            tb::SetControlMaximum(scanProgress, int16_t(total));
            tb::SetControlValue(scanProgress, int16_t(count > total ? total : count));
        } else {
            tb::SetControlMaximum(scanProgress, int16_t(kHighestBarValue));
            // Scales the count to the bar's range: 50000 of 100000 gives 50000 / 3.0518, cut to
            // 16383.
            tb::SetControlValue(scanProgress, int16_t(uint32_t(count / (total / double(kHighestBarValue)))));
        }
        // With a total of 500, a count of 510 keeps it and 511 drops it.
        if (int64_t(count) > int64_t(total) + 10) total = 0;
    } else {
        tb::SetControlIndeterminate(scanProgress, true);
    }
}

// A key the window takes flashes its button.
static bool AcceptKey() {
    tb::HiliteControl(doneButton, 1);
    // Holds the highlight for 8 ticks, about 0.13 seconds, so it can be seen; the scan stands
    // still meanwhile.
    tb::Delay(8);
    tb::HiliteControl(doneButton, 0);
    return true;
}

// Returns true when the key ends the scan or the prompt. Return and Enter count only while
// waiting, so pressing them during a scan doesn't stop it.
static bool HandleScanKey(const tb::EventRecord& event) {
    const uint8_t ch = uint8_t(event.message & 0xFF);
    const bool waiting = !g_diskIsBeingScanned;
    if (!(event.modifiers & tb::cmdKey)) {
        if (ch == tb::kEscapeCharCode || (waiting && (ch == tb::kReturnCharCode || ch == tb::kEnterCharCode))) {
            diskScanAborted = 1;
            return AcceptKey();
        }
        return false;
    }
    if (ch == '.') {
        diskScanAborted = 1;
        return AcceptKey();
    }
    // Closes the prompt without setting diskScanAborted, so the caller can tell this from the
    // button or Esc, which do set it.
    if (waiting && (ch == 'w' || ch == 'W')) return AcceptKey();
    return false;
}

bool ScannerEventCheck() {
    ReallocateBuffer();
    ++g_eventHandlingInScanProgressWindow;
    tb::EventRecord event;
    // The mask leaves out high-level events, which keeps Apple events queued. A running scan
    // doesn't wait at all; a prompt sleeps up to 30 ticks, half a second.
    const bool got = tb::WaitNextEvent(0xFBFF, event, g_diskIsBeingScanned ? 0 : 30);
    if (g_eventHandlingInScanProgressWindow > 0) --g_eventHandlingInScanProgressWindow;
    // Tested before the result of WaitNextEvent, because a press can be handled inside that call
    // without an event being returned.
    if (sButtonPressed) {
        // The button is the only control of the window: Stop, Skip or Done.
        sButtonPressed = false;
        diskScanAborted = 1;
        return true;
    }
    if (!got) return false;
    switch (event.what) {
        case tb::keyDown:
        case tb::autoKey: return HandleScanKey(event);
        case tb::updateEvt:
            if (event.window == scanProgressWindow) DrawScanProgressWindow();
            else if (IsAppWindow(event.window)) HandleUpdate(event);
            return false;
        case tb::osEvt: DHandleOSEvt(event); return false;
        default: return false;  // clicks elsewhere and menu choices are dropped
    }
}

// Drops the result of the check, so the walk learns of a stop through diskScanAborted.
void CheckForScannerEvents() {
    if (tb::TickCount() < lastEventAt + 1) return;
    ScannerEventCheck();
    // Taken after the check, so time spent handling an event doesn't count towards the next poll.
    lastEventAt = tb::TickCount();
}
