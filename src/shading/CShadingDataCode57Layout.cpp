// The shading image of model codes 57-61, both ways. The decoder and the
// packer walk the same item table, so each value goes back where it was
// read from.
#include <algorithm>

#include "shading/CShadingDataCode57.h"
#include "shading/ShadingRuns.h"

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
        const size_t bytes = item.table ? kTableEntries : 2 * kRunValues;
        const std::span<const BYTE> from(m_image.data() + item.offset, bytes);
        std::vector<WORD>& to = m_arrays[static_cast<size_t>(index)];
        if (item.table)
            shading_runs::SplitBytes(from, to);
        else
            shading_runs::SplitBigEndianWords(from, to);
    }
    return 1;
}

BOOL CShadingDataCode57::PackImage() {
    if (!HoldsBuffers()) return 0;
    // Array order: runs before the tables of their region, so the tables
    // stand over the end of the last run of a region A.
    for (int index = 0; index < static_cast<int>(kArrayCount); ++index) {
        const Item item = ItemOf(index);
        const std::span<const WORD> from(m_arrays[static_cast<size_t>(index)].data(), item.packedValues);
        const std::span<BYTE> to(m_image.data() + item.offset, item.table ? item.packedValues : 2 * item.packedValues);
        if (item.table)
            shading_runs::JoinBytes(from, to);
        else
            shading_runs::JoinBigEndianWords(from, to);
    }
    return 1;
}
