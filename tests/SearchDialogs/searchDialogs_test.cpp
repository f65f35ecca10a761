// The Find dialog driven as a user would: rows laid out by criterion, rows
// added and removed, the chain built on OK (or refused row by row), and the
// date fields with their wraps.
#include "Sources/SearchDialogs/searchDialogs.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Sources/Drawing/display.h"
#include "Sources/Dialogs/dialogs.h"
#include "Sources/Interface/selection.h"
#include "Sources/Palvek/filing.h"
#include "Sources/Palvek/filing_filters.h"
#include "Sources/SearchDialogs/filterDialogs.h"
#include "Sources/Searching/searching_window.h"
#include "Toolbox/Clock.h"
#include "Toolbox/Dialogs.h"
#include "Toolbox/Drawing.h"
#include "Toolbox/Text.h"
#include "tests/support/CatalogBuilder.h"
#include "Toolbox/FinderInfo.h"
#include "tests/support/DialogRun.h"
#include "tests/support/FilterBuilder.h"
#include "tests/support/TempDir.h"
#include "tests/support/ListLines.h"


using namespace qvtest;

namespace {

// The dialogs take these by reference and write the user's choices back. findAll and list start at
// 1, so a choice that clears them can be seen.
struct Flags {
    uint8_t allDisks = 0, within = 0, selectionOnly = 0, findAll = 1, list = 1;
};

// Names an item of any row by the number it has in row 1. Tests therefore write 11 and 12 directly
// for the first row and go through here for later ones.
int16_t RowItem(int16_t row, int16_t item) { return SDItemToDialogItem(row, item); }

// Sends the keys one by one to whatever has the focus, so the length limit of the field applies as
// it does for a user. A field has to be selected beforehand.
DialogAction Type(const std::string& keys) {
    return [keys](tb::DialogRef d) {
        for (char k : keys) tb::DialogTestPressKey(d, uint32_t(k), false);
    };
}

// chain_ and flags_ outlive a call of Run, so a second Run in the same test opens on what the
// first one left behind.
class FindDialog : public ::testing::Test {
protected:
    void SetUp() override {
        DiskSpec disk;
        disk.name = "Disk";
        // In classic Mac menu text a semicolon separates items and a parenthesis disables one. A
        // folder with both in its name shows whether the scope popup takes the name literally.
        disk.items = {Folder("a;b(c", {File("one", 10), File("two", 20)}), File("three", 30)};
        disk_ = catalog_.AddDisk(disk);
    }
    // One test also calls this by hand after each case, so it must bear being run again: a cleared
    // selection and an empty level stack leave it nothing to do, and the chain is still null
    // there.
    void TearDown() override {
        ClearSelectionList(info(), nullptr, false);
        // The level is unlinked before it is deleted, so the window does not point at freed memory
        // at any time.
        while (HierarchyLevel* level = info()->levelStack) {
            info()->levelStack = level->outer;
            delete level;
        }
        DisposeFilter(chain_);
    }
    CatalogWindowInfo* info() { return catalog_.info(); }

    bool Run(std::vector<DialogAction> actions, int16_t dialog = kFindDialogID) {
        // The script must exist before the dialog is opened and stay alive until it returns,
        // because the dialog call does not come back until an action closes it.
        DialogRun run(std::move(actions));
        // A Pascal string: the octal 004 is the length of "Find".
        const unsigned char prompt[] = "\004Find";
        return DoFindDialog(HeaderOf(info()), nullptr, chain_, dialog, prompt, flags_.allDisks, flags_.within,
                            flags_.selectionOnly, flags_.findAll, flags_.list);
    }
    std::vector<std::string> ScopeItems(tb::DialogRef d) {
        std::vector<std::string> items;
        // Popup entries are numbered from 1, so the loop includes the count itself.
        for (int16_t e = 1; e <= tb::CountDialogPopupItems(d, kSDScopePopup); ++e)
            items.push_back(tb::GetDialogPopupItemText(d, kSDScopePopup, e));
        return items;
    }

    CatalogBuilder catalog_;
    VolumeHandle disk_ = nullptr;
    ParmHandle chain_ = nullptr;
    Flags flags_;
};

TEST_F(FindDialog, OpensOnOneNameContainsRowWithTheScopesOfTheWindow) {
    struct Case {
        const char* what;
        bool level, selection;
        std::vector<std::string> scopes;
        int16_t scope;
    };
    // The last number is the scope entry chosen at the start. An open level adds the second entry
    // and makes it the default, while a selection adds two entries after a separator but does not
    // change the default.
    const std::vector<Case> cases = {
        {"all disks, nothing selected", false, false, {"On all disks"}, 1},
        {"a selection without a level", false, true,
         {"On all disks", "-", "Within the selected items", "Only the selected items"}, 1},
        {"a level and a selection", true, true,
         {"On all disks", "Within “a;b(c”", "-", "Within the selected items", "Only the selected items"}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const DataPtr folder = FindItem(info(), disk_, "a;b(c");
        // The fixture frees this level: its tear-down pops and deletes whatever is left on the
        // stack.
        if (c.level) info()->levelStack = new HierarchyLevel{folder, 1, 0, nullptr};
        if (c.selection) {
            const DataPtr one = FindItem(info(), disk_, "a;b(c/one");
            AddASelection(info(), nullptr, one, ReadRecord(info(), one), 0, false, 0, false);
        }
        // The checks sit in a callback that the dialog has to run. Without this flag a script that
        // was skipped would pass in silence.
        bool checked = false;
        EXPECT_FALSE(Run({Expect([&](tb::DialogRef d) {
                              checked = true;
                              EXPECT_EQ(SDCurrentGroupCount(), 1);
                              EXPECT_EQ(tb::GetDialogPopupItemText(d, 11, tb::GetDialogItemValue(d, 11)), "Name");
                              EXPECT_EQ(SDCurrentOperatorPopup(1), kSDTextOperatorPopup);
                              EXPECT_EQ(tb::GetDialogItemValue(d, kSDTextOperatorPopup), kTextContains);
                              EXPECT_TRUE(tb::IsDialogItemShown(d, 12));
                              EXPECT_EQ(tb::GetDialogItemText(d, 12), "");
                              EXPECT_EQ(ScopeItems(d), c.scopes);
                              EXPECT_EQ(tb::GetDialogItemValue(d, kSDScopePopup), c.scope);
                              // A control highlight of 255 means disabled and 0 means active. With
                              // a single row there is nothing to remove, but a row can be added.
                              EXPECT_EQ(tb::GetDialogItemHilite(d, kSDRemoveRow), 255);
                              EXPECT_EQ(tb::GetDialogItemHilite(d, kSDAddRow), 0);
                          }),
                          Click(2)}));
        EXPECT_TRUE(checked);
        EXPECT_EQ(chain_, nullptr) << "Cancel leaves the caller's chain";
        // Takes the selection and the level away before the next case, which would otherwise
        // inherit them. The catalog itself stays.
        TearDown();
    }
}

TEST_F(FindDialog, EachCriterionLaysItsRowOutAndLimitsItsField) {
    std::vector<DialogAction> actions = {
        Text(12, "abc"),
        Choose(11, 1),  // the same criterion again keeps the text
        Expect([](tb::DialogRef d) { EXPECT_EQ(tb::GetDialogItemText(d, 12), "abc"); }),
        Choose(11, 2),  // size
        Expect([](tb::DialogRef d) {
            EXPECT_EQ(tb::GetDialogItemText(d, 12), "") << "a new criterion empties the field";
            // The limit of seven characters is tried out by the next action: typing 12345678
            // leaves 1234567.
            EXPECT_EQ(SDRowMaxChars(1), 7);
            EXPECT_TRUE(tb::IsDialogItemShown(d, kSDUnitText));
            const tb::Rect field = tb::GetDialogItemRect(d, 12), place = tb::GetDialogItemRect(d, kSDSizeFieldPlace);
            // The text field is moved onto a placeholder item for this criterion, so the two
            // rectangles must agree on all four sides.
            EXPECT_EQ(std::vector<int>({field.left, field.top, field.right, field.bottom}),
                      std::vector<int>({place.left, place.top, place.right, place.bottom}));
            // Two empty rectangles would also compare equal, so the width shows that the
            // placeholder has a real size.
            EXPECT_GT(place.right - place.left, 40);
            EXPECT_EQ(SDCurrentOperatorPopup(1), kSDNumberOperatorPopup);
            EXPECT_FALSE(tb::IsDialogItemShown(d, kSDTextOperatorPopup));
            EXPECT_EQ(tb::GetDialogItemHilite(d, kSDMatchCaseBox), 255);
            // Selects the field's text so that the keys of the next action go into it.
            tb::SelectDialogItemText(d, 12, 0, -1);
        }),
        Type("12345678"),
        Expect([](tb::DialogRef d) { EXPECT_EQ(tb::GetDialogItemText(d, 12), "1234567"); }),
        Choose(11, 5),  // type
        Expect([](tb::DialogRef d) {
            // Types are four-character codes, so the fifth letter of ABCDE must be dropped.
            EXPECT_EQ(SDRowMaxChars(1), 4);
            EXPECT_FALSE(tb::IsDialogItemShown(d, kSDUnitText));
            EXPECT_TRUE(tb::IsDialogItemShown(d, kSDChooseFileButton));
            EXPECT_EQ(SDCurrentOperatorPopup(1), kSDMatchOperatorPopup);
            tb::SelectDialogItemText(d, 12, 0, -1);
        }),
        Type("ABCDE"),
        Expect([](tb::DialogRef d) { EXPECT_EQ(tb::GetDialogItemText(d, 12), "ABCD"); }),
        Choose(11, 4),  // label
        Expect([](tb::DialogRef d) {
            // A label is picked from a popup, so the text field and the button that came with the
            // type criterion have to disappear again.
            EXPECT_FALSE(tb::IsDialogItemShown(d, 12));
            EXPECT_FALSE(tb::IsDialogItemShown(d, kSDChooseFileButton));
            EXPECT_TRUE(tb::IsDialogItemShown(d, kSDLabelPopup));
            EXPECT_EQ(tb::GetDialogItemValue(d, kSDLabelPopup), 1);
            // Each label name has its colour beside it; "None" and the line have none.
            EXPECT_FALSE(tb::GetDialogPopupSwatch(d, kSDLabelPopup, 1).shown);
            EXPECT_FALSE(tb::GetDialogPopupSwatch(d, kSDLabelPopup, 2).shown);
            // The popup lists the labels in reverse: entry 3 is label 7 and entry 9 is label 1,
            // hence 10 - e.
            for (int16_t e = 3; e <= 9; ++e) {
                tb::RGBColor colour;
                tb::Str255 name;
                ASSERT_TRUE(tb::GetLabel(int16_t(10 - e), colour, name));
                EXPECT_EQ(tb::GetDialogPopupItemText(d, kSDLabelPopup, e), tb::PStrToUTF8(name));
                const tb::PopupSwatch s = tb::GetDialogPopupSwatch(d, kSDLabelPopup, e);
                EXPECT_TRUE(s.shown);
                EXPECT_EQ(std::vector<int>({s.red, s.green, s.blue}),
                          std::vector<int>({colour.red, colour.green, colour.blue}));
            }
        }),
        Choose(11, 7),  // created
        Expect([](tb::DialogRef d) {
            EXPECT_TRUE(tb::IsDialogItemShown(d, kSDDateDisplay));
            EXPECT_FALSE(tb::IsDialogItemShown(d, kSDLabelPopup));
            EXPECT_FALSE(tb::IsDialogItemShown(d, kSDArrows)) << "the arrows wait for a click in the date";
            EXPECT_EQ(SDCurrentOperatorPopup(1), kSDDateOperatorPopup);
        }),
        Click(2),
    };
    EXPECT_FALSE(Run(actions));
}

TEST_F(FindDialog, AddingAndRemovingRowsGrowsAndShrinksTheDialog) {
    int16_t width = 0, height = 0;
    tb::Rect ok, line;
    std::vector<DialogAction> actions = {
        Expect([&](tb::DialogRef d) {
            // The starting measures are kept here so that the later actions can compare against
            // them, both after growing and after shrinking back.
            tb::GetDialogSize(d, width, height);
            ok = tb::GetDialogItemRect(d, 1);
            // The separating line is the last item of the dialog. It has to be looked up by the
            // current count, since its number shifts as rows come and go.
            line = tb::GetDialogItemRect(d, tb::CountDITL(d));
        }),
        Click(kSDAddRow),
        Click(kSDAddRow),
        Expect([&](tb::DialogRef d) {
            EXPECT_EQ(SDCurrentGroupCount(), 3);
            // Ten fixed items, the items of each row and the closing line make up the total.
            EXPECT_EQ(tb::CountDITL(d), 10 + 3 * kSDRowItemCount + 1);
            EXPECT_EQ(tb::GetDialogItemValue(d, RowItem(2, 11)), 2);
            EXPECT_EQ(tb::GetDialogItemValue(d, RowItem(3, 11)), 3) << "row 3 starts at criterion item 3";
            // Row 3 lies two steps below row 1, and everything under the rows, the OK button and
            // the line included, moves down by the same two steps.
            EXPECT_EQ(tb::GetDialogItemRect(d, RowItem(3, 11)).top - tb::GetDialogItemRect(d, 11).top,
                      2 * kiDialogBoxGrowSize);
            EXPECT_EQ(tb::GetDialogItemRect(d, 1).top, ok.top + 2 * kiDialogBoxGrowSize);
            EXPECT_EQ(tb::GetDialogItemRect(d, tb::CountDITL(d)).top, line.top + 2 * kiDialogBoxGrowSize);
            int16_t w = 0, h = 0;
            tb::GetDialogSize(d, w, h);
            EXPECT_EQ(h, height + 2 * kiDialogBoxGrowSize);
            EXPECT_TRUE(tb::IsDialogItemShown(d, RowItem(3, kSDConnectorPopup)));
        }),
        Click(kSDAddRow), Click(kSDAddRow), Click(kSDAddRow),
        Expect([](tb::DialogRef d) {
            // Six rows are the most the dialog takes, so Add goes dead at that point while Remove
            // works.
            EXPECT_EQ(SDCurrentGroupCount(), 6);
            EXPECT_EQ(tb::GetDialogItemHilite(d, kSDAddRow), 255);
            EXPECT_EQ(tb::GetDialogItemHilite(d, kSDRemoveRow), 0);
        }),
        Click(kSDRemoveRow), Click(kSDRemoveRow), Click(kSDRemoveRow), Click(kSDRemoveRow), Click(kSDRemoveRow),
        Expect([&](tb::DialogRef d) {
            // Five removals bring six rows back to one. Size, button and line must then match the
            // first measures exactly, so that repeated growing and shrinking leaves no drift.
            EXPECT_EQ(SDCurrentGroupCount(), 1);
            EXPECT_EQ(tb::CountDITL(d), 10 + kSDRowItemCount + 1);
            EXPECT_EQ(tb::GetDialogItemHilite(d, kSDRemoveRow), 255);
            EXPECT_EQ(tb::GetDialogItemHilite(d, kSDAddRow), 0);
            int16_t w = 0, h = 0;
            tb::GetDialogSize(d, w, h);
            EXPECT_EQ(h, height);
            EXPECT_EQ(w, width);
            EXPECT_EQ(tb::GetDialogItemRect(d, 1).top, ok.top);
            EXPECT_EQ(tb::GetDialogItemRect(d, tb::CountDITL(d)).top, line.top);
        }),
        Click(2),
    };
    EXPECT_FALSE(Run(actions));
}

TEST_F(FindDialog, OKBuildsTheChainRowByRowWithConnectorsAndChoices) {
    std::vector<DialogAction> actions = {
        Text(12, "a"),
        Click(kSDAddRow),  // row 2 starts at size
        Choose(RowItem(2, kSDConnectorPopup), kConnectOr),
        Choose(RowItem(2, kSDNumberOperatorPopup), kNumGreater),
        Text(RowItem(2, 12), "10"),
        Click(kSDAddRow),
        Choose(RowItem(3, 11), 4),  // label
        Choose(RowItem(3, kSDConnectorPopup), kConnectAnd),
        Choose(RowItem(3, kSDLabelPopup), 5),
        Choose(kSDResultPopup, 3),
        Click(1),
    };
    ASSERT_TRUE(Run(actions));
    ASSERT_NE(chain_, nullptr);
    // A connector is chosen in the popup of the lower row but stored in the criterion above it:
    // the Or picked in row 2 lands in the name criterion, the And of row 3 in the size criterion.
    // The last one keeps 0.
    struct Want {
        int16_t criterion, op, connector;
        uint32_t value;
        std::string text;
    };
    const std::vector<Want> want = {{kCritName, kTextContains, kConnectOr, 0, "a"},
                                    {kCritSize, kNumGreater, kConnectAnd, 10, "10"},
                                    {kCritLabel, kMatchIs, 0, 5, ""}};
    ParmHandle h = chain_, previous = nullptr;
    for (size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_NE(h, nullptr);
        const SearchParm& p = Parm(h);
        EXPECT_EQ(p.criterion, want[i].criterion);
        EXPECT_EQ(p.op, want[i].op);
        EXPECT_EQ(p.connector, want[i].connector);
        // The value of the name row is not compared, as its content is in the text. For size the
        // value is the number 10, and for label it is the popup entry 5.
        if (i > 0) {
            EXPECT_EQ(p.value, want[i].value);
        }
        EXPECT_EQ(tb::PStrToUTF8(p.text), want[i].text);
        EXPECT_NE(p.test, nullptr) << "the chain comes back resolved";
        EXPECT_EQ(p.previous, previous);
        // All three rows are on the top level, so none has a parent group.
        EXPECT_EQ(p.parent, nullptr);
        previous = h;
        h = p.next;
    }
    EXPECT_EQ(h, nullptr);
    // The flag started at 0 and no scope was picked: it comes from the default first entry, "On
    // all disks". The third result entry stands for findAll and list both set.
    EXPECT_EQ(flags_.allDisks, 1);
    EXPECT_EQ(flags_.within, 0);
    EXPECT_EQ(flags_.findAll, 1);
    EXPECT_EQ(flags_.list, 1);

    // The dialog opens again on that chain.
    bool checked = false;
    // Each chosen value must find its way back to the control it came from, with the Or shown in
    // row 2 again although the first criterion holds it.
    EXPECT_FALSE(Run({Expect([&](tb::DialogRef d) {
                          checked = true;
                          EXPECT_EQ(SDCurrentGroupCount(), 3);
                          EXPECT_EQ(tb::GetDialogItemText(d, 12), "a");
                          EXPECT_EQ(tb::GetDialogItemValue(d, RowItem(2, kSDConnectorPopup)), kConnectOr);
                          EXPECT_EQ(tb::GetDialogItemValue(d, RowItem(2, kSDNumberOperatorPopup)), kNumGreater);
                          EXPECT_EQ(tb::GetDialogItemText(d, RowItem(2, 12)), "10");
                          EXPECT_EQ(tb::GetDialogItemValue(d, RowItem(3, kSDLabelPopup)), 5);
                          EXPECT_EQ(tb::GetDialogItemValue(d, kSDResultPopup), 3);
                      }),
                      Click(2)}));
    EXPECT_TRUE(checked);
}

TEST_F(FindDialog, ANameMacRomanCannotHoldIsSearchedAndShownWhole) {
    // Two characters of three UTF-8 bytes each, neither of which exists in MacRoman. The Pascal
    // text therefore gets one question mark per character, while the Unicode fields keep all six
    // bytes.
    const std::string photo = "\xE5\x86\x99\xE7\x9C\x9F";
    ASSERT_TRUE(Run({Text(12, photo), Click(1)}));
    ASSERT_NE(chain_, nullptr);
    const SearchParm& p = Parm(chain_);
    EXPECT_EQ(tb::PStrToUTF8(p.text), "??");
    EXPECT_EQ(std::string(p.unicodeText), photo);
    EXPECT_EQ(std::string(p.unicodePattern), photo);
    bool checked = false;
    EXPECT_FALSE(Run({Expect([&](tb::DialogRef d) {
                          checked = true;
                          // The dialog has to fill the field from the Unicode text, since the
                          // Pascal text would show two question marks.
                          EXPECT_EQ(tb::GetDialogItemText(d, 12), photo);
                      }),
                      Click(2)}));
    EXPECT_TRUE(checked);
}

TEST_F(FindDialog, ARefusedValueKeepsTheDialogOpenOnItsRowAndTheOldChain) {
    // The first result entry clears findAll and list, which gives the checks at the end something
    // that differs from both the defaults and the later choice.
    ASSERT_TRUE(Run({Text(12, "old"), Choose(kSDResultPopup, 1), Click(1)}));
    const ParmHandle old = chain_;
    // The beep count keeps running across tests, so the difference is measured and not the total.
    const uint32_t beeps = SWBeepCount();
    bool checked = false;
    std::vector<DialogAction> actions = {
        Text(12, "a"),
        Click(kSDAddRow),
        Choose(RowItem(2, 11), 5),  // type
        Text(RowItem(2, 12), "ABC"),
        Click(kSDAddRow),
        Text(RowItem(3, 12), "x"),
        Choose(kSDResultPopup, 3),
        Click(1),
        Expect([&](tb::DialogRef d) {
            checked = true;
            // Row 2 holds ABC where a type has four characters. OK answers with a single beep and
            // puts the focus into that row's field, and all three rows stay for correction.
            EXPECT_EQ(SWBeepCount(), beeps + 1);
            EXPECT_EQ(tb::GetDialogKeyboardFocusItem(d), RowItem(2, 12));
            EXPECT_EQ(SDCurrentGroupCount(), 3);
        }),
        Click(2),
    };
    EXPECT_FALSE(Run(actions));
    EXPECT_TRUE(checked);
    // Compares the handle itself: the caller's chain must be the same object as before, not an
    // equal one built again.
    ASSERT_EQ(chain_, old);
    EXPECT_EQ(tb::PStrToUTF8(Parm(chain_).text), "old");
    EXPECT_EQ(Parm(chain_).next, nullptr);
    EXPECT_EQ(flags_.findAll, 0) << "Cancel keeps the flags of the last OK";
    EXPECT_EQ(flags_.list, 0);
}

TEST_F(FindDialog, SteppingADateAfterChoosingTodayMakesItOnTheDay) {
    bool checked = false;
    std::vector<DialogAction> actions = {
        Choose(11, 7),
        Choose(kSDDateOperatorPopup, kDateToday),
        Expect([](tb::DialogRef d) {
            // A click in the first field of the date.
            const tb::Rect r = tb::GetDialogItemRect(d, kSDDateDisplay);
            // Five down and six to the right of the corner falls into the first part of the date,
            // which selects it and brings up the arrows.
            tb::DialogTestClickUserItem(d, kSDDateDisplay, tb::Point{int16_t(r.top + 5), int16_t(r.left + 6)});
        }),
        Expect([](tb::DialogRef d) {
            EXPECT_EQ(SDSelectedDateField(1), 1);
            EXPECT_TRUE(tb::IsDialogItemShown(d, kSDArrows));
            tb::DialogTestClickLittleArrows(d, kSDArrows, true);
        }),
        Expect([&](tb::DialogRef d) {
            checked = true;
            // After the step the date is no longer today, so the operator must move from Today to
            // On, or the row would contradict its own date.
            EXPECT_EQ(tb::GetDialogItemValue(d, kSDDateOperatorPopup), kDateOn);
        }),
        Click(1),
    };
    ASSERT_TRUE(Run(actions));
    EXPECT_TRUE(checked);
    ASSERT_NE(chain_, nullptr);
    EXPECT_EQ(Parm(chain_).criterion, kCritCreated);
    EXPECT_EQ(Parm(chain_).op, kDateOn);
    // The chosen day at midnight, one step away from today in the first field.
    const tb::LocalDate today = tb::SecsToLocalDate(tb::GetDateTime());
    const tb::LocalDate chosen = tb::SecsToLocalDate(Parm(chain_).value);
    EXPECT_EQ(chosen.hour, 0);
    EXPECT_EQ(chosen.minute, 0);
    // Which part comes first in the display can depend on the date format, so the whole date is
    // compared and not the day, month or year alone.
    EXPECT_NE(std::vector<int>({today.year, today.month, today.day}),
              std::vector<int>({chosen.year, chosen.month, chosen.day}));
}

// In this form the buttons for adding and removing rows are hidden, so OK yields exactly one
// criterion with no next one.
TEST_F(FindDialog, TheOneCriterionFormOffersASingleRow) {
    bool checked = false;
    ASSERT_TRUE(Run({Expect([&](tb::DialogRef d) {
                         checked = true;
                         EXPECT_FALSE(tb::IsDialogItemShown(d, kSDAddRow));
                         EXPECT_FALSE(tb::IsDialogItemShown(d, kSDRemoveRow));
                     }),
                     Choose(11, 2), Text(12, "25"), Click(1)},
                    kCriterionDialogID));
    EXPECT_TRUE(checked);
    ASSERT_NE(chain_, nullptr);
    EXPECT_EQ(Parm(chain_).criterion, kCritSize);
    EXPECT_EQ(Parm(chain_).value, 25u);
    EXPECT_EQ(Parm(chain_).next, nullptr);
}

// Sets year, month and day and leaves the time fields alone, so the tests compare just these three
// parts.
CFGregorianDate Date(int32_t year, int month, int day) {
    CFGregorianDate d;
    d.year = year;
    d.month = int8_t(month);
    d.day = int8_t(day);
    return d;
}

TEST(FindDialogDates, StepsWrapAtTheEndsAndCutTheDayToTheMonth) {
    struct Case {
        const char* what;
        CFGregorianDate from;
        uint16_t component;
        int32_t delta;
        CFGregorianDate to;
    };
    // A part wraps within itself and does not carry into the next: the month after December 2001
    // is January 2001, and the day before 1 April is 30 April. After a month or year step, a day
    // that the new month lacks is cut to its last day.
    const std::vector<Case> cases = {
        {"day below 1 gives the month's length", Date(2001, 4, 1), kSDDay, -1, Date(2001, 4, 30)},
        {"day below 1 in a leap February", Date(2004, 2, 1), kSDDay, -1, Date(2004, 2, 29)},
        {"day above the month's length gives 1", Date(2001, 2, 28), kSDDay, 1, Date(2001, 2, 1)},
        {"month above 12 gives 1", Date(2001, 12, 5), kSDMonth, 1, Date(2001, 1, 5)},
        {"31 March down is 28 February", Date(2001, 3, 31), kSDMonth, -1, Date(2001, 2, 28)},
        {"31 March 2000 down is 29 February", Date(2000, 3, 31), kSDMonth, -1, Date(2000, 2, 29)},
        {"31 March 2004 down is 29 February", Date(2004, 3, 31), kSDMonth, -1, Date(2004, 2, 29)},
        {"year below 1904 gives 2039", Date(1904, 6, 1), kSDYear, -1, Date(2039, 6, 1)},
        {"year above 2039 gives 1904", Date(2039, 6, 1), kSDYear, 1, Date(1904, 6, 1)},
        {"29 February 2004 a year on is 28 February 2005", Date(2004, 2, 29), kSDYear, 1, Date(2005, 2, 28)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CFGregorianDate d = c.from;
        SDStepDate(d, c.component, c.delta);
        EXPECT_EQ(d.year, c.to.year);
        EXPECT_EQ(d.month, c.to.month);
        EXPECT_EQ(d.day, c.to.day);
    }
}

// Yesterday has to be found by the calendar, not by taking off 86400 seconds. Where clocks go
// forward on 28 March 2004, that day has 23 hours, and 24 hours before 00:30 on the 29th is 23:30
// on the 27th.
TEST(FindDialogDates, TodayAndYesterdayAreCalendarDays) {
    struct Case {
        const char* what;
        int16_t op;
        uint32_t now;
        CFGregorianDate want;
    };
    const std::vector<Case> cases = {
        {"today", kDateToday, tb::LocalDateToSecs(2004, 3, 29, 15, 0, 0), Date(2004, 3, 29)},
        {"yesterday just after midnight after a short day", kDateYesterday,
         tb::LocalDateToSecs(2004, 3, 29, 0, 30, 0), Date(2004, 3, 28)},
        {"yesterday across a leap February", kDateYesterday, tb::LocalDateToSecs(2004, 3, 1, 9, 0, 0),
         Date(2004, 2, 29)},
        {"yesterday across the year", kDateYesterday, tb::LocalDateToSecs(2005, 1, 1, 0, 0, 1), Date(2004, 12, 31)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A date that no case expects, so an operator that failed to set it would be noticed.
        CFGregorianDate d = Date(1999, 9, 9);
        SDDateForOperator(c.op, c.now, d);
        EXPECT_EQ(d.year, c.want.year);
        EXPECT_EQ(d.month, c.want.month);
        EXPECT_EQ(d.day, c.want.day);
    }
    CFGregorianDate kept = Date(1999, 9, 9);
    SDDateForOperator(kDateOn, tb::LocalDateToSecs(2004, 3, 29, 15, 0, 0), kept);
    EXPECT_EQ(kept.day, 9) << "other operators keep the date";
}

}  // namespace

// ---- Find with Filter ----

namespace {

// Fills the caller's buffer and returns it, so the call can stand directly as an argument. The
// result lives as long as the buffer, and the text may have at most 255 bytes.
const unsigned char* P(const std::string& s, tb::Str255 buf) {
    buf[0] = uint8_t(s.size());
    std::memcpy(buf + 1, s.data(), s.size());
    return buf;
}

// With the error code given, a folder that does not exist yields an empty set instead of an
// exception. Tests can therefore ask about the user's folder before anything has been saved there.
std::set<std::string> FilesIn(const std::string& folder) {
    std::set<std::string> names;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(folder, ec)) names.insert(e.path().filename().string());
    return names;
}

// A missing file gives an empty string, so comparing before and after also notices a file that has
// vanished.
std::string FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs the dialog against filter folders in a temporary directory, one for the user's filters and
// one for shipped ones, and answers alerts from a list while recording them. The two slots, the
// name and the flags persist between the test and the dialog, which changes them in place.
class FilterFindDialog : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* var : {"XDG_DATA_HOME", "XDG_DATA_DIRS"}) {
            const char* old = std::getenv(var);
            // The old value is copied, as the pointer from getenv may not survive the setenv
            // below. A variable that was not set is kept as nullopt, so that the tear-down removes
            // it instead of leaving it empty.
            savedEnv_.emplace_back(var, old ? std::optional<std::string>(old) : std::nullopt);
        }
        setenv("XDG_DATA_HOME", (dir_ / "user").c_str(), 1);
        setenv("XDG_DATA_DIRS", (dir_ / "ship").c_str(), 1);
        // Each alert takes the next answer from the front of the list, and once the list is empty
        // the answer is 1. Number and message are recorded so that tests can check which alerts
        // came and in what order.
        SetAlertAnswerer([this](const AlertRequest& r) -> int16_t {
            alerts_.push_back(r.number);
            messages_.push_back(r.message);
            if (answers_.empty()) return 1;
            const int16_t answer = answers_.front();
            answers_.erase(answers_.begin());
            return answer;
        });
        DiskSpec disk;
        disk.name = "Disk";
        disk.items = {File("one", 10)};
        catalog_.AddDisk(disk);
    }
    void TearDown() override {
        // The answerer captures this fixture, so it has to be taken out before the object goes
        // away.
        SetAlertAnswerer(nullptr);
        DisposeFilter(untitled_);
        DisposeFilter(saved_);
        for (const auto& [var, value] : savedEnv_) {
            if (value) setenv(var, value->c_str(), 1);
            else unsetenv(var);
        }
    }
    std::string UserFolder() { return dir_ / "user/quorvane/filters"; }
    // Takes the tree over: it is written under the name and then disposed of, so the caller must
    // not use the handle afterwards.
    void Save(const std::string& name, ParmHandle tree) {
        tb::Str255 buf;
        ASSERT_TRUE(WriteFilterToDisk(tree, P(name, buf), true));
        DisposeFilter(tree);
    }
    // Puts a filter into the shipped folder by encoding it here, because WriteFilterToDisk saves
    // to the user's folder. The tree is disposed of as in Save.
    void Ship(const std::string& name, ParmHandle tree) {
        std::vector<uint8_t> bytes;
        EncodeFilter(tree, bytes);
        DisposeFilter(tree);
        const std::string folder = dir_ / "ship/quorvane/filters";
        std::filesystem::create_directories(folder);
        // The stream is a temporary and closes at the end of this statement, so the file is
        // complete before its Finder information is written.
        std::ofstream(folder + "/" + name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                                 std::streamsize(bytes.size()));
        tb::FSRef ref;
        ref.path = folder + "/" + name;
        tb::FinderInfo info{};
        info.fdType = tb::FourCC("PARM");
        info.fdCreator = kCatalogCreator;
        tb::WriteFinderInfo(ref, info);
    }
    void ChooseName(const std::string& name) { P(name, name_); }
    std::string Name() const { return std::string(reinterpret_cast<const char*>(name_ + 1), name_[0]); }
    std::vector<std::string> PopupEntries(tb::DialogRef d) {
        std::vector<std::string> entries;
        for (int16_t e = 1; e <= tb::CountDialogPopupItems(d, kFFFilterPopup); ++e)
            entries.push_back(tb::GetDialogPopupItemText(d, kFFFilterPopup, e));
        return entries;
    }
    bool Run(std::vector<DialogAction> actions, int16_t dialog = kFilterFindDialogID, bool savedOnly = false) {
        // Counted before the move empties the vector. The check after the dialog then holds for
        // each test here: an action left over means the dialog closed too soon.
        const size_t count = actions.size();
        DialogRun run(std::move(actions));
        const bool ok = DoFilterFindDialog(HeaderOf(catalog_.info()), nullptr, untitled_, saved_, name_, dialog,
                                           useFilter_, flags_.allDisks, flags_.within, flags_.selectionOnly,
                                           flags_.findAll, flags_.list, savedOnly);
        EXPECT_EQ(run.done(), count) << "not every action ran";
        return ok;
    }
    // The text is captured by value, because the action runs later, when the argument no longer
    // exists.
    static DialogAction ExpectSummary(const std::string& text) {
        return [text](tb::DialogRef) { EXPECT_EQ(SDFilterFindSummary(), text); };
    }
    static DialogAction ExpectEnabled(int16_t item, bool on) {
        return [item, on](tb::DialogRef d) { EXPECT_EQ(tb::GetDialogItemHilite(d, item) != 255, on) << item; };
    }

    TempDir dir_;
    std::vector<std::pair<const char*, std::optional<std::string>>> savedEnv_;
    CatalogBuilder catalog_;
    ParmHandle untitled_ = nullptr, saved_ = nullptr;
    tb::Str31 name_ = {0};
    uint8_t useFilter_ = 1;
    Flags flags_;
    std::vector<int16_t> alerts_, answers_;
    std::vector<std::string> messages_;
};

ParmHandle NameIs(const std::string& text) { return Criterion(kCritName, kTextIs, text); }
std::string TextOfParm(ParmHandle h) { return tb::PStrToUTF8(Parm(h).text); }

}  // namespace

TEST_F(FilterFindDialog, TheUntitledAndTheSavedFiltersAreChosenInThePopup) {
    Save("Reports", Chain({NameIs("r"), NameIs("s")}, {kConnectOr}));
    untitled_ = NameIs("u");
    const bool ok = Run({
        [this](tb::DialogRef d) {
            // Entry 1 is the untitled filter and entry 2 the separator, so the first saved filter
            // is entry 3. The script below relies on these numbers.
            EXPECT_EQ(PopupEntries(d), (std::vector<std::string>{"Untitled filter", "-", "Reports"}));
        },
        ExpectSummary("Name is “u” "),
        ExpectEnabled(kFFDelete, false),
        Choose(kFFFilterPopup, 3),
        ExpectSummary("Name is “r” or Name is “s” "),
        ExpectEnabled(kFFDelete, true),
        Choose(kFFFilterPopup, 1),
        ExpectSummary("Name is “u” "),
        ExpectEnabled(kFFDelete, false),
        Choose(kFFFilterPopup, 3),
        // Turning the filter off dims it and disables its commands.
        Click(kFFUseFilter),
        [](tb::DialogRef d) {
            // The loop depends on the command items being numbered without gaps from Edit to New.
            for (int16_t item = kFFEdit; item <= kFFNew; ++item) EXPECT_EQ(tb::GetDialogItemHilite(d, item), 255);
        },
        Click(kFFUseFilter),
        ExpectEnabled(kFFDelete, true),
        Choose(kFFScopePopup, 1),
        Choose(kFFResultPopup, 2),
        Click(1),
    });
    EXPECT_TRUE(ok);
    EXPECT_EQ(Name(), "Reports");
    ASSERT_NE(saved_, nullptr);
    // The tree read from the file must be linked both ways, so the second criterion has to point
    // back to the first.
    EXPECT_EQ(Parm(Parm(saved_).next).previous, saved_);
    EXPECT_EQ(useFilter_, 1);
    EXPECT_EQ(flags_.allDisks, 1);
    // The second result entry sets findAll and clears list, whereas the fixture starts with both
    // set.
    EXPECT_EQ(flags_.findAll, 1);
    EXPECT_EQ(flags_.list, 0);
}

TEST_F(FilterFindDialog, EditorCancelRestoresTheFilterFromMemoryAndOKRewritesItsFile) {
    // The group becomes the first element of the chain, with two criteria inside it and a third
    // after it. The summary shows the group in brackets.
    ParmHandle g = Group({NameIs("a"), NameIs("b")}, {kConnectXor});
    Save("Mine", Chain({g, NameIs("c")}, {kConnectAnd}));
    const std::string file = UserFolder() + "/Mine";
    const std::string before = FileBytes(file);
    ChooseName("Mine");
    // The filter is loaded beforehand, so the dialog starts with the tree already in its slot.
    ASSERT_TRUE(ReadFilterFromDisk(&saved_, name_));
    const std::string summary = "[ Name is “a” or else Name is “b” ] and Name is “c” ";
    Run({
        ExpectSummary(summary),
        Click(kFFEdit),
        [](tb::DialogRef d) { tb::DialogTestPressKeyWithShift(d, 'a', false, true); },
        Click(kFEDelete),
        [this](tb::DialogRef) {
            EXPECT_EQ(FilesIn(UserFolder()), std::set<std::string>{"Mine"}) << "nothing written for the edit";
        },
        Click(2),
        ExpectSummary(summary),
        Click(kFFEdit),
        [](tb::DialogRef d) { tb::DialogTestClickListRow(d, kFEList, 2, false, false, false); },
        Click(kFEDelete),
        Click(1),
        ExpectSummary("[ Name is “a” or else Name is “b” ] "),
        Click(2),
    });
    // The dialog itself was left with Cancel, yet the file has changed: OK in the editor writes at
    // once, and the outer Cancel does not take that back. Still, no second file may appear.
    EXPECT_EQ(FilesIn(UserFolder()), std::set<std::string>{"Mine"});
    EXPECT_NE(FileBytes(file), before) << "OK wrote the edited filter back";
    ParmHandle back = nullptr;
    ASSERT_TRUE(ReadFilterFromDisk(&back, name_));
    EXPECT_EQ(BuildFilterString(back), "[ Name is “a” or else Name is “b” ] ");
    DisposeFilter(back);
    // The tree in the slot is whole: every link points back.
    ASSERT_NE(saved_, nullptr);
    // The group now heads the slot, and its second child must name it as parent.
    EXPECT_EQ(Parm(Parm(Parm(saved_).firstChild).next).parent, saved_);
}

TEST_F(FilterFindDialog, SavedFiltersOnlyChecksNamesFromTheFirstEntryAndMakesNewOnes) {
    Save("A", NameIs("a"));
    Save("B", NameIs("b"));
    answers_ = {2};   // alert 65 for "A": ask for a name again
    // New asks for a name first. "A" exists, so alert 65 appears, and the answer 2 brings the name
    // dialog back, where "C" is accepted. Then the editor opens empty, its New button adds a
    // criterion, and one OK closes the criterion and the next the editor.
    const bool ok = Run(
        {
            [this](tb::DialogRef d) {
                const std::vector<std::string> entries = PopupEntries(d);
                // Compared as sets, so the order of the files does not matter. There is also no
                // untitled entry and no separator when just saved filters are offered.
                EXPECT_EQ(std::set<std::string>(entries.begin(), entries.end()), (std::set<std::string>{"A", "B"}));
                EXPECT_EQ(Name(), entries.front()) << "the first saved filter is chosen";
            },
            Click(kFFNew),
            Text(4, "A"),
            Click(1),
            Text(4, "C"),
            Click(1),
            Click(kFENew),
            Text(RowItem(1, kSDValueField), "c"),
            Click(1),
            Click(1),
            ExpectSummary("Name contains “c” "),
            Click(1),
        },
        kSavedFilterDialogID, true);
    EXPECT_TRUE(ok);
    EXPECT_EQ(alerts_, std::vector<int16_t>{65});
    EXPECT_EQ(Name(), "C");
    EXPECT_EQ(FilesIn(UserFolder()), (std::set<std::string>{"A", "B", "C"}));
    ParmHandle a = nullptr;
    tb::Str255 buf;
    ASSERT_TRUE(ReadFilterFromDisk(&a, P("A", buf)));
    EXPECT_EQ(BuildFilterString(a), "Name is “a” ") << "A was not replaced";
    DisposeFilter(a);
}

TEST_F(FilterFindDialog, AFilterWhoseFileIsGoneGivesWayToTheUntitledOne) {
    untitled_ = NameIs("u");
    // The slot holds a tree and the name is set, but no file of that name exists. The dialog has
    // to drop both and not trust what is in memory.
    saved_ = NameIs("old");
    ChooseName("Gone");
    Run({ExpectSummary("Name is “u” "), ExpectEnabled(kFFDelete, false), Click(1)});
    EXPECT_EQ(Name(), "");
    EXPECT_EQ(saved_, nullptr);
}

TEST_F(FilterFindDialog, ANamedFilterNotYetReadIsReadWhenTheDialogOpens) {
    Save("Named", NameIs("n"));
    // Just the name is set here and the slot is still null, so the dialog must read the file
    // itself before it can show a summary.
    ChooseName("Named");
    Run({ExpectSummary("Name is “n” "), ExpectEnabled(kFFDelete, true), Click(1)}, kSavedFilterDialogID, true);
    EXPECT_EQ(Name(), "Named");
    ASSERT_NE(saved_, nullptr);
    EXPECT_EQ(TextOfParm(saved_), "n");
}

TEST_F(FilterFindDialog, AShippedFilterIsNeverWrittenNorDeleted) {
    Ship("Shipped", NameIs("s"));
    const std::string shipped = dir_ / "ship/quorvane/filters/Shipped";
    const std::string before = FileBytes(shipped);
    ChooseName("Shipped");
    ASSERT_TRUE(ReadFilterFromDisk(&saved_, name_));
    Run({
        Click(kFFDelete),   // alert 66, Delete: refused
        ExpectEnabled(kFFDelete, true),
        ExpectSummary("Name is “s” "),
        Click(kFFEdit),
        [](tb::DialogRef d) { tb::DialogTestClickListRow(d, kFEList, 0, false, false, false); },
        Click(kFEDelete),
        Click(1),           // the write is refused: the untitled filter
        ExpectEnabled(kFFDelete, false),
        Click(2),
    });
    // Alert 66 asks about deleting and gets the default answer 1. The first alert 9 reports the
    // refused deletion, the second the refused write after the edit.
    EXPECT_EQ(alerts_, (std::vector<int16_t>{66, 9, 9}));
    EXPECT_EQ(FileBytes(shipped), before);
    EXPECT_TRUE(FilesIn(UserFolder()).empty()) << "no copy of the user's hides it";
    EXPECT_EQ(Name(), "");
}

TEST_F(FilterFindDialog, OKWithTheFilterOnAndNoFilterBeepsAndStays) {
    const uint32_t beeps = tb::SysBeepCount();
    flags_.list = 1;
    const bool ok = Run({
        ExpectSummary("No filter"),
        Click(1),
        [beeps](tb::DialogRef) { EXPECT_EQ(tb::SysBeepCount(), beeps + 1); },
        Choose(kFFResultPopup, 1),
        Click(2),
    });
    EXPECT_FALSE(ok);
    EXPECT_EQ(flags_.list, 0) << "the choices are written on Cancel too";
    EXPECT_EQ(flags_.findAll, 0);
}

TEST_F(FilterFindDialog, NewReplacesAnExistingFilterOnlyWhenAskedAndDeleteReturnsToTheUntitledOne) {
    Save("Old", NameIs("old"));
    untitled_ = NameIs("u");
    answers_ = {1, 1};   // alert 65: Replace; alert 66: Delete
    const bool ok = Run({
        // Cancelling New keeps the filter that was current.
        Click(kFFNew),
        Text(4, "Other"),
        Click(1),
        Click(kFENew),
        Text(RowItem(1, kSDValueField), "x"),
        Click(1),
        Click(2),
        ExpectSummary("Name is “u” "),
        // New under an existing name, replaced when alert 65 says so.
        Click(kFFNew),
        Text(4, "Old"),
        Click(1),
        Click(kFENew),
        Text(RowItem(1, kSDValueField), "new"),
        Click(1),
        Click(1),
        ExpectSummary("Name contains “new” "),
        ExpectEnabled(kFFDelete, true),
        [this](tb::DialogRef) {
            ParmHandle back = nullptr;
            tb::Str255 buf;
            ASSERT_TRUE(ReadFilterFromDisk(&back, P("Old", buf)));
            EXPECT_EQ(BuildFilterString(back), "Name contains “new” ");
            DisposeFilter(back);
        },
        // The untitled slot made the new tree: it stays there as the untitled filter.
        Choose(kFFFilterPopup, 1),
        ExpectSummary("Name contains “new” "),
        Choose(kFFFilterPopup, 3),
        Click(kFFDelete),
        ExpectSummary("Name contains “new” "),
        ExpectEnabled(kFFDelete, false),
        [this](tb::DialogRef d) {
            EXPECT_EQ(tb::GetDialogItemValue(d, kFFFilterPopup), 1);
            EXPECT_EQ(PopupEntries(d), (std::vector<std::string>{"Untitled filter", "-"}));
        },
        Click(1),
    });
    EXPECT_TRUE(ok);
    EXPECT_EQ(alerts_, (std::vector<int16_t>{65, 66}));
    EXPECT_EQ(messages_, (std::vector<std::string>{"“Old” already exists.", "Delete the filter “Old”?"}));
    EXPECT_TRUE(FilesIn(UserFolder()).empty());
    EXPECT_EQ(Name(), "");
    EXPECT_EQ(saved_, nullptr);
}

TEST_F(FilterFindDialog, SavedFiltersOnlyWithNoFilterFilesAcceptsOKWithoutAFilter) {
    const bool ok = Run(
        {
            [this](tb::DialogRef d) { EXPECT_TRUE(PopupEntries(d).empty()); },
            ExpectSummary("No filter"),
            ExpectEnabled(kFFDelete, false),
            Click(1),
        },
        kSavedFilterDialogID, true);
    EXPECT_TRUE(ok);
    EXPECT_EQ(Name(), "");
    EXPECT_EQ(saved_, nullptr);
}
