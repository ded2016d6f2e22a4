#pragma once
// Cutting texts to a byte limit without splitting a UTF-8 character.
#include <cstddef>

// The length of the longest prefix of text[0, length) that has at most
// maxBytes bytes and does not end inside a multi-byte character.
inline size_t Utf8CutLength(const char* text, size_t length, size_t maxBytes) {
    if (length <= maxBytes) return length;
    size_t n = maxBytes;
    // Step back over continuation bytes (10xxxxxx) so that the cut falls
    // before the lead byte of the character it would split.
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    return n;
}
