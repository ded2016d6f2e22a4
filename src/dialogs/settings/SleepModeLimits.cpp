/*
 * Works out which minutes the sleep and power-off fields may hold, from the model code, the
 * scanner's support flags and the range kind it reports. The functions keep no state: a caller
 * gets the long flag and the range kind first, then passes them in with whatever hours and minutes
 * have been typed. Model sets pick the case, and a code in none of them falls through to the last
 * return.
 */
#include "dialogs/settings/SleepModeLimits.h"

#include "device/commands/VendorReadCommands.h"
#include "device/model/ModelCodeSet.h"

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

constexpr int kHour = 60;
constexpr int kLongCap = 240;
constexpr int kShortCap = 120;
constexpr int kDefaultMinMinute = 15;

int QueriedCap(int rangeKind) { return rangeKind == kShortRangeKind ? kShortCap : kLongCap; }

}  // namespace

int QuerySleepRangeKind(const CScannerInfo& scanner) {
    int kind = 1;
    // A failed query counts as kind 1, whatever the call may have left in `kind`.
    if (!GetSleepRangeKind(scanner.hostAdapterId, scanner.targetId, &kind)) return 1;
    return kind;
}

bool LongPowerOff72(const CScannerInfo& scanner) {
    return scanner.PowerOffSupport != 0 && scanner.StanbyExt72 != 0;
}

bool LongPowerOffQeT4412R(const CScannerInfo& scanner) {
    // Power-off support is enough by itself here, whereas LongPowerOff72 also wants StanbyExt72.
    if (scanner.PowerOffSupport != 0) return true;
    return scanner.StandbySupport != 0 && scanner.StanbyExt72 != 0 &&
           kStandbyLongQeT4412R.Contains(scanner.modelCode);
}

bool SleepCapFollowsQuery72(int code) { return kQueriedCap72.Contains(code); }
bool SleepCapFollowsQuery(int code) { return kQueriedCapPlain.Contains(code); }

MinuteRange Sleep72Spin(int code, int rangeKind) {
    if (kQueriedCap72.Contains(code)) return {1, QueriedCap(rangeKind)};
    if (kShortCap72.Contains(code)) return {1, kShortCap};
    return {1, kHour};
}

MinuteRange Sleep72(int code, bool longFlag, int rangeKind) {
    // Without the long flag the model sets no longer matter. With it, code 50 gets 1 to 120 for
    // the short range kind and 1 to 240 for any other.
    if (!longFlag || kHourCap72.Contains(code)) return {1, kHour};
    return Sleep72Spin(code, rangeKind);
}

MinuteRange PowerOffMinutes72(int code, bool longFlag, int typedHours, int minMinute) {
    if (!longFlag) return {1, kHour};
    // At the maximum hours no minutes may be added, so the total cannot pass that maximum.
    if (typedHours == kMaxPowerOffHours) return {0, 0};
    if (typedHours != 0) return {0, kHour - 1};
    // With zero hours the minutes are the whole time, so the floor is not 0: code 70 with
    // `minMinute` 10 gives 10 to 59.
    return {kDebugFloorModels.Contains(code) ? minMinute : 1, kHour - 1};
}

MinuteRange PowerOffMinutesQeT4412R(bool longFlag, int typedHours, int typedMinutes) {
    if (!longFlag) return {1, kHour};
    if (typedHours == kMaxPowerOffHours) return {0, 0};
    // The floor rises to 1 just when both fields are zero; 0 hours and 5 minutes still gives 0 to
    // 59.
    if (typedHours == 0 && typedMinutes == 0) return {1, kHour - 1};
    return {0, kHour - 1};
}

MinuteRange SleepPlainSpin(int code) {
    if (kQuarterHourFloor.Contains(code)) return {15, kHour};
    if (kQueriedCapPlain.Contains(code)) return {1, kLongCap};
    return {1, kHour};
}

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
    const bool shipment = settings != nullptr && settings->Shipment != 0;
    return shipment || factorySwitch != 0 || kSleepDisableShown.Contains(code);
}

int ClampPowerOffMinMinute(int value) {
    // A value outside 1 to 15 becomes 15, not the nearer bound: 0 and 20 both give 15, while 10
    // stays.
    return value < 1 || value > kDefaultMinMinute ? kDefaultMinMinute : value;
}

}  // namespace sleep_mode
