/*
 * Runs the editor's text dialog and its file list settings from scripted steps. A DialogRun is
 * given its steps before the call or button press that opens the dialog, and plays them while the
 * dialog is up. Afterwards the tests look at what was left behind: the item's stored text or the
 * shared leFileListPrefs, and the flag that says whether the template is saved. In both dialogs
 * item 1 accepts, item 2 cancels and item 4 is the text box.
 */
#include "Sources/LabelEditorWindow/labelEditorDialogs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Sources/LabelEditorWindow/labelEditorClick.h"
#include "Toolbox/Dialogs.h"
#include "Toolbox/Memory.h"
#include "Toolbox/Text.h"
#include "tests/support/DialogRun.h"
#include "tests/support/LabelEditor.h"

using namespace qvtest;

namespace {

// These are keysym values. Return and the keypad's Enter have to be told apart, since one breaks
// the line and the other accepts the dialog.
enum : uint32_t { kKeyReturn = 0xff0d, kKeyEnter = 0xff8d, kKeyEscape = 0xff1b };

class LabelEditorTextDialog : public LabelEditorTest {
protected:
    // An item of its own (not in the template), freed at the end.
    LabelItemHandle Item(const LabelTemplateItem& item) {
        LabelItemHandle h = LENewItem(item);
        handles_.push_back(h);
        return h;
    }
    static std::string Stored(LabelItemHandle h) {
        tb::Handle data = LItem(h).itemData;
        if (!data) return "<none>";
        // The handle must be exactly as long as its text plus the length byte, with no bytes left
        // over.
        EXPECT_EQ(data->size, size_t(data->bytes[0]) + 1);
        return std::string(reinterpret_cast<const char*>(data->bytes + 1), data->bytes[0]);
    }
    void TearDown() override {
        for (LabelItemHandle h : handles_) {
            // The data goes first, because its handle is read through the item that the next line
            // frees.
            tb::DisposeHandle(LItem(h).itemData);
            tb::DisposeHandle(h);
        }
        LabelEditorTest::TearDown();
    }

private:
    // Holds only items made by Item(). One added to the template's list belongs to that list and
    // must not be freed here too.
    std::vector<LabelItemHandle> handles_;
};

// The first byte is the length, 11 for "Type it in:". The hex escape ends before the T, which is
// not a hex digit.
const unsigned char kPrompt[] = "\x0bType it in:";

TEST_F(LabelEditorTextDialog, StartsWithTheItemsTextWholeSelectedUnderThePrompt) {
    ASSERT_NE(Open(), nullptr);
    LabelTemplateItem info = MakeItem(kLabelInfoField, {0, 0, 20, 80});
    // Without a prefix of its own the field shows the default for its kind, here "Name: ". A
    // stored prefix such as "Size = " is shown instead of a default.
    info.infoFieldKind = kInfoName;
    struct Case {
        LabelTemplateItem item;
        // What the box should show: a stored carriage return appears as a line feed, and an item
        // without text as an empty box.
        std::string shown;
    } cases[] = {
        {MakeItem(kLabelText, {0, 0, 20, 80}, "two\rlines"), "two\nlines"},
        {MakeItem(kLabelText, {0, 0, 20, 80}), ""},
        {info, "Name: "},
        {MakeItem(kLabelInfoField, {0, 0, 20, 80}, "Size = "), "Size = "},
    };
    for (const Case& k : cases) {
        LabelItemHandle h = Item(k.item);
        // Typing replaces the whole text when all of it is selected.
        DialogRun run({ExpectText(3, "Type it in:"), ExpectText(4, k.shown), ExpectSelected(4), Key('x'),
                       ExpectText(4, "x"), Click(1)});
        EXPECT_TRUE(DoLETextDialog(h, kPrompt)) << k.shown;
        EXPECT_EQ(Stored(h), "x");
    }
}

TEST_F(LabelEditorTextDialog, ReturnBreaksTheLineEnterIsOKAndEscapeKeepsTheOldText) {
    ASSERT_NE(Open(), nullptr);
    LabelItemHandle h = Item(MakeItem(kLabelText, {0, 0, 20, 80}, "old"));
    {
        DialogRun run({Key('a'), Key(kKeyReturn), Key('b'), ExpectText(4, "a\nb"), Key(kKeyEnter)});
        EXPECT_TRUE(DoLETextDialog(h, kPrompt));
    }
    // The line feed from the box is stored as a carriage return, the reverse of what happens on
    // opening.
    EXPECT_EQ(Stored(h), "a\rb");
    {
        DialogRun run({Key('z'), Key(kKeyEscape)});
        EXPECT_FALSE(DoLETextDialog(h, kPrompt));
    }
    EXPECT_EQ(Stored(h), "a\rb");
}

TEST_F(LabelEditorTextDialog, TakesAtMost250MacRomanCharacters) {
    ASSERT_NE(Open(), nullptr);
    LabelItemHandle h = Item(MakeItem(kLabelText, {0, 0, 20, 80}));
    std::string accented;
    for (int i = 0; i < 249; ++i) accented += "\xC3\xA9";  // é: two bytes of UTF-8, one of Mac Roman
    DialogRun run({Text(4, accented),
                   [](tb::DialogRef d) {
                       // An empty selection at 249 puts the caret behind the last character. The x
                       // becomes the 250th, and the y typed next would be the 251st and is not
                       // taken.
                       tb::SelectDialogItemText(d, 4, 249, 249);
                       tb::DialogTestPressKey(d, 'x', false);
                   },
                   [](tb::DialogRef d) { tb::DialogTestPressKey(d, 'y', false); }, Click(1)});
    EXPECT_TRUE(DoLETextDialog(h, kPrompt));
    const std::string stored = Stored(h);
    // The limit counts characters and not UTF-8 bytes: the 249 accented letters alone take 498
    // bytes in the box.
    ASSERT_EQ(stored.size(), 250u);
    EXPECT_EQ(stored.substr(0, 249), std::string(249, '\x8E'));  // é in Mac Roman
    EXPECT_EQ(stored.back(), 'x');
}

// The prefix button of the editor edits the selected info field's prefix.
TEST_F(LabelEditorTextDialog, ThePrefixButtonEditsTheSelectedInfoFieldsPrefix) {
    ASSERT_NE(Open(), nullptr);
    LabelTemplateItem field = MakeItem(kLabelInfoField, {0, 0, 20, 80});
    field.infoFieldKind = kInfoName;
    LabelItemHandle h = LEAddItemToList(field);
    LESelectItem(h, true);
    leTemplateHasBeenSaved = 1;
    {
        DialogRun run({ExpectText(4, "Name: "), Text(4, "Called "), Click(1)});
        // The button acts on the selected info field here. With nothing selected and the file list
        // as current field kind, it opens the file list settings.
        Press(leFileListPrefBtn);
        // All three steps were played, which shows that the button really opened the dialog.
        EXPECT_EQ(run.done(), 3u);
    }
    EXPECT_EQ(Stored(h), "Called ");
    EXPECT_EQ(leTemplateHasBeenSaved, 0);
    // Cancel leaves the prefix and the saved state alone.
    leTemplateHasBeenSaved = 1;
    {
        DialogRun run({Text(4, "other"), Click(2)});
        Press(leFileListPrefBtn);
        EXPECT_EQ(run.done(), 2u);
    }
    EXPECT_EQ(Stored(h), "Called ");
    EXPECT_EQ(leTemplateHasBeenSaved, 1);
}

}  // namespace

namespace {

// Starts each test from the same settings and the saved state, since both are shared by the whole
// program.
class FileListSettings : public LabelEditorTest {
protected:
    void SetUp() override {
        LabelEditorTest::SetUp();
        ASSERT_NE(Open(), nullptr);
        leFileListPrefs = FileListPrefs{};
        // Indenting starts switched on, so a click on its box, item 7, switches it off.
        leFileListPrefs.listFlags = kFLIndentByDepth;
        leTemplateHasBeenSaved = 1;
    }
    void TearDown() override {
        leTemplateHasBeenSaved = 1;
        LabelEditorTest::TearDown();
    }
};

}  // namespace

TEST_F(FileListSettings, OKStoresTheColumnsAndBoxesAndCancelChangesNothing) {
    {
        // OK with "1a" does not close the dialog, as the later steps still need it, so "12" can be
        // entered. The boxes then change places: item 7 takes indenting off and item 8 puts
        // underlining on.
        DialogRun run({Text(4, "1a"), Click(1), Text(4, "12"), Click(7), Click(8), Click(1)});
        // Through the editor's button, as the user reaches it (nothing selected, a file list field).
        leCurrentState.infoFieldKind = kInfoFileList;
        Press(leFileListPrefBtn);
    }
    EXPECT_EQ(leFileListPrefs.listColumns, 12);
    EXPECT_EQ(leFileListPrefs.listFlags, kFLUnderlineFolders);
    EXPECT_EQ(leFileListPrefs.useFilter, 0);
    EXPECT_EQ(leTemplateHasBeenSaved, 0);

    // The cancelled run below changes both the columns and a box, and neither may reach the stored
    // settings.
    const FileListPrefs before = leFileListPrefs;
    {
        DialogRun run({Text(4, "3"), Click(7), Click(2)});
        EXPECT_FALSE(DoLEFileListPrefDialog());
    }
    EXPECT_EQ(leFileListPrefs.listColumns, before.listColumns);
    EXPECT_EQ(leFileListPrefs.listFlags, before.listFlags);
}

// Ticking the filter box with no filter named asks for one; cancelling that
// choice unticks the box again.
TEST_F(FileListSettings, AFilterBoxWithoutAFilterAsksForOneAndItsCancelUnticksIt) {
    // Set from inside the steps, because the dialogs can be examined only while they are up.
    bool asked = false, unticked = false;
    {
        DialogRun run({Click(9), Expect([&](tb::DialogRef d) {
                           // The saved-filters choice is up over the settings (it has more items).
                           asked = tb::CountDITL(d) > 11;
                           tb::DialogTestClickItem(d, 2);
                       }),
                       Expect([&](tb::DialogRef d) { unticked = tb::GetDialogItemValue(d, 9) == 0; }), Click(1)});
        // Cancelling the choice of a filter closes only that choice. The settings stay open and
        // are then accepted, hence true.
        EXPECT_TRUE(DoLEFileListPrefDialog());
    }
    EXPECT_TRUE(asked);
    EXPECT_TRUE(unticked);
    EXPECT_EQ(leFileListPrefs.useFilter, 0);
    // The name begins with its length byte, so 0 means that no filter is named.
    EXPECT_EQ(leFileListPrefs.filterName[0], 0);
}
