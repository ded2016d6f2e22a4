// The code-40 family's gain revision: the user gains of one resolution set
// changed from the measured rows, the colour means of the white sheet kept
// for the parameter blocks, and the user half packed for the write-back.
#include <algorithm>
#include <cstdint>

#include "platform/ui/MessageService.h"
#include "shading/CShadingDataCode40.h"
#include "shading/ShadingGainRevision.h"

namespace {

using C = CShadingDataCode40;
using shading_gain::RevisionSet;

constexpr WORD kErasedCode = 0x3FF;

// The user half of codes 40, 41: the 300-dpi plane, then the 600-dpi plane;
// in a plane the front side at 0 and the back at 0x7000, red, green, blue
// and fourth runs 0x1C00 apart, the front table at 0xF400 and the back
// table 512 bytes on.
constexpr DWORD kUserHalf = 0x20000;
constexpr DWORD kBackSide = 0x7000;
constexpr DWORD kRunStride = 0x1C00;
constexpr DWORD kTables = 0xF400;
struct UserPlane {
    int front;
    size_t values;
};
constexpr UserPlane kUserPlanes[2] = {{C::USER_300_FRONT, C::kLine300}, {C::USER_600_FRONT, C::kLine600}};

// The parameter words the scanner reads from its table.
constexpr bool IsWrittenParamWord(size_t k) {
    return k <= 2 || (k >= 4 && k <= 6) || (k >= 8 && k <= 10) || (k >= 12 && k <= 14) || (k >= 16 && k <= 18) ||
           k == 20 || k == 21 || k == 24 || (k >= 28 && k <= 30) || (k >= 36 && k <= 45);
}

// The levels a block carries for red, green, blue, and the lowest block
// version that carries them.
constexpr size_t kLevelWord = 37;
constexpr WORD kLevelVersion = 6;

// The user gains of set 0 (300 dpi) or 1 (600 dpi) over the first `count`
// pixels of the line; false for another set.
bool UserSet(C& data, int set, int count, RevisionSet& out) {
    if (set != 0 && set != 1) return false;
    const int front = set == 0 ? C::USER_300_FRONT : C::USER_600_FRONT;
    size_t held = data.IsLayout45() ? (set == 0 ? C::kLine300Of45 : C::kLine600Of45)
                                    : (set == 0 ? C::kLine300 : C::kLine600);
    held = count > 0 ? std::min(held, static_cast<size_t>(count)) : 0;
    for (int side = 0; side < 2; ++side)
        for (int colour = C::RED; colour <= C::BLUE; ++colour) {
            out.arrays[side][colour] = data.ArrayOf(C::SideArray(front + side, colour));
            held = std::min(held, out.arrays[side][colour].size());
        }
    out.count = held;
    return true;
}

// The revision frame of the family: a set never measured is left alone
// (0, no log); else revised with the log open, dumped, and 1.
template <class Revise>
BOOL ReviseSet(C& data, int set, int count, int* changed, Revise revise) {
    if (changed) *changed = 0;
    RevisionSet arrays;
    if (!UserSet(data, set, count, arrays) || shading_gain::IsErasedSet(arrays, kErasedCode)) return 0;
    int changes = 0;
    {
        const shading_gain::LogFile log =
            shading_gain::OpenReviseLog(shading_gain::ReviseLogFolder(data.m_strCsvPath));
        changes = revise(arrays, log.get());
    }
    if (data.m_bDebug) data.DumpShadingCsv(2);
    if (changed) *changed = changes > 0 ? 1 : 0;
    return 1;
}

}  // namespace

BOOL CShadingDataCode40::ReviseShadingGain(const int* front, const int* back, int count, int target, int set,
                                           int* changed) {
    if (target <= 0) {
        // A level against no target has no ratio.
        if (changed) *changed = 0;
        return 0;
    }
    return ReviseSet(*this, set, count, changed, [&](RevisionSet& arrays, std::FILE* log) {
        return shading_gain::ReviseByRatio(arrays, front, back, target, true, log);
    });
}

BOOL CShadingDataCode40::ReviseShadingGainByDif(const int* front, const int* back, int count, int coefficient,
                                                int set, int* changed) {
    return ReviseSet(*this, set, count, changed, [&](RevisionSet& arrays, std::FILE* log) {
        return shading_gain::ReviseByDifference(arrays, front, back, coefficient,
                                                shading_gain::DifRule::Normalised, log);
    });
}

void CShadingDataCode40::StoreRgbMeans(int set, int start1, int end1, int start2, int end2,
                                       std::span<const BYTE> line1, std::span<const BYTE> line2) {
    if ((set != 0 && set != 1) || line1.empty() || line2.empty()) return;
    m_rgbMeans[static_cast<size_t>(2 * set)] = shading_gain::RgbMean(line1, start1, end1);
    m_rgbMeans[static_cast<size_t>(2 * set + 1)] = shading_gain::RgbMean(line2, start2, end2);
}

void CShadingDataCode40::ScaleLevels(std::span<WORD> block, int set) const {
    if ((set != 0 && set != 1) || block.size() < kParamWords || block[0] < kLevelVersion) return;
    for (size_t c = 0; c < 3; ++c)
        if (block[kLevelWord + c] == 0) return;
    const auto& before = m_rgbMeans[static_cast<size_t>(2 * set)];
    const auto& after = m_rgbMeans[static_cast<size_t>(2 * set + 1)];
    for (size_t c = 0; c < 3; ++c) {
        // A mean of 0 was never measured (or the sheet was black): no ratio.
        if (before[c] == 0 || after[c] == 0) continue;
        const std::uint64_t scaled =
            (std::uint64_t{block[kLevelWord + c]} * after[c] * 1000 / before[c] + 500) / 1000;
        block[kLevelWord + c] = static_cast<WORD>(std::min<std::uint64_t>(scaled, 0xFFFF));
    }
}

BOOL CShadingDataCode40::PackForRevise() {
    // The 45/46 user half has a layout of its own, which this pack does not
    // make; WriteShadingImage refuses those codes with its message.
    if (IsLayout45() || m_image.size() != kImageSize40) return 0;
    for (const UserPlane& plane : kUserPlanes)
        for (int side = plane.front; side <= plane.front + 1; ++side) {
            for (int colour = RED; colour <= FOURTH; ++colour)
                if (ArrayOf(SideArray(side, colour)).size() < plane.values / 3 * 4) return 0;
            if (ArrayOf(SideArray(side, TABLE)).size() < kTableBytes) return 0;
        }

    // The levels of each set's block follow the white sheet, then the block
    // goes into its set's front table.
    for (int set = 0; set < 2; ++set) {
        const std::span<WORD> block = ParamBlockOf(set == 0 ? 0 : 2);
        if (block.size() < kParamWords) continue;
        ScaleLevels(block, set);
        const std::span<WORD> table = ArrayOf(SideArray(kUserPlanes[set].front, TABLE));
        for (size_t f = 0; f < kParamWords; ++f) {
            if (!IsWrittenParamWord(f)) continue;
            table[2 * f] = static_cast<WORD>(block[f] >> 8);
            table[2 * f + 1] = static_cast<WORD>(block[f] & 0xFF);
        }
    }

    std::fill(m_image.begin() + kUserHalf, m_image.end(), BYTE{0xFF});
    for (int p = 0; p < 2; ++p) {
        const UserPlane& plane = kUserPlanes[p];
        const DWORD base = kUserHalf + kStripeSize * static_cast<DWORD>(p);
        for (int back = 0; back < 2; ++back) {
            const int side = plane.front + back;
            const DWORD sideBase = base + kBackSide * static_cast<DWORD>(back);
            for (int colour = RED; colour <= FOURTH; ++colour)
                PackBitFields(plane.values, ArrayOf(SideArray(side, colour)),
                              std::span<BYTE>(m_image).subspan(sideBase + kRunStride * static_cast<DWORD>(colour),
                                                               plane.values / 3 * 4));
            const auto table = ArrayOf(SideArray(side, TABLE));
            BYTE* out = m_image.data() + base + kTables + kTableBytes * static_cast<DWORD>(back);
            for (DWORD t = 0; t < kTableBytes; ++t) out[t] = static_cast<BYTE>(table[t]);
        }
    }
    return 1;
}
