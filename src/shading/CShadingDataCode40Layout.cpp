// The two layouts of the code-40 family's shading image, both ways. The
// decoders and the packers walk the same list of fields, so each value goes
// back exactly where it was read from.
#include <algorithm>
#include <vector>

#include "shading/CShadingDataCode40.h"
#include "shading/ShadingRuns.h"

namespace {

using C = CShadingDataCode40;

constexpr WORD kErasedValue = 0x3FF;

// One run of packed values: `values` entries of an array from `firstEntry`,
// at `offset` of the image, in values × 4 / 3 bytes.
struct Run {
    int array;
    DWORD offset;
    size_t values;
    size_t firstEntry;
};
// One side's table: 512 bytes at `offset`.
struct Table {
    int array;
    DWORD offset;
};
struct Fields {
    std::vector<Run> runs;
    std::vector<Table> tables;
};

constexpr DWORD RunBytes(size_t values) { return static_cast<DWORD>(values / 3 * 4); }

// Codes 40, 41: plane p holds the front side at 0 and the back at 0x7000,
// red, green, blue and fourth runs 0x1C00 apart, and the tables at 0xF400
// and 0xF600. Planes 0 and 1 are the factory half, 2 and 3 the user half.
Fields Fields40(bool userHalfOnly) {
    constexpr int kPlaneFront[4] = {C::FACTORY_300_FRONT, C::FACTORY_600_FRONT, C::USER_300_FRONT,
                                    C::USER_600_FRONT};
    Fields f;
    for (int plane = userHalfOnly ? 2 : 0; plane < 4; ++plane) {
        const DWORD base = static_cast<DWORD>(plane) * C::kStripeSize;
        const size_t values = plane % 2 ? C::kLine600 : C::kLine300;
        for (int back = 0; back < 2; ++back) {
            const int side = kPlaneFront[plane] + back;
            for (int colour = C::RED; colour <= C::FOURTH; ++colour)
                f.runs.push_back({C::SideArray(side, colour),
                                  base + 0x7000 * static_cast<DWORD>(back) + 0x1C00 * static_cast<DWORD>(colour),
                                  values, 0});
            f.tables.push_back({C::SideArray(side, C::TABLE), base + 0xF400 + C::kTableBytes * static_cast<DWORD>(back)});
        }
    }
    return f;
}

// Codes 45, 46: piece k holds side k; each line is two runs of half its
// length, one right after the other.
Fields Fields45(bool userHalfOnly) {
    constexpr DWORD kPieceOffsets[8] = {0x00000, 0x08000, 0x10000, 0x20000, 0x30000, 0x38000, 0x40000, 0x50000};
    constexpr DWORD kUserHalf = 0x60000;
    Fields f;
    for (int side = userHalfOnly ? C::USER_300_FRONT : 0; side < C::kSideCount; ++side) {
        const DWORD base = kPieceOffsets[side % 8] + (side >= C::USER_300_FRONT ? kUserHalf : 0);
        const bool is600 = side % 4 >= 2;
        const size_t half = (is600 ? C::kLine600Of45 : C::kLine300Of45) / 2;
        const DWORD stride = is600 ? 0x3000 : 0x1800;
        for (int colour = C::RED; colour <= C::FOURTH; ++colour)
            for (DWORD second = 0; second < 2; ++second)
                f.runs.push_back({C::SideArray(side, colour),
                                  base + stride * static_cast<DWORD>(colour) + RunBytes(half) * second, half,
                                  half * second});
        f.tables.push_back({C::SideArray(side, C::TABLE), base + (is600 ? 0xF000u : 0x7000u)});
    }
    return f;
}

const Fields& FieldsOf(bool layout45, bool userHalfOnly) {
    static const Fields all40 = Fields40(false);
    static const Fields user40 = Fields40(true);
    static const Fields all45 = Fields45(false);
    static const Fields user45 = Fields45(true);
    if (layout45) return userHalfOnly ? user45 : all45;
    return userHalfOnly ? user40 : all40;
}

// The parameter words the scanner uses; the others stay as they are.
constexpr bool IsDecodedParamWord(size_t k) {
    return (k <= 2) || (k >= 4 && k <= 6) || (k >= 8 && k <= 10) || (k >= 12 && k <= 14) || (k >= 16 && k <= 18) ||
           k == 20 || k == 21 || k == 24 || (k >= 28 && k <= 30) || (k >= 36 && k <= 45);
}

}  // namespace

BOOL CShadingDataCode40::UnpackBitFields(size_t valueCount, std::span<const BYTE> source,
                                         std::span<WORD> destination, int bits) {
    const size_t words = source.size() / 4;
    const size_t stretch = valueCount / 3;
    if (bits < 1 || bits > 10) return 0;
    if (words > 0 && 2 * stretch + words > destination.size()) return 0;
    if (words == 0) return 1;
    const WORD mask = static_cast<WORD>((1u << bits) - 1);
    WORD* first = destination.data();
    shading_runs::SplitFieldWords(source.data(), words, first, first + stretch, first + 2 * stretch, mask);
    return 1;
}

BOOL CShadingDataCode40::PackBitFields(size_t valueCount, std::span<const WORD> values, std::span<BYTE> destination) {
    const size_t stretch = valueCount / 3;
    const size_t bytes = 4 * stretch;
    // The erased test looks at as many entries as the field has bytes.
    if (values.size() < bytes || destination.size() < bytes) return 0;
    const bool erased = std::all_of(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(bytes),
                                    [](WORD v) { return v == 0 || v == kErasedValue; });
    if (erased) {
        std::fill_n(destination.begin(), bytes, BYTE{0xFF});
        return 1;
    }
    const WORD* first = values.data();
    shading_runs::JoinFieldWords(first, first + stretch, first + 2 * stretch, stretch, destination.data());
    return 1;
}

void CShadingDataCode40::UnpackParamBlock(std::span<WORD> block, std::span<const WORD> table) {
    if (block.size() < kParamWords || table.size() < 2 * kParamWords) return;
    for (size_t k = 0; k < kParamWords; ++k)
        if (IsDecodedParamWord(k)) block[k] = static_cast<WORD>(table[2 * k] * 256 + (table[2 * k + 1] & 0xFF));
}

BOOL CShadingDataCode40::Unpack(bool layout45, bool userHalfOnly) {
    const Fields& fields = FieldsOf(layout45, userHalfOnly);
    if (m_image.size() != (layout45 ? kImageSize45 : kImageSize40)) return 0;
    for (const Run& run : fields.runs)
        if (ArrayOf(run.array).size() < run.firstEntry + run.values) return 0;
    for (const Table& table : fields.tables)
        if (ArrayOf(table.array).size() < kTableBytes) return 0;

    for (const Run& run : fields.runs) {
        const std::span<const BYTE> source(m_image.data() + run.offset, RunBytes(run.values));
        UnpackBitFields(run.values, source, ArrayOf(run.array).subspan(run.firstEntry), 10);
    }
    for (const Table& table : fields.tables)
        shading_runs::SplitBytes({m_image.data() + table.offset, kTableBytes}, ArrayOf(table.array));
    if (userHalfOnly && !layout45) {
        for (size_t b = 0; b < kParamBlockCount; ++b)
            UnpackParamBlock(ParamBlockOf(static_cast<int>(b)), ArrayOf(SideArray(kParamBlockSides[b], TABLE)));
    }
    return 1;
}

BOOL CShadingDataCode40::Pack(bool layout45) {
    const Fields& fields = FieldsOf(layout45, false);
    if (m_image.size() != (layout45 ? kImageSize45 : kImageSize40)) return 0;
    // The erased test of a field reads as many entries as the field has bytes.
    for (const Run& run : fields.runs)
        if (ArrayOf(run.array).size() < run.firstEntry + RunBytes(run.values)) return 0;
    for (const Table& table : fields.tables)
        if (ArrayOf(table.array).size() < kTableBytes) return 0;

    for (const Run& run : fields.runs)
        PackBitFields(run.values, ArrayOf(run.array).subspan(run.firstEntry),
                      std::span<BYTE>(m_image.data() + run.offset, RunBytes(run.values)));
    for (const Table& table : fields.tables)
        shading_runs::JoinBytes(ArrayOf(table.array).first(kTableBytes), {m_image.data() + table.offset, kTableBytes});
    return 1;
}

BOOL CShadingDataCode40::UnpackImage() { return Unpack(false, false); }
BOOL CShadingDataCode40::UnpackImage45() { return Unpack(true, false); }
BOOL CShadingDataCode40::UnpackForRevise() { return Unpack(false, true); }
BOOL CShadingDataCode40::UnpackForRevise45() { return Unpack(true, true); }
BOOL CShadingDataCode40::PackImage() { return Pack(false); }
BOOL CShadingDataCode40::PackImage45() { return Pack(true); }
