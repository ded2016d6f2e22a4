#pragma once
// The bent-paper sensors' adjustment ({0x84, 0} on the execute-operation
// page), a timed run. While it runs no sensor reads ON (status byte 4 of the
// key and sensor page); when it finishes well each sensor has a new level
// on the bent-paper level page and reads ON. A run that fails leaves the
// levels and all sensors OFF.
#include <cstdint>

namespace emu {

struct VendorContext;

inline bool IsBentPaperAdjustRun(std::uint8_t operation, std::uint8_t option) {
    return operation == 0x84 && option == 0;
}

// The levels a good adjustment leaves, page order (Right 3 first).
constexpr std::uint8_t kBentPaperAdjusted[6] = {0xB6, 0xB4, 0xB2, 0xB0, 0xAE, 0xAC};

void BentPaperAdjustStarted(VendorContext& context);
void BentPaperAdjustFinished(VendorContext& context);

}  // namespace emu
