#pragma once
// The longest roller cautions (timings) a model keeps: what its caution
// dialog takes, and beyond which a roller page the scanner sends is a bad
// reply, never a value to show or write back.
#include "platform/WinTypes.h"

struct RollerCautionLimits {
    DWORD clean;      // the clean-roller timing
    DWORD replace;    // the replace-roller timing
    DWORD paperFeed;  // the paper-feed roller's timing (codes 37-43)
};

// Clean and paper-feed timings end at 1000000 on every model; the replace
// timing at 2000000 on codes 57-61 and at 1000000 on the others.
RollerCautionLimits RollerCautionLimitsOf(BYTE modelCode);
