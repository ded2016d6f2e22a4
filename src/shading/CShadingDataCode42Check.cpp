// The shading checker filters of codes 42 and 43: the factory 16-bit gain
// values turned into white coefficients in the three work blocks, and
// filtered with the windowed median.
#include <algorithm>

#include "shading/CShadingDataCode42.h"
#include "shading/MedianFilterRgb.h"

namespace {

using A = CShadingDataCode42;

// Gain value -> white coefficient (65535 x 2048 over the value), at most
// 65535; a value of 0 counts as 1.
WORD WhiteCoefficient(WORD value) {
    return static_cast<WORD>(std::min(134215680u / std::max(unsigned{value}, 1u), 65535u));
}

struct Block {
    int block;
    int set;
    size_t values;
    int places;  // source colours: three, or grey alone in the first place
};
constexpr Block kBlocks[] = {
    {A::CHECK_300, A::FACTORY_300, A::kPixels300, 3},
    {A::CHECK_600, A::FACTORY_600, A::kPixels600, 3},
    {A::CHECK_GREY, A::FACTORY_GREY, A::kPixels600, 1},
};

}  // namespace

BOOL CShadingDataCode42::ComputeWhiteCoefficients() {
    for (const Block& b : kBlocks)
        for (int side = FRONT; side <= BACK; ++side)
            for (int place = 0; place < 3; ++place) {
                if (WorkArray(CheckCoefficientWork(b.block, side, place)).size() < b.values) return 0;
                if (place < b.places && ArrayOf(b.set, side, RED + place).size() < b.values) return 0;
            }
    for (const Block& b : kBlocks)
        for (int side = FRONT; side <= BACK; ++side)
            for (int place = 0; place < 3; ++place) {
                const std::span<WORD> to = WorkArray(CheckCoefficientWork(b.block, side, place)).first(b.values);
                if (place < b.places) {
                    const std::span<const WORD> from = ArrayOf(b.set, side, RED + place).first(b.values);
                    std::transform(from.begin(), from.end(), to.begin(), WhiteCoefficient);
                } else {
                    std::fill(to.begin(), to.end(), WORD{0});
                }
            }
    return 1;
}

BOOL CShadingDataCode42::FilterWhiteCoefficients(int width) {
    BOOL all = 1;
    for (const Block& b : kBlocks)
        for (int side = FRONT; side <= BACK; ++side) {
            const auto in = [&](int place) { return WorkArray(CheckCoefficientWork(b.block, side, place)); };
            const auto out = [&](int place) { return WorkArray(CheckMedianWork(b.block, side, place)); };
            if (!MedianFilterRgb(in(0), in(1), in(2), out(0), out(1), out(2), static_cast<int>(b.values), width))
                all = 0;
        }
    return all;
}
