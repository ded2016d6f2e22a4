#pragma once
// The device-independent bitmap every image of the program is held in: a
// BITMAPINFOHEADER, the palette and the pixel rows, rows padded to a
// multiple of 4 bytes. The header's height is positive, so in the file
// format's terms the rows are bottom-up: row 0 is the first in memory. Page
// scans keep the scanner's order (row 0 = first scanned line) and flip when
// a picture in viewing order is wanted.
//
// 1-bit rows hold the leftmost pixel in the most significant bit and a set
// bit is black (palette entry 0 white, 1 black); 4 and 8 bits index a grey
// palette; 24-bit pixels are blue, green, red.
//
// The store may hold more rows than the header describes (a scan announces
// its line count and may deliver a few more); rows past the store are never
// handed out.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <stdexcept>
#include <vector>

#include "imaging/ZeroedStore.h"
#include "platform/WinTypes.h"

struct BITMAPINFOHEADER {
    DWORD biSize;
    LONG biWidth;
    LONG biHeight;
    WORD biPlanes;
    WORD biBitCount;
    DWORD biCompression;
    DWORD biSizeImage;
    LONG biXPelsPerMeter;
    LONG biYPelsPerMeter;
    DWORD biClrUsed;
    DWORD biClrImportant;
};
static_assert(sizeof(BITMAPINFOHEADER) == 40, "the header is 40 bytes on disk and in memory");

struct RGBQUAD {
    BYTE rgbBlue;
    BYTE rgbGreen;
    BYTE rgbRed;
    BYTE rgbReserved;
};
static_assert(sizeof(RGBQUAD) == 4);

constexpr bool DibBitCountSupported(int bits) {
    return bits == 1 || bits == 4 || bits == 8 || bits == 24;
}

// Bytes per row: whole 32-bit groups, ((bits × width + 31) / 32) × 4.
constexpr std::size_t DibStride(std::int64_t width, int bits) {
    return width <= 0 ? 0 : static_cast<std::size_t>((width * bits + 31) / 32 * 4);
}

// Bytes one line of pixels occupies without padding: (bits × width + 7) / 8.
constexpr std::size_t DibLineBytes(std::int64_t width, int bits) {
    return width <= 0 ? 0 : static_cast<std::size_t>((width * bits + 7) / 8);
}

constexpr int DibPaletteEntries(int bits) {
    return bits == 1 ? 2 : bits == 4 ? 16 : bits == 8 ? 256 : 0;
}

constexpr LONG DibPelsPerMeter(LONG dpi) {
    return static_cast<LONG>(static_cast<std::int64_t>(dpi) * 10000 / 254);
}

class Dib {
public:
    // An empty bitmap: no header, no rows.
    Dib() = default;

    // A zeroed bitmap of width × height pixels at `bits` (1, 4, 8 or 24) with
    // the standard palette, resolution `dpi` and room for `spareRows` rows
    // more than the height. Throws std::invalid_argument for a size or depth
    // it cannot hold, std::bad_alloc when the store cannot be had.
    Dib(LONG width, LONG height, int bits, LONG dpi = 0, LONG spareRows = 0) {
        if (width <= 0 || height < 0 || spareRows < 0 || !DibBitCountSupported(bits))
            throw std::invalid_argument("bitmap size or depth out of range");
        const std::size_t stride = DibStride(width, bits);
        const std::int64_t rows = static_cast<std::int64_t>(height) + spareRows;
        if (stride > kMaxStoreBytes || rows > static_cast<std::int64_t>(kMaxStoreBytes / stride))
            throw std::invalid_argument("bitmap too large");
        header_ = BITMAPINFOHEADER{40, width, height, 1, static_cast<WORD>(bits), 0, 0,
                                   DibPelsPerMeter(dpi), DibPelsPerMeter(dpi), 0, 0};
        palette_ = StandardPalette(bits);
        // Zeroed as the allocator hands it over: no pass of zeros over a page.
        pixels_ = ZeroedStore(stride * static_cast<std::size_t>(rows));
        rowCapacity_ = static_cast<LONG>(rows);
    }

    bool Empty() const { return header_.biSize == 0; }
    const BITMAPINFOHEADER& Header() const { return header_; }
    LONG Width() const { return header_.biWidth; }
    LONG Height() const { return header_.biHeight; }
    int BitCount() const { return header_.biBitCount; }
    std::size_t Stride() const { return DibStride(header_.biWidth, header_.biBitCount); }
    // Rows the store holds (the height and the spare rows).
    LONG RowCapacity() const { return rowCapacity_; }

    std::span<const RGBQUAD> Palette() const { return palette_; }
    std::span<RGBQUAD> Palette() { return palette_; }
    std::size_t PaletteBytes() const { return palette_.size() * sizeof(RGBQUAD); }

    // Row `row` in memory order; null past the store.
    BYTE* Row(LONG row) {
        return row < 0 || row >= rowCapacity_ ? nullptr : pixels_.data() + Stride() * row;
    }
    const BYTE* Row(LONG row) const {
        return row < 0 || row >= rowCapacity_ ? nullptr : pixels_.data() + Stride() * row;
    }
    // The rows the header describes: Stride() × Height() bytes.
    std::span<BYTE> Bits() { return {pixels_.data(), ImageBytes()}; }
    std::span<const BYTE> Bits() const { return {pixels_.data(), ImageBytes()}; }
    std::size_t ImageBytes() const { return Stride() * static_cast<std::size_t>(Height()); }
    // The whole store, spare rows included.
    std::span<BYTE> Store() { return pixels_.bytes(); }

    // Describes the store anew as width × height at the same depth; false
    // (nothing changed) when those rows would not fit the store. Rows keep
    // their bytes: a new width re-reads them at the new stride.
    bool Reshape(LONG width, LONG height) {
        if (Empty() || width <= 0 || height < 0) return false;
        const std::size_t stride = DibStride(width, BitCount());
        if (static_cast<std::size_t>(height) > pixels_.size() / stride) return false;
        header_.biWidth = width;
        header_.biHeight = height;
        rowCapacity_ = static_cast<LONG>(pixels_.size() / stride);
        return true;
    }
    // The same at another depth (1, 4, 8 or 24), with that depth's standard
    // palette: a page converted row by row into its own store.
    bool Reshape(LONG width, LONG height, int bits) {
        if (Empty() || width <= 0 || height < 0 || !DibBitCountSupported(bits)) return false;
        const std::size_t stride = DibStride(width, bits);
        if (static_cast<std::size_t>(height) > pixels_.size() / stride) return false;
        header_.biBitCount = static_cast<WORD>(bits);
        palette_ = StandardPalette(bits);
        return Reshape(width, height);
    }
    void SetResolution(LONG dpi) { SetPelsPerMeter(DibPelsPerMeter(dpi), DibPelsPerMeter(dpi)); }
    void SetPelsPerMeter(LONG x, LONG y) {
        header_.biXPelsPerMeter = x;
        header_.biYPelsPerMeter = y;
    }

    // Same header, palette and described rows (spare rows not compared).
    friend bool operator==(const Dib& a, const Dib& b) {
        if (std::memcmp(&a.header_, &b.header_, sizeof(BITMAPINFOHEADER)) != 0) return false;
        if (a.palette_.size() != b.palette_.size() ||
            (!a.palette_.empty() &&
             std::memcmp(a.palette_.data(), b.palette_.data(), a.PaletteBytes()) != 0))
            return false;
        const auto x = a.Bits();
        const auto y = b.Bits();
        return std::equal(x.begin(), x.end(), y.begin(), y.end());
    }

    // 1 bit: white, black; 4 and 8 bits: greys from black to white.
    static std::vector<RGBQUAD> StandardPalette(int bits) {
        std::vector<RGBQUAD> palette(static_cast<std::size_t>(DibPaletteEntries(bits)));
        if (bits == 1) {
            palette[0] = {255, 255, 255, 0};
            palette[1] = {0, 0, 0, 0};
        } else {
            const int step = bits == 4 ? 17 : 1;
            for (std::size_t i = 0; i < palette.size(); ++i) {
                const BYTE grey = static_cast<BYTE>(i * step);
                palette[i] = {grey, grey, grey, 0};
            }
        }
        return palette;
    }

    // The largest store a bitmap takes (1 GiB): beyond any page a scanner
    // delivers, and a bound on what a broken header can ask for.
    static constexpr std::size_t kMaxStoreBytes = std::size_t{1} << 30;

private:
    BITMAPINFOHEADER header_{};
    std::vector<RGBQUAD> palette_;
    ZeroedStore pixels_;
    LONG rowCapacity_ = 0;
};
