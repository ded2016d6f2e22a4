/*
 * Reads line profiles from the sensors into six arrays and chooses the operation mode that makes
 * the scanner take them. Both sides share one array order, fixed by IndexOf, through which Profile
 * and Read go. SelectLineMode asks LineModeFor for the mode and sends it only when one applies.
 */
#include "device/model/CLineProfiles.h"

#include <algorithm>

#include "device/commands/OperationMode.h"
#include "device/commands/SensorReadCommands.h"
#include "device/model/ModelCodeSet.h"

namespace {

// Inner braces are an inclusive range: this set holds 54 and 57 to 61.
constexpr ModelCodeSet kLineKindModels{54, {57, 61}};
constexpr ModelCodeSet kLineKindModelsWithOther{84, 85};
constexpr ModelCodeSet kAlternateModels{{62, 83}};
constexpr BYTE kModeLine = 11;
constexpr BYTE kModeOtherLine = 12;
constexpr BYTE kModeAlternate = 13;
constexpr BYTE kModeThirdLine = 27;

// Index of a side and colour in the profiles' order (colours 0, 2, 1).
size_t IndexOf(BOOL front, int colour) {
    // Colours outside 0-2 are clamped, so the index stays within the six arrays. Back colour 2
    // gives 3 + 1 = 4.
    static constexpr size_t kColourSlot[3] = {0, 2, 1};
    const size_t slot = kColourSlot[std::clamp(colour, 0, 2)];
    return (front ? 0 : 3) + slot;
}

}  // namespace

CLineProfiles::CLineProfiles(CScannerInfo* info) : m_pInfo(info) {
    for (auto& profile : profiles) profile.assign(kSamples, 0);
}

std::vector<WORD>& CLineProfiles::Profile(BOOL front, int colour) { return profiles[IndexOf(front, colour)]; }

const std::vector<WORD>& CLineProfiles::Profile(BOOL front, int colour) const {
    return profiles[IndexOf(front, colour)];
}

BOOL CLineProfiles::Read(BOOL firstColourOnly, BOOL wide) {
    // ReadLineProfile gets a bare pointer without a length, so every array must have its full size
    // beforehand. After a failure, the arrays not yet reached hold zeros.
    for (auto& profile : profiles) profile.assign(kSamples, 0);
    if (!m_pInfo) return 0;
    for (const BOOL front : {TRUE, FALSE}) {
        const int colours = firstColourOnly ? 1 : 3;
        for (int colour = 0; colour < colours; ++colour) {
            if (!ReadLineProfile(m_pInfo->hostAdapterId, m_pInfo->targetId, Profile(front, colour).data(),
                                 static_cast<BYTE>(colour), 0, front, wide))
                return 0;
        }
    }
    return 1;
}

BYTE CLineProfiles::LineModeFor(BOOL skip, int lineKind, BOOL alternate) const {
    const BYTE code = m_pInfo ? m_pInfo->modelCode : 0;
    const bool byKind = kLineKindModels.Contains(code) || kLineKindModelsWithOther.Contains(code) ||
                        (kAlternateModels.Contains(code) && !alternate);
    // Tested before skip, so code 70 with alternate gives 13 even when skipping.
    if (kAlternateModels.Contains(code) && alternate) return kModeAlternate;
    if (byKind) {
        if (skip) return 0;
        if (lineKind == 1) return kModeLine;
        if (lineKind == 0) return kModeOtherLine;
        // A lineKind other than 0 or 1 gives 27 for code 84, but no mode for code 57.
        return kLineKindModelsWithOther.Contains(code) ? kModeThirdLine : 0;
    }
    return skip ? kModeOtherLine : kModeLine;
}

BOOL CLineProfiles::SelectLineMode(BOOL start, BYTE parameter, BOOL skip, int optionA, int optionB, int lineKind,
                                   BOOL alternate) {
    if (!m_pInfo) return 0;
    m_pInfo->EnterMaintenanceMode();
    const BYTE mode = LineModeFor(skip, lineKind, alternate);
    // Having no mode counts as success; maintenance mode has been requested by then.
    if (mode == 0) return 1;
    return SetOperationMode(m_pInfo->hostAdapterId, m_pInfo->targetId, mode, start, parameter, optionA, optionB)
               ? 1
               : 0;
}
