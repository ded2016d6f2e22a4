/*
 * Reads the front and back focus profiles into two buffers and switches the scanner's focus mode.
 * The model code selects one of two read commands, and both sides use the same one.
 */
#include "device/model/CFocusProfiles.h"

#include "device/commands/OperationMode.h"
#include "device/commands/SensorReadCommands.h"
#include "device/model/ModelCodeSet.h"

namespace {
// Models whose focus read carries the focus qualifier.
constexpr ModelCodeSet kQualifiedFocusRead{13, {17, 23}, 28, 29, 55, 56};
constexpr BYTE kFocusMode = 11;
}  // namespace

CFocusProfiles::CFocusProfiles(CScannerInfo* info) : m_pInfo(info), front(kSamples, 0), back(kSamples, 0) {}

BOOL CFocusProfiles::Read() {
    // Restores the full kSamples size as well as the zeros: the vectors are public, and the reads
    // below get a bare pointer with no length.
    front.assign(kSamples, 0);
    back.assign(kSamples, 0);
    if (!m_pInfo) return 0;
    const BYTE host = m_pInfo->hostAdapterId;
    const BYTE target = m_pInfo->targetId;
    const bool qualified = kQualifiedFocusRead.Contains(m_pInfo->modelCode);
    auto read = [&](std::vector<BYTE>& profile, int isFront) {
        return qualified ? ReadFocusProfile(host, target, profile.data(), isFront)
                         : ReadFocusProfilePlain(host, target, profile.data(), isFront);
    };
    if (!read(front, 1)) return 0;
    // A failure here leaves the front already filled, so the result must be checked before either
    // profile is used.
    return read(back, 0) ? 1 : 0;
}

BOOL CFocusProfiles::SetFocusMode(BOOL start, BYTE parameter) {
    if (!m_pInfo) return 0;
    m_pInfo->EnterMaintenanceMode();
    return SetOperationMode(m_pInfo->hostAdapterId, m_pInfo->targetId, kFocusMode, start, parameter, 0, 0) ? 1
                                                                                                         : 0;
}
