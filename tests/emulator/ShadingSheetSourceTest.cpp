// The white shading sheet: white between dark borders on the left and the
// right, and the column streaks injected into it where they were put, on the
// side they were put on, in colour, grey and line art.
#include "emulator/ShadingSheetSource.h"

#include <gtest/gtest.h>

#include "PageImage.h"

namespace shading_sheet_source_test {
namespace {

using emu::ShadingSheetSource;

// The mean level of each column over the page (grey or luminance).
std::vector<double> ColumnMeans(const PageImage& page) {
    std::vector<double> means(page.Width(), 0);
    for (std::uint32_t y = 0; y < page.lines; ++y)
        for (std::uint32_t x = 0; x < page.Width(); ++x) means[x] += page.Level(x, y);
    for (double& m : means) m /= page.lines;
    return means;
}

PageImage Scan(ShadingSheetSource& sheet, std::uint8_t side, std::uint16_t dpi, std::uint8_t bits) {
    // The window of a colour sheet scan: 10,752 wide, 14,030 long.
    const auto window = MakeWindow(side, dpi, 10752, 14030, bits);
    const auto page = sheet.StartPage(window, {});
    return PageImage::Of(*page, window);
}

TEST(ShadingSheetSource, WhiteBetweenDarkBordersWithStreaksWhereInjected) {
    ShadingSheetSource sheet;
    sheet.streaks = {
        {.side = 0, .column = 2000, .width = 3, .level = -90},   // dust on the front: darker
        {.side = 1, .column = 3000, .width = 1, .level = 15},    // a bright element on the back
        {.side = -1, .column = 4200, .width = 2, .level = -40},  // on both
    };
    const struct {
        std::uint16_t dpi;
        std::uint8_t bits;
    } cases[] = {{400, 24}, {600, 8}, {300, 24}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dpi << " dpi, " << int(c.bits) << " bits");
        const PageImage front = Scan(sheet, 0x00, c.dpi, c.bits);
        const PageImage back = Scan(sheet, 0x80, c.dpi, c.bits);
        EXPECT_EQ(front.lines, 14030u * c.dpi / 1200);
        const auto means = ColumnMeans(front);
        const auto backMeans = ColumnMeans(back);
        const std::uint32_t width = front.Width();
        const auto border = static_cast<std::uint32_t>(8 * c.dpi / 25.4 + 0.5);
        // Dark up to the border, white from it on, on both edges.
        EXPECT_LT(means[0], 40);
        EXPECT_LT(means[border - 1], 40);
        EXPECT_GT(means[border], 220);
        EXPECT_GT(means[width - 1 - border], 220);
        EXPECT_LT(means[width - border], 40);
        EXPECT_LT(means[width - 1], 40);
        // A streak covers its elements at 600 dpi, scaled to the resolution.
        const auto at = [&](int column600) { return static_cast<std::uint32_t>(column600 * c.dpi / 600); };
        const double white = means[at(1000)];
        EXPECT_NEAR(means[at(2000)], white - 90, 1.5);
        EXPECT_NEAR(means[at(2003) - 1], white - 90, 1.5);
        EXPECT_NEAR(means[at(2003) + 1], white, 0.5);
        EXPECT_NEAR(backMeans[at(2000)], white, 0.5) << "a front streak stays off the back";
        EXPECT_NEAR(backMeans[at(3000)], std::min(255.0, white + 15), 1.5);
        EXPECT_NEAR(means[at(3000)], white, 0.5);
        EXPECT_NEAR(means[at(4200)], white - 40, 1.5);
        EXPECT_NEAR(backMeans[at(4200)], white - 40, 1.5);
    }
    Scan(sheet, 0x00, 200, 24).SavePng("shading-sheet-front-200dpi");
}

TEST(ShadingSheetSource, LineArtShowsTheBordersBlackAndTheSheetWhite) {
    ShadingSheetSource sheet;
    const PageImage page = Scan(sheet, 0x00, 400, 1);
    const std::uint32_t border = static_cast<std::uint32_t>(8 * 400 / 25.4 + 0.5);
    for (std::uint32_t y : {0u, page.lines / 2, page.lines - 1}) {
        EXPECT_TRUE(page.Black(0, y));
        EXPECT_TRUE(page.Black(border - 1, y));
        EXPECT_FALSE(page.Black(border, y));
        EXPECT_FALSE(page.Black(page.Width() / 2, y));
        EXPECT_TRUE(page.Black(page.Width() - 1, y));
    }
}

}  // namespace

}  // namespace shading_sheet_source_test
