#pragma once
// Commands that make the scanner do something rather than store a value:
// the execute-operation writes (data type 0x40, {operation, option}) that
// start its own adjustment and shading runs, the lamp and test controls of
// the start/stop tests, the test-mode data, and the restart.
//
// The runs end the device session only when their command fails; on
// success the session stays open for the caller's polling of the status.
#include "platform/WinTypes.h"

// ---- Execute operation (0x40), TEST UNIT READY first unless stated; R ----
int StartSensorLevelAdjust(BYTE host, BYTE target);      // {0x82, 0}
int StartBentPaperSensorAdjust(BYTE host, BYTE target);  // {0x84, 0}, no TEST UNIT READY
int StartDoubleFeedAdjust(BYTE host, BYTE target);       // {0x83, 0}, ends session on failure
int StartPlatenPositionAdjust(BYTE host, BYTE target);   // {0x85, 0}, ends session on failure

// The shading runs; each ends the session on failure, and in simulation
// pauses 5 s after its (good) write in place of the scanner's run.
// {operation, (side & 3) | 0x0C}
int StartShadingRun1(BYTE host, BYTE target, BYTE operation, BYTE side);
// {operation, (side & 3) | 0x04}
int StartShadingRun2(BYTE host, BYTE target, BYTE operation, BYTE side);
// {kind ? 0x80 : 0x81, (side & 3) | (kind == 1 ? 0x04 : 0)}
int StartShadingRun3(BYTE host, BYTE target, int kind, BYTE side);
// {operation, side & 3}
int StartShadingRun4(BYTE host, BYTE target, BYTE operation, BYTE side);
// {kind ? 0x80 : 0x81, side & 1}
int StartShadingRun5(BYTE host, BYTE target, int kind, BYTE side);
// {0x80, option}
int StartShadingRun6(BYTE host, BYTE target, BYTE option);
// {operation, ((a | b << 1) << 3) | (side & 3)}
int StartShadingRun7(BYTE host, BYTE target, BYTE operation, BYTE side, int a, int b);

// ---- Test data and restart ----
// Operation code 0xE4, 9 bytes {0, 0, 0, 0, 0, 0, 0, 0x1B, 0xFF} [Y, U]:
// ends a test that used an imprinter. Always 1: the test ends either way.
int SendTestModeData(BYTE host, BYTE target);
// 0xEF, no data [-, R]: waits 500 ms, then the restart with `argument` in
// command byte 4.
int RebootScanner(BYTE host, BYTE target, BYTE argument);
// 0x32, 2 bytes [-, S]: {selector + 0x80 when bit 0 of `start` is set,
// parameter}: lamp and LED control of the start/stop tests. Quiet: 0
// without a message when the scanner refuses it, so that the test can say so.
int SetLampTest(BYTE host, BYTE target, BYTE start, BYTE selector, BYTE parameter);
// 0x34, 2 bytes [-, S]: {value, 0}. Quiet, as SetLampTest.
int SetTestParameter(BYTE host, BYTE target, BYTE value);
// 0x4D, 2 bytes [-, R]: {pattern, 0}.
int SetTestPattern(BYTE host, BYTE target, BYTE pattern);
