// The scanner's own shading: starting each pass with the model's start
// command, polling the status page until the scanner reports the end, and
// the passes that follow a finished one.
#include "device/commands/CommandConventions.h"
#include "device/commands/DeviceSession.h"
#include "device/commands/OperationCommands.h"
#include "device/commands/ReportCommandResult.h"
#include "device/model/CScannerStatus.h"
#include "resources/StringIds.h"
#include "shading/CUDlgAutoAdjust.h"

namespace {

constexpr BYTE kOperationShading = 0x80;
constexpr BYTE kEndCancelled = 10;
constexpr BYTE kEndNoPaper = 16;
constexpr BYTE kEndDoorOpen = 0x20;
constexpr int kReadyTries = 5;
constexpr DWORD kPollPauseMs = 1000;

bool In(BYTE code, int first, int last) { return code >= first && code <= last; }

// The models whose reference plates the user turns between the passes.
bool HasReferencePlates(BYTE code) {
    return In(code, 12, 14) || In(code, 16, 23) || In(code, 25, 29) || code == 32 || code == 55 || code == 56;
}

}  // namespace

int CUDlgAutoAdjust::StartShadingPass(int kind, int paperAsked) {
    m_nPassKind = kind;
    const BYTE code = ModelCode();
    const BYTE host = m_pScannerInfo->hostAdapterId;
    const BYTE target = m_pScannerInfo->targetId;
    int adf = 0;
    int flatbed = 0;

    // The user works at the scanner while prompted: it is not held meanwhile.
    if (HasReferencePlates(code)) {
        ReleaseReservation();
        // A release that found the scanner gone asks the user for nothing.
        if (ScannerGone()) return 0;
        if (!PromptReferencePlates(kind, paperAsked) || !ReserveIfNeeded()) {
            ReleaseReservation();
            return 0;
        }
    } else if (In(code, 62, 66)) {
        if (kind == 1) {
            if (m_bAdf == 1)
                adf = 1;
            else if (m_bFlatbed == 1)
                flatbed = 1;
        } else if (kind == 3) {
            flatbed = m_bFlatbed ? 1 : 0;
        }
        ReleaseReservation();
        if (ScannerGone()) return 0;
        const bool ask = !m_bFactoryOperation || (m_pSettings && m_pSettings->MessageForFlatbedShading);
        if ((flatbed && ask && !PromptReferencePlates(kind, paperAsked)) || !ReserveIfNeeded()) {
            ReleaseReservation();
            return 0;
        }
    }

    m_nResult = 2;
    m_bBusySeen = 0;
    const int ready = WaitScannerReady(host, target, kReadyTries, kPollPauseMs);
    if (ready != 0 && !PromptScannerBusy(host, target, ready, 1)) {
        ReleaseReservation();
        return 0;
    }

    const BYTE selector = static_cast<BYTE>(m_nPassSelector);
    int started = 0;
    if (HasReferencePlates(code)) {
        started = StartShadingRun5(host, target, kind, selector);
    } else if (In(code, 62, 66)) {
        if (m_nFlatbedState == 1) m_nFlatbedState = 2;
        started = StartShadingRun7(host, target, kOperationShading, selector, adf, flatbed);
    } else if (In(code, 42, 43)) {
        const BYTE option = static_cast<BYTE>((m_b300dpi ? 1 : 0) | (m_b600dpi ? 2 : 0) | (m_b600dpiGray ? 4 : 0));
        started = StartShadingRun6(host, target, option);
    } else if (In(code, 45, 46) || In(code, 84, 85)) {
        started = StartShadingRun3(host, target, kind, selector);
    } else if (In(code, 47, 53)) {
        started = StartShadingRun1(host, target, kOperationShading, selector);
    } else if (code == 54) {
        started = StartShadingRun2(host, target, kOperationShading, selector);
    } else if (In(code, 57, 61)) {
        started = StartShadingRun4(host, target, kOperationShading, selector);
    } else if (In(code, 67, 83)) {
        started = StartShadingRun7(host, target, kOperationShading, selector, 1, 0);
    } else {
        started = StartShadingRun5(host, target, kind, selector);
    }
    if (!started) {
        EndDeviceSession();
        ReleaseReservation();
        if (In(code, 62, 83)) m_nFlatbedState = 0;
        return 0;
    }
    return 1;
}

int CUDlgAutoAdjust::StartFollowUpPass() {
    const BYTE code = ModelCode();
    if (m_nPassKind != 1) return -1;
    if (HasReferencePlates(code)) return StartShadingPass(2, 0);
    if (In(code, 62, 66) && m_bAdf && m_bFlatbed) return StartShadingPass(3, 0);
    if (In(code, 40, 41)) {
        if (--m_nPassesLeft <= 0) return -1;
        m_nPassSelector = 1;
        // The pass just finished gave the scanner back: the next one starts
        // reserved, as every pass does.
        if (!ReserveIfNeeded()) return 0;
        return StartShadingPass(1, 0);
    }
    if (In(code, 45, 46) || In(code, 84, 85)) {
        if (--m_nPassesLeft <= 0) return -1;
        if (!ReserveIfNeeded()) return 0;
        return StartShadingPass(2, 0);
    }
    return -1;
}

int CUDlgAutoAdjust::WaitForShading() {
    int polls = 0;
    int finished = 0;
    for (bool waiting = true; waiting;) {
        PumpWaitingMessages();
        if (!ReserveToFollowRun()) break;
        switch (CheckShadingProgress()) {
            case 0:
                ++polls;
                if (!m_bBusySeen && polls >= kPollsToStart) {
                    GiveUpWaiting(IDS_ADJUST_NOT_STARTED);
                    waiting = false;
                } else if (polls >= kPollsToFinish) {
                    GiveUpWaiting(IDS_ADJUST_TIMED_OUT);
                    waiting = false;
                } else {
                    CommandPause(kPollPauseMs);
                    Repaint();
                }
                break;
            case 1: {
                const int next = StartFollowUpPass();
                if (next < 0) {
                    m_nResult = 0;
                    finished = 1;
                    waiting = false;
                } else if (next == 0) {
                    if (In(ModelCode(), 62, 66)) m_nFlatbedState = 0;
                    waiting = false;
                } else {
                    // The end of the pass just finished must not end the new one.
                    m_bIdleSeen = 0;
                    polls = 0;
                }
                break;
            }
            case 3: {
                const int restarted =
                    ReserveIfNeeded() && (m_nPassKind == 1 ? StartShadingPass(1, 1) : StartShadingPass(2, 0));
                if (restarted) {
                    m_bIdleSeen = 0;
                    polls = 0;
                } else {
                    EndDeviceSession();
                    ReleaseReservation();
                    waiting = false;
                }
                break;
            }
            default:
                waiting = false;
                break;
        }
    }
    m_bIdleSeen = 0;
    return finished;
}

int CUDlgAutoAdjust::CheckShadingProgress() {
    CScannerStatus status(m_pScannerInfo);
    if (!status.Read(FALSE, FALSE)) {
        if (ScannerGone()) return 2;
        // One lost read does not lose the scanner, and no command stops a
        // shading pass: the reservation the refusal gave back is taken
        // again before the next poll, within the wait's bound.
        EndDeviceSession();
        ReleaseReservation();
        return 0;
    }
    const BYTE code = ModelCode();
    const BYTE end = status.statusBytes[0];
    const DWORD value = status.statusWord;
    CResIni& ini = AppIni();

    if (value == 0) m_bIdleSeen = 1;
    if (status.scannerState != 0) {
        m_bBusySeen = 1;
        return 0;
    }
    if (end == kEndCancelled) {
        m_nFlatbedState = 0;
        ReleaseReservation();
        AfxMessageBox(ini.LoadStringEX(IDS_ERR_SCANSTOP), MB_OK);
        return 2;
    }
    // A pass seen running ends finished on a clean end, and on a missing
    // paper once its sheet went through and left the hopper empty; a paper
    // missing before the run got going is asked for below.
    if ((end == 0 || end == kEndNoPaper) && m_bBusySeen && ((value == 1 && m_bIdleSeen) || m_nMode == 6)) {
        m_nFlatbedState = 0;
        // The second pass of 84 and 85 follows with the scanner still held.
        if (!(m_bIdleSeen && m_nPassesLeft == 2 && In(code, 84, 85))) ReleaseReservation();
        return 1;
    }
    if (value == 0 && end == 0 && m_bBusySeen) {
        m_nFlatbedState = 0;
        ReleaseReservation();
        return 1;
    }
    if (end == kEndNoPaper) {
        if (!In(code, 67, 85)) ReleaseReservation();
        std::string text;
        if (code == 14)
            text = ini.LoadStringEX(IDS_BEFORE_SHADING_SETPAPER2);
        else if (HasReferencePlates(code))
            text = ini.LoadStringEX(IDS_BEFORE_SHADING_SETPAPER);
        else if (In(code, 37, 43) || In(code, 45, 54) || In(code, 57, 85))
            text = ini.LoadStringEX(IDS_BEFORE_SHADING_SETPAPER3);
        else
            text = ini.LoadStringEX(IDS_ERR_NoPaper) + " " + ini.LoadStringEX(IDS_DEAL_NOPAPER);
        if (AfxMessageBox(text, MB_OKCANCEL) == IDOK) return 3;
        m_nFlatbedState = 0;
        m_nResult = 1;
        return 2;
    }
    const ErrorTableRow& row = status.FindErrorEntry();
    if (row.code != end) return 0;           // a code the table does not know
    if (row.codeText[0] == '\0') return 0;   // a row that reports no error
    // The flatbed pass ends with the cover open.
    if (In(code, 62, 66) && m_nFlatbedState == 2 && end == kEndDoorOpen) return 1;
    // Any error row ends the run as a failure, whatever its code: the rows
    // above 0x20 are cover-open, tray-full, dirty-ionizer and system errors,
    // none of which leaves a finished shading behind.
    m_nFlatbedState = 0;
    ReleaseReservation();
    AfxMessageBox(ini.LoadStringEX(row.messageId) + " " + ini.LoadStringEX(row.remedyId), MB_OK);
    return 2;
}
