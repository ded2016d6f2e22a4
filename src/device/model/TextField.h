#pragma once
// Copies into the fixed-size text fields of the scanner's records: at most
// the field's size less one character, always terminated, never beyond.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string_view>

#include "platform/WinTypes.h"

// The field holds the `count` bytes of `source` (up to a zero byte among
// them) and zeros after them.
template <size_t N>
void SetTextField(char (&field)[N], const BYTE* source, size_t count) {
    std::memset(field, 0, N);
    // An empty view may carry no pointer at all, which memcpy must not see.
    if (count != 0) std::memcpy(field, source, std::min(count, N - 1));
}

template <size_t N>
void SetTextField(char (&field)[N], std::string_view text) {
    SetTextField(field, reinterpret_cast<const BYTE*>(text.data()), text.size());
}

// Writes `text` over the start of the field, keeping what follows it.
template <size_t N>
void OverwriteTextStart(char (&field)[N], std::string_view text) {
    if (!text.empty()) std::memcpy(field, text.data(), std::min(text.size(), N - 1));
    field[N - 1] = 0;
}
