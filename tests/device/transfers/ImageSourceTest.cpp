// The scanner's image side: window geometry in the descriptor's units, and
// a replaced image source whose lines come through SCAN and READ(10) in
// order, each side from its own window.
#include <gtest/gtest.h>

#include <memory>

#include "TransferFixture.h"
#include "device/commands/FlashCommands.h"
#include "emulator/ImageSource.h"

namespace image_source_test {
namespace {

TEST(ScanWindowGeometry, PixelsLinesAndBytesFollowTheWindow) {
    const struct {
        std::uint16_t dpi;
        std::uint32_t width, length;  // 1/1200 inch
        std::uint8_t bits;
        std::uint32_t pixels, lines, bytesPerLine;
    } cases[] = {
        {300, 10200, 14040, 24, 2550, 3510, 7650},  // Letter-wide colour
        {600, 10200, 1200, 8, 5100, 600, 5100},
        {200, 1201, 1200, 1, 200, 200, 25},          // a part pixel is dropped
        {100, 1284, 1200, 1, 107, 100, 14},          // line art padded to a byte
    };
    for (const auto& c : cases) {
        std::uint8_t d[64] = {};
        d[2] = d[4] = static_cast<std::uint8_t>(c.dpi >> 8);
        d[3] = d[5] = static_cast<std::uint8_t>(c.dpi);
        for (int i = 0; i < 4; ++i) {
            d[14 + i] = static_cast<std::uint8_t>(c.width >> (24 - 8 * i));
            d[18 + i] = static_cast<std::uint8_t>(c.length >> (24 - 8 * i));
        }
        d[26] = c.bits;
        const auto w = emu::ScanWindow::Parse(d);
        ASSERT_TRUE(w.has_value());
        EXPECT_EQ(w->PixelsPerLine(), c.pixels);
        EXPECT_EQ(w->Lines(), c.lines);
        EXPECT_EQ(w->BytesPerLine(), c.bytesPerLine);
    }
}

// Every byte of a line is the line number; the back side adds 0x80.
class LineNumbers final : public emu::ImageSource {
public:
    void RenderLine(const emu::ScanWindow& window, std::uint32_t line,
                    std::span<std::uint8_t> out) override {
        std::fill(out.begin(), out.end(), static_cast<std::uint8_t>(line + (window.windowId ? 0x80 : 0)));
    }
};

class ImageSourceRoad : public TransferLayer {};

TEST_F(ImageSourceRoad, AReplacedSourceComesThroughLineByLineOnBothSides) {
    std::vector<BYTE> sensorPlane(0x2880, 2);
    ASSERT_EQ(ReadShadingPlane(0, 0, sensorPlane.data(), 0, 1), 1);
    Runtime([](emu::DeviceRuntime& r) { r.scan.source = std::make_shared<LineNumbers>(); });
    const SCAN_WINDOW front = GreyWindow(0x00, 100, 0.5, 0.5);  // 50 x 50
    const SCAN_WINDOW back = GreyWindow(0x80, 200, 0.5, 0.5);   // 100 x 100
    ASSERT_EQ(SetScanWindow(0, 0, &front), 1);
    ASSERT_EQ(SetScanWindow(0, 0, &back), 1);
    ASSERT_EQ(ScanAndWaitForDataNoPump(0, 0), 1);

    std::vector<BYTE> frontPage(50 * 50), backPage(100 * 100);
    // Interleaved reads in blocks that cut lines apart.
    for (std::size_t at = 0; at < frontPage.size(); at += 333) {
        const DWORD n = static_cast<DWORD>(std::min<std::size_t>(333, frontPage.size() - at));
        ASSERT_EQ(ReadImageBlock(0, 0, n, frontPage.data() + at, 0, 0x00), 1);
        const std::size_t backAt = at * 4;
        ASSERT_EQ(ReadImageBlock(0, 0, n * 4, backPage.data() + backAt, 0, 0x80), 1);
    }
    for (std::size_t i = 0; i < frontPage.size(); ++i) ASSERT_EQ(frontPage[i], i / 50) << i;
    for (std::size_t i = 0; i < backPage.size(); ++i) ASSERT_EQ(backPage[i], 0x80 + i / 100) << i;

    // The shading plane is the sensor's lines, whatever the source paints.
    std::vector<BYTE> plane(0x2880);
    ASSERT_EQ(ReadShadingPlane(0, 0, plane.data(), 0, 1), 1);
    EXPECT_EQ(plane, sensorPlane);
    EXPECT_EQ(std::count(plane.begin(), plane.end(), 2), 0);
}

}  // namespace

}  // namespace image_source_test
