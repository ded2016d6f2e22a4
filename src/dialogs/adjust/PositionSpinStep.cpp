#include "dialogs/adjust/PositionSpinStep.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// Tenths of a value, kept within int before the conversion.
int TenthsOf(double value) {
    if (!std::isfinite(value)) return 0;
    return static_cast<int>(std::clamp(std::trunc(value * 10.0), -1.0e6, 1.0e6));
}

}  // namespace

double PositionSpinStep(CSpinButtonCtrl& spin, double value, int delta, double lower, double upper) {
    // The value may be whatever was typed (the read before the step is not
    // checked).
    spin.SetPos(TenthsOf(value));
    const int position = spin.GetPos32();
    return std::clamp((position + delta) * 0.1, lower, upper);
}

void FollowTypedValue(CSpinButtonCtrl& spin, const std::string& text) {
    const char* begin = text.c_str();
    char* end = nullptr;
    const double value = std::strtod(begin, &end);
    if (end == begin) return;
    while (*end == ' ' || *end == '\t') ++end;
    if (*end != '\0' || !std::isfinite(value)) return;
    spin.SetPos(TenthsOf(value));
}
