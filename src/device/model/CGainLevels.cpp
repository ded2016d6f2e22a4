#include "device/model/CGainLevels.h"

#include "device/commands/OperationMode.h"
#include "device/commands/SensorReadCommands.h"
#include "device/commands/VendorWriteCommands.h"
#include "device/model/ModelCodeSet.h"

namespace {

constexpr ModelCodeSet kSixGains{22, 23, {37, 39}};
constexpr ModelCodeSet kGainPair{13, {17, 21}, 28, 29, {40, 43}, 45, 46};
constexpr BYTE kLevelMode = 6;

}  // namespace

void CGainLevels::SetGains(BYTE g1, BYTE g2, BYTE g3, BYTE g4, BYTE g5, BYTE g6) {
    const BYTE values[6] = {g1, g2, g3, g4, g5, g6};
    for (int i = 0; i < 6; ++i) gains[i] = values[i];
}

void CGainLevels::GetGains(BYTE* g1, BYTE* g2, BYTE* g3, BYTE* g4, BYTE* g5, BYTE* g6) const {
    BYTE* outputs[6] = {g1, g2, g3, g4, g5, g6};
    for (int i = 0; i < 6; ++i) {
        if (outputs[i]) *outputs[i] = gains[i];
    }
}

BOOL CGainLevels::ReadGains() {
    if (!m_pInfo) return 0;
    const BYTE host = m_pInfo->hostAdapterId;
    const BYTE target = m_pInfo->targetId;
    const BYTE code = m_pInfo->modelCode;
    if (kSixGains.Contains(code)) return GetGainLevels(host, target, gains) ? 1 : 0;
    BYTE g1 = 0, g2 = 0;
    const int read = kGainPair.Contains(code) ? GetGainPair(host, target, &g1, &g2)
                                              : GetGainPairShort(host, target, &g1, &g2);
    if (!read) return 0;
    gains[0] = g1;
    gains[1] = g2;
    return 1;
}

BOOL CGainLevels::ReadPeaks() {
    if (!m_pInfo) return 0;
    return GetGainPeaks(m_pInfo->hostAdapterId, m_pInfo->targetId, peaks) ? 1 : 0;
}

BOOL CGainLevels::SetLevelMode(BOOL start) {
    if (!m_pInfo) return 0;
    return SetOperationMode(m_pInfo->hostAdapterId, m_pInfo->targetId, kLevelMode, start, 0, 0, 0) ? 1 : 0;
}

BOOL CGainLevels::WriteGains() {
    if (!m_pInfo) return 0;
    m_pInfo->EnterMaintenanceMode();
    const BYTE host = m_pInfo->hostAdapterId;
    const BYTE target = m_pInfo->targetId;
    const BYTE code = m_pInfo->modelCode;
    int written = 0;
    if (kSixGains.Contains(code)) written = SetGainLevels(host, target, gains);
    else if (kGainPair.Contains(code)) written = SetGainPair(host, target, gains[0], gains[1]);
    else written = SetGainPairShort(host, target, gains[0], gains[1]);
    return written ? 1 : 0;
}
