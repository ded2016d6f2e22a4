#include "device/model/CSleepTimers.h"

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
