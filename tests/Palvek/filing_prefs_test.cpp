#include "Sources/Palvek/filing_prefs.h"

#include <gtest/gtest.h>

TEST(PreferenceDefaults, DefaultColumnsAreNameSizeKindModifiedWithTheirFrames) {
    SetDefaultPreferences();
    struct Case { int16_t kind, left, right; };
    const Case cases[] = {{kColumnName, 5, 245}, {kColumnSize, 255, 305}, {kColumnKind, 315, 445},
                          {kColumnModified, 455, 555}};
    for (int slot = 0; slot < 4; ++slot) {
        const ColumnHeader& h = gDefaultCHeaders[slot];
        EXPECT_EQ(h.inUse, 1);
        EXPECT_EQ(h.kind, cases[slot].kind);
        EXPECT_EQ(h.headerNumber, cases[slot].kind + 1);
        EXPECT_EQ(h.frame.left, cases[slot].left);
        EXPECT_EQ(h.frame.right, cases[slot].right);
        EXPECT_EQ(h.frame.top, 1);
        EXPECT_EQ(h.frame.bottom, 16);
    }
    EXPECT_EQ(gDefaultCHeaders[4].inUse, 0);
}

TEST(PreferenceDefaults, FlagsFollowTheAppearance) {
    gHaveAqua = true;
    SetDefaultPreferences();
    EXPECT_EQ(gPrefFlags, 0x02080000u);
    EXPECT_EQ(gScanFlags, 0x7AF0C000u);
    gHaveAqua = false;
    SetDefaultPreferences();
    EXPECT_EQ(gPrefFlags, 0x02000000u);
    EXPECT_EQ(gStatusHeight, 50);
    gHaveAqua = true;
    SetDefaultPreferences();
    EXPECT_EQ(gStatusHeight, 46);
}
