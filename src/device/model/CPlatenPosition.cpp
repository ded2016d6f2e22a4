/*
 * Holds the two platen positions, exchanged as a pair of bytes with the front first, and follows
 * the scanner's own adjustment. Init binds the scanner that all other calls need. After
 * StartAutoAdjust the caller repeats PollAutoAdjust while it returns 2.
 */
#include "device/model/CPlatenPosition.h"

#include "device/commands/DeviceSession.h"
#include "device/commands/OperationCommands.h"
#include "device/commands/SensorReadCommands.h"
#include "device/commands/VendorWriteCommands.h"
#include "device/model/CScannerStatus.h"
#include "platform/ui/MessageService.h"
#include "resources/CResIni.h"
#include "resources/StringIds.h"

void CPlatenPosition::Init(CScannerInfo* info) {
    m_pInfo = info;
    frontPosition = 0;
    backPosition = 0;
}

BOOL CPlatenPosition::Read() {
    if (!m_pInfo) return 0;
    BYTE positions[2] = {};
    if (!GetPlatenPositions(m_pInfo->hostAdapterId, m_pInfo->targetId, positions)) return 0;
    frontPosition = positions[0];
    backPosition = positions[1];
    return 1;
}

BOOL CPlatenPosition::Write() {
    if (!m_pInfo) return 0;
    const BYTE positions[2] = {frontPosition, backPosition};
    return SetPlatenPositions(m_pInfo->hostAdapterId, m_pInfo->targetId, positions) ? 1 : 0;
}

BOOL CPlatenPosition::StartAutoAdjust() {
    if (!m_pInfo) return 0;
    return StartPlatenPositionAdjust(m_pInfo->hostAdapterId, m_pInfo->targetId) ? 1 : 0;
}

// Here 0 means success, unlike in the other methods. The new positions are not fetched; that takes
// a Read.
int CPlatenPosition::PollAutoAdjust() {
    constexpr int kFinished = 0;
    constexpr int kFailed = 1;
    constexpr int kRunning = 2;
    constexpr int kStatusLost = 3;
    constexpr BYTE kUserCancelled = 10;
    constexpr BYTE kAdjustFailed = 0x10;
    if (!m_pInfo) return kFailed;
    CScannerStatus status(m_pInfo);
    if (!status.Read(FALSE, FALSE)) {
        EndDeviceSession();
        return kStatusLost;
    }
    // Errors are judged only once the state is back to 0.
    if (status.scannerState != 0) return kRunning;
    const ErrorTableRow& row = status.FindErrorEntry();
    const BYTE code = status.statusBytes[0];
    CResIni& ini = AppIni();
    if (code == kUserCancelled) {
        // The session ends before the message box, which blocks until the user answers.
        EndDeviceSession();
        AfxMessageBox(ini.LoadStringEX(IDS_ERR_SCANSTOP));
        return kFailed;
    }
    // Code 0x10 is a failure even if its table row has no code text.
    if (row.codeText[0] != 0 || code == kAdjustFailed) {
        EndDeviceSession();
        AfxMessageBox(ini.LoadStringEX(row.messageId) + " " + ini.LoadStringEX(row.remedyId));
        return kFailed;
    }
    return kFinished;
}
