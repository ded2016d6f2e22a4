// The shipping initialisation as the scanner takes it: the settings put to
// their delivery values (selector 0), the destination the panel starts with
// (selectors 3 and 4), and the restart after which the scanner is away for
// a while on its clock.
#include <cstdint>
#include <vector>

#include "emulator/SettingsPages.h"

namespace emu {

namespace {

constexpr std::uint8_t kShipping = 0;
constexpr std::uint8_t kUserSettings = 1;
// 3: no destination, the panel asks at the next start; 4: the destination
// that the panel language written next names.
constexpr std::uint8_t kAskDestination = 3;
constexpr std::uint8_t kFixedDestination = 4;

}  // namespace

PageResult WriteShipmentInitializePage(VendorContext& context, const VendorRequest& request) {
    constexpr std::uint8_t kPaperSizeMarker = 2;
    if (request.length != 2 || request.data.size() != 2 || request.data[1] == kPaperSizeMarker ||
        request.data[0] != 0)
        return WriteInitializeSettingsPage(context, request);
    const std::uint8_t selector = request.data[1];
    if (selector == kShipping) {
        // The user's settings go back as for the restore of selector 1.
        const std::uint8_t restore[2] = {0, kUserSettings};
        VendorRequest asRestore = request;
        asRestore.data = restore;
        const PageResult result = WriteInitializeSettingsPage(context, asRestore);
        if (result.checkCondition) return result;
        context.state.Set({{"initialize", {kShipping}}, {"shipdestination", std::vector<std::uint8_t>{}}});
        return Took(2);
    }
    if (selector == kAskDestination || selector == kFixedDestination) {
        context.state.Set({{"initialize", {selector}}, {"shipdestination", {selector}}});
        return Took(2);
    }
    return WriteInitializeSettingsPage(context, request);
}

PageResult WriteRestartAwayPage(VendorContext& context, const VendorRequest& request) {
    const PageResult result = WriteRestartPage(context, request);
    if (result.checkCondition) return result;
    RestartScript& restart = context.runtime.restart;
    restart.away = true;
    restart.awayUntil = context.runtime.clock.Now() + restart.downtimeMs;
    return result;
}

}  // namespace emu
