// The scanner's own factory values of the user settings, per model: what
// the user-settings restore (InitializeSettings selector 1) and the factory
// reset put back. Settings the model's table does not name stay as stored.
#include <algorithm>
#include <iterator>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "device/model/ModelCodeSet.h"
#include "emulator/ModelProfile.h"
#include "emulator/SettingsPages.h"
#include "platform/BigEndian.h"

namespace emu {

namespace {

using namespace capability;

bool ProductIs(const ModelProfile& profile, std::string_view name) {
    return std::string_view(profile.product).substr(0, name.size()) == name;
}

// The OEM partner's product of code 45 powers off after a day.
constexpr std::string_view kCode45Oem = "LQ-6750";

constexpr std::uint16_t kDisabled = 0;

std::uint16_t PowerOffMinutes(const ModelProfile& profile) {
    const int code = profile.modelCode;
    static constexpr ModelCodeSet k30{21, 23, 40, 41};
    static constexpr ModelCodeSet k240{46, {47, 53}};
    static constexpr ModelCodeSet k1440{{54, 85}};
    if (k30.Contains(code)) return 30;
    if (code == 45) return ProductIs(profile, kCode45Oem) ? 1440 : 240;
    if (k240.Contains(code)) return 240;
    if (k1440.Contains(code)) return 1440;
    return kDisabled;
}

struct Cautions {
    std::uint32_t clean;
    std::uint32_t replace;
};

Cautions RollerCautions(int code, bool paperFeedRoller) {
    static constexpr ModelCodeSet k2000{{39, 43}, {71, 74}};
    static constexpr ModelCodeSet k400000{{17, 21}};
    static constexpr ModelCodeSet k350000{22, 23, 45, 46, 54};
    static constexpr ModelCodeSet k300000{55, 56};
    static constexpr ModelCodeSet k600000{{57, 61}};
    static constexpr ModelCodeSet k8000{{62, 67}, 69, 75, 77, {79, 83}};
    static constexpr ModelCodeSet k6000{68, 70, 76, 78, {47, 53}};
    if (code == 37 || code == 38) return paperFeedRoller ? Cautions{2000, 50000} : Cautions{2000, 100000};
    if (k2000.Contains(code)) return {2000, 100000};
    if (k400000.Contains(code)) return {20000, 400000};
    if (k350000.Contains(code)) return {20000, 350000};
    if (k300000.Contains(code)) return {20000, 300000};
    if (k600000.Contains(code)) return {30000, 600000};
    if (code == 84 || code == 85) return {60000, 700000};
    if (k8000.Contains(code)) return {8000, 250000};
    if (k6000.Contains(code)) return {6000, 250000};
    return {20000, 300000};
}

// 0: the model keeps no feed speed.
std::uint16_t FeedSpeed(int code) {
    static constexpr ModelCodeSet k1750{33, 34};
    static constexpr ModelCodeSet k100{13, {17, 23}, 28, 29, 45, 46, {54, 61}, 84, 85};
    static constexpr ModelCodeSet k800{12, 14, 16, {25, 27}, 32};
    if (k1750.Contains(code)) return 1750;
    if (k100.Contains(code)) return 100;
    if (k800.Contains(code)) return 800;
    return 0;
}

// The speed a new scanner feeds at: its factory speed where the model keeps
// one, else the top of the range its Feed speed dialog would take (10-100 %
// on codes 62-66, 500-1750 pulses on the others).
std::uint16_t NewScannerFeedSpeed(int code) {
    static constexpr ModelCodeSet kPercent{{62, 66}};
    if (const std::uint16_t speed = FeedSpeed(code); speed != 0) return speed;
    return kPercent.Contains(code) ? 100 : 1750;
}

// The feed-speed page after the speed: platen cleaning special mode, no
// cleanings counted.
constexpr std::uint8_t kPlatenCleaning[6] = {0x01, 0x00, 0x00, 0x00, 0x12, 0x34};

// Offsets of the "rollers" block (see SettingsPages.h).
constexpr std::size_t kCleanCycle = 0;
constexpr std::size_t kReplaceCycle = 4;
constexpr std::size_t kPaperFeedCycle = 8;
constexpr std::size_t kSwitches = 12;       // bit 0 clean notice off, bit 1 glass notice off
constexpr std::size_t kReplaceSwitch = 13;  // bit 0 replace notice off
constexpr std::uint32_t kPaperFeedCaution = 100000;

}  // namespace

std::vector<std::uint8_t> FactorySleepTimers(const ModelProfile& profile) {
    std::vector<std::uint8_t> timers = {0, 15, 0, 0};
    be::Put16(timers.data() + 2, PowerOffMinutes(profile));
    return timers;
}

std::vector<std::uint8_t> FactoryBuzzer(const ModelProfile& profile) {
    // Buzzer bytes: 1 on; 2 to 4 on with the volume low, middle or high.
    static constexpr ModelCodeSet kVolume{{57, 61}, {75, 78}, 84, 85};
    constexpr std::uint8_t kOn = 1;
    constexpr std::uint8_t kOnMiddle = 3;
    return {kVolume.Contains(profile.modelCode) ? kOnMiddle : kOn, 0};
}

std::vector<std::uint8_t> FactoryFeedSpeedPage(const ModelProfile& profile) {
    // Sized once and filled in place: GCC 12 takes an insert that grows a
    // two-byte vector for a copy past its end.
    std::vector<std::uint8_t> page(2 + std::size(kPlatenCleaning));
    be::Put16(page.data(), NewScannerFeedSpeed(profile.modelCode));
    std::copy(std::begin(kPlatenCleaning), std::end(kPlatenCleaning), page.begin() + 2);
    return page;
}

std::vector<std::uint8_t> FactoryLcd(const ModelProfile& profile) {
    // Codes 75-78 keep their raw panel values; the others the list's middle
    // row (value 2, shown "3").
    static constexpr ModelCodeSet kRawPanel{{75, 78}};
    return kRawPanel.Contains(profile.modelCode) ? std::vector<std::uint8_t>{5, 5} : std::vector<std::uint8_t>{2, 2};
}

void RestoreFactoryDefaults(EmulatorState& state, const ModelProfile& profile) {
    const int code = profile.modelCode;
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> blocks;

    // Sleep after 15 minutes; the power-off time only where the model has one.
    auto sleep = StoredOr(state, "sleep", FactorySleepTimers(profile));
    sleep[0] = 0;
    sleep[1] = 15;
    if (profile.Has(kPowerOff) || profile.Has(kStandby)) be::Put16(sleep.data() + 2, PowerOffMinutes(profile));
    blocks.emplace_back("sleep", std::move(sleep));

    // Roller cautions; codes 37 and 38 keep a paper-feed roller only while
    // its caution is set.
    auto rollers = StoredRollers(state, profile);
    const bool paperFeedRoller =
        (code == 37 || code == 38) && be::Get32(rollers.data() + kPaperFeedCycle) != 0;
    const Cautions cautions = RollerCautions(code, paperFeedRoller);
    be::Put32(rollers.data() + kCleanCycle, cautions.clean);
    be::Put32(rollers.data() + kReplaceCycle, cautions.replace);
    if (paperFeedRoller) be::Put32(rollers.data() + kPaperFeedCycle, kPaperFeedCaution);
    if (profile.Has(kWarningSwitches)) {
        rollers[kSwitches] = static_cast<std::uint8_t>(rollers[kSwitches] | 0x01u);  // clean notice off
        bool replaceOff = false;
        if (code == 84 || code == 85) {
            const auto destination = StoredOr(state, "destination", {0, 0});
            replaceOff = (destination[0] & 0x02) != 0;
        }
        rollers[kReplaceSwitch] = replaceOff ? 1 : 0;
    }
    if (profile.Has(kGlassWarning)) rollers[kSwitches] = static_cast<std::uint8_t>(rollers[kSwitches] | 0x02u);
    blocks.emplace_back("rollers", std::move(rollers));

    if (profile.Has(kHopperPosition)) blocks.emplace_back("hopper", std::vector<std::uint8_t>{0, 0});
    if (profile.Has(kReduceSound)) blocks.emplace_back("sound", std::vector<std::uint8_t>{0, 0});

    // The feed speed shares its page with the platen cleaning information,
    // which stays.
    if (const std::uint16_t speed = FeedSpeed(code); speed != 0) {
        auto page = StoredOr(state, "feedspeed", FactoryFeedSpeedPage(profile));
        be::Put16(page.data(), speed);
        blocks.emplace_back("feedspeed", std::move(page));
    }
    state.Set(std::move(blocks));
}

}  // namespace emu
