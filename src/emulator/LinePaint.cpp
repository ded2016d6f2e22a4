/*
 * Turns a colour into bits, grey bytes or RGB triples and writes them into the caller's line
 * buffer, choosing the form by the window's bits per pixel. Luminance supplies both the grey value
 * and the black-or-white decision. Nothing is kept between calls, so later paint simply covers
 * earlier paint.
 */
#include "emulator/LinePaint.h"

#include <algorithm>

namespace emu {

// The weights add up to 100, so white stays 255. Pure green gives 59 * 255 / 100 = 150 and paints
// white in line art; pure red gives 76 and paints black.
std::uint8_t Luminance(const Rgb& c) {
    return static_cast<std::uint8_t>((30u * c.r + 59u * c.g + 11u * c.b) / 100u);
}

void PaintSpan(const ScanWindow& window, std::span<std::uint8_t> line, std::uint32_t first,
               std::uint32_t last, const Rgb& colour) {
    const std::uint32_t pixels = window.PixelsPerLine();
    if (pixels == 0 || first >= pixels || first > last) return;
    // The zero-width return above keeps pixels - 1 from wrapping, and the clipped value lets the
    // inclusive x <= last loop end.
    last = std::min(last, pixels - 1);
    switch (window.bitsPerPixel) {
        case 1: {
            const bool black = Luminance(colour) < 128;
            for (std::uint32_t x = first; x <= last; ++x) {
                const std::size_t at = x / 8;
                if (at >= line.size()) break;
                // Pixel 10 is bit 0x20 of byte 1.
                const auto bit = static_cast<std::uint8_t>(0x80u >> (x % 8));
                line[at] = static_cast<std::uint8_t>(black ? line[at] | bit : line[at] & ~bit);
            }
            break;
        }
        case 8: {
            const std::size_t end = std::min<std::size_t>(std::size_t{last} + 1, line.size());
            if (first < end) std::fill(line.begin() + first, line.begin() + static_cast<std::ptrdiff_t>(end), Luminance(colour));
            break;
        }
        default: {
            if (colour.r == colour.g && colour.g == colour.b) {
                const std::size_t end = std::min<std::size_t>((std::size_t{last} + 1) * 3, line.size());
                const std::size_t begin = std::size_t{first} * 3;
                if (begin < end)
                    std::fill(line.begin() + static_cast<std::ptrdiff_t>(begin),
                              line.begin() + static_cast<std::ptrdiff_t>(end), colour.r);
                break;
            }
            for (std::size_t at = std::size_t{first} * 3; at + 2 < line.size() && at <= std::size_t{last} * 3;
                 at += 3) {
                line[at] = colour.r;
                line[at + 1] = colour.g;
                line[at + 2] = colour.b;
            }
            break;
        }
    }
}

void PaintLine(const ScanWindow& window, std::span<std::uint8_t> line, const Rgb& colour) {
    if (window.bitsPerPixel == 1) {
        // Whole bytes are filled, so spare bits after the last pixel change too; PaintSpan leaves
        // those alone.
        std::fill(line.begin(), line.end(), Luminance(colour) < 128 ? 0xFF : 0x00);
        return;
    }
    if (window.bitsPerPixel == 8) {
        std::fill(line.begin(), line.end(), Luminance(colour));
        return;
    }
    PaintSpan(window, line, 0, window.PixelsPerLine() == 0 ? 0 : window.PixelsPerLine() - 1, colour);
}

}  // namespace emu
