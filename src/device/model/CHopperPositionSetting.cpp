#include "device/model/CHopperPositionSetting.h"

#include "device/commands/FeedSettingReads.h"
#include "device/commands/VendorWriteCommands.h"

BOOL CHopperPositionSetting::Supported() const { return m_pInfo && m_pInfo->HopperPositionSetting; }

BOOL CHopperPositionSetting::Attach(CScannerInfo* info, BOOL quiet) {
    m_pInfo = info;
    return Read(quiet);
}

BOOL CHopperPositionSetting::Read(BOOL quiet) {
    if (!m_pInfo) return 0;
    if (!Supported()) return 1;
    const BYTE host = m_pInfo->hostAdapterId;
    const BYTE target = m_pInfo->targetId;
    BYTE hopperPositionRead = 0;
    if (!GetHopperPosition(host, target, &hopperPositionRead, quiet ? 1 : 0)) return 0;
    hopperPosition = hopperPositionRead;
    return 1;
}

BOOL CHopperPositionSetting::Write() {
    if (!m_pInfo) return 0;
    if (!Supported()) return 1;
    const BYTE host = m_pInfo->hostAdapterId;
    const BYTE target = m_pInfo->targetId;
    return SetHopperPosition(host, target, hopperPosition) ? 1 : 0;
}
