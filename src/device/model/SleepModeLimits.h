#pragma once
// The limits of the sleep and power-off time dialogs (CDlgSleepMode,
// CDlgSleepMode72, CDlgSleepModeQeT4412R) by model, the long power-off flag
// and the scanner's sleep range, and the range query that picks it. The
// timer read refuses times outside them (TimersWithinLimits): the times a
// scanner holds are those its own dialog accepts.
#include "device/model/CScannerInfo.h"
#include "foundation/DebugSettings.h"

namespace sleep_mode {

struct MinuteRange {
    int lower;
    int upper;
    bool Holds(int value) const { return value >= lower && value <= upper; }
};

// The range of a time field that keeps no longer time: up to an hour.
constexpr MinuteRange kUpToAnHour{1, 60};

constexpr int kMaxPowerOffHours = 72;
// The times a Disable box puts back into its field.
constexpr int kDefaultSleepMinutes = 15;
constexpr int kDefaultPowerOffMinutes = 30;
// The flatbed-only model: its own sleep row gives way to the flatbed's.
constexpr int kFlatbedOnlyModel = 44;
// The sleep cap of the scanner that reports the shorter range.
constexpr int kShortRangeKind = 3;

// Asks the scanner, at its own ids, which sleep range it keeps: 3 for the
// shorter (120 minutes), else 1. A failed query answers 1 (the 240-minute
// range stays).
int QuerySleepRangeKind(const CScannerInfo& scanner);

// Whether the hour-capable dialogs show the power-off time as hours and
// minutes (what their SetScanner stores in powerOffChoice).
bool LongPowerOff72(const CScannerInfo& scanner);
bool LongPowerOffQeT4412R(const CScannerInfo& scanner);

// The models whose sleep cap follows the range query.
bool SleepCapFollowsQuery72(int code);
bool SleepCapFollowsQuery(int code);  // CDlgSleepMode

// CDlgSleepMode72: the sleep minutes accepted on OK, and the sleep spin's
// range (the long-flag cap whether or not the flag is set).
MinuteRange Sleep72(int code, bool longFlag, int rangeKind);
MinuteRange Sleep72Spin(int code, int rangeKind);
// CDlgSleepMode72: the power-off minutes accepted with the hours as typed;
// `minMinute` is the [Debug] PowerOffMinMinute already brought into 1-15.
MinuteRange PowerOffMinutes72(int code, bool longFlag, int typedHours, int minMinute);
// CDlgSleepModeQeT4412R: the same without the [Debug] floor.
MinuteRange PowerOffMinutesQeT4412R(bool longFlag, int typedHours, int typedMinutes);
// CDlgSleepMode: the sleep minutes (and the spins of the sleep and flatbed
// sleep rows on the 240-minute models).
MinuteRange SleepPlain(int code, int rangeKind);
MinuteRange SleepPlainSpin(int code);

// The power-off time CDlgSleepMode72 shows when its Disable box is checked.
int PowerOffDisabledMinutes72(int code);

// Whether the sleep Disable box is offered: always on the shipment build or
// with the engineering keyword, else on a few models only.
bool SleepDisableShown(int code, const DebugSettings* settings, int factorySwitch);

// [Debug] PowerOffMinMinute outside 1-15 acts as 15.
int ClampPowerOffMinMinute(int value);

// The dialog that serves the scanner: the compact one for codes 21, 23, 32
// and the products of the second OEM name list, the one with hours for
// codes 45-85, the plain one for every other code.
enum class SleepDialogKind { Plain, Hours72, Compact };
SleepDialogKind SleepDialogFor(const CScannerInfo& scanner);

// Whether timers read from the scanner lie within what its own dialog
// accepts: the sleep minutes when enabled and, when the page carries it
// (`powerOffRead`), the power-off minutes when enabled, at least
// `minMinute` (the [Debug] PowerOffMinMinute, brought into 1-15) where the
// hours dialog floors them. A disabled timer reads as its default and is
// not looked at. The scanner's sleep range is asked (at its own ids) only
// when the time lies between the two caps of a model whose cap follows it.
bool TimersWithinLimits(const CScannerInfo& scanner, int sleepEnabled, int sleepMinutes, bool powerOffRead,
                        int powerOffEnabled, int powerOffMinutes, int minMinute);

}  // namespace sleep_mode
