/*
 * Turns rows of page bytes into something tests can measure and look at. Both factories end in
 * FromRows, which pairs the rows with their window; from then on window.bitsPerPixel decides how
 * the bytes are read, so the two must match. The searches ask Black, which asks Level to unpack
 * the pixel. Level reaches the bytes through at(), so a search area outside the page throws
 * instead of reading past the data.
 */
#include "PageImage.h"

#include <algorithm>

#include "emulator/LinePaint.h"
#include "platform/ui/PictureFile.h"
#include "support/TempDir.h"

PageImage PageImage::Of(emu::PageRender& page, const emu::ScanWindow& window) {
    std::vector<std::vector<std::uint8_t>> rows(page.Lines());
    for (std::uint32_t y = 0; y < rows.size(); ++y) {
        // RenderLine gets a row already at full size. The 0xEE fill makes bytes it leaves alone
        // show as grey 238 in an 8-bit page.
        rows[y].assign(window.BytesPerLine(), 0xEE);
        page.RenderLine(y, rows[y]);
    }
    PageImage image = FromRows(window, std::move(rows));
    // FromRows took the sent width, but these rows hold the painted line: 3307 pixels, say, where
    // 3304 are sent as line art.
    image.width = window.PixelsPerLine();
    return image;
}

PageImage PageImage::FromRows(const emu::ScanWindow& window, std::vector<std::vector<std::uint8_t>> rows) {
    PageImage image;
    image.window = window;
    image.width = window.SentPixelsPerLine();
    // Counted before the move below takes the rows out of the argument.
    image.lines = static_cast<std::uint32_t>(rows.size());
    image.rows = std::move(rows);
    return image;
}

std::uint8_t PageImage::Level(std::uint32_t x, std::uint32_t y) const {
    const auto& row = rows.at(y);
    switch (window.bitsPerPixel) {
        // The top bit is the leftmost pixel and a set bit is black: x = 10 tests 0x20 in byte 1.
        case 1: return (row.at(x / 8) & (0x80 >> (x % 8))) != 0 ? 0 : 255;
        case 8: return row.at(x);
        default: {
            const std::size_t at = std::size_t{x} * 3;
            return emu::Luminance(emu::Rgb{row.at(at), row.at(at + 1), row.at(at + 2)});
        }
    }
}

namespace {

// The middle of the first run of `black(i)` over first..last (stepping
// either way); none when no run starts, or the run lasts to the end.
template <typename Black>
std::optional<std::uint32_t> MiddleOfFirstRun(std::int64_t first, std::int64_t last, Black black) {
    // Signed 64-bit values let a downward search reach index 0 and stop at last + step = -1.
    const std::int64_t step = first <= last ? 1 : -1;
    std::optional<std::int64_t> start;
    for (std::int64_t i = first; i != last + step; i += step) {
        if (black(static_cast<std::uint32_t>(i))) {
            if (!start) start = i;
        } else if (start) {
            // The run ended one step back. Both directions round to the lower index, so a run
            // 10..13 gives 11 from either side.
            const std::int64_t end = i - step;
            return static_cast<std::uint32_t>(step > 0 ? *start + (end - *start) / 2 : end + (*start - end) / 2);
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::uint32_t> PageImage::RowFromTop(std::uint32_t x1, std::uint32_t y1, std::uint32_t x2,
                                                   std::uint32_t y2) const {
    return MiddleOfFirstRun(y1, y2, [&](std::uint32_t y) {
        for (std::uint32_t x = x1; x <= x2; ++x)
            if (!Black(x, y)) return false;
        return true;
    });
}

std::optional<std::uint32_t> PageImage::RowFromBottom(std::uint32_t x1, std::uint32_t y1, std::uint32_t x2,
                                                      std::uint32_t y2) const {
    // Unlike the other searches, this one gives the run's lower edge and accepts a run that
    // touches the area's border. The signed y lets the loop end when y1 is 0.
    for (std::int64_t y = y2; y >= y1; --y) {
        bool all = true;
        for (std::uint32_t x = x1; x <= x2 && all; ++x) all = Black(x, static_cast<std::uint32_t>(y));
        if (all) return static_cast<std::uint32_t>(y);
    }
    return std::nullopt;
}

std::optional<std::uint32_t> PageImage::ColumnFromLeft(std::uint32_t x1, std::uint32_t y1, std::uint32_t x2,
                                                       std::uint32_t y2) const {
    return MiddleOfFirstRun(x1, x2, [&](std::uint32_t x) {
        for (std::uint32_t y = y1; y <= y2; ++y)
            if (!Black(x, y)) return false;
        return true;
    });
}

std::optional<std::uint32_t> PageImage::ColumnFromRight(std::uint32_t x1, std::uint32_t y1, std::uint32_t x2,
                                                        std::uint32_t y2) const {
    // The swapped bounds make the search step leftwards from x2.
    return MiddleOfFirstRun(x2, x1, [&](std::uint32_t x) {
        for (std::uint32_t y = y1; y <= y2; ++y)
            if (!Black(x, y)) return false;
        return true;
    });
}

std::filesystem::path PageImage::SavePng(const std::string& name) const {
    RgbPicture picture(static_cast<int>(Width()), static_cast<int>(lines));
    for (std::uint32_t y = 0; y < lines; ++y) {
        for (std::uint32_t x = 0; x < Width(); ++x) {
            std::uint8_t* out = picture.Pixel(static_cast<int>(x), static_cast<int>(y));
            if (window.bitsPerPixel == 24) {
                std::copy_n(rows[y].begin() + std::ptrdiff_t{x} * 3, 3, out);
            } else {
                out[0] = out[1] = out[2] = Level(x, y);
            }
        }
    }
    const std::filesystem::path folder = TestOutputDir() / "emulator";
    std::filesystem::create_directories(folder);
    const std::filesystem::path file = folder / (name + ".png");
    WritePngFile(file.string(), picture);
    return file;
}

emu::ScanWindow MakeWindow(std::uint8_t id, std::uint16_t dpi, std::uint32_t width, std::uint32_t length,
                           std::uint8_t bits, std::uint8_t compression, bool flatbed) {
    emu::ScanWindow w;
    w.windowId = id;
    w.xResolution = w.yResolution = dpi;
    w.width = width;
    w.length = length;
    w.bitsPerPixel = bits;
    // The SCSI image composition has to agree with the depth: 5 for colour, 2 for grey, 0 for line
    // art.
    w.imageComposition = bits == 24 ? 5 : bits == 8 ? 2 : 0;
    w.compressionType = compression;
    if (flatbed) w.vendor[1] = 0x80;
    return w;
}
