/*
 * Turns a model code, the long power-off flag and the scanner's sleep range kind into the minutes
 * a timer may hold. TimersWithinLimits first has SleepDialogFor pick the dialog, then checks the
 * sleep time against SleepRange and the power-off time against PowerOffRange, which apply that
 * dialog's limits. The range functions work on their arguments alone; QuerySleepRangeKind is the
 * one that asks the scanner.
 */
#include "device/model/SleepModeLimits.h"

#include "device/commands/VendorReadCommands.h"
#include "device/model/ModelCodeSet.h"
#include "device/model/ModelTable.h"

namespace sleep_mode {

namespace {

constexpr ModelCodeSet kQueriedCap72{{47, 83}};
constexpr ModelCodeSet kShortCap72{84, 85};
constexpr ModelCodeSet kHourCap72{45, 46};
constexpr ModelCodeSet kQueriedCapPlain{42, 43};
constexpr ModelCodeSet kQuarterHourFloor{{37, 39}};
constexpr ModelCodeSet kDebugFloorModels{{67, 85}};
constexpr ModelCodeSet kFourHourPowerOff{{47, 53}};
constexpr ModelCodeSet kDayPowerOff{{54, 85}};
constexpr ModelCodeSet kStandbyLongQeT4412R{21, 23};
constexpr ModelCodeSet kSleepDisableShown{1, 2, 3, 4, 7, 9};
constexpr ModelCodeSet kCompactDialog{21, 23, 32};
constexpr ModelCodeSet kHoursDialog{{45, 85}};

constexpr int kHour = 60;
constexpr int kLongCap = 240;
constexpr int kShortCap = 120;
constexpr int kDefaultMinMinute = 15;

// Any kind but 3 gives 240, so an unexpected answer leaves the wider cap.
int QueriedCap(int rangeKind) { return rangeKind == kShortRangeKind ? kShortCap : kLongCap; }

}  // namespace

int QuerySleepRangeKind(const CScannerInfo& scanner) {
    int kind = 1;
    if (!GetSleepRangeKind(scanner.hostAdapterId, scanner.targetId, &kind)) return 1;
    return kind;
}

bool LongPowerOff72(const CScannerInfo& scanner) {
    return scanner.PowerOffSupport != 0 && scanner.StanbyExt72 != 0;
}

// PowerOffSupport alone is enough here, where LongPowerOff72 wants StanbyExt72 as well. Without it
// only codes 21 and 23 can still qualify, through both standby flags.
bool LongPowerOffQeT4412R(const CScannerInfo& scanner) {
    if (scanner.PowerOffSupport != 0) return true;
    return scanner.StandbySupport != 0 && scanner.StanbyExt72 != 0 &&
           kStandbyLongQeT4412R.Contains(scanner.modelCode);
}

bool SleepCapFollowsQuery72(int code) { return kQueriedCap72.Contains(code); }
bool SleepCapFollowsQuery(int code) { return kQueriedCapPlain.Contains(code); }

// Code 50 gets 1 to 240 with kind 1 and 1 to 120 with kind 3; code 84 gets 120 whatever the kind.
MinuteRange Sleep72Spin(int code, int rangeKind) {
    if (kQueriedCap72.Contains(code)) return {1, QueriedCap(rangeKind)};
    if (kShortCap72.Contains(code)) return {1, kShortCap};
    return {1, kHour};
}

MinuteRange Sleep72(int code, bool longFlag, int rangeKind) {
    if (!longFlag || kHourCap72.Contains(code)) return {1, kHour};
    return Sleep72Spin(code, rangeKind);
}

// The hours are taken as already checked. At 72 the minutes must be 0, so the total never passes
// 72:00; at 0 hours the lower end is at least 1, so the total cannot be zero.
MinuteRange PowerOffMinutes72(int code, bool longFlag, int typedHours, int minMinute) {
    if (!longFlag) return {1, kHour};
    if (typedHours == kMaxPowerOffHours) return {0, 0};
    if (typedHours != 0) return {0, kHour - 1};
    return {kDebugFloorModels.Contains(code) ? minMinute : 1, kHour - 1};
}

MinuteRange PowerOffMinutesQeT4412R(bool longFlag, int typedHours, int typedMinutes) {
    if (!longFlag) return {1, kHour};
    if (typedHours == kMaxPowerOffHours) return {0, 0};
    // The lower end rises to 1 only when both fields are zero: 0:00 is refused, while 0:05 is
    // checked against 0 to 59 and passes.
    if (typedHours == 0 && typedMinutes == 0) return {1, kHour - 1};
    return {0, kHour - 1};
}

MinuteRange SleepPlainSpin(int code) {
    if (kQuarterHourFloor.Contains(code)) return {15, kHour};
    if (kQueriedCapPlain.Contains(code)) return {1, kLongCap};
    return {1, kHour};
}

// Only codes 42 and 43 depend on the kind; code 38, for one, keeps its 15 to 60.
MinuteRange SleepPlain(int code, int rangeKind) {
    if (kQueriedCapPlain.Contains(code)) return {1, QueriedCap(rangeKind)};
    return SleepPlainSpin(code);
}

int PowerOffDisabledMinutes72(int code) {
    if (kFourHourPowerOff.Contains(code)) return 4 * kHour;
    if (kDayPowerOff.Contains(code)) return 24 * kHour;
    return 30;
}

bool SleepDisableShown(int code, const DebugSettings* settings, int factorySwitch) {
    // Null settings count as no shipment build.
    const bool shipment = settings != nullptr && settings->Shipment != 0;
    return shipment || factorySwitch != 0 || kSleepDisableShown.Contains(code);
}

int ClampPowerOffMinMinute(int value) {
    return value < 1 || value > kDefaultMinMinute ? kDefaultMinMinute : value;
}

SleepDialogKind SleepDialogFor(const CScannerInfo& scanner) {
    // The name list is tested first, so a listed product gets the compact dialog even with a code
    // from 45 to 85.
    if (IsOnNameList(scanner.productName, OemNameListB) || kCompactDialog.Contains(scanner.modelCode))
        return SleepDialogKind::Compact;
    if (kHoursDialog.Contains(scanner.modelCode)) return SleepDialogKind::Hours72;
    return SleepDialogKind::Plain;
}

namespace {

MinuteRange SleepRange(const CScannerInfo& scanner, SleepDialogKind kind, int rangeKind) {
    switch (kind) {
    case SleepDialogKind::Compact: return kUpToAnHour;
    case SleepDialogKind::Hours72: return Sleep72(scanner.modelCode, LongPowerOff72(scanner), rangeKind);
    case SleepDialogKind::Plain: break;
    }
    return SleepPlain(scanner.modelCode, rangeKind);
}

// The power-off time in minutes, as the dialog's hours and minutes allow it
// in all: up to 72 hours with the long flag, else up to an hour.
MinuteRange PowerOffRange(const CScannerInfo& scanner, SleepDialogKind kind, int minMinute) {
    const bool longFlag = kind == SleepDialogKind::Compact   ? LongPowerOffQeT4412R(scanner)
                          : kind == SleepDialogKind::Hours72 ? LongPowerOff72(scanner)
                                                             : false;
    if (!longFlag) return kUpToAnHour;
    const bool floored = kind == SleepDialogKind::Hours72 && kDebugFloorModels.Contains(scanner.modelCode);
    // This is the whole time in minutes, hours included, so the upper end is 72 * 60 = 4320.
    return {floored ? minMinute : 1, kMaxPowerOffHours * kHour};
}

}  // namespace

bool TimersWithinLimits(const CScannerInfo& scanner, int sleepEnabled, int sleepMinutes, bool powerOffRead,
                        int powerOffEnabled, int powerOffMinutes, int minMinute) {
    const SleepDialogKind kind = SleepDialogFor(scanner);
    if (sleepEnabled) {
        // Kind 1 gives the widest cap, so a time outside it is refused without asking the scanner.
        if (!SleepRange(scanner, kind, 1).Holds(sleepMinutes)) return false;
        // On code 50 with the long flag, 100 minutes passes here unasked; 200 lies above 120 and
        // sends the query, which accepts it for kind 1 and refuses it for kind 3. Where the cap
        // does not follow the kind, both ranges are equal and no query goes out.
        if (!SleepRange(scanner, kind, kShortRangeKind).Holds(sleepMinutes) &&
            !SleepRange(scanner, kind, QuerySleepRangeKind(scanner)).Holds(sleepMinutes))
            return false;
    }
    return !powerOffRead || !powerOffEnabled || PowerOffRange(scanner, kind, minMinute).Holds(powerOffMinutes);
}

}  // namespace sleep_mode
