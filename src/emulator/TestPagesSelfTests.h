#pragma once
// The scanner's own self-tests and the small pages the technician's tests
// read: the memory test (operation mode 7) and the ionizer test (mode 15),
// each busy on the status page for its time on the emulator's clock and
// then idle with the end bytes its script gives (status bytes 4-7); the
// built-in clock (vendor read 0x85, or 0x7D on the later model), which
// follows the emulator's clock from a settable time; and the roller
// pressure sensor's level (vendor read 0x4B).
#include <array>
#include <cstdint>

namespace emu {

struct VendorContext;
struct VendorRequest;
struct PageResult;

// What the self-tests take and end with, the clock's setting and the
// roller pressure (DeviceRuntime::selfTests).
struct SelfTestScript {
    // Status bytes 4-7 at the end of the next memory and ionizer tests; all
    // zero: passed. Byte 0 is the end code (0x87 an SD-RAM error, 0x8A and
    // up the bit list of the older models, 0x61 an ionizer error).
    std::array<std::uint8_t, 4> memoryEnd{};
    std::array<std::uint8_t, 4> ionizerEnd{};
    // Start to idle, in ms on the emulator's clock: the memory test (the
    // models of codes 3-6, 9 and 10 test far more memory) and the ionizer.
    std::uint32_t memoryMs = 30000;
    std::uint32_t slowMemoryMs = 240000;
    std::uint32_t ionizerMs = 20000;
    // Set: a test that starts never ends by itself (only a stop ends it).
    bool neverIdle = false;

    // The built-in clock's time when the scanner was powered on, in seconds
    // since 1970-01-01 00:00 UTC; the clock runs on with the emulator's.
    std::int64_t clockAtPowerOn = 1797064645;  // 2026-12-12 08:37:25
    // The roller pressure sensor's level.
    std::uint16_t rollerPressure = 801;

    // The test running: its mode (0 none) and when it ends (ms).
    std::uint8_t runningMode = 0;
    std::uint64_t endsAt = 0;
};

// Status byte 4 of a self-test stopped by the program.
constexpr std::uint8_t kEndCodeSelfTestStopped = 0x0A;

// After every operation-mode write (vendor write 0x45): starts or stops a
// self-test; a start of another run (not the maintenance mode) ends it.
void SelfTestModeWritten(VendorContext& context, std::uint8_t byte0, std::uint8_t parameter);
// Before every command and status look: ends a self-test whose time has
// come; one overtaken by another run of the scanner is dropped.
void AdvanceSelfTests(VendorContext& context);

PageResult ReadBuiltInClockPage(VendorContext& context, const VendorRequest& request);  // 0x85, 0x7D in
PageResult ReadRollerPressurePage(VendorContext& context, const VendorRequest& request); // 0x4B in

}  // namespace emu
