// The code-42 family's gain revision: the 16-bit user gain values of one set
// changed from the measured difference rows. The ratio variant revises
// nothing for this family.
#include <algorithm>

#include "shading/CShadingDataCode42.h"
#include "shading/ShadingGainRevision.h"

namespace {

using C = CShadingDataCode42;
using shading_gain::RevisionSet;

// The user set a pass revises: pass 0 the 300-dpi colour set, a later pass
// the 600-dpi colour set, or its grey set (grey values only) with `grey`.
RevisionSet UserSet(C& data, int pass, int grey, int count) {
    RevisionSet out;
    const int set = pass == 0 ? C::USER_300 : (grey ? C::USER_GREY : C::USER_600);
    out.colours = set == C::USER_GREY ? 1 : 3;
    size_t held = set == C::USER_300 ? C::kPixels300 : C::kPixels600;
    held = count > 0 ? std::min(held, static_cast<size_t>(count)) : 0;
    for (int side = C::FRONT; side <= C::BACK; ++side)
        for (int colour = 0; colour < out.colours; ++colour) {
            out.arrays[side][colour] = data.ArrayOf(set, side, colour);
            held = std::min(held, out.arrays[side][colour].size());
        }
    out.count = held;
    return out;
}

}  // namespace

BOOL CShadingDataCode42::ReviseShadingGainByDif(const int* front, const int* back, int count, int coefficient,
                                                int pass, int* changed, int grey) {
    if (changed) *changed = 0;
    RevisionSet set = UserSet(*this, pass, grey, count);
    // A set never measured holds nothing but erased values.
    if (shading_gain::IsErasedSet(set, shading_gain::kErased42)) return 0;
    int changes = 0;
    {
        const shading_gain::LogFile log = shading_gain::OpenReviseLog(shading_gain::ReviseLogFolder(m_strCsvPath));
        changes = shading_gain::ReviseByDifference(set, front, back, coefficient, shading_gain::DifRule::Values16,
                                                   log.get());
    }
    if (m_bDebug) DumpShadingCsv(2);
    if (changed) *changed = changes > 0 ? 1 : 0;
    return 1;
}

BOOL CShadingDataCode42::ReviseStubTrue() const { return 1; }
