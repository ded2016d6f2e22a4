#pragma once
// The flatbed option unit's commands: the option-unit read (0xE8) and write
// (0xE9), selected by a code in CDB byte 2. Every function sends TEST UNIT
// READY first (its status ignored) and runs its command inside a guard: a
// framework exception raised while the command executes is caught, its
// text dropped, and a read then goes on with its reply buffer as prepared
// (zeros, or the preset default), as if the unit had answered so. A write
// whose command raised counts as failed (status 0x104): it must never be
// taken for done. 1 done, 0 failed, unless stated otherwise.
#include "platform/WinTypes.h"

// Code 0, 12 bytes; quiet flag (Q). The command status is stored into
// `statusWord` whether or not the command succeeded (0x104 for a GOOD
// status whose reply came short of byte 7). state = byte 0
// (optional output), errors[0..3] = bytes 4-7. In simulation a non-zero
// [Debug] DummyQQ517Sts<n> replaces error byte n where that byte is 0.
int GetOptionUnitStatus(BYTE host, BYTE target, BYTE errors[4], BYTE* state, DWORD* statusWord,
                        int quiet);

// Code 1, 2 bytes: the unit's sleep time in minutes (byte 1, preset to 15).
// A time outside 1-60 is a bad reply, refused as a short one is.
int GetOptionUnitSleepTime(BYTE host, BYTE target, BYTE* minutes);

// Code 4, 8 bytes, silent: 1 when the status is good and bit 0 of byte 0
// is set (a unit is attached), else 0; no message.
int GetOptionUnitConnected(BYTE host, BYTE target);

// Code 5, 8 bytes: the unit's start button is pressed (bit 0 of byte 0).
int GetOptionUnitButton(BYTE host, BYTE target, int* pressed);

// Code 6, 8 bytes: the LED state (byte 0).
int GetOptionUnitLedState(BYTE host, BYTE target, BYTE* state);

// Code 8, 2 bytes: the power-off time in minutes (byte 1, preset to 30;
// 0 = power-off disabled). The output is set to 30 before the command.
// A time above 60 is a bad reply, refused as a short one is.
int GetOptionUnitPowerOffTime(BYTE host, BYTE target, BYTE* minutes);

// Code 2, {0, minutes}.
int SetOptionUnitSleepTime(BYTE host, BYTE target, BYTE minutes);

// Code 3, {value | 0x80 when start is non-zero, 0}: starts or stops the
// sleep test. Always ends the device session afterwards; 1 when the status
// was 0, else 0, without a message.
int RunOptionUnitSleepTest(BYTE host, BYTE target, BYTE value, int start);

// Code 7, {state, 0, 0, 0, 0, 0, 0, 0}: one step of the LED test.
int SetOptionUnitLedState(BYTE host, BYTE target, BYTE state);

// Code 9, {0, minutes}.
int SetOptionUnitPowerOffTime(BYTE host, BYTE target, BYTE minutes);

// Resets the unit's saved error code in the user registry
// (HKEY_CURRENT_USER "Software\Morvessan\TQ-QQ517\Save" "ErrorCode" set to 0
// when it is not 0). The ids are not used. Always 1.
int ClearOptionUnitErrorCode(BYTE host, BYTE target);
