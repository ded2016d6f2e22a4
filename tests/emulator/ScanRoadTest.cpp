// Scanning through the emulated scanner's commands: SET WINDOW, SCAN,
// READ(10) of image data, pixel size and the page-geometry pages, with the
// chart as the page source. The stored adjustment values move the page, the
// JPEG models send one decodable stream per side, the line-art models that
// pair their sides send them line by line, and an empty feeder answers
// "no paper".
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <memory>
#include <vector>

#include <jpeglib.h>

#include "PageImage.h"
#include "emulator/JpegPage.h"
#include "emulator/ScannerEmulator.h"
#include "emulator/TestChartSource.h"
#include "platform/BigEndian.h"

namespace scan_road_test {
namespace {

using emu::DataDirection;
using emu::ScannerEmulator;
using Bytes = std::vector<std::uint8_t>;

// In 1/1200 inch: 9921 is 210 mm, or 3307 pixels at 400 dpi.
constexpr std::uint32_t kChartWidthUnits = 9921;
// About 327 mm, longer than the 297 mm sheet, so a scan meets the paper's end before the window's.
constexpr std::uint32_t kWindowLength = 15435;

// The 64-byte window descriptor of a window.
Bytes Descriptor(const emu::ScanWindow& w) {
    // Fields are big-endian at the offsets of the SCSI window descriptor. Bytes not set below stay
    // 0, among them the window's upper left corner in bytes 6 to 13.
    Bytes d(64, 0);
    d[0] = w.windowId;
    be::Put16(&d[2], w.xResolution);
    be::Put16(&d[4], w.yResolution);
    be::Put32(&d[14], w.width);
    be::Put32(&d[18], w.length);
    d[25] = w.imageComposition;
    d[26] = w.bitsPerPixel;
    d[32] = w.compressionType;
    // The vendor bytes have to fit in the 24 bytes from 40 to the descriptor's end.
    std::copy(w.vendor.begin(), w.vendor.end(), d.begin() + 40);
    return d;
}

// Drives one emulated scanner through raw command blocks. A test calls Open, then SetWindows, Scan
// and ReadSide in that order, and cuts the bytes into a PageImage with Page. Sense is fetched
// directly after the command that failed, because the next command would clear it.
class ScanRoad : public testing::Test {
protected:
    // Returns void because ASSERT_TRUE needs that. A second call in the same test replaces the
    // scanner, the initiator and the chart, which gives each case of a loop a fresh start.
    void Open(int model) {
        scanner = ScannerEmulator::ForModel(model);
        ASSERT_TRUE(scanner);
        who = scanner->Connect();
        chart = std::make_shared<emu::TestChartSource>();
        // The scanner and the fixture share one chart object, so a test can still shift or scale
        // chart->front after Open and the next scan shows it.
        scanner->WithRuntime([this](emu::DeviceRuntime& r) { r.scan.source = chart; });
    }

    emu::CommandOutcome Run(const Bytes& cdb, DataDirection direction, std::span<std::uint8_t> data) {
        return scanner->Execute(who, cdb, direction, data);
    }
    // The 18 in byte 4 is the allocation length and has to match the buffer's size to get the
    // whole of the sense data.
    Bytes Sense() {
        Bytes sense(18);
        Run({0x03, 0, 0, 0, 18, 0}, DataDirection::In, sense);
        return sense;
    }
    // Sends an 8-byte header followed by one 64-byte descriptor per window: two windows make 136
    // bytes, and that total goes into bytes 6 to 8 of the command.
    void SetWindows(std::initializer_list<emu::ScanWindow> windows) {
        Bytes list(8, 0);
        // The header's descriptor length, which tells the scanner where the next window starts.
        list[7] = 64;
        for (const auto& w : windows) {
            const Bytes d = Descriptor(w);
            list.insert(list.end(), d.begin(), d.end());
        }
        const auto n = static_cast<std::uint32_t>(list.size());
        const Bytes cdb = {0x24, 0, 0, 0, 0, 0, std::uint8_t(n >> 16), std::uint8_t(n >> 8), std::uint8_t(n), 0};
        ASSERT_EQ(Run(cdb, DataDirection::Out, list).status, emu::kStatusGood);
    }
    emu::CommandOutcome Scan() { return Run({0x1B, 0, 0, 0, 0, 0}, DataDirection::None, {}); }
    // The length is 24 bits, high byte first: 65536 becomes 1, 0, 0. The side is a window
    // identifier, 0x00 for the front and 0x80 for the back.
    static Bytes Read10(std::uint8_t type, std::uint8_t side, std::uint32_t length) {
        return {0x28, 0, type, 0, 0, side, std::uint8_t(length >> 16), std::uint8_t(length >> 8),
                std::uint8_t(length), 0};
    }
    // Pixels, lines and the third word of the pixel size.
    std::array<std::uint32_t, 3> PixelSize(std::uint8_t side = 0) {
        // The reply is four big-endian words; the last one is asked for but not looked at.
        Bytes reply(16);
        EXPECT_EQ(Run(Read10(0x80, side, 16), DataDirection::In, reply).status, emu::kStatusGood);
        std::array<std::uint32_t, 3> words{};
        for (std::size_t i = 0; i < 3; ++i) words[i] = be::Get32(&reply[4 * i]);
        return words;
    }
    // One side's data, in reads of `chunk` bytes, until a read ends the page.
    Bytes ReadSide(std::uint8_t side, std::uint32_t chunk) {
        Bytes all, block(chunk);
        // The bound turns a scanner that never reports the end into a test failure instead of a
        // hang.
        for (int reads = 0; reads < 100000; ++reads) {
            const auto out = Run(Read10(0x00, side, chunk), DataDirection::In, block);
            // Appended before the status is looked at, because the read that ends the page can
            // bring data along with its CHECK CONDITION.
            all.insert(all.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(out.transferred));
            if (out.status == emu::kStatusGood) continue;
            const Bytes sense = Sense();
            EXPECT_EQ(sense[2] & 0x40, 0x40) << "end of medium";
            // Only a short last read sets the incorrect length bit. With 65,536-byte reads a page
            // of 100,000 bytes ends with 34,464 transferred, this bit set and a residue of 31,072.
            EXPECT_EQ((sense[2] & 0x20) != 0, out.transferred < chunk) << "incorrect length when short";
            EXPECT_EQ(be::Get32(&sense[3]), chunk - out.transferred) << "the residue";
            return all;
        }
        ADD_FAILURE() << "the side never ended";
        return all;
    }
    static PageImage Page(const emu::ScanWindow& window, const Bytes& bytes, std::size_t stride = 0,
                          std::size_t offset = 0) {
        const std::size_t line = window.SentBytesPerLine();
        // By default the lines follow one another directly. A larger stride with an offset picks
        // one side out of a stream in which two sides take turns.
        if (stride == 0) stride = line;
        std::vector<Bytes> rows;
        // An incomplete line at the end is dropped, so callers that care check the byte count
        // themselves.
        for (std::size_t at = offset; at + line <= bytes.size(); at += stride)
            rows.emplace_back(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                              bytes.begin() + static_cast<std::ptrdiff_t>(at + line));
        return PageImage::FromRows(window, std::move(rows));
    }

    std::shared_ptr<ScannerEmulator> scanner;
    ScannerEmulator::Initiator who = 0;
    std::shared_ptr<emu::TestChartSource> chart;
};

// The top line's row at the chart's middle column, and the left line's column.
std::pair<std::uint32_t, std::uint32_t> TopAndLeft(const PageImage& page, int dpi) {
    // The areas below are in tenths of a millimetre, so the same search works at any resolution:
    // 1030 is 103 mm, pixel 1622 at 400 dpi.
    const auto P = [dpi](int tenths) { return ChartPixels(tenths, dpi); };
    // A 4 mm wide strip from 22 to 38 mm down, which leaves the line expected at 30 mm room to be
    // moved by an adjustment or by the back sensor's lag.
    const auto top = page.RowFromTop(P(1030), P(220), P(1070), P(380));
    // Rows 18 to 22 mm lie above the top line, so that line cannot blacken the columns searched
    // here.
    const auto left = page.ColumnFromLeft(P(170), P(180), P(1930), P(220));
    EXPECT_TRUE(top && left);
    // A line that was not found has already failed the test; the 0 only lets the caller go on.
    return {top.value_or(0), left.value_or(0)};
}

TEST_F(ScanRoad, StoredAdjustmentValuesMoveThePageAndTheRealLineCountFollowsTheScan) {
    Open(62);
    // The distortions the scan starts from: the picture 1 mm off sideways, and 2 mm read past the
    // sheet's end.
    chart->front.offsetXmm = 1.0;
    chart->front.overrunMm = 2.0;
    // Front horizontal -1.0 mm, front vertical +0.5 mm, paper end 2.0 mm.
    Bytes adjust(24, 0);
    // The bytes are signed tenths of a millimetre: 0xF6 is 246 - 256 = -10.
    adjust[0] = 0xF6;
    adjust[1] = 5;
    adjust[12] = 20;
    const Bytes write = {0xE1, 0, 0x31, 0, 0, 0, 0, 0, 24, 0};
    ASSERT_EQ(Run(write, DataDirection::Out, adjust).status, emu::kStatusGood);

    const auto window = MakeWindow(0, 400, kChartWidthUnits, kWindowLength, 1);
    SetWindows({window});
    EXPECT_EQ(PixelSize()[1], window.Lines());  // before the scan: the window's lines
    ASSERT_EQ(Scan().status, emu::kStatusGood);
    const Bytes data = ReadSide(0, 65536);
    const PageImage page = Page(window, data);
    const auto [top, left] = TopAndLeft(page, 400);
    // The chart's +1.0 mm and the stored -1.0 mm cancel, leaving the line at its nominal 25 mm,
    // near pixel 394.
    EXPECT_NEAR(left, 25 * 400 / 25.4, 1.0);
    // The chart has no vertical offset here, so the stored +0.5 mm shows in full: 30 mm becomes
    // 30.5 mm.
    EXPECT_NEAR(top, 30.5 * 400 / 25.4, 1.0);
    // The read past the sheet's end is taken off again.
    EXPECT_NEAR(page.lines, 297 * 400 / 25.4, 1.0);
    // Line art comes in whole bytes: 3307 pixels are sent as 413 bytes.
    EXPECT_EQ(window.SentBytesPerLine(), 413u);
    // Page ignores a partial last line, so this equality is what shows that the stream holds whole
    // lines.
    EXPECT_EQ(data.size(), std::size_t{page.lines} * 413);
    EXPECT_EQ(PixelSize()[0], 3304u);
    // The same command that gave the window's lines before the scan now gives the count really
    // sent.
    EXPECT_EQ(PixelSize()[1], page.lines);
}

// ---- a chart run, measured as the automatic adjustment measures it ----

// The values a front chart scan gives at 400 dpi for a model that measures
// widths and the paper end (code 22): mm and per cent, before rounding to
// the page's tenths. Searches and formulas as the chart analysis has them.
struct ChartValues {
    // Length and width are in per cent, the other three in millimetres.
    double length = 0, vertical = 0, width = 0, paperEnd = 0, horizontal = 0;
};

// Works in whole pixels, with factors of ten keeping the decimals through the integer divisions.
// The order matters: the chord of the top line corrects both distances for skew, and the length
// found first is used to compensate the vertical position and the paper end.
ChartValues MeasureChart(const PageImage& page) {
    constexpr int R = 400;
    const emu::ChartGeometry g;
    const auto P = [](int tenths) { return static_cast<std::int64_t>(ChartPixels(tenths, R)); };
    // Adds 0.9 before cutting off, so a positive distance mostly goes up to the next tenth: 2
    // pixels are 1.27 tenths and give 2, while -2 pixels give -1.
    const auto tenthsUp = [](std::int64_t p) { return static_cast<std::int64_t>(p * 254.0 / R + (p > 0 ? 0.9 : 0)); };
    // Rounds half away from zero: 3 pixels are 1.905 tenths and give 2, -3 pixels give -2.
    const auto tenthsRounded = [](std::int64_t p) {
        return static_cast<std::int64_t>(p * 254.0 / R + (p > 0 ? 0.5 : -0.5));
    };
    // Changes p by d per cent, with d taken in tenths: for p = 2000 and d = 0.8, k is 8 and the
    // change is 16500 / 1000 = 16, giving 2016. A negative d makes p smaller.
    const auto comp = [](std::int64_t p, double d) {
        const std::int64_t k = std::abs(static_cast<std::int64_t>(10 * d));
        const std::int64_t change = (500 + k * p) / 1000;
        return d > 0 ? p + change : p - change;
    };
    // Rounds to one decimal, the step a stored byte can hold: 0.86 becomes 86, then 91 / 10 = 9,
    // so 0.9.
    const auto round = [](double v) {
        const auto x = static_cast<std::int64_t>(v * 100);
        return static_cast<std::int64_t>((x > 0 ? x + 5 : x - 5) / 10) * 0.1;
    };
    // A line that was not found fails the test and counts as 0.
    const auto need = [](std::optional<std::uint32_t> v) {
        EXPECT_TRUE(v.has_value());
        return static_cast<std::int64_t>(v.value_or(0));
    };
    ChartValues v;
    // Skew probe.
    const std::int64_t y1 = need(page.RowFromTop(P(g.topLineX1 - 20), P(g.topLineY - 80), P(g.topLineX1 + 20), P(g.topLineY + 120)));
    const std::int64_t y2 = need(page.RowFromTop(P(g.topLineX2 - 20), P(g.topLineY - 80), P(g.topLineX2 + 20), P(g.topLineY + 120)));
    // The distance the two probes would have on a page that is not skewed.
    const std::int64_t span = P(g.topLineX2 - g.topLineX1);
    // The measured distance in hundredths of a pixel. With a span of 2520 and a height difference
    // of 20 it is 252007, so span * 100 / chord is just below 1 and takes the slant out of a
    // distance.
    const auto chord = static_cast<std::int64_t>(std::sqrt(double(span * span + (y1 - y2) * (y1 - y2))) * 100);
    // The sideways shift, in pixels, that the slope of the top line causes; 0 when both probes
    // find the same row.
    const std::int64_t skew = (g.leftLineX - g.rightLineX / 2) * (y1 - y2) / (g.topLineX2 - g.topLineX1);
    // Paper length.
    const int m = g.topLineX1 + (g.topLineX2 - g.topLineX1) / 2;
    // Top and bottom are measured in the same column, so skew moves both by about the same amount
    // and drops out of their distance.
    const std::int64_t top = need(page.RowFromTop(P(m - 20), P(g.topLineY - 80), P(m + 20), P(g.topLineY + 80)));
    const std::int64_t bottom = need(page.RowFromTop(P(m - 20), P(g.bottomLineY - 80), P(m + 20), P(g.bottomLineY + 80)));
    // The expected distance in thousandths of a pixel.
    const std::int64_t theory = std::int64_t{g.bottomLineY - g.topLineY} * R * 1000 / 254;
    const std::int64_t d = (bottom - top) * span * 100 / chord;
    // The quotient is the ratio times 10,000. With 4000 pixels expected and 3968 measured it is
    // 10080, so 80 hundredths or 0.8 per cent: a picture too short gives a positive value.
    v.length = round((theory * 10 / d - 10000) * 0.01);
    // Vertical position, compensated by the new length.
    const std::int64_t mx1 = P(g.paperWidth / 2 - 20), mx2 = P(g.paperWidth / 2 + 20);
    // One area covers both lines: the first search meets the top line coming from above, the next
    // one the bottom line coming from below.
    const std::int64_t vTop = need(page.RowFromTop(mx1, P(g.topLineY - 80), mx2, P(g.bottomLineY + 80)));
    const std::int64_t vBottom = need(page.RowFromBottom(mx1, P(g.topLineY - 80), mx2, P(g.bottomLineY + 80)));
    const std::int64_t h = comp((vTop + vBottom) / 2, v.length);
    // Expected centre minus measured centre, so a picture lying too low gives a negative value.
    v.vertical = tenthsUp(P(g.topLineY + (g.bottomLineY - g.topLineY) / 2) - h) * 0.1;
    // Width and horizontal position from the side lines.
    const std::int64_t ax1 = P(g.leftLineX - 80), ay1 = P(g.leftLineY1 + 80);
    const std::int64_t ax2 = P(g.rightLineX + 80), ay2 = P(g.leftLineY2 - 80);
    // The area starts 8 mm outside the side lines and stays 8 mm away from the left line's ends,
    // since a column counts only when it is black over the area's full height.
    const std::int64_t left = need(page.ColumnFromLeft(ax1, ay1, ax2, ay2));
    const std::int64_t right = need(page.ColumnFromRight(ax1, ay1, ax2, ay2));
    const std::int64_t w = (right - left) * span * 100 / chord;
    // The same ratio as for the length. A picture 1.2 per cent too wide gives 9881 - 10000 = -119,
    // which rounds to -1.2.
    std::int64_t f = (std::int64_t{R} * (g.rightLineX - g.leftLineX) * 1000 / 254) * 10 / w - 10000;
    // The width value is only ever a reduction; a picture that is too narrow gives 0.
    if (f > 0) f = 0;
    v.width = round(f * 0.01);
    // Positive when the lines' centre lies left of the page's centre, after the skew's share is
    // taken off.
    v.horizontal = tenthsRounded(page.Width() / 2 - (left + right) / 2 - skew) * 0.1;
    // Paper end, compensated by the new length (the lead of code 22: 47.6 mm).
    const std::int64_t e = P(476);
    // Only the lines after the lead are scaled by the length; the lead is added back unscaled.
    // What exceeds the paper's length is the overrun.
    v.paperEnd = tenthsUp(comp(page.lines - e, v.length) + e - P(g.paperLength)) * 0.1;
    return v;
}

// Closes the loop: a distorted chart is scanned and measured, the values found are stored in the
// scanner, and a second scan with the same distortion has to measure as nearly undistorted.
TEST_F(ScanRoad, TheValuesOfOneChartRunMakeTheNextScanMeasureAboutZero) {
    Open(22);
    chart->front = {.offsetXmm = 1.3, .offsetYmm = -0.9, .scaleX = 1.012, .scaleY = 0.992, .overrunMm = 3};
    const auto window = MakeWindow(0, 400, kChartWidthUnits, kWindowLength, 1);
    // The windows are sent again before each scan, so both runs go through the same commands.
    const auto scanPage = [&] {
        SetWindows({window});
        EXPECT_EQ(Scan().status, emu::kStatusGood);
        return Page(window, ReadSide(0, 65536));
    };
    const ChartValues first = MeasureChart(scanPage());
    // These bounds show that the distortion was really seen; without them a scan that ignored it
    // would pass the checks at the end.
    EXPECT_LT(first.width, -1.0);
    EXPECT_GT(first.length, 0.5);
    EXPECT_LT(first.horizontal, -1.0);

    // The page of code 22, as the program writes it: signed tenths.
    const auto tenths = [](double v) { return static_cast<std::uint8_t>(static_cast<std::int8_t>(v * 10.0)); };
    // This model takes a 16-byte page, with the width in byte 8 and the paper end in byte 12.
    Bytes adjust(16, 0);
    adjust[0] = tenths(first.horizontal);
    adjust[1] = tenths(first.vertical);
    adjust[4] = tenths(first.length);
    adjust[8] = tenths(first.width);
    adjust[12] = tenths(first.paperEnd);
    ASSERT_EQ(Run({0xE1, 0, 0x31, 0, 0, 0, 0, 0, 16, 0}, DataDirection::Out, adjust).status, emu::kStatusGood);

    const ChartValues second = MeasureChart(scanPage());
    // The values move in steps of 0.1, so 0.11 allows one step of rounding plus floating point
    // error.
    EXPECT_NEAR(second.length, 0, 0.11);
    EXPECT_NEAR(second.vertical, 0, 0.11);
    EXPECT_NEAR(second.width, 0, 0.11);
    EXPECT_NEAR(second.paperEnd, 0, 0.11);
    EXPECT_NEAR(second.horizontal, 0, 0.11);
}

// A successful SCAN uses up one sheet, so a feeder with n pages gives n good scans and refuses the
// next one at the SCAN itself, before any read.
TEST_F(ScanRoad, AnEmptyFeederAnswersNoPaper) {
    const struct {
        int pages;
        int scansBeforeNoPaper;
    } cases[] = {{0, 0}, {1, 1}, {2, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pages);
        Open(62);
        scanner->WithRuntime([&](emu::DeviceRuntime& r) { r.scan.pagesInFeeder = c.pages; });
        SetWindows({MakeWindow(0, 100, 1200, 1200, 8)});
        for (int i = 0; i < c.scansBeforeNoPaper; ++i) ASSERT_EQ(Scan().status, emu::kStatusGood);
        ASSERT_EQ(Scan().status, emu::kStatusCheckCondition);
        const Bytes sense = Sense();
        // Sense key 3 is a medium error, and additional code 0x3A with qualifier 0 means that no
        // medium is present.
        EXPECT_EQ(sense[2] & 0x0F, 3);
        EXPECT_EQ(sense[12], 0x3A);
        EXPECT_EQ(sense[13], 0);
    }
}

// Covers the border case of ReadSide's loop: the page's end is reported together with the last
// full block, not by an extra empty read.
TEST_F(ScanRoad, APageThatFillsItsLastReadExactlyEndsWithThatRead) {
    Open(62);
    scanner->WithRuntime([](emu::DeviceRuntime& r) { r.scan.source = std::make_shared<emu::BlankPageSource>(); });
    SetWindows({MakeWindow(0, 100, 1200, 1200, 8)});  // 100 x 100 grey: 10,000 bytes
    ASSERT_EQ(Scan().status, emu::kStatusGood);
    Bytes block(5000);
    const auto first = Run(Read10(0, 0, 5000), DataDirection::In, block);
    ASSERT_EQ(first.status, emu::kStatusGood);
    ASSERT_EQ(first.transferred, 5000u);
    // The last bytes come with end of medium, a whole read and no residue.
    const auto last = Run(Read10(0, 0, 5000), DataDirection::In, block);
    EXPECT_EQ(last.status, emu::kStatusCheckCondition);
    EXPECT_EQ(last.transferred, 5000u);
    const Bytes sense = Sense();
    // Compared as a whole byte: end of medium alone, with neither the incorrect length bit nor a
    // sense key.
    EXPECT_EQ(sense[2], 0x40);
    EXPECT_EQ(sense[3] | sense[4] | sense[5] | sense[6], 0);
    // The page is over.
    EXPECT_EQ(Run(Read10(0, 0, 5000), DataDirection::In, block).status, emu::kStatusCheckCondition);
    EXPECT_EQ(Sense()[2] & 0x0F, emu::kSenseIllegalRequest);
}

// ---- JPEG pages --------------------------------------------------------

struct JpegErrors {
    // Has to stay the first member, because error_exit casts the pointer to it back to the whole
    // JpegErrors.
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

// The stream decoded to rows of red, green, blue; empty when it does not decode.
std::vector<Bytes> DecodeJpeg(const Bytes& stream, std::uint32_t& width, std::uint32_t& height) {
    jpeg_decompress_struct info{};
    JpegErrors errors{};
    std::vector<Bytes> rows;
    // Fills in the default handlers first; the two replaced below would be overwritten if this
    // came later.
    info.err = jpeg_std_error(&errors.manager);
    // The default handler ends the process. This one must not return either, so it jumps back to
    // the setjmp below.
    errors.manager.error_exit = [](j_common_ptr c) { std::longjmp(reinterpret_cast<JpegErrors*>(c->err)->jump, 1); };
    errors.manager.output_message = [](j_common_ptr) {};
    // Set before the first libjpeg call that can fail. After a jump the rows decoded so far are
    // thrown away, so callers never get half a picture.
    if (setjmp(errors.jump) != 0) {
        jpeg_destroy_decompress(&info);
        rows.clear();
        return rows;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, stream.data(), static_cast<unsigned long>(stream.size()));
    jpeg_read_header(&info, TRUE);
    // Set between reading the header, which chooses the defaults, and starting the decoder, which
    // fixes the output format.
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    width = info.output_width;
    height = info.output_height;
    rows.resize(height);
    // jpeg_read_scanlines advances output_scanline, which makes it the index of the row to fill
    // next.
    while (info.output_scanline < info.output_height) {
        Bytes& row = rows[info.output_scanline];
        row.resize(std::size_t{width} * 3);
        JSAMPROW out = row.data();
        jpeg_read_scanlines(&info, &out, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return rows;
}

TEST_F(ScanRoad, JpegModelsSendOneStreamPerSideThatDecodesToTheChart) {
    Open(42);
    chart->back.offsetXmm = -1.5;
    scanner->WithRuntime([](emu::DeviceRuntime& r) { r.scan.backSensorLag = 120; });  // 0.1 inch: 40 lines
    const auto front = MakeWindow(0x00, 400, kChartWidthUnits, kWindowLength, 24, emu::kCompressionJpeg);
    auto back = front;
    back.windowId = 0x80;
    SetWindows({front, back});
    ASSERT_EQ(Scan().status, emu::kStatusGood);

    const Bytes frontStream = ReadSide(0x00, 262144);
    const Bytes backStream = ReadSide(0x80, 262144);
    // Asked after both sides are read, when the count is that of the sheet and not that of the
    // longer window.
    const auto size = PixelSize();
    EXPECT_EQ(size[0], front.PixelsPerLine());
    EXPECT_EQ(size[2], front.PixelsPerLine());  // a JPEG page's pixels per line
    EXPECT_NEAR(size[1], 297 * 400 / 25.4, 1.0);

    std::vector<PageImage> pages;
    // Each stream is taken by value because the frame header is patched in place below.
    for (Bytes stream : {frontStream, backStream}) {
        ASSERT_GT(stream.size(), 4u);
        // 0xFF 0xD8 is the marker that starts a JPEG stream.
        EXPECT_EQ(stream[0], 0xFF);
        EXPECT_EQ(stream[1], 0xD8);
        // The header was written before the page's length was known ...
        std::uint32_t width = 0, height = 0;
        EXPECT_TRUE(DecodeJpeg(stream, width, height).empty());
        // ... and decodes once the scan reader puts the real count in.
        ASSERT_TRUE(emu::SetJpegFrameLines(stream, static_cast<std::uint16_t>(size[1])));
        auto rows = DecodeJpeg(stream, width, height);
        ASSERT_FALSE(rows.empty());
        EXPECT_EQ(width, front.PixelsPerLine());
        EXPECT_EQ(height, size[1]);
        pages.push_back(PageImage::FromRows(front, std::move(rows)));
    }
    pages[0].SavePng("chart-jpeg-front-400dpi");
    const auto [frontTop, frontLeft] = TopAndLeft(pages[0], 400);
    const auto [backTop, backLeft] = TopAndLeft(pages[1], 400);
    EXPECT_NEAR(frontTop, 30 * 400 / 25.4, 1.5);
    EXPECT_NEAR(frontLeft, 25 * 400 / 25.4, 1.5);
    // Converted to double first, since a difference of unsigned rows would wrap round if the back
    // came out higher. The 0.1 inch lag makes 40 lines.
    EXPECT_NEAR(double(backTop) - frontTop, 40, 1.5);
    EXPECT_NEAR(double(frontLeft) - backLeft, 1.5 * 400 / 25.4, 1.5);

    // The read offsets: each side's centre column and the back's lag in lines.
    Bytes offsets(12);
    const Bytes cdb = {0xE0, 0, 0xAF, 0, 0, 0, 0, 0, 12, 0};
    ASSERT_EQ(Run(cdb, DataDirection::In, offsets).status, emu::kStatusGood);
    // The centre column is half of 3307, so 1653, sent high byte first.
    EXPECT_EQ(offsets[0] << 8 | offsets[1], int(front.PixelsPerLine() / 2));
    EXPECT_EQ(offsets[2] << 8 | offsets[3], int(front.PixelsPerLine() / 2));
    EXPECT_EQ(offsets[4] << 8 | offsets[5], 40);
}

// JPEG cannot be made from 1-bit pixels, and the second window is 12000 x 12000 pixels, 432
// million bytes of colour. Both are accepted by SET WINDOW and refused at SCAN.
TEST_F(ScanRoad, AWindowThatCannotBeEncodedFailsTheScan) {
    const struct {
        const char* name;
        emu::ScanWindow window;
    } cases[] = {
        {"line art", MakeWindow(0, 400, kChartWidthUnits, kWindowLength, 1, emu::kCompressionJpeg)},
        {"a blank 20 x 20 inches at 600 dpi", MakeWindow(0, 600, 24000, 24000, 24, emu::kCompressionJpeg)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Open(42);
        scanner->WithRuntime([](emu::DeviceRuntime& r) { r.scan.source = std::make_shared<emu::BlankPageSource>(); });
        SetWindows({c.window});
        ASSERT_EQ(Scan().status, emu::kStatusCheckCondition);
        EXPECT_EQ(Sense()[2] & 0x0F, emu::kSenseIllegalRequest);
    }
}

// The line count is patched only into a baseline frame header reached by stepping over whole
// segments. In the first case the 4-byte segment ends at byte 7, the frame marker is at 8, and
// after its length and precision the count stands in bytes 13 and 14.
TEST(JpegFrameLines, OnlyABaselineFrameHeaderBeforeTheImageDataIsWritten) {
    const struct {
        const char* name;
        Bytes stream;
        bool written;
    } cases[] = {
        {"frame after a segment", {0xFF, 0xD8, 0xFF, 0xE0, 0, 4, 1, 2, 0xFF, 0xC0, 0, 11, 8, 0, 0, 1, 0}, true},
        {"progressive frame only", {0xFF, 0xD8, 0xFF, 0xC2, 0, 11, 8, 0, 0, 1, 0, 0, 0}, false},
        {"image data first", {0xFF, 0xD8, 0xFF, 0xDA, 0, 2, 0xFF, 0xC0, 0, 11, 8, 0, 0}, false},
        {"segment running past the end", {0xFF, 0xD8, 0xFF, 0xE0, 0xFF, 0xF0, 0xFF, 0xC0}, false},
        {"frame header cut short", {0xFF, 0xD8, 0xFF, 0xC0, 0, 11, 8}, false},
        {"no marker", {0xFF, 0xD8, 0x12, 0x34, 0, 4}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes stream = c.stream;
        EXPECT_EQ(emu::SetJpegFrameLines(stream, 0x1234), c.written);
        if (c.written) {
            EXPECT_EQ(stream[13], 0x12);
            EXPECT_EQ(stream[14], 0x34);
        } else {
            // A stream that is refused comes back without a byte changed.
            EXPECT_EQ(stream, c.stream);
        }
    }
}

TEST_F(ScanRoad, LineArtModelsThatPairTheirSidesSendFrontAndBackLinesInTurn) {
    Open(1);
    // The back sensor reads 0.5 inch behind: 100 lines at 200 dpi.
    scanner->WithRuntime([](emu::DeviceRuntime& r) { r.scan.backSensorLag = 600; });
    const auto front = MakeWindow(0x00, 200, kChartWidthUnits, 14032, 1);
    auto back = front;
    back.windowId = 0x80;
    SetWindows({front, back});
    Bytes length(2);
    // The lag is reported in 1/1200 inch, the unit it was set in, not in lines.
    ASSERT_EQ(Run({0xE0, 0, 0x9B, 0, 0, 0, 0, 0, 2, 0}, DataDirection::In, length).status, emu::kStatusGood);
    EXPECT_EQ(length[0] << 8 | length[1], 600);

    ASSERT_EQ(Scan().status, emu::kStatusGood);
    const Bytes data = ReadSide(0x00, 65536);
    // One front line and one back line make a step, so the back page starts one line into the
    // stream.
    const std::size_t step = 2 * front.SentBytesPerLine();
    ASSERT_EQ(data.size() % step, 0u);
    const PageImage frontPage = Page(front, data, step, 0);
    const PageImage backPage = Page(back, data, step, front.SentBytesPerLine());
    // The back side has no reads of its own.
    Bytes block(100);
    EXPECT_EQ(Run(Read10(0, 0x80, 100), DataDirection::In, block).status, emu::kStatusCheckCondition);

    // The back page starts 100 lines late, with white lines.
    for (std::uint32_t y = 0; y < 100; ++y)
        for (std::uint32_t x = 0; x < backPage.Width(); ++x) ASSERT_FALSE(backPage.Black(x, y)) << x << "," << y;
    // Skipping 100 more pairs lines the back page up with the front. Both sides scan the same
    // chart, so the positions below have to match exactly.
    const PageImage backFromItsStart = Page(back, data, step, front.SentBytesPerLine() + 100 * step);
    const auto [frontTop, frontLeft] = TopAndLeft(frontPage, 200);
    const auto [backTop, backLeft] = TopAndLeft(backFromItsStart, 200);
    EXPECT_NEAR(frontTop, 30 * 200 / 25.4, 1.0);
    EXPECT_EQ(backTop, frontTop);
    EXPECT_EQ(backLeft, frontLeft);
}

// The byte numbering makes each expected value name its source: 0.9 can only come from byte 8, and
// 1.3 from byte 12. A 0 in the table means that the model does not take that value from the page.
TEST(ScannerAdjustmentsTest, EachFamilyTakesItsValuesFromItsOwnBytes) {
    // Byte i holds i + 1 tenths; byte 0 holds -0.3 mm.
    Bytes page(24);
    for (std::size_t i = 0; i < page.size(); ++i) page[i] = static_cast<std::uint8_t>(i + 1);
    // As a signed byte 0xFD is -3, which shows that the values carry a sign.
    page[0] = 0xFD;
    const struct {
        int model;
        double frontWidth, paperEnd, flatbedHorizontal, flatbedLength;
    } cases[] = {
        {62, 0.9, 1.3, 0.7, 0.6},  // the latest family: all eleven
        {22, 0.9, 1.3, 0, 0},      // widths and paper end apart, no flatbed
        {12, 0, 0, 0.7, 0.6},      // flatbed values after the first five
        {37, 0.6, 0.8, 0, 0},      // the first eight in order
        {13, 0, 0.9, 0.7, 0.6},    // flatbed values and the paper end
        {5, 0, 0, 0, 0},           // the first five only
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.model);
        const auto a = emu::ScannerAdjustments::Decode(c.model, page);
        // The horizontal value in byte 0 and the paper length in byte 4 are at the same place for
        // each model tested.
        EXPECT_DOUBLE_EQ(a.frontHorizontal, -0.3);
        EXPECT_NEAR(a.paperLength, 0.5, 1e-9);
        EXPECT_NEAR(a.frontWidth, c.frontWidth, 1e-9);
        EXPECT_NEAR(a.paperEnd, c.paperEnd, 1e-9);
        EXPECT_NEAR(a.flatbedHorizontal, c.flatbedHorizontal, 1e-9);
        EXPECT_NEAR(a.flatbedLength, c.flatbedLength, 1e-9);
    }
    // A short page reads its missing bytes as 0.
    EXPECT_EQ(emu::ScannerAdjustments::Decode(62, std::span(page).first(3)).backVertical, 0);
}

}  // namespace

}  // namespace scan_road_test
