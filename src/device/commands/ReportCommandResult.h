#pragma once
// Where a command status becomes a verdict and, on failure, a message: the
// scanner is released first, then the box is shown, so a failed command
// never leaves the scanner reserved.
#include <string>

#include "platform/WinTypes.h"

// The main window connects or refreshes its status: every status counts as good.
extern int PollingInProgress;
// The unattended report runs: no message boxes (but see the no-paper prompt).
extern int ReportSilent;
// A copy of the identified model code: chooses the sense-message table.
extern int SenseTableModelCode;

// 1 when the command counts as good; 0 when it failed (the scanner has been
// released and, unless suppressed, a message shown). `confirmed`, when
// given, is set to 0 on entry and to 1 only when the user confirms the
// adjustment-paper prompt with OK.
int ReportCommandResult(DWORD status, int* confirmed = nullptr);

// The status carries no error: 0, or a CHECK CONDITION whose sense key (in
// CmdSense) is 0. What ReportCommandResult passes as good outside polling.
bool StatusCarriesNoError(DWORD status);

// While one lives, a command that failed because the scanner is gone
// (CmdScannerGone: offline, vanished, no device) shows no box, and neither
// does a session that finds no device: the scanner is released as always.
// Held by a dialog that runs timers against the scanner, which then says
// once, itself, that the scanner is gone. A refusal, BUSY and a short
// reply are reported as ever.
class ScannerGoneUnreported {
public:
    ScannerGoneUnreported();
    ~ScannerGoneUnreported();
    ScannerGoneUnreported(const ScannerGoneUnreported&) = delete;
    ScannerGoneUnreported& operator=(const ScannerGoneUnreported&) = delete;
};

// Turns the result of WaitScannerReady (0 session open, 4 no device, other:
// busy) into its message; with `retry` the user may retry (one try, 1000 ms)
// until the session opens or cancel. 1 when the session is open.
int PromptScannerBusy(BYTE host, BYTE target, int result, int retry);

// The message text of a sense triple (key << 16 | ASC << 8 | ASCQ) in the
// table of SenseTableModelCode.
std::string SenseText(DWORD key);

// printf-style formatting of a message text with integer arguments only:
// %d, %i, %u, %x, %X with flags, width and precision, and %%. A message text
// comes from a language file, so any other conversion is shown as it stands
// instead of reading an argument that is not there.
std::string FormatMessageText(const std::string& format, std::initializer_list<long long> args);
