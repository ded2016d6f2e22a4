// The shading image of model codes 57-61, both ways. The decoder and the
// packer walk the same item table, so each value goes back where it was
// read from.
#include <algorithm>

#include "platform/BigEndian.h"
#include "shading/CShadingDataCode57.h"

namespace {

using C = CShadingDataCode57;

// Region A: three groups of eight runs, then the tables.
constexpr DWORD kGroupStride = 0x10000;
constexpr DWORD kRunsPerGroupA = 8;
constexpr DWORD kRunStrideA = 0x1D00;
constexpr DWORD kTablesA = 0x2F000;
// Region B: six groups of four runs, then the tables.
constexpr DWORD kRunsPerGroupB = 4;
constexpr DWORD kRunStrideB = 0x3A00;
constexpr DWORD kTablesB = 0x5F000;

constexpr DWORD kRunsPerRegion = 24;
constexpr DWORD kTablesPerRegion = 4;
constexpr DWORD kTableStride = 0x100;
constexpr DWORD kItemsPerRegion = kRunsPerRegion + kTablesPerRegion;

constexpr DWORD kRunValues = static_cast<DWORD>(C::kRunValues);
constexpr DWORD kTableEntries = static_cast<DWORD>(C::kTableEntries);

// The values of a region A run that are its own: those before the next
// run starts, the last run of a group up to the group's end, and the last
// run of the region whole.
constexpr DWORD OwnValuesA(DWORD group, DWORD run) {
    if (run + 1 < kRunsPerGroupA) return kRunStrideA / 2;
    if (group + 1 < kRunsPerRegion / kRunsPerGroupA) return (kGroupStride - run * kRunStrideA) / 2;
    return kRunValues;
}

}  // namespace

CShadingDataCode57::Item CShadingDataCode57::ItemOf(int index) {
    const DWORD half = static_cast<DWORD>(index) / kHalfArrayCount;
    const DWORD inHalf = static_cast<DWORD>(index) % kHalfArrayCount;
    const DWORD region = inHalf / kItemsPerRegion;  // 0 region A, 1 region B
    const DWORD item = inHalf % kItemsPerRegion;
    const DWORD base = half * kHalfSize + region * kRegionASize;
    if (item >= kRunsPerRegion) {
        const DWORD tables = region == 0 ? kTablesA : kTablesB;
        return {base + tables + (item - kRunsPerRegion) * kTableStride, true, kTableEntries};
    }
    if (region == 0) {
        const DWORD group = item / kRunsPerGroupA;
        const DWORD run = item % kRunsPerGroupA;
        return {base + group * kGroupStride + run * kRunStrideA, false, OwnValuesA(group, run)};
    }
    const DWORD group = item / kRunsPerGroupB;
    const DWORD run = item % kRunsPerGroupB;
    return {base + group * kGroupStride + run * kRunStrideB, false, kRunValues};
}

BOOL CShadingDataCode57::UnpackImage() {
    if (!HoldsBuffers()) return 0;
    for (int index = 0; index < static_cast<int>(kArrayCount); ++index) {
        const Item item = ItemOf(index);
        const BYTE* from = m_image.data() + item.offset;
        std::vector<WORD>& to = m_arrays[static_cast<size_t>(index)];
        if (item.table) {
            std::copy_n(from, kTableEntries, to.begin());
        } else {
            for (DWORD i = 0; i < kRunValues; ++i) to[i] = be::Get16(from + 2 * i);
        }
    }
    return 1;
}

BOOL CShadingDataCode57::PackImage() {
    if (!HoldsBuffers()) return 0;
    // Array order: runs before the tables of their region, so the tables
    // stand over the end of the last run of a region A.
    for (int index = 0; index < static_cast<int>(kArrayCount); ++index) {
        const Item item = ItemOf(index);
        BYTE* to = m_image.data() + item.offset;
        const std::vector<WORD>& from = m_arrays[static_cast<size_t>(index)];
        for (DWORD i = 0; i < item.packedValues; ++i) {
            if (item.table) {
                to[i] = static_cast<BYTE>(from[i]);
            } else {
                be::Put16(to + 2 * i, from[i]);
            }
        }
    }
    return 1;
}
