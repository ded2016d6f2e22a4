#include "emulator/TestPagesDoubleFeed.h"

#include <algorithm>

#include "emulator/SettingsPages.h"
#include "emulator/VendorPages.h"
#include "platform/BigEndian.h"

namespace emu {

namespace {

constexpr std::uint8_t kDoubleFeedTestMode = 9;
constexpr std::uint8_t kModeStarted = 0x80;
constexpr std::size_t kLevels = 5;
// The settings block as SettingsPages.cpp keeps it (with its defaults): the
// five send levels from slot 1, then the frequency code.
const char* const kSettingsBlock = "dfsettings";

// The received level per step of the send level: what the ultrasonic wave
// keeps through air, through one sheet and across the air gap between two
// sheets.
constexpr std::uint32_t kGainOpen = 200;
constexpr std::uint32_t kGainOneSheet = 80;
constexpr std::uint32_t kGainTwoSheets = 6;

}  // namespace

int DoubleFeedTestRun::SheetsAt(std::uint64_t elapsedMs) const {
    if (sheetEveryMs == 0) return 0;
    const std::uint64_t sheet = elapsedMs / sheetEveryMs;  // 0 before the first arrives
    const std::uint64_t into = elapsedMs % sheetEveryMs;
    if (sheet == 0 || into >= sheetInDetectorMs) return 0;
    const bool doubled = std::find(doubledSheets.begin(), doubledSheets.end(), sheet) != doubledSheets.end();
    return doubled ? 2 : 1;
}

std::uint16_t DoubleFeedResponse(std::uint8_t sendLevel, int sheets) {
    const std::uint32_t gain = sheets == 0 ? kGainOpen : sheets == 1 ? kGainOneSheet : kGainTwoSheets;
    return static_cast<std::uint16_t>(std::min<std::uint32_t>(sendLevel * gain, 0xFFFF));
}

void NoteDoubleFeedTestMode(VendorContext& context, std::uint8_t modeByte) {
    if ((modeByte & 0x3F) != kDoubleFeedTestMode) return;
    DoubleFeedTestRun& run = context.runtime.doubleFeedTest;
    if (modeByte & kModeStarted)
        run.startedAt = context.runtime.clock.Now();
    else
        run.startedAt.reset();
}

PageResult ReadDoubleFeedLevelPage(VendorContext& context, const VendorRequest& request) {
    const DoubleFeedTestRun& run = context.runtime.doubleFeedTest;
    if (!run.startedAt) return ReadSensorPage(context, request);
    const std::uint64_t now = context.runtime.clock.Now();
    const int sheets = run.SheetsAt(now - std::min(now, *run.startedAt));
    const auto settings = StoredOr(context.state, kSettingsBlock, {0x20, 0x21, 0x22, 0x23, 0x24, 0});
    std::uint8_t page[2 * kLevels] = {};
    for (std::size_t i = 0; i < kLevels; ++i) {
        const std::uint8_t send = i < settings.size() ? settings[i] : 0;
        be::Put16(page + 2 * i, DoubleFeedResponse(send, sheets));
    }
    return ReplyWith(request, page);
}

}  // namespace emu
