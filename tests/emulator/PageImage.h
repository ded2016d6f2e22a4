#pragma once
// A scanned page held whole for looking at: its lines as the scanner sent
// them, what is black in them, the chart analysis's line searches over an
// inclusive area, and a PNG of it for people.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "emulator/ImageSource.h"

struct PageImage {
    emu::ScanWindow window;
    std::uint32_t width = 0;
    std::uint32_t lines = 0;
    std::vector<std::vector<std::uint8_t>> rows;  // as sent: line art, grey or red-green-blue

    // Every line of a page, painted.
    static PageImage Of(emu::PageRender& page, const emu::ScanWindow& window);
    // Rows of the window's format as the scanner sent them (a read, a
    // decoded JPEG): lines of the pixels it sends.
    static PageImage FromRows(const emu::ScanWindow& window, std::vector<std::vector<std::uint8_t>> rows);

    std::uint32_t Width() const { return width; }
    // The pixel's grey level (line art: 0 black, 255 white).
    std::uint8_t Level(std::uint32_t x, std::uint32_t y) const;
    bool Black(std::uint32_t x, std::uint32_t y) const { return Level(x, y) < 128; }

    // The chart analysis's searches over (x1, y1, x2, y2): the middle of the
    // first run of black rows from the top, the first black row from the
    // bottom, the middle of the first run of black columns from the left or
    // the right. None when no run ends inside the area.
    std::optional<std::uint32_t> RowFromTop(std::uint32_t x1, std::uint32_t y1, std::uint32_t x2,
                                            std::uint32_t y2) const;
    std::optional<std::uint32_t> RowFromBottom(std::uint32_t x1, std::uint32_t y1, std::uint32_t x2,
                                               std::uint32_t y2) const;
    std::optional<std::uint32_t> ColumnFromLeft(std::uint32_t x1, std::uint32_t y1, std::uint32_t x2,
                                                std::uint32_t y2) const;
    std::optional<std::uint32_t> ColumnFromRight(std::uint32_t x1, std::uint32_t y1, std::uint32_t x2,
                                                 std::uint32_t y2) const;

    // Writes the page as a PNG under the test output folder; the path.
    std::filesystem::path SavePng(const std::string& name) const;
};

// P(v) of the chart analysis: 1/10 mm on the chart to pixels at `dpi`.
inline std::uint32_t ChartPixels(int tenths, int dpi) {
    return static_cast<std::uint32_t>(tenths * dpi / 254.0 + 0.5);
}

// A window of SET WINDOW, in its units (1/1200 inch).
emu::ScanWindow MakeWindow(std::uint8_t id, std::uint16_t dpi, std::uint32_t width, std::uint32_t length,
                           std::uint8_t bits, std::uint8_t compression = 0, bool flatbed = false);
