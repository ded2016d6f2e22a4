#pragma once
// The DMA test's pattern file: text lines of up to 16 hexadecimal bytes
// separated by blanks ("%02X %02X ... %02X"), 16 bytes a line, the bytes a
// short line lacks being 0. The pattern is the bytes of all lines in order;
// the test repeats it over the tested range.
#include <string>
#include <string_view>
#include <vector>

#include "platform/WinTypes.h"

// The largest pattern file taken: a pattern longer than the largest memory
// tested says the file is not a pattern.
inline constexpr std::size_t kMaxDmaPatternFileBytes = std::size_t{16} << 20;

// Parses the file's text into `pattern` (cleared first). False, with
// `pattern` empty, when the text holds no line of bytes, a line holds more
// than 16 items or an item is not one or two hexadecimal digits: a pattern
// that is not the file's would test the memory with other data than the
// technician chose. Blank lines are passed over; "\r\n" ends a line too.
bool ParseDmaPattern(std::string_view text, std::vector<BYTE>& pattern);

// Reads and parses the file at `path`; false when it cannot be read, is
// larger than kMaxDmaPatternFileBytes or does not parse.
bool LoadDmaPatternFile(const std::string& path, std::vector<BYTE>& pattern);
