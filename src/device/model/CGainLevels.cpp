#include "device/model/CGainLevels.h"

#include <algorithm>

#include "device/commands/OperationMode.h"
#include "device/commands/SensorReadCommands.h"
#include "device/commands/VendorWriteCommands.h"
#include "device/model/GainPageCheck.h"
#include "platform/ui/MessageService.h"
#include "resources/CResIni.h"
#include "resources/StringIds.h"
#include "device/model/ModelCodeSet.h"

namespace {

constexpr ModelCodeSet kSixGains{22, 23, {37, 39}};
constexpr ModelCodeSet kGainPair{13, {17, 21}, 28, 29, {40, 43}, 45, 46};
constexpr BYTE kLevelMode = 6;
// The page byte of each gain, in the order of CGainLevels::gains.
constexpr int kSixGainBytes[6] = {1, 0, 5, 4, 3, 2};
constexpr int kPairGainBytes[2] = {4, 0};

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

BOOL CGainLevels::ReadPage() {
    if (!m_pInfo) return 0;
    // Six gains and the pair of these models travel in 12 bytes, the pair
    // of the others in 8.
    const BYTE code = m_pInfo->modelCode;
    const DWORD length = kSixGains.Contains(code) || kGainPair.Contains(code) ? 12 : 8;
    BYTE page[12] = {};
    if (!ReadGainLevels(m_pInfo->hostAdapterId, m_pInfo->targetId, page, length)) return 0;
    // A garbled reply leaves the page as last read: nothing of it is
    // shown, measured or written.
    if (GainPageGarbled(page, length)) {
        AfxMessageBox(AppIni().LoadStringEX(IDS_FOCUS_REPLY_UNUSABLE), MB_OK | MB_ICONEXCLAMATION);
        return 0;
    }
    std::copy(page, page + length, m_page);
    m_pageLength = length;
    return 1;
}

BOOL CGainLevels::ReadGains() {
    if (!ReadPage()) return 0;
    if (kSixGains.Contains(m_pInfo->modelCode)) {
        for (int i = 0; i < 6; ++i) gains[i] = m_page[kSixGainBytes[i]];
    } else {
        gains[0] = m_page[kPairGainBytes[0]];
        gains[1] = m_page[kPairGainBytes[1]];
    }
    return 1;
}

BOOL CGainLevels::ReadPeaks() {
    if (!m_pInfo) return 0;
    return GetGainPeaks(m_pInfo->hostAdapterId, m_pInfo->targetId, peaks) ? 1 : 0;
}

BOOL CGainLevels::SetLevelMode(BOOL start) {
    if (!m_pInfo) return 0;
    const BYTE host = m_pInfo->hostAdapterId;
    const BYTE target = m_pInfo->targetId;
    if (!start) return StopOperationMode(host, target, kLevelMode, 0, 0, 0) ? 1 : 0;
    return SetOperationMode(host, target, kLevelMode, start, 0, 0, 0) ? 1 : 0;
}

BOOL CGainLevels::WriteGains() {
    if (!m_pInfo) return 0;
    // Without the page as the scanner holds it, the bytes beside the gains
    // are not known: they are never written as zeros.
    if (m_pageLength == 0 && !ReadPage()) return 0;
    m_pInfo->EnterMaintenanceMode();
    BYTE page[12] = {};
    std::copy(m_page, m_page + m_pageLength, page);
    if (kSixGains.Contains(m_pInfo->modelCode)) {
        for (int i = 0; i < 6; ++i) page[kSixGainBytes[i]] = gains[i];
    } else {
        page[kPairGainBytes[0]] = gains[0];
        page[kPairGainBytes[1]] = gains[1];
    }
    if (!WriteGainLevels(m_pInfo->hostAdapterId, m_pInfo->targetId, page, m_pageLength)) return 0;
    std::copy(page, page + m_pageLength, m_page);
    return 1;
}
