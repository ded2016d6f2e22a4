// The code-55 shading area, both ways: every plane built alike, each item
// read from and written back to the same place.
#include <span>

#include "shading/CShadingDataCode55.h"
#include "shading/ShadingRuns.h"

BOOL CShadingDataCode55::UnpackImage() {
    if (!HoldsBuffers()) return 0;
    for (int p = 0; p < kPlaneCount; ++p) {
        const BYTE* plane = Plane(p);
        for (int run = 0; run < 3; ++run)
            shading_runs::SplitBigEndianWords({plane + kRunOffsets[run], 2 * kRunValues},
                                              m_arrays[static_cast<size_t>(ArrayIndex(p, run + 1))]);
        for (int table = 0; table < 2; ++table)
            shading_runs::SplitBytes({plane + kTableOffsets[table], kTableEntries},
                                     m_arrays[static_cast<size_t>(ArrayIndex(p, table + 4))]);
    }
    return 1;
}

BOOL CShadingDataCode55::PackImage() {
    if (!HoldsBuffers()) return 0;
    for (int p = 0; p < kPlaneCount; ++p) {
        BYTE* plane = Plane(p);
        for (int run = 0; run < 3; ++run) {
            const std::vector<WORD>& values = m_arrays[static_cast<size_t>(ArrayIndex(p, run + 1))];
            shading_runs::JoinBigEndianWords({values.data(), kRunValues}, {plane + kRunOffsets[run], 2 * kRunValues});
        }
        // Item 4 twice: the second copy stands where item 5 is read from.
        const std::span<const WORD> table(m_arrays[static_cast<size_t>(ArrayIndex(p, 4))].data(), kTableEntries);
        for (const DWORD offset : kTableOffsets) shading_runs::JoinBytes(table, {plane + offset, kTableEntries});
    }
    return 1;
}
