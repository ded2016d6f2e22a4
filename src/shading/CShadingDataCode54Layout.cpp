// The code-54 shading area, both ways. The decoder and the packer walk the
// same table of items, so each value goes back exactly where it was read.
#include <algorithm>

#include "shading/CShadingDataCode54.h"
#include "shading/ShadingRuns.h"

namespace {

using A = CShadingDataCode54;

constexpr WORD kErasedValue = 1023;

enum class Kind { ShortSlot, LongSlot, Table };

struct Item {
    DWORD offset;  // in the area
    Kind kind;
    int set;
    int member;
    bool packed;  // false: decoded, but the packer writes a copy of another table there
};

// In area order, which is also the order of the decoded file's columns.
constexpr Item kItems[A::kCsvColumns] = {
    {0x00000, Kind::ShortSlot, 1, 1, true},  {0x01000, Kind::ShortSlot, 1, 2, true},
    {0x02000, Kind::ShortSlot, 1, 3, true},  {0x03000, Kind::ShortSlot, 2, 1, true},
    {0x04000, Kind::ShortSlot, 2, 2, true},  {0x05000, Kind::ShortSlot, 2, 3, true},
    {0x06000, Kind::ShortSlot, 1, 4, true},  {0x07000, Kind::ShortSlot, 1, 5, true},
    {0x08000, Kind::ShortSlot, 1, 6, true},  {0x09000, Kind::ShortSlot, 2, 4, true},
    {0x0A000, Kind::ShortSlot, 2, 5, true},  {0x0B000, Kind::ShortSlot, 2, 6, true},
    {0x0F000, Kind::Table, 1, 11, true},     {0x0F100, Kind::Table, 2, 11, true},
    {0x0F200, Kind::Table, 1, 12, false},    {0x0F300, Kind::Table, 2, 12, false},
    {0x10000, Kind::ShortSlot, 1, 7, true},  {0x11000, Kind::ShortSlot, 1, 8, true},
    {0x12000, Kind::ShortSlot, 1, 9, true},  {0x13000, Kind::ShortSlot, 2, 7, true},
    {0x14000, Kind::ShortSlot, 2, 8, true},  {0x15000, Kind::ShortSlot, 2, 9, true},
    {0x16000, Kind::ShortSlot, 1, 10, true}, {0x17000, Kind::ShortSlot, 2, 10, true},
    {0x20000, Kind::LongSlot, 3, 1, true},   {0x22000, Kind::LongSlot, 3, 2, true},
    {0x24000, Kind::LongSlot, 3, 3, true},   {0x26000, Kind::LongSlot, 4, 1, true},
    {0x28000, Kind::LongSlot, 4, 2, true},   {0x2A000, Kind::LongSlot, 4, 3, true},
    {0x2F000, Kind::Table, 3, 11, true},     {0x2F100, Kind::Table, 4, 11, true},
    {0x30000, Kind::LongSlot, 3, 4, true},   {0x32000, Kind::LongSlot, 3, 5, true},
    {0x34000, Kind::LongSlot, 3, 6, true},   {0x36000, Kind::LongSlot, 4, 4, true},
    {0x38000, Kind::LongSlot, 4, 5, true},   {0x3A000, Kind::LongSlot, 4, 6, true},
    {0x3F000, Kind::Table, 3, 12, true},     {0x3F100, Kind::Table, 4, 12, true},
    {0x40000, Kind::LongSlot, 3, 7, true},   {0x42000, Kind::LongSlot, 3, 8, true},
    {0x44000, Kind::LongSlot, 3, 9, true},   {0x46000, Kind::LongSlot, 4, 7, true},
    {0x48000, Kind::LongSlot, 4, 8, true},   {0x4A000, Kind::LongSlot, 4, 9, true},
    {0x4C000, Kind::LongSlot, 3, 10, true},  {0x4E000, Kind::LongSlot, 4, 10, true},
};

// Where the packer puts the second copy of the member-11 tables of sets 1 and 2.
constexpr DWORD kTableCopyDistance = 0x200;

// A slot is two runs; the second lies this far into the slot.
constexpr DWORD RunValues(Kind kind) { return kind == Kind::ShortSlot ? 1296 : 2592; }
constexpr DWORD RunBytes(Kind kind) { return RunValues(kind) / 3 * 4; }

// One packed run of n values (n divisible by 3) from `src` into out[0, n).
void UnpackRun(const BYTE* src, DWORD n, WORD* out) {
    const DWORD third = n / 3;
    shading_runs::SplitFieldWords(src, third, out, out + third, out + 2 * third);
}

// The inverse of UnpackRun. The erased test looks at as many values as the
// run has bytes (4n/3), from values[0] on: the caller makes sure they exist.
void PackRun(const WORD* values, DWORD n, BYTE* dst) {
    const DWORD bytes = n / 3 * 4;
    const bool erased =
        std::all_of(values, values + bytes, [](WORD v) { return v == 0 || v == kErasedValue; });
    if (erased) {
        std::fill_n(dst, bytes, BYTE{0xFF});
        return;
    }
    const size_t third = n / 3;
    shading_runs::JoinFieldWords(values, values + third, values + 2 * third, third, dst);
}

}  // namespace

int CShadingDataCode54::CsvColumnArray(int column) {
    const Item& item = kItems[column];
    return ArrayIndex(item.set, item.member);
}

bool CShadingDataCode54::IsTableColumn(int column) { return kItems[column].kind == Kind::Table; }

BOOL CShadingDataCode54::UnpackImage() {
    if (!HoldsBuffers()) return 0;
    for (const Item& item : kItems) {
        const BYTE* at = m_image.data() + item.offset;
        WORD* out = m_arrays[static_cast<size_t>(ArrayIndex(item.set, item.member))].data();
        if (item.kind == Kind::Table) {
            shading_runs::SplitBytes({at, kTableEntries}, {out, kTableEntries});
            continue;
        }
        const DWORD n = RunValues(item.kind);
        UnpackRun(at, n, out);
        UnpackRun(at + RunBytes(item.kind), n, out + n);
    }
    return 1;
}

BOOL CShadingDataCode54::PackImage() {
    if (!HoldsBuffers()) return 0;
    // The erased test of a slot's second run reads 4n/3 values from its
    // first: the arrays are long enough for that in every slot.
    static_assert(kLongValues / 2 + kLongValues / 2 / 3 * 4 <= kArrayEntries);
    for (const Item& item : kItems) {
        if (!item.packed) continue;
        BYTE* at = m_image.data() + item.offset;
        const WORD* in = m_arrays[static_cast<size_t>(ArrayIndex(item.set, item.member))].data();
        if (item.kind == Kind::Table) {
            shading_runs::JoinBytes({in, kTableEntries}, {at, kTableEntries});
            if (item.set <= 2 && item.member == 11)
                std::copy_n(at, kTableEntries, at + kTableCopyDistance);
            continue;
        }
        const DWORD n = RunValues(item.kind);
        PackRun(in, n, at);
        PackRun(in + n, n, at + RunBytes(item.kind));
    }
    return 1;
}
