/*
 * Checks the dialog item helpers on a small dialog built from GtkBuilder text, and the global
 * setting that overrides whether a window counts as active when it is drawn.
 */
#include "Sources/Palvek/utilities_windows.h"

#include <gtest/gtest.h>

#include "Sources/Palvek/utilities_draw.h"

namespace {

// The number in an object's id is the item number the helpers take: item1 is the check box, item2
// the button.
const char kCheckAndButton[] = R"(<interface><object class="GtkWindow" id="dialog"><child>
  <object class="GtkFixed" id="f">
    <child><object class="GtkCheckButton" id="item1"><property name="label">Remember</property></object></child>
    <child><object class="GtkButton" id="item2"><property name="label">OK</property></object></child>
  </object></child></object></interface>)";

TEST(DialogItemHelpers, CheckBoxesToggleAndItemsDim) {
    tb::DialogRef dialog = nullptr;
    ASSERT_EQ(tb::NewDialogFromBuilderText(kCheckAndButton, dialog), tb::noErr);
    EXPECT_EQ(GetDialogItemState(dialog, 1), 0);
    ToggleCheckBox(dialog, 1);
    EXPECT_EQ(GetDialogItemState(dialog, 1), 1);
    ToggleCheckBox(dialog, 1);
    EXPECT_EQ(GetDialogItemState(dialog, 1), 0);
    SetDialogItemState(dialog, 1, 1);
    EXPECT_EQ(tb::GetDialogItemValue(dialog, 1), 1);
    SetDialogItemEnable(dialog, 2, false);
    // 255 is the hilite value of a disabled control, 0 that of an enabled one.
    EXPECT_EQ(tb::GetDialogItemHilite(dialog, 2), 255);
    SetDialogItemEnable(dialog, 2, true);
    EXPECT_EQ(tb::GetDialogItemHilite(dialog, 2), 0);
    tb::DisposeDialog(dialog);
}

TEST(ActiveForce, EveryWindowDrawsAsTheForceSays) {
    tb::WindowRef none = nullptr;  // drawing without a window counts as active
    USetActiveForce(2);
    EXPECT_FALSE(UIsActiveWindow(none));
    USetActiveForce(1);
    EXPECT_TRUE(UIsActiveWindow(none));
    EXPECT_EQ(UGetActiveForce(), 1);
    // The force is a global, so without this reset it would carry over into later tests.
    UResetActiveForce();
    EXPECT_EQ(gActiveForce, 0);
    EXPECT_TRUE(UIsActiveWindow(none));
}

}  // namespace
