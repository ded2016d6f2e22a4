// The DMA test's pattern file parser over the fuzzer's bytes as the file's
// text. Whatever it accepts is whole lines of 16 bytes; what it refuses
// leaves no pattern; and a pattern written back in the file's own line
// format parses to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "PropertyFailed.h"
#include "dialogs/selftest/DmaTestPattern.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<BYTE> pattern;
    const bool parsed = ParseDmaPattern(text, pattern);
    if (!parsed) {
        if (!pattern.empty()) PropertyFailed("a refused file left a pattern");
        return 0;
    }
    if (pattern.empty() || pattern.size() % 16 != 0) PropertyFailed("a pattern is not whole lines of 16 bytes");

    std::string written;
    char line[64];
    for (std::size_t at = 0; at < pattern.size(); at += 16) {
        for (std::size_t i = 0; i < 16; ++i) {
            std::snprintf(line, sizeof line, i == 15 ? "%02X\n" : "%02X ", pattern[at + i]);
            written += line;
        }
    }
    std::vector<BYTE> again;
    if (!ParseDmaPattern(written, again) || again != pattern) PropertyFailed("a written pattern reads back otherwise");
    return 0;
}
