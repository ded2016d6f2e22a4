// Fonts from whatever LOGFONTA record a caller gives, the extremes included.
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "platform/ui/Font.h"
#include "platform/ui/Gdi.h"

namespace font_test {
namespace {

// Height and width of "Wide" in the font, measured on the screen.
CSize Measure(int height, int width) {
    CFont font;
    EXPECT_TRUE(font.CreateFontA(height, width, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0,
                                 "DejaVu Sans"));
    CClientDC screen(nullptr);
    screen.SelectObject(&font);
    TEXTMETRICA metrics{};
    EXPECT_TRUE(screen.GetTextMetrics(&metrics));
    const CSize extent = screen.GetTextExtent("Wide");
    EXPECT_EQ(extent.cy, metrics.tmHeight);
    return extent;
}

TEST(FontTest, ExtremeSizesGiveTheLargestFontNotAWrappedOne) {
    // A huge request must not come out tiny or negative after its sign is
    // taken or it is scaled: it is at least as large as a large sane font.
    const CSize large = Measure(-1000, 0);
    struct Case {
        const char* name;
        int height;
        int width;
    };
    const std::vector<Case> cases = {
        {"INT_MIN height", INT_MIN, 0},
        {"INT_MIN + 1 height", INT_MIN + 1, 0},
        {"INT_MAX cell height", INT_MAX, 0},
        {"INT_MIN height, INT_MAX width", INT_MIN, INT_MAX},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CSize size = Measure(c.height, c.width);
        EXPECT_GE(size.cy, large.cy);
        EXPECT_GE(size.cx, large.cx);
    }
    // Both ends of the range give the same, largest font.
    EXPECT_EQ(Measure(INT_MIN, 0), Measure(-INT_MAX, 0));
}

TEST(FontTest, HugeWidthStretchesInsteadOfOverflowing) {
    const CSize natural = Measure(-20, 0);
    const CSize stretched = Measure(-20, INT_MAX);
    EXPECT_EQ(stretched.cy, natural.cy);
    EXPECT_GT(stretched.cx, natural.cx);
}

}  // namespace

}  // namespace font_test
