// The two encodings of the default family's shading image, both ways. The
// decoders and the packers walk the same tables, so each value goes back
// exactly where it was read from.
#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "shading/CShadingData.h"
#include "shading/ShadingRuns.h"

namespace {

using A = CShadingData;

constexpr DWORD kTenBits = 0x3FF;

// ---- Packed encoding (codes 37-39): per half, runs of little-endian words ----

enum class Kind { FrontGain, FrontSecond, BackGain, BackSecond };

struct PackedRun {
    DWORD halfOffset;
    DWORD firstPixel;
    DWORD words;
    Kind kind;
};
// In the order the decoder takes them.
constexpr PackedRun kPackedRuns[] = {
    {0x08000, 0, 4096, Kind::FrontGain},   {0x04000, 4096, 2048, Kind::FrontGain},
    {0x06000, 0, 2048, Kind::FrontSecond}, {0x00000, 2048, 4096, Kind::FrontSecond},
    {0x10000, 0, 6144, Kind::BackGain},    {0x16000, 0, 6144, Kind::BackSecond},
};
constexpr DWORD kPackedFrontTable = 0x0C000;
constexpr DWORD kPackedBackTable = 0x1C000;

// The arrays of one half: the first array of each triple, then the tables.
struct HalfArrays {
    int frontGain, frontSecond, backGain, backSecond, frontTable, backTable;
    int TripleOf(Kind kind) const {
        switch (kind) {
        case Kind::FrontGain: return frontGain;
        case Kind::FrontSecond: return frontSecond;
        case Kind::BackGain: return backGain;
        case Kind::BackSecond: return backSecond;
        }
        return frontGain;
    }
};
constexpr HalfArrays kFactoryHalf = {A::FACTORY_FRONT_GAIN, A::FACTORY_FRONT_SECOND, A::FACTORY_BACK_GAIN,
                                     A::FACTORY_BACK_SECOND, A::FACTORY_FRONT_TABLE,  A::FACTORY_BACK_TABLE};
constexpr HalfArrays kUserHalf = {A::USER_FRONT_GAIN,   A::USER_FRONT_SECOND, A::USER_BACK_GAIN,
                                  A::USER_BACK_SECOND, A::USER_FRONT_TABLE,  A::USER_BACK_TABLE};
constexpr const HalfArrays& ArraysOfHalf(int half) { return half == 0 ? kFactoryHalf : kUserHalf; }

// ---- Word encoding (the other codes): per plane, runs of interleaved words ----

constexpr DWORD kRunStride = 0x2800;
constexpr DWORD kRunWords = 2496;
constexpr DWORD kGroupWords = 8;
constexpr DWORD kGroupCount = kRunWords / kGroupWords;  // 312
constexpr DWORD kWordTable = 0xF000;

// Word k of a run is position k mod 8 of group k div 8, and its slots
// 0-2 are the group's fields 3 (k mod 8) to 3 (k mod 8) + 2. Field f of
// group g is pixel g + RowOf(f): each field number fills a row of 312
// pixels, whose rows are spread over the line in steps of 312 and 1872.
// Looked up, not worked out, as the loops below take three rows a word.
constexpr std::array<DWORD, 3 * kGroupWords> kRowOf = [] {
    std::array<DWORD, 3 * kGroupWords> rows{};
    for (DWORD field = 0; field < rows.size(); ++field) rows[field] = kGroupCount * (field / 4) + 1872 * (field % 4);
    return rows;
}();
constexpr DWORD RowOf(DWORD field) { return kRowOf[field]; }

// A run is worked a block of eight groups at a time, 256 bytes, taken as
// its 128 16-bit halves: the halves are sorted so that the top halves of
// one position in the group lie side by side, eight groups long, followed
// by their bottom halves; their fields then fill eight pixels of three
// rows at once (the pack, below, takes another way back). The blocks live
// on the stack, so the compiler vectorises every step. Halves, because swapping
// the bytes of a 16-bit value vectorises with plain shifts; swapping those
// of a 32-bit one does not.
constexpr DWORD kBlockGroups = 8;
constexpr DWORD kBlockHalves = 2 * kBlockGroups * kGroupWords;
static_assert(kGroupCount % kBlockGroups == 0 && kBlockGroups == kGroupWords);
using Block = std::array<WORD, kBlockHalves>;

// Half h of the word at position j of group g lies at 16g + 2j + h in the
// run, and at 16j + 8h + g once sorted.
constexpr DWORD TopAt(DWORD j, DWORD g) { return 2 * kBlockGroups * j + g; }
constexpr DWORD BottomAt(DWORD j, DWORD g) { return TopAt(j, g) + kBlockGroups; }

// The first half's values into the even places, the second half's into
// the odd ones: place i goes to place i rotated left by one of its seven
// bits. Three rotations take 16g + 2j + h to 16j + 8h + g, which sorts the
// block. Unrolled, so that the compiler schedules the block's three passes
// together; rolled, they run at about half the speed.
Block Shuffled(const Block& in) {
    Block out;
#pragma GCC unroll 16
    for (DWORD k = 0; k < kBlockHalves / 2; ++k) {
        out[2 * k] = in[k];
        out[2 * k + 1] = in[kBlockHalves / 2 + k];
    }
    return out;
}
Block Sorted(const Block& in) { return Shuffled(Shuffled(Shuffled(in))); }

WORD FromBigEndian(WORD v) {
    if constexpr (std::endian::native == std::endian::little) v = static_cast<WORD>((v >> 8) | (v << 8));
    return v;
}

// Planes 0-3 and the arrays each holds: second values, gain codes, table.
struct PlaneArrays {
    int second, gain, table;
};
constexpr PlaneArrays kPlaneArrays[4] = {
    {A::FACTORY_FRONT_SECOND, A::FACTORY_FRONT_GAIN, A::FACTORY_FRONT_TABLE},
    {A::FACTORY_BACK_SECOND, A::FACTORY_BACK_GAIN, A::FACTORY_BACK_TABLE},
    {A::USER_FRONT_SECOND, A::USER_FRONT_GAIN, A::USER_FRONT_TABLE},
    {A::USER_BACK_SECOND, A::USER_BACK_GAIN, A::USER_BACK_TABLE},
};

// One run of the word encoding into the 7488 pixels at `out`.
void UnpackWordRun(const BYTE* words, WORD* out) {
    for (DWORD g0 = 0; g0 < kGroupCount; g0 += kBlockGroups) {
        Block block;
        std::memcpy(block.data(), words + 4 * kGroupWords * g0, sizeof block);
        const Block halves = Sorted(block);
        // Unrolled, so that the rows' offsets are constants.
#pragma GCC unroll 8
        for (DWORD j = 0; j < kGroupWords; ++j) {
            WORD first[kBlockGroups], second[kBlockGroups], third[kBlockGroups];
            for (DWORD g = 0; g < kBlockGroups; ++g) {
                const WORD t = FromBigEndian(halves[TopAt(j, g)]), b = FromBigEndian(halves[BottomAt(j, g)]);
                // 0x3FFFFFFF read little-endian (bytes FF FF FF 3F) stands
                // for all ones; of its fields as a big-endian word only the
                // first differs, 0x33F instead of 0x3FF.
                const bool allOnes = t == 0xFFFF && b == 0xFF3F;
                first[g] = allOnes ? WORD{0x3FF} : static_cast<WORD>(b & kTenBits);
                second[g] = static_cast<WORD>((b >> 10) | ((t & 0xF) << 6));
                third[g] = static_cast<WORD>((t >> 4) & kTenBits);
            }
            std::memcpy(out + RowOf(3 * j) + g0, first, sizeof first);
            std::memcpy(out + RowOf(3 * j + 1) + g0, second, sizeof second);
            std::memcpy(out + RowOf(3 * j + 2) + g0, third, sizeof third);
        }
    }
}

// The pack works on vectors of eight halves or four words (the compiler's
// vector types: one register where the machine has them, plain code where
// not). A block's top and bottom halves of position j, for its eight
// groups, pair into its words j of groups 0-3 and of groups 4-7; those
// sixteen vectors are the block's words by position, and a transpose of
// each 4 x 4 tile of words turns them into the block's words by group,
// the order they are stored in. Fewer shuffles than sorting its halves
// back, which is what bounds the pack.
using Halves = WORD __attribute__((vector_size(16)));
using Words = std::uint32_t __attribute__((vector_size(16)));
using Pairs = std::uint64_t __attribute__((vector_size(16)));

Halves LoadHalves(const WORD* from) {
    Halves v;
    std::memcpy(&v, from, sizeof v);
    return v;
}

Halves ToBigEndian(Halves v) {
    if constexpr (std::endian::native == std::endian::little) v = (v >> 8) | (v << 8);
    return v;
}

// Rows r[0-3] of a 4 x 4 tile of words become its columns, stored at
// `to`, `to` + 32, + 64 and + 96 (the same words of the next groups).
void StoreTransposed(const Words* r, BYTE* to) {
    const Words t0 = __builtin_shufflevector(r[0], r[1], 0, 4, 1, 5);
    const Words t1 = __builtin_shufflevector(r[2], r[3], 0, 4, 1, 5);
    const Words t2 = __builtin_shufflevector(r[0], r[1], 2, 6, 3, 7);
    const Words t3 = __builtin_shufflevector(r[2], r[3], 2, 6, 3, 7);
    const Pairs columns[4] = {
        __builtin_shufflevector(reinterpret_cast<Pairs>(t0), reinterpret_cast<Pairs>(t1), 0, 2),
        __builtin_shufflevector(reinterpret_cast<Pairs>(t0), reinterpret_cast<Pairs>(t1), 1, 3),
        __builtin_shufflevector(reinterpret_cast<Pairs>(t2), reinterpret_cast<Pairs>(t3), 0, 2),
        __builtin_shufflevector(reinterpret_cast<Pairs>(t2), reinterpret_cast<Pairs>(t3), 1, 3),
    };
    for (int k = 0; k < 4; ++k) std::memcpy(to + 4 * kGroupWords * k, &columns[k], sizeof columns[k]);
}

// The inverse of UnpackWordRun.
void PackWordRun(const WORD* in, BYTE* words) {
    const Halves tenBits = Halves{} + kTenBits;
    for (DWORD g0 = 0; g0 < kGroupCount; g0 += kBlockGroups) {
        // Words j of groups 0-3 at [j], of groups 4-7 at [8 + j].
        Words byPosition[2 * kGroupWords];
        // Unrolled, so that the rows' offsets are constants.
#pragma GCC unroll 8
        for (DWORD j = 0; j < kGroupWords; ++j) {
            const Halves a = LoadHalves(in + RowOf(3 * j) + g0) & tenBits;
            const Halves b = LoadHalves(in + RowOf(3 * j + 1) + g0) & tenBits;
            const Halves c = LoadHalves(in + RowOf(3 * j + 2) + g0) & tenBits;
            // Three fields of all ones are stored as all ones, not 0x3FFFFFFF:
            // the top half's two spare bits are set with them.
            const Halves allOnes = reinterpret_cast<Halves>((a & b & c) == tenBits);
            const Halves top = ToBigEndian((b >> 6) | (c << 4) | allOnes);
            const Halves bottom = ToBigEndian(a | (b << 10));
            byPosition[j] = reinterpret_cast<Words>(__builtin_shufflevector(top, bottom, 0, 8, 1, 9, 2, 10, 3, 11));
            byPosition[kGroupWords + j] =
                reinterpret_cast<Words>(__builtin_shufflevector(top, bottom, 4, 12, 5, 13, 6, 14, 7, 15));
        }
        BYTE* block = words + 4 * kGroupWords * g0;
        const DWORD group4 = 4 * 4 * kGroupWords;  // four groups' bytes
        StoreTransposed(byPosition, block);
        StoreTransposed(byPosition + 4, block + 16);
        StoreTransposed(byPosition + 8, block + group4);
        StoreTransposed(byPosition + 12, block + group4 + 16);
    }
}

// Arrays 0-21 and 28-33 with the entries an encoding uses.
bool HoldsDecodedSet(const CShadingData& data, size_t pixels, size_t tableEntries) {
    auto holds = [&](int first, int count, size_t entries) {
        for (int i = first; i < first + count; ++i)
            if (data.ArrayOf(i).size() < entries) return false;
        return true;
    };
    return holds(A::USER_FRONT_GAIN, 12, pixels) && holds(A::USER_FRONT_TABLE, 4, tableEntries) &&
           holds(A::FACTORY_FRONT_GAIN, 6, pixels) && holds(A::FACTORY_FRONT_SECOND, 6, pixels);
}

}  // namespace

void CShadingData::DecodePackedHalf(int half, bool withTables) {
    const BYTE* base = m_image.data() + static_cast<size_t>(half) * kHalfSize;
    const HalfArrays& arrays = ArraysOfHalf(half);
    for (const PackedRun& run : kPackedRuns) {
        const size_t triple = static_cast<size_t>(arrays.TripleOf(run.kind));
        shading_runs::SplitFieldWords(base + run.halfOffset, run.words, m_arrays[triple].data() + run.firstPixel,
                                      m_arrays[triple + 1].data() + run.firstPixel,
                                      m_arrays[triple + 2].data() + run.firstPixel);
    }
    if (!withTables) return;
    shading_runs::SplitBytes({base + kPackedFrontTable, kPackedTableEntries}, ArrayOf(arrays.frontTable));
    shading_runs::SplitBytes({base + kPackedBackTable, kPackedTableEntries}, ArrayOf(arrays.backTable));
}

BOOL CShadingData::UnpackImagePacked10() {
    if (!HoldsDecodedSet(*this, kPackedPixels, kPackedTableEntries)) return 0;
    DecodePackedHalf(1, true);
    DecodePackedHalf(0, true);
    return 1;
}

BOOL CShadingData::UnpackImageBE32() {
    if (!HoldsDecodedSet(*this, kWordPixels, kWordTableEntries)) return 0;
    for (int plane = 0; plane < 4; ++plane) {
        const BYTE* base = Plane(plane);
        const PlaneArrays& arrays = kPlaneArrays[plane];
        // Second red, green, blue, then gain red, green, blue.
        const int firsts[2] = {arrays.second, arrays.gain};
        for (int run = 0; run < 6; ++run)
            UnpackWordRun(base + kRunStride * static_cast<DWORD>(run),
                          m_arrays[static_cast<size_t>(firsts[run / 3] + run % 3)].data());
        shading_runs::SplitBytes({base + kWordTable, kWordTableEntries}, ArrayOf(arrays.table));
    }
    return 1;
}

BOOL CShadingData::UnpackForRevise() {
    FreeReviseBuffers();
    if (!AllocReviseBuffers()) return 0;
    DecodePackedHalf(1, false);
    if (m_bDebug) DumpShadingCsv(0);
    return 1;
}

BOOL CShadingData::PackImagePacked10() {
    if (!HoldsDecodedSet(*this, kPackedPixels, kPackedTableEntries)) return 0;
    for (int half = 0; half < 2; ++half) {
        BYTE* base = m_image.data() + static_cast<size_t>(half) * kHalfSize;
        const HalfArrays& arrays = ArraysOfHalf(half);
        for (const PackedRun& run : kPackedRuns) {
            const size_t triple = static_cast<size_t>(arrays.TripleOf(run.kind));
            shading_runs::JoinFieldWords(m_arrays[triple].data() + run.firstPixel,
                                         m_arrays[triple + 1].data() + run.firstPixel,
                                         m_arrays[triple + 2].data() + run.firstPixel, run.words, base + run.halfOffset);
        }
        // A table of the packed encoding keeps the low byte of each entry.
        shading_runs::JoinBytes(ArrayOf(arrays.frontTable).first(kPackedTableEntries),
                                {base + kPackedFrontTable, kPackedTableEntries});
        shading_runs::JoinBytes(ArrayOf(arrays.backTable).first(kPackedTableEntries),
                                {base + kPackedBackTable, kPackedTableEntries});
    }
    return 1;
}

BOOL CShadingData::PackImageBE32() {
    if (!HoldsDecodedSet(*this, kWordPixels, kWordTableEntries)) return 0;
    static_assert(4 * kPlaneSize == kImageSize && kWordTable + kWordTableEntries == kPlaneSize);
    for (int plane = 0; plane < 4; ++plane) {
        BYTE* base = Plane(plane);
        const PlaneArrays& arrays = kPlaneArrays[plane];
        const int firsts[2] = {arrays.second, arrays.gain};
        for (int run = 0; run < 6; ++run) {
            BYTE* words = base + kRunStride * static_cast<DWORD>(run);
            PackWordRun(m_arrays[static_cast<size_t>(firsts[run / 3] + run % 3)].data(), words);
            // The bytes between one run and the next stay erased.
            std::fill(words + 4 * kRunWords, words + kRunStride, BYTE{0xFF});
        }
        shading_runs::JoinBytes(ArrayOf(arrays.table).first(kWordTableEntries), {base + kWordTable, kWordTableEntries});
    }
    return 1;
}
