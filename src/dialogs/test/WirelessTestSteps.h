#pragma once
// The steps the three wireless tests share: the checks before a test mode
// is switched on, the reading of the status page once a second while it
// runs, what the user is told when it ends, and switching it off.
#include <string>

#include "device/model/CScannerInfo.h"
#include "device/model/CScannerStatus.h"
#include "platform/WinTypes.h"
#include "platform/ui/WinUser.h"

// The wireless test modes of the vendor operation-mode command.
inline constexpr BYTE kWifiModeTransmit = 24;
inline constexpr BYTE kWifiModeReceive = 25;
inline constexpr BYTE kWifiModeSearch = 26;
// The dialogs' status watch.
inline constexpr UINT_PTR kWifiPollTimerId = 1;
inline constexpr UINT kWifiPollIntervalMs = 1000;

enum class WifiReady {
    Refused,  // the scanner could not be reserved: nothing more to do
    Stop,     // not ready, or the status could not be read: stop the test
    Busy,     // another program has the scanner: stop, then say so
    Go,
};

// Reserves the scanner unless `reserved` says it is held (then sets it),
// checks that it is ready and reads its status page.
WifiReady PrepareWirelessTest(CScannerInfo* scanner, int& reserved);

enum class WifiPoll {
    ReadFailed,  // the status page could not be read
    Working,     // state byte not 0: the scanner still works
    Cancelled,   // idle with end code 0x0A
    ErrorRow,    // idle with an error-table row: its message and remedy in `text`
    UnknownEnd,  // idle with a non-zero end code of no error-table row (or one without texts)
    Idle,        // idle with end code 0
};

// Reads the status page and tells how the test stands; for ErrorRow the
// text to show, for UnknownEnd the end code.
WifiPoll PollWirelessTest(CScannerInfo* scanner, std::string& text, BYTE& endCode);

// Tells the user why a test ended for Cancelled, ErrorRow and UnknownEnd
// (`text` and `endCode` as PollWirelessTest gave them); nothing for the rest.
void ReportWirelessEnd(WifiPoll poll, const std::string& text, BYTE endCode);

// Switches the test mode `mode` off and frees the scanner, reserving it
// first unless `reserved` says it is held; clears `reserved`. False when the
// scanner could not be reserved: the mode is still on.
bool EndWirelessTest(CScannerInfo* scanner, BYTE mode, int& reserved);
