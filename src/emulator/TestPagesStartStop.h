#pragma once
// The start/stop self-tests as the scanner runs them: a motor or drive test
// (operation modes 0, 1, 10, 14, 17-23 and 28) keeps the scanner busy on the
// status page from its start until it is stopped, unless its script ends it
// first (a jam, a cover opened, the panel's stop) with the end bytes given;
// the standby mode (16) puts the scanner to sleep: it drops its connection
// (every command fails as for a scanner gone) until it is opened anew
// (ScannerEmulator::Connect) or a test clears `asleep`. The
// lamp, LED and display-pattern controls keep their last value (vendor
// writes 0x32, 0x34 and 0x4D, OperationPages.cpp).
#include <array>
#include <cstdint>
#include <optional>

namespace emu {

struct VendorContext;

// What the start/stop tests do (DeviceRuntime::startStop).
struct StartStopTestScript {
    // Set: the next motor test ends by itself this long (ms on the
    // emulator's clock) after its start, with status bytes 4-7 `end`
    // (byte 0 the end code: 0x0A the panel's stop, a row of the model's
    // error table, or a code no table knows). Used up by that test.
    std::optional<std::uint32_t> endAfterMs;
    std::array<std::uint8_t, 4> end{};

    // The motor test running (kNone: none), its parameter and options, and
    // when it ends by itself.
    static constexpr std::uint8_t kNone = 0xFF;
    std::uint8_t runningMode = kNone;
    std::uint8_t parameter = 0;
    bool optionA = false;
    bool optionB = false;
    std::optional<std::uint64_t> endsAt;
    // Motor tests started and stopped since power-on.
    int starts = 0;
    int stops = 0;

    // The standby mode: asleep from its start until reopened or woken; the
    // times the scanner went to sleep and woke.
    bool asleep = false;
    int sleeps = 0;
    int wakes = 0;
};

// The operation modes of the motor and drive tests.
bool IsStartStopMotorMode(std::uint8_t mode);

// After every operation-mode write (vendor write 0x45): starts or stops a
// motor test or the standby mode; another run's start ends a motor test.
void StartStopModeWritten(VendorContext& context, std::uint8_t byte0, std::uint8_t parameter);
// Before every command and status look: ends a motor test whose scripted
// end has come; one overtaken by another run of the scanner is dropped.
void AdvanceStartStopTests(VendorContext& context);

}  // namespace emu
