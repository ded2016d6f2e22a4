// The scanner's counters: pages fed, flatbed scans and the roller counters
// with their caution cycles and warning switches.
#include <algorithm>

#include "device/model/ModelCodeSet.h"
#include "emulator/SettingsPages.h"
#include "platform/BigEndian.h"

namespace emu {

namespace {

constexpr const char* kCountersBlock = "counters";
constexpr const char* kRollersBlock = "rollers";

// "counters": the five counts a counter write sets, BE32 each.
enum CounterAt { kSystem = 0, kFlatbed = 4, kAfterClean = 8, kAfterReplace = 12, kPaperFeed = 16 };
constexpr std::size_t kCountersLength = 20;

// "rollers": the three caution cycles, then the switch bytes as the
// 18-byte roller page carries them (byte 16: clean bit 0, paper feed
// bit 1; byte 17: replace bit 0).
enum RollerAt { kCleanCycle = 0, kReplaceCycle = 4, kPaperFeedCycle = 8, kSwitches = 12, kReplaceSwitch = 13 };
constexpr std::size_t kRollersLength = 14;

std::vector<std::uint8_t> Counters(const EmulatorState& state) {
    return StoredOr(state, kCountersBlock, std::vector<std::uint8_t>(kCountersLength, 0));
}

std::vector<std::uint8_t> Rollers(const EmulatorState& state, const ModelProfile& profile) {
    // Cautions after 100,000 pages for cleaning and 200,000 for the replaced
    // roller; 300,000 for the paper-feed roller on the models that keep one
    // (codes 37 and 38), none on the others, whose caution dialog takes no
    // third timing; every warning on.
    static constexpr ModelCodeSet kPaperFeedRoller{37, 38};
    std::vector<std::uint8_t> defaults(kRollersLength, 0);
    be::Put32(defaults.data() + kCleanCycle, 100000);
    be::Put32(defaults.data() + kReplaceCycle, 200000);
    if (kPaperFeedRoller.Contains(profile.modelCode)) be::Put32(defaults.data() + kPaperFeedCycle, 300000);
    return StoredOr(state, kRollersBlock, std::move(defaults));
}

// The models whose counter page carries the flatbed counter (20 bytes).
std::size_t CounterPageLength(int model) {
    static constexpr ModelCodeSet kWithFlatbed{12, 13, 14, 16, {25, 29}, 32, 55, 56, {62, 66}};
    return kWithFlatbed.Contains(model) ? 20 : 14;
}

// The roller page: 18 bytes with the warning switches on the scanners that
// have them (capability byte 29 bit 4), 24 with the paper-feed roller on
// codes 37-43, 16 on the others.
std::size_t RollerPageLength(const ModelProfile& profile) {
    static constexpr ModelCodeSet kThreeRollers{{37, 43}};
    if (profile.Has(capability::kWarningSwitches)) return 18;
    return kThreeRollers.Contains(profile.modelCode) ? 24 : 16;
}

bool WriteIs(const VendorRequest& request, std::size_t length) {
    return request.length == length && request.data.size() == length;
}

}  // namespace

std::vector<std::uint8_t> StoredRollers(const EmulatorState& state, const ModelProfile& profile) {
    return Rollers(state, profile);
}

PageResult ReadCountersPage(VendorContext& context, const VendorRequest& request) {
    const auto counters = Counters(context.state);
    std::uint8_t page[20] = {};
    std::copy_n(counters.begin() + kSystem, 4, page);
    std::copy_n(counters.begin() + kFlatbed, 4, page + 16);
    const std::size_t length = CounterPageLength(context.profile.modelCode);
    return ReplyWith(request, std::span<const std::uint8_t>(page, length));
}

PageResult WriteCountersPage(VendorContext& context, const VendorRequest& request) {
    constexpr std::size_t kLength = 24;
    if (!WriteIs(request, kLength)) return WrongLength();
    std::vector<std::uint8_t> counters(kCountersLength, 0);
    const std::uint8_t* d = request.data.data();
    std::copy_n(d + 0, 4, counters.begin() + kSystem);
    std::copy_n(d + 4, 4, counters.begin() + kFlatbed);
    std::copy_n(d + 12, 4, counters.begin() + kAfterClean);
    std::copy_n(d + 16, 4, counters.begin() + kAfterReplace);
    std::copy_n(d + 20, 4, counters.begin() + kPaperFeed);
    context.state.Set(kCountersBlock, std::move(counters));
    return Took(kLength);
}

PageResult ReadRollerCountersPage(VendorContext& context, const VendorRequest& request) {
    const auto counters = Counters(context.state);
    const auto rollers = Rollers(context.state, context.profile);
    std::uint8_t page[24] = {};
    std::copy_n(counters.begin() + kAfterClean, 4, page);
    std::copy_n(counters.begin() + kAfterReplace, 4, page + 4);
    std::copy_n(rollers.begin() + kCleanCycle, 4, page + 8);
    std::copy_n(rollers.begin() + kReplaceCycle, 4, page + 12);
    const std::size_t length = RollerPageLength(context.profile);
    if (length == 18) {
        // Two rollers and the warning switches.
        page[16] = rollers[kSwitches];
        page[17] = rollers[kReplaceSwitch];
    } else {
        std::copy_n(counters.begin() + kPaperFeed, 4, page + 16);
        std::copy_n(rollers.begin() + kPaperFeedCycle, 4, page + 20);
    }
    return ReplyWith(request, std::span<const std::uint8_t>(page, length));
}

PageResult WriteRollerCautionsPage(VendorContext& context, const VendorRequest& request) {
    auto rollers = Rollers(context.state, context.profile);
    const std::uint8_t* d = request.data.data();
    if (WriteIs(request, 12)) {
        std::copy_n(d, 12, rollers.begin() + kCleanCycle);
    } else if (WriteIs(request, 10)) {
        std::copy_n(d, 8, rollers.begin() + kCleanCycle);
        rollers[kSwitches] = d[8] & 0x03;
        rollers[kReplaceSwitch] = d[9] & 0x01;
    } else if (WriteIs(request, 8)) {
        std::copy_n(d, 8, rollers.begin() + kCleanCycle);
    } else {
        return WrongLength();
    }
    context.state.Set(kRollersBlock, std::move(rollers));
    return Took(request.data.size());
}

PageResult WriteRollerCounterClearPage(VendorContext& context, const VendorRequest& request) {
    if (!WriteIs(request, 4)) return WrongLength();
    auto counters = Counters(context.state);
    const std::uint8_t mask = request.data[0];
    if (mask & 0x80) be::Put32(counters.data() + kAfterClean, 0);
    if (mask & 0x40) be::Put32(counters.data() + kAfterReplace, 0);
    if (mask & 0x20) be::Put32(counters.data() + kPaperFeed, 0);
    context.state.Set(kCountersBlock, std::move(counters));
    return Took(4);
}

PageResult ReadCautionStatusPage(VendorContext& context, const VendorRequest& request) {
    // The roller cautions are due when a count has reached its cycle; the
    // lamp and plate cautions come from the stored block (none by default).
    const auto counters = Counters(context.state);
    const auto rollers = Rollers(context.state, context.profile);
    auto page = StoredOr(context.state, "cautions", std::vector<std::uint8_t>(12, 0));
    auto due = [](std::uint32_t count, std::uint32_t cycle) { return cycle != 0 && count >= cycle; };
    page[0] = due(be::Get32(counters.data() + kAfterClean), be::Get32(rollers.data() + kCleanCycle))
                  ? 100 : 0;
    page[1] = due(be::Get32(counters.data() + kAfterReplace), be::Get32(rollers.data() + kReplaceCycle))
                  ? 100 : 0;
    return ReplyWith(request, page);
}

}  // namespace emu
