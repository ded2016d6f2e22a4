#pragma once
// What every read and write command function of the vendor command set has
// in common: how it turns its command status into a result (the five
// failure styles), the TEST UNIT READY and maintenance-mode prefixes, the
// debug values simulation puts in place of replies, and the pauses some
// functions make.
#include "platform/WinTypes.h"

// How a command function handles a non-zero command status.
enum class FailureStyle {
    Reported,     // through ReportCommandResult (message box, scanner released)
    Quiet,        // with the quiet flag: 0 without a message; without it: Reported
    QuietStrict,  // as Quiet, and a non-zero status fails even when the report passed it
    Silent,       // 0 without a message
    Unchecked,    // the status is not looked at: always 1
};

// The verdict of a command status: 1 good, 0 failed.
int CommandSucceeded(DWORD status, FailureStyle style, int quiet = 0);

// ---- Replies shorter than a read decodes ----
// A read that decodes its reply needs the bytes it decodes to have come
// (CmdGetTransferredLength); the zeros of its cleared buffer are never taken
// for data. A short reply is refused the way the function's style refuses a
// failed command, as a transport failure (status 0x104):
//   Reported, and Quiet/QuietStrict without the quiet flag: through
//     ReportCommandResult, so the scanner is released and the communication
//     error shown (no box in the unattended report); the result is 0 even
//     while the main window polls, when the report passes every status;
//   Quiet/QuietStrict with the quiet flag, and Silent: 0 without a message;
//   Unchecked: the function still returns 1, but delivers what "nothing
//     came" gives (zeros), never a part of its page.
// `needed` is the extent of what the function decodes (its last decoded
// byte + 1; the whole page for a raw copy), not the length it asked for.
// The outputs are left as for a failed command; a bulk transfer straight
// into the caller's buffer leaves there what did arrive, and only its
// result tells. In simulation every reply counts as whole.

// The command did not end GOOD (its status word, without the high bits).
bool Failed(DWORD status);

// At least `needed` bytes came with the last command.
bool ReplyComplete(DWORD needed);

// The verdict of a read: its status as CommandSucceeded judges it, then its
// length against `needed`. 1: decode the reply. 0: return the failure (the
// message, if any, has been shown). For Unchecked, 0 means "deliver zeros".
int ReadSucceeded(DWORD status, DWORD needed, FailureStyle style, int quiet = 0);

// Refuses a reply found short after its status passed; 0, or 1 for
// Unchecked (whose function returns 1 in any case).
int RefuseShortReply(FailureStyle style, int quiet = 0);

// The verdict of a write that changes a stored setting and must not leave
// the device lock held: with `endSession`, a non-zero status ends the device
// session before it is reported.
int WriteSucceeded(DWORD status, int endSession);

// A value the scanner's field cannot hold is refused before anything is
// sent, as a failed command is: the scanner is released, `text` shown
// (unless the report runs silently) and the result is 0.
int RefuseUnwritableValue(const char* text);

// TEST UNIT READY before the command; its status is ignored.
void TestUnitReadyFirst(BYTE host, BYTE target);
// TEST UNIT READY and then the maintenance mode (operation mode 5, start 0,
// parameter 0); neither status is looked at.
void MaintenanceModeFirst(BYTE host, BYTE target);

// An integer key of [Debug] in Dorvik.ini in the program's folder, read
// afresh on every call (so an edit while the program runs counts); the
// default when the file or key is missing.
int ReadDebugInt(const char* key, int defaultValue);

// Waits `milliseconds` (the pause before a restart, the stand-in for a
// shading run in simulation).
void CommandPause(DWORD milliseconds);

// A seam for tests: who waits in CommandPause. Null restores the real sleep.
using CommandPauseFn = void (*)(DWORD milliseconds);
void SetCommandPauseForTest(CommandPauseFn pause);

// Stores a value through an output that may be null.
template <class T, class V>
inline void StoreOutput(T* output, V value) {
    if (output != nullptr) *output = static_cast<T>(value);
}
