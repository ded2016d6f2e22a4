#pragma once
// A page of the given size whose rows hold the fuzzer's pixel bytes, repeated
// as often as the page needs them (zeros when there are none).
#include <cstddef>
#include <cstdint>

#include "imaging/Dib.h"

inline Dib FilledPage(LONG width, LONG lines, int bits, const uint8_t* pixels, std::size_t count) {
    Dib page(width, lines, bits, 0);
    const std::size_t bytes = DibLineBytes(width, bits);
    std::size_t at = 0;
    for (LONG row = 0; row < lines; ++row) {
        BYTE* p = page.Row(row);
        for (std::size_t i = 0; i < bytes; ++i, ++at) p[i] = count ? pixels[at % count] : 0;
    }
    return page;
}
