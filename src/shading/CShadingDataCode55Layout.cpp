// The code-55 shading area, both ways: every plane built alike, each item
// read from and written back to the same place.
#include <algorithm>

#include "shading/CShadingDataCode55.h"

namespace {

// Big-endian 16-bit words from `src` into out[0, n), all 16 bits kept.
void SplitWords(const BYTE* src, size_t n, WORD* out) {
    for (size_t i = 0; i < n; ++i) out[i] = static_cast<WORD>((src[2 * i] << 8) | src[2 * i + 1]);
}

void JoinWords(const WORD* values, size_t n, BYTE* dst) {
    for (size_t i = 0; i < n; ++i) {
        dst[2 * i] = static_cast<BYTE>(values[i] >> 8);
        dst[2 * i + 1] = static_cast<BYTE>(values[i]);
    }
}

}  // namespace

BOOL CShadingDataCode55::UnpackImage() {
    if (!HoldsBuffers()) return 0;
    for (int p = 0; p < kPlaneCount; ++p) {
        const BYTE* plane = Plane(p);
        for (int run = 0; run < 3; ++run)
            SplitWords(plane + kRunOffsets[run], kRunValues,
                       m_arrays[static_cast<size_t>(ArrayIndex(p, run + 1))].data());
        for (int table = 0; table < 2; ++table)
            std::copy_n(plane + kTableOffsets[table], kTableEntries,
                        m_arrays[static_cast<size_t>(ArrayIndex(p, table + 4))].begin());
    }
    return 1;
}

BOOL CShadingDataCode55::PackImage() {
    if (!HoldsBuffers()) return 0;
    for (int p = 0; p < kPlaneCount; ++p) {
        BYTE* plane = Plane(p);
        for (int run = 0; run < 3; ++run)
            JoinWords(m_arrays[static_cast<size_t>(ArrayIndex(p, run + 1))].data(), kRunValues,
                      plane + kRunOffsets[run]);
        // Item 4 twice: the second copy stands where item 5 is read from.
        const std::vector<WORD>& table = m_arrays[static_cast<size_t>(ArrayIndex(p, 4))];
        for (size_t t = 0; t < kTableEntries; ++t) {
            plane[kTableOffsets[0] + t] = static_cast<BYTE>(table[t]);
            plane[kTableOffsets[1] + t] = static_cast<BYTE>(table[t]);
        }
    }
    return 1;
}
