// The default family's shading checker filters: the factory gain codes
// turned into white coefficients and the coefficients filtered with the
// windowed median.
#include <algorithm>
#include <array>

#include "shading/CShadingData.h"
#include "shading/MedianFilterRgb.h"

namespace {

using A = CShadingData;

// Gain code -> white coefficient (1023 x 512 over code + 512); 1023 at
// code 0, 341 at 1023.
WORD WhiteCoefficient(WORD code) {
    return static_cast<WORD>(std::min(523776u / (unsigned{code} + 512u), 1023u));
}

constexpr std::array<int, 6> kSources = {A::FACTORY_FRONT_GAIN, A::FACTORY_FRONT_GAIN + 1, A::FACTORY_FRONT_GAIN + 2,
                                         A::FACTORY_BACK_GAIN,  A::FACTORY_BACK_GAIN + 1,  A::FACTORY_BACK_GAIN + 2};

}  // namespace

BOOL CShadingData::ComputeWhiteCoefficients() {
    for (int k = 0; k < 6; ++k)
        if (ArrayOf(kSources[k]).size() < kArrayEntries || ArrayOf(CHECK_WORK + k).size() < kArrayEntries) return 0;
    for (int k = 0; k < 6; ++k) {
        const std::span<const WORD> from = ArrayOf(kSources[k]).first(kArrayEntries);
        std::transform(from.begin(), from.end(), ArrayOf(CHECK_WORK + k).begin(), WhiteCoefficient);
    }
    return 1;
}

BOOL CShadingData::FilterWhiteCoefficients(int count, int width) {
    BOOL all = 1;
    for (const int side : {0, 3}) {
        const int work = CHECK_WORK + side;
        const int median = CHECK_MEDIAN + side;
        if (!MedianFilterRgb(ArrayOf(work), ArrayOf(work + 1), ArrayOf(work + 2), ArrayOf(median), ArrayOf(median + 1),
                             ArrayOf(median + 2), count, width))
            all = 0;
    }
    return all;
}
