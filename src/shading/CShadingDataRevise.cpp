// The default family's gain revision: the user front and back gains changed
// from the measured rows, logged, and the user half written back.
#include <algorithm>

#include "shading/CShadingData.h"
#include "shading/ShadingGainRevision.h"

namespace {

using shading_gain::RevisionSet;

// The user gains of both sides over the pixels the user half holds.
RevisionSet UserGains(CShadingData& data, int count) {
    RevisionSet set;
    size_t held = count > 0 ? std::min(static_cast<size_t>(count), CShadingData::kPackedPixels) : 0;
    const int firsts[2] = {CShadingData::USER_FRONT_GAIN, CShadingData::USER_BACK_GAIN};
    for (int side = 0; side < 2; ++side)
        for (int colour = 0; colour < 3; ++colour) {
            set.arrays[side][colour] = data.ArrayOf(firsts[side] + colour);
            held = std::min(held, set.arrays[side][colour].size());
        }
    set.count = held;
    return set;
}

// Revises with the log open, dumps, and writes the user half unless told not to.
template <class Revise>
BOOL FinishRevision(CShadingData& data, int count, BOOL noWrite, Revise revise) {
    // Without the revision set (GetShadingData) there is nothing to revise or write.
    for (size_t i = 0; i < CShadingData::kReviseArrayCount; ++i)
        if (data.ArrayOf(static_cast<int>(i)).size() < CShadingData::kPackedPixels) return 0;
    RevisionSet set = UserGains(data, count);
    {
        std::string folder;
        data.GetShadingLogFolder(folder);
        const shading_gain::LogFile log = shading_gain::OpenReviseLog(folder);
        revise(set, log.get());
    }
    if (data.m_bDebug) data.DumpShadingCsv(2);
    if (noWrite) return 1;
    return data.SetFlashRomData() == 1 ? 1 : 0;
}

}  // namespace

BOOL CShadingData::ReviseShadingGain(const int* front, const int* back, int count, int target, BOOL noWrite) {
    // A level against no target has no ratio; nothing is revised or written.
    if (target <= 0) return 0;
    return FinishRevision(*this, count, noWrite, [&](RevisionSet& set, std::FILE* log) {
        shading_gain::ReviseByRatio(set, front, back, target, false, log);
    });
}

BOOL CShadingData::ReviseShadingGainByDif(const int* front, const int* back, int count, int coefficient,
                                          BOOL noWrite) {
    return FinishRevision(*this, count, noWrite, [&](RevisionSet& set, std::FILE* log) {
        shading_gain::ReviseByDifference(set, front, back, coefficient, shading_gain::DifRule::Rounded, log);
    });
}

