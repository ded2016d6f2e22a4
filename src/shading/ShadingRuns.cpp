/*
 * Converts between raw image bytes and arrays of 16-bit values, for plain words, single bytes and
 * packed 32-bit words. The word functions share two templates, and the machine's byte order
 * decides at compile time whether they swap. Each converter runs full blocks first and finishes
 * the rest one value at a time, so a change to one loop must be made in the other too. The span
 * functions stop at the shorter side, while the field functions rely on the caller's count.
 */
#include "shading/ShadingRuns.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

namespace shading_runs {

namespace {

// Values a block: one 16-byte vector of 16-bit values. The blocks live on
// the stack, where nothing else can point: stores to the arrays then can
// not change the image bytes still to be read, nor the other way round,
// and the compiler vectorises the block loops without checks at run time.
constexpr size_t kBlock = 8;
constexpr size_t kByteBlock = 16;

// The left shift works on an int, so the cast must drop the old high byte: 0x1234 gives 0x123412,
// then 0x3412.
constexpr WORD Swapped(WORD v) { return static_cast<WORD>((v >> 8) | (v << 8)); }

// 16-bit values between bytes and an array, swapped when the stored order
// is not the machine's.
template <bool Swap>
void SplitWords(std::span<const BYTE> bytes, std::span<WORD> values) {
    // An odd last byte is left out: 7 bytes give 3 values.
    const size_t count = std::min(bytes.size() / 2, values.size());
    const BYTE* from = bytes.data();
    WORD* to = values.data();
    size_t i = 0;
    // Adding to i, not subtracting from count, keeps a count below 8 from wrapping. For 20 values
    // two blocks run and four values are left to the loop below.
    for (; i + kBlock <= count; i += kBlock) {
        WORD block[kBlock];
        std::memcpy(block, from + 2 * i, sizeof block);
        if constexpr (Swap)
            for (WORD& v : block) v = Swapped(v);
        std::memcpy(to + i, block, sizeof block);
    }
    for (; i < count; ++i) {
        WORD v;
        std::memcpy(&v, from + 2 * i, sizeof v);
        to[i] = Swap ? Swapped(v) : v;
    }
}

// Swapping is its own inverse, so splitting what was joined gives the values back. Bytes past 2 *
// count stay as they were.
template <bool Swap>
void JoinWords(std::span<const WORD> values, std::span<BYTE> bytes) {
    const size_t count = std::min(values.size(), bytes.size() / 2);
    const WORD* from = values.data();
    BYTE* to = bytes.data();
    size_t i = 0;
    for (; i + kBlock <= count; i += kBlock) {
        WORD block[kBlock];
        std::memcpy(block, from + i, sizeof block);
        if constexpr (Swap)
            for (WORD& v : block) v = Swapped(v);
        std::memcpy(to + 2 * i, block, sizeof block);
    }
    for (; i < count; ++i) {
        const WORD v = Swap ? Swapped(from[i]) : from[i];
        std::memcpy(to + 2 * i, &v, sizeof v);
    }
}

constexpr bool kLittleEndian = std::endian::native == std::endian::little;

constexpr std::uint32_t Swapped(std::uint32_t v) {
    return (v >> 24) | ((v >> 8) & 0xFF00) | ((v << 8) & 0xFF0000) | (v << 24);
}
std::uint32_t LoadLe32(const BYTE* p) {
    std::uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return kLittleEndian ? v : Swapped(v);
}
void StoreLe32(BYTE* p, std::uint32_t v) {
    if constexpr (!kLittleEndian) v = Swapped(v);
    std::memcpy(p, &v, sizeof v);
}

constexpr std::uint32_t kTenBits = 0x3FF;
// Masking keeps a value above 1023 from spilling into its neighbour. Fields 1, 2 and 3 give 1 +
// 2048 + 3145728, or 0x300801.
constexpr std::uint32_t Fields(WORD first, WORD second, WORD third) {
    return (first & kTenBits) | ((second & kTenBits) << 10) | (std::uint32_t{third & kTenBits} << 20);
}

}  // namespace

// Words stored high byte first need swapping just when the machine is little-endian; the
// low-byte-first pair below passes the opposite.
void SplitBigEndianWords(std::span<const BYTE> bytes, std::span<WORD> values) { SplitWords<kLittleEndian>(bytes, values); }
void JoinBigEndianWords(std::span<const WORD> values, std::span<BYTE> bytes) { JoinWords<kLittleEndian>(values, bytes); }
void SplitLittleEndianWords(std::span<const BYTE> bytes, std::span<WORD> values) {
    SplitWords<!kLittleEndian>(bytes, values);
}
void JoinLittleEndianWords(std::span<const WORD> values, std::span<BYTE> bytes) {
    JoinWords<!kLittleEndian>(values, bytes);
}

void SplitBytes(std::span<const BYTE> bytes, std::span<WORD> values) {
    const size_t count = std::min(bytes.size(), values.size());
    size_t i = 0;
    for (; i + kByteBlock <= count; i += kByteBlock) {
        BYTE from[kByteBlock];
        std::memcpy(from, bytes.data() + i, sizeof from);
        WORD to[kByteBlock];
        for (size_t k = 0; k < kByteBlock; ++k) to[k] = from[k];
        std::memcpy(values.data() + i, to, sizeof to);
    }
    for (; i < count; ++i) values[i] = bytes[i];
}

void JoinBytes(std::span<const WORD> values, std::span<BYTE> bytes) {
    const size_t count = std::min(values.size(), bytes.size());
    size_t i = 0;
    for (; i + kByteBlock <= count; i += kByteBlock) {
        WORD from[kByteBlock];
        std::memcpy(from, values.data() + i, sizeof from);
        BYTE to[kByteBlock];
        for (size_t k = 0; k < kByteBlock; ++k) to[k] = static_cast<BYTE>(from[k]);
        std::memcpy(bytes.data() + i, to, sizeof to);
    }
    for (; i < count; ++i) bytes[i] = static_cast<BYTE>(values[i]);
}

// The caller answers for the sizes: 4 * count readable bytes, and room for count values at each
// destination. With the default mask the word 0x300801 gives 1, 2 and 3; the mask also drops bits
// 30 and 31, which the last shift leaves above the third field.
void SplitFieldWords(const BYTE* words, size_t count, WORD* first, WORD* second, WORD* third, WORD mask) {
    size_t j = 0;
    for (; j + kBlock <= count; j += kBlock) {
        std::uint32_t block[kBlock];
        std::memcpy(block, words + 4 * j, sizeof block);
        WORD a[kBlock], b[kBlock], c[kBlock];
        for (size_t k = 0; k < kBlock; ++k) {
            const std::uint32_t word = kLittleEndian ? block[k] : Swapped(block[k]);
            a[k] = static_cast<WORD>(word & mask);
            b[k] = static_cast<WORD>((word >> 10) & mask);
            c[k] = static_cast<WORD>((word >> 20) & mask);
        }
        // Third first: where the destinations overlap, a field of a later
        // word lands on one of an earlier word, and must stand over it.
        std::memcpy(third + j, c, sizeof c);
        // Overlapping destinations must lie in memory in the order first, second, third for this
        // to work. With second at first + 4, second[0] and first[4] are one slot, and word 4's
        // field, stored last, stands over word 0's.
        std::memcpy(second + j, b, sizeof b);
        std::memcpy(first + j, a, sizeof a);
    }
    // Taken singly, a later word is also stored later, so the fields need no reversed order here.
    for (; j < count; ++j) {
        const std::uint32_t word = LoadLe32(words + 4 * j);
        first[j] = static_cast<WORD>(word & mask);
        second[j] = static_cast<WORD>((word >> 10) & mask);
        third[j] = static_cast<WORD>((word >> 20) & mask);
    }
}

// The three sources are only read, so they may overlap one another; a shared slot then goes into
// two words.
void JoinFieldWords(const WORD* first, const WORD* second, const WORD* third, size_t count, BYTE* words) {
    size_t j = 0;
    for (; j + kBlock <= count; j += kBlock) {
        WORD a[kBlock], b[kBlock], c[kBlock];
        std::memcpy(a, first + j, sizeof a);
        std::memcpy(b, second + j, sizeof b);
        std::memcpy(c, third + j, sizeof c);
        std::uint32_t block[kBlock];
        for (size_t k = 0; k < kBlock; ++k) {
            const std::uint32_t word = Fields(a[k], b[k], c[k]);
            block[k] = kLittleEndian ? word : Swapped(word);
        }
        std::memcpy(words + 4 * j, block, sizeof block);
    }
    for (; j < count; ++j) StoreLe32(words + 4 * j, Fields(first[j], second[j], third[j]));
}

}  // namespace shading_runs
