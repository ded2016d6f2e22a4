/*
 * Picks the timing ceilings from the model code alone: codes 56 and 62 get a replace limit of
 * 1000000, while 57 and 61, both included, get 2000000.
 */
#include "device/commands/RollerCautionLimits.h"

namespace {

constexpr DWORD kLongestTiming = 1000000;
// Codes 57-61 keep a replace timing twice as long.
constexpr DWORD kLongestReplaceTiming = 2000000;
constexpr BYTE kFirstLongReplace = 57;
constexpr BYTE kLastLongReplace = 61;

}  // namespace

RollerCautionLimits RollerCautionLimitsOf(BYTE modelCode) {
    const bool longReplace = modelCode >= kFirstLongReplace && modelCode <= kLastLongReplace;
    return {kLongestTiming, longReplace ? kLongestReplaceTiming : kLongestTiming, kLongestTiming};
}
