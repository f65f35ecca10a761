// Drives the application as a user would, for GUI tests under the virtual
// display: the start-up sequence without the splash delay or reopened
// documents, posted Apple events and keys, passes of the main loop, and a
// scripted answerer for alerts.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "Sources/Windows/windows.h"
#include "tests/support/CatalogBuilder.h"
#include "Toolbox/AppleEvents.h"

namespace qvtest {

// Runs the start-up sequence once per test program (no splash, no reopening).
void StartApplicationForTests();
// Closes every window without questions and sets the window counters back,
// so that each test starts with no window open.
void CloseAllWindowsForTests();
// Runs passes of the main loop until the queue is empty and windows are drawn.
void RunLoopUntilIdle();
void SendAppleEvent(tb::OSType id);
void SendDocuments(tb::OSType id, const std::vector<std::string>& paths);
// A disk of a test catalog.
DiskSpec Disk(const std::string& name, uint32_t serial, std::vector<ItemSpec> items);
// A mouse press or release at a local point of the window, as the user makes
// it at tick `when` (0: now), followed by passes of the loop.
void PostMouse(WindowRef window, uint16_t what, tb::Point where, uint16_t modifiers = 0, uint32_t when = 0);
// Writes a catalog document with two disks (Alpha Disk with a folder, Beta
// Disk) to `path` and answers the path.
std::string WriteTestCatalog(const std::string& path);
// A key typed into the front window (Ctrl when `command`).
void TypeKey(char key, bool command, bool shift = false);
// A key pressed in `window` with those modifiers, then the loop run until idle.
void PressKey(WindowRef window, uint8_t code, uint16_t modifiers = 0);
// Writes the builder's catalog as a document at `path`, opens it and answers
// its window (in front, laid out).
WindowRef OpenBuiltCatalog(CatalogBuilder& builder, const std::string& path);

std::vector<WindowRef> ListedWindows();  // the window list, in its order
std::string TitleOf(WindowRef window);
std::string MenuText(int16_t menu, uint16_t item);
CatalogWindowInfo* Catalog(WindowRef window);

// Answers alerts by number from a script of buttons (the last one repeats);
// records every alert shown.
class AlertScript {
public:
    explicit AlertScript(std::map<int16_t, std::vector<int16_t>> answers);
    AlertScript(int16_t number, std::vector<int16_t> answers)
        : AlertScript(std::map<int16_t, std::vector<int16_t>>{{number, std::move(answers)}}) {}
    ~AlertScript();
    const std::vector<int16_t>& shown() const { return shown_; }
    // How often alert `number` was shown, and its last text (main text and explanation).
    int count(int16_t number) const;
    std::string text(int16_t number) const;

private:
    std::map<int16_t, std::vector<int16_t>> answers_;
    std::vector<int16_t> shown_;
    std::map<int16_t, std::string> texts_;
};

}  // namespace qvtest
