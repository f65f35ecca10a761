// The edit text field: keys typed into it, its editing commands and its one
// level of undo; the pointer as the windows were last told of it; popup
// buttons and the commands of buttons.
#include "Toolbox/Controls.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Toolbox/Menus.h"
#include "Toolbox/Windows.h"

using namespace tb;

namespace {

// The X11 key symbol of Backspace. Letters need no such constant, since their key symbols equal
// their character codes.
enum : uint32_t { kKeyBackSpace = 0xff08 };

// Gives every test a shown window with one focused edit field holding "Photos". The focus is set
// before the tests start because their keys are sent to the window, not to the field.
class EditText : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(OpenDisplay());
        Rect r{100, 100, 300, 600};
        ASSERT_EQ(CreateNewWindow(kDocumentWindowClass, kWindowStandardDocumentAttributes, r, &window), noErr);
        ShowWindow(window);
        FlushWindowSystem();
        ASSERT_EQ(CreateEditUnicodeTextControl(window, Rect{10, 10, 30, 200}, "Photos", TextStyle{0, 12, kFaceBold},
                                               &field),
                  noErr);
        SetKeyboardFocusToEditText(field);
        FlushWindowSystem();
    }
    void TearDown() override {
        // The field goes first, while the window that holds it still exists.
        DisposeControl(field);
        DisposeWindow(window);
    }
    // A key and then the field's text; no loop pass between the selection
    // and the key (another program's selection would clear the field's).
    std::string Type(uint32_t keyval, uint16_t modifiers = 0) {
        SimulateKey(window, keyval, modifiers);
        return GetEditTextUTF8(field);
    }
    WindowRef window = nullptr;
    ControlRef field = nullptr;
};

TEST_F(EditText, AKeyOverTheSelectionIsUndoneInOneStep) {
    // The text given at creation does not count as an edit.
    EXPECT_FALSE(EditTextCanUndo(field)) << "nothing typed yet";
    EditTextSelectAll(field);
    EXPECT_EQ(Type('x'), "x");  // the selection replaced: a deletion and an insertion
    ASSERT_TRUE(EditTextCanUndo(field));
    EditTextUndo(field);
    EXPECT_EQ(GetEditTextUTF8(field), "Photos");
    // There is one level only, so a second undo does not go further back but exchanges the two
    // states again.
    EditTextUndo(field);  // undo swaps back
    EXPECT_EQ(GetEditTextUTF8(field), "x");
    // The y lands behind the x, so undo must have left the insertion point at the end of the text.
    EXPECT_EQ(Type('y'), "xy");
    EXPECT_EQ(Type(kKeyBackSpace), "x");
    // Backspace starts a step of its own: undo brings back only the y it removed and does not take
    // away the typing before it.
    EditTextUndo(field);
    EXPECT_EQ(GetEditTextUTF8(field), "xy");
}

TEST_F(EditText, ClearAndSetTextKeepTheirOwnUndo) {
    // Characters of several bytes each, so a mix-up of byte and character positions would damage
    // the text or the selection.
    SetEditTextUTF8(field, "写真 2024");
    EXPECT_FALSE(EditTextCanUndo(field)) << "setting the text forgets the undo";
    EditTextSelectAll(field);
    EditTextClear(field);
    EXPECT_EQ(GetEditTextUTF8(field), "");
    EditTextUndo(field);
    EXPECT_EQ(GetEditTextUTF8(field), "写真 2024");
    // Both start at a value no selection has, but only their equality is checked: the restored
    // text must not come back selected.
    int start = -1, end = -1;
    GetEditTextSelection(field, start, end);
    EXPECT_EQ(start, end) << "an insertion point after undo";
    EditTextClear(field);  // nothing selected: nothing changes, the undo stays
    EXPECT_EQ(GetEditTextUTF8(field), "写真 2024");
    // The empty clear was not recorded, so this still swaps with the earlier one and the text is
    // gone again.
    EditTextUndo(field);
    EXPECT_EQ(GetEditTextUTF8(field), "");
}

TEST_F(EditText, ThePointerIsWhereTheLastMotionPutIt) {
    // Point takes the vertical coordinate first. The two values differ so that an exchange of them
    // would be seen.
    SimulateMouseMoved(window, Point{40, 70});
    Point at;
    GetMouse(window, at);
    EXPECT_EQ(at.v, 40);
    EXPECT_EQ(at.h, 70);
}

}  // namespace

// Popup buttons and the command IDs of buttons.
namespace {

// The handlers are plain functions without access to the fixture, so they record here. SetUp
// empties both lists, as they outlive each test.
std::vector<uint32_t> sCommands;
std::vector<ControlPartCode> sParts;

OSStatus RecordCommand(EventHandlerCallRef, EventRef event, void*) {
    sCommands.push_back(event->commandID);
    // Reports the command as handled, so that it is not passed on to further handlers.
    return noErr;
}

void RecordPart(ControlRef, ControlPartCode part) { sParts.push_back(part); }

class ButtonCommands : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(OpenDisplay());
        Rect r{100, 100, 300, 600};
        ASSERT_EQ(CreateNewWindow(kDocumentWindowClass, kWindowStandardDocumentAttributes, r, &window), noErr);
        static const EventTypeSpec command[] = {{kEventClassCommand, kEventCommandProcess}};
        InstallEventHandler(GetWindowEventTarget(window), RecordCommand, 1, command, nullptr, nullptr);
        // The menu outlives the test, as TearDown leaves it alone. A later test finds it by its
        // number and must not append the items a second time.
        menu = GetMenuHandle(3901);
        if (!menu) {
            menu = NewMenu(3901, reinterpret_cast<const unsigned char*>("\x05Sizes"));
            // These are Pascal strings, led by their length. The literals are split because a hex
            // escape takes in every hex digit that follows: "\x01A" would be the single character
            // 0x1A.
            for (const char* item : {"\x01" "A", "\x01" "B", "\x01" "C"})
                AppendMenuItemText(menu, reinterpret_cast<const unsigned char*>(item));
        }
        sCommands.clear();
        sParts.clear();
    }
    void TearDown() override { DisposeWindow(window); }
    WindowRef window = nullptr;
    MenuRef menu = nullptr;
};

TEST_F(ButtonCommands, APopupChoiceSetsTheValueAndSendsItsCommand) {
    ControlRef popup = nullptr;
    ASSERT_EQ(CreatePopupButtonControl(window, Rect{10, 10, 29, 150}, reinterpret_cast<const unsigned char*>("\x05Size:"),
                                       menu, RecordPart, &popup),
              noErr);
    EXPECT_EQ(GetControlPopupMenu(popup), menu);
    EXPECT_EQ(GetControlValue(popup), 1);
    // The maximum is what a choice is kept to, so the 9 chosen below ends as 3.
    SetControlMaximum(popup, 3);
    // Above 16 bits on purpose: cut to a short, 65538 would arrive as 2.
    SetControlCommandID(popup, 65538);
    PopupButtonTestChoose(popup, 2);
    EXPECT_EQ(GetControlValue(popup), 2);
    PopupButtonTestChoose(popup, 9);  // kept to the items
    EXPECT_EQ(GetControlValue(popup), 3);
    // Both choices call the action and send the command, the one that had to be limited included.
    EXPECT_EQ(sParts, (std::vector<ControlPartCode>{kControlMenuPart, kControlMenuPart}));
    EXPECT_EQ(sCommands, (std::vector<uint32_t>{65538, 65538}));
    // An inactive popup ignores the choice entirely: the value stays 3 and no third command is
    // sent.
    HiliteControl(popup, kControlInactivePart);
    PopupButtonTestChoose(popup, 1);
    EXPECT_EQ(GetControlValue(popup), 3);
    EXPECT_EQ(sCommands.size(), 2u);
    Str255 title;
    GetControlTitle(popup, title);
    // The first byte of the title is its length and the text starts after it.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(title + 1), title[0]), "Size:");
}

TEST_F(ButtonCommands, APushButtonSendsItsCommandOnlyWhenItHasOne) {
    // One button has an action but no command, the other a command but no action. Pressing both
    // must therefore add exactly one entry to each list.
    ControlRef plain = nullptr, commanding = nullptr;
    ASSERT_EQ(CreatePushButtonControl(window, Rect{10, 10, 26, 80}, reinterpret_cast<const unsigned char*>("\x02OK"),
                                      RecordPart, &plain),
              noErr);
    ASSERT_EQ(CreatePushButtonControl(window, Rect{40, 10, 56, 80}, reinterpret_cast<const unsigned char*>("\x03New"),
                                      nullptr, &commanding),
              noErr);
    SetControlCommandID(commanding, 65539);
    EXPECT_EQ(GetControlCommandID(commanding), 65539u);
    // Stands in for a press of the button, so the test needs no mouse events.
    TrackControlPart(plain, kControlButtonPart);
    TrackControlPart(commanding, kControlButtonPart);
    EXPECT_EQ(sParts, std::vector<ControlPartCode>{kControlButtonPart});
    EXPECT_EQ(sCommands, std::vector<uint32_t>{65539});
}

}  // namespace
