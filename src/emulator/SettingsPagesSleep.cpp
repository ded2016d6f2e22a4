#include "emulator/SettingsPagesSleep.h"

#include <array>
#include <cstdint>

#include "device/model/ModelCodeSet.h"
#include "emulator/DeviceRuntime.h"
#include "emulator/ModelProfile.h"
#include "emulator/VendorPages.h"
#include "platform/BigEndian.h"

namespace emu {

namespace {

constexpr int kHour = 60;
constexpr int kLongCap = 240;
constexpr int kShortCap = 120;
constexpr int kLongPowerOffCap = 72 * kHour;
// Without the long times a scanner still keeps its own factory power-off
// time: 4 hours, a day on the later models.
constexpr int kPowerOffCap = 4 * kHour;
constexpr int kDayPowerOffCap = 24 * kHour;
constexpr ModelCodeSet kDayPowerOffModels{{54, 85}};

// The models whose sleep cap is the one the range page reports; of the
// later ones only those with the long power-off times.
constexpr ModelCodeSet kRangeCapModels{42, 43};
constexpr ModelCodeSet kRangeCapLongModels{{47, 83}};
constexpr ModelCodeSet kShortCapLongModels{84, 85};
constexpr ModelCodeSet kQuarterHourFloor{{37, 39}};
// Standby scanners that keep the long power-off times without a power-off
// switch.
constexpr ModelCodeSet kStandbyLongModels{21, 23};

bool LongPowerOff(const ModelProfile& profile) {
    const bool powerOff = profile.Has(capability::kPowerOff);
    const bool standby = profile.Has(capability::kStandby);
    return profile.Has(capability::kStandby72) &&
           (powerOff || (standby && kStandbyLongModels.Contains(profile.modelCode)));
}

bool Within(int value, int lower, int upper) { return value == 0 || (value >= lower && value <= upper); }

}  // namespace

PageResult ReadSleepRangePage(VendorContext& context, const VendorRequest& request) {
    std::array<std::uint8_t, 32> page{};
    page[0] = context.runtime.sleepRange.shortRange ? 1 : 0;
    return ReplyWith(request, page);
}

bool SleepTimersInRange(const ModelProfile& profile, const SleepRangeSetting& range,
                        std::span<const std::uint8_t> data) {
    const int code = profile.modelCode;
    const bool longPowerOff = LongPowerOff(profile);
    const int rangeCap = range.shortRange ? kShortCap : kLongCap;
    int sleepCap = kHour;
    if (kRangeCapModels.Contains(code) || (longPowerOff && kRangeCapLongModels.Contains(code))) sleepCap = rangeCap;
    else if (longPowerOff && kShortCapLongModels.Contains(code)) sleepCap = kShortCap;
    const int sleepFloor = kQuarterHourFloor.Contains(code) ? 15 : 1;
    if (data.size() < 2 || !Within(data[1], sleepFloor, sleepCap)) return false;
    if (data.size() < 4) return true;
    int powerOffCap = kDayPowerOffModels.Contains(code) ? kDayPowerOffCap : kPowerOffCap;
    if (longPowerOff) powerOffCap = kLongPowerOffCap;
    return Within(be::Get16(data.data() + 2), 1, powerOffCap);
}

}  // namespace emu
