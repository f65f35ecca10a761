/*
 * Stands in for the user and the system in tests: starts the application once, feeds it keys,
 * mouse events and documents, runs its event loop, and answers its alerts. A test starts the
 * application, closes all windows for a known state, sends events and runs the loop until idle
 * before it checks anything. PostMouse, PressKey and OpenBuiltCatalog run the loop themselves;
 * after TypeKey or SendDocuments the caller does. Windows are found through the application's own
 * globals, so these helpers see the same list as the code under test.
 */
#include "tests/support/AppHarness.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "Sources/Dialogs/dialogs.h"
#include "Sources/Initialization/initialization.h"
#include "Sources/Palvek/filing.h"
#include "Sources/Palvek/filing_prefs.h"
#include "Sources/Palvek/menus.h"
#include "Sources/Palvek/palvek.h"
#include "Toolbox/Menus.h"
#include "tests/support/DocumentFiles.h"
#include "Toolbox/Text.h"
#include "Toolbox/Windows.h"

namespace qvtest {

// Start-up happens once per process, and later calls only put the event handlers back.
void StartApplicationForTests() {
    static bool sStarted = false;
    InstallAEHandlers();  // tests of the Toolbox may have put handlers of their own in their place
    if (sStarted) return;
    sStarted = true;
    gPrefFlags |= kPrefNoSplash;
    CheckEnvirons();
    InitApplication();
    openLastUsedFiles = 0;
    // Set a second time so that the flag holds whatever start-up did to gPrefFlags.
    gPrefFlags |= kPrefNoSplash;
    InitMyMenus();
}

// The loop ends when the list is empty, so it relies on each close taking its window off the list.
void CloseAllWindowsForTests() {
    while (gFirstWindow) DoCloseWindow(gFirstWindow);
    if (WindowRef bar = MenuBarWindow()) tb::HideWindow(bar);
    // Untitled numbers and window places start afresh, so titles and positions do not depend on
    // earlier tests.
    gUntitledWindowNumber = 0;
    gWindowPos = 0;
    gQuit = gQuitEvent = false;
    tb::FlushWindowSystem();
    // Emptied last, so that events raised by the closing do not reach the next test.
    tb::FlushEvents(tb::everyEvent);
}

void RunLoopUntilIdle() {
    tb::FlushWindowSystem();
    // The limit keeps a test from hanging when handling one event keeps raising another.
    // EventAvail only looks at the event; the pass below takes it.
    for (int i = 0; i < 200; ++i) {
        tb::EventRecord e;
        if (!tb::EventAvail(tb::everyEvent, e)) break;
        MainEventLoopPass(0);
    }
    tb::FlushWindowSystem();
}

void SendAppleEvent(tb::OSType id) {
    tb::AppleEvent e;
    e.eventID = id;
    tb::AESendToSelf(e);
}

void SendDocuments(tb::OSType id, const std::vector<std::string>& paths) { tb::AESendDocumentsToSelf(id, paths); }

// The caller gives the time, so the gap between two clicks does not depend on how fast the test
// runs.
void PostMouse(WindowRef window, uint16_t what, tb::Point where, uint16_t modifiers, uint32_t when) {
    tb::EventRecord e;
    e.what = what;
    e.where = where;
    e.window = window;
    e.modifiers = modifiers;
    e.when = when;
    tb::SimulateUserEvent(e);
    RunLoopUntilIdle();
}

DiskSpec Disk(const std::string& name, uint32_t serial, std::vector<ItemSpec> items) {
    DiskSpec d;
    d.name = name;
    d.serial = serial;
    d.items = std::move(items);
    return d;
}

// Gives two roots, the first with a folder holding one file and a file beside it, the second with
// one file. The path is returned even if writing fails, which is recorded as a test failure.
std::string WriteTestCatalog(const std::string& path) {
    CatalogBuilder b;
    b.AddDisk(Disk("Alpha Disk", 1, {Folder("Docs", {File("readme.txt", 10)}), File("a.bin", 5)}));
    b.AddDisk(Disk("Beta Disk", 2, {File("b.bin", 7)}));
    EXPECT_EQ(WriteDocument(b.info(), path, false), tb::noErr);
    return path;
}

void TypeKey(char key, bool command, bool shift) {
    tb::EventRecord e;
    e.what = tb::keyDown;
    // The cast keeps a character above 127 from being sign-extended where char is signed.
    e.message = uint8_t(key);
    e.modifiers = uint16_t((command ? tb::cmdKey : 0) | (shift ? tb::shiftKey : 0));
    tb::SimulateUserEvent(e);
}

void PressKey(WindowRef window, uint8_t code, uint16_t modifiers) {
    tb::EventRecord e;
    e.what = tb::keyDown;
    e.message = code;
    e.modifiers = modifiers;
    e.window = window;
    tb::SimulateUserEvent(e);
    RunLoopUntilIdle();
}

WindowRef OpenBuiltCatalog(CatalogBuilder& builder, const std::string& path) {
    EXPECT_EQ(WriteDocument(builder.info(), path, false), tb::noErr);
    tb::FSRef ref;
    EXPECT_EQ(tb::FSPathMakeRef(path, ref), tb::noErr);
    OpenFileRef(ref, true, false);
    // Taken before the loop runs, so events handled there cannot change which window is returned.
    WindowRef window = theFrontWindow;
    RunLoopUntilIdle();
    return window;
}

std::vector<WindowRef> ListedWindows() {
    std::vector<WindowRef> list;
    for (WindowRef w = gFirstWindow; w;) {
        list.push_back(w);
        CatalogWindowInfo* c = Catalog(w);
        // The link is read through the catalog record where there is one, and through the common
        // header for other windows.
        w = c ? c->nextWindow : GetWindowRecord(w)->nextWindow;
    }
    return list;
}

std::string TitleOf(WindowRef window) { return tb::GetWTitleUTF8(window); }

std::string MenuText(int16_t menu, uint16_t item) {
    return tb::GetMenuItemTextUTF8(tb::GetMenuHandle(menu), item);
}

// Null for a window that is not a catalog's.
CatalogWindowInfo* Catalog(WindowRef window) { return CatalogRecordOf(window); }

AlertScript::AlertScript(std::map<int16_t, std::vector<int16_t>> answers) : answers_(std::move(answers)) {
    SetAlertAnswerer([this](const AlertRequest& r) -> int16_t {
        shown_.push_back(r.number);
        texts_[r.number] = r.message + "\n" + r.explanation;
        auto it = answers_.find(r.number);
        if (it == answers_.end() || it->second.empty()) {
            ADD_FAILURE() << "unexpected alert " << r.number;
            // An unscripted alert fails the test but still needs an answer: the low four bits of
            // its flags, so 0x12 gives 2.
            return int16_t(r.flags & 0x0F);
        }
        int16_t answer = it->second.front();
        // The last answer is kept and repeats: {1, 2} answers 1, then 2 each time after.
        if (it->second.size() > 1) it->second.erase(it->second.begin());
        return answer;
    });
}

int AlertScript::count(int16_t number) const { return int(std::count(shown_.begin(), shown_.end(), number)); }

std::string AlertScript::text(int16_t number) const {
    auto it = texts_.find(number);
    return it == texts_.end() ? std::string() : it->second;
}

AlertScript::~AlertScript() {
    // The former answerer points to this object, so it is replaced by one that captures nothing
    // and fails the test on any later alert.
    SetAlertAnswerer([](const AlertRequest& r) -> int16_t {
        ADD_FAILURE() << "unexpected alert " << r.number;
        return int16_t(r.flags & 0x0F);
    });
}

}  // namespace qvtest
