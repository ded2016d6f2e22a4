// The automatic adjustment from the test chart, run through the whole road
// against emulated scanners whose chart lies off by a known placement: the
// values written undo it, a second run finds nothing more, and every way a
// run can fail leaves the scanner's values as they were.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "ModelRoadFixture.h"
#include "device/commands/AdjustPaperProgress.h"
#include "device/commands/ImageCommands.h"
#include "emulator/DeviceRuntime.h"
#include "emulator/LinePaint.h"
#include "emulator/TestChartSource.h"
#include "foundation/WorkFolder.h"
#include "imaging/CChartAdjust.h"
#include "imaging/CUScanRead.h"
#include "platform/ui/Dialog.h"

namespace chart_adjust_test {
namespace {

using V = ADJUST_VALUE_SET;

constexpr BYTE kVendorWrite = 0xE1;
constexpr BYTE kAdjustPage = 0x31;
constexpr BYTE kScan = 0x1B;
constexpr BYTE kRead10 = 0x28;
constexpr int kImageData = 0x00;
const emu::SenseData kHardware{.key = 4, .asc = 0x80, .ascq = 0x04};

std::string OutputFolder(const std::string& name) {
    const std::filesystem::path folder = TestOutputDir() / "imaging" / "chart" / name;
    std::filesystem::create_directories(folder);
    return folder.string();
}

class ChartAdjustRoad : public ModelRoad {
protected:
    void SetUp() override {
        ModelRoad::SetUp();
        SetPollPauseForTest([](DWORD) {});
        SetMessagePumpForTest([] {});
    }
    void TearDown() override {
        ClearAdjustPaperProgress();
        SetPollPauseForTest(nullptr);
        SetMessagePumpForTest(nullptr);
        ModelRoad::TearDown();
    }

    // A new scanner of `model` that sees `chart` when it scans.
    std::shared_ptr<emu::ScannerEmulator> Open(int model, std::shared_ptr<emu::TestChartSource> chart) {
        auto scanner = OpenProfile(model, info);
        if (scanner) scanner->WithRuntime([&](emu::DeviceRuntime& r) { r.scan.source = chart; });
        return scanner;
    }
    // Runs `mode` as the runner does: the reader set up for the chart, the
    // scanner reserved by the caller. Leaves the pages in the output folder.
    int Run(BYTE mode, const std::string& pages, int* reserved = nullptr, CWnd* owner = nullptr) {
        CUScanRead scan(&info, owner);
        CChartAdjust adjust(&info, &scan);
        scan.m_resolution = adjust.m_settings.AdjustResolution;
        scan.m_windowWidth = static_cast<DWORD>(adjust.m_settings.AdjustPaperWidth / 10 * 12000 / 254);
        scan.m_bothSides = adjust.m_settings.doDupAdjust;
        int held = 0;
        const int result = adjust.RunAutoAdjust(mode, reserved ? reserved : &held);
        if (!reserved && held) ReleaseScanner(info.hostAdapterId, info.targetId);
        if (!pages.empty() && !scan.m_frontPage.Empty()) {
            scan.m_imageFolder = OutputFolder(pages);
            scan.SavePagesAsBmp(scan.m_backPage.Empty() ? 0 : 1, 0);
        }
        return result;
    }
    // What the scanner holds now.
    ADJUST_VALUE_SET Stored() {
        CAdjustValues record(&info);
        EXPECT_EQ(record.Read(), 1);
        return record;
    }
    void Store(const ADJUST_VALUE_SET& values) {
        CAdjustValues record(&info);
        static_cast<ADJUST_VALUE_SET&>(record) = values;
        ASSERT_EQ(record.Write(), 1);
    }
    static int Count(BYTE opcode, int dataType = -1) {
        int n = 0;
        for (const WireCommand& c : WireLog::Get().Commands())
            n += c.cdb[0] == opcode && (dataType < 0 || (c.cdb.size() > 2 && c.cdb[2] == dataType));
        return n;
    }

    CScannerInfo info;
};

// The values of a feeder scanner's layout (no flatbed values).
void ExpectSameValues(const ADJUST_VALUE_SET& actual, const ADJUST_VALUE_SET& expected) {
    for (int i = 0; i < V::FlatbedH; ++i) EXPECT_NEAR(actual.values[i], expected.values[i], 1e-9) << "value " << i;
}

// Values a record of every layout carries, none 0, so that a cleared value
// shows.
ADJUST_VALUE_SET Preset() {
    ADJUST_VALUE_SET v{};
    const double preset[V::ValueCount] = {0.7, -0.6, 0.5, -0.4, 0.3, -0.2, -0.1, 0.8, 0.9, -0.9, 0.4};
    std::copy(std::begin(preset), std::end(preset), v.values);
    return v;
}

// The chart's lines at exact pixels, one pixel thick, for the arithmetic
// of the measurements: the top line at the two skew probes and at the
// middle column, the bottom line at the middle column, the side lines and a
// stray black column in the side lines' band. 0: not there. The bottom line
// may be thicker: it then runs from `bottom` down to `bottomLast`.
struct ChartPixels {
    LONG topAtX1 = 0, topAtX2 = 0, topAtMiddle = 0, bottom = 0, left = 0, right = 0, stray = 0;
    LONG bottomLast = 0;
};

// Chart tenths of a millimetre to pixels, as the analysis converts them.
LONG ChartPixel(int tenths, int dpi) { return static_cast<LONG>(tenths * dpi / 254.0 + 0.5); }

// The black rectangles (x1, y1, x2, y2, inclusive) of those lines on a page
// of the default chart at `dpi`; each covers its search area's columns or
// rows with room to spare.
std::vector<std::array<LONG, 4>> ChartRectangles(const ChartPixels& c, int dpi) {
    const auto P = [dpi](int tenths) { return ChartPixel(tenths, dpi); };
    std::vector<std::array<LONG, 4>> r;
    const auto row = [&](LONG y, int xTenths) {
        if (y) r.push_back({P(xTenths - 30), y, P(xTenths + 30), y});
    };
    const auto column = [&](LONG x) {
        if (x) r.push_back({x, P(170), x, P(230)});
    };
    row(c.topAtX1, 800);
    row(c.topAtX2, 1300);
    row(c.topAtMiddle, 1050);
    if (c.bottom) r.push_back({P(1020), c.bottom, P(1080), std::max(c.bottom, c.bottomLast)});
    column(c.left);
    column(c.right);
    column(c.stray);
    return r;
}

// Serves those lines on every page, at the window's resolution, whatever
// the scanner's values.
class PixelChart final : public emu::ImageSource {
public:
    explicit PixelChart(const ChartPixels& lines) : m_lines(lines) {}
    void RenderLine(const emu::ScanWindow& window, std::uint32_t line, std::span<std::uint8_t> out) override {
        emu::PaintLine(window, out, emu::kWhite);
        for (const auto& [x1, y1, x2, y2] : ChartRectangles(m_lines, window.yResolution))
            if (static_cast<LONG>(line) >= y1 && static_cast<LONG>(line) <= y2)
                emu::PaintSpan(window, out, static_cast<std::uint32_t>(x1), static_cast<std::uint32_t>(x2),
                               emu::kBlack);
    }

private:
    ChartPixels m_lines;
};

struct FamilyCase {
    const char* name;
    int model;
    emu::ChartPlacement front, back;
    // What undoes the placement; NAN: the family does not measure it.
    double frontH, frontV, backH, backV, length, frontWidth, paperEnd;
    // A skewed chart's slope is read from two probes of the top line in
    // whole rows: a row at either probe moves the side lines' correction
    // by up to 0.15 mm.
    double tolerance;
    // JPEG models: pixels the page holds beyond each side of the window,
    // so that its width is not the window's.
    std::uint32_t overscan;
};

// Offsets, a skew of 0.4 degrees, a stretch along and across the feed and
// a read past the sheet's end, per family that adjusts itself.
const FamilyCase kFamilies[] = {
    {"1-bit 400 dpi, image centre, widths and paper end", 22,
     {.offsetXmm = 1.2, .offsetYmm = -0.8, .scaleX = 1.01, .skewDegrees = 0.4, .overrunMm = 1.5},
     {.offsetXmm = -0.7, .offsetYmm = 0.6, .skewDegrees = -0.4},
     -1.2, 0.8, 0.7, -0.6, 0.0, -1.0, 0.7, 0.25, 0},
    {"1-bit 400 dpi, chart centre", 17,
     {.offsetXmm = 2.0, .offsetYmm = 1.0, .scaleY = 1.01, .skewDegrees = 0.4},
     {.offsetXmm = 0.5, .offsetYmm = -1.1, .scaleY = 1.01},
     -2.0, NAN, -0.5, 1.1, -1.0, NAN, NAN, 0.15, 0},
    {"1-bit line art, chart centre", 5,
     {.offsetXmm = 1.0, .offsetYmm = -0.5},
     {.offsetXmm = -1.0, .offsetYmm = 0.5},
     -1.0, 0.5, 1.0, -0.5, 0.0, NAN, NAN, 0.15, 0},
    {"JPEG 300 dpi, top line", 42,
     {.offsetXmm = -1.5, .offsetYmm = 0.9, .skewDegrees = -0.3},
     {.offsetXmm = 0.8, .offsetYmm = -0.5},
     1.5, -0.9, -0.8, 0.5, 0.0, NAN, NAN, 0.2, 0},
    {"JPEG 400 dpi", 47,
     {.offsetXmm = 0.9, .offsetYmm = -1.3, .skewDegrees = 0.4},
     {.offsetXmm = -1.1, .offsetYmm = 0.4},
     -0.9, 1.3, 1.1, -0.4, 0.0, NAN, NAN, 0.2, 0},
    {"JPEG 300 dpi, a page wider than the window", 42,
     {.offsetXmm = -1.5, .offsetYmm = 0.9, .skewDegrees = -0.3},
     {.offsetXmm = 0.8, .offsetYmm = -0.5},
     1.5, -0.9, -0.8, 0.5, 0.0, NAN, NAN, 0.2, 12},
    {"JPEG 400 dpi, a page wider than the window", 47,
     {.offsetXmm = 0.9, .offsetYmm = -1.3, .skewDegrees = 0.4},
     {.offsetXmm = -1.1, .offsetYmm = 0.4},
     -0.9, 1.3, 1.1, -0.4, 0.0, NAN, NAN, 0.2, 20},
};

void ExpectValue(double actual, double expected, double tolerance, const char* what) {
    if (std::isnan(expected)) return;
    EXPECT_NEAR(actual, expected, tolerance) << what;
}

TEST_F(ChartAdjustRoad, FullRunUndoesThePlacementAndASecondRunKeepsIt) {
    for (const FamilyCase& c : kFamilies) {
        SCOPED_TRACE(c.name);
        auto chart = std::make_shared<emu::TestChartSource>();
        chart->front = c.front;
        chart->back = c.back;
        auto scanner = Open(c.model, chart);
        ASSERT_TRUE(scanner);
        scanner->WithRuntime([&](emu::DeviceRuntime& r) { r.scan.jpeg.overscanPixels = c.overscan; });
        Store(Preset());

        ASSERT_EQ(Run(CChartAdjust::ModeAll, std::string(c.name) + "/first"), 1);
        const ADJUST_VALUE_SET first = Stored();
        ExpectValue(first.values[V::FrontH], c.frontH, c.tolerance, "front horizontal");
        ExpectValue(first.values[V::PaperLength], c.length, c.tolerance, "length");
        ExpectValue(first.values[V::FrontWidth], c.frontWidth, c.tolerance, "front width");
        ExpectValue(first.values[V::PaperEnd], c.paperEnd, c.tolerance, "paper end");
        if (info.SideID == 2) {
            ExpectValue(first.values[V::BackH], c.backH, c.tolerance, "back horizontal");
            ExpectValue(first.values[V::BackV], c.backV, c.tolerance, "back vertical");
        }
        // The vertical position under a stretch is only right together with
        // the length it was predicted for: the second run shows it.
        if (c.front.scaleY == 1) ExpectValue(first.values[V::FrontV], c.frontV, c.tolerance, "front vertical");

        // The chart stays where it lay: scanned under the new values it
        // measures what they already correct.
        ASSERT_EQ(Run(CChartAdjust::ModeAll, std::string(c.name) + "/second"), 1);
        const ADJUST_VALUE_SET second = Stored();
        for (int i = 0; i < V::ValueCount; ++i)
            EXPECT_NEAR(second.values[i], first.values[i], 0.1 + 1e-9) << "value " << i;
        EXPECT_FALSE(scanner->ReservedBy().has_value());
    }
}

// A chart only turned, with lines 1.6 mm thick: the scanner is in
// adjustment, so every horizontal position comes out 0. The side lines
// shift with the turn about the chart's centre. The vertical position takes
// the top line's middle and the bottom line's lowest row, 0.8 mm below its
// middle: their mean lies 0.4 mm below the chart's.
TEST_F(ChartAdjustRoad, ATurnedChartWithThickLinesMeasuresNoOffset) {
    for (const int model : {22, 17, 47, 62}) {
        for (const double degrees : {0.4, -0.4}) {
            SCOPED_TRACE(testing::Message() << "model " << model << ", " << degrees << " degrees");
            auto chart = std::make_shared<emu::TestChartSource>();
            chart->geometry.lineWidth = 16;
            chart->front = {.skewDegrees = degrees};
            chart->back = {.skewDegrees = -degrees};
            auto scanner = Open(model, chart);
            ASSERT_TRUE(scanner);
            Store(Preset());
            ASSERT_EQ(Run(CChartAdjust::ModeAll, "turned/" + std::to_string(model) + "/" + std::to_string(degrees)), 1);
            const ADJUST_VALUE_SET v = Stored();
            // The slope is read in whole rows at two probes 50 mm apart:
            // two rows move the side lines' correction by 0.33 mm. An
            // uncorrected turn shows as 0.9 mm.
            EXPECT_NEAR(v.values[V::FrontH], 0, 0.35);
            EXPECT_NEAR(v.values[V::BackH], 0, 0.35);
            // -0.4 mm, or -0.3 where the whole rows leave less than that
            // (truncated toward zero); the bottom line's middle would give
            // 0.
            EXPECT_NEAR(v.values[V::FrontV], -0.35, 0.05 + 1e-9);
            EXPECT_NEAR(v.values[V::BackV], -0.35, 0.05 + 1e-9);
            // The same chart laid on the flatbed (model 62 has one).
            if (model == 62) {
                EXPECT_NEAR(v.values[V::FlatbedV], -0.35, 0.05 + 1e-9);
            }
        }
    }
}

// A scanner with a flatbed measures the flatbed's values from a chart laid
// against its corner, after the feeder's.
TEST_F(ChartAdjustRoad, TheFlatbedValuesUndoTheChartsPlacementThere) {
    auto chart = std::make_shared<emu::TestChartSource>();
    chart->front = {.offsetXmm = 0.8, .offsetYmm = -0.6};
    auto scanner = Open(62, chart);
    ASSERT_TRUE(scanner);
    Store(Preset());
    ASSERT_EQ(Run(CChartAdjust::ModeAll, "flatbed/first"), 1);
    const ADJUST_VALUE_SET first = Stored();
    EXPECT_NEAR(first.values[V::FlatbedH], -0.8, 0.15);
    EXPECT_NEAR(first.values[V::FlatbedV], 0.6, 0.15);
    EXPECT_NEAR(first.values[V::FlatbedLength], 0, 0.1 + 1e-9);
    ASSERT_EQ(Run(CChartAdjust::ModeAll, "flatbed/second"), 1);
    const ADJUST_VALUE_SET second = Stored();
    for (int i = 0; i < V::ValueCount; ++i) EXPECT_NEAR(second.values[i], first.values[i], 0.1 + 1e-9) << i;

    // Alone, the vertical position is measured on a page the scanner has
    // already stretched by the length it holds, 2 %: the chart's middle,
    // 0.6 mm above 139 mm, shows at 138.4 x 1.02 = 141.168 mm, and the
    // value brings it back to 139 mm. Predicting the stretch on top of it
    // would move the value by a further 0.32 mm.
    ADJUST_VALUE_SET stretched = second;
    stretched.values[V::FlatbedLength] = 2.0;
    Store(stretched);
    ASSERT_EQ(Run(CChartAdjust::ModeFlatbedV, "flatbed/stretched"), 1);
    const ADJUST_VALUE_SET alone = Stored();
    EXPECT_NEAR(alone.values[V::FlatbedV], -2.168, 0.15);
    EXPECT_NEAR(alone.values[V::FlatbedLength], 2.0, 1e-9);
}

// One value at a time: only that value is cleared, measured and written.
TEST_F(ChartAdjustRoad, ASingleModeChangesItsOwnValueOnly) {
    const struct {
        BYTE mode;
        int value;
        double expected;
    } cases[] = {
        {CChartAdjust::ModeFrontH, V::FrontH, -1.2},
        {CChartAdjust::ModeFrontV, V::FrontV, 0.8},
        {CChartAdjust::ModeBackH, V::BackH, 0.7},
        {CChartAdjust::ModeBackV, V::BackV, -0.6},
        {CChartAdjust::ModeLength, V::PaperLength, 0.0},
        {CChartAdjust::ModeFrontWidth, V::FrontWidth, -1.0},
        {CChartAdjust::ModeBackWidth, V::BackWidth, 0.0},
        {CChartAdjust::ModePaperEnd, V::PaperEnd, 0.7},
    };
    auto chart = std::make_shared<emu::TestChartSource>();
    chart->front = kFamilies[0].front;
    chart->back = kFamilies[0].back;
    auto scanner = Open(22, chart);
    ASSERT_TRUE(scanner);
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        ADJUST_VALUE_SET preset = Preset();
        // The paper end is measured on a page the length leaves alone.
        preset.values[V::PaperLength] = 0;
        Store(preset);
        ASSERT_EQ(Run(c.mode, ""), 1);
        ADJUST_VALUE_SET expected = preset;
        expected.values[c.value] = Stored().values[c.value];
        ExpectSameValues(Stored(), expected);
        EXPECT_NEAR(Stored().values[c.value], c.expected, 0.15);
    }
}

// The run adds the offsets ([Debug], tenths of a per cent) to the rounded
// means and limits the sums, the length to -10 .. 10 %, the widths to
// -3 .. 0 %. On a page of known lines at 400 dpi (model 22) the length
// measures d = 3872 - 472 = 3400, 34330700 / 3400 - 10000 = 97 -> 0.97 %,
// rounded 1.0; both widths w = 2952 - 394 = 2558, 25196850 / 2558 - 10000
// = -150 -> -1.5 %.
TEST_F(ChartAdjustRoad, TheOffsetsAreAddedToTheRoundedMeansAndTheSumsLimited) {
    const ChartPixels lines{.topAtX1 = 472, .topAtX2 = 472, .topAtMiddle = 472, .bottom = 3872, .left = 394,
                            .right = 2952};
    const struct {
        int lengthOffset, frontOffset, backOffset;
        double length, frontWidth, backWidth;
    } cases[] = {
        {0, 0, 0, 1.0, -1.5, -1.5},
        {89, 10, -14, 9.9, -0.5, -2.9},
        {91, 16, -16, 10.0, 0.0, -3.0},  // 10.1, 0.1 and -3.1 limited
        {-109, -15, 15, -9.9, -3.0, 0.0},
        {-111, -16, 16, -10.0, -3.0, 0.0},  // -10.1, -3.1 and 0.1 limited
    };
    auto scanner = OpenProfile(22, info);
    ASSERT_TRUE(scanner);
    ASSERT_EQ(info.SideID, 2);
    scanner->WithRuntime([&](emu::DeviceRuntime& r) { r.scan.source = std::make_shared<PixelChart>(lines); });
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "offsets " << c.lengthOffset << ", " << c.frontOffset << ", "
                                        << c.backOffset);
        WriteDorvik("doAdjustXPos=0\ndoAdjustYPos=0\ndoAdjustPaperEnd=0\nAdjudtLengthOffset=" +
                    std::to_string(c.lengthOffset) + "\nAdjudtFrontWidthOffset=" + std::to_string(c.frontOffset) +
                    "\nAdjudtBackWidthOffset=" + std::to_string(c.backOffset) + "\n");
        Store(Preset());
        ASSERT_EQ(Run(CChartAdjust::ModeAll, ""), 1);
        ADJUST_VALUE_SET expected = Preset();
        expected.values[V::PaperLength] = c.length;
        expected.values[V::FrontWidth] = c.frontWidth;
        expected.values[V::BackWidth] = c.backWidth;
        ExpectSameValues(Stored(), expected);
    }
}

// With both sides measured from one scan the back values come from the
// front scan's back page; the debug mode lists every value in a box and
// keeps the scanned pages as BMP files.
TEST_F(ChartAdjustRoad, BothSidesFromOneScanAndTheDebugSummary) {
    WriteDorvik("doDupAdjust=1\nbAdjustDebugMode=1\n");
    auto chart = std::make_shared<emu::TestChartSource>();
    chart->front = {.offsetXmm = 0.9, .offsetYmm = -1.3};
    chart->back = {.offsetXmm = -1.1, .offsetYmm = 0.4};
    auto scanner = Open(47, chart);
    ASSERT_TRUE(scanner);
    Store(Preset());

    messages->Expect("Back\tHorizontal Position [", IDOK);
    WireLog::Get().Clear();
    ASSERT_EQ(Run(CChartAdjust::ModeAll, "both sides at once"), 1);
    EXPECT_EQ(Count(kScan), 1) << "one scan serves both sides";
    const ADJUST_VALUE_SET stored = Stored();
    EXPECT_NEAR(stored.values[V::FrontH], -0.9, 0.2);
    EXPECT_NEAR(stored.values[V::FrontV], 1.3, 0.2);
    EXPECT_NEAR(stored.values[V::BackH], 1.1, 0.2);
    EXPECT_NEAR(stored.values[V::BackV], -0.4, 0.2);

    // The box shows the values the run wrote, six decimals each.
    ASSERT_FALSE(messages->shown().empty());
    const std::string& summary = messages->shown().back().text;
    for (const auto& [label, index] : {std::pair{"Front\tHorizontal Position [", V::FrontH},
                                       std::pair{"Back\tHorizontal Position [", V::BackH},
                                       std::pair{"Front\tVertical Position [", V::FrontV},
                                       std::pair{"Back\tVertical Position [", V::BackV}}) {
        char expected[96];
        std::snprintf(expected, sizeof expected, "%s%f]mm\r\n", label, stored.values[index]);
        EXPECT_NE(summary.find(expected), std::string::npos) << expected << " in\n" << summary;
    }
    EXPECT_EQ(summary.find("Paper Width"), std::string::npos) << "this model measures no width";

    // The pages the run scanned are kept in the work folder.
    std::string folder;
    ASSERT_TRUE(GetWorkFolder(folder, "ScanLog"));
    for (const char* name : {"testFront.bmp", "testBak.bmp", "testFrontWork.bmp", "testBakWork.bmp"})
        EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(folder) / name)) << name;
    EXPECT_FALSE(scanner->ReservedBy().has_value());
}

// The line-art models (codes 1-10; 8 sends both sides in one read, 5 in
// turns) read one side per scan: asked for both sides from one pass, each
// side is still measured on its own page, the front on the front and the
// back on the back.
TEST_F(ChartAdjustRoad, BothSidesAskedOfALineArtModelAreEachMeasuredOnTheirOwnSide) {
    WriteDorvik("doDupAdjust=1\n");
    for (const int model : {8, 5}) {
        SCOPED_TRACE(testing::Message() << "model " << model);
        auto chart = std::make_shared<emu::TestChartSource>();
        chart->front = {.offsetXmm = 0.5, .offsetYmm = -0.3};
        chart->back = {.offsetXmm = -1.0, .offsetYmm = 0.8};
        auto scanner = Open(model, chart);
        ASSERT_TRUE(scanner);
        ASSERT_EQ(info.SideID, 2);
        Store(Preset());
        ASSERT_EQ(Run(CChartAdjust::ModeAll, "line art both sides/" + std::to_string(model)), 1);
        const ADJUST_VALUE_SET stored = Stored();
        EXPECT_NEAR(stored.values[V::FrontH], -0.5, 0.15);
        EXPECT_NEAR(stored.values[V::FrontV], 0.3, 0.15);
        EXPECT_NEAR(stored.values[V::BackH], 1.0, 0.15);
        EXPECT_NEAR(stored.values[V::BackV], -0.8, 0.15);
        EXPECT_FALSE(scanner->ReservedBy().has_value());
    }
}

// The runner's window, which notes what the scanner had been sent whenever
// its own message is handled.
class CRunnerWindow : public CDialog {
public:
    CRunnerWindow() : CDialog(kTemplate) {}
    static const DialogTemplate kTemplate;
    static constexpr UINT kNote = 0x0370;  // among the messages a read lets through
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == kNote) {
            if (onNote) onNote();
            return 0;
        }
        return CDialog::WindowProc(message, wParam, lParam);
    }
    std::function<void()> onNote;
};
const DialogTemplate CRunnerWindow::kTemplate = {
    "IDD_DLG_CHART_RUNNER", 903, 120, 40, "Adjusting", {"MS Shell Dlg", 8},
    {{IDCANCEL, DlgCtl::PushButton, "Cancel", 35, 20, 50, 14}}};

// A JPEG model's chart is read with the runner's window alive: a message
// waiting for it is handled while the page is read, after the scan started
// and before its data are all in (the scan wait's own pump does nothing in
// these tests).
TEST_F(ChartAdjustRoad, AJpegModelsChartReadKeepsTheRunnersWindowGoing) {
    auto chart = std::make_shared<emu::TestChartSource>();
    chart->front = {.offsetXmm = 0.9};
    auto scanner = Open(47, chart);
    ASSERT_TRUE(scanner);
    Store(Preset());
    CRunnerWindow owner;
    ASSERT_TRUE(owner.Create());
    struct Seen {
        int scans, reads;
    };
    std::vector<Seen> seen;
    owner.onNote = [&] { seen.push_back({Count(kScan), Count(kRead10, kImageData)}); };
    owner.PostMessage(CRunnerWindow::kNote);
    WireLog::Get().Clear();
    ASSERT_EQ(Run(CChartAdjust::ModeFrontH, "", nullptr, &owner), 1);
    const int reads = Count(kRead10, kImageData);
    ASSERT_EQ(seen.size(), 1u) << "handled during the run";
    EXPECT_EQ(seen[0].scans, 1);
    EXPECT_LT(seen[0].reads, reads);
    EXPECT_NEAR(Stored().values[V::FrontH], -0.9, 0.2);
    EXPECT_TRUE(owner.DestroyWindow());
}

// Three reads are averaged: the chart is asked for before the first, and
// the scanner's own no-paper prompt carries the read it waits for.
TEST_F(ChartAdjustRoad, AveragedReadsAskForTheChartAndGivingUpRestoresTheValues) {
    WriteDorvik("AdjustReadNum=3\n");
    auto chart = std::make_shared<emu::TestChartSource>();
    chart->front = {.offsetXmm = 1.0};
    auto scanner = Open(22, chart);
    ASSERT_TRUE(scanner);
    Store(Preset());

    // All three reads there: the box once, then three front and three back
    // scans.
    messages->Expect("The front face adjustment. (1 / 3)\r\nPlease set the adjustment paper!", IDOK);
    WireLog::Get().Clear();
    ASSERT_EQ(Run(CChartAdjust::ModeAll, "averaged"), 1);
    EXPECT_EQ(Count(kScan), 6);
    EXPECT_NEAR(Stored().values[V::FrontH], -1.0, 0.15);
    EXPECT_EQ(AdjustSheetCount, 0) << "the prompt state is reset after the run";

    // The feeder runs dry after the first read and the user gives up.
    Store(Preset());
    scanner->WithRuntime([](emu::DeviceRuntime& r) { r.scan.pagesInFeeder = 1; });
    messages->Expect("The front face adjustment. (1 / 3)\r\nPlease set the adjustment paper!", IDOK);
    messages->Expect("The front face adjustment. (2 / 3)\r\nPlease set the adjustment paper!", IDCANCEL);
    EXPECT_EQ(Run(CChartAdjust::ModeAll, ""), 0);
    ExpectSameValues(Stored(), Preset());
    EXPECT_EQ(AdjustSheetCount, 0);
    EXPECT_FALSE(scanner->ReservedBy().has_value());

    // Cancelling the chart box scans nothing and changes nothing.
    scanner->WithRuntime([](emu::DeviceRuntime& r) { r.scan.pagesInFeeder = -1; });
    messages->Expect("Please set the adjustment paper!", IDCANCEL);
    WireLog::Get().Clear();
    EXPECT_EQ(Run(CChartAdjust::ModeAll, ""), 0);
    EXPECT_EQ(Count(kScan), 0);
    ExpectSameValues(Stored(), Preset());
}

// Serves one chart for the first pages and another after them.
class SwitchingChart final : public emu::ImageSource {
public:
    SwitchingChart(int firstPages, const emu::ChartPlacement& first, const emu::ChartPlacement& then)
        : m_firstPages(firstPages) {
        m_first.front = first;
        m_then.front = then;
        m_then.back = then;
    }
    std::unique_ptr<emu::PageRender> StartPage(const emu::ScanWindow& window,
                                               const emu::ScanConditions& conditions) override {
        return (m_started++ < m_firstPages ? m_first : m_then).StartPage(window, conditions);
    }
    void RenderLine(const emu::ScanWindow& window, std::uint32_t line, std::span<std::uint8_t> out) override {
        m_then.RenderLine(window, line, out);
    }

private:
    int m_firstPages;
    int m_started = 0;
    emu::TestChartSource m_first, m_then;
};

// A read whose lines cannot be found is told and read again; it does not
// count towards the mean.
TEST_F(ChartAdjustRoad, AFailedReadOfSeveralIsRepeated) {
    WriteDorvik("AdjustReadNum=2\ndoAdjustYPos=0\ndoAdjustLength=0\ndoAdjustWidth=0\ndoAdjustPaperEnd=0\n");
    // The first chart's side lines lie outside their search area.
    auto scanner = OpenProfile(22, info);
    ASSERT_TRUE(scanner);
    scanner->WithRuntime([](emu::DeviceRuntime& r) {
        r.scan.source = std::make_shared<SwitchingChart>(1, emu::ChartPlacement{.offsetXmm = 30},
                                                         emu::ChartPlacement{.offsetXmm = 1.0});
    });
    Store(Preset());
    messages->Expect("The front face adjustment. (1 / 2)", IDOK);
    messages->Expect("Failed to adjust!", IDOK);
    messages->Expect("The front face adjustment. (1 / 2)", IDOK);
    WireLog::Get().Clear();
    ASSERT_EQ(Run(CChartAdjust::ModeAll, "repeated"), 1);
    EXPECT_EQ(Count(kScan), 3 + 2);
    EXPECT_NEAR(Stored().values[V::FrontH], -1.0, 0.15);
    EXPECT_NEAR(Stored().values[V::FrontV], Preset().values[V::FrontV], 1e-9) << "switched off";
}

// A command that fails in the middle of the run: the values the scanner
// held come back, nothing stays reserved that the run reserved.
TEST_F(ChartAdjustRoad, AFailureMidRunRestoresTheValuesAndTheReservation) {
    const struct {
        const char* why;
        std::function<void(emu::ScannerEmulator&)> arm;
    } cases[] = {
        {"the scan refused", [](emu::ScannerEmulator& s) { s.Faults().CheckConditionOn(kScan, kHardware, 1); }},
        {"no chart left for the back",
         [](emu::ScannerEmulator& s) { s.WithRuntime([](emu::DeviceRuntime& r) { r.scan.pagesInFeeder = 1; }); }},
        {"the write after the front refused",
         [](emu::ScannerEmulator& s) { s.Faults().CheckConditionOnPage(kVendorWrite, kAdjustPage, kHardware, 1); }},
    };
    for (const auto& c : cases) {
        for (const int callerHeld : {0, 1}) {
            SCOPED_TRACE(std::string(c.why) + (callerHeld ? ", caller reserved" : ""));
            auto chart = std::make_shared<emu::TestChartSource>();
            chart->front = {.offsetXmm = 1.0};
            auto scanner = Open(22, chart);
            ASSERT_TRUE(scanner);
            Store(Preset());
            int reserved = 0;
            if (callerHeld) {
                ASSERT_NE(ReserveScanner(&info), 0);
                reserved = 1;
            }
            messages->AllowAny(IDCANCEL);
            c.arm(*scanner);
            EXPECT_EQ(Run(CChartAdjust::ModeAll, "", &reserved), 0);
            scanner->Faults().Clear();
            ExpectSameValues(Stored(), Preset());
            EXPECT_EQ(reserved, 0);
            EXPECT_FALSE(scanner->ReservedBy().has_value());
        }
    }
}

// Geometry that cannot be measured with is refused before anything is sent.
TEST_F(ChartAdjustRoad, UnusableGeometryIsRefusedWithoutACommand) {
    const struct {
        const char* dorvik;
        const char* told;
    } cases[] = {
        {"AdjustResolution=0\n", "resolution"},
        {"AdjustPaperWidth=0\n", "no size"},
        {"AdjustTopLine_X2=800\n", "out of order"},
        {"AdjustBottomLine_Y=200\n", "out of order"},
        {"AdjustRightLine_X=2000000000\n", "geometry"},
        {"AdjustReadNum=0\n", "reads"},
    };
    auto chart = std::make_shared<emu::TestChartSource>();
    auto scanner = Open(22, chart);
    ASSERT_TRUE(scanner);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dorvik);
        WriteDorvik(c.dorvik);
        messages->Expect(c.told, IDOK);
        WireLog::Get().Clear();
        EXPECT_EQ(Run(CChartAdjust::ModeAll, ""), 0);
        EXPECT_TRUE(WireLog::Get().Commands().empty());
    }
}

// The paper end is the page's lines past the chart's length, in tenths
// rounded up from nine hundredths (a pixel that reaches into a tenth counts
// it; one that only touches it does not), toward zero below the chart's end,
// and valid from -10 to 10 mm: at 400 dpi (P(2970) = 4677) and at the 300
// dpi of model codes 42 and 43 (P(2970) = 3508).
TEST(ChartAdjust, PixelsPastTheChartBecomeTenthsRoundedUp) {
    const struct {
        int model, dpi;
        LONG chartLines, pixels;
        std::optional<int> tenths;  // none: out of range
    } cases[] = {
        {22, 400, 4677, 0, 0},
        {22, 400, 4677, 1, 1},     // 0.635
        {22, 400, 4677, 2, 2},     // 1.27: half a tenth up would give 1
        {22, 400, 4677, 8, 5},     // 5.08: a whole tenth up would give 6
        {22, 400, 4677, -4, -2},   // -2.54
        {22, 400, 4677, 157, 100}, // 99.695
        {22, 400, 4677, 158, std::nullopt},
        {22, 400, 4677, -159, -100},  // -100.965
        {22, 400, 4677, -160, std::nullopt},
        {42, 300, 3508, 4, 4},     // 3.387: half a tenth up would give 3
        {42, 300, 3508, 13, 11},   // 11.007
        {42, 300, 3508, -4, -3},
        {42, 300, 3508, 118, 100}, // 99.907
        {42, 300, 3508, 119, std::nullopt},
        {42, 300, 3508, -119, -100},
        {42, 300, 3508, -120, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dpi << " dpi, " << c.pixels << " pixels");
        CScannerInfo info;
        info.modelCode = static_cast<BYTE>(c.model);
        CUScanRead scan(&info, nullptr);
        CChartAdjust adjust(&info, &scan);
        ASSERT_EQ(adjust.m_settings.AdjustResolution, c.dpi);
        scan.m_lines = static_cast<DWORD>(c.chartLines + c.pixels);
        const std::optional<double> end = adjust.MeasurePaperEnd(false);
        EXPECT_EQ(end.has_value(), c.tenths.has_value());
        if (end && c.tenths) {
            EXPECT_NEAR(*end, *c.tenths * 0.1, 1e-9);
        }
    }
}

// The horizontal position is the side lines' middle off the chart's centre,
// in tenths rounded half away from zero: one-pixel side lines on a page of
// the front, without the skew probe.
TEST(ChartAdjust, PixelsOffTheCentreBecomeTenthsRoundedHalfAway) {
    const struct {
        int model, dpi;
        LONG shift;  // pixels the lines' middle lies left of the centre
        int tenths;
    } cases[] = {
        {17, 400, 0, 0},  {17, 400, 1, 1},   // 0.635
        {17, 400, 2, 1},                     // 1.27: a nudge of nine tenths would give 2
        {17, 400, -2, -1}, {17, 400, 3, 2},  // 1.905
        {17, 400, -3, -2}, {42, 300, 1, 1},  // 0.847
        {42, 300, 4, 3},                     // 3.387
        {42, 300, -4, -3}, {42, 300, 3, 3},  // 2.54
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dpi << " dpi, " << c.shift << " pixels");
        CScannerInfo info;
        info.modelCode = static_cast<BYTE>(c.model);
        CUScanRead scan(&info, nullptr);
        CChartAdjust adjust(&info, &scan);
        ASSERT_EQ(adjust.m_settings.AdjustResolution, c.dpi);
        adjust.m_settings.bEffectiveSkew = 0;
        const auto P = [&](int tenths) { return static_cast<LONG>(tenths * c.dpi / 254.0 + 0.5); };
        const LONG centre = P(1050);
        const LONG left = P(250) - c.shift;
        const LONG right = 2 * (centre - c.shift) - left;
        scan.m_frontPage = Dib(P(2100), P(400), 1, c.dpi);
        for (LONG y = 0; y < scan.m_frontPage.Height(); ++y)
            for (const LONG x : {left, right}) scan.m_frontPage.Row(y)[x >> 3] |= static_cast<BYTE>(0x80 >> (x & 7));
        const std::optional<double> h = adjust.MeasureHorizontal(true);
        ASSERT_TRUE(h.has_value());
        EXPECT_NEAR(*h, c.tenths * 0.1, 1e-9);
    }
}

// The front page of a 1-bit scan of those lines, as wide as the chart.
void PutChartPage(CUScanRead& scan, const ChartPixels& lines, int dpi) {
    const LONG width = ChartPixel(2100, dpi);
    scan.m_frontPage = Dib(width, ChartPixel(2700, dpi), 1, dpi);
    scan.m_pixels = static_cast<DWORD>(width);
    scan.m_lines = static_cast<DWORD>(scan.m_frontPage.Height());
    for (const auto& [x1, y1, x2, y2] : ChartRectangles(lines, dpi))
        for (LONG y = y1; y <= y2; ++y)
            for (LONG x = x1; x <= x2; ++x) scan.m_frontPage.Row(y)[x >> 3] |= static_cast<BYTE>(0x80 >> (x & 7));
}

enum class Measured { ImageCentre, ChartCentre, Width, Length, Vertical, FlatbedVertical };

// The measurements' arithmetic on pages whose lines lie at known pixels,
// each value worked out by hand in its row. At 400 dpi: P(2100) = 3307
// pixels, so the image centre is 1653; the chart centre P(1050) = 1654;
// P(X2 - X1) = P(500) = 787; the side lines' band is searched in columns
// P(170) = 268 .. P(1930) = 3039, the left line must lie at most at
// P(330) = 520 and the right at least at P(1770) = 2787; the vertical
// middle P(1390) = 2189. At 300 dpi (codes 42, 43): 2480 pixels, image
// centre 1240, chart centre P(1050) = 1240, left at most P(330) = 390,
// right at least P(1770) = 2091.
//
// The skew term moves the side lines by their rise to the chart's centre,
// 2970 / 2 - (100 + 300) / 2 = 1285 tenths, times the slope the probes
// show: with the top line 10 rows lower at X2, (472 - 482) x 1285 / 500 =
// -25 pixels (integer division).
TEST(ChartAdjust, TheMeasurementsArithmeticOnPagesOfKnownLines) {
    // Every line where the chart has it at 400 dpi, the top line level.
    constexpr ChartPixels k400{.topAtX1 = 472, .topAtX2 = 472, .topAtMiddle = 472, .bottom = 3906,
                               .left = 394, .right = 2913};
    const auto with = [](ChartPixels c, auto change) {
        change(c);
        return c;
    };
    // Side lines 4 pixels right of the centre, the top line 10 rows lower at
    // X2 than at X1.
    const ChartPixels skewed400 = with(k400, [](ChartPixels& c) {
        c.topAtX2 = 482;
        c.left = 398;
        c.right = 2917;
    });
    constexpr ChartPixels skewed300{.topAtX1 = 354, .topAtX2 = 364, .topAtMiddle = 354, .bottom = 2929,
                                    .left = 299, .right = 2189};
    const ChartPixels noProbes300 = with(skewed300, [](ChartPixels& c) { c.topAtX1 = c.topAtX2 = 0; });
    const ChartPixels noProbes400 = with(skewed400, [](ChartPixels& c) { c.topAtX1 = c.topAtX2 = 0; });
    const ChartPixels strayLeft = with(k400, [](ChartPixels& c) {
        c.left = 0;
        c.stray = 600;
    });
    const ChartPixels strayRight = with(k400, [](ChartPixels& c) {
        c.right = 0;
        c.stray = 2700;
    });
    const auto right = [&](LONG x) { return with(k400, [x](ChartPixels& c) { c.right = x; }); };
    const auto bottom = [&](LONG y) { return with(k400, [y](ChartPixels& c) { c.bottom = y; }); };
    const auto bottomRows = [&](LONG first, LONG last) {
        return with(k400, [first, last](ChartPixels& c) {
            c.bottom = first;
            c.bottomLast = last;
        });
    };

    const struct {
        const char* what;
        int model;
        Measured measured;
        ChartPixels lines;
        double length;  // the record's paper length and flatbed length, %
        int skewForLength;
        std::optional<double> expected;  // none: the measurement fails
    } cases[] = {
        // The skew term: to the image centre not on codes 42, 43; to the
        // chart centre always.
        {"22 to the image centre: 1653 - (398 + 2917) / 2 + 25 = 21 px = 13.3 -> 1.3", 22,
         Measured::ImageCentre, skewed400, 0, 1, 1.3},
        {"22 to the chart centre: 1654 - 1657 + 25 = 22 px = 13.97 -> 1.4", 22, Measured::ChartCentre, skewed400, 0,
         1, 1.4},
        {"22 to the image centre, no top line at the probes: fails", 22, Measured::ImageCentre, noProbes400, 0, 1,
         std::nullopt},
        {"42 to the image centre, no skew term: 1240 - (299 + 2189) / 2 = -4 px = -3.39 -> -0.3", 42,
         Measured::ImageCentre, skewed300, 0, 1, -0.3},
        {"42 to the image centre, no top line at the probes: not looked for, -0.3", 42, Measured::ImageCentre,
         noProbes300, 0, 1, -0.3},
        {"42 to the chart centre: 1240 - 1244 + 25 = 21 px = 17.78 -> 1.8", 42, Measured::ChartCentre, skewed300, 0,
         1, 1.8},
        // The width: f = 400 x 1600 x 1000 / 254 = 2519685, x 10 / w - 10000.
        {"width as the chart: w = 2519, 25196850 / 2519 = 10002, f = 2 > 0 -> 0", 22, Measured::Width, k400, 0, 1,
         0.0},
        {"narrower: w = 2400, f = 498 -> 0", 22, Measured::Width, right(2794), 0, 1, 0.0},
        {"wider: w = 2597, 9702, f = -298 -> -2.98", 22, Measured::Width, right(2991), 0, 1, -2.98},
        {"wider by more than 3 %: w = 2598, 9698, f = -302: fails", 22, Measured::Width, right(2992), 0, 1,
         std::nullopt},
        {"skewed: chord trunc(sqrt(787^2 + 10^2) x 100) = 78706, w = 2519 x 78700 / 78706 = 2518, f = 6 -> 0", 22,
         Measured::Width, with(k400, [](ChartPixels& c) { c.topAtX2 = 482; }), 0, 1, 0.0},
        {"no left line, a stray column at 600 > 520: fails", 22, Measured::Width, strayLeft, 0, 1, std::nullopt},
        {"no right line, a stray column at 2700 < 2787: fails", 22, Measured::Width, strayRight, 0, 1,
         std::nullopt},
        // The length: theory 2180 x 400 x 1000 / 254 = 3433070, r = theory x
        // 10 / d - 10000 hundredths.
        {"length: d = 3872 - 472 = 3400, 34330700 / 3400 = 10097, r = 97 -> 0.97", 22, Measured::Length,
         bottom(3872), 0, 1, 0.97},
        {"skewed: chord 78757 (30 rows), d = 3400 x 78700 / 78757 = 3397, 10106 -> 1.06", 22, Measured::Length,
         with(bottom(3872), [](ChartPixels& c) { c.topAtX2 = 502; }), 0, 1, 1.06},
        {"bEffectiveSkewForLength 0: chord 0, d = 3400 x 78700, r = -10000: fails", 22, Measured::Length,
         bottom(3872), 0, 0, std::nullopt},
        // Compensation by d %: k = 10 x d truncated toward zero, p +- (500 +
        // k x p) / 1000. The lines' middle (472 + 3906) / 2 = 2189 is the
        // chart's.
        {"0.57 %: k = 5, 2189 + 11 = 2200, -11 px = -6.985 -> -0.6", 22, Measured::Vertical, k400, 0.57, 1, -0.6},
        {"-0.57 %: k = 5, 2189 - 11 = 2178, 11 px = 6.985 + 0.9 -> 0.7", 22, Measured::Vertical, k400, -0.57, 1,
         0.7},
        {"0.7 - 0.4 (0.29999...) %: k = 3, 2189 + 7, -7 px = -4.445 -> -0.4", 22, Measured::Vertical, k400,
         0.7 + -0.4, 1, -0.4},
        {"-0.7 + 0.4 %: k = 3, 2189 - 7, 7 px = 4.445 + 0.9 -> 0.5", 22, Measured::Vertical, k400, -0.7 + 0.4, 1,
         0.5},
        // The bottom line counts by its lowest black row, which must lie in
        // P(2400) = 3780 .. P(2550) = 4016; the top line by its middle.
        {"bottom line rows 3900-3931: (472 + 3931) / 2 = 2201, -12 px = -7.62 -> -0.7", 22, Measured::Vertical,
         bottomRows(3900, 3931), 0, 1, -0.7},
        {"bottom line rows 4009-4016: (472 + 4016) / 2 = 2244, -55 px = -34.925 -> -3.4", 22, Measured::Vertical,
         bottomRows(4009, 4016), 0, 1, -3.4},
        {"bottom line rows 4010-4017, lowest below 4016: fails", 22, Measured::Vertical, bottomRows(4010, 4017), 0,
         1, std::nullopt},
        {"bottom line rows 3772-3779, lowest above 3780: fails", 22, Measured::Vertical, bottomRows(3772, 3779), 0,
         1, std::nullopt},
        // The flatbed: Q(139) = 2189, g = int(400 x 166.8 / 254 + 0.5) = 263.
        {"flatbed 0.57 %: e = 2200, comp(263) - 263 = (500 + 1315) / 1000 = 1, 2189 - 2200 - 1 = -12 px = -7.62 "
         "-> -0.7",
         62, Measured::FlatbedVertical, k400, 0.57, 1, -0.7},
        {"flatbed -0.57 %: e = 2178, comp(263) - 263 = -1, 2189 - 2178 + 1 = 12 px = 7.62 + 0.9 -> 0.8", 62,
         Measured::FlatbedVertical, k400, -0.57, 1, 0.8},
        // The flatbed's bottom line too by its lowest row, in Q(240) = 3780
        // .. Q(255) = 4016.
        {"flatbed bottom line rows 3900-3931: e = (472 + 3931) / 2 = 2201, -12 px -> -0.7", 62,
         Measured::FlatbedVertical, bottomRows(3900, 3931), 0, 1, -0.7},
        {"flatbed bottom line rows 4010-4017, lowest below 4016: fails", 62, Measured::FlatbedVertical,
         bottomRows(4010, 4017), 0, 1, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CScannerInfo info;
        info.modelCode = static_cast<BYTE>(c.model);
        CUScanRead scan(&info, nullptr);
        CChartAdjust adjust(&info, &scan);
        adjust.m_settings.bEffectiveSkewForLength = c.skewForLength;
        adjust.values[V::PaperLength] = c.length;
        adjust.values[V::FlatbedLength] = c.length;
        PutChartPage(scan, c.lines, adjust.m_settings.AdjustResolution);
        std::optional<double> value;
        switch (c.measured) {
            case Measured::ImageCentre: value = adjust.MeasureHorizontal(false); break;
            case Measured::ChartCentre: value = adjust.MeasureHorizontal(true); break;
            case Measured::Width: value = adjust.MeasurePaperWidth(); break;
            case Measured::Length: value = adjust.MeasurePaperLength(); break;
            case Measured::Vertical: value = adjust.MeasureVerticalPosition(true); break;
            case Measured::FlatbedVertical: value = adjust.MeasureFlatbedVerticalPosition(true); break;
        }
        EXPECT_EQ(value.has_value(), c.expected.has_value()) << (value ? *value : 0.0);
        if (value && c.expected) {
            EXPECT_NEAR(*value, *c.expected, 1e-9);
        }
    }
}

TEST(ChartAdjust, RoundsToTheStepsOfTheModel) {
    const struct {
        int model;
        double value, rounded;
    } cases[] = {
        {5, -0.62, -0.5}, {22, -0.62, -0.6}, {5, 0.74, 0.5}, {5, 0.76, 1.0},
        {22, 0.05, 0.1},  {22, 0.04, 0.0},   {22, -1.96, -2.0},
    };
    for (const auto& c : cases) {
        CScannerInfo info;
        info.modelCode = static_cast<BYTE>(c.model);
        CChartAdjust adjust(&info, nullptr);
        EXPECT_NEAR(adjust.RoundAdjustValue(c.value), c.rounded, 1e-9) << c.model << " " << c.value;
    }
}

}  // namespace

}  // namespace chart_adjust_test
