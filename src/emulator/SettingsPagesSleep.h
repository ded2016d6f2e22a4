#pragma once
// The sleep-range page (0x7E in): which cap the scanner keeps on its sleep
// time. Byte 0 is 1 for the shorter range (120 minutes), else 0 (240).
// And the range the scanner keeps its sleep and power-off timers in: a
// timer write (0x9F) with a time outside it is refused.
#include <cstdint>
#include <span>

namespace emu {

struct ModelProfile;
struct VendorContext;
struct VendorRequest;
struct PageResult;

// DeviceRuntime::sleepRange: set by tests and people.
struct SleepRangeSetting {
    bool shortRange = false;
};

PageResult ReadSleepRangePage(VendorContext& context, const VendorRequest& request);  // 0x7E in

// Whether a timer write's bytes ({0, sleep minutes} or {0, sleep minutes,
// power-off minutes BE16}) hold times the model keeps: each is 0 (off) or
// within the model's range.
bool SleepTimersInRange(const ModelProfile& profile, const SleepRangeSetting& range,
                        std::span<const std::uint8_t> data);

}  // namespace emu
