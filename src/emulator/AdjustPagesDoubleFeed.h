#pragma once
// The double-feed detector's adjustment ({0x83, 0} on the execute-operation
// page), a timed run: when it finishes well the send levels it measured
// replace the ones in the adjustment value page.
#include <cstdint>

namespace emu {

struct VendorContext;

inline bool IsDoubleFeedAdjustRun(std::uint8_t operation, std::uint8_t option) {
    return operation == 0x83 && option == 0;
}

// A double-feed adjustment finished well: the measured levels are stored.
void DoubleFeedAdjustFinished(VendorContext& context);

}  // namespace emu
