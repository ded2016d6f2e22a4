/*
 * Carries a wireless test through its steps: preparing reserves and checks the scanner, starting
 * sends the parameters and switches the mode on, polling turns each status page into one result,
 * and ending stops the mode and releases the scanner. Nothing is kept here between calls; the
 * caller's flags for running, reserved and a failed stop carry the state from step to step.
 */
#include "dialogs/selftest/WirelessTestSteps.h"

#include "device/commands/DeviceSession.h"
#include "device/commands/OperationMode.h"
#include "device/commands/VendorWriteCommands.h"
#include "device/model/TestRunStop.h"
#include "dialogs/selftest/TestResource.h"
#include "dialogs/selftest/TestRunEnd.h"
#include "dialogs/selftest/TestStartCheck.h"
#include "platform/ui/MessageService.h"
#include "resources/CResIni.h"
#include "resources/StringIds.h"

bool PrepareWirelessTest(CScannerInfo* scanner, int& reserved, const std::function<void()>& stop) {
    if (scanner == nullptr) return false;
    if (!reserved) {
        if (!ReserveScanner(scanner)) return false;
        reserved = 1;
    }
    // The scanner is reserved by now, so this check and the next both run the callback when they
    // fail.
    if (!CheckScannerReady(scanner->hostAdapterId, scanner->targetId)) {
        stop();
        return false;
    }
    return CheckTestStart(scanner, FALSE, stop, MB_OK) == TestStart::Go;
}

bool StartWirelessMode(CScannerInfo* scanner, const BYTE* params8, BYTE mode, int& running) {
    const BYTE host = scanner->hostAdapterId;
    const BYTE target = scanner->targetId;
    if (!SetWirelessTestParams(host, target, params8)) return false;
    running = 1;
    return SetOperationMode(host, target, mode, 1, 0, 0, 0) != 0;
}

// The text is written for an error row alone; with the other results it keeps what the caller had
// in it.
WifiPoll PollWirelessTest(CScannerInfo* scanner, std::string& text) {
    CScannerStatus status(scanner);
    if (scanner == nullptr || !status.Read(FALSE, FALSE)) return WifiPoll::ReadFailed;
    // The end code is looked at only once the state byte is 0, so a code present while the scanner
    // works does not end the test.
    if (status.scannerState != 0) return WifiPoll::Working;
    const ErrorTableRow& row = status.FindErrorEntry();
    switch (ClassifyTestRunEnd(status.statusBytes[0], row)) {
        case TestRunEnd::Cancelled: return WifiPoll::Cancelled;
        case TestRunEnd::ErrorRow:
            text = AppIni().LoadStringEX(row.messageId) + " " + AppIni().LoadStringEX(row.remedyId);
            return WifiPoll::ErrorRow;
        // A code no table holds reports no error either: the test has
        // finished (the search has its result, the receiver counts on).
        case TestRunEnd::Unknown:
        case TestRunEnd::None: break;
    }
    return WifiPoll::Idle;
}

void ReportWirelessEnd(WifiPoll poll, const std::string& text) {
    switch (poll) {
        case WifiPoll::Cancelled:
            AfxMessageBox(AppIni().LoadStringEX(IDS_ERR_SCANSTOP));
            return;
        case WifiPoll::ErrorRow:
            AfxMessageBox(text, MB_OK);
            return;
        case WifiPoll::ReadFailed:
        case WifiPoll::Working:
        case WifiPoll::Idle:
            return;
    }
}

bool EndWirelessTest(CScannerInfo* scanner, BYTE mode, int& reserved) {
    // Without a scanner there is nothing to stop; this counts as success and lets StopAndSay clear
    // the flags.
    if (scanner == nullptr) return true;
    const BYTE host = scanner->hostAdapterId;
    const BYTE target = scanner->targetId;
    const bool stopped =
        StopTestRun(*scanner, reserved, [host, target, mode] { return StopOperationMode(host, target, mode, 0, 0, 0) != 0; });
    // Runs after a refused stop as well, so a repeated attempt starts with the scanner unreserved.
    ReleaseScanner(host, target);
    reserved = 0;
    return stopped;
}

namespace {

// `gone` null: a dialog without a watch, whose every failed stop is a
// stop that may not have been taken.
bool StopAndSay(CScannerInfo* scanner, BYTE mode, int& running, int& reserved, int& stopFailed,
                ScannerGoneWatch* gone) {
    if (gone == nullptr || !gone->Gone()) {
        const int wasRunning = running;
        // The flag is down while the stop is sent and gets its old value back on a refusal, so a
        // test that was not running is not marked as running.
        running = 0;
        if (EndWirelessTest(scanner, mode, reserved)) {
            stopFailed = 0;
            return true;
        }
        // Asked a second time because the stop command itself may have found the scanner gone.
        if (gone == nullptr || !gone->Gone()) {
            running = wasRunning;
            stopFailed = 1;
            AfxMessageBox(AppIni().LoadStringEX(IDS_TEST_STOP_REFUSED), MB_OK | MB_ICONEXCLAMATION);
            return false;
        }
    }
    // The watch has given the scanner back.
    running = 0;
    reserved = 0;
    stopFailed = 0;
    return true;
}

}  // namespace

bool StopWirelessTest(CScannerInfo* scanner, BYTE mode, int& running, int& reserved, int& stopFailed) {
    return StopAndSay(scanner, mode, running, reserved, stopFailed, nullptr);
}

bool StopWirelessTest(CScannerInfo* scanner, BYTE mode, int& running, int& reserved, int& stopFailed,
                      ScannerGoneWatch& gone) {
    return StopAndSay(scanner, mode, running, reserved, stopFailed, &gone);
}

void FocusStartIfLost(CWnd& dialog) {
    // While some window still has the focus nothing happens, so the user is not pulled away from a
    // control.
    if (CWnd::GetFocus() != nullptr) return;
    if (CWnd* start = dialog.GetDlgItem(static_cast<int>(IDC_BUTTON_START))) start->SetFocus();
}
