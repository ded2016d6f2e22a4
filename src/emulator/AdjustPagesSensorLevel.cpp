#include "emulator/AdjustPagesSensorLevel.h"

#include <array>

#include "emulator/SettingsPages.h"
#include "emulator/VendorPages.h"

namespace emu {

namespace {

// The longest sensor-level layout; a model's page is its start.
constexpr std::size_t kLongestPage = 54;
const std::string kPageBlock = "page.33";

}  // namespace

std::vector<std::uint8_t> AdjustedSensorLevels(const std::vector<std::uint8_t>& before) {
    std::vector<std::uint8_t> after(before.size());
    for (std::size_t i = 0; i < after.size(); ++i)
        after[i] = static_cast<std::uint8_t>(0x91 + (i * 3) % 0x40);
    return after;
}

void SensorLevelAdjustFinished(VendorContext& context) {
    // The page as the scanner reports it now (its model's length), then the
    // measured levels in its place.
    std::array<std::uint8_t, kLongestPage> page{};
    VendorRequest read;
    read.opcode = 0xE0;
    read.code = 0x33;
    read.length = page.size();
    read.reply = page;
    const PageResult result = ReadSensorPage(context, read);
    if (result.transferred == 0) return;
    const std::vector<std::uint8_t> before(page.begin(), page.begin() + static_cast<long>(result.transferred));
    context.state.Set(kPageBlock, AdjustedSensorLevels(before));
}

}  // namespace emu
