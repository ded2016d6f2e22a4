/*
 * Moves the hopper position between the object and a two-value device page. Read caches the second
 * value, and Write sends it back beside the position, fetching it first if no read has succeeded.
 * m_pageRead records that the cached value came from a scanner.
 */
#include "device/model/CHopperPositionSetting.h"

#include "device/commands/CommandConventions.h"
#include "device/commands/FeedSettingReads.h"
#include "device/commands/VendorWriteCommands.h"
#include "device/model/SettingLimits.h"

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
    BYTE secondRead = 0;
    if (!GetHopperPositionPage(host, target, &hopperPositionRead, &secondRead, quiet ? 1 : 0)) return 0;
    // Low, middle or high and nothing else: another byte is a bad reply,
    // never shown as one of them and written back.
    if (hopperPositionRead > setting_limits::kHighestFeedTrayPosition)
        return RefuseShortReply(FailureStyle::Quiet, quiet ? 1 : 0);
    // Nothing is stored until the position passes the check, so a rejected reply leaves the
    // position, the second byte and m_pageRead as they were.
    hopperPosition = hopperPositionRead;
    m_heldSecond = secondRead;
    m_pageRead = true;
    return 1;
}

BOOL CHopperPositionSetting::Write() {
    if (!m_pInfo) return 0;
    if (!Supported()) return 1;
    const BYTE host = m_pInfo->hostAdapterId;
    const BYTE target = m_pInfo->targetId;
    if (!m_pageRead) {
        BYTE positionRead = 0;  // the position to write is the caller's
        if (!GetHopperPositionPage(host, target, &positionRead, &m_heldSecond, 0)) return 0;
        // Set only after success, so the next Write tries a failed fetch again.
        m_pageRead = true;
    }
    return SetHopperPositionPage(host, target, hopperPosition, m_heldSecond) ? 1 : 0;
}
