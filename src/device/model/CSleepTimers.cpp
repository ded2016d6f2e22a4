#include "device/model/CSleepTimers.h"

#include "device/commands/VendorReadCommands.h"
#include "device/commands/VendorWriteCommands.h"
#include "device/model/ModelCodeSet.h"
#include "device/model/NumberFormat.h"
#include "resources/StringIds.h"

namespace {

constexpr ModelCodeSet kPowerOff240{{47, 53}};
constexpr ModelCodeSet kPowerOff1440{{54, 85}};

std::string WindowText(const CScannerInfo* info, int enabled, unsigned minutes, const StringLoader& load) {
    if (!info || !info->valid) return "";
    if (!enabled) return load(IDS_STRING_DISABLE);
    return FormatNumbers(load(IDS_SLEEP_TIME), {static_cast<long long>(minutes)});
}

std::string ReportText(const CScannerInfo* info, int enabled, unsigned minutes) {
    if (!info || !info->valid) return "";
    return enabled ? std::to_string(minutes) + " min" : "Disable";
}

}  // namespace

CSleepTimers::CSleepTimers(CScannerInfo* info) : m_pInfo(info) {}

BOOL CSleepTimers::Read() {
    if (!m_pInfo) return 0;
    const BYTE host = m_pInfo->hostAdapterId;
    const BYTE target = m_pInfo->targetId;
    if (m_pInfo->PowerOffSupport || m_pInfo->StandbySupport) {
        if (!GetSleepTimers(host, target, &sleepEnabled, &sleepMinutes, &powerOffEnabled, &powerOffMinutes))
            return 0;
        ApplyDisabledPowerOffDefault();
        return 1;
    }
    return GetSleepTimer(host, target, &sleepEnabled, &sleepMinutes) ? 1 : 0;
}

BOOL CSleepTimers::Write() {
    if (!m_pInfo) return 0;
    const BYTE host = m_pInfo->hostAdapterId;
    const BYTE target = m_pInfo->targetId;
    if (m_pInfo->PowerOffSupport || m_pInfo->StandbySupport)
        return SetSleepTimers(host, target, sleepEnabled, sleepMinutes, powerOffEnabled, powerOffMinutes) ? 1 : 0;
    return SetSleepTimer(host, target, sleepEnabled, sleepMinutes) ? 1 : 0;
}

void CSleepTimers::ApplyDisabledPowerOffDefault() {
    if (powerOffEnabled || !m_pInfo) return;
    if (kPowerOff240.Contains(m_pInfo->modelCode)) powerOffMinutes = 240;
    else if (kPowerOff1440.Contains(m_pInfo->modelCode)) powerOffMinutes = 1440;
}

std::string CSleepTimers::FormatSleepTimer(const StringLoader& load) const {
    return WindowText(m_pInfo, sleepEnabled, sleepMinutes, load);
}

std::string CSleepTimers::FormatPowerOffTimer(const StringLoader& load) const {
    return WindowText(m_pInfo, powerOffEnabled, powerOffMinutes, load);
}

std::string CSleepTimers::FormatSleepTimerForReport() const {
    return ReportText(m_pInfo, sleepEnabled, sleepMinutes);
}

std::string CSleepTimers::FormatPowerOffTimerForReport() const {
    return ReportText(m_pInfo, powerOffEnabled, powerOffMinutes);
}
