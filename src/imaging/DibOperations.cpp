#include "imaging/DibOperations.h"

#include <cstddef>
#include <cstring>

namespace {

// Where the rows of a packed bitmap start; 0 when the block does not hold
// its header and palette.
std::size_t BitsOffset(std::span<const BYTE> packed) {
    BITMAPINFOHEADER header;
    if (packed.size() < sizeof header) return 0;
    std::memcpy(&header, packed.data(), sizeof header);  // the block need not be aligned
    if (header.biSize < sizeof header) return 0;
    const std::size_t offset = std::size_t{header.biSize} + DibPaletteSize(header);
    return offset <= packed.size() ? offset : 0;
}

}  // namespace

WORD DibNumColors(const BITMAPINFOHEADER& header) {
    const WORD used = static_cast<WORD>(header.biClrUsed);
    if (used != 0) return used;
    return static_cast<WORD>(DibPaletteEntries(header.biBitCount));
}

DWORD DibPaletteSize(const BITMAPINFOHEADER& header) { return DWORD{DibNumColors(header)} * sizeof(RGBQUAD); }

std::span<BYTE> DibBits(std::span<BYTE> packed) {
    const std::size_t offset = BitsOffset(packed);
    return offset ? packed.subspan(offset) : std::span<BYTE>();
}

std::span<const BYTE> DibBits(std::span<const BYTE> packed) {
    const std::size_t offset = BitsOffset(packed);
    return offset ? packed.subspan(offset) : std::span<const BYTE>();
}
