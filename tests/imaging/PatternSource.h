#pragma once
// Image sources whose every byte tells its side, line and place, so that a
// page read through the whole road can be checked byte by byte, and the
// checks that go with them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <span>
#include <utility>
#include <vector>

#include "emulator/ImageSource.h"
#include "imaging/Dib.h"

inline std::uint8_t PatternByte(std::uint8_t windowId, std::uint32_t line, std::size_t at) {
    return static_cast<std::uint8_t>(line * 7 + at * 13 + (windowId != 0 ? 0x55 : 0));
}

// Line k of each window is pattern line k of that side.
class PatternSource final : public emu::ImageSource {
public:
    void RenderLine(const emu::ScanWindow& window, std::uint32_t line,
                    std::span<std::uint8_t> out) override {
        for (std::size_t i = 0; i < out.size(); ++i) out[i] = PatternByte(window.windowId, line, i);
    }
};

// A scanner that sends front and back lines in turn through the front
// window: line 2k is front line k, line 2k + 1 back line k.
class InterleavedSource final : public emu::ImageSource {
public:
    void RenderLine(const emu::ScanWindow&, std::uint32_t line, std::span<std::uint8_t> out) override {
        const std::uint8_t side = (line % 2) != 0 ? 0x80 : 0x00;
        for (std::size_t i = 0; i < out.size(); ++i) out[i] = PatternByte(side, line / 2, i);
    }
};

// The side and pattern line a page row should hold; none: the row stays zero.
using RowOrigin = std::function<std::optional<std::pair<std::uint8_t, std::uint32_t>>(LONG row)>;

// Checks every described row of the page: the pattern line of its origin
// (24-bit pixels turned to blue, green, red), zero after the line's bytes.
inline void ExpectRows(const Dib& page, std::size_t lineBytes, const RowOrigin& origin) {
    ASSERT_FALSE(page.Empty());
    ASSERT_LE(lineBytes, page.Stride());
    const bool colour = page.BitCount() == 24;
    for (LONG r = 0; r < page.Height(); ++r) {
        const BYTE* row = page.Row(r);
        const auto from = origin(r);
        for (std::size_t i = 0; i < page.Stride(); ++i) {
            std::uint8_t want = 0;
            if (from && i < lineBytes) {
                const std::size_t source = colour ? (i / 3) * 3 + (2 - i % 3) : i;
                want = PatternByte(from->first, from->second, source);
            }
            if (row[i] != want) {
                ADD_FAILURE() << "row " << r << " byte " << i << ": " << int{row[i]} << " != " << int{want};
                return;
            }
        }
    }
}

// Row r holds line r of the side, for every row.
inline RowOrigin SideLines(std::uint8_t windowId, LONG firstLine = 0) {
    return [=](LONG r) { return std::optional(std::pair{windowId, static_cast<std::uint32_t>(r + firstLine)}); };
}
