/*
 * Turns text of hexadecimal bytes into one flat pattern whose length is a multiple of 16. The
 * loader gathers the file in chunks under a size limit and passes the text to the parser, which
 * cuts it at line feeds and appends one block per filled line. One bad line discards the blocks
 * gathered before it.
 */
#include "dialogs/selftest/DmaTestPattern.h"

#include <fstream>
#include <iterator>

namespace {

constexpr std::size_t kBytesPerLine = 16;

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// One line into 16 bytes at the end of `pattern`; false when it is not a
// line of up to 16 hexadecimal bytes. A blank line adds nothing.
bool ParseLine(std::string_view line, std::vector<BYTE>& pattern) {
    BYTE bytes[kBytesPerLine] = {};
    std::size_t count = 0;
    std::size_t at = 0;
    while (at < line.size()) {
        if (IsBlank(line[at])) {
            ++at;
            continue;
        }
        std::size_t end = at;
        while (end < line.size() && !IsBlank(line[end])) ++end;
        const std::string_view item = line.substr(at, end - at);
        // The count is tested before the store below, so a seventeenth item fails the line instead
        // of writing past the array.
        if (item.size() > 2 || count == kBytesPerLine) return false;
        int value = 0;
        for (char c : item) {
            const int digit = HexDigit(c);
            if (digit < 0) return false;
            // Two digits at most keep this within a byte: "1F" gives 1 * 16 + 15 = 31.
            value = value * 16 + digit;
        }
        bytes[count++] = static_cast<BYTE>(value);
        at = end;
    }
    // Inserting the whole array pads a short line: "0A 0B" adds 10, 11 and fourteen zeros.
    if (count > 0) pattern.insert(pattern.end(), std::begin(bytes), std::end(bytes));
    return true;
}

}  // namespace

bool ParseDmaPattern(std::string_view text, std::vector<BYTE>& pattern) {
    pattern.clear();
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        if (!ParseLine(text.substr(at, end - at), pattern)) {
            pattern.clear();
            return false;
        }
        at = end + 1;
    }
    return !pattern.empty();
}

bool LoadDmaPatternFile(const std::string& path, std::vector<BYTE>& pattern) {
    pattern.clear();
    std::ifstream file(path, std::ios::binary);
    if (!file) return false;
    std::string text;
    char buffer[4096];
    // A short last chunk makes the read fail, so the byte count decides whether it is still
    // appended.
    while (file.read(buffer, sizeof buffer) || file.gcount() > 0) {
        text.append(buffer, static_cast<std::size_t>(file.gcount()));
        if (text.size() > kMaxDmaPatternFileBytes) return false;
    }
    return ParseDmaPattern(text, pattern);
}
