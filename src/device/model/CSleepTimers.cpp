/*
 * Moves the sleep and power-off times between the scanner and the object and turns them into text
 * for the window and the report. PowerOffSupport or StandbySupport selects the command that
 * carries both timers; Read and Write test them alike, so a scanner is written in the form it was
 * read. Write sends the fields as they stand, without a limit check of its own.
 */
#include "device/model/CSleepTimers.h"

#include "device/commands/CommandConventions.h"
#include "device/commands/VendorReadCommands.h"
#include "device/commands/VendorWriteCommands.h"
#include "device/model/ModelCodeSet.h"
#include "device/model/NumberFormat.h"
#include "device/model/SleepModeLimits.h"
#include "resources/StringIds.h"

namespace {

constexpr ModelCodeSet kPowerOff240{{47, 53}};
constexpr ModelCodeSet kPowerOff1440{{54, 85}};

std::string WindowText(const CScannerInfo* info, int enabled, unsigned minutes, const StringLoader& load) {
    if (!info || !info->valid) return "";
    // The flag is tested before the minutes, so a time held for a disabled timer, such as 240,
    // does not appear in the text.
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
    const bool powerOff = m_pInfo->PowerOffSupport || m_pInfo->StandbySupport;
    // The locals start from the held values because the short command fills only the sleep pair,
    // yet the limit check below is handed all four.
    int sleepOn = sleepEnabled;
    BYTE sleepTime = sleepMinutes;
    int powerOffOn = powerOffEnabled;
    WORD powerOffTime = powerOffMinutes;
    const int read = powerOff ? GetSleepTimers(host, target, &sleepOn, &sleepTime, &powerOffOn, &powerOffTime)
                              : GetSleepTimer(host, target, &sleepOn, &sleepTime);
    if (!read) return 0;
    // Times the model's own dialog would not accept are a bad reply: never
    // shown as held, written back or put back after a run.
    const int minMinute = sleep_mode::ClampPowerOffMinMinute(ReadDebugInt("PowerOffMinMinute", 15));
    if (!sleep_mode::TimersWithinLimits(*m_pInfo, sleepOn, sleepTime, powerOff, powerOffOn, powerOffTime, minMinute))
        return RefuseShortReply(FailureStyle::Reported);
    // The fields change only after the limit check, so a refused reply leaves the earlier times
    // complete.
    sleepEnabled = sleepOn;
    sleepMinutes = sleepTime;
    if (!powerOff) return 1;
    powerOffEnabled = powerOffOn;
    powerOffMinutes = powerOffTime;
    ApplyDisabledPowerOffDefault();
    return 1;
}

BOOL CSleepTimers::Write() {
    if (!m_pInfo) return 0;
    const BYTE host = m_pInfo->hostAdapterId;
    const BYTE target = m_pInfo->targetId;
    if (m_pInfo->PowerOffSupport || m_pInfo->StandbySupport)
        return SetSleepTimers(host, target, sleepEnabled, sleepMinutes, powerOffEnabled, powerOffMinutes) ? 1 : 0;
    return SetSleepTimer(host, target, sleepEnabled, sleepMinutes) ? 1 : 0;
}

// An enabled timer keeps the minutes read. With the timer off, code 50 gets 240 and code 60 gets
// 1440, and a later Write sends that number together with the disabled flag.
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
