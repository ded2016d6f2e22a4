#pragma once
// The platen position adjustment of the emulated scanner: the platen page
// (vendor read/write 0xBC, front and back value, signed bytes 0 and 1) is a
// stored setting; the adjustment ({0x85, 0} on the execute-operation page)
// is a timed run that, when it finishes well, leaves the values it measured
// on that page.
#include "emulator/VendorPages.h"

namespace emu {

// The stored block of the platen page.
inline constexpr const char* kPlatenBlock = "platen";

// A platen run has just finished well: the measured front and back values
// (DeviceRuntime::shadingRuns) become the platen page's, stored with the
// other settings so that a later read, or the next power-on, shows them.
void PlatenRunFinished(VendorContext& context);

}  // namespace emu
