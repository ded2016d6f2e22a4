/*
 * Converts bitmaps to BMP files and back. Saving builds the headers and palette as one string,
 * then writes it and the pixel rows as the bitmap holds them. Loading reads the file under a size
 * limit and hands its bytes to the parser, which checks sizes and offsets before it allocates a
 * bitmap, then copies palette and rows into it. Failures come back as false or an empty optional,
 * with the reason stored only when the caller passed a string for it.
 */
#include "imaging/BmpFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>

#include "platform/FileIo.h"

namespace {

constexpr DWORD kInfoHeaderSize = sizeof(BITMAPINFOHEADER);
constexpr DWORD kBiRgb = 0;

void Put16(std::string& out, WORD value) {
    out.push_back(static_cast<char>(value & 0xFF));
    out.push_back(static_cast<char>(value >> 8));
}
void Put32(std::string& out, DWORD value) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}
// Little-endian, whatever the machine's byte order. Each byte is widened to DWORD first, since a
// top byte of 0x80 or more shifted by 24 would not fit an int. There is no bounds check: the
// caller must make sure that at + 3 lies inside the span.
DWORD Get32(std::span<const BYTE> b, std::size_t at) {
    return DWORD{b[at]} | DWORD{b[at + 1]} << 8 | DWORD{b[at + 2]} << 16 | DWORD{b[at + 3]} << 24;
}
WORD Get16(std::span<const BYTE> b, std::size_t at) {
    return static_cast<WORD>(b[at] | b[at + 1] << 8);
}

std::optional<Dib> Fail(std::string* error, std::string reason) {
    if (error) *error = std::move(reason);
    return std::nullopt;
}

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

std::string BmpFileHeaders(const Dib& dib) {
    const BITMAPINFOHEADER& h = dib.Header();
    // Where the rows begin: 14 + 40 plus the palette, so 54 without one and 1078 with a 1024-byte
    // palette. ParseBmp finds the rows by this number.
    const DWORD offset = kBmpFileHeaderSize + kInfoHeaderSize + static_cast<DWORD>(dib.PaletteBytes());
    std::string out;
    out.reserve(offset);
    out += "BM";
    Put32(out, static_cast<DWORD>(offset + dib.ImageBytes()));
    Put32(out, 0);
    Put32(out, offset);
    Put32(out, h.biSize);
    Put32(out, static_cast<DWORD>(h.biWidth));
    Put32(out, static_cast<DWORD>(h.biHeight));
    Put16(out, h.biPlanes);
    Put16(out, h.biBitCount);
    Put32(out, h.biCompression);
    Put32(out, h.biSizeImage);
    Put32(out, static_cast<DWORD>(h.biXPelsPerMeter));
    Put32(out, static_cast<DWORD>(h.biYPelsPerMeter));
    Put32(out, h.biClrUsed);
    Put32(out, h.biClrImportant);
    for (const RGBQUAD& q : dib.Palette()) {
        out.push_back(static_cast<char>(q.rgbBlue));
        out.push_back(static_cast<char>(q.rgbGreen));
        out.push_back(static_cast<char>(q.rgbRed));
        out.push_back(static_cast<char>(q.rgbReserved));
    }
    return out;
}

bool SaveDibAsBmp(const std::string& path, const Dib& dib, std::string* error) {
    if (dib.Empty()) {
        if (error) *error = "no bitmap to save";
        return false;
    }
    std::unique_ptr<std::FILE, FileCloser> file(OpenFileToWrite(path));
    if (!file) {
        if (error) *error = path + ": " + std::strerror(errno);
        return false;
    }
    const std::string headers = BmpFileHeaders(dib);
    const auto bits = dib.Bits();
    // The rows are written only when the headers went out in full; a short count from either write
    // is a failure.
    bool ok = std::fwrite(headers.data(), 1, headers.size(), file.get()) == headers.size() &&
              std::fwrite(bits.data(), 1, bits.size(), file.get()) == bits.size();
    // Closing flushes buffered bytes, so a full disk may show only here. The close stands before
    // "&& ok" so that it also runs after a failed write, and release() keeps the deleter from
    // closing the file a second time.
    ok = std::fclose(file.release()) == 0 && ok;
    if (!ok && error) *error = path + ": the file could not be written";
    return ok;
}

std::optional<Dib> ParseBmp(std::span<const BYTE> file, std::string* error) {
    // At least 54 bytes from here on, which covers each fixed-offset header read below; the last
    // one ends at byte 50.
    if (file.size() < kBmpFileHeaderSize + kInfoHeaderSize)
        return Fail(error, "shorter than the BMP headers");
    if (file[0] != 'B' || file[1] != 'M') return Fail(error, "not a BMP file");
    const DWORD fileSize = Get32(file, 2);
    // A stored size of 0 is accepted as not stated; any other value must match exactly.
    if (fileSize != 0 && fileSize != file.size())
        return Fail(error, "the file header's size disagrees with the file's length");
    const DWORD pixelOffset = Get32(file, 10);
    // The sum in the check below is made in 64 bits: in 32 bits, an infoSize of 0xFFFFFFFF plus 14
    // would wrap to 13 and pass. The check also keeps pixelOffset within the file, so the later
    // subtraction from the file's size cannot go below zero.
    const DWORD infoSize = Get32(file, 14);
    // Later header versions start with the same 40 bytes.
    if (infoSize < kInfoHeaderSize || std::uint64_t{kBmpFileHeaderSize} + infoSize > pixelOffset ||
        pixelOffset > file.size())
        return Fail(error, "the header sizes disagree with the pixel offset or the file's length");

    const LONG width = static_cast<LONG>(Get32(file, 18));
    // Read as signed, because a negative height marks a top-down bitmap, which is refused below.
    const LONG height = static_cast<LONG>(Get32(file, 22));
    const WORD planes = Get16(file, 26);
    const WORD bits = Get16(file, 28);
    const DWORD compression = Get32(file, 30);
    const DWORD colorsUsed = Get32(file, 46);
    if (width <= 0 || height <= 0) return Fail(error, "not a bottom-up bitmap with a width and a height");
    if (planes != 1 || !DibBitCountSupported(bits) || compression != kBiRgb)
        return Fail(error, "not an uncompressed bitmap of 1, 4, 8 or 24 bits");

    const std::uint64_t standardColors = static_cast<std::uint64_t>(DibPaletteEntries(bits));
    // A 24-bit file may carry a palette for viewers with few colours; it is not ours to keep.
    const std::uint64_t colors = bits == 24 ? 0 : (colorsUsed != 0 ? colorsUsed : standardColors);
    // Bounds the palette loop below. An 8-bit file with colorsUsed 0 takes the full 256 entries,
    // one with 16 takes 16, and one with 300 is refused.
    if (colors > standardColors) return Fail(error, "more palette entries than the bit depth has");
    // Counted from the stated header size, so a longer info header is skipped whole.
    const std::uint64_t paletteAt = std::uint64_t{kBmpFileHeaderSize} + infoSize;
    if (paletteAt + colors * sizeof(RGBQUAD) > pixelOffset)
        return Fail(error, "the palette runs into the pixel rows");
    const std::uint64_t imageBytes = static_cast<std::uint64_t>(DibStride(width, bits)) * height;
    // Checked before the bitmap is made, so a tiny file claiming huge dimensions costs no
    // allocation. Extra bytes after the rows are accepted and ignored.
    if (imageBytes > file.size() - pixelOffset)
        return Fail(error, "the file is shorter than its pixel rows");

    try {
        Dib dib(width, height, bits);
        dib.SetPelsPerMeter(static_cast<LONG>(Get32(file, 38)), static_cast<LONG>(Get32(file, 42)));
        auto palette = dib.Palette();
        // A shorter palette fills only the first entries; the rest stay as the new bitmap has
        // them.
        for (std::size_t i = 0; i < colors; ++i) {
            const std::size_t at = static_cast<std::size_t>(paletteAt) + 4 * i;
            palette[i] = RGBQUAD{file[at], file[at + 1], file[at + 2], file[at + 3]};
        }
        // One block copy is enough because the file's rows and the bitmap's have the same order
        // and stride.
        std::memcpy(dib.Bits().data(), file.data() + pixelOffset, static_cast<std::size_t>(imageBytes));
        return dib;
    } catch (const std::invalid_argument&) {
        return Fail(error, "the bitmap is larger than a page can be");
    } catch (const std::bad_alloc&) {
        return Fail(error, "no memory for the bitmap");
    }
}

std::optional<Dib> LoadBmpFile(const std::string& path, std::string* error) {
    std::string bytes;
    // The largest bitmap, its headers and a full palette.
    constexpr std::size_t kLimit = Dib::kMaxStoreBytes + 64 * 1024;
    if (!ReadWholeFile(path, bytes, kLimit)) {
        if (error) *error = path + ": cannot be read";
        return std::nullopt;
    }
    // The span only borrows the bytes, which outlive the call; the returned bitmap holds its own
    // copy.
    return ParseBmp({reinterpret_cast<const BYTE*>(bytes.data()), bytes.size()}, error);
}
