/*
 * Starts scanner operations and sets test controls by sending small vendor payloads. The
 * adjustments go straight to ExecuteOperation, while the shading runs pass through ShadingRun,
 * which adds the simulated wait; each starter's main work is packing its arguments into the option
 * byte. A result of 1 from a starter means that the write was accepted, not that the run has
 * finished.
 */
#include "device/commands/OperationCommands.h"

#include "device/commands/CmdExecute.h"
#include "device/commands/CommandBuilders.h"
#include "device/commands/CommandConventions.h"

namespace {

// What the scanner's shading run takes, stood in for in simulation.
constexpr DWORD kSimulatedShadingRunMs = 5000;
constexpr DWORD kPauseBeforeRestartMs = 500;

int ExecuteOperation(BYTE host, BYTE target, BYTE operation, BYTE option, bool testUnitReady,
                     bool endSession) {
    if (testUnitReady) TestUnitReadyFirst(host, target);
    const BYTE payload[2] = {operation, option};
    return WriteSucceeded(CmdVendorWrite(0x40, host, target, payload, sizeof(payload), 0),
                          endSession);
}

// A failed write returns before the simulated pause, so just a run that started takes time.
int ShadingRun(BYTE host, BYTE target, BYTE operation, BYTE option) {
    if (!ExecuteOperation(host, target, operation, option, true, true)) return 0;
    if (SimulationMode == 1) CommandPause(kSimulatedShadingRunMs);
    return 1;
}

// Any non-zero kind gives 0x80, not just 1.
BYTE RunOperation(int kind) { return kind != 0 ? 0x80 : 0x81; }

}  // namespace

int StartSensorLevelAdjust(BYTE host, BYTE target) {
    return ExecuteOperation(host, target, 0x82, 0, true, false);
}

int StartBentPaperSensorAdjust(BYTE host, BYTE target) {
    return ExecuteOperation(host, target, 0x84, 0, false, false);
}

int StartDoubleFeedAdjust(BYTE host, BYTE target) {
    return ExecuteOperation(host, target, 0x83, 0, true, true);
}

int StartPlatenPositionAdjust(BYTE host, BYTE target) {
    return ExecuteOperation(host, target, 0x85, 0, true, true);
}

// The mask keeps `side` out of the fixed bits: side 2 gives option 0x0E, and side 6 gives the
// same.
int StartShadingRun1(BYTE host, BYTE target, BYTE operation, BYTE side) {
    return ShadingRun(host, target, operation, static_cast<BYTE>((side & 3) | 0x0C));
}

int StartShadingRun2(BYTE host, BYTE target, BYTE operation, BYTE side) {
    return ShadingRun(host, target, operation, static_cast<BYTE>((side & 3) | 0x04));
}

// Kinds 1 and 2 share the operation but not the option: with side 2, kind 1 sends {0x80, 0x06},
// kind 2 {0x80, 0x02} and kind 0 {0x81, 0x02}.
int StartShadingRun3(BYTE host, BYTE target, int kind, BYTE side) {
    return ShadingRun(host, target, RunOperation(kind),
                      static_cast<BYTE>((side & 3) | (kind == 1 ? 0x04 : 0)));
}

int StartShadingRun4(BYTE host, BYTE target, BYTE operation, BYTE side) {
    return ShadingRun(host, target, operation, static_cast<BYTE>(side & 3));
}

// Just bit 0 of `side` counts here, so side 2 is sent as 0 and side 3 as 1.
int StartShadingRun5(BYTE host, BYTE target, int kind, BYTE side) {
    return ShadingRun(host, target, RunOperation(kind), static_cast<BYTE>(side & 1));
}

int StartShadingRun6(BYTE host, BYTE target, BYTE option) {
    return ShadingRun(host, target, 0x80, option);
}

// `a` lands in bit 3 and `b` in bit 4: a = 1, b = 1, side = 2 gives 0x1A. Neither is masked, so
// pass 0 or 1; a = 2 would set the bit of `b`.
int StartShadingRun7(BYTE host, BYTE target, BYTE operation, BYTE side, int a, int b) {
    return ShadingRun(host, target, operation, static_cast<BYTE>(((a | (b << 1)) << 3) | (side & 3)));
}

int SendTestModeData(BYTE host, BYTE target) {
    TestUnitReadyFirst(host, target);
    const BYTE payload[9] = {0, 0, 0, 0, 0, 0, 0, 0x1B, 0xFF};
    CmdWriteE4(host, target, payload, sizeof(payload));
    return 1;
}

int RebootScanner(BYTE host, BYTE target, BYTE argument) {
    CommandPause(kPauseBeforeRestartMs);
    return CommandSucceeded(CmdReboot(host, target, argument), FailureStyle::Reported);
}

// Just bit 0 of `start` is tested, so 2 counts as a stop. Selector 5 goes out as 0x85 to start and
// 0x05 to stop; keep selectors below 0x80, as the sum is cut to one byte.
int SetLampTest(BYTE host, BYTE target, BYTE start, BYTE selector, BYTE parameter) {
    const BYTE payload[2] = {static_cast<BYTE>((start & 1) ? selector + 0x80 : selector), parameter};
    return CommandSucceeded(CmdVendorWrite(0x32, host, target, payload, sizeof(payload), 0), FailureStyle::Silent);
}

int SetTestParameter(BYTE host, BYTE target, BYTE value) {
    const BYTE payload[2] = {value, 0};
    return CommandSucceeded(CmdVendorWrite(0x34, host, target, payload, sizeof(payload), 0), FailureStyle::Silent);
}

int SetTestPattern(BYTE host, BYTE target, BYTE pattern) {
    const BYTE payload[2] = {pattern, 0};
    return CommandSucceeded(CmdVendorWrite(0x4D, host, target, payload, sizeof(payload), 0),
                            FailureStyle::Reported);
}
