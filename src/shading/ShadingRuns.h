#pragma once
// The runs of the shading images, moved in bulk between the image's bytes
// and the arrays' values: 16-bit words stored high byte first or low byte
// first, and 32-bit words stored low byte first that hold three 10-bit
// fields (bits 0-9, 10-19 and 20-29; bits 30 and 31 are written 0 and not
// read). Each converter works a block of values at a time through a block
// of its own, so that it reads the source once and writes the destination
// once, in order, and the compiler can move a block as one vector.
#include <cstddef>
#include <span>

#include "platform/WinTypes.h"

namespace shading_runs {

// Value i is the word at bytes 2i and 2i + 1, for as many values as both
// sides hold.
void SplitBigEndianWords(std::span<const BYTE> bytes, std::span<WORD> values);
void JoinBigEndianWords(std::span<const WORD> values, std::span<BYTE> bytes);
void SplitLittleEndianWords(std::span<const BYTE> bytes, std::span<WORD> values);
void JoinLittleEndianWords(std::span<const WORD> values, std::span<BYTE> bytes);

// Entry i is byte i, for as many entries as both sides hold; joining
// keeps the low byte of each entry (the tables).
void SplitBytes(std::span<const BYTE> bytes, std::span<WORD> values);
void JoinBytes(std::span<const WORD> values, std::span<BYTE> bytes);

// The three fields of `count` words from `words`: word j's into first[j],
// second[j] and third[j], each masked with `mask` (at most 10 bits). Where
// the destinations overlap, the later word's field stands, as when the
// words are taken one by one.
void SplitFieldWords(const BYTE* words, size_t count, WORD* first, WORD* second, WORD* third,
                     WORD mask = 0x3FF);
// The inverse: the low 10 bits of first[j], second[j] and third[j] into
// word j, bits 30 and 31 0.
void JoinFieldWords(const WORD* first, const WORD* second, const WORD* third, size_t count, BYTE* words);

}  // namespace shading_runs
