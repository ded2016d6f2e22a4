#pragma once
// What the emulated scanner sees when it scans: the window that SET WINDOW
// framed on one side, and the source that paints the page behind it. The
// scanner asks the source for one line at a time, so a page of any size
// never has to exist whole in memory. The blank page is the default; test
// charts and shading sheets are further sources behind the same interface.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "emulator/ScannerAdjustments.h"

namespace emu {

// Geometry is in the descriptor's unit of 1/1200 inch.
constexpr std::uint32_t kWindowUnitsPerInch = 1200;
// Window descriptor of SET WINDOW: 64 bytes, after the 8-byte header.
constexpr std::size_t kWindowDescriptorLength = 64;

struct ScanWindow {
    std::uint8_t windowId = 0;  // 0 front, 0x80 back
    std::uint16_t xResolution = 0;
    std::uint16_t yResolution = 0;
    std::uint32_t upperLeftX = 0;
    std::uint32_t upperLeftY = 0;
    std::uint32_t width = 0;
    std::uint32_t length = 0;
    std::uint8_t brightness = 0;
    std::uint8_t threshold = 0;
    std::uint8_t contrast = 0;
    std::uint8_t imageComposition = 0;  // 0 line art, 2 grey, 5 colour
    std::uint8_t bitsPerPixel = 0;      // 1, 8 or 24
    std::uint16_t halftonePattern = 0;
    std::uint8_t paddingType = 0;
    std::uint16_t bitOrdering = 0;
    std::uint8_t compressionType = 0;
    std::uint8_t compressionArgument = 0;
    std::array<std::uint8_t, 24> vendor{};  // descriptor bytes 40-63 (parameter-list bytes 48-71)

    // The window of a 64-byte descriptor; none when a field is out of range
    // (no resolution, no area, a pixel depth the scanner cannot deliver).
    static std::optional<ScanWindow> Parse(std::span<const std::uint8_t> descriptor);

    std::uint32_t PixelsPerLine() const;
    std::uint32_t Lines() const;
    std::uint32_t BytesPerLine() const;  // whole bytes: a line-art line is padded to a byte
    // What the scanner sends of each line: a line-art line in whole bytes,
    // the pixels of a last, partial byte dropped (the scan reader counts
    // pixels / 8 bytes per line); grey and colour lines whole.
    std::uint32_t SentPixelsPerLine() const;
    std::uint32_t SentBytesPerLine() const;
    std::uint64_t PageBytes() const { return std::uint64_t{BytesPerLine()} * Lines(); }
};

// What the scanner brings to a page besides the window: its model and the
// adjustment values it has stored.
struct ScanConditions {
    int modelCode = 0;
    ScannerAdjustments adjustments;
};

// One side's page while it is read: as many lines as the scanner really
// delivers (at most the window's), painted one at a time.
class PageRender {
public:
    virtual ~PageRender() = default;
    virtual std::uint32_t Lines() const = 0;
    // `out` holds exactly the window's BytesPerLine() bytes.
    virtual void RenderLine(std::uint32_t line, std::span<std::uint8_t> out) = 0;
};

class ImageSource {
public:
    virtual ~ImageSource() = default;

    // The page a window frames under the scanner's conditions. The default
    // fills the whole window through RenderLine; sources whose pages have
    // a length of their own, or that the stored adjustment values move,
    // answer with their own page. The page may refer to this source: the
    // scanner keeps the source alive while the page is read.
    virtual std::unique_ptr<PageRender> StartPage(const ScanWindow& window,
                                                  const ScanConditions& conditions);

    // Paints line `line` (0 = the window's top) of the page the window
    // frames into `out`, which holds exactly window.BytesPerLine() bytes, in
    // the window's pixel format: 1 bit per pixel with 1 = black, 8 bits of
    // grey, or 24 bits red-green-blue.
    virtual void RenderLine(const ScanWindow& window, std::uint32_t line,
                            std::span<std::uint8_t> out) = 0;
};

// A white sheet: every pixel white.
class BlankPageSource final : public ImageSource {
public:
    void RenderLine(const ScanWindow& window, std::uint32_t line,
                    std::span<std::uint8_t> out) override;
};

}  // namespace emu
