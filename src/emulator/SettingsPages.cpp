// The scanner's stored settings: adjustment values, test-mode settings,
// gains and LED levels, double-feed settings, sleep timers, the compatible
// mode and the small settings pages.
#include "emulator/SettingsPages.h"

#include <algorithm>
#include <array>
#include <utility>

#include "device/model/ModelCodeSet.h"
#include "emulator/AdjustPagesPlaten.h"
#include "emulator/DeviceRuntime.h"
#include "emulator/SettingsPagesSleep.h"
#include "platform/BigEndian.h"

namespace emu {

std::vector<std::uint8_t> StoredOr(const EmulatorState& state, const std::string& name,
                                   std::vector<std::uint8_t> defaults) {
    auto stored = state.Get(name);
    if (stored && stored->size() == defaults.size()) return std::move(*stored);
    return defaults;
}

PageResult Took(std::size_t count) {
    PageResult result;
    result.transferred = count;
    return result;
}

PageResult WrongLength() { return IllegalRequest(0x1A); }

namespace {

// A write must bring exactly the bytes its CDB announces.
bool WriteIs(const VendorRequest& request, std::size_t length) {
    return request.length == length && request.data.size() == length;
}

// Stores the written bytes at the start of a block and keeps the rest.
void StorePrefix(EmulatorState& state, const std::string& name, std::vector<std::uint8_t> block,
                 std::span<const std::uint8_t> bytes) {
    std::copy_n(bytes.begin(), std::min(bytes.size(), block.size()), block.begin());
    state.Set(name, std::move(block));
}

// Replies with the first `length` bytes of a block.
PageResult ReplyPrefix(const VendorRequest& request, const std::vector<std::uint8_t>& block,
                       std::size_t length) {
    return ReplyWith(request, std::span<const std::uint8_t>(block).first(std::min(length, block.size())));
}

// ---- adjustment values (0x30 / 0x31) ----

constexpr const char* kAdjustBlock = "adjust";
constexpr std::size_t kAdjustBlockLength = 24;

std::size_t AdjustPageLength(int model) {
    static constexpr ModelCodeSet k12{12, 14, 16, 25, 26, 27, 32, {37, 43}, {47, 53}};
    static constexpr ModelCodeSet k24{45, 46, {54, 85}};
    static constexpr ModelCodeSet k16{{17, 23}, 13, 28, 29};
    if (k12.Contains(model)) return 12;
    if (k24.Contains(model)) return 24;
    if (k16.Contains(model)) return 16;
    return 8;
}

// Codes 45 and 46 keep sensor LED currents in the adjustment page: its bytes
// 16, 19, 21 and 23 (and 17 and 18 on 45) are the sensor-level page's bytes
// 36, 39, 41 and 43 (37 and 38), which a write of the page sends back.
void ShowSharedSensorLevels(VendorContext& context, std::vector<std::uint8_t>& block) {
    const int model = context.profile.modelCode;
    if (model != 45 && model != 46) return;
    constexpr std::size_t kSensorOffset = 20;
    std::array<std::uint8_t, 54> levels{};
    VendorRequest read;
    read.opcode = 0xE0;
    read.code = 0x33;
    read.length = levels.size();
    read.reply = levels;
    if (ReadSensorPage(context, read).transferred < 44) return;
    for (std::size_t at : {16, 19, 21, 23}) block[at] = levels[at + kSensorOffset];
    if (model == 45)
        for (std::size_t at : {17, 18}) block[at] = levels[at + kSensorOffset];
}

// ---- test-mode settings (0x41 / 0x42) ----

constexpr const char* kTestModeBlock = "testmode";

std::size_t TestModePageLength(int model) {
    static constexpr ModelCodeSet kLong{{12, 14}, {16, 23}, {25, 29}, 32, {37, 43}, {45, 85}};
    return kLong.Contains(model) ? 18 : 16;
}

// Feed test off, 150 dpi, black and white, Letter, length control and
// double-feed detection on, start/stop 10 mm and 100 ms, multi-stream 1/1.
std::vector<std::uint8_t> TestModeDefaults() {
    return {0, 0, 0x00, 0x96, 1, 0, 7, 1, 1, 0, 0, 0, 1, 10, 0x00, 0x64, 17, 0};
}

// ---- gains and LED levels (0x43 / 0x44) ----

constexpr const char* kGainBlock = "gains";

std::vector<std::uint8_t> GainDefaults() {
    return {0x80, 0x81, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0, 0, 0, 0};
}

// The page holds 12 bytes on the models whose gains, LED levels or focus
// block are read as 12 bytes, 8 on the others; a longer read of an 8-byte
// page comes short.
std::size_t GainPageLength(int model) {
    static constexpr ModelCodeSet k12{13, {17, 23}, 28, 29, 33, 34, {37, 83}};
    return k12.Contains(model) ? 12 : 8;
}

// ---- double-feed settings (0x47 / 0x48) ----

constexpr const char* kDoubleFeedBlock = "dfsettings";

std::size_t DoubleFeedPageLength(int model) {
    static constexpr ModelCodeSet k4{{17, 21}};
    static constexpr ModelCodeSet k6{13, 22, 23, 28, 29, {39, 43}, {45, 85}};
    if (k4.Contains(model)) return 4;
    if (k6.Contains(model)) return 6;
    return 2;
}

// ---- sleep timers (0x9E / 0x9F) ----

constexpr const char* kSleepBlock = "sleep";


// ---- the small settings pages ----

struct SettingPage {
    std::uint8_t readCode;      // 0: write only
    std::uint8_t writeCode;     // 0: read only
    const char* block;
    std::uint8_t size;          // bytes kept and read back
    std::uint8_t writeLength;   // bytes a write brings
    std::uint8_t kept;          // of those, stored at the start of the block
    std::array<std::uint8_t, 8> defaults;
    // A new scanner's bytes where they depend on the model (null: `defaults`).
    std::vector<std::uint8_t> (*modelDefaults)(const ModelProfile&) = nullptr;
};

const SettingPage kSettingPages[] = {
    {0x7C, 0x7C, "destination", 2, 2, 2, {}},
    {0x8A, 0x00, "detectpaper", 2, 2, 2, {}},
    {0x94, 0x94, "hopper", 2, 2, 2, {}},
    {0x95, 0x95, "sound", 2, 2, 2, {}},
    // Read 0x9D and write 0x9E are the feed-assist setting.
    {0x9D, 0x9E, "feedassist", 2, 2, 2, {}},
    {0xA1, 0xA1, "buzzer", 2, 2, 2, {}, FactoryBuzzer},
    // A new scanner corrects with its user shading data (1; 0 the factory data).
    {0xA4, 0xA4, "shadingsource", 2, 2, 2, {1, 0}},
    // The feed speed (bytes 0-1) shares its page with the platen cleaning
    // information, which a speed write leaves alone.
    {0xA7, 0xA7, "feedspeed", 8, 8, 2, {}, FactoryFeedSpeedPage},
    // Special settings (2 bytes, 4 on some models) or the double-feed length.
    {0xAA, 0xAA, "special", 4, 2, 2, {}},
    {0xB3, 0xB3, "lcd", 2, 2, 2, {}, FactoryLcd},
    {0xBC, 0xBC, kPlatenBlock, 4, 4, 2, {}},
    {0xC9, 0xC9, "wlanchannel", 8, 8, 8, {}},
    // Levels a new scanner holds: within every model's range.
    {0x4C, 0x4C, "bentpaper", 8, 8, 6, {0xA5, 0xA4, 0xA3, 0xA2, 0xA1, 0xA0, 0, 0}},
    {0x00, 0xA0, "imprintercleaning", 2, 2, 2, {}},
    {0x00, 0xAB, "cleaningmode", 2, 2, 2, {}},
    {0x00, 0xB7, "panellanguage", 4, 4, 4, {}},
    {0x00, 0xC8, "wirelesstest", 8, 8, 8, {}},
};

std::vector<std::uint8_t> DefaultsOf(const SettingPage& page, const ModelProfile& profile) {
    if (page.modelDefaults != nullptr) return page.modelDefaults(profile);
    return {page.defaults.begin(), page.defaults.begin() + page.size};
}

const SettingPage* FindSetting(DataDirection direction, std::uint8_t code) {
    for (const SettingPage& page : kSettingPages) {
        const std::uint8_t pageCode = direction == DataDirection::In ? page.readCode : page.writeCode;
        if (pageCode != 0 && pageCode == code) return &page;
    }
    return nullptr;
}

// The user's settings that the factory defaults restore.
void RestoreUserSettings(EmulatorState& state, const ModelProfile& profile) {
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> blocks;
    for (const SettingPage& page : kSettingPages)
        if (page.readCode != 0) blocks.emplace_back(page.block, DefaultsOf(page, profile));
    blocks.emplace_back(kSleepBlock, FactorySleepTimers(profile));
    blocks.emplace_back("compatible", std::vector<std::uint8_t>{});
    state.Set(std::move(blocks));
}

}  // namespace

std::vector<std::uint8_t> StoredAdjustValues(const EmulatorState& state) {
    return StoredOr(state, kAdjustBlock, std::vector<std::uint8_t>(kAdjustBlockLength, 0));
}

PageResult ReadAdjustValuesPage(VendorContext& context, const VendorRequest& request) {
    auto block = StoredAdjustValues(context.state);
    ShowSharedSensorLevels(context, block);
    return ReplyPrefix(request, block, AdjustPageLength(context.profile.modelCode));
}

PageResult WriteAdjustValuesPage(VendorContext& context, const VendorRequest& request) {
    const std::size_t length = AdjustPageLength(context.profile.modelCode);
    if (!WriteIs(request, length)) return WrongLength();
    StorePrefix(context.state, kAdjustBlock, StoredAdjustValues(context.state), request.data);
    return Took(length);
}

PageResult ReadTestModePage(VendorContext& context, const VendorRequest& request) {
    const auto block = StoredOr(context.state, kTestModeBlock, TestModeDefaults());
    return ReplyPrefix(request, block, TestModePageLength(context.profile.modelCode));
}

PageResult WriteTestModePage(VendorContext& context, const VendorRequest& request) {
    const std::size_t length = TestModePageLength(context.profile.modelCode);
    if (!WriteIs(request, length)) return WrongLength();
    auto block = StoredOr(context.state, kTestModeBlock, TestModeDefaults());
    std::copy(request.data.begin(), request.data.end(), block.begin());
    block[0] = 0;  // the start flag acts, it is not kept
    context.state.Set(kTestModeBlock, std::move(block));
    return Took(length);
}

PageResult ReadGainPage(VendorContext& context, const VendorRequest& request) {
    const auto block = StoredOr(context.state, kGainBlock, GainDefaults());
    return ReplyPrefix(request, block, GainPageLength(context.profile.modelCode));
}

PageResult WriteGainPage(VendorContext& context, const VendorRequest& request) {
    // 12 bytes (gains, LED levels of models 45 and 46) or 8 (LED levels,
    // the short gain pair).
    if (!WriteIs(request, 12) && !WriteIs(request, 8)) return WrongLength();
    StorePrefix(context.state, kGainBlock, StoredOr(context.state, kGainBlock, GainDefaults()),
                request.data);
    return Took(request.data.size());
}

PageResult ReadDoubleFeedSettingsPage(VendorContext& context, const VendorRequest& request) {
    const auto block = StoredOr(context.state, kDoubleFeedBlock, {0x20, 0x21, 0x22, 0x23, 0x24, 0});
    return ReplyPrefix(request, block, DoubleFeedPageLength(context.profile.modelCode));
}

PageResult WriteDoubleFeedSettingsPage(VendorContext& context, const VendorRequest& request) {
    const std::size_t length = DoubleFeedPageLength(context.profile.modelCode);
    if (!WriteIs(request, length)) return WrongLength();
    StorePrefix(context.state, kDoubleFeedBlock,
                StoredOr(context.state, kDoubleFeedBlock, {0x20, 0x21, 0x22, 0x23, 0x24, 0}),
                request.data);
    return Took(length);
}

PageResult ReadSleepTimersPage(VendorContext& context, const VendorRequest& request) {
    return ReplyWith(request, StoredOr(context.state, kSleepBlock, FactorySleepTimers(context.profile)));
}

PageResult WriteSleepTimersPage(VendorContext& context, const VendorRequest& request) {
    // 2 bytes: the sleep timer alone; 4: with the power-off timer.
    if (!WriteIs(request, 2) && !WriteIs(request, 4)) return WrongLength();
    // A time outside the model's range is refused and nothing is kept.
    if (!SleepTimersInRange(context.profile, context.runtime.sleepRange, request.data)) return IllegalRequest(0x26);
    StorePrefix(context.state, kSleepBlock, StoredOr(context.state, kSleepBlock, FactorySleepTimers(context.profile)),
                request.data);
    return Took(request.data.size());
}

PageResult ReadCompatibleModePage(VendorContext& context, const VendorRequest& request) {
    // Byte 0 the scanner's own device class; byte 1 the model it answers as,
    // itself until told otherwise.
    const std::uint8_t ownClass = context.profile.deviceClass;
    const auto compatible = StoredOr(context.state, "compatible", {ownClass});
    const std::uint8_t page[2] = {ownClass, compatible[0]};
    return ReplyWith(request, page);
}

PageResult WriteCompatibleModePage(VendorContext& context, const VendorRequest& request) {
    if (!WriteIs(request, 2)) return WrongLength();
    context.state.Set("compatible", {request.data[1]});
    return Took(2);
}

PageResult WriteInitializeSettingsPage(VendorContext& context, const VendorRequest& request) {
    if (!WriteIs(request, 2)) return WrongLength();
    constexpr std::uint8_t kPaperSizeMarker = 2;
    if (request.data[1] == kPaperSizeMarker) {
        context.state.Set("detectpaper", {request.data[0], 0});
        return Took(2);
    }
    const std::uint8_t selector = request.data[1];
    context.state.Set("initialize", {selector});
    constexpr std::uint8_t kFactoryDefaults = 1;
    constexpr std::uint8_t kFactoryReset = 5;
    constexpr std::uint8_t kEeprom = 0xFF;
    // The user-settings restore touches only what the model's defaults
    // name; the factory reset and the EEPROM initialisation reset every
    // setting.
    if (selector == kFactoryReset || selector == kEeprom) RestoreUserSettings(context.state, context.profile);
    if (selector == kFactoryDefaults || selector == kFactoryReset)
        RestoreFactoryDefaults(context.state, context.profile);
    if (selector == kEeprom) {
        // Everything the EEPROM keeps goes back to a new scanner's values.
        context.state.Set({{"counters", std::vector<std::uint8_t>(20, 0)},
                           {"rollers", std::vector<std::uint8_t>{}},
                           {kAdjustBlock, std::vector<std::uint8_t>(kAdjustBlockLength, 0)},
                           {kTestModeBlock, TestModeDefaults()},
                           {kGainBlock, GainDefaults()}});
    }
    return Took(2);
}

PageResult ReadSettingPage(VendorContext& context, const VendorRequest& request) {
    const SettingPage* page = FindSetting(DataDirection::In, request.code);
    if (page == nullptr) return IllegalRequest(0x24);
    return ReplyWith(request, StoredOr(context.state, page->block, DefaultsOf(*page, context.profile)));
}

PageResult WriteSettingPage(VendorContext& context, const VendorRequest& request) {
    const SettingPage* page = FindSetting(DataDirection::Out, request.code);
    if (page == nullptr) return IllegalRequest(0x24);
    if (!WriteIs(request, page->writeLength)) return WrongLength();
    StorePrefix(context.state, page->block, StoredOr(context.state, page->block, DefaultsOf(*page, context.profile)),
                request.data.first(page->kept));
    return Took(page->writeLength);
}

PageResult WriteShadingCorrectionModePage(VendorContext& context, const VendorRequest& request) {
    if (request.length != 0) return WrongLength();
    const std::uint32_t mode = be::Get24(request.cdb.data() + 3);
    if (mode > 3) return IllegalRequest(0x24);
    context.state.Set("shadingcorrection", {static_cast<std::uint8_t>(mode)});
    return Took(0);
}

}  // namespace emu
