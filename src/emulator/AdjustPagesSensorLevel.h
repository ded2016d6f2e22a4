#pragma once
// The scanner's sensor-level adjustment ({0x82, 0} on the execute-operation
// page), a timed run. When it finishes well every level of the sensor-level
// page (vendor read 0x33, in the model's length) is the one the scanner
// measured, and stays so across power cycles; a run that fails leaves the
// page as it was.
#include <cstdint>
#include <vector>

namespace emu {

struct VendorContext;

inline bool IsSensorLevelAdjustRun(std::uint8_t operation, std::uint8_t option) {
    return operation == 0x82 && option == 0;
}

// The page a good adjustment leaves, from the page the scanner held: each
// byte takes its measured value (byte 0 keeps bit 0 set: the layouts that
// carry a flag there report the LED current as measured).
std::vector<std::uint8_t> AdjustedSensorLevels(const std::vector<std::uint8_t>& before);

void SensorLevelAdjustFinished(VendorContext& context);

}  // namespace emu
