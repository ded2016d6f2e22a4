#include "emulator/SettingsPagesSleep.h"

#include <array>
#include <cstdint>

#include "emulator/DeviceRuntime.h"
#include "emulator/VendorPages.h"

namespace emu {

PageResult ReadSleepRangePage(VendorContext& context, const VendorRequest& request) {
    std::array<std::uint8_t, 32> page{};
    page[0] = context.runtime.sleepRange.shortRange ? 1 : 0;
    return ReplyWith(request, page);
}

}  // namespace emu
