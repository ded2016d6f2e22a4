#pragma once
// The wireless module's tests on the wireless models: the transmit (24),
// receive (25) and signal-strength search (26) operation modes. While one
// runs the status page shows the scanner busy; the receive test counts the
// packets it hears on the emulator's clock, the search ends by itself after
// its time with the channel and strongest signal it found, a burst
// transmission after its time, a continuous one only when stopped. The
// test result page (vendor read 0xC8, 20 bytes) gives the packet count in
// bytes 8-11 and the channel and signal (signed) in bytes 16 and 17.
#include <cstdint>
#include <optional>

namespace emu {

struct VendorContext;
struct VendorRequest;
struct PageResult;

// What the wireless tests take and find (DeviceRuntime::wireless).
struct WirelessTestScript {
    std::uint32_t searchMs = 5000;       // the signal-strength search, start to idle
    std::uint32_t burstMs = 10000;       // a burst transmission, start to idle
    std::uint32_t packetsPerSecond = 120;  // heard by the receive test
    std::int8_t foundChannel = 6;
    std::int8_t strongestSignal = -48;
    // Set: the end code (status byte 4) the next test ends with instead of
    // 0 when it ends by itself (a search or burst), or, for a test that
    // never ends by itself, at the next status look.
    std::optional<std::uint8_t> nextEndCode;

    // The test running: its mode (0 none), when it started (ms) and whether
    // its transmission is continuous (test parameter byte 5).
    std::uint8_t runningMode = 0;
    std::uint64_t startedAt = 0;
    bool continuous = false;
    std::uint32_t packets = 0;
};

// After every operation-mode write: starts or stops a wireless test on a
// wireless model; another run's start ends it.
void WirelessModeWritten(VendorContext& context, std::uint8_t byte0, std::uint8_t parameter);
// Before every command and status look: counts packets, ends a search or
// burst whose time has come.
void AdvanceWirelessTests(VendorContext& context);

PageResult ReadWirelessResultPage(VendorContext& context, const VendorRequest& request);  // 0xC8 in

}  // namespace emu
