// The line profiles a scanner replies, searched for the white reference and
// turned into a horizontal-position correction. Input: the analysis (byte
// 0 % 3: one colour, three colours of 16 bits, three colours of 8 bits),
// the sides (byte 1 % 3), the front and back positions as signed tenths
// (bytes 2 and 3), the length every profile gets (bytes 4-5, big-endian,
// at most 10000), then the samples of the six profiles one after the other
// (16-bit big-endian for the 16-bit analysis, else one byte each), zeros
// where the input ends.
//
// A correction only ever lowers a position, to a tenth the record can
// carry; a side not analysed keeps its value.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "PropertyFailed.h"
#include "QuietMessages.h"
#include "ScratchFolder.h"
#include "imaging/CAdjustValues.h"
#include "platform/ProgramFolder.h"

namespace {

void SetUpOnce() {
    static const ScratchFolder scratch;
    static QuietMessages quiet;
    static const bool done = [] {
        scratch.BecomeHome();
        // No Dorvik.ini there: every setting has its default.
        SetProgramFolderForTesting((scratch.Path() / "program").string());
        return true;
    }();
    (void)done;
}

void CheckSide(double before, double after, bool analysed) {
    if (!analysed && after != before) PropertyFailed("a side not analysed changed");
    if (after == before) return;
    // In tenths: the same tenth may come out one unit in the last place off.
    if (std::round(after * 10) > std::round(before * 10)) PropertyFailed("a correction raised a position");
    if (!(after >= -12.8 - 1e-9 && after <= 12.7 + 1e-9)) PropertyFailed("a corrected value the record cannot carry");
    const double tenths = after * 10;
    if (std::fabs(tenths - std::round(tenths)) > 1e-6) PropertyFailed("a corrected value off the tenths");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 6) return 0;
    SetUpOnce();
    const int analysis = data[0] % 3;
    const int sides = data[1] % 3;
    const bool wide = analysis == 1;
    const std::size_t length = std::min<std::size_t>((data[4] << 8) | data[5], 10000);

    std::array<std::vector<WORD>, 6> profiles;
    std::size_t at = 6;
    for (auto& profile : profiles) {
        profile.assign(length, 0);
        for (WORD& sample : profile) {
            if (wide) {
                if (at + 1 >= size) break;
                sample = static_cast<WORD>((data[at] << 8) | data[at + 1]);
                at += 2;
            } else {
                if (at >= size) break;
                sample = data[at++];
            }
        }
    }

    CAdjustValues record;
    record.values[ADJUST_VALUE_SET::FrontH] = static_cast<int8_t>(data[2]) * 0.1;
    record.values[ADJUST_VALUE_SET::BackH] = static_cast<int8_t>(data[3]) * 0.1;
    const CAdjustValues before = record;
    const CAdjustValues::ColourProfiles front{profiles[0], profiles[1], profiles[2]};
    const CAdjustValues::ColourProfiles back{profiles[3], profiles[4], profiles[5]};
    if (analysis == 0)
        record.CorrectHPosByWhiteRef(sides, profiles[2], profiles[5]);
    else if (analysis == 1)
        record.CorrectHPosByWhiteRefRgb(sides, front, back);
    else
        record.CorrectHPosByWhiteRefRgb8(sides, front, back);

    CheckSide(before.values[ADJUST_VALUE_SET::FrontH], record.values[ADJUST_VALUE_SET::FrontH], sides != 1);
    CheckSide(before.values[ADJUST_VALUE_SET::BackH], record.values[ADJUST_VALUE_SET::BackH], sides != 0);
    for (int i = 0; i < ADJUST_VALUE_SET::ValueCount; ++i)
        if (i != ADJUST_VALUE_SET::FrontH && i != ADJUST_VALUE_SET::BackH && record.values[i] != before.values[i])
            PropertyFailed("a value other than the horizontal positions changed");
    return 0;
}
