// The deskew information reply of the feed test, as a scanner might send
// it: any length, any page count, any pitches. Input: the reply.
//
// The record never holds more pages than the reply carries or its arrays
// hold, every angle it keeps lies within -90..90 degrees, and the text it
// writes has two lines a page after the header lines.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>

#include "PropertyFailed.h"
#include "dialogs/selftest/DeskewInfo.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    DeskewInfo info;
    info.Parse(std::span<const BYTE>(data, size));
    if (info.pageCount < 0 || info.pageCount > DeskewInfo::kMaxPages) PropertyFailed("page count out of range");
    if (size >= 8 && static_cast<std::size_t>(info.pageCount) > (size - 8) / 8)
        PropertyFailed("more pages than the reply carries");
    for (int i = 0; i < info.pageCount; ++i) {
        for (double angle : {info.firstL1R1[i], info.secondL1R1[i], info.firstL2R2[i], info.secondL2R2[i]})
            if (!std::isfinite(angle) || std::fabs(angle) > 90.0) PropertyFailed("angle out of range");
    }
    for (int twoPairs = 0; twoPairs < 2; ++twoPairs) {
        std::FILE* out = std::tmpfile();
        if (!out) return 0;
        if (!info.Write(out, twoPairs)) PropertyFailed("write failed");
        std::rewind(out);
        int lines = 0;
        for (int c; (c = std::fgetc(out)) != EOF;) lines += c == '\n';
        std::fclose(out);
        if (lines != 2 + twoPairs + 2 * info.pageCount) PropertyFailed("line count");
    }
    return 0;
}
