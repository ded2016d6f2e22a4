/*
 * Keeps a scanner's double-feed settings, measured levels and flag, and moves them between the
 * object and the device. Layout turns the model code into a page shape, and the page reads and
 * writes work from that shape and the cached m_page. A write lays the settings over the cached
 * page, so bytes the object does not model survive. Channel placement is a separate matter:
 * FiveChannelLayout decides it from DfeedNumFlag and DfeedNum, not from the model code.
 */
#include "device/model/CDoubleFeedSensor.h"

#include <algorithm>

#include "device/commands/OperationCommands.h"
#include "device/commands/OperationMode.h"
#include "device/commands/SensorReadCommands.h"
#include "device/commands/VendorWriteCommands.h"
#include "device/model/ModelCodeSet.h"

namespace {

constexpr ModelCodeSet kThreeSettings{{17, 21}};
constexpr ModelCodeSet kThreeSettingsEx{13, 22, 23, 28, 29, {39, 43}, {45, 56}};
constexpr ModelCodeSet kFiveChannels{{57, 85}};
constexpr ModelCodeSet kThreeLevels{13, {17, 23}, 28, 29, {39, 43}, {45, 56}};
constexpr BYTE kDoubleFeedTestMode = 9;

}  // namespace

bool CDoubleFeedSensor::FiveChannelLayout(const CScannerInfo& info) {
    return info.DfeedNumFlag == 1 && info.DfeedNum > 3;
}

bool CDoubleFeedSensor::FiveChannelLayout() const { return m_pInfo && FiveChannelLayout(*m_pInfo); }

CDoubleFeedSensor::RecordChannels CDoubleFeedSensor::RecordLayout(const CScannerInfo& info) {
    using V = ADJUST_VALUE_SET;
    if (FiveChannelLayout(info)) return {V::DfLeft2, V::DfCentre, V::DfRight2, V::DfLeft, V::DfRight};
    return {V::DfLeft, V::DfCentre, V::DfRight, V::DfLeft2, V::DfRight2};
}

// With inputs 10, 20, 30, 40, 50 the five-channel layout stores channels 0 to 4 as 20, 40, 50, 10,
// 30; otherwise they become 20, 10, 30, 40, 50. This changes the object only; WriteSettings sends
// it.
void CDoubleFeedSensor::SetSettings(BYTE channel1, BYTE channel0, BYTE channel2, BYTE channel3, BYTE channel4,
                                    BYTE newFlag) {
    if (FiveChannelLayout()) {
        channels[1].setting = channel3;
        channels[0].setting = channel0;
        channels[2].setting = channel4;
        channels[3].setting = channel1;
        channels[4].setting = channel2;
    } else {
        channels[1].setting = channel1;
        channels[0].setting = channel0;
        channels[2].setting = channel2;
        channels[3].setting = channel3;
        channels[4].setting = channel4;
    }
    flag = newFlag;
}

void CDoubleFeedSensor::GetSettings(BYTE* channel1, BYTE* channel0, BYTE* channel2, BYTE* channel3,
                                    BYTE* channel4, BYTE* outFlag) const {
    BYTE* outputs[5] = {channel1, channel0, channel2, channel3, channel4};
    const int order[5] = {1, 0, 2, 3, 4};
    for (int i = 0; i < 5; ++i) {
        if (outputs[i]) *outputs[i] = static_cast<BYTE>(channels[order[i]].setting);
    }
    if (outFlag) *outFlag = flag;
}

// m_pInfo must not be null here: each caller checks it or runs ReadPage first. A code in none of
// the sets gets the 2-byte page, with the setting in byte 0 and the flag in byte 1. Code 28 gives
// 6 bytes with settings in bytes 0 to 2 and the flag in byte 3, while code 45 gives the same
// length without a flag.
CDoubleFeedSensor::PageLayout CDoubleFeedSensor::Layout() const {
    const BYTE code = m_pInfo->modelCode;
    if (kThreeSettings.Contains(code)) return {4, 3, -1, true, 0};
    if (kThreeSettingsEx.Contains(code)) {
        const bool flagged = code == 13 || code == 28 || code == 29;
        return {6, 3, flagged ? 3 : -1, true, static_cast<BYTE>(m_pInfo->doubleFeedFrequencyFlag)};
    }
    if (kFiveChannels.Contains(code)) return {6, 5, -1, false, 0};
    return {2, 1, 1, true, 0};
}

BOOL CDoubleFeedSensor::ReadPage() {
    if (!m_pInfo) return 0;
    const PageLayout layout = Layout();
    // The local buffer keeps m_page and m_pageLength as they were when the read fails.
    BYTE page[6] = {};
    if (!ReadDoubleFeedSettingsPage(m_pInfo->hostAdapterId, m_pInfo->targetId, layout.maintenanceFirst,
                                    layout.qualifier, page, layout.length))
        return 0;
    std::copy(page, page + layout.length, m_page);
    m_pageLength = layout.length;
    return 1;
}

BOOL CDoubleFeedSensor::ReadSettings() {
    if (!ReadPage()) return 0;
    const PageLayout layout = Layout();
    // Channels beyond the page's settings keep their values.
    for (int i = 0; i < layout.settings; ++i) channels[i].setting = m_page[i];
    // The five-setting page carries no flag and leaves it as it was; the
    // others without one read it as 0.
    if (layout.flagByte >= 0)
        flag = m_page[layout.flagByte];
    else if (!kFiveChannels.Contains(m_pInfo->modelCode))
        flag = 0;
    return 1;
}

BOOL CDoubleFeedSensor::WriteSettings() {
    if (!m_pInfo) return 0;
    // A cached length that differs from this layout's, including the initial 0, forces a fresh
    // read below.
    const PageLayout layout = Layout();
    // Without the page as the scanner holds it, the bytes beside the
    // settings are not known: they are never written as zeros.
    if (m_pageLength != layout.length && !ReadPage()) return 0;
    m_pInfo->EnterMaintenanceMode();
    BYTE page[6] = {};
    std::copy(m_page, m_page + m_pageLength, page);
    // Only the low 8 bits of a setting fit the page. With three settings and a flag on a 6-byte
    // page, bytes 4 and 5 go back as read.
    for (int i = 0; i < layout.settings; ++i) page[i] = static_cast<BYTE>(channels[i].setting);
    if (layout.flagByte >= 0) page[layout.flagByte] = flag;
    if (!WriteDoubleFeedSettingsPage(m_pInfo->hostAdapterId, m_pInfo->targetId, layout.qualifier, page,
                                     layout.length))
        return 0;
    // The cache takes the new bytes only after the write succeeded.
    std::copy(page, page + layout.length, m_page);
    return 1;
}

// Where the page carries a flag, this reports the cached page's byte and not the member flag,
// which SetSettings may have changed since.
BOOL CDoubleFeedSensor::HeldFlag(BYTE* held) {
    if (!m_pInfo || held == nullptr) return 0;
    const PageLayout layout = Layout();
    if (layout.flagByte < 0) {
        *held = flag;
        return 1;
    }
    if (m_pageLength != layout.length && !ReadPage()) return 0;
    *held = m_page[layout.flagByte];
    return 1;
}

BOOL CDoubleFeedSensor::ReadLevels() {
    if (!m_pInfo) return 0;
    const BYTE host = m_pInfo->hostAdapterId;
    const BYTE target = m_pInfo->targetId;
    const BYTE code = m_pInfo->modelCode;
    if (kFiveChannels.Contains(code)) {
        WORD l1 = 0, l2 = 0, l3 = 0, l4 = 0, l5 = 0;
        if (!GetDoubleFeedLevels5(host, target, &l1, &l2, &l3, &l4, &l5)) return 0;
        // The reply puts channel 1 ahead of channel 0: levels 10, 20, 30, 40, 50 land in channels
        // 0 to 4 as 20, 10, 30, 40, 50.
        const WORD levels[5] = {l2, l1, l3, l4, l5};
        for (int i = 0; i < 5; ++i) channels[i].level = levels[i];
        return 1;
    }
    if (kThreeLevels.Contains(code)) {
        WORD l1 = 0, l2 = 0, l3 = 0;
        if (!GetDoubleFeedLevels3(host, target, &l1, &l2, &l3)) return 0;
        channels[0].level = l2;
        channels[1].level = l1;
        channels[2].level = l3;
        return 1;
    }
    WORD level = 0;
    if (!GetDoubleFeedLevel(host, target, &level)) return 0;
    channels[0].level = level;
    channels[1].level = 0;
    channels[2].level = 0;
    return 1;
}

BOOL CDoubleFeedSensor::SetTestMode(BOOL start) {
    if (!m_pInfo) return 0;
    return SetOperationMode(m_pInfo->hostAdapterId, m_pInfo->targetId, kDoubleFeedTestMode, start, 0, 0, 0) ? 1
                                                                                                            : 0;
}

BOOL CDoubleFeedSensor::ExecuteAdjust() {
    if (!m_pInfo) return 0;
    return StartDoubleFeedAdjust(m_pInfo->hostAdapterId, m_pInfo->targetId) ? 1 : 0;
}
