/*
 * Takes a wireless test from its preparation through polling to its end. The caller's `reserved`
 * flag links the steps: preparation sets it once the scanner is held, and ending the test clears
 * it after the release. Each poll sorts the status page into one WifiPoll value, which the
 * reporting step turns into a message box or silence.
 */
#include "dialogs/test/WirelessTestSteps.h"

#include <cstdio>

#include "device/commands/DeviceSession.h"
#include "device/commands/OperationMode.h"
#include "platform/ui/MessageService.h"
#include "resources/CResIni.h"
#include "resources/StringIds.h"

namespace {
constexpr BYTE kEndCodeCancelled = 0x0A;
bool InUseElsewhere(BYTE state) { return state == 1 || state == 2; }
}  // namespace

WifiReady PrepareWirelessTest(CScannerInfo* scanner, int& reserved) {
    if (scanner == nullptr) return WifiReady::Refused;
    if (!reserved) {
        if (!ReserveScanner(scanner)) return WifiReady::Refused;
        reserved = 1;
    }
    // From here on every result, Stop and Busy included, leaves the scanner reserved, so the
    // caller still has to end the test to free it.
    if (!CheckScannerReady(scanner->hostAdapterId, scanner->targetId)) return WifiReady::Stop;
    CScannerStatus status(scanner);
    if (!status.Read(FALSE, FALSE)) return WifiReady::Stop;
    if (InUseElsewhere(status.scannerState)) return WifiReady::Busy;
    return WifiReady::Go;
}

WifiPoll PollWirelessTest(CScannerInfo* scanner, std::string& text, BYTE& endCode) {
    CScannerStatus status(scanner);
    if (scanner == nullptr || !status.Read(FALSE, FALSE)) return WifiPoll::ReadFailed;
    if (status.scannerState != 0) return WifiPoll::Working;
    // The end code is taken just when the state byte is 0; on Working or ReadFailed the caller's
    // `endCode` keeps its old value.
    endCode = status.statusBytes[0];
    // Cancelling is checked before the error table, so code 0x0A gives Cancelled even if a row
    // matches it.
    if (endCode == kEndCodeCancelled) return WifiPoll::Cancelled;
    const ErrorTableRow& row = status.FindErrorEntry();
    if (row.codeText[0] != '\0') {
        text = AppIni().LoadStringEX(row.messageId) + " " + AppIni().LoadStringEX(row.remedyId);
        // The tables' catch-all row has no text to show: a blank box would
        // not say why the test ended.
        if (text.find_first_not_of(" \t\r\n") != std::string::npos) return WifiPoll::ErrorRow;
        return WifiPoll::UnknownEnd;
    }
    return endCode == 0 ? WifiPoll::Idle : WifiPoll::UnknownEnd;
}

void ReportWirelessEnd(WifiPoll poll, const std::string& text, BYTE endCode) {
    switch (poll) {
        case WifiPoll::Cancelled:
            AfxMessageBox(AppIni().LoadStringEX(IDS_ERR_SCANSTOP));
            return;
        case WifiPoll::ErrorRow:
            AfxMessageBox(text, MB_OK);
            return;
        case WifiPoll::UnknownEnd: {
            // An end the error tables do not know still ends the test.
            char message[160];
            // The resource text is itself the format and has to suit one integer argument; a
            // longer result is cut to fit the buffer.
            std::snprintf(message, sizeof message, AppIni().LoadStringEX(IDS_WIFI_TEST_END_CODE).c_str(), endCode);
            AfxMessageBox(message, MB_OK | MB_ICONSTOP);
            return;
        }
        case WifiPoll::ReadFailed:
        case WifiPoll::Working:
        case WifiPoll::Idle:
            return;
    }
}

bool EndWirelessTest(CScannerInfo* scanner, BYTE mode, int& reserved) {
    if (scanner == nullptr) return true;
    if (!reserved) {
        // On this failure `reserved` stays 0, so a later call tries the reservation again.
        if (!ReserveScanner(scanner)) return false;
        reserved = 1;
    }
    // The mode command goes out while the scanner is still held; the release comes after it.
    SetOperationMode(scanner->hostAdapterId, scanner->targetId, mode, 0, 0, 0, 0);
    ReleaseScanner(scanner->hostAdapterId, scanner->targetId);
    reserved = 0;
    return true;
}
