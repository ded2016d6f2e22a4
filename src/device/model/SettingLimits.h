#pragma once
// The values each model keeps in its small settings pages, one table per
// page: what the reads that feed a write refuse outside of, and what the
// settings dialogs offer and check. A reply outside its model's own values
// is a bad reply, never a choice to show or a value to write back.
#include "device/model/CScannerInfo.h"
#include "platform/WinTypes.h"

namespace setting_limits {

struct Range {
    WORD lower;
    WORD upper;
    bool Holds(int value) const { return value >= lower && value <= upper; }
};

// Feed speed (vendor page 0xA7): 500 to 1750 pages per second on codes 33
// and 34 and on every model given no other range, 300 to 800 on codes 12,
// 14, 16, 25-27 and 32, and 10 to 100 per cent of the full speed on the
// models that take a share.
Range FeedSpeed(const CScannerInfo& scanner);
// The models whose speed is a share of the full speed.
bool FeedSpeedInPercent(const CScannerInfo& scanner);

// Buzzer byte (vendor page 0xA1): 0 off, 1 on; the models with a volume
// keep 0 off and 2 to 4, on with the volume low, middle or high, instead.
bool BuzzerHasVolume(const CScannerInfo& scanner);

// Feed tray (hopper) position (vendor page 0x94): 0 low, 1 middle, 2 high.
constexpr BYTE kHighestFeedTrayPosition = 2;

// LCD contrast and brightness (vendor page 0xB3): 0 to 4, shown as 1 to 5,
// on the models whose panel is set from here; codes 75-78 keep raw values
// of their own, neither shown nor written.
constexpr BYTE kHighestLcdLevel = 4;
bool LcdLevelsListed(const CScannerInfo& scanner);

}  // namespace setting_limits
