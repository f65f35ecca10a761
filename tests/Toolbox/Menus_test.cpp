// The menu model: menus from the bundle, plain item texts, enabling, command
// keys matched from the model, and choices that only queue a record.
#include "Toolbox/Menus.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace tb;

std::string Text(MenuRef m, MenuItemIndex i) {
    unsigned char t[256];
    GetMenuItemText(m, i, t);
    return std::string(reinterpret_cast<char*>(t + 1), t[0]);
}

EventRecord Key(char c, uint16_t modifiers) {
    EventRecord r;
    r.what = keyDown;
    r.message = uint8_t(c);
    r.modifiers = modifiers;
    return r;
}

TEST(Menus, BundleMenusCarryTheirItemsAndKeys) {
    MenuRef file = GetMenu(401);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(GetMenu(401), file);  // made once
    EXPECT_GE(CountMenuItems(file), 12);
    EXPECT_EQ(Text(file, 1), "New Catalog");
    EXPECT_TRUE(IsMenuItemSeparator(file, 3));
    EXPECT_EQ(GetItemCmd(file, 5), 'S');
    EXPECT_EQ(GetMenuItemModifiers(file, 6), kMenuShiftModifier);
    MenuRef app = GetMenu(400);
    MenuRef found = nullptr;
    MenuItemIndex item = 0;
    ASSERT_EQ(GetIndMenuItemWithCommandID(app, FourCC("pref"), 1, &found, &item), noErr);
    EXPECT_EQ(item, 3);
    EXPECT_EQ(GetMenuItemHierarchicalID(found, item), 120);
    EXPECT_EQ(GetMenu(9999), nullptr);
}

TEST(Menus, CommandKeysAreMatchedFromTheModel) {
    // A menu of our own, so that the application's bar stays as it is.
    MenuRef m = NewMenu(31001, reinterpret_cast<const unsigned char*>("\x04Keys"));
    ASSERT_NE(m, nullptr);
    for (const char* text : {"\x04Open", "\x04Save", "\x07Save As"}) AppendMenuItemText(m, reinterpret_cast<const unsigned char*>(text));
    // Keys the application's menus leave free.
    SetItemCmd(m, 1, 'j');
    SetItemCmd(m, 2, 'U');
    SetItemCmd(m, 3, 'U');
    SetMenuItemModifiers(m, 3, kMenuShiftModifier);
    const int32_t base = 31001 << 16;
    InsertMenu(m, 0);
    struct Case {
        char key;
        uint16_t modifiers;
        int32_t result;
    };
    const Case cases[] = {
        {'u', cmdKey, base | 2},             // Save
        {'U', cmdKey | shiftKey, base | 3},  // Save As asks for Shift
        {'j', cmdKey | shiftKey, base | 1},  // Open answers with Shift held too
        {'u', 0, 0},                         // no Command: not a menu key
        {'y', cmdKey, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(MenuEvent(Key(c.key, c.modifiers)), c.result) << c.key;
    DisableMenuItem(m, 2);
    EXPECT_EQ(MenuEvent(Key('u', cmdKey)), 0);
    EnableMenuItem(m, 2);
    DisableMenuItem(m, 0);  // the whole menu
    EXPECT_EQ(MenuEvent(Key('u', cmdKey)), 0);
    EnableMenuItem(m, 0);
    DeleteMenu(31001);
    EXPECT_EQ(MenuEvent(Key('j', cmdKey)), 0);  // only the bar's menus answer
}

TEST(Menus, ItemsAreEditedLiterallyAndChoicesOnlyQueue) {
    MenuRef m = NewMenu(31000, reinterpret_cast<const unsigned char*>("\x04Test"));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(NewMenu(31000, reinterpret_cast<const unsigned char*>("\x01x")), nullptr);
    const unsigned char name[] = "\x0A(-a_b <i>/";  // menu metacharacters and markup stay text
    AppendMenuItemText(m, name);
    AppendMenuSeparator(m);
    AppendMenuItemText(m, reinterpret_cast<const unsigned char*>("\x01z"));
    InsertMenuItemText(m, reinterpret_cast<const unsigned char*>("\x03top"), 0);
    EXPECT_EQ(CountMenuItems(m), 4);
    EXPECT_EQ(Text(m, 1), "top");
    EXPECT_EQ(Text(m, 2), "(-a_b <i>/");
    EXPECT_FALSE(IsMenuItemSeparator(m, 2));
    CheckMenuItem(m, 2, true);
    EXPECT_EQ(GetItemMark(m, 2), checkMark);
    DeleteMenuItems(m, 3, 5);  // fewer remain than asked for
    EXPECT_EQ(CountMenuItems(m), 2);

    FlushEvents(everyEvent);
    EXPECT_TRUE(ChooseMenuItem(31000, 2, shiftKey));
    EventRecord e;
    ASSERT_TRUE(WaitNextEvent(menuChoiceMask, e, 0));
    EXPECT_EQ(e.message, (uintptr_t(31000) << 16) | 2);
    EXPECT_EQ(e.modifiers, shiftKey);
    DisableMenuItem(m, 2);
    EXPECT_FALSE(ChooseMenuItem(31000, 2, 0));
    EXPECT_FALSE(EventAvail(everyEvent, e));
}

}  // namespace
