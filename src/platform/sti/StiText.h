#pragma once
// UTF-8 and UTF-16 conversions for the device list's texts, and copying into
// its fixed-size fields.
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/sti/StillImage.h"

namespace sti {

std::u16string Utf8ToUtf16(const std::string& text);
std::string Utf16ToUtf8(std::u16string_view text);
// A UTF-16 text of at most `maxUnits` units, up to the first zero, seen in
// place.
std::u16string_view ReadBoundedWide(const WCHAR* text, std::size_t maxUnits);
// Copies into a fixed field; a text that fills it gets no terminator.
void CopyToField(WCHAR* field, std::size_t fieldUnits, const std::u16string& text);

}  // namespace sti
