#pragma once
// Painting one scanned line in the window's pixel format: 1 bit per pixel
// (1 = black, leftmost pixel in the most significant bit), 8 bits of grey,
// or 24 bits red-green-blue. Sources paint in colour; a grey or line-art
// window gets the colour's luminance, black below half.
#include <cstdint>
#include <span>

#include "emulator/ImageSource.h"

namespace emu {

struct Rgb {
    std::uint8_t r = 0, g = 0, b = 0;
};

constexpr Rgb kWhite{255, 255, 255};
constexpr Rgb kBlack{0, 0, 0};

// The grey level a grey window shows for a colour.
std::uint8_t Luminance(const Rgb& colour);

// Pixels first..last (inclusive, clipped to the line) take the colour.
void PaintSpan(const ScanWindow& window, std::span<std::uint8_t> line, std::uint32_t first,
               std::uint32_t last, const Rgb& colour);
// The whole line takes the colour.
void PaintLine(const ScanWindow& window, std::span<std::uint8_t> line, const Rgb& colour);

}  // namespace emu
