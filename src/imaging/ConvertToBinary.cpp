#include "imaging/ConvertToBinary.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>


#if defined(__x86_64__) || defined(__i386__)
#include <tmmintrin.h>
#endif

namespace {

// Black below 128 in hundredths of luminance.
constexpr unsigned kBlackBelow = 12800;

bool IsBlack(const BYTE* bgr) { return 11u * bgr[0] + 59u * bgr[1] + 30u * bgr[2] < kBlackBelow; }

// Pixels `from` to `width` - 1 of a row, `from` a multiple of 8: eight
// pixels to a byte, leftmost in the top bit.
void BinariseTail(const BYTE* src, BYTE* dst, LONG from, LONG width) {
    for (LONG x = from; x < width; x += 8) {
        unsigned byte = 0;
        const LONG n = std::min<LONG>(8, width - x);
        for (LONG k = 0; k < n; ++k) byte |= static_cast<unsigned>(IsBlack(src + 3 * (x + k))) << (7 - k);
        dst[x / 8] = static_cast<BYTE>(byte);
    }
}

#if defined(__x86_64__) || defined(__i386__)
// 16 pixels to two bytes while the last load of the block stays inside the
// row's pixels; gives the pixel where the rest begins. Each 16-byte load
// holds 4 pixels, spread to one 32-bit lane each and weighted in two
// multiply-adds: the page's bytes are read once, at memory speed.
__attribute__((target("ssse3"))) LONG BinariseBlocks(const BYTE* src, BYTE* dst, LONG width) {
    const __m128i spread = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    const __m128i weights = _mm_setr_epi8(11, 59, 30, 0, 11, 59, 30, 0, 11, 59, 30, 0, 11, 59, 30, 0);
    const __m128i ones = _mm_set1_epi16(1);
    const __m128i limit = _mm_set1_epi32(static_cast<int>(kBlackBelow));
    // Pixels 7 to 0 and 15 to 8: the leftmost pixel lands in the top bit.
    const __m128i reverse = _mm_setr_epi8(7, 6, 5, 4, 3, 2, 1, 0, 15, 14, 13, 12, 11, 10, 9, 8);
    LONG x = 0;
    for (; x + 18 <= width; x += 16) {
        const BYTE* p = src + 3 * x;
        __m128i black[4];
        for (int q = 0; q < 4; ++q) {
            const __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 12 * q));
            const __m128i bgr = _mm_shuffle_epi8(pixels, spread);
            const __m128i luminance = _mm_madd_epi16(_mm_maddubs_epi16(bgr, weights), ones);
            black[q] = _mm_cmplt_epi32(luminance, limit);
        }
        const __m128i bytes =
            _mm_packs_epi16(_mm_packs_epi32(black[0], black[1]), _mm_packs_epi32(black[2], black[3]));
        const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_shuffle_epi8(bytes, reverse)));
        dst[x / 8] = static_cast<BYTE>(mask & 0xFF);
        dst[x / 8 + 1] = static_cast<BYTE>(mask >> 8);
    }
    return x;
}

#endif

void BinariseRow(const BYTE* src, BYTE* dst, LONG width) {
    LONG x = 0;
#if defined(__x86_64__) || defined(__i386__)
    if (__builtin_cpu_supports("ssse3")) x = BinariseBlocks(src, dst, width);
#endif
    BinariseTail(src, dst, x, width);
}

}  // namespace

int ConvertToBinary(CUScanRead& scan) {
    Dib& front = scan.m_frontPage;
    Dib& back = scan.m_backPage;
    if (front.Empty() || front.BitCount() != 24) return 0;
    const bool withBack = !back.Empty();
    if (withBack && (back.BitCount() != 24 || back.Width() != front.Width() || back.Height() != front.Height()))
        return 0;
    const LONG width = front.Width();
    const LONG lines = front.Height();

    // Each page is converted in its own store: a 1-bit row is never longer
    // than the colour row it comes from, so row y lands at or before where
    // row y was and no row still to be read is touched. A row goes through
    // a small buffer since row 0 overlaps itself. Copying into a fresh page
    // instead would cost a second page's allocation and the release of the
    // colour store here; the store goes back with the page when the scan's
    // pages are released.
    std::vector<BYTE> row(DibStride(width, 1));
    scan.m_frontWorkPage = std::move(front);
    scan.m_backWorkPage = std::move(back);
    for (Dib* page : {&scan.m_frontWorkPage, &scan.m_backWorkPage}) {
        if (page->Empty()) continue;
        const std::size_t colourStride = page->Stride();
        BYTE* store = page->Store().data();
        for (LONG y = 0; y < lines; ++y) {
            BinariseRow(store + colourStride * static_cast<std::size_t>(y), row.data(), width);
            std::memcpy(store + row.size() * static_cast<std::size_t>(y), row.data(), row.size());
        }
        page->Reshape(width, lines, 1);
    }
    if (scan.m_saveImages) scan.SaveWorkPagesAsBmp(1, 0);

    front = std::move(scan.m_frontWorkPage);
    back = std::move(scan.m_backWorkPage);
    scan.FreeWorkPages();
    scan.m_pixels = static_cast<DWORD>(width);
    scan.m_lines = static_cast<DWORD>(lines);
    scan.m_bytesPerLine = static_cast<DWORD>(DibLineBytes(width, 1));
    scan.m_rowStride = static_cast<DWORD>(DibStride(width, 1));
    return 1;
}
