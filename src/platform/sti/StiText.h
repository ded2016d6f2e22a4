#pragma once
// UTF-8 and UTF-16 conversions for the device list's texts, and copying into
// its fixed-size fields.
#include <cstddef>
#include <string>

#include "platform/sti/StillImage.h"

namespace sti {

std::u16string Utf8ToUtf16(const std::string& text);
std::string Utf16ToUtf8(const std::u16string& text);
// Reads a UTF-16 text of at most `maxUnits` units, up to the first zero.
std::u16string ReadBoundedWide(const WCHAR* text, std::size_t maxUnits);
// Copies into a fixed field; a text that fills it gets no terminator.
void CopyToField(WCHAR* field, std::size_t fieldUnits, const std::u16string& text);

}  // namespace sti
