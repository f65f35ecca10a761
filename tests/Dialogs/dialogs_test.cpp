// Tests of the standard alert and its wrappers, answered by an installed
// answerer in place of the user.
#include "Sources/Dialogs/dialogs.h"

#include <gtest/gtest.h>

#include "Sources/DragAndDrop/dragAndDrop.h"
#include "Sources/Palvek/palvek.h"
#include "Toolbox/Dialogs.h"

#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/ClipboardLock.h"

namespace {

// Drives the dialog code without a user and checks what comes back. For alerts, a function
// installed with SetAlertAnswerer stands in for the click: the fixture copies what the alert shows
// into `seen` and returns `answer`. For modal dialogs, keys are sent to a real window and
// HandleMModal is called until it names an item. The drawing tests paint into an offscreen Canvas
// and compare single pixels. The answerer, the menus, the drag holds and gQuitEvent are global
// state, so a test or its TearDown has to put them back before the next test runs.
struct Seen {
    int16_t type, number;
    std::string params[4];
    uint16_t flags;
    std::string message, explanation;
    std::string keys;
    int16_t keysCount;
    uint16_t cancelItem;
};

// Records every alert and answers with `answer`.
class AlertTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The lambda keeps a pointer to this fixture, so TearDown must uninstall it before the
        // fixture is destroyed.
        SetAlertAnswerer([this](const AlertRequest& r) {
            // The key string, its count and the cancel item are globals that hold values just
            // while the alert is up, so they are copied here, inside the call. Read after
            // DStandardAlert has returned, the string would be empty and the count 0.
            Seen s{r.type, r.number, {}, r.flags, r.message, r.explanation,
                   std::string(reinterpret_cast<const char*>(dAlertDLOGKeys + 1), dAlertDLOGKeys[0]),
                   dAlertKeysCount, dAlertCancelItem};
            // A null parameter stays an empty string in the copy, so a test cannot tell null from
            // an empty Pascal string.
            for (int i = 0; i < 4; ++i)
                if (r.params[i]) s.params[i].assign(reinterpret_cast<const char*>(r.params[i] + 1), r.params[i][0]);
            seen.push_back(s);
            return answer;
        });
    }
    void TearDown() override { SetAlertAnswerer(nullptr); }
    std::vector<Seen> seen;
    // Read through the fixture at the moment of the alert, so a test may set it at any time before
    // it raises one.
    int16_t answer = 1;
};

const unsigned char kNew[] = "\x08" "New Disk";
const unsigned char kOld[] = "\x08" "Old Disk";
// The length byte is a literal of its own because a hex escape takes in every hex digit that
// follows: written as one piece, the 4 and the 2 would become part of the escape.
const unsigned char kSerial[] = "\x02" "42";

}  // namespace

TEST_F(AlertTest, AnswererSeesNumberParametersFlagsAndTexts) {
    answer = 3;
    // Starts at 0, so the 3 checked below can only have come from the answerer.
    int16_t item = 0;
    EXPECT_EQ(DStandardAlert(kAlertNote, 60, kNew, kOld, kSerial, nullptr, kAlertDefault1Cancel2, &item), tb::noErr);
    EXPECT_EQ(item, 3);
    ASSERT_EQ(seen.size(), 1u);
    const Seen& s = seen[0];
    EXPECT_EQ(s.type, kAlertNote);
    EXPECT_EQ(s.number, 60);
    EXPECT_EQ(s.params[0], "New Disk");
    EXPECT_EQ(s.params[1], "Old Disk");
    EXPECT_EQ(s.params[2], "42");
    // Checked as a plain number although the constant was passed in, so a change to the constant's
    // value shows up here.
    EXPECT_EQ(s.flags, 0x201);
    EXPECT_NE(s.message.find("New Disk"), std::string::npos);
    EXPECT_NE(s.message.find("Old Disk"), std::string::npos);
    EXPECT_NE(s.message.find("42"), std::string::npos);
    // A caret left in the message would be a parameter placeholder that was not filled in.
    EXPECT_EQ(s.message.find('^'), std::string::npos);
    // The key string is set while the alert is up, and cleared after.
    EXPECT_EQ(s.keys, "R.S");
    // Equal to the length of "R.S": one key character for each of three buttons.
    EXPECT_EQ(s.keysCount, 3);
    EXPECT_EQ(s.cancelItem, 2);
    EXPECT_EQ(dAlertDLOGKeys[0], 0);
    EXPECT_EQ(dAlertKeysCount, 0);
}

// Passes null for the item and for all four parameters. The answer 2 is then dropped, and the call
// still reports noErr.
TEST_F(AlertTest, ItemOutIsOptional) {
    answer = 2;
    EXPECT_EQ(DStandardAlert(kAlertCaution, 19, nullptr, nullptr, nullptr, nullptr, kAlertDefault2, nullptr),
              tb::noErr);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].flags, kAlertDefault2);
}

TEST_F(AlertTest, ErrorWrappersShowTheErrorNumber) {
    struct Case { const char* name; void (*raise)(); int16_t number; const char* param; };
    // FileError turns the disk-full error into alert 10 whatever number it was given: 8 and 13
    // both end as 10. MemoryError keeps its 19 for the same -34, and ShowNoMoreRAMBox supplies
    // -108 by itself. Lambdas without captures convert to the plain function pointer in the table.
    const Case cases[] = {
        {"FileError", [] { FileError(8, tb::fnfErr); }, 8, "-43"},
        {"FileError disk full", [] { FileError(8, tb::dskFulErr); }, 10, "-34"},
        {"FileError disk full on 13", [] { FileError(13, tb::dskFulErr); }, 10, "-34"},
        {"MemoryError keeps its number on -34", [] { MemoryError(19, tb::dskFulErr); }, 19, "-34"},
        {"MemoryError", [] { MemoryError(20, tb::memFullErr); }, 20, "-108"},
        {"ShowNoMoreRAMBox", [] { ShowNoMoreRAMBox(18); }, 18, "-108"},
    };
    for (const auto& c : cases) {
        // Emptied for each case, so that the count of 1 and seen[0] belong to this case alone.
        seen.clear();
        c.raise();
        ASSERT_EQ(seen.size(), 1u) << c.name;
        EXPECT_EQ(seen[0].type, kAlertStop) << c.name;
        EXPECT_EQ(seen[0].number, c.number) << c.name;
        EXPECT_EQ(seen[0].params[0], c.param) << c.name;
        EXPECT_EQ(seen[0].flags, kAlertDefault1) << c.name;
        if (c.number == 10) {
            EXPECT_NE(seen[0].explanation.find(c.param), std::string::npos) << c.name;
        }
    }
}

TEST(AlertDeathTest, DeathAlertShowsTheAlertThenEnds) {
    for (int16_t number : {int16_t(1), int16_t(2)}) {
        // EXPECT_EXIT runs the block in a child process, so the answerer installed there never
        // reaches this process, and anything it recorded in memory would be lost. What the alert
        // showed therefore travels through stderr, which is matched against the pattern, and the
        // exit code must be 1.
        EXPECT_EXIT(
            {
                SetAlertAnswerer([](const AlertRequest& r) {
                    fprintf(stderr, "alert %d flags %d\n", r.number, r.flags);
                    return int16_t(1);
                });
                DeathAlert(number);
            },
            ::testing::ExitedWithCode(1), "alert " + std::to_string(number) + " flags 1");
    }
    EXPECT_EXIT(
        {
            SetAlertAnswerer([](const AlertRequest& r) {
                fprintf(stderr, "alert %d\n", r.number);
                return int16_t(1);
            });
            SimpleDeathAlert(2);
        },
        ::testing::ExitedWithCode(1), "alert 2");
}

// ---- The modal loop, driven by keys sent to real dialogs ----

namespace {

// Key values of the window system.
enum : uint32_t { kKeyReturn = 0xff0d, kKeyEnter = 0xff8d, kKeyEscape = 0xff1b };

// The ids item1 to item3 give the buttons their item numbers, so Open is item 2 and Close is item
// 3 in the expected answers.
const char kThreeButtons[] = R"(<interface><object class="GtkWindow" id="dialog"><child>
  <object class="GtkFixed" id="f">
    <child><object class="GtkButton" id="item1"><property name="label">One</property></object></child>
    <child><object class="GtkButton" id="item2"><property name="label">Open</property></object></child>
    <child><object class="GtkButton" id="item3"><property name="label">Close</property></object></child>
  </object></child></object></interface>)";

// Runs the loop until it answers an item, as the dialogs do.
int16_t RunUntilItem(DialogRef dialog, bool returnIsDefault, bool hasEdit, int16_t editItem, int16_t maxChars,
                     const unsigned char* keys, int rounds = 20) {
    tb::EventRecord event;
    // The rounds are limited so that a key which chooses nothing ends in 0 instead of waiting
    // forever.
    for (int i = 0; i < rounds; ++i) {
        int16_t item = HandleMModal(nullptr, nullptr, dialog, event, returnIsDefault, hasEdit, editItem, maxChars, keys);
        if (item) return item;
    }
    return 0;
}

class ModalLoop : public ::testing::Test {
protected:
    void TearDown() override {
        // A test that disposes of the dialog itself must set the pointer to null, or it would be
        // disposed of a second time here.
        if (dialog) DDisposeDialog(dialog);
        EnableAllMenus();
    }
    // Leaves the dialog's hot keys in `keys`, ready to be handed to HandleMModal. The ASSERT ends
    // this function only; the calling test goes on after a failed load.
    void Load(int16_t id) {
        DisableAllMenus();
        dialog = DLoadDialog(id, keys);
        ASSERT_NE(dialog, nullptr);
        tb::ShowDialog(dialog);
        tb::DialogServeEvents(2);
    }
    DialogRef dialog = nullptr;
    tb::Str255 keys = {0};
};

}  // namespace

TEST_F(ModalLoop, HotKeysChooseEnabledItemsInEitherCase) {
    // This dialog does not come through Load, so the menus are disabled here to match the
    // EnableAllMenus in TearDown.
    DisableAllMenus();
    ASSERT_EQ(tb::NewDialogFromBuilderText(kThreeButtons, dialog), tb::noErr);
    tb::ShowDialog(dialog);
    // The position in the key string is the item number: O stands second and chooses item 2, C
    // stands third and chooses item 3. The tilde keeps the first place for item 1.
    const unsigned char hotKeys[] = "\x03~OC";
    struct Case { uint32_t key; bool disable3; int16_t item; };
    const Case cases[] = {{'o', false, 2}, {'O', false, 2}, {'c', false, 3}, {'c', true, 0}, {'x', false, 0}};
    for (const Case& c : cases) {
        // Set for each case, also back to 0, because the disabled state would otherwise carry
        // over: 'c' answers 3 while the button is enabled and 0 once it is disabled.
        tb::HiliteDialogItem(dialog, 3, c.disable3 ? 255 : 0);
        tb::DialogTestPressKey(dialog, c.key, true);
        EXPECT_EQ(RunUntilItem(dialog, true, false, 0, 0, hotKeys, 2), c.item) << char(c.key);
    }
    tb::DisposeDialog(dialog);
    dialog = nullptr;
}

TEST_F(ModalLoop, ReturnEnterAndEscape) {
    Load(201);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(keys + 1), keys[0]), "~.");
    struct Case { uint32_t key; bool returnIsDefault; int16_t item; };
    // Return chooses item 1 only when returnIsDefault is set and otherwise answers 0, while Enter
    // answers 1 even without it. Escape answers 2.
    const Case cases[] = {{kKeyReturn, true, 1}, {kKeyEnter, false, 1}, {kKeyEscape, false, 2}, {kKeyReturn, false, 0}};
    for (const Case& c : cases) {
        // Each case starts with the whole text of item 4 selected, whatever the key before it did
        // to the field.
        tb::SelectDialogItemText(dialog, 4, 0, -1);
        tb::DialogTestPressKey(dialog, c.key, false);
        EXPECT_EQ(RunUntilItem(dialog, c.returnIsDefault, true, 4, 5, keys, 2), c.item) << c.key;
    }
    // Ctrl+period is Cancel by the dialog's key string.
    tb::DialogTestPressKey(dialog, '.', true);
    EXPECT_EQ(RunUntilItem(dialog, true, true, 4, 5, keys, 2), 2);
}

TEST_F(ModalLoop, UndoSwapsAPasteButNotATypedCharacter) {
    Load(201);
    tb::SetDialogItemText(dialog, 4, "12");
    // Puts the insertion point behind "12", so the typed 3 makes "123".
    tb::SelectDialogItemText(dialog, 4, 2, 2);
    // One typed character: Ctrl-Z does nothing.
    tb::DialogTestPressKey(dialog, '3', false);
    // A typed character answers the number of the edit item, 4, and not 0.
    EXPECT_EQ(RunUntilItem(dialog, true, true, 4, 5, keys, 3), 4);
    EXPECT_EQ(tb::GetDialogItemText(dialog, 4), "123");
    tb::DialogTestPressKey(dialog, 'z', true);
    RunUntilItem(dialog, true, true, 4, 5, keys, 2);
    EXPECT_EQ(tb::GetDialogItemText(dialog, 4), "123");

    // A paste is cut to the field's maximum; Ctrl-Z brings the old text back, and again the pasted one.
    qvtest::ClipboardLock clipboard;
    tb::DialogTestSetClipboardText("98765");
    tb::SelectDialogItemText(dialog, 4, 0, -1);
    tb::DialogTestPressKey(dialog, 'v', true);
    // The maximum is 4 here, not 5 as above, so the five pasted characters are one too many and
    // "98765" becomes "9876".
    RunUntilItem(dialog, true, true, 4, 4, keys, 3);
    EXPECT_EQ(tb::GetDialogItemText(dialog, 4), "9876");
    tb::DialogTestPressKey(dialog, 'z', true);
    RunUntilItem(dialog, true, true, 4, 4, keys, 2);
    EXPECT_EQ(tb::GetDialogItemText(dialog, 4), "123");
    // The capital letter works as well. This second undo swaps again and so acts as a redo.
    tb::DialogTestPressKey(dialog, 'Z', true);
    RunUntilItem(dialog, true, true, 4, 4, keys, 2);
    EXPECT_EQ(tb::GetDialogItemText(dialog, 4), "9876");
}

TEST_F(ModalLoop, AQuitPendingAnswersCancelAndDialogsHoldDropsBack) {
    Load(201);
    EXPECT_EQ(g_ddDragAndDropDisabled, 1);
    EXPECT_EQ(g_daDragActionsDisabled, 1);
    // No key is pressed: the flag alone makes the loop answer 2. It is cleared right after the
    // call, since it is global and would cancel the dialogs of later tests too.
    gQuitEvent = true;
    tb::EventRecord event;
    EXPECT_EQ(HandleMModal(nullptr, nullptr, dialog, event, true, false, 0, 0, keys), 2);
    gQuitEvent = false;
    DDisposeDialog(dialog);
    dialog = nullptr;
    EXPECT_EQ(g_ddDragAndDropDisabled, 0);
    EXPECT_EQ(g_daDragActionsDisabled, 0);
}

namespace {

// An offscreen white image to draw the user items into.
struct Canvas {
    tb::CGContextRef c = tb::CGBitmapContextCreate(200, 80);
    Canvas() {
        // The white ground makes 0xFFFF mean that nothing was drawn at a point.
        tb::CGContextSetRGBFillColor(c, 1, 1, 1, 1);
        tb::CGContextFillRect(c, tb::CGRectMake(0, 0, 200, 80));
    }
    ~Canvas() { tb::CGContextRelease(c); }
    // One channel is enough for telling the greys of the frames apart.
    uint16_t Grey(int x, int y) const { return tb::CGBitmapContextPixel(c, x, y).red; }
    // How many pixels of the area are dark (text).
    int DarkIn(int x0, int x1, int y0, int y1) const {
        // Both ends of each range are counted. The frame's 0xAAAA and the patch's 0xEEEE lie above
        // the limit of 0x8000, so they do not count as text.
        int n = 0;
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) n += Grey(x, y) < 0x8000;
        return n;
    }
};

const unsigned char* P(const char* pascal) { return reinterpret_cast<const unsigned char*>(pascal); }

}  // namespace

TEST(DialogUserItems, TheGroupFrameCarriesItsTitleOnItsTopEdge) {
    // The order is top, left, bottom, right. The right edge 190 is exclusive, which makes 189 the
    // last column of the box.
    const tb::Rect rect{20, 10, 70, 190};
    // A title of spaces shows the patch it stands in.
    Canvas blank;
    DDrawFrameBorderWithText(blank.c, nullptr, rect, P("\x06" "      "));
    EXPECT_EQ(blank.Grey(150, 21), 0xAAAA);  // the box's dark edge, one row below the top
    EXPECT_EQ(blank.Grey(10, 50), 0xAAAA);   // and its sides
    EXPECT_EQ(blank.Grey(189, 50), 0xAAAA);
    EXPECT_EQ(blank.Grey(100, 40), 0xFFFF);  // the inside is left as it was
    EXPECT_EQ(blank.Grey(14, 21), 0xAAAA);   // the edge up to 5 pixels in
    // Starts at the left edge 10 plus 5 and walks to the first pixel that is no longer patch. The
    // width of six spaces depends on the font, so the end is held to a range and not to one
    // number.
    int patchEnd = 15;
    while (patchEnd < 190 && blank.Grey(patchEnd, 21) == 0xEEEE) ++patchEnd;
    EXPECT_GT(patchEnd, 20) << "the title's patch covers the edge from 5 pixels in";
    EXPECT_LT(patchEnd, 60);
    EXPECT_EQ(blank.Grey(patchEnd + 1, 21), 0xAAAA);
    EXPECT_EQ(blank.Grey(16, 16), 0xEEEE);   // the patch rises above the edge
    EXPECT_EQ(blank.Grey(16, 10), 0xFFFF);   // as high as the title only

    // A real title is drawn in its patch.
    Canvas titled;
    DDrawFrameBorderWithText(titled.c, nullptr, rect, P("\x05" "Scope"));
    // A lower bound on dark pixels, not an exact count, because the letters' shapes depend on the
    // font.
    EXPECT_GT(titled.DarkIn(15, 60, 12, 30), 10);
    EXPECT_EQ(titled.DarkIn(70, 199, 0, 79), 0);

    // A title longer than the box is cut to fit inside it.
    Canvas narrow;
    DDrawFrameBorderWithText(narrow.c, nullptr, tb::Rect{20, 10, 70, 70},
                             P("\x2B" "A title far too long for its little frame!"));
    EXPECT_GT(narrow.DarkIn(15, 64, 12, 30), 10);
    EXPECT_EQ(narrow.DarkIn(66, 199, 0, 79), 0) << "nothing drawn past the frame";
    EXPECT_EQ(narrow.Grey(69, 50), 0xAAAA);
}

TEST(DialogUserItems, LowItemsAreGrooveLinesAndTallOnesGrooveBoxes) {
    Canvas line, box;
    // Both calls differ in the item's height alone, so that is what decides between line and box.
    // Where between 4 and 40 the change comes is not tested.
    LineDrawProc(nullptr, 3, line.c, tb::Rect{10, 20, 14, 180}, nullptr);  // 4 high
    LineDrawProc(nullptr, 3, box.c, tb::Rect{10, 20, 50, 180}, nullptr);   // 40 high
    EXPECT_EQ(line.Grey(100, 10), 0xAAAA);  // along the item's top edge
    EXPECT_EQ(line.Grey(100, 9), 0xFFFF);
    EXPECT_EQ(line.Grey(19, 10), 0xFFFF);   // from its left to its right
    EXPECT_EQ(line.Grey(180, 10), 0xFFFF);
    // The same point is checked in both images: white under the line, grey on the box's left side.
    EXPECT_EQ(line.Grey(20, 30), 0xFFFF);   // and nothing else
    EXPECT_EQ(box.Grey(100, 10), 0xAAAA);
    EXPECT_EQ(box.Grey(20, 30), 0xAAAA);    // the box has sides
    EXPECT_EQ(box.Grey(179, 30), 0xAAAA);
    EXPECT_EQ(box.Grey(100, 49), 0xAAAA);   // and a bottom
}
