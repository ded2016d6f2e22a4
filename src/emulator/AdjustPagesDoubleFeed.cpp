// The double-feed detector's adjustment as the scanner finishes it: the
// send levels it has measured replace the ones in the adjustment value page
// (0x30 / 0x31), at the bytes the model's page keeps them in. The frequency
// code stays as it was: the adjustment measures levels only.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "device/model/ModelCodeSet.h"
#include "emulator/AdjustPagesDoubleFeed.h"
#include "emulator/SettingsPages.h"
#include "emulator/VendorPages.h"

namespace emu {

namespace {

// The levels a finished adjustment leaves, by channel.
constexpr std::uint8_t kMeasuredCentre = 0x6E;
constexpr std::uint8_t kMeasuredLeft = 0x6A;
constexpr std::uint8_t kMeasuredRight = 0x72;
constexpr std::uint8_t kMeasuredLeft2 = 0x6C;
constexpr std::uint8_t kMeasuredRight2 = 0x70;

struct LevelAt {
    int byte;
    std::uint8_t level;
};

constexpr ModelCodeSet kCentreAt10{12, 14, 16, 25, 26, 27, 32, 22, 23};
constexpr ModelCodeSet kCentreAt8{{39, 43}, {47, 53}};
constexpr ModelCodeSet kFiveLevels{45, 46, {54, 85}};
constexpr ModelCodeSet kThreeLevels{{17, 21}, 13, 28, 29};
constexpr ModelCodeSet kCentreAt5{5, 6, 8, 10};

std::vector<LevelAt> LevelsOf(int model) {
    if (kFiveLevels.Contains(model))
        return {{10, kMeasuredCentre}, {13, kMeasuredLeft}, {14, kMeasuredRight}, {16, kMeasuredLeft2},
                {17, kMeasuredRight2}};
    if (kThreeLevels.Contains(model)) return {{10, kMeasuredCentre}, {12, kMeasuredLeft}, {14, kMeasuredRight}};
    if (kCentreAt10.Contains(model)) return {{10, kMeasuredCentre}};
    if (kCentreAt8.Contains(model)) return {{8, kMeasuredCentre}};
    if (kCentreAt5.Contains(model)) return {{5, kMeasuredCentre}};
    return {};
}

}  // namespace

void DoubleFeedAdjustFinished(VendorContext& context) {
    const std::vector<LevelAt> levels = LevelsOf(context.profile.modelCode);
    if (levels.empty()) return;
    std::vector<std::uint8_t> page = StoredAdjustValues(context.state);
    for (const LevelAt& at : levels)
        if (at.byte < static_cast<int>(page.size())) page[static_cast<std::size_t>(at.byte)] = at.level;
    context.state.Set("adjust", std::move(page));
}

}  // namespace emu
