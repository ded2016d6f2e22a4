// The shading checker filters of codes 40, 41, 45 and 46: the factory
// 300-dpi and 600-dpi gain codes of both sides turned into white
// coefficients in the four work groups, and filtered with the windowed
// median.
#include <algorithm>

#include "shading/CShadingDataCode40.h"
#include "shading/MedianFilterRgb.h"

namespace {

using A = CShadingDataCode40;

constexpr int kGroups = 4;

// Gain code -> white coefficient (1023 x 512 over code + 512).
WORD WhiteCoefficient(WORD code) {
    return static_cast<WORD>(std::min(523776u / (unsigned{code} + 512u), 1023u));
}

}  // namespace

size_t CShadingDataCode40::CheckLineLength(int group) const {
    const bool is600 = group >= 2;
    if (IsLayout45()) return is600 ? kLine600Of45 : kLine300Of45;
    return is600 ? kLine600 : kLine300;
}

BOOL CShadingDataCode40::ComputeWhiteCoefficients() {
    for (int g = 0; g < kGroups; ++g) {
        const size_t n = CheckLineLength(g);
        for (int c = RED; c <= BLUE; ++c)
            if (ArrayOf(SideArray(FACTORY_300_FRONT + g, c)).size() < n ||
                ArrayOf(CheckCoefficientArray(g, c)).size() < n)
                return 0;
    }
    for (int g = 0; g < kGroups; ++g) {
        const size_t n = CheckLineLength(g);
        for (int c = RED; c <= BLUE; ++c) {
            const std::span<const WORD> from = ArrayOf(SideArray(FACTORY_300_FRONT + g, c)).first(n);
            std::transform(from.begin(), from.end(), ArrayOf(CheckCoefficientArray(g, c)).begin(), WhiteCoefficient);
        }
    }
    return 1;
}

BOOL CShadingDataCode40::FilterWhiteCoefficients(int width) {
    BOOL all = 1;
    for (int g = 0; g < kGroups; ++g) {
        if (!MedianFilterRgb(ArrayOf(CheckCoefficientArray(g, RED)), ArrayOf(CheckCoefficientArray(g, GREEN)),
                             ArrayOf(CheckCoefficientArray(g, BLUE)), ArrayOf(CheckMedianArray(g, RED)),
                             ArrayOf(CheckMedianArray(g, GREEN)), ArrayOf(CheckMedianArray(g, BLUE)),
                             static_cast<int>(CheckLineLength(g)), width))
            all = 0;
    }
    return all;
}
