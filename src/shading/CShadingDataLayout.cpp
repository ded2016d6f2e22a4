// The two encodings of the default family's shading image, both ways. The
// decoders and the packers walk the same tables, so each value goes back
// exactly where it was read from.
#include <algorithm>
#include <cstdint>

#include "platform/BigEndian.h"
#include "shading/CShadingData.h"

namespace {

using A = CShadingData;

constexpr DWORD kTenBits = 0x3FF;
constexpr std::uint32_t kAllOnes = 0xFFFFFFFF;

std::uint32_t GetLe32(const BYTE* p) {
    return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) |
           (std::uint32_t{p[3]} << 24);
}
void PutLe32(BYTE* p, std::uint32_t v) {
    p[0] = static_cast<BYTE>(v);
    p[1] = static_cast<BYTE>(v >> 8);
    p[2] = static_cast<BYTE>(v >> 16);
    p[3] = static_cast<BYTE>(v >> 24);
}
WORD Field(std::uint32_t word, int slot) { return static_cast<WORD>((word >> (10 * slot)) & kTenBits); }
std::uint32_t Fields(WORD first, WORD second, WORD third) {
    return (first & kTenBits) | ((second & kTenBits) << 10) | (std::uint32_t{third & kTenBits} << 20);
}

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

// The pixel that slot `slot` (0-2) of word `k` of a run holds: word k is
// position k mod 8 of group k div 8, and its slots are the group's fields
// 3n to 3n + 2, spread over the line in steps of 312 and 1872.
constexpr DWORD PixelOf(DWORD k, DWORD slot) {
    const DWORD group = k / kGroupWords;
    const DWORD s = 3 * (k % kGroupWords) + slot;
    return group + kGroupCount * (s / 4) + 1872 * (s % 4);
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

// A stored word: read little-endian; 0x3FFFFFFF stands for all ones,
// anything else is the big-endian word.
std::uint32_t ReadStoredWord(const BYTE* p) {
    const std::uint32_t v = GetLe32(p);
    return v == 0x3FFFFFFF ? kAllOnes : be::Get32(p);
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
        const int triple = arrays.TripleOf(run.kind);
        for (DWORD n = 0; n < run.words; ++n) {
            const std::uint32_t word = GetLe32(base + run.halfOffset + 4 * n);
            for (int c = 0; c < 3; ++c) m_arrays[static_cast<size_t>(triple + c)][run.firstPixel + n] = Field(word, c);
        }
    }
    if (!withTables) return;
    std::copy_n(base + kPackedFrontTable, kPackedTableEntries, m_arrays[static_cast<size_t>(arrays.frontTable)].begin());
    std::copy_n(base + kPackedBackTable, kPackedTableEntries, m_arrays[static_cast<size_t>(arrays.backTable)].begin());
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
        for (int run = 0; run < 6; ++run) {
            std::vector<WORD>& out = m_arrays[static_cast<size_t>(firsts[run / 3] + run % 3)];
            const BYTE* words = base + kRunStride * static_cast<DWORD>(run);
            for (DWORD k = 0; k < kRunWords; ++k) {
                const std::uint32_t word = ReadStoredWord(words + 4 * k);
                for (DWORD slot = 0; slot < 3; ++slot) out[PixelOf(k, slot)] = Field(word, static_cast<int>(slot));
            }
        }
        std::copy_n(base + kWordTable, kWordTableEntries, m_arrays[static_cast<size_t>(arrays.table)].begin());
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
            for (DWORD n = 0; n < run.words; ++n) {
                const DWORD i = run.firstPixel + n;
                PutLe32(base + run.halfOffset + 4 * n,
                        Fields(m_arrays[triple][i], m_arrays[triple + 1][i], m_arrays[triple + 2][i]));
            }
        }
        const auto& front = m_arrays[static_cast<size_t>(arrays.frontTable)];
        const auto& back = m_arrays[static_cast<size_t>(arrays.backTable)];
        for (size_t t = 0; t < kPackedTableEntries; ++t) {
            base[kPackedFrontTable + t] = static_cast<BYTE>(front[t]);
            base[kPackedBackTable + t] = static_cast<BYTE>(back[t]);
        }
    }
    return 1;
}

BOOL CShadingData::PackImageBE32() {
    if (!HoldsDecodedSet(*this, kWordPixels, kWordTableEntries)) return 0;
    m_image.fill(0xFF);
    for (int plane = 0; plane < 4; ++plane) {
        BYTE* base = Plane(plane);
        const PlaneArrays& arrays = kPlaneArrays[plane];
        const int firsts[2] = {arrays.second, arrays.gain};
        for (int run = 0; run < 6; ++run) {
            const std::vector<WORD>& in = m_arrays[static_cast<size_t>(firsts[run / 3] + run % 3)];
            BYTE* words = base + kRunStride * static_cast<DWORD>(run);
            for (DWORD k = 0; k < kRunWords; ++k) {
                std::uint32_t word = Fields(in[PixelOf(k, 0)], in[PixelOf(k, 1)], in[PixelOf(k, 2)]);
                if (word == Fields(0x3FF, 0x3FF, 0x3FF)) word = kAllOnes;
                be::Put32(words + 4 * k, word);
            }
        }
        const auto& table = m_arrays[static_cast<size_t>(arrays.table)];
        for (size_t t = 0; t < kWordTableEntries; ++t) base[kWordTable + t] = static_cast<BYTE>(table[t]);
    }
    return 1;
}
