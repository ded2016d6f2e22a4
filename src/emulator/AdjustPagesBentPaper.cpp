#include "emulator/AdjustPagesBentPaper.h"

#include <algorithm>
#include <iterator>
#include <string>

#include "device/model/ModelCodeSet.h"
#include "emulator/SettingsPages.h"

namespace emu {

namespace {

// The key and sensor page as the sensor pages answer it before any run,
// and its block in the state; byte 4 holds one bit per bent-paper sensor.
const std::string kSensorBlock = "page.32";
const std::vector<std::uint8_t> kSensorDefaults{1, 0, 1, 1, 0, 1};
constexpr std::size_t kBentPaperByte = 4;

const std::string kLevelBlock = "bentpaper";
constexpr std::size_t kLevelPageSize = 8;

// Left 3 and Right 3 (page bytes 3 and 0, status bits 2 and 5) are missing.
constexpr ModelCodeSet kFourSensors{22, 23, 45, 84};

void SetSensorBits(VendorContext& context, std::uint8_t bits) {
    auto page = StoredOr(context.state, kSensorBlock, kSensorDefaults);
    page[kBentPaperByte] = bits;
    context.state.Set(kSensorBlock, std::move(page));
}

}  // namespace

void BentPaperAdjustStarted(VendorContext& context) { SetSensorBits(context, 0); }

void BentPaperAdjustFinished(VendorContext& context) {
    const bool four = kFourSensors.Contains(context.profile.modelCode);
    std::vector<std::uint8_t> levels(kLevelPageSize, 0);
    std::copy(std::begin(kBentPaperAdjusted), std::end(kBentPaperAdjusted), levels.begin());
    if (four) {
        levels[0] = 0;
        levels[3] = 0;
    }
    context.state.Set(kLevelBlock, std::move(levels));
    SetSensorBits(context, four ? 0x1B : 0x3F);
}

}  // namespace emu
