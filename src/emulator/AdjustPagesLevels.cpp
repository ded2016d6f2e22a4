#include "emulator/AdjustPagesLevels.h"

#include <algorithm>
#include <string>
#include <vector>

#include "device/model/ModelCodeSet.h"
#include "emulator/DeviceRuntime.h"
#include "emulator/EmulatorState.h"
#include "emulator/ModelProfile.h"
#include "emulator/SettingsPages.h"
#include "platform/BigEndian.h"

namespace emu {

namespace {

constexpr const char* kPeakBlock = "levelpeaks";
constexpr std::size_t kPeakPageLength = 16;

// CCD models hold six gains; the others a front and a back gain.
constexpr ModelCodeSet kSixGains{22, 23, {37, 39}};
// Models whose LED page is a front and a back byte shared by every colour.
constexpr ModelCodeSet kSharedLedBytes{45, 46};

// The sensors' answer is 10 bits wide.
constexpr int kPeakLimit = 1023;

enum Channel { Red, Green, Blue };
// What a channel gives at gain 0 (dark current differs by colour).
constexpr int kChannelBias[3] = {12, 20, 6};

int GainPeak(int gain, Channel channel) { return std::min(kPeakLimit, 4 * gain + kChannelBias[channel]); }
int LedPeak(int level) { return std::min(kPeakLimit, 3 * level + 40); }
int BlackPeak(int offset) { return std::min(kPeakLimit, 2 * offset + 8); }
int DigitalGainPeak(int peak) { return std::min(kPeakLimit, peak * 3 / 2); }

void PutWord(std::array<std::uint8_t, 16>& page, int word, int value) {
    be::Put16(page.data() + 2 * word, static_cast<std::uint16_t>(value));
}

// The gains front and back of each channel, from the gain page as the
// scanner keeps it (the six-gain layout: red front byte 0, red back 1,
// green front 2, green back 3, blue front 4, blue back 5; the pair: front
// byte 0, back byte 4).
void MeasureGains(int modelCode, std::span<const std::uint8_t, 12> gains, std::array<std::uint8_t, 16>& page) {
    int front[3], back[3];
    if (kSixGains.Contains(modelCode)) {
        front[Red] = gains[0];
        back[Red] = gains[1];
        front[Green] = gains[2];
        back[Green] = gains[3];
        front[Blue] = gains[4];
        back[Blue] = gains[5];
    } else {
        std::fill(std::begin(front), std::end(front), gains[0]);
        std::fill(std::begin(back), std::end(back), gains[4]);
    }
    // Page words of the front red, green, blue and back red, green, blue
    // peaks.
    constexpr int kFrontWords[3] = {3, 0, 4};
    constexpr int kBackWords[3] = {1, 5, 2};
    for (Channel c : {Red, Green, Blue}) {
        PutWord(page, kFrontWords[c], GainPeak(front[c], c));
        PutWord(page, kBackWords[c], GainPeak(back[c], c));
    }
}

// The LED levels of a colour (1-3) or the black offsets (255), front and
// back, as the LED page keeps them: two bytes per colour in the order 1, 2,
// 3, 255, or one shared pair (bytes 0 and 4).
void MeasureLeds(int modelCode, std::uint8_t parameter, std::span<const std::uint8_t, 12> leds,
                 std::array<std::uint8_t, 16>& page) {
    const bool black = parameter == 255;
    const int slot = black ? 3 : parameter - 1;
    const bool shared = kSharedLedBytes.Contains(modelCode);
    const int front = shared ? leds[0] : leds[2 * slot];
    const int back = shared ? leds[4] : leds[2 * slot + 1];
    const int frontPeak = black ? BlackPeak(front) : LedPeak(front);
    const int backPeak = black ? BlackPeak(back) : LedPeak(back);
    // Page words: the front sensor peak, the front peak after the digital
    // gain, then the same of the back.
    const int base = black ? 4 : 0;
    PutWord(page, base + 0, frontPeak);
    PutWord(page, base + 1, DigitalGainPeak(frontPeak));
    PutWord(page, base + 2, backPeak);
    PutWord(page, base + 3, DigitalGainPeak(backPeak));
}

}  // namespace

std::array<std::uint8_t, 16> MeasureLevelPeaks(int modelCode, std::uint8_t parameter,
                                               std::span<const std::uint8_t, 12> gainPage,
                                               std::span<const std::uint8_t, 16> previous) {
    std::array<std::uint8_t, 16> page{};
    std::copy(previous.begin(), previous.end(), page.begin());
    if (parameter == 0)
        MeasureGains(modelCode, gainPage, page);
    else if ((parameter >= 1 && parameter <= 3) || parameter == 255)
        MeasureLeds(modelCode, parameter, gainPage, page);
    return page;
}

PageResult ReadLevelPeakPage(VendorContext& context, const VendorRequest& request) {
    const OperationModes& modes = context.runtime.modes;
    // The page the scanner holds; empty when it holds none of the page's length.
    std::vector<std::uint8_t> stored = context.state.Get(kPeakBlock).value_or(std::vector<std::uint8_t>());
    if (stored.size() != kPeakPageLength) stored.clear();
    if (!modes.LevelMeasuring()) {
        if (!stored.empty()) return ReplyWith(request, stored);
        return ReadSensorPage(context, request);
    }

    // The gain page as the scanner holds it (LED levels share it).
    std::uint8_t gains[12] = {};
    VendorRequest read;
    read.opcode = 0xE0;
    read.code = 0x43;
    read.length = sizeof gains;
    read.reply = gains;
    ReadGainPage(context, read);

    std::array<std::uint8_t, 16> previous{};
    std::copy(stored.begin(), stored.end(), previous.begin());
    const std::array<std::uint8_t, 16> page =
        MeasureLevelPeaks(context.profile.modelCode, modes.LevelParameter(), std::span<const std::uint8_t, 12>(gains),
                          std::span<const std::uint8_t, 16>(previous));
    context.state.Set(kPeakBlock, std::vector<std::uint8_t>(page.begin(), page.end()));
    return ReplyWith(request, page);
}

}  // namespace emu
