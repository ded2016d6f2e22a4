#pragma once
// The operation-mode command (vendor write 0x45, 2 bytes): switches the
// scanner into and out of its operation modes (4 test run, 5 maintenance,
// 6 level measurement, 7 memory test, 9 double-feed test, 11-13 and 27
// line-read modes, 15 ionizer, 16 sleep, 24-26 wireless tests, and the
// start/stop test kinds passed through as modes).
#include "platform/WinTypes.h"

// Sends byte 0 = (mode & 0x3F) | 0x80 with `start` | (optionA & 1) << 6 |
// (optionB & 1) << 5 and byte 1 = parameter, after TEST UNIT READY.
// Starting a mode other than 2, 4, 5 and 16 first opens a device session
// (5 tries, 1000 ms; the busy message without retry; cancelled: 0, nothing
// sent). Modes 5, 9, 12, 13, 0xF0 and 0xFF, and 6, 11 and 27 when stopped,
// are quiet: no message, 1 whatever the status, except that a failed start
// of 9, 12, 13, 0xF0 or 0xFF ends its session and gives 0 (a CHECK
// CONDITION with sense key 0 is no failure). Otherwise a failure is reported and
// gives 0 (for modes other than 2, 4 and 5 after ending the session).
// Stopping a mode other than 2, 4, 5 and 16 ends the session. 1 done.
int SetOperationMode(BYTE host, BYTE target, BYTE mode, int start, BYTE parameter, int optionA,
                     int optionB);

// The stop of `mode` as SetOperationMode sends it, for a caller that must
// know whether the scanner ended the mode: 0 also when the scanner refuses
// the stop of a quiet mode (without a message; the scanner is released, as
// after any refused command). 1 stopped.
int StopOperationMode(BYTE host, BYTE target, BYTE mode, BYTE parameter, int optionA, int optionB);
