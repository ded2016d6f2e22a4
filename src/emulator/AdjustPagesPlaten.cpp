#include "emulator/AdjustPagesPlaten.h"

#include "emulator/DeviceRuntime.h"
#include "emulator/EmulatorState.h"
#include "emulator/SettingsPages.h"

namespace emu {

void PlatenRunFinished(VendorContext& context) {
    const ShadingRunScript& script = context.runtime.shadingRuns;
    // Bytes 2-3 of the page carry nothing.
    context.state.Set(kPlatenBlock, {script.platenFront, script.platenBack, 0, 0});
}

}  // namespace emu
