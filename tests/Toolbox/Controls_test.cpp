// The edit text field: keys typed into it, its editing commands and its one
// level of undo; and the pointer as the windows were last told of it.
#include "Toolbox/Controls.h"

#include <gtest/gtest.h>

#include "Toolbox/Windows.h"

using namespace tb;

namespace {

enum : uint32_t { kKeyBackSpace = 0xff08 };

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
    EXPECT_FALSE(EditTextCanUndo(field)) << "nothing typed yet";
    EditTextSelectAll(field);
    EXPECT_EQ(Type('x'), "x");  // the selection replaced: a deletion and an insertion
    ASSERT_TRUE(EditTextCanUndo(field));
    EditTextUndo(field);
    EXPECT_EQ(GetEditTextUTF8(field), "Photos");
    EditTextUndo(field);  // undo swaps back
    EXPECT_EQ(GetEditTextUTF8(field), "x");
    EXPECT_EQ(Type('y'), "xy");
    EXPECT_EQ(Type(kKeyBackSpace), "x");
    EditTextUndo(field);
    EXPECT_EQ(GetEditTextUTF8(field), "xy");
}

TEST_F(EditText, ClearAndSetTextKeepTheirOwnUndo) {
    SetEditTextUTF8(field, "写真 2024");
    EXPECT_FALSE(EditTextCanUndo(field)) << "setting the text forgets the undo";
    EditTextSelectAll(field);
    EditTextClear(field);
    EXPECT_EQ(GetEditTextUTF8(field), "");
    EditTextUndo(field);
    EXPECT_EQ(GetEditTextUTF8(field), "写真 2024");
    int start = -1, end = -1;
    GetEditTextSelection(field, start, end);
    EXPECT_EQ(start, end) << "an insertion point after undo";
    EditTextClear(field);  // nothing selected: nothing changes, the undo stays
    EXPECT_EQ(GetEditTextUTF8(field), "写真 2024");
    EditTextUndo(field);
    EXPECT_EQ(GetEditTextUTF8(field), "");
}

TEST_F(EditText, ThePointerIsWhereTheLastMotionPutIt) {
    SimulateMouseMoved(window, Point{40, 70});
    Point at;
    GetMouse(window, at);
    EXPECT_EQ(at.v, 40);
    EXPECT_EQ(at.h, 70);
}

}  // namespace
