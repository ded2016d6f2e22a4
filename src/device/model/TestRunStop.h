#pragma once
// Stopping what a dialog started on the scanner (a test run, an
// operation mode), the same way in every dialog. The command layer
// gives the reservation back on every command the scanner refuses, so a
// refused stop is sent once more only after reserving again: no command
// goes out unreserved after a refusal.
#include <functional>

#include "device/model/CScannerInfo.h"
#include "platform/WinTypes.h"

// Sends `stop` (the command that ends the run: true when the scanner took
// it) with the scanner reserved: reserves first when `reserved` is 0, and
// after a refusal reserves again and sends it a second time. `reserved`
// follows the reservation throughout (1: the scanner is held on return,
// for the caller to release). True when a stop was taken; false when the
// scanner may still be running. A scanner gone (CmdScannerGone) is not
// asked a second time.
bool StopTestRun(const CScannerInfo& scanner, BOOL& reserved, const std::function<bool()>& stop);
