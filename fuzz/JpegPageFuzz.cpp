// One side of a JPEG page scan without a scanner: the stream is decoded as
// the page scan decodes it, cut and turned into a 1-bit page. Input: the
// pixels and lines the scanner reports (two little-endian bytes each,
// 1 + value % 1024), the front centre (two bytes), the cut width (two
// bytes, 1 + value % 1024), the back's line offset (one byte), a flags byte
// (bit 0 the front-only flag, bit 1: a back page too, holding the same
// stream; bits 2-3: the page buffer was made for the reported width (0),
// 8 pixels fewer (1), 8 more (2) or half of it (3), as a JPEG page need not
// be as wide as the window it was scanned in), then the stream, in a page
// buffer made for the reported lines.
//
// Whatever the bytes, a page that is taken is 24-bit of the reported size
// and needs no more bytes than the buffer the scan made for it;
// a cut that is refused leaves the pages as they were, one that is taken
// has the cut's size; the binarisation of a cut page always succeeds and
// gives 1-bit pages of that size. The frame's size is the reported one
// before anything is decoded, so no stream can ask for more.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "PropertyFailed.h"
#include "QuietMessages.h"
#include "device/model/CScannerInfo.h"
#include "imaging/ConvertToBinary.h"
#include "imaging/CUScanRead.h"
#include "imaging/CutOffColorImageByPosValue.h"
#include "imaging/ScanPageJpeg.h"

namespace {

constexpr size_t kHeaderBytes = 10;
constexpr LONG kSpareRows = 80;

unsigned Word(const uint8_t* at) { return at[0] | at[1] << 8; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < kHeaderBytes) return 0;
    static QuietMessages quiet;
    const DWORD pixels = 1 + Word(data) % 1024;
    const DWORD lines = 1 + Word(data + 2) % 1024;
    const WORD centre = static_cast<WORD>(Word(data + 4));
    const DWORD cutWidth = 1 + Word(data + 6) % 1024;
    const WORD lineOffset = data[8];
    const int frontOnly = data[9] & 1;
    const bool withBack = (data[9] & 2) != 0;
    const int bufferWidth = (data[9] >> 2) & 3;
    const DWORD bufferPixels = bufferWidth == 1   ? (pixels > 8 ? pixels - 8 : 1)
                               : bufferWidth == 2 ? pixels + 8
                               : bufferWidth == 3 ? (pixels + 1) / 2
                                                  : pixels;
    const uint8_t* stream = data + kHeaderBytes;
    const size_t length = size - kHeaderBytes;

    CScannerInfo info;
    info.SideID = 2;
    CUScanRead scan(&info, nullptr);
    // The page buffer as the scan makes it; a stream larger than that never
    // reaches the decoding.
    const Dib buffer(static_cast<LONG>(bufferPixels), static_cast<LONG>(lines), 24, 300, kSpareRows);
    const size_t bufferBytes = static_cast<size_t>(buffer.RowCapacity()) * buffer.Stride();
    if (length > bufferBytes) return 0;

    Dib pages[2] = {buffer, Dib()};
    std::memcpy(pages[0].Store().data(), stream, length);
    if (withBack) pages[1] = pages[0];
    for (int side = 0; side < (withBack ? 2 : 1); ++side) {
        const Dib before = pages[side];
        if (DecodeJpegPage(pages[side].Store().data(), length, pixels, lines, pages[side]) == 0) {
            // Only the height in the frame header may have been written.
            if (pages[side].Width() != before.Width() || pages[side].Height() != before.Height() ||
                pages[side].BitCount() != 24)
                PropertyFailed("a refused stream changed its page");
            return 0;
        }
        if (pages[side].BitCount() != 24 || pages[side].Width() != static_cast<LONG>(pixels) ||
            pages[side].Height() != static_cast<LONG>(lines))
            PropertyFailed("a decoded page of another size or depth");
        if (pages[side].ImageBytes() > bufferBytes) PropertyFailed("a decoded page larger than its buffer");
    }
    scan.m_frontPage = pages[0];
    scan.m_backPage = pages[1];
    scan.m_pixels = pixels;
    scan.m_lines = lines;

    const DWORD cutLines = lines > lineOffset ? lines - lineOffset : 0;
    const Dib front = scan.m_frontPage;
    if (CutOffColorImageByPosValue(scan, centre, centre, lineOffset, cutWidth, cutLines, frontOnly) == 0) {
        if (!(scan.m_frontPage == front) || scan.m_pixels != pixels) PropertyFailed("a refused cut changed the pages");
        return 0;
    }
    if (scan.m_frontPage.Width() != static_cast<LONG>(cutWidth) ||
        scan.m_frontPage.Height() != static_cast<LONG>(cutLines) ||
        (withBack && scan.m_backPage.Height() != static_cast<LONG>(cutLines)))
        PropertyFailed("a cut page of another size");
    if (ConvertToBinary(scan) != 1) PropertyFailed("the binarisation of a cut page failed");
    if (scan.m_frontPage.BitCount() != 1 || scan.m_frontPage.Width() != static_cast<LONG>(cutWidth) ||
        scan.m_frontPage.Height() != static_cast<LONG>(cutLines) || scan.m_backPage.Empty() == withBack)
        PropertyFailed("a 1-bit page of another size");
    return 0;
}
