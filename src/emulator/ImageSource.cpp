/*
 * Turns the bytes of a window descriptor into a checked ScanWindow, derives line and page sizes
 * from it, and supplies the default way to paint a page. A window from Parse has at least one
 * pixel and one line. StartPage wraps the source and the window in a page object, whose RenderLine
 * passes each line request back to the source with that window. A source without special page
 * handling therefore needs only its own RenderLine.
 */
#include "emulator/ImageSource.h"

#include <algorithm>

#include "platform/BigEndian.h"

namespace emu {

namespace {

// Largest page side the scanner accepts: 256 inches (long-document scans).
constexpr std::uint32_t kMaxWindowUnits = 256 * kWindowUnitsPerInch;
constexpr std::uint16_t kMaxResolution = 1200;

}  // namespace

std::optional<ScanWindow> ScanWindow::Parse(std::span<const std::uint8_t> d) {
    // The size check must come first, as the fixed positions below reach up to byte 63. Bytes past
    // the 64th are ignored.
    if (d.size() < kWindowDescriptorLength) return std::nullopt;
    ScanWindow w;
    w.windowId = d[0];
    w.xResolution = be::Get16(&d[2]);
    w.yResolution = be::Get16(&d[4]);
    w.upperLeftX = be::Get32(&d[6]);
    w.upperLeftY = be::Get32(&d[10]);
    w.width = be::Get32(&d[14]);
    w.length = be::Get32(&d[18]);
    w.brightness = d[22];
    w.threshold = d[23];
    w.contrast = d[24];
    w.imageComposition = d[25];
    w.bitsPerPixel = d[26];
    w.halftonePattern = be::Get16(&d[27]);
    w.paddingType = d[29];
    w.bitOrdering = be::Get16(&d[30]);
    w.compressionType = d[32];
    w.compressionArgument = d[33];
    std::copy(d.begin() + 40, d.begin() + 64, w.vendor.begin());

    if (w.windowId != 0 && w.windowId != 0x80) return std::nullopt;
    if (w.xResolution == 0 || w.yResolution == 0 || w.xResolution > kMaxResolution ||
        w.yResolution > kMaxResolution)
        return std::nullopt;
    if (w.width == 0 || w.length == 0 || w.width > kMaxWindowUnits || w.length > kMaxWindowUnits)
        return std::nullopt;
    if (w.bitsPerPixel != 1 && w.bitsPerPixel != 8 && w.bitsPerPixel != 24) return std::nullopt;
    // An area above zero can still round down to nothing: a width of 3 units at 300 dpi is 3 * 300
    // / 1200 = 0 pixels.
    if (w.PixelsPerLine() == 0 || w.Lines() == 0) return std::nullopt;
    return w;
}

std::uint32_t ScanWindow::PixelsPerLine() const {
    // Multiplies in 64 bits before dividing, so the product can't overflow and only the final
    // result is rounded down. A width of 10200 units at 300 dpi gives 2550 pixels.
    return static_cast<std::uint32_t>(std::uint64_t{width} * xResolution / kWindowUnitsPerInch);
}

std::uint32_t ScanWindow::Lines() const {
    return static_cast<std::uint32_t>(std::uint64_t{length} * yResolution / kWindowUnitsPerInch);
}

std::uint32_t ScanWindow::BytesPerLine() const {
    // Adding 7 rounds up to whole bytes: 2550 line-art pixels take 319 bytes, the last one partly
    // padding.
    return static_cast<std::uint32_t>((std::uint64_t{PixelsPerLine()} * bitsPerPixel + 7) / 8);
}

std::uint32_t ScanWindow::SentPixelsPerLine() const {
    // Rounds down where BytesPerLine rounds up: of 2550 line-art pixels 2544 are sent, in 318
    // bytes. Code that sends a rendered line must not mix up the two lengths.
    return bitsPerPixel == 1 ? PixelsPerLine() / 8 * 8 : PixelsPerLine();
}

std::uint32_t ScanWindow::SentBytesPerLine() const {
    return bitsPerPixel == 1 ? PixelsPerLine() / 8 : BytesPerLine();
}

namespace {

// The whole window, line by line from the source.
class WindowPage final : public PageRender {
public:
    // The window is copied but the source is only referenced, so the source must outlive the page.
    WindowPage(ImageSource& source, const ScanWindow& window) : m_source(source), m_window(window) {}
    std::uint32_t Lines() const override { return m_window.Lines(); }
    void RenderLine(std::uint32_t line, std::span<std::uint8_t> out) override {
        m_source.RenderLine(m_window, line, out);
    }

private:
    ImageSource& m_source;
    ScanWindow m_window;
};

}  // namespace

// The scan conditions are ignored here; a source that depends on the model or the adjustments has
// to override this.
std::unique_ptr<PageRender> ImageSource::StartPage(const ScanWindow& window, const ScanConditions&) {
    return std::make_unique<WindowPage>(*this, window);
}

// The line number is unused because all lines are alike. The fill covers the padding bits of a
// line-art line as well.
void BlankPageSource::RenderLine(const ScanWindow& window, std::uint32_t, std::span<std::uint8_t> out) {
    // Line art marks black with 1; grey and colour are brightest at 0xFF.
    std::fill(out.begin(), out.end(), window.bitsPerPixel == 1 ? 0x00 : 0xFF);
}

}  // namespace emu
