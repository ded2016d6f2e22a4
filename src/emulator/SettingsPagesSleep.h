#pragma once
// The sleep-range page (0x7E in): which cap the scanner keeps on its sleep
// time. Byte 0 is 1 for the shorter range (120 minutes), else 0 (240).
namespace emu {

struct VendorContext;
struct VendorRequest;
struct PageResult;

// DeviceRuntime::sleepRange: set by tests and people.
struct SleepRangeSetting {
    bool shortRange = false;
};

PageResult ReadSleepRangePage(VendorContext& context, const VendorRequest& request);  // 0x7E in

}  // namespace emu
