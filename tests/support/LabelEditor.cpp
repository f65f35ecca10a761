/*
 * Puts the label editor into a known state around each test and drives it through its own
 * controls, popup and item list. SetUp creates the test's label folders before it reloads the
 * template menu, and TearDown removes them before reloading it again. Alerts go to a callback that
 * records them and takes its replies from answers_, so a test calls Answer before the action that
 * raises an alert. The editor's state is in globals, which is why it is reset on both sides of a
 * test.
 */
#include "tests/support/LabelEditor.h"

#include "Sources/LabelEditorWindow/labelEditorClick.h"
#include "Sources/Labels/labelFiles.h"
#include "Sources/Palvek/menus.h"
#include "Toolbox/Controls.h"
#include "Toolbox/Menus.h"
#include "Toolbox/Text.h"

namespace qvtest {

namespace {

void Forget() {
    leWindowPos = tb::Point{-1, -1};
    leWindowWidth = kLEMinimumWidth;
    leWindowHeight = kLEMinimumHeight;
    // A zero length byte makes a Pascal string empty, whatever bytes follow it.
    leLastTemplateUsed[0] = 0;
    leCurrentTemplateName[0] = 0;
}

std::string PText(const unsigned char* p) { return tb::PStrToUTF8(p); }

}  // namespace

void LabelEditorTest::SetUp() {
    AppWindowsTest::SetUp();
    Forget();
    folders = std::make_unique<LabelFolders>();
    ReloadLabelTemplateMenu();
    // The callback holds `this`, so TearDown has to replace it before the fixture is destroyed.
    SetAlertAnswerer([this](const AlertRequest& r) -> int16_t {
        alerts.push_back(ShownAlert{r.number, r.params[0] ? PText(r.params[0]) : std::string()});
        auto it = answers_.find(r.number);
        // ADD_FAILURE marks the test as failed but lets it run on, so the alert still needs a
        // reply: the low four bits of its flags.
        if (it == answers_.end() || it->second.empty()) {
            ADD_FAILURE() << "unexpected alert " << r.number;
            return int16_t(r.flags & 0x0F);
        }
        const int16_t answer = it->second.front();
        // The last answer stays in the list and repeats. With {1, 2} the first alert gets 1, and
        // the second and later ones get 2.
        if (it->second.size() > 1) it->second.erase(it->second.begin());
        return answer;
    });
}

void LabelEditorTest::TearDown() {
    // Runs while the test's own answerer is still installed, so an alert raised during the base
    // teardown is still recorded and answered as the test asked.
    AppWindowsTest::TearDown();
    SetAlertAnswerer([](const AlertRequest& r) -> int16_t {
        ADD_FAILURE() << "unexpected alert " << r.number;
        return int16_t(r.flags & 0x0F);
    });
    // Restores XDG_DATA_HOME, so it has to come before the menu is reloaded.
    folders.reset();
    ReloadLabelTemplateMenu();
    Forget();
}

WindowRef LabelEditorTest::Open() {
    LELabelEditor();
    RunLoopUntilIdle();
    return leWindow;
}

void LabelEditorTest::Press(tb::ControlRef control) {
    tb::TrackControlPart(control, tb::kControlButtonPart);
    RunLoopUntilIdle();
}

void LabelEditorTest::ChooseTemplate(uint16_t item) {
    tb::PopupButtonTestChoose(leTemplateNameMenu, item);
    RunLoopUntilIdle();
}

void LabelEditorTest::Answer(std::map<int16_t, std::vector<int16_t>> answers) { answers_ = std::move(answers); }

// The local list takes the data blocks of the items and frees them on return, so the caller must
// not use those blocks again. A failed ASSERT_TRUE leaves only this helper; the test itself goes
// on.
void LabelEditorTest::PutTemplate(const std::string& name, const std::vector<LabelTemplateItem>& items,
                                  LabelTemplateDimensions dim) {
    ItemList list;
    for (const LabelTemplateItem& item : items) list.Add(item);
    tb::Str255 p;
    tb::UTF8ToPStr(name, p, sizeof p);
    ASSERT_TRUE(WriteLabelTemplateToDisk(LabelTemplateItem(), list.start, dim, FileListPrefs(), p, true, false));
}

std::vector<std::string> LabelEditorTest::TemplateMenu() const {
    std::vector<std::string> out;
    if (!leTemplateNameMenuHandle) return out;
    // Menu items count from 1, so the loop includes the count itself.
    for (uint16_t i = 1; i <= tb::CountMenuItems(leTemplateNameMenuHandle); ++i)
        out.push_back(tb::IsMenuItemSeparator(leTemplateNameMenuHandle, i) ? "-"
                                                                           : tb::GetMenuItemTextUTF8(leTemplateNameMenuHandle, i));
    return out;
}

std::string LabelEditorTest::EditedName() { return PText(leCurrentTemplateName); }

size_t LabelEditorTest::ItemCount() {
    size_t n = 0;
    for (LabelItemHandle h = leItemListStart; h; h = LItem(h).nextItem) ++n;
    return n;
}

void LabelEditorTest::AddItem(const LabelTemplateItem& item) {
    LabelItemHandle h = LENewItem(item);
    ASSERT_NE(h, nullptr);
    LEAppendItemToList(h, &leItemListStart, &leItemListEnd);
    // Cleared before LECheckControls, so that the controls are checked against a template with
    // unsaved changes.
    leTemplateHasBeenSaved = 0;
    // What the mouse event of the edit does last.
    LECheckControls();
    if (leWindow) tb::InvalWindowContent(leWindow);
}

}  // namespace qvtest
