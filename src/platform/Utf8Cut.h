#pragma once
// Cutting texts to a byte limit without splitting a UTF-8 character.
#include <cstddef>
#include <cstring>
#include <string_view>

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

// Copies the longest prefix of `text` that fits in buffer[0, size) with its
// terminator, cut as above, and terminates it; the bytes copied. A size of
// 0 writes nothing.
inline size_t Utf8CopyCut(char* buffer, size_t size, std::string_view text) {
    if (size == 0) return 0;
    const size_t n = Utf8CutLength(text.data(), text.size(), size - 1);
    if (n > 0) std::memcpy(buffer, text.data(), n);  // an empty view may have no data
    buffer[n] = '\0';
    return n;
}
