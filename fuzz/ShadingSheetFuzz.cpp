// Per-column averaging of a shading sheet over a page the fuzzer's bytes
// describe: a flags byte (bit 0 colour, bit 1 a back page), the width and
// line count (16 bits each, little-endian, kept small), the X and Y
// resolutions and the line offset (16 bits each), then the pixel bytes,
// repeated to fill the page. Whatever the page, the averaging either
// refuses it or hands out means of byte values and areas inside the page.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "FilledPage.h"
#include "PropertyFailed.h"
#include "device/model/CScannerInfo.h"
#include "imaging/CUScanRead.h"

namespace {

constexpr std::size_t kHeader = 11;
constexpr std::size_t kMaxPageBytes = std::size_t{1} << 20;

int Word(const uint8_t* p) { return p[0] | (p[1] << 8); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < kHeader) return 0;
    const int color = data[0] & 1;
    const bool back = (data[0] & 2) != 0;
    const LONG width = 1 + Word(data + 1) % 1024;
    const LONG lines = Word(data + 3) % 2048;
    const int xDpi = Word(data + 5) - 8;  // a few values below 1 too
    const int yDpi = Word(data + 7) - 8;
    const int offset = Word(data + 9) - 8;
    const int bits = color ? 24 : 8;
    if (DibStride(width, bits) * static_cast<std::size_t>(lines) * (back ? 2 : 1) > kMaxPageBytes) return 0;

    static CScannerInfo info;
    CUScanRead scan(&info, nullptr);
    scan.m_frontPage = FilledPage(width, lines, bits, data + kHeader, size - kHeader);
    if (back)
        scan.m_backPage = FilledPage(width, lines, bits, data + kHeader + 1, size > kHeader ? size - kHeader - 1 : 0);
    if (scan.AllocAverages(color) != 1) PropertyFailed("arrays for a page could not be had");
    if (scan.AverageShadingSheet(color, xDpi, yDpi, offset) != 1) return 0;

    if (scan.m_pageWidth != width) PropertyFailed("the page width is not the page's");
    const int sides = back ? 2 : 1;
    for (int side = 0; side < sides; ++side) {
        const CUScanRead::SheetArea& area = side ? scan.m_backArea : scan.m_frontArea;
        if (area.top < 0 || area.top >= area.bottom || area.bottom > lines)
            PropertyFailed("the averaged rows leave the page");
        if (area.left < 0 || area.left > area.right || area.right >= width)
            PropertyFailed("the sheet's edges leave the page");
    }
    const auto* arrays = color ? scan.m_colorAverages : scan.m_grayAverages;
    for (int i = 0; i < (color ? 6 : 2); ++i) {
        if (arrays[i].size() != static_cast<std::size_t>(width)) PropertyFailed("an array lost its length");
        if (std::any_of(arrays[i].begin(), arrays[i].end(), [](DWORD v) { return v > 255; }))
            PropertyFailed("a mean beyond a byte");
    }
    return 0;
}
