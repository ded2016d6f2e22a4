/*
 * Decides by model which feed speeds a scanner may hold, in pages per second or per cent, whether
 * its buzzer has a volume and whether its LCD levels are listed.
 */
#include "device/model/SettingLimits.h"

#include "device/model/ModelCodeSet.h"

namespace setting_limits {

namespace {

constexpr ModelCodeSet kFastFeedCodes{33, 34};
constexpr ModelCodeSet kSlowFeedCodes{12, 14, 16, {25, 27}, 32};
constexpr ModelCodeSet kPercentFeedCodes{13, {17, 23}, 28, 29, 45, 46, {54, 56}, 84, 85};
constexpr Range kPagesPerSecond{500, 1750};
constexpr Range kSlowPagesPerSecond{300, 800};
constexpr Range kPercent{10, 100};

}  // namespace

bool FeedSpeedInPercent(const CScannerInfo& scanner) {
    return kPercentFeedCodes.Contains(scanner.modelCode) || scanner.IsModelCode57or59or60() ||
           scanner.IsModelCode58or61() || scanner.IsModelCode62to66();
}

// The first match wins: code 28 is in neither pages-per-second set, passes the percent test and
// gets 10 to 100, while a code that no test knows falls through to 500 to 1750.
Range FeedSpeed(const CScannerInfo& scanner) {
    if (kFastFeedCodes.Contains(scanner.modelCode)) return kPagesPerSecond;
    if (kSlowFeedCodes.Contains(scanner.modelCode)) return kSlowPagesPerSecond;
    if (FeedSpeedInPercent(scanner)) return kPercent;
    return kPagesPerSecond;
}

bool BuzzerHasVolume(const CScannerInfo& scanner) {
    const int code = scanner.modelCode;
    return code == 84 || code == 85 || scanner.IsModelCode57or59or60() || scanner.IsModelCode58or61() ||
           scanner.IsModelCode75to78();
}

bool LcdLevelsListed(const CScannerInfo& scanner) { return !scanner.IsModelCode75to78(); }

}  // namespace setting_limits
