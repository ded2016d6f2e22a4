// The feed test and aging run as the clock moves them: pages fed on the
// clock (OperationModes::AdvanceTestRun), counted on the scanner's counters,
// and, on the scanners that measure skew, the deskew information of each
// fed page (READ(10) 0x98).
#include <algorithm>
#include <vector>

#include "emulator/DeviceRuntime.h"
#include "emulator/ModelProfile.h"
#include "emulator/OperationModes.h"
#include "emulator/SettingsPages.h"
#include "emulator/VendorPages.h"
#include "device/model/ModelCodeSet.h"
#include "platform/BigEndian.h"

namespace emu {

namespace {

constexpr std::uint8_t kRecordFlatbed = 5;
// "counters": the system count at byte 0, the flatbed count at byte 4.
constexpr const char* kCountersBlock = "counters";
constexpr std::size_t kCountersLength = 20;
constexpr std::size_t kSystemAt = 0;
constexpr std::size_t kFlatbedAt = 4;

// The deskew reply: count, pitches, then four 16-bit values a page.
constexpr std::size_t kDeskewHeader = 8;
constexpr std::size_t kDeskewPage = 8;
constexpr std::size_t kDeskewPages = 50;
constexpr std::uint16_t kPitchL1R1 = 200;
constexpr std::uint16_t kPitchL2R2 = 180;

void AddToCounter(EmulatorState& state, std::size_t at, std::uint32_t pages) {
    auto counters = StoredOr(state, kCountersBlock, std::vector<std::uint8_t>(kCountersLength, 0));
    if (counters.size() < at + 4) counters.resize(kCountersLength, 0);
    be::Put32(counters.data() + at, be::Get32(counters.data() + at) + pages);
    state.Set(kCountersBlock, std::move(counters));
}

// Each fed page adds a record of small skews that differ page by page, as
// a real sheet's would; a run starts a new set.
void GatherDeskew(ScanEngine& scan, int model, std::uint32_t pagesBefore, std::uint32_t fed) {
    static constexpr ModelCodeSet kSkewModels{{57, 61}};
    static constexpr ModelCodeSet kTwoPairs{57, 59, 60};
    if (!kSkewModels.Contains(model)) return;
    std::vector<std::uint8_t>& info = scan.deskewInfo;
    info.assign(kDeskewHeader + kDeskewPage * kDeskewPages, 0);
    const std::uint32_t total = std::min<std::uint32_t>(pagesBefore + fed, kDeskewPages);
    info[0] = static_cast<std::uint8_t>(total);
    be::Put16(info.data() + 2, kPitchL1R1);
    be::Put16(info.data() + 4, kTwoPairs.Contains(model) ? kPitchL2R2 : 0);
    for (std::uint32_t i = 0; i < total; ++i) {
        std::uint8_t* page = info.data() + kDeskewHeader + kDeskewPage * i;
        be::Put16(page + 0, static_cast<std::uint16_t>(1 + i % 5));
        be::Put16(page + 2, static_cast<std::uint16_t>(2 + i % 3));
        be::Put16(page + 4, static_cast<std::uint16_t>(i % 4));
        be::Put16(page + 6, static_cast<std::uint16_t>(1 + i % 2));
    }
}

}  // namespace

void AdvanceTestRun(VendorContext& context) {
    OperationModes& modes = context.runtime.modes;
    if (!modes.TestRunning()) return;
    // The test-condition page (0x41/0x42) names the kind of run in byte 1.
    const auto record = context.state.Get("testmode");
    const std::uint8_t recordMode = (record && record->size() > 1) ? (*record)[1] : 0;
    const std::uint32_t before = context.status.statusWord;
    const std::uint32_t fed = modes.AdvanceTestRun(context.runtime.clock.Now(), recordMode, context.status);
    if (fed == 0) return;
    AddToCounter(context.state, recordMode == kRecordFlatbed ? kFlatbedAt : kSystemAt, fed);
    if (recordMode != kRecordFlatbed) GatherDeskew(context.runtime.scan, context.profile.modelCode, before, fed);
}

}  // namespace emu
