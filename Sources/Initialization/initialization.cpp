// The system check, the start-up sequence, the splash window and the clean-up.
#include "Sources/Initialization/initialization.h"

#include <cstring>

#include "Sources/Dialogs/dialogs.h"
#include "Sources/DiskTypes/diskTypes.h"
#include "Sources/DragAndDrop/dragCatalog.h"
#include "Sources/ItemManipulation/finderEvents.h"
#include "Sources/Drawing/drawData.h"
#include "Sources/Palvek/dataMem_scrap.h"
#include "Sources/Palvek/dataMem.h"
#include "Sources/Palvek/filing_prefs.h"
#include "Sources/Palvek/menus.h"
#include "Sources/Palvek/palvek.h"
#include "Sources/Palvek/utilities.h"
#include "Sources/Scanning/scanner_driver.h"
#include "Toolbox/Clock.h"
#include "Toolbox/Drawing.h"
#include "Toolbox/Windows.h"

// Must run before InitApplication, which reads gHaveAqua to choose the list background. The disk
// kinds set up at its end are released by DKCleanUpDiskKind when RunApplication finishes.
void CheckEnvirons() {
    gMac = true;
    // The questions the system check asks have Linux answers: a display to
    // show windows on, and a toolkit recent enough.
    if (!tb::OpenDisplay()) SimpleDeathAlert(5);
    if (tb::ToolkitVersion() < 0x031800) SimpleDeathAlert(4);
    gMacOSVersion = 0x1049;
    gIsOSXArchitecture = true;
    gHaveAqua = true;  // the application menu carries About, Preferences and Quit
    DKInitalizeDiskKind();
}

void InitApplication() {
    gMyResFile = 0;
    TAddEventHandlersForApplication();
    DDInitDragging();
    InstallAEHandlers();
    AllocateBuffer();
    CheckForScriptableFinder();
    gInBackground = 0;
    gQuit = false;
    gJustBecameActive = false;
    // This and the assignments further down are defaults. They come before LoadPreferencesFile so
    // that stored settings have the last word.
    if (gHaveAqua) gPrefFlags |= kPrefPlainListBackground;
    else gPrefFlags &= ~uint32_t(kPrefPlainListBackground);
    DDLoadListIcons();
    UInitIntlStuff();
    hierarchyMenu = tb::GetMenu(kHierarchyMenuID);
    tb::InsertMenu(hierarchyMenu, tb::kInsertHierarchicalMenu);
    ClearPopupMenu(false);
    contextMenu = tb::GetMenu(kContextMenuID);
    tb::InsertMenu(contextMenu, tb::kInsertHierarchicalMenu);
    BuildDefaultColumnHeaders();
    std::memset(&printTweak, 0, sizeof printTweak);
    gExportOptions[0] = gExportOptions[1] = 1;
    gExportOptions[2] = gExportOptions[3] = 0;
    gTemporaryDataVolumeCrDate = 0;
    gTemporaryDataVolumeName[0] = 0;
    LoadPreferencesFile();
    SetStatusHeights();
    // Comes after the preferences are loaded, because kPrefNoSplash decides whether the window
    // appears at all.
    ShowSplashScreen();
}

// ---- The splash window ----

namespace {

struct SplashLine {
    const char* key;
    int16_t bottom;
    bool emphasized;
    tb::CGColor color;
};
const SplashLine kSplashLines[] = {
    {"splash screen string carbon splash text", 82, true, {0.4, 0.2, 1.0, 1}},
    {"splash screen string support email", 167, false, {0, 0, 0.6, 1}},
    {"splash screen string web site URL", 202, false, {0, 0, 0.6, 1}},
    {"splash screen string author", 227, false, {0.2, 0.2, 0.2, 1}},
    {"splash screen string copyright", 242, false, {0.2, 0.2, 0.2, 1}},
};
constexpr int16_t kSplashWidth = 420, kSplashHeight = 260;
const char* const kSplashPicture = "picture_1001";
tb::CGContextRef sDrawContext = nullptr;  // the context of the draw in progress

tb::OSStatus DrawSplashHandler(tb::EventHandlerCallRef, tb::EventRef event, void*) {
    tb::Rect r;
    tb::GetWindowPortBounds(event->window, r);
    // DrawSplashPICT takes no context, so the handler passes it through this static. It is cleared
    // again afterwards, which makes a call outside a drawing return without doing anything.
    sDrawContext = event->context;
    DrawSplashPICT(event->window, r);
    sDrawContext = nullptr;
    return tb::noErr;
}

}  // namespace

void DrawSplashPICT(WindowRef window, const tb::Rect& rect) {
    (void)window;
    tb::CGContextRef context = sDrawContext;
    if (!context) return;
    // The picture fills the rectangle from its top left; without it the texts
    // are drawn all the same.
    if (tb::CGImageRef picture = tb::CGImageCreateWithBundlePNG(kSplashPicture)) {
        tb::CGContextDrawImage(context, tb::CGRectMake(0, 0, rect.right - rect.left, rect.bottom - rect.top), picture);
        tb::CGImageRelease(picture);
    }
    for (const SplashLine& line : kSplashLines) {
        tb::Str255 text;
        UGetLocalizedPString(line.key, text);
        // The bottom position doubles as the mark of the line that carries the version, so moving
        // that line in the table means changing this test too.
        if (line.bottom == 82) {
            // The literal is split because a hex escape takes in every hex digit that follows it;
            // joined up, the first 0 of the version would become part of the length byte.
            const unsigned char version[] = "\x05" "0.9.0";
            CatenatePStrings(text, version);
        }
        // Flush right in a box 30 pixels high ending `bottom` below the top.
        const tb::CGRect box = tb::CGRectMake(0, line.bottom - 30, rect.right - rect.left - 10, 30);
        const tb::TextStyle style{0, 11, int16_t(line.emphasized ? tb::kFaceBold : 0)};
        tb::DrawThemeText(context, text + 1, text[0], style, box, 2, line.color);
    }
}

void DrawSplashInContext(tb::CGContextRef context, const tb::Rect& rect) {
    // The earlier context is put back rather than cleared, so a drawing already in progress can
    // carry on after this one.
    tb::CGContextRef saved = sDrawContext;
    sDrawContext = context;
    DrawSplashPICT(nullptr, rect);
    sDrawContext = saved;
}

void ShowSplashScreen() {
    if (gPrefFlags & kPrefNoSplash) return;
    tb::Rect b;
    tb::GetAvailableWindowPositioningBounds(b);
    const int16_t left = int16_t((b.left + b.right - kSplashWidth) / 2);
    // Dividing by 3 puts a third of the spare height above the window. On a screen area from 0 to
    // 1080 the top is (1080 - 260) / 3 = 273, while the width is simply centred.
    const int16_t top = int16_t((b.top + b.bottom - kSplashHeight) / 3);
    if (tb::CreateNewWindow(tb::kPlainWindowClass, 0,
                            tb::Rect{top, left, int16_t(top + kSplashHeight), int16_t(left + kSplashWidth)},
                            &splashWindow) != tb::noErr)
        return;
    const tb::EventTypeSpec draw{tb::kEventClassWindow, tb::kEventWindowDrawContent};
    // The handler is installed before the window is shown so that its first drawing finds it. The
    // flush then sends the window out at once, as the main loop is not running yet.
    tb::InstallEventHandler(tb::GetWindowEventTarget(splashWindow), DrawSplashHandler, 1, &draw, nullptr, nullptr);
    tb::ShowWindow(splashWindow);
    tb::FlushWindowSystem();
    splashScreenStart = tb::TickCount();
}

void HideSplashScreen() {
    if ((gPrefFlags & kPrefNoSplash) || !splashWindow) return;
    // The unsigned difference stays right even if the tick counter wraps. If 45 ticks have passed,
    // the delay is the remaining 75.
    const uint32_t shown = tb::TickCount() - splashScreenStart;
    if (shown < 120) tb::Delay(120 - shown);
    tb::DisposeWindow(splashWindow);
    splashWindow = nullptr;
}

int RunApplication() {
    CheckEnvirons();
    InitApplication();
    InitMyMenus();
    HideSplashScreen();
    MainEventLoop();
    // From here on the clean-up runs once the main loop has returned.
    ClearPopupMenu(true);
    KillScrapFile();
    DKCleanUpDiskKind();
    return 0;
}
