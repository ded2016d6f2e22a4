// The adjustment chart as the emulated scanner draws it: its lines where
// the chart's geometry puts them at every resolution and pixel format, moved
// by a placement error, and brought back by the adjustment values that
// correct that error.
#include "emulator/TestChartSource.h"

#include <gtest/gtest.h>

#include <cmath>

#include "PageImage.h"

namespace test_chart_source_test {
namespace {

using emu::ChartPlacement;
using emu::ScanConditions;
using emu::TestChartSource;

// A feeder window as wide as the chart (1/1200 inch) and longer than it.
constexpr std::uint32_t kChartWidthUnits = 9921;
constexpr std::uint32_t kWindowLength = 15435;

// Where the analysis finds the chart's lines on a page.
struct Found {
    std::optional<std::uint32_t> top, bottom, bottomEdge, left, right, topAtX1, topAtX2;
};

Found Search(const PageImage& page, int dpi) {
    const auto P = [dpi](int tenths) { return ChartPixels(tenths, dpi); };
    const emu::ChartGeometry g;
    Found f;
    const std::uint32_t mx1 = P(g.paperWidth / 2 - 20), mx2 = P(g.paperWidth / 2 + 20);
    f.top = page.RowFromTop(mx1, P(g.topLineY - 80), mx2, P(g.topLineY + 80));
    f.bottom = page.RowFromTop(mx1, P(g.bottomLineY - 80), mx2, P(g.bottomLineY + 80));
    f.bottomEdge = page.RowFromBottom(mx1, P(g.topLineY - 80), mx2, P(g.bottomLineY + 80));
    const std::uint32_t ax1 = P(g.leftLineX - 80), ay1 = P(g.leftLineY1 + 80);
    const std::uint32_t ax2 = P(g.rightLineX + 80), ay2 = P(g.leftLineY2 - 80);
    f.left = page.ColumnFromLeft(ax1, ay1, ax2, ay2);
    f.right = page.ColumnFromRight(ax1, ay1, ax2, ay2);
    f.topAtX1 = page.RowFromTop(P(g.topLineX1 - 20), P(g.topLineY - 80), P(g.topLineX1 + 20), P(g.topLineY + 120));
    f.topAtX2 = page.RowFromTop(P(g.topLineX2 - 20), P(g.topLineY - 80), P(g.topLineX2 + 20), P(g.topLineY + 120));
    return f;
}

// A found position within a pixel of the expected one (mm at `dpi`).
void ExpectNear(const std::optional<std::uint32_t>& found, double expectedMm, int dpi, const char* what) {
    ASSERT_TRUE(found.has_value()) << what;
    EXPECT_NEAR(*found, expectedMm * dpi / 25.4, 1.0) << what;
}

PageImage Render(TestChartSource& chart, const emu::ScanWindow& window, const ScanConditions& conditions = {}) {
    const auto page = chart.StartPage(window, conditions);
    return PageImage::Of(*page, window);
}

TEST(TestChartSource, LinesLieWhereTheGeometrySaysAtEveryResolutionAndFormat) {
    const struct {
        int dpi;
        std::uint8_t bits;
    } cases[] = {{200, 1}, {300, 8}, {400, 1}, {400, 24}, {600, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dpi << " dpi, " << int(c.bits) << " bits");
        TestChartSource chart;
        const auto window = MakeWindow(0, static_cast<std::uint16_t>(c.dpi), kChartWidthUnits, kWindowLength, c.bits);
        const PageImage page = Render(chart, window);
        // The page ends with the sheet, not with the window.
        EXPECT_NEAR(page.lines, 297.0 * c.dpi / 25.4, 1.0);
        EXPECT_LT(page.lines, window.Lines());
        const Found f = Search(page, c.dpi);
        ExpectNear(f.top, 30, c.dpi, "top line");
        ExpectNear(f.bottom, 248, c.dpi, "bottom line");
        ExpectNear(f.left, 25, c.dpi, "left line");
        ExpectNear(f.right, 185, c.dpi, "right line");
        ExpectNear(f.topAtX1, 30, c.dpi, "top line at the first probe");
        ExpectNear(f.topAtX2, 30, c.dpi, "top line at the second probe");
        // The bottom line is 0.4 mm thick: its lower edge lies 0.2 mm below it.
        ExpectNear(f.bottomEdge, 248.2, c.dpi, "bottom line's lower edge");

        // Nothing else is black in the side lines' band: every fully black
        // column there belongs to one of the two side lines.
        const auto P = [&](int tenths) { return ChartPixels(tenths, c.dpi); };
        const int lineHalf = int(P(4) / 2) + 1;
        ASSERT_TRUE(f.left && f.right);
        for (std::uint32_t x = P(170); x <= P(1930); ++x) {
            bool black = true;
            for (std::uint32_t y = P(180); y <= P(220) && black; ++y) black = page.Black(x, y);
            const bool nearLine =
                std::abs(int(x) - int(*f.left)) <= lineHalf || std::abs(int(x) - int(*f.right)) <= lineHalf;
            if (black) {
                ASSERT_TRUE(nearLine) << "column " << x;
            }
        }
        // Grey and colour lines are pure black on pure white.
        if (c.bits != 1) {
            for (std::uint32_t x = 0; x < page.Width(); x += 7) {
                const std::uint8_t level = page.Level(x, *f.top);
                ASSERT_TRUE(level == 0 || level == 255) << x;
            }
        }
    }
    TestChartSource chart;
    Render(chart, MakeWindow(0, 200, kChartWidthUnits, kWindowLength, 1)).SavePng("chart-200dpi");
}

TEST(TestChartSource, PlacementErrorsMoveAndStretchTheLines) {
    constexpr int kDpi = 400;
    const struct {
        const char* name;
        ChartPlacement placement;
        double top, bottom, left, right, pageMm;  // where the lines and the page's end now lie, mm
    } cases[] = {
        {"right and up", {.offsetXmm = 1.5, .offsetYmm = -2}, 28, 246, 26.5, 186.5, 295},
        {"longer", {.scaleY = 1.01}, 30.3, 250.48, 25, 185, 299.97},
        {"narrower", {.scaleX = 0.99}, 30, 248, 25.8, 184.2, 297},
        {"read past the end", {.overrunMm = 3}, 30, 248, 25, 185, 300},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestChartSource chart;
        chart.front = c.placement;
        const PageImage page = Render(chart, MakeWindow(0, kDpi, kChartWidthUnits, kWindowLength, 1));
        const Found f = Search(page, kDpi);
        ExpectNear(f.top, c.top, kDpi, "top line");
        ExpectNear(f.bottom, c.bottom, kDpi, "bottom line");
        ExpectNear(f.left, c.left, kDpi, "left line");
        ExpectNear(f.right, c.right, kDpi, "right line");
        EXPECT_NEAR(page.lines, c.pageMm * kDpi / 25.4, 1.0);
    }
}

TEST(TestChartSource, SkewTurnsTheChartAboutItsCentre) {
    constexpr int kDpi = 400;
    TestChartSource chart;
    chart.front.skewDegrees = 0.4;
    const PageImage page = Render(chart, MakeWindow(0, kDpi, kChartWidthUnits, kWindowLength, 1));
    page.SavePng("chart-skewed-0.4deg");
    const Found f = Search(page, kDpi);
    ASSERT_TRUE(f.topAtX1 && f.topAtX2 && f.top);
    // Clockwise: the top line falls to the right, by sin(0.4 deg) x 50 mm
    // between the probes; at the sheet's middle column it stays.
    const double drop = std::sin(0.4 * 3.14159265358979 / 180) * 50 * kDpi / 25.4;
    EXPECT_NEAR(double(*f.topAtX2) - double(*f.topAtX1), drop, 1.0);
    ExpectNear(f.top, 30, kDpi, "top line at the middle");
    // The side lines' band lies 128.5 mm above the centre: turned right.
    const double shift = std::sin(0.4 * 3.14159265358979 / 180) * 128.5;
    ExpectNear(f.left, 25 + shift, kDpi, "left line");
}

// Codes 42 and 43 straighten the sheet they read: the same turn shows on
// the other models' pages, not on theirs.
TEST(TestChartSource, Codes42And43DeliverASkewedSheetStraightened) {
    constexpr int kDpi = 300;
    TestChartSource chart;
    chart.front = {.offsetXmm = 1, .skewDegrees = 0.4};
    const double drop = std::sin(0.4 * 3.14159265358979 / 180) * 50 * kDpi / 25.4;  // 4.1 pixels
    for (const int model : {42, 43, 47, 22}) {
        SCOPED_TRACE(testing::Message() << "model " << model);
        ScanConditions conditions;
        conditions.modelCode = model;
        const PageImage page = Render(chart, MakeWindow(0, kDpi, kChartWidthUnits, kWindowLength, 1), conditions);
        const Found f = Search(page, kDpi);
        ASSERT_TRUE(f.topAtX1 && f.topAtX2);
        const bool straight = model == 42 || model == 43;
        EXPECT_NEAR(double(*f.topAtX2) - double(*f.topAtX1), straight ? 0 : drop, 1.0);
        // The side lines, 128.5 mm above the centre, keep only the offset.
        ExpectNear(f.left, 25 + 1 + (straight ? 0 : std::sin(0.4 * 3.14159265358979 / 180) * 128.5), kDpi,
                   "left line");
    }
}

TEST(TestChartSource, AdjustmentValuesThatCorrectTheErrorsBringTheChartBack) {
    constexpr int kDpi = 400;
    TestChartSource chart;
    chart.front = {.offsetXmm = 1.2, .offsetYmm = -0.8, .scaleX = 1.01, .scaleY = 0.99, .overrunMm = 2.5};
    const auto window = MakeWindow(0, kDpi, kChartWidthUnits, kWindowLength, 1);

    // Model 22 stretches across the feed and ends the page by its sensor,
    // 47.6 mm before the read line.
    ScanConditions conditions;
    conditions.modelCode = 22;
    auto& a = conditions.adjustments;
    a.frontWidth = (1 / 1.01 - 1) * 100;
    a.paperLength = (1 / 0.99 - 1) * 100;
    a.frontHorizontal = -1.2;
    a.frontVertical = 0.8 / 0.99;
    const double lead = 47.6;
    a.paperEnd = lead + (297 * 0.99 - 0.8 + 2.5 - lead) / 0.99 - 297;

    const PageImage corrected = Render(chart, window, conditions);
    const Found f = Search(corrected, kDpi);
    ExpectNear(f.top, 30, kDpi, "top line");
    ExpectNear(f.bottom, 248, kDpi, "bottom line");
    ExpectNear(f.left, 25, kDpi, "left line");
    ExpectNear(f.right, 185, kDpi, "right line");
    EXPECT_NEAR(corrected.lines, 297.0 * kDpi / 25.4, 1.0);

    // Without the values the same errors show.
    const Found raw = Search(Render(chart, window), kDpi);
    ASSERT_TRUE(raw.top && raw.right);
    EXPECT_GT(std::abs(double(*raw.right) - 185 * kDpi / 25.4), 10);
    EXPECT_GT(std::abs(double(*raw.top) - 30 * kDpi / 25.4), 10);
}

TEST(TestChartSource, BackAndFlatbedPagesTakeTheirOwnPlacementAndValues) {
    constexpr int kDpi = 300;
    TestChartSource chart;
    chart.front.offsetXmm = 2;
    chart.back.offsetXmm = -1;
    ScanConditions conditions;
    conditions.modelCode = 62;
    conditions.adjustments.backHorizontal = 0.5;
    conditions.adjustments.flatbedHorizontal = 0.5;
    conditions.adjustments.flatbedVertical = -1;

    const Found back = Search(Render(chart, MakeWindow(0x80, kDpi, kChartWidthUnits, kWindowLength, 1), conditions), kDpi);
    ExpectNear(back.left, 24.5, kDpi, "back: left line");

    // On the flatbed the sheet lies against the corner of a wider window,
    // and the page is the whole window.
    const auto flatbed = MakeWindow(0, kDpi, 10200, 14031, 1, 0, true);
    const PageImage page = Render(chart, flatbed, conditions);
    EXPECT_EQ(page.lines, flatbed.Lines());
    const Found f = Search(page, kDpi);
    ExpectNear(f.left, 25 + 2 + 0.5, kDpi, "flatbed: left line");
    ExpectNear(f.top, 30 - 1, kDpi, "flatbed: top line");
}

}  // namespace

}  // namespace test_chart_source_test
