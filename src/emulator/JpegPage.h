#pragma once
// A page as the JPEG models send it: one baseline JPEG stream per side,
// encoded from the page's lines. Such a scanner writes the stream's header
// before it knows how many lines the page will have, so the frame header
// may say 0 lines; the scan reader puts the real count in before decoding.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "emulator/ImageSource.h"

namespace emu {

// The window compresses with JPEG (compression type of SET WINDOW).
constexpr std::uint8_t kCompressionJpeg = 0x81;
// A JPEG frame has at most this many lines and pixels; and a page is
// encoded whole when the scan starts, so the scanner refuses pages of more
// than kMaxJpegPixels (a 600 dpi page of 17 x 20 inches) rather than stall.
constexpr std::uint32_t kMaxJpegSide = 65500;
constexpr std::uint64_t kMaxJpegPixels = 128ull << 20;

struct JpegOptions {
    int quality = 90;
    bool headerHasLines = false;  // false: the frame header says 0 lines
    // The stream holds this many white pixels beyond each side of the
    // window, so that its lines are wider than the window's (the scanner
    // reports the stream's width as the page's pixel count).
    std::uint32_t overscanPixels = 0;
};

// Pixels per line of the stream a window is sent as.
std::uint32_t JpegLinePixels(const ScanWindow& window, const JpegOptions& options);

// The page's lines (grey for an 8-bit window, colour for a 24-bit one) as a
// baseline JPEG stream, JpegLinePixels wide with the window's pixels in the
// middle. None when the window cannot be encoded (1 bit, too many pixels
// or lines) or the encoder fails.
std::optional<std::vector<std::uint8_t>> EncodeJpegPage(PageRender& page, const ScanWindow& window,
                                                        const JpegOptions& options);

// Writes `lines` into the first baseline frame header (SOF0) of a stream;
// false when the stream has none before its end.
bool SetJpegFrameLines(std::span<std::uint8_t> stream, std::uint16_t lines);

}  // namespace emu
