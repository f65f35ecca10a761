// The menu model: menus from the bundle, plain item texts, enabling, command
// keys matched from the model, choices that only queue a record, item icons,
// and popup menus driven by posted keys and clicks.
#include "Toolbox/Menus.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Toolbox/Windows.h"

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

const unsigned char* P(const char* pascal) { return reinterpret_cast<const unsigned char*>(pascal); }

TEST(Menus, ItemIconsAreHeldByTheItem) {
    MenuRef m = NewMenu(31020, P("\x05Icons"));
    ASSERT_NE(m, nullptr);
    AppendMenuItemText(m, P("\x04" "Disk"));
    AppendMenuItemText(m, P("\x06" "Folder"));
    IconRef folder = GetIconRef(FourCC("macs"), FourCC("fldr"));
    ASSERT_NE(folder, nullptr);
    EXPECT_EQ(SetMenuItemIconHandle(m, 2, kMenuIconRefType, folder), noErr);
    ReleaseIconRef(folder);  // the item keeps its own reference
    uint8_t type = 0xFF;
    IconRef shown = nullptr;
    ASSERT_EQ(GetMenuItemIconHandle(m, 2, &type, &shown), noErr);
    EXPECT_EQ(type, kMenuIconRefType);
    EXPECT_EQ(shown, folder);
    // Items inserted before it move the icon along with the item.
    InsertMenuItemText(m, P("\x03Top"), 0);
    ASSERT_EQ(GetMenuItemIconHandle(m, 3, &type, &shown), noErr);
    EXPECT_EQ(shown, folder);
    ASSERT_EQ(GetMenuItemIconHandle(m, 1, &type, &shown), noErr);
    EXPECT_EQ(type, kMenuNoIcon);
    EXPECT_EQ(shown, nullptr);
    EXPECT_EQ(SetMenuItemIconHandle(m, 3, kMenuNoIcon, nullptr), noErr);
    ASSERT_EQ(GetMenuItemIconHandle(m, 3, &type, &shown), noErr);
    EXPECT_EQ(shown, nullptr);
    EXPECT_EQ(SetMenuItemIconHandle(m, 9, kMenuNoIcon, nullptr), paramErr);     // no such item
    EXPECT_EQ(SetMenuItemIconHandle(m, 1, kMenuIconRefType, nullptr), paramErr);  // no icon
    EXPECT_EQ(SetMenuItemIconHandle(m, 1, 3, folder), paramErr);                  // unknown kind
    EXPECT_EQ(GetMenuItemIconHandle(m, 9, &type, &shown), paramErr);
}

// A popup of "One", "Two" (disabled), a separator, "Three" (an icon) and
// "More" with a submenu of "Sub A" and "Sub B", over a window of ours.
class PopupMenus : public ::testing::Test {
protected:
    static constexpr MenuID kMenu = 31030, kSub = 31031;

    void SetUp() override {
        Rect r{200, 200, 400, 500};
        if (CreateNewWindow(kDocumentWindowClass, kWindowStandardDocumentAttributes, r, &window_) != noErr)
            GTEST_SKIP() << "no display";
        ShowWindow(window_);
        menu_ = GetMenuHandle(kMenu);
        if (!menu_) {
            menu_ = NewMenu(kMenu, P("\x05Popup"));
            for (const char* t : {"\x03One", "\x03Two"}) AppendMenuItemText(menu_, P(t));
            AppendMenuSeparator(menu_);
            AppendMenuItemText(menu_, P("\x05Three"));
            AppendMenuItemText(menu_, P("\x04More"));
            MenuRef sub = NewMenu(kSub, P("\x03Sub"));
            for (const char* t : {"\x05Sub A", "\x05Sub B"}) AppendMenuItemText(sub, P(t));
            InsertMenu(sub, kInsertHierarchicalMenu);
            SetMenuItemHierarchicalID(menu_, 5, kSub);
            IconRef icon = GetIconRef(FourCC("macs"), FourCC("hdsk"));
            SetMenuItemIconHandle(menu_, 4, kMenuIconRefType, icon);
            ReleaseIconRef(icon);
        }
        DisableMenuItem(menu_, 2);
        FlushEvents(everyEvent);
    }
    void TearDown() override {
        FlushEvents(everyEvent);
        if (window_) DisposeWindow(window_);
    }

    static void PostKey(uint8_t c, uint16_t modifiers = 0) {
        EventRecord r;
        r.what = keyDown;
        r.message = c;
        r.modifiers = modifiers;
        PostEventRecord(r);
    }

    WindowRef window_ = nullptr;
    MenuRef menu_ = nullptr;
};

TEST_F(PopupMenus, PostedKeysChooseItemsOfTheMenuAndItsSubmenu) {
    const uint8_t down = kDownArrowCharCode, up = kUpArrowCharCode, right = kRightArrowCharCode,
                  left = kLeftArrowCharCode, ret = kReturnCharCode, enter = kEnterCharCode;
    struct Case {
        const char* what;
        std::vector<uint8_t> keys;
        MenuItemIndex popUpItem;
        int32_t result;
    };
    const Case cases[] = {
        {"first item", {down, ret}, 0, (kMenu << 16) | 1},
        {"the disabled item and the separator are skipped", {down, down, enter}, 0, (kMenu << 16) | 4},
        {"up from nothing wraps to the last item", {up, up, ret}, 0, (kMenu << 16) | 4},
        {"down wraps round to the first", {down, down, down, down, ret}, 0, (kMenu << 16) | 1},
        {"a submenu item answers with the submenu's number", {up, right, down, ret}, 0, (kSub << 16) | 2},
        {"Return on a submenu's item opens it", {up, ret, ret}, 0, (kSub << 16) | 1},
        {"left closes the submenu again", {up, right, left, up, ret}, 0, (kMenu << 16) | 4},
        {"the item asked for starts highlighted", {ret}, 4, (kMenu << 16) | 4},
        {"a disabled item asked for is not highlighted", {ret, down, ret}, 2, (kMenu << 16) | 1},
        {"Esc dismisses", {down}, 0, 0},
    };
    for (const Case& c : cases) {
        for (uint8_t k : c.keys) PostKey(k);
        PostKey(kEscapeCharCode);  // ends the wait should the keys not choose
        EXPECT_EQ(PopUpMenuSelect(menu_, 250, 260, c.popUpItem), c.result) << c.what;
        FlushEvents(everyEvent);
    }
}

TEST_F(PopupMenus, DismissalsAnswerZeroAndQueueNothing) {
    PostKey('.', cmdKey);
    EXPECT_EQ(PopUpMenuSelect(menu_, 250, 260), 0);
    // A click far from the menu dismisses it.
    EventRecord click;
    click.what = mouseDown;
    click.where = Point{5, 5};
    PostEventRecord(click);
    EXPECT_EQ(PopUpMenuSelect(menu_, 600, 700), 0);
    // Return with nothing highlighted chooses nothing; a disabled menu item is never chosen.
    PostKey(kReturnCharCode);
    PostKey(kEscapeCharCode);
    EXPECT_EQ(PopUpMenuSelect(menu_, 250, 260), 0);
    EventRecord e;
    EXPECT_FALSE(EventAvail(everyEvent, e)) << "a popup queues no menu choice";
    EXPECT_EQ(PopUpMenuSelect(nullptr, 250, 260), 0);
}

}  // namespace
