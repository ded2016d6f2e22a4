// The newest family's gain revision (codes 62-83): two steps over two
// groups of user gains of one resolution set, and the white sheet's colour
// means kept with the object.
#include <algorithm>

#include "shading/CShadingDataCode62.h"
#include "shading/ShadingGainRevision.h"

namespace {

using C = CShadingDataCode62;
using shading_gain::RevisionSet;

constexpr WORD kErasedCode = 0x3FF;

// The first user item of the front red gains each step revises, by set
// (0: the 300-dpi set of 2592 pixels, 1: the 600-dpi set of 5184); the
// green and blue items follow it, then the back red, green and blue.
struct Step {
    int firstItem[2];
};
constexpr Step kFirstStep{{1, 30}};
constexpr Step kSecondStep{{17, 46}};
constexpr size_t kLine[2] = {2592, 5184};

template <class Self>
BOOL ReviseStep(Self& data, const Step& step, const int* front, const int* back, int count, int coefficient,
                int set, int* changed) {
    if (changed) *changed = 0;
    if (set != 0 && set != 1) return 0;
    RevisionSet arrays;
    size_t held = count > 0 ? std::min(kLine[set], static_cast<size_t>(count)) : 0;
    for (int side = 0; side < 2; ++side)
        for (int colour = 0; colour < 3; ++colour) {
            arrays.arrays[side][colour] = data.ArrayOf(C::UserItem(step.firstItem[set] + 3 * side + colour));
            held = std::min(held, arrays.arrays[side][colour].size());
        }
    arrays.count = held;
    // A set never measured: nothing to revise.
    if (shading_gain::IsErasedSet(arrays, kErasedCode)) return 0;
    int changes = 0;
    {
        std::string folder;
        data.GetShadingLogFolder(folder);
        const shading_gain::LogFile log = shading_gain::OpenReviseLog(folder);
        changes = shading_gain::ReviseByDifference(arrays, front, back, coefficient,
                                                   shading_gain::DifRule::Normalised, log.get());
    }
    if (changed) *changed = changes > 0 ? 1 : 0;
    return 1;
}

}  // namespace

BOOL CShadingDataCode62::ReviseShadingGainByDif(const int* front, const int* back, int count, int coefficient,
                                                int set, int* changed) {
    return ReviseStep(*this, kFirstStep, front, back, count, coefficient, set, changed);
}

BOOL CShadingDataCode62::ReviseShadingGainByDifPass2(const int* front, const int* back, int count, int coefficient,
                                                     int set, int* changed) {
    return ReviseStep(*this, kSecondStep, front, back, count, coefficient, set, changed);
}

void CShadingDataCode62::StoreRgbMeans(int set, int start1, int end1, int start2, int end2,
                                       std::span<const BYTE> line1, std::span<const BYTE> line2) {
    if ((set != 0 && set != 1) || line1.empty() || line2.empty()) return;
    const auto first = shading_gain::RgbMean(line1, start1, end1);
    const auto second = shading_gain::RgbMean(line2, start2, end2);
    std::copy(first.begin(), first.end(), m_rgbMeans[2 * set]);
    std::copy(second.begin(), second.end(), m_rgbMeans[2 * set + 1]);
}
