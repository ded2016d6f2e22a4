#pragma once
// The steps the three wireless tests share: the checks before a test mode
// is switched on, the reading of the status page once a second while it
// runs, what the user is told when it ends, and switching it off.
#include <functional>
#include <string>

#include "device/model/CScannerInfo.h"
#include "device/model/CScannerStatus.h"
#include "device/model/ScannerGoneWatch.h"
#include "platform/WinTypes.h"
#include "platform/ui/Wnd.h"
#include "platform/ui/WinUser.h"

// The wireless test modes of the vendor operation-mode command.
inline constexpr BYTE kWifiModeTransmit = 24;
inline constexpr BYTE kWifiModeReceive = 25;
inline constexpr BYTE kWifiModeSearch = 26;
// The dialogs' status watch.
inline constexpr UINT_PTR kWifiPollTimerId = 1;
inline constexpr UINT kWifiPollIntervalMs = 1000;

// Reserves the scanner unless `reserved` says it is held (then sets it),
// checks that it is ready and that no other program uses it. True to go on;
// on false `stop` has run, unless the scanner could not be reserved at all
// (then nothing was started). A busy scanner is told to the user.
bool PrepareWirelessTest(CScannerInfo* scanner, int& reserved, const std::function<void()>& stop);

// Sends the test's eight parameter bytes and switches `mode` on. `running`
// is set once the parameters are taken, so that a failed switch is still
// switched off. False on either refusal.
bool StartWirelessMode(CScannerInfo* scanner, const BYTE* params8, BYTE mode, int& running);

enum class WifiPoll {
    ReadFailed,  // the status page could not be read
    Working,     // state byte not 0: the scanner still works
    Cancelled,   // idle with end code 0x0A
    ErrorRow,    // idle with an error-table row: its message and remedy in `text`
    Idle,        // idle with a code that reports no error (no row holds it, or its row has no code text)
};

// Reads the status page and tells how the test stands; for ErrorRow the
// text to show.
WifiPoll PollWirelessTest(CScannerInfo* scanner, std::string& text);

// Tells the user why a test ended for Cancelled and ErrorRow (`text` as
// PollWirelessTest gave it); nothing for the rest.
void ReportWirelessEnd(WifiPoll poll, const std::string& text);

// Switches the test mode `mode` off and frees the scanner, reserving it
// first unless `reserved` says it is held, and again before the one resend
// after a refusal (StopTestRun); clears `reserved`. False when the scanner
// could not be reserved or refused the stop twice: the mode is still on.
bool EndWirelessTest(CScannerInfo* scanner, BYTE mode, int& reserved);

// STOP of a test that runs until stopped: ends `mode` as EndWirelessTest
// does. When it cannot, the test mode is still on, so the dialog stays
// running (STOP enabled), says the scanner may still be running, and
// `stopFailed` is set for the user to try again rather than leave the
// scanner sending; otherwise `running` and
// `stopFailed` are cleared.
bool StopWirelessTest(CScannerInfo* scanner, BYTE mode, int& running, int& reserved, int& stopFailed);

// The same for a dialog that watches for its scanner gone: after a command
// that found it gone, or when the stop itself finds it gone, no stop is
// sent (again). The test ends where it stands, said once in the watch's
// box, and true is returned: the dialog can close.
bool StopWirelessTest(CScannerInfo* scanner, BYTE mode, int& running, int& reserved, int& stopFailed,
                      ScannerGoneWatch& gone);

// Gives the START button the focus once nothing in `dialog` has it.
void FocusStartIfLost(CWnd& dialog);
