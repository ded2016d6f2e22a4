/*
 * Turns a binary skew reply into angles and prints them as text. Parse fills the public arrays up
 * to pageCount, and Write reads the same range, so it reports the last reply parsed.
 */
#include "dialogs/selftest/DeskewInfo.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/BigEndian.h"

namespace {

constexpr size_t kHeaderLength = 8;
constexpr size_t kPageLength = 8;

// The arctangent of offset over pitch, in degrees: 100 over 1000 gives about 5.71. Callers must
// rule out a pitch of 0.
double Angle(WORD value, WORD pitch) {
    return std::atan(static_cast<double>(value) / static_cast<double>(pitch)) * 180.0 / std::numbers::pi;
}

}  // namespace

BOOL DeskewInfo::Parse(std::span<const BYTE> reply) {
    if (reply.size() < kHeaderLength) return FALSE;
    const int told = reply[0];
    // Integer division drops a partial page: 20 bytes carry one page. The full 408 bytes carry 50.
    const int carried = static_cast<int>((reply.size() - kHeaderLength) / kPageLength);
    pageCount = std::min({told, carried, kMaxPages});
    pitchL1R1 = be::Get16(reply.data() + 2);
    pitchL2R2 = be::Get16(reply.data() + 4);
    for (int i = 0; i < pageCount; ++i) {
        // A page holds four big-endian words: first L1-R1, first L2-R2, second L1-R1, second
        // L2-R2.
        const BYTE* page = reply.data() + kHeaderLength + kPageLength * static_cast<size_t>(i);
        if (pitchL1R1 != 0) {
            firstL1R1[i] = Angle(be::Get16(page), pitchL1R1);
            secondL1R1[i] = Angle(be::Get16(page + 4), pitchL1R1);
        }
        if (pitchL2R2 != 0) {
            firstL2R2[i] = Angle(be::Get16(page + 2), pitchL2R2);
            secondL2R2[i] = Angle(be::Get16(page + 6), pitchL2R2);
        }
    }
    return pageCount == told ? TRUE : FALSE;
}

BOOL DeskewInfo::Write(std::FILE* stream, BOOL twoPairs) const {
    bool ok = std::fprintf(stream, "L1-R1 Pitch: %d\n", pitchL1R1) >= 0;
    // The print stands before \"&& ok\", so later lines are still attempted after a failure.
    if (twoPairs) ok = std::fprintf(stream, "L2-R2 Pitch: %d\n", pitchL2R2) >= 0 && ok;
    ok = std::fprintf(stream, "Page Count: %d\n", pageCount) >= 0 && ok;
    for (int i = 0; i < pageCount; ++i) {
        const int n = i + 1;
        if (twoPairs) {
            ok = std::fprintf(stream, "Page: %02d, Before L1-R1 Angle: %.2f, L2-R2 Angle: %.2f\n", n, firstL1R1[i],
                              firstL2R2[i]) >= 0 && ok;
            ok = std::fprintf(stream, "Page: %02d, Before L1-R1 Angle: %.2f, L2-R2 Angle: %.2f\n", n, secondL1R1[i],
                              secondL2R2[i]) >= 0 && ok;
        } else {
            ok = std::fprintf(stream, "Page: %02d, Before L1-R1 Angle: %.2f\n", n, firstL1R1[i]) >= 0 && ok;
            ok = std::fprintf(stream, "Page: %02d, Before L1-R1 Angle: %.2f\n", n, secondL1R1[i]) >= 0 && ok;
        }
    }
    return ok ? TRUE : FALSE;
}
