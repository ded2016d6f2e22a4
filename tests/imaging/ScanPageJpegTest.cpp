// The JPEG page scan: the frame-height patch, the decoding of a side and
// what it refuses, the cut and the binarisation checked on pixels, and the
// whole scan against emulated JPEG scanners of both resolutions.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>

#include "JpegStreams.h"
#include "device/model/CScannerInfo.h"
#include "device/transfers/TransferFixture.h"
#include "emulator/ModelProfile.h"
#include "emulator/ProfileEmulator.h"
#include "imaging/ConvertToBinary.h"
#include "imaging/CUScanRead.h"
#include "imaging/CutOffColorImageByPosValue.h"
#include "imaging/ScanPageJpeg.h"
#include "support/ScriptedMessages.h"
#include "support/TempDir.h"

namespace scan_page_jpeg_test {
namespace {

// A white picture with black where `black(x, y)` holds.
template <class Black>
Picture Drawn(int width, int height, Black black) {
    Picture picture(width, height, 3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) std::fill_n(picture.At(x, y), 3, black(x, y) ? 0 : 255);
    return picture;
}

std::size_t FrameAt(const std::vector<BYTE>& stream) {
    for (std::size_t i = 0; i + 1 < stream.size(); ++i)
        if (stream[i] == 0xFF && stream[i + 1] == 0xC0) return i;
    return stream.size();
}

WORD FrameHeight(const std::vector<BYTE>& stream) {
    const std::size_t at = FrameAt(stream);
    return static_cast<WORD>(stream[at + 5] << 8 | stream[at + 6]);
}

bool Black(const Dib& page, LONG x, LONG y) { return (page.Row(y)[x >> 3] & (0x80 >> (x & 7))) != 0; }

// A page buffer as StartScan makes it, holding `stream` from its first byte.
Dib PageBuffer(LONG pixels, LONG lines, const std::vector<BYTE>& stream) {
    Dib page(pixels, lines, 24, 300, 80);
    EXPECT_LE(stream.size(), page.Store().size()) << "a stream longer than the page it is read into";
    std::copy_n(stream.begin(), std::min(stream.size(), page.Store().size()), page.Store().begin());
    return page;
}

// ---- the frame height

TEST(PatchJpegHeight, WritesTheHeightIntoTheBaselineFrameAfterTheOtherSegments) {
    std::vector<BYTE> stream = EncodeJpeg(Drawn(16, 8, [](int, int) { return false; }));
    ASSERT_EQ(FrameHeight(stream), 8);
    ASSERT_TRUE(PatchJpegHeight(stream.data(), stream.size(), 0x1234));
    EXPECT_EQ(FrameHeight(stream), 0x1234);
}

struct BrokenStream {
    const char* name;
    std::vector<BYTE> stream;
};

TEST(PatchJpegHeight, RefusesAStreamWithoutAReachableBaselineFrame) {
    const std::vector<BYTE> baseline = EncodeJpeg(Drawn(16, 8, [](int, int) { return false; }));
    const std::size_t frame = FrameAt(baseline);
    std::vector<BYTE> segmentPastEnd(baseline.begin(), baseline.begin() + 6);
    segmentPastEnd[4] = 0xFF;  // the first segment claims 65 kB
    std::vector<BYTE> frameCut(baseline.begin(), baseline.begin() + static_cast<std::ptrdiff_t>(frame) + 6);
    const BrokenStream cases[] = {
        {"not a JPEG stream", {'B', 'M', 0, 0, 0, 0, 0, 0}},
        {"a segment running past the end", segmentPastEnd},
        {"the frame header cut short", frameCut},
        {"a progressive frame", RecodeJpeg(baseline, {.progressive = true})},
    };
    for (const BrokenStream& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<BYTE> stream = c.stream;
        EXPECT_FALSE(PatchJpegHeight(stream.data(), stream.size(), 99));
        EXPECT_EQ(stream, c.stream);
    }
}

// ---- decoding one side

// The page is as wide as the scanner reports after the scan, which need not
// be the width its buffer was made for before it.
TEST(DecodeJpegPage, AStreamThatSaysNoLinesDecodesToTheLinesTheScannerReports) {
    for (const int width : {40, 48, 32}) {
        SCOPED_TRACE(testing::Message() << width << " pixels in a buffer made for 40");
        const Picture picture = Drawn(width, 24, [](int x, int) { return x < 16; });
        std::vector<BYTE> stream = EncodeJpeg(picture);
        ASSERT_TRUE(PatchJpegHeight(stream.data(), stream.size(), 0));
        Dib page = PageBuffer(40, 30, stream);
        std::string error;
        ASSERT_EQ(DecodeJpegPage(page.Store().data(), stream.size(), static_cast<DWORD>(width), 24, page, &error), 1)
            << error;
        EXPECT_EQ(page.BitCount(), 24);
        EXPECT_EQ(page.Width(), width);
        EXPECT_EQ(page.Height(), 24);
        EXPECT_EQ(page.Header().biXPelsPerMeter, 300 * 10000 / 254);
        // Blue, green, red: black on the left, white on the right, row 0 first.
        for (LONG y : {0, 23}) {
            EXPECT_LT(page.Row(y)[3 * 4], 32);
            EXPECT_GT(page.Row(y)[3 * (width - 6) + 2], 223);
        }
    }
}

// A scanner may pad its last transfer past the end-of-image marker; the
// picture ends at the marker.
TEST(DecodeJpegPage, FillBytesAfterTheEndOfImageAreTaken) {
    const std::vector<BYTE> stream = EncodeJpeg(Drawn(40, 24, [](int x, int) { return x < 16; }));
    const struct {
        const char* name;
        std::vector<BYTE> tail;
    } cases[] = {
        {"as is", {}},
        {"one 0x00", {0x00}},
        {"FF 00", {0xFF, 0x00}},
        {"3 fill bytes", {0x00, 0xFF, 0xFF}},
        {"511 fill bytes", std::vector<BYTE>(511, 0x00)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<BYTE> padded = stream;
        padded.insert(padded.end(), c.tail.begin(), c.tail.end());
        Dib page = PageBuffer(40, 24, padded);
        std::string error;
        ASSERT_EQ(DecodeJpegPage(page.Store().data(), padded.size(), 40, 24, page, &error), 1) << error;
        EXPECT_EQ(page.Width(), 40);
        EXPECT_EQ(page.Height(), 24);
        EXPECT_LT(page.Row(23)[3 * 4], 32);
        EXPECT_GT(page.Row(23)[3 * 34], 223);
    }
}

struct Refusal {
    const char* name;
    std::vector<BYTE> stream;
    DWORD pixels, lines;
    LONG pageLines;  // the page buffer holds these and 80 more
    LONG pageWidth;  // ... of this many pixels
    const char* reason;
};

TEST(DecodeJpegPage, RefusesWhatItCannotDecodeWholeAndLeavesThePage) {
    const std::vector<BYTE> stream = EncodeJpeg(Drawn(40, 24, [](int x, int y) { return x == y; }));
    const std::vector<BYTE> wider = EncodeJpeg(Drawn(48, 24, [](int x, int y) { return x == y; }));
    const std::vector<BYTE> cutShort(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(stream.size() / 2));
    const std::vector<BYTE> cutBeforeMarker(stream.begin(), stream.end() - 2);
    // Fill after a cut, as after a whole page: the fill is no end marker.
    std::vector<BYTE> cutThenFilled = cutShort;
    cutThenFilled.insert(cutThenFilled.end(), {0x00, 0xFF, 0xFF, 0x00});
    const Refusal cases[] = {
        {"a grey stream", RecodeJpeg(stream, {.luminanceOnly = true}), 40, 24, 24, 40, "without colour"},
        {"a stream cut short", cutShort, 40, 24, 24, 40, "ended early"},
        {"a stream cut before its end-of-image marker", cutBeforeMarker, 40, 24, 24, 40, "ended early"},
        {"a stream cut short, then fill bytes", cutThenFilled, 40, 24, 24, 40, "ended early"},
        {"a frame of another width", wider, 40, 24, 24, 40, "another width"},
        {"more lines than the page holds", stream, 40, 105, 24, 40, "more lines than the page"},
        // 87 lines of 48 pixels take more than the 104 rows of 40 pixels.
        {"wider lines than the page holds", wider, 48, 87, 24, 40, "more lines than the page"},
        {"no lines", stream, 40, 0, 24, 40, "without lines"},
        {"not a JPEG stream", std::vector<BYTE>(64, 0x55), 40, 24, 24, 40, "no baseline JPEG frame"},
    };
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.name);
        Dib page = PageBuffer(c.pageWidth, c.pageLines, c.stream);
        const Dib before = page;
        std::string error;
        EXPECT_EQ(DecodeJpegPage(page.Store().data(), c.stream.size(), c.pixels, c.lines, page, &error), 0);
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        EXPECT_TRUE(page == before);
    }
}

// ---- the cut

// A 24-bit page whose every pixel tells its place: blue = column,
// green = row, red = 0x80 on the back.
Dib PlacePage(LONG width, LONG height, BYTE side) {
    Dib page(width, height, 24, 300, 80);
    for (LONG y = 0; y < height; ++y)
        for (LONG x = 0; x < width; ++x) {
            BYTE* p = page.Row(y) + 3 * x;
            p[0] = static_cast<BYTE>(x);
            p[1] = static_cast<BYTE>(y);
            p[2] = side;
        }
    return page;
}

struct CutCase {
    const char* name;
    int frontOnly;
    WORD frontCentre, backCentre, lineOffset;
    DWORD cutWidth, cutLines;
    LONG frontStart, backStart;  // columns the cut takes from
};
const CutCase kCuts[] = {
    {"front centred, back from column 0", 1, 50, 90, 3, 31, 40, 35, 0},
    {"back centred, front from column 0", 0, 50, 60, 0, 30, 43, 0, 45},
    {"front centre near the left edge", 1, 5, 0, 0, 30, 40, 0, 0},
    {"front centre near the right edge", 1, 98, 0, 2, 30, 40, 70, 0},
    {"back centre past the right edge", 0, 0, 500, 1, 8, 42, 0, 92},
    {"the whole page", 1, 50, 50, 0, 100, 43, 0, 0},
};

TEST(CutOffColorImageByPosValue, TakesTheColumnsAroundTheCentreAndTheBackFromItsOffset) {
    CScannerInfo info;
    info.SideID = 2;
    for (const CutCase& c : kCuts) {
        SCOPED_TRACE(c.name);
        CUScanRead scan(&info, nullptr);
        scan.m_frontPage = PlacePage(100, 43, 0x00);
        scan.m_backPage = PlacePage(100, 43, 0x80);
        ASSERT_EQ(CutOffColorImageByPosValue(scan, c.frontCentre, c.backCentre, c.lineOffset, c.cutWidth,
                                             c.cutLines, c.frontOnly),
                  1);
        EXPECT_EQ(scan.m_pixels, c.cutWidth);
        EXPECT_EQ(scan.m_lines, c.cutLines);
        EXPECT_EQ(scan.m_bytesPerLine, c.cutWidth * 3);
        EXPECT_EQ(scan.m_rowStride, DibStride(c.cutWidth, 24));
        const struct {
            const Dib& page;
            LONG start, firstRow;
            BYTE side;
        } sides[] = {{scan.m_frontPage, c.frontStart, 0, 0x00}, {scan.m_backPage, c.backStart, c.lineOffset, 0x80}};
        for (const auto& s : sides) {
            ASSERT_EQ(s.page.Width(), static_cast<LONG>(c.cutWidth));
            ASSERT_EQ(s.page.Height(), static_cast<LONG>(c.cutLines));
            for (LONG y = 0; y < s.page.Height(); ++y) {
                const BYTE* row = s.page.Row(y);
                for (LONG x = 0; x < s.page.Width(); ++x) {
                    ASSERT_EQ(row[3 * x], static_cast<BYTE>(s.start + x))
                        << "side " << int(s.side) << " x " << x << " y " << y;
                    ASSERT_EQ(row[3 * x + 1], static_cast<BYTE>(s.firstRow + y));
                    ASSERT_EQ(row[3 * x + 2], s.side);
                }
                for (std::size_t i = c.cutWidth * 3; i < s.page.Stride(); ++i) ASSERT_EQ(row[i], 0);
            }
        }
    }
}

struct CutRefusal {
    const char* name;
    int backBits;
    WORD lineOffset;
    DWORD cutWidth, cutLines;
};

TEST(CutOffColorImageByPosValue, RefusesACutThePagesCannotGiveAndChangesNothing) {
    const CutRefusal cases[] = {
        {"a back page that is not 24-bit", 8, 0, 20, 20},
        {"wider than the page", 24, 0, 101, 20},
        {"no width", 24, 0, 0, 20},
        {"more lines than the front has", 24, 0, 20, 44},
        {"the back's offset and lines beyond its page", 24, 10, 20, 34},
    };
    CScannerInfo info;
    info.SideID = 2;
    for (const CutRefusal& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedMessages messages;
        messages.Expect("cannot be cut");
        CUScanRead scan(&info, nullptr);
        scan.m_frontPage = PlacePage(100, 43, 0x00);
        scan.m_backPage = c.backBits == 24 ? PlacePage(100, 43, 0x80) : Dib(100, 43, c.backBits);
        scan.m_pixels = 100;
        const Dib front = scan.m_frontPage;
        const Dib back = scan.m_backPage;
        EXPECT_EQ(CutOffColorImageByPosValue(scan, 50, 50, c.lineOffset, c.cutWidth, c.cutLines, 1), 0);
        EXPECT_EQ(messages.pending(), 0u);
        EXPECT_TRUE(scan.m_frontPage == front);
        EXPECT_TRUE(scan.m_backPage == back);
        EXPECT_EQ(scan.m_pixels, 100u);
    }
}

// ---- the binarisation

struct Shade {
    BYTE blue, green, red;
    bool black;
};
// Black below 128 in hundredths of 30 red + 59 green + 11 blue.
const Shade kShades[] = {
    {128, 128, 128, false},  // 12800
    {127, 127, 127, true},   // 12700
    {0, 0, 255, true},       // red: 7650
    {0, 255, 0, false},      // green: 15045
    {255, 0, 0, true},       // blue: 2805
    {0, 0, 0, true},
    {255, 255, 255, false},
    {1, 216, 0, true},     // 12755
    {0, 217, 0, false},    // 12803
    {1, 120, 190, true},   // 12791
    {0, 120, 191, false},  // 12810
};

TEST(ConvertToBinary, EachPixelIsBlackBelowTheLuminanceThreshold) {
    const std::vector<Shade> shades(std::begin(kShades), std::end(kShades));
    CScannerInfo info;
    info.SideID = 2;
    CUScanRead scan(&info, nullptr);
    // 37 pixels a row: whole bytes and a last, partial one; each row starts
    // at another shade.
    const LONG width = 37;
    const LONG height = 5;
    for (Dib* page : {&scan.m_frontPage, &scan.m_backPage}) *page = Dib(width, height, 24, 400);
    auto shadeAt = [&](LONG x, LONG y, bool back) {
        return shades[static_cast<std::size_t>(x + 3 * y + (back ? 1 : 0)) % shades.size()];
    };
    for (int side = 0; side < 2; ++side) {
        Dib& page = side == 0 ? scan.m_frontPage : scan.m_backPage;
        for (LONG y = 0; y < height; ++y)
            for (LONG x = 0; x < width; ++x) {
                const Shade s = shadeAt(x, y, side == 1);
                BYTE* p = page.Row(y) + 3 * x;
                p[0] = s.blue;
                p[1] = s.green;
                p[2] = s.red;
            }
    }
    ASSERT_EQ(ConvertToBinary(scan), 1);
    EXPECT_EQ(scan.m_bytesPerLine, 5u);  // 37 pixels take 5 bytes, as everywhere else in the reader
    EXPECT_EQ(scan.m_rowStride, 8u);
    for (int side = 0; side < 2; ++side) {
        const Dib& page = side == 0 ? scan.m_frontPage : scan.m_backPage;
        ASSERT_EQ(page.BitCount(), 1);
        ASSERT_EQ(page.Width(), width);
        ASSERT_EQ(page.Height(), height);
        EXPECT_EQ(page.Header().biXPelsPerMeter, 400 * 10000 / 254);
        for (LONG y = 0; y < height; ++y) {
            for (LONG x = 0; x < width; ++x)
                EXPECT_EQ(Black(page, x, y), shadeAt(x, y, side == 1).black) << x << "," << y;
            // Nothing past the last pixel.
            EXPECT_EQ(page.Row(y)[4] & 0x07, 0);
            for (std::size_t i = 5; i < page.Stride(); ++i) EXPECT_EQ(page.Row(y)[i], 0);
        }
    }
    EXPECT_TRUE(scan.m_frontWorkPage.Empty());
}

TEST(ConvertToBinary, RefusesPagesThatAreNotColourOrDisagree) {
    CScannerInfo info;
    info.SideID = 2;
    const struct {
        const char* name;
        Dib front, back;
    } cases[] = {
        {"a grey front", Dib(16, 4, 8), Dib()},
        {"a 1-bit back", Dib(16, 4, 24), Dib(16, 4, 1)},
        {"a back of another size", Dib(16, 4, 24), Dib(16, 5, 24)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CUScanRead scan(&info, nullptr);
        scan.m_frontPage = c.front;
        scan.m_backPage = c.back;
        EXPECT_EQ(ConvertToBinary(scan), 0);
        EXPECT_TRUE(scan.m_frontPage == c.front);
        EXPECT_TRUE(scan.m_backPage == c.back);
    }
}

// ---- the whole scan against JPEG scanners

constexpr BYTE kRead10 = 0x28;
constexpr BYTE kWrite10 = 0x2A;

// A white page with a black column band at window pixels [40, 48) and a
// black line band at lines [100, 108).
class BarsSource final : public emu::ImageSource {
public:
    void RenderLine(const emu::ScanWindow& window, std::uint32_t line, std::span<std::uint8_t> out) override {
        const bool lineBand = line >= 100 && line < 108;
        const std::size_t bytes = window.bitsPerPixel == 24 ? 3 : 1;
        for (std::size_t i = 0; i < out.size(); ++i) {
            const std::size_t x = i / bytes;
            out[i] = (lineBand || (x >= 40 && x < 48)) ? 0 : 255;
        }
    }
};

class JpegPageRoad : public TransferLayer {
protected:
    // A new scanner of `model` whose read offsets are `offsets` (front
    // centre, back centre, back line offset) when given. Each has a state
    // file of its own: a scanner's presets go only into a new one.
    void Use(int model, const std::vector<BYTE>& offsets = {}) {
        emu::ModelProfile profile = *emu::ModelProfile::FindByModelCode(model);
        if (!offsets.empty()) profile.presetBlocks.push_back({"page.af", offsets});
        const std::string file = "scanner" + std::to_string(++scanners) + ".state";
        ASSERT_EQ(Attach(emu::MakeProfileEmulator(profile, (state.path() / file).string())), 0);
        Runtime([](emu::DeviceRuntime& r) { r.scan.source = std::make_shared<BarsSource>(); });
        info.modelCode = static_cast<BYTE>(model);
        info.SideID = 2;
        ClearWire();
    }
    emu::ScanWindow WindowOf(BYTE id) {
        emu::ScanWindow window;
        Runtime([&](emu::DeviceRuntime& r) {
            const emu::ScanWindow* w = r.scan.Window(id);
            ASSERT_NE(w, nullptr);
            window = *w;
        });
        return window;
    }
    static std::size_t Count(BYTE opcode) {
        std::size_t n = 0;
        for (const WireCommand& c : Wire()) n += c.cdb[0] == opcode;
        return n;
    }

    TempDir state;
    int scanners = 0;
    CScannerInfo info;
    ScriptedMessages messages;
};

struct RoadCase {
    const char* name;
    int model;
    int dpi;
    DWORD width;         // asked for, 1/1200 inch
    DWORD sentWidth;     // what the window and the cut come to
    int frontOnly;
    std::vector<BYTE> offsets;
    LONG backLineOffset;
    // White pixels the page holds beyond each side of the window, and the
    // first column of the window's column band on each cut page.
    std::uint32_t overscan = 0;
    LONG frontBand = 40, backBand = 40;
};

TEST_F(JpegPageRoad, BothSidesAreCutAroundTheOffsetsAndBinarised) {
    const RoadCase cases[] = {
        // 300 dpi; the scanner places the back 6 lines late.
        {"model 42, front", 42, 300, 1200, 1200, 1, {0x00, 150, 0x00, 150, 0x00, 6, 0, 0, 0, 0, 0, 0}, 6},
        {"model 42, back", 42, 300, 1200, 1200, 0, {0x00, 150, 0x00, 150, 0x00, 6, 0, 0, 0, 0, 0, 0}, 6},
        // 400 dpi in whole groups of 4 pixels: the 403 pixels of 1209 units
        // become 400.
        {"model 47, front", 47, 400, 1209, 1200, 1, {}, 0},
        // Pages 2 pixels wider on each side than the cut: the side looked
        // at is cut from its own centre (the front's the first offset word,
        // the back's the second; off codes 42 and 43 the page's middle), the
        // other from column 0.
        {"model 42, front, cut narrower than the page", 42, 300, 1200, 1200, 1,
         {0x00, 150, 0x00, 154, 0x00, 6, 0, 0, 0, 0, 0, 0}, 6, 2, 42, 42},
        {"model 42, back, cut narrower than the page", 42, 300, 1200, 1200, 0,
         {0x00, 150, 0x00, 154, 0x00, 6, 0, 0, 0, 0, 0, 0}, 6, 2, 42, 38},
        {"model 47, back, cut narrower than the page", 47, 400, 1200, 1200, 0, {}, 0, 2, 42, 40},
    };
    for (const RoadCase& c : cases) {
        SCOPED_TRACE(c.name);
        Use(c.model, c.offsets);
        Runtime([&](emu::DeviceRuntime& r) { r.scan.jpeg.overscanPixels = c.overscan; });
        CUScanRead scan(&info, nullptr);
        scan.m_resolution = c.dpi;
        scan.m_windowWidth = c.width;
        ASSERT_EQ(ScanPageJpeg(scan, info, nullptr, c.frontOnly, 0), 1);
        EXPECT_EQ(scan.m_windowWidth, c.sentWidth);
        // Each side's stream comes in reads of 256 KiB.
        std::size_t imageReads = 0;
        for (const WireCommand& w : Wire()) {
            if (w.cdb[0] != kRead10 || w.cdb[2] != 0x00) continue;
            ++imageReads;
            EXPECT_EQ(w.cdb[6] << 16 | w.cdb[7] << 8 | w.cdb[8], 0x40000);
        }
        EXPECT_GE(imageReads, 2u);

        const emu::ScanWindow front = WindowOf(0x00);
        EXPECT_EQ(front.compressionType, 0x81);
        EXPECT_EQ(front.bitsPerPixel, 24);
        EXPECT_EQ(front.length, 15435u);
        EXPECT_EQ(WindowOf(0x80).compressionType, 0x81);

        const LONG pixels = static_cast<LONG>(c.sentWidth * c.dpi / 1200);
        const LONG lines = 15435 * c.dpi / 1200 - c.backLineOffset;
        EXPECT_EQ(scan.m_bothSides, 1);
        EXPECT_EQ(scan.GetPixels(), pixels);
        EXPECT_EQ(scan.GetLines(), lines);
        EXPECT_EQ(scan.m_rowStride, DibStride(pixels, 1));
        for (const Dib* page : {&scan.m_frontPage, &scan.m_backPage}) {
            const bool back = page == &scan.m_backPage;
            SCOPED_TRACE(back ? "back" : "front");
            ASSERT_EQ(page->BitCount(), 1);
            ASSERT_EQ(page->Width(), pixels);
            ASSERT_EQ(page->Height(), lines);
            // The bands, away from their edges, where JPEG rings.
            const LONG bandRow = 104 - (back ? c.backLineOffset : 0);
            const LONG band = back ? c.backBand : c.frontBand;
            for (LONG y : {LONG{10}, LONG{300}, lines - 1}) {
                EXPECT_TRUE(Black(*page, band + 1, y)) << y;
                EXPECT_TRUE(Black(*page, band + 6, y)) << y;
                EXPECT_FALSE(Black(*page, band - 4, y)) << y;
                EXPECT_FALSE(Black(*page, band + 11, y)) << y;
                EXPECT_FALSE(Black(*page, 20, y)) << y;
                EXPECT_FALSE(Black(*page, pixels - 10, y)) << y;
            }
            // The line band across the window, which the page's white
            // margins may shift.
            const LONG windowStart = band - 40;
            for (LONG x : {std::max(LONG{0}, windowStart), LONG{200}, std::min(pixels, windowStart + pixels) - 1}) {
                EXPECT_TRUE(Black(*page, x, bandRow)) << x;
                EXPECT_FALSE(Black(*page, x, bandRow + 12)) << x;
            }
        }
        // The search looks at the side the caller wants.
        const auto column = scan.FindLineColumnFromLeft(0, 200, 100, 210);
        ASSERT_TRUE(column.has_value());
        EXPECT_NEAR(*column, (c.frontOnly ? c.frontBand : c.backBand) + 3, 1);
        EXPECT_EQ(DeviceSessionOpen, 0);
        EXPECT_FALSE(scanner->ReservedBy().has_value());
    }
}

TEST_F(JpegPageRoad, APageThatCannotBeMeasuredIsToldAndNothingIsWritten) {
    // The scanner places the back past the page's last line.
    Use(42, {0x00, 150, 0x00, 150, 0x7F, 0xFF, 0, 0, 0, 0, 0, 0});
    CUScanRead scan(&info, nullptr);
    scan.m_resolution = 300;
    scan.m_windowWidth = 1200;
    messages.Expect("The scanned page cannot be used: the back side starts past the page's end");
    EXPECT_EQ(ScanPageJpeg(scan, info, nullptr, 0, 0), 0);
    EXPECT_EQ(messages.pending(), 0u);
    EXPECT_EQ(Count(kWrite10), 0u);
    EXPECT_EQ(DeviceSessionOpen, 0);
    EXPECT_FALSE(scanner->ReservedBy().has_value());
}

// The size the scanner gives again after the scan is held to the window as
// after any other scan: one the window cannot have came garbled, and the
// page is refused as a failed read with the scanner released.
TEST_F(JpegPageRoad, APageSizeTheWindowCannotHaveAfterTheScanIsAFailedRead) {
    // Pixels per line, lines and the page's pixels, 32 bits each, big-endian;
    // the window is 300 x 3858 pixels.
    const struct {
        const char* name;
        std::vector<BYTE> reply;
    } cases[] = {
        {"no pixels and no lines", std::vector<BYTE>(16, 0)},
        {"garbled lines", {0, 0, 0x01, 0x2C, 0, 0x3A, 0, 0, 0, 0, 0x01, 0x2C, 0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Use(42, {0x00, 150, 0x00, 150, 0x00, 6, 0, 0, 0, 0, 0, 0});
        // The size before the scan is answered as the scanner would.
        scanner->Faults().ReplaceReplyOnPage(kRead10, 0x80, c.reply, 1, 1);
        CUScanRead scan(&info, nullptr);
        scan.m_resolution = 300;
        scan.m_windowWidth = 1200;
        ScriptedMessages boxes;
        boxes.Expect("unexpected communication error");
        EXPECT_EQ(ScanPageJpeg(scan, info, nullptr, 0, 0), 0);
        EXPECT_EQ(boxes.pending(), 0u);
        EXPECT_EQ(boxes.shown().size(), 1u);
        EXPECT_EQ(Count(kWrite10), 0u);
        EXPECT_EQ(ScannerReserved, 0);
        EXPECT_EQ(DeviceSessionOpen, 0);
        EXPECT_FALSE(scanner->ReservedBy().has_value());
    }
}

// Models 42 and 43 place the cut from offsets the scanner reports: when
// they cannot be read, the page is not cut on a guess.
TEST_F(JpegPageRoad, OffsetsThatCannotBeReadEndTheScanUncut) {
    Use(42, {0x00, 150, 0x00, 150, 0x00, 6, 0, 0, 0, 0, 0, 0});
    scanner->Faults().CheckConditionOnPage(0xE0, 0xAF, {.key = 4, .asc = 0x80, .ascq = 0x04}, 1);
    CUScanRead scan(&info, nullptr);
    scan.m_resolution = 300;
    scan.m_windowWidth = 1200;
    messages.AllowAny(IDOK);
    EXPECT_EQ(ScanPageJpeg(scan, info, nullptr, 0, 0), 0);
    EXPECT_EQ(scan.m_frontPage.BitCount(), 24) << "the colour page stays as scanned";
    EXPECT_EQ(Count(kWrite10), 0u);
    EXPECT_EQ(DeviceSessionOpen, 0);
    EXPECT_FALSE(scanner->ReservedBy().has_value());
}

TEST_F(JpegPageRoad, PlainColourLinesInPlaceOfAStreamAreRefused) {
    Use(42);
    CUScanRead scan(&info, nullptr);
    scan.m_resolution = 300;
    scan.m_windowWidth = 1200;
    // A window without compression: the scanner sends its lines as they are.
    ASSERT_EQ(scan.SetScanWindow(300, 300, 1200, 15435, 24, 1, 0), 1);
    int retry = 0, reserved = 0;
    ASSERT_EQ(scan.StartScan(&retry, &reserved, 24), 1);
    messages.Expect("The scanned page cannot be used: front: no baseline JPEG frame");
    EXPECT_EQ(ReadJpegPages(scan, info, nullptr, 24, 1), 0);
    EXPECT_EQ(messages.pending(), 0u);
    EXPECT_EQ(Count(kWrite10), 0u);
    if (reserved) ReleaseScanner(0, 0);
}

TEST_F(JpegPageRoad, AStreamLargerThanItsPageBufferIsRefused) {
    Use(42);
    CUScanRead scan(&info, nullptr);
    ASSERT_EQ(scan.SetScanWindow(300, 300, 1200, 15435, 24, 1, 0x81), 1);
    int retry = 0, reserved = 0;
    ASSERT_EQ(scan.StartScan(&retry, &reserved, 24), 1);
    // A page buffer of two lines: the stream of the bars page needs more.
    scan.m_frontPage = Dib(300, 2, 24);
    messages.Expect("The scanned page cannot be used: the front's JPEG stream outgrows its page");
    EXPECT_EQ(ReadJpegPages(scan, info, nullptr, 24, 1), 0);
    EXPECT_EQ(messages.pending(), 0u);
    EXPECT_EQ(scan.m_frontPage.Height(), 2);
    if (reserved) ReleaseScanner(0, 0);
}

// The scanner reports a JPEG page's own width after the scan (its third
// pixel-size word): here 2 pixels beyond each side of the window (as much
// as the buffers made for the window's page hold). The pages are decoded and
// described at that width, and the cut takes the window's width back around
// the page's centre.
TEST_F(JpegPageRoad, APageWiderThanItsWindowIsReadAtItsOwnWidth) {
    Use(47);
    Runtime([](emu::DeviceRuntime& r) { r.scan.jpeg.overscanPixels = 2; });
    CUScanRead scan(&info, nullptr);
    scan.m_resolution = 400;
    ASSERT_EQ(scan.SetScanWindow(400, 400, 1200, 15435, 24, 1, 0x81), 1);
    int retry = 0, reserved = 0;
    ASSERT_EQ(scan.StartScan(&retry, &reserved, 24), 1);
    ASSERT_EQ(scan.GetPixels(), 400);
    ASSERT_EQ(ReadJpegPages(scan, info, nullptr, 24, 1), 1);
    if (reserved) ReleaseScanner(0, 0);
    EXPECT_EQ(scan.GetPixels(), 404);
    EXPECT_EQ(scan.m_bytesPerLine, 404u * 3);
    EXPECT_EQ(scan.m_rowStride, DibStride(404, 24));
    const LONG lines = 15435 * 400 / 1200;
    EXPECT_EQ(scan.GetLines(), lines);
    for (const Dib* page : {&scan.m_frontPage, &scan.m_backPage}) {
        SCOPED_TRACE(page == &scan.m_frontPage ? "front" : "back");
        ASSERT_EQ(page->BitCount(), 24);
        ASSERT_EQ(page->Width(), 404);
        ASSERT_EQ(page->Height(), lines);
        // The band of window pixels 40-47 lies 2 pixels further right.
        for (const LONG y : {LONG{10}, lines - 1}) {
            EXPECT_LT(page->Row(y)[3 * 46], 64) << y;
            EXPECT_GT(page->Row(y)[3 * 0], 191) << y;
            EXPECT_GT(page->Row(y)[3 * 30], 191) << y;
            EXPECT_GT(page->Row(y)[3 * 403], 191) << y;
        }
    }

    // The whole scan: the side looked at is cut around its centre.
    ClearWire();
    scan.m_windowWidth = 1200;
    ASSERT_EQ(ScanPageJpeg(scan, info, nullptr, 1, 0), 1);
    EXPECT_EQ(scan.GetPixels(), 400);
    ASSERT_EQ(scan.m_frontPage.Width(), 400);
    EXPECT_TRUE(Black(scan.m_frontPage, 41, 300));
    EXPECT_TRUE(Black(scan.m_frontPage, 46, 300));
    EXPECT_FALSE(Black(scan.m_frontPage, 36, 300));
    EXPECT_FALSE(Black(scan.m_frontPage, 51, 300));
    EXPECT_FALSE(scanner->ReservedBy().has_value());
}

TEST_F(JpegPageRoad, AOneSidedScannerGivesTheFrontAlone) {
    Use(47);
    info.SideID = 1;
    CUScanRead scan(&info, nullptr);
    scan.m_resolution = 400;
    scan.m_windowWidth = 1200;
    ASSERT_EQ(ScanPageJpeg(scan, info, nullptr, 1, 0), 1);
    EXPECT_TRUE(scan.m_backPage.Empty());
    ASSERT_EQ(scan.m_frontPage.BitCount(), 1);
    EXPECT_EQ(scan.m_frontPage.Width(), 400);
    EXPECT_TRUE(Black(scan.m_frontPage, 44, 300));
    EXPECT_FALSE(Black(scan.m_frontPage, 20, 300));
}

}  // namespace

}  // namespace scan_page_jpeg_test
