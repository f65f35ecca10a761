// Label text drawn into bitmaps: the four directions, cutting, condensing,
// the faces drawing has of its own and the icon after the text.
#include "Sources/LabelEditorWindow/labelEditorText.h"

#include <gtest/gtest.h>

#include <string>

#include "Sources/Drawing/drawData.h"
#include "Toolbox/Text.h"
#include "tests/support/BitmapInk.h"
#include "tests/support/LabelItems.h"

using namespace qvtest;

namespace {

constexpr int kW = 240, kH = 240;

struct Drawn {
    tb::CGContextRef c = nullptr;
    Ink ink;
    ~Drawn() { tb::CGContextRelease(c); }
};

void DrawText(Drawn& out, const std::string& text, uint8_t direction, tb::Rect box, uint8_t style = 0,
              uint16_t options = 0, tb::IconRef icon = nullptr) {
    LabelTemplateItem item = MakeItem(kLabelText, box);
    item.textSize = 14;
    item.textDirection = direction;
    item.textStyle = style;
    tb::Str255 p;
    tb::UTF8ToPStr(text, p, sizeof p);
    out.c = tb::CGBitmapContextCreate(kW, kH);
    LEDrawMultiLineStringWithAppendedIconInContext(out.c, nullptr, item, p, icon, icon ? 16 : 0, box, options);
    out.ink = InkOf(out.c, kW, kH);
}

}  // namespace

TEST(LabelText, TheFourDirectionsTurnTheTextInItsBox) {
    const tb::Rect box{20, 20, 220, 220};
    struct Case {
        uint8_t direction;
        bool tall;
    };
    Drawn normal;
    DrawText(normal, "Labels", 1, box);
    ASSERT_TRUE(normal.ink.any());
    EXPECT_GT(normal.ink.width(), normal.ink.height());
    EXPECT_LT(normal.ink.top, 40);  // top-aligned
    EXPECT_LT(normal.ink.left, 30);
    for (const Case& k : {Case{2, true}, Case{3, false}, Case{4, true}}) {
        SCOPED_TRACE("direction " + std::to_string(k.direction));
        Drawn turned;
        DrawText(turned, "Labels", k.direction, box);
        ASSERT_TRUE(turned.ink.any());
        EXPECT_EQ(turned.ink.height() > turned.ink.width(), k.tall);
        EXPECT_GE(turned.ink.top, 20);
        EXPECT_LE(turned.ink.bottom, 219);
        EXPECT_GE(turned.ink.left, 20);
        EXPECT_LE(turned.ink.right, 219);
        // The length of the text runs along its direction.
        EXPECT_NEAR(k.tall ? turned.ink.height() : turned.ink.width(), normal.ink.width(), 2);
    }
    Drawn down, up, upsideDown;
    DrawText(down, "Labels", 2, box);
    DrawText(up, "Labels", 4, box);
    DrawText(upsideDown, "Labels", 3, box);
    // Reading downward the text's top faces the right edge; reading upward, the left.
    EXPECT_GT(down.ink.right, 200);
    EXPECT_LT(down.ink.top, 40);
    EXPECT_LT(up.ink.left, 40);
    EXPECT_GT(up.ink.bottom, 200);
    // Upside down, a top-aligned text stands at the bottom, from the right.
    EXPECT_GT(upsideDown.ink.bottom, 200);
    EXPECT_GT(upsideDown.ink.right, 200);
}

TEST(LabelText, CuttingCondensingFacesAndTheIcon) {
    const tb::Rect narrow{20, 20, 60, 120};
    const std::string text = "A name far too long for its line";
    Drawn lines, cut;
    DrawText(lines, text, 1, narrow);
    DrawText(cut, text, 1, narrow, 0, kLTOneLine);
    EXPECT_GT(lines.ink.height(), 20);  // wrapped onto further lines
    EXPECT_LT(cut.ink.height(), 20);    // one line, ended with the ellipsis
    EXPECT_LE(cut.ink.right, 119);
    const tb::TextStyle style = LETextStyleForItem(MakeItem(kLabelText, narrow), 0);
    tb::Str255 p;
    tb::UTF8ToPStr(text, p, sizeof p);
    EXPECT_TRUE(tb::MeasureTextInBox(p + 1, p[0], style, 100, true).truncated);
    EXPECT_FALSE(tb::MeasureTextInBox(p + 1, 6, style, 100, true).truncated);

    // Condensing only what would be cut.
    Drawn condensed, shortPlain, shortCondensed;
    DrawText(condensed, text, 1, narrow, 0, kLTOneLine | kLTCondenseWhenCut);
    EXPECT_TRUE(PixelsDiffer(cut.c, condensed.c, kW, kH));
    DrawText(shortPlain, "Short", 1, narrow, 0, kLTOneLine);
    DrawText(shortCondensed, "Short", 1, narrow, 0, kLTOneLine | kLTCondenseWhenCut);
    EXPECT_FALSE(PixelsDiffer(shortPlain.c, shortCondensed.c, kW, kH));

    // Outline and shadow are faces of their own.
    const tb::Rect wide{20, 20, 80, 220};
    Drawn plain, outline, shadow, extended, underlined;
    DrawText(plain, "Outline", 1, wide);
    DrawText(outline, "Outline", 1, wide, kLabelOutline);
    DrawText(shadow, "Outline", 1, wide, kLabelShadow);
    DrawText(extended, "Outline", 1, wide, kLabelExtend);
    DrawText(underlined, "Outline", 1, wide, 0, kLTUnderline);
    EXPECT_TRUE(PixelsDiffer(plain.c, outline.c, kW, kH));
    EXPECT_TRUE(PixelsDiffer(outline.c, shadow.c, kW, kH));
    EXPECT_GE(shadow.ink.right, outline.ink.right);
    EXPECT_GT(extended.ink.width(), plain.ink.width());
    EXPECT_GT(underlined.ink.bottom, plain.ink.bottom);

    // The icon follows the text.
    DDLoadListIcons();
    ASSERT_NE(g_lockIcon, nullptr);
    Drawn withIcon;
    DrawText(withIcon, "Outline", 1, wide, 0, 0, g_lockIcon);
    EXPECT_GT(withIcon.ink.right, plain.ink.right + 8);
    EXPECT_LE(withIcon.ink.right, plain.ink.right + 20);
}
