/*
 * Keeps the motor tests and the standby mode in the shared StartStopTestScript. A motor test has
 * no end time of its own: it runs until its stop is written, another run takes over, or a scripted
 * end set before its start falls due in AdvanceStartStopTests. Standby only flips the sleep flag
 * and its counters here.
 */
#include "emulator/TestPagesStartStop.h"

#include "emulator/OperationModes.h"
#include "emulator/VendorPages.h"

namespace emu {

namespace {

constexpr std::uint8_t kModeStandby = 16;

}  // namespace

bool IsStartStopMotorMode(std::uint8_t mode) {
    switch (mode) {
        case 0: case 1: case 10: case 14: case 17: case 18: case 19: case 20: case 21: case 22: case 23: case 28:
            return true;
        default:
            return false;
    }
}

void StartStopModeWritten(VendorContext& context, std::uint8_t byte0, std::uint8_t parameter) {
    StartStopTestScript& tests = context.runtime.startStop;
    // Mode 0 is a real motor test, so idle is kNone (0xFF), which a six-bit mode can never equal.
    const std::uint8_t mode = byte0 & 0x3F;
    const bool start = (byte0 & 0x80) != 0;
    if (mode == kModeStandby) {
        // Only a change of state counts: a second start while asleep leaves the counter alone.
        if (start && !tests.asleep) ++tests.sleeps;
        if (!start && tests.asleep) ++tests.wakes;
        tests.asleep = start;
        return;
    }
    if (!IsStartStopMotorMode(mode)) {
        // Another run takes the scanner.
        if (StartsAnotherRun(byte0)) tests.runningMode = StartStopTestScript::kNone;
        return;
    }
    if (!start) {
        // The stop must name the running mode; a stop for another motor mode leaves the test and
        // its counters untouched.
        if (tests.runningMode == mode) {
            ++tests.stops;
            tests.runningMode = StartStopTestScript::kNone;
            tests.endsAt.reset();
            context.status.scannerState = 0;
            for (std::uint8_t& b : context.status.errorCode) b = 0;
        }
        return;
    }
    ++tests.starts;
    tests.runningMode = mode;
    tests.parameter = parameter;
    tests.optionA = (byte0 & 0x40) != 0;
    tests.optionB = (byte0 & 0x20) != 0;
    tests.endsAt.reset();
    // The scripted delay is turned into a clock time and then cleared, so the next motor test runs
    // until stopped unless a new delay is set.
    if (tests.endAfterMs) {
        tests.endsAt = context.runtime.clock.Now() + *tests.endAfterMs;
        tests.endAfterMs.reset();
    }
    ShowRunStarted(context.status);
}

void AdvanceStartStopTests(VendorContext& context) {
    StartStopTestScript& tests = context.runtime.startStop;
    if (tests.runningMode == StartStopTestScript::kNone) return;
    const OperationModes& modes = context.runtime.modes;
    if (modes.Running() || modes.TimedRunBusy()) {
        tests.runningMode = StartStopTestScript::kNone;
        return;
    }
    // Without a scripted end the test stays busy however much time passes.
    if (!tests.endsAt || context.runtime.clock.Now() < *tests.endsAt) return;
    tests.runningMode = StartStopTestScript::kNone;
    tests.endsAt.reset();
    context.status.scannerState = 0;
    for (std::size_t i = 0; i < tests.end.size(); ++i) context.status.errorCode[i] = tests.end[i];
}

}  // namespace emu
