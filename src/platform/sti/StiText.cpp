/*
 * Converts text between UTF-8 and UTF-16 and moves it in and out of fixed-size wide fields.
 * Malformed input is not reported as an error: the decoders put U+FFFD in its place and carry on,
 * so a caller gets a string whatever the bytes were. The field helpers work by unit counts,
 * because a full field has no terminator.
 */
#include "platform/sti/StiText.h"

#include <algorithm>

namespace sti {

std::u16string Utf8ToUtf16(const std::string& text) {
    std::u16string out;
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        char32_t cp = 0xFFFD;
        std::size_t len = 1;
        if (c < 0x80) {
            cp = c;
        } else if ((c >> 5) == 0x6) {
            len = 2;
        } else if ((c >> 4) == 0xE) {
            len = 3;
        } else if ((c >> 3) == 0x1E) {
            len = 4;
        }
        if (len > 1) {
            if (i + len > text.size()) {
                // A sequence cut off by the end of the text gives up one byte at a time: a final
                // E2 82 becomes two U+FFFD.
                len = 1;
            } else {
                // Keeps the payload bits of the lead byte. For C3 A9, 0xC3 & 0x1F is 3, and (3 <<
                // 6) | 0x29 gives U+00E9.
                cp = c & (0x7F >> len);
                for (std::size_t k = 1; k < len; ++k) {
                    const auto cc = static_cast<unsigned char>(text[i + k]);
                    if ((cc >> 6) != 0x2) {
                        cp = 0xFFFD;
                        // Skips only the bytes before the bad one, which is then read as a new
                        // start: E2 82 41 gives U+FFFD and 'A'.
                        len = k;
                        break;
                    }
                    cp = (cp << 6) | (cc & 0x3F);
                }
            }
        }
        if (cp >= 0x10000 && cp <= 0x10FFFF) {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(cp > 0xFFFF ? u'\xFFFD' : static_cast<char16_t>(cp));
        }
        i += len;
    }
    return out;
}

std::string Utf16ToUtf8(std::u16string_view text) {
    // Device names are plain ASCII: copied unit for unit.
    if (std::all_of(text.begin(), text.end(), [](char16_t unit) { return unit < 0x80; }))
        return std::string(text.begin(), text.end());
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t cp = text[i];
        // Joins a surrogate pair, so D83D DE00 gives U+1F600; a lone half falls through to U+FFFD.
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = 0xFFFD;
        }
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

// The result points into the caller's memory, which must outlive it. The bound is tested before
// each unit is read.
std::u16string_view ReadBoundedWide(const WCHAR* text, std::size_t maxUnits) {
    if (!text) return {};
    std::size_t length = 0;
    while (length < maxUnits && text[length] != 0) ++length;
    return std::u16string_view(text, length);
}

void CopyToField(WCHAR* field, std::size_t fieldUnits, const std::u16string& text) {
    // Clearing the whole field first leaves zeros after a short text.
    std::fill(field, field + fieldUnits, WCHAR{0});
    std::copy_n(text.begin(), std::min(fieldUnits, text.size()), field);
}

}  // namespace sti
