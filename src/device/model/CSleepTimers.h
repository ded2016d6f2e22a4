#pragma once
// The scanner's sleep (standby) timer and power-off timer.
#include <string>

#include "device/model/CScannerInfo.h"
#include "device/model/StringLoader.h"
#include "platform/WinTypes.h"

class CSleepTimers {
public:
    explicit CSleepTimers(CScannerInfo* info);

    CScannerInfo* m_pInfo;
    int sleepEnabled = 0;
    BYTE sleepMinutes = 0;
    int powerOffEnabled = 0;
    WORD powerOffMinutes = 0;

    // Read and write the timers (both with PowerOffSupport or
    // StandbySupport, else the sleep timer only). Send commands.
    BOOL Read();
    BOOL Write();

    // After a read of both timers with the power-off timer disabled: the
    // later models show their own default power-off time (240 minutes for
    // codes 47-53, 1440 for 54-85); the others keep what was read.
    void ApplyDisabledPowerOffDefault();

    // "%dmin." (string 2003) of the minutes when enabled, else "Disable"
    // (string 2042); empty without a valid scanner.
    std::string FormatSleepTimer(const StringLoader& load) const;
    std::string FormatPowerOffTimer(const StringLoader& load) const;
    // The report's fixed English kind: "%d min" or "Disable".
    std::string FormatSleepTimerForReport() const;
    std::string FormatPowerOffTimerForReport() const;
};
