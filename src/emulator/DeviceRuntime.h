#pragma once
// What the emulated scanner holds only while it is powered, beside its
// stored settings (EmulatorState) and its status page: the operation mode
// and its runs, the image memory, the scan in progress, the white reference
// its line profiles show, the lines its sensors have taken and the flatbed
// option unit. Tests and people set
// it up through ScannerEmulator::WithRuntime.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "emulator/EmulatorClock.h"
#include "emulator/OperationModes.h"
#include "emulator/OptionUnit.h"
#include "emulator/ScanEngine.h"
#include "emulator/ScannerMemory.h"
#include "emulator/SensorLineProfiles.h"
#include "emulator/SettingsPagesSleep.h"
#include "emulator/TestPagesDoubleFeed.h"
#include "emulator/TestPagesSelfTests.h"
#include "emulator/TestPagesStartStop.h"
#include "emulator/TestPagesWireless.h"
#include "emulator/ShadingSensor.h"
#include "emulator/WhiteReferenceProfiles.h"

namespace emu {

// A stuck bit of the image memory: every read that covers the byte at
// `address` of `bank` returns it with `bit` flipped, so that the memory and
// DMA tests find a failing cell (DeviceRuntime::memoryFaults).
struct MemoryBitError {
    int bank = 0;
    std::uint32_t address = 0;
    int bit = 0;
};

// The operator keys, paper-path sensors, door switches and detectors as the
// key and sensor page (0x32, bytes 0-5) and byte 0 of the extra status page
// (0x51) report them; a test presses and releases them. A stored block of
// either page answers instead.
struct KeySensorPanel {
    std::array<std::uint8_t, 6> status{1, 0, 1, 1, 0, 1};
    std::uint8_t extra = 0x01;
    void Press(std::size_t byte, std::uint8_t mask) { status.at(byte) |= mask; }
    void Release(std::size_t byte, std::uint8_t mask) { status.at(byte) &= static_cast<std::uint8_t>(~mask); }
};

// The restart a shipping initialisation ends with (codes 67-85): after the
// restart command the scanner is away (offline, nothing answers) for
// `downtimeMs` on the clock (0: back at once), then answers again.
struct RestartScript {
    EmulatorClock::Milliseconds downtimeMs = 0;
    EmulatorClock::Milliseconds awayUntil = 0;
    bool away = false;
    bool AwayAt(EmulatorClock::Milliseconds now) const { return away && now < awayUntil; }
};

struct DeviceRuntime {
    OperationModes modes;
    ScannerMemory memory;
    std::vector<MemoryBitError> memoryFaults;
    ScanEngine scan;
    WhiteReferenceProfiles whiteReference;
    SensorLineProfiles sensorLines;
    OptionUnit optionUnit;
    // The clock of the timed runs and what those runs take and end with.
    EmulatorClock clock;
    ShadingRunScript shadingRuns;
    // The sensor's dirt and what its last shading run measured.
    ShadingSensorState shadingSensor;
    // The double-feed detector test: the sheets that pass while it runs.
    DoubleFeedTestRun doubleFeedTest;
    // The memory and ionizer self-tests, the built-in clock, the roller
    // pressure (TestPagesSelfTests.h).
    SelfTestScript selfTests;
    // The start/stop tests' motors and standby (TestPagesStartStop.h).
    StartStopTestScript startStop;
    // The wireless module's tests (TestPagesWireless.h).
    WirelessTestScript wireless;
    // The key and sensor states a test presses and releases.
    KeySensorPanel keys;
    // The sleep cap the scanner reports (SettingsPagesSleep.h).
    SleepRangeSetting sleepRange;
    // The restart that takes the scanner away for a while.
    RestartScript restart;
};

}  // namespace emu
