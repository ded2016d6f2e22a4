/*
 * Runs one scanner adjustment, chosen by a mode number, behind a small "adjusting" box. SetParam
 * must come before the box opens, because OnInitDialog picks the title, the passes and the shading
 * object from it and then starts a timer. OnTimer does the whole job in a single call:
 * RunProcedure checks the scanner and starts the work, and the shading and sensor modes are then
 * polled until they end. The reservation flag, the caller's or the dialog's own, is shared by all
 * these steps and tells whether the scanner must still be released.
 */
#include "shading/CUDlgAutoAdjust.h"

#include <iterator>

#include "device/commands/CmdExecute.h"
#include "device/commands/CommandConventions.h"
#include "device/commands/DeviceSession.h"
#include "device/commands/OperationMode.h"
#include "device/commands/ReportCommandResult.h"
#include "device/model/CDoubleFeedSensor.h"
#include "device/model/CScannerStatus.h"
#include "imaging/CChartAdjust.h"
#include "imaging/CUScanRead.h"
#include "platform/ui/Menu.h"
#include "platform/ui/WaitCursor.h"
#include "resources/StringIds.h"
#include "shading/ShadingResource.h"

namespace {

constexpr BYTE kMaintenanceMode = 5;
constexpr BYTE kStateReady = 0;
constexpr BYTE kStateBecomingReady = 3;
constexpr BYTE kLastMode = 17;
constexpr DWORD kBusyReadPauseMs = 500;
constexpr DWORD kSimulatedSensorRunMs = 10000;
constexpr int kReadyTries = 5;
constexpr DWORD kReadyPauseMs = 1000;
// Messages the wait loops let through: input and paint, nothing posted by
// the program above it.
constexpr UINT kLastPumpedMessage = 0x380;

// Both ends are included.
bool In(BYTE code, int first, int last) { return code >= first && code <= last; }

// Title string of each mode; 0 where a mode has none.
UINT TitleOfMode(BYTE mode) {
    // Indexed by mode, 0 to 15, so the order of the rows matters. Modes 16 and 17 fall past the
    // end and leave the window title alone.
    static constexpr UINT kTitles[] = {
        IDS_TITLE_ALLAUTOADJUST, IDS_TITLE_ADJUSTFH, IDS_TITLE_ADJUSTFV,   IDS_TITLE_ADJUSTBH,
        IDS_TITLE_ADJUSTBV,      IDS_TITLE_ADJUSTLNGT, IDS_TITLE_EASYSHADING, IDS_TITLE_SHADING,
        IDS_TITLE_ADJUSTFBH,     IDS_TITLE_ADJUSTFBV, IDS_TITLE_ADJUSTFBLNG, IDS_TITLE_ADJUST_DOUBLEFEED,
        IDS_TITLE_ADJUSTWIDTH_F, IDS_TITLE_ADJUSTWIDTH_B, IDS_VERTICAL_LINE_REDUCE_TITLE, IDS_TITLE_ADJUST_PAPER_END,
    };
    return mode < std::size(kTitles) ? kTitles[mode] : 0;
}

// Leaves out 6, 7, 11 and 14, which RunProcedure handles in its switch.
bool IsChartMode(BYTE mode) {
    return mode <= 5 || (mode >= 8 && mode <= 10) || mode == 12 || mode == 13 || mode == 15;
}

}  // namespace

const DialogTemplate CUDlgAutoAdjust::kTemplate = {
    "IDD_DLG_ADJUSTING", IDD_DLG_ADJUSTING, 160, 62, "Simple Shading", {"MS Shell Dlg", 8},
    {
        {IDC_STATIC_ADJUST, DlgCtl::Static, "Now Adjusting.", 10, 10, 140, 24, SS_CENTER},
        {IDOK, DlgCtl::PushButton, "OK", 55, 40, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
    }};

#define ROW(id) _res_def{id, "IDD_DLG_ADJUSTING", #id}
// The title and font rows must stay first: OnInitDialog takes them by index 0 and 1 and treats the
// rows from 2 on as controls.
const _res_def CUDlgAutoAdjust::kTexts[] = {
    _res_def{0, "IDD_DLG_ADJUSTING", "ID_TITLE"},
    _res_def{0, "IDD_DLG_ADJUSTING", "ID_FONT"},
    ROW(IDC_STATIC_ADJUST),
    ROW(IDOK),
};
#undef ROW
const int CUDlgAutoAdjust::kTextCount = static_cast<int>(std::size(kTexts));

// The timer and the destruction are virtual handlers; no control rows.
const MessageMap<CUDlgAutoAdjust> CUDlgAutoAdjust::kMessages = {};
const MessageMapBase* CUDlgAutoAdjust::GetMessageMap() const { return &kMessages; }

CUDlgAutoAdjust::CUDlgAutoAdjust(CWnd* parent) : CDialog(kTemplate, parent) {}

CUDlgAutoAdjust::~CUDlgAutoAdjust() = default;

// The scanner and the reservation flag are kept as pointers, so both must outlive the dialog. A
// null flag pointer makes the dialog use its own flag.
void CUDlgAutoAdjust::SetParam(BYTE mode, CScannerInfo* scanner, int factoryOperation, int with300dpi,
                               int with600dpi, int* reserved) {
    m_nMode = mode;
    m_pScannerInfo = scanner;
    m_bFactoryOperation = factoryOperation;
    m_b300dpi = with300dpi;
    m_b600dpi = with600dpi;
    m_pReserved = reserved;
}

int& CUDlgAutoAdjust::Reserved() { return m_pReserved != nullptr ? *m_pReserved : m_ownReservation; }

// Returns 1 at once when the flag is already set, so a reservation made by the caller is not taken
// twice. Once the scanner has been found gone, no further attempt is made.
int CUDlgAutoAdjust::ReserveIfNeeded() {
    if (Reserved()) return 1;
    if (!m_pScannerInfo || (m_gone && m_gone->Found())) return 0;
    if (!ReserveScanner(m_pScannerInfo)) {
        ScannerGone();
        return 0;
    }
    Reserved() = 1;
    return 1;
}

bool CUDlgAutoAdjust::ScannerGone() {
    if (!m_gone || !m_gone->Gone()) return false;
    // Given back at the command layer with the box.
    Reserved() = 0;
    return true;
}

// May be called repeatedly: the cleared flag turns the next call into a no-op. The failure paths,
// OnTimer and OnDestroy rely on this.
void CUDlgAutoAdjust::ReleaseReservation() {
    if (!Reserved()) return;
    if (m_pScannerInfo) ReleaseScanner(m_pScannerInfo->hostAdapterId, m_pScannerInfo->targetId);
    Reserved() = 0;
}

BYTE CUDlgAutoAdjust::ModelCode() const { return m_pScannerInfo ? m_pScannerInfo->modelCode : 0; }

void CUDlgAutoAdjust::SetStatusText(UINT id) {
    SetDlgItemText(static_cast<int>(IDC_STATIC_ADJUST), AppIni().LoadStringEX(id));
}

// The OK button and the system menu's close entry are switched together, so neither offers a way
// out while the other is barred.
void CUDlgAutoAdjust::EnableClose(BOOL enable) {
    if (CWnd* ok = GetDlgItem(IDOK)) ok->EnableWindow(enable);
    if (CMenu* menu = GetSystemMenu(FALSE))
        menu->EnableMenuItem(SC_CLOSE, MF_BYCOMMAND | (enable ? MF_ENABLED : MF_GRAYED));
}

void CUDlgAutoAdjust::PumpWaitingMessages() { PumpMessagesUpTo(kLastPumpedMessage); }

// The timer handler holds the thread during a long wait, so the box and its parent are painted
// here directly.
void CUDlgAutoAdjust::Repaint() {
    Invalidate();
    UpdateWindow();
    if (CWnd* parent = GetParent()) {
        parent->Invalidate();
        parent->UpdateWindow();
    }
}

// The scanner is released before the message box, so it is not held while the box waits for an
// answer.
void CUDlgAutoAdjust::GiveUpWaiting(UINT messageId) {
    m_nFlatbedState = 0;
    ReleaseReservation();
    AfxMessageBox(AppIni().LoadStringEX(messageId), MB_OK | MB_ICONSTOP);
}

// Lets a poll go on only with the scanner reserved, since a lost status read gives the reservation
// back. Returns 0 after the user has been told why.
int CUDlgAutoAdjust::ReserveToFollowRun() {
    if (ReserveIfNeeded()) return 1;
    // A scanner gone has been said already; nothing is left to follow.
    if (!m_gone || !m_gone->Found()) GiveUpWaiting(IDS_ADJUST_NOT_FOLLOWED);
    return 0;
}

// Must branch on the same model codes as the scanner needs later. Codes outside the listed ranges,
// such as 44, 55 and 56, get the default family's object.
void CUDlgAutoAdjust::InitShadingObject() {
    const BYTE code = ModelCode();
    if (In(code, 40, 41) || In(code, 45, 54))
        m_shadingCode40.Init(m_pScannerInfo);
    else if (In(code, 42, 43))
        m_shadingCode42.Init(m_pScannerInfo);
    else if (In(code, 57, 61))
        m_shadingCode57.Init(m_pScannerInfo);
    else if (In(code, 62, 83))
        m_shadingCode62.Init(m_pScannerInfo);
    else if (In(code, 84, 85))
        m_shadingCode84.Init(m_pScannerInfo);
    else
        m_shadingData.Init(m_pScannerInfo);
}

BOOL CUDlgAutoAdjust::OnInitDialog() {
    CDialog::OnInitDialog();
    CResIni& ini = AppIni();
    const int fontFlag = ini.GetDlgFont(kTexts[1], &m_font);
    ini.SetDlgMain(kTexts[0], &m_font, fontFlag, this);
    for (int i = 2; i < kTextCount; ++i) ini.SetDlgCtrl(kTexts[i], &m_font, fontFlag, this);

    // Built before the first reservation, because ReserveIfNeeded and ScannerGone consult it.
    m_gone.emplace(*this, std::initializer_list<UINT_PTR>{kStartTimerId});
    ReserveIfNeeded();

    if (const UINT title = TitleOfMode(m_nMode)) SetWindowText(ini.LoadStringEX(title));
    // Set ahead of the mode check and the timer, so these modes have a result even if the
    // procedure never runs.
    if (IsShadingMode() || IsLineReductionMode()) m_nResult = 1;
    // A mode above 17 starts no timer, and the box stays closable because EnableClose has not been
    // called yet.
    if (m_nMode > kLastMode) return FALSE;

    EnableClose(FALSE);
    SetStatusText(IDS_ADJUSTING);

    if (m_nMode == 7) {
        const BYTE code = ModelCode();
        // Bit 0 stands for 300 dpi and bit 1 for 600 dpi, so both together give 3.
        const int selector = (m_b300dpi ? 1 : 0) | (m_b600dpi ? 2 : 0);
        if (In(code, 40, 43)) {
            // One pass per resolution; the 600 dpi pass alone uses selector 1.
            const bool withGray = In(code, 42, 43) && m_b600dpiGray;
            // With the count starting at zero, both resolutions give two passes from selector 0,
            // while 600 dpi alone gives one pass with selector 1.
            if (m_b300dpi) {
                ++m_nPassesLeft;
                m_nPassSelector = 0;
            }
            if (m_b600dpi || withGray) {
                if (m_nPassesLeft == 0) m_nPassSelector = 1;
                ++m_nPassesLeft;
            }
        } else if (In(code, 45, 46) || In(code, 84, 85)) {
            // These models take two passes whichever resolutions are chosen; the selector carries
            // the choice.
            m_nPassSelector = selector;
            m_nPassesLeft = 2;
        } else if (In(code, 47, 54) || In(code, 57, 83)) {
            m_nPassSelector = selector;
            m_nPassesLeft = 1;
        }
    }

    // The work starts from a timer so that initialisation can return and the box can appear before
    // the thread is held.
    m_nTimerId = SetTimer(kStartTimerId, kStartDelayMs);
    if (m_pScannerInfo) InitShadingObject();
    return TRUE;
}

void CUDlgAutoAdjust::OnTimer(UINT_PTR id) {
    // The wait loops pump messages, timer messages among them, so a timer left running could enter
    // this handler again.
    KillTimer(m_nTimerId);
    // Makes OnCancel ignore a close request that arrives through the pumped messages.
    m_bProcedureRunning = TRUE;
    CWaitCursor wait;
    int finished = 0;
    const BYTE code = ModelCode();
    // Codes 67 to 85 go on without a reservation being required here; the other models fail if
    // none can be had.
    if (!m_pScannerInfo || (!In(code, 67, 85) && !ReserveIfNeeded())) {
        finished = 0;
    } else if (!RunProcedure()) {
        // Line reduction reports 5 for a failed procedure and 3 for a finished one, replacing the
        // 1 set at initialisation.
        if (IsLineReductionMode()) m_nResult = 5;
        if (IsFactoryLengthMode()) MarkLengthFailed();
    } else if (IsShadingMode()) {
        finished = WaitForShading();
    } else if (IsSensorAdjustMode()) {
        finished = WaitForSensorAdjust();
    } else {
        finished = 1;
        if (IsLineReductionMode()) m_nResult = 3;
    }
    // A procedure that failed on a scanner gone says so once.
    if (!finished) ScannerGone();
    // Releases whatever the paths above still hold, before the box can be closed.
    ReleaseReservation();
    SetStatusText(finished ? IDS_ADJUST_END : IDS_ADJUST_FAILED);
    EnableClose(TRUE);
    m_bProcedureRunning = FALSE;
    CDialog::OnTimer(id);
}

void CUDlgAutoAdjust::OnCancel() {
    if (m_bProcedureRunning) return;
    CDialog::OnCancel();
}

void CUDlgAutoAdjust::OnDestroy() {
    CDialog::OnDestroy();
    ReleaseReservation();
    m_gone.reset();
}

void CUDlgAutoAdjust::MarkLengthFailed() {
    CResIni& ini = AppIni();
    SetWindowText(ini.LoadStringEX(IDS_TITLE_ADJUSTLNGT) + ini.LoadStringEX(IDS_TITLE_ADD_ADJUST_ERROR));
}

// Returns nonzero when the procedure succeeded. For the shading and sensor modes this means only
// that the run was started, and OnTimer then waits for its end.
int CUDlgAutoAdjust::RunProcedure() {
    if (!m_pScannerInfo) return 0;
    const BYTE code = ModelCode();
    const BYTE host = m_pScannerInfo->hostAdapterId;
    const BYTE target = m_pScannerInfo->targetId;

    // A scanner busy with another program gets a few reads to become free
    // on the models that take a while to settle.
    const int reads = (In(code, 40, 43) || In(code, 45, 85)) ? 5 : 1;
    CScannerStatus status(m_pScannerInfo);
    // Five reads have four pauses of 500 ms between them, so a busy scanner gets about two seconds
    // before the message. With one read the message comes at once.
    for (int read = 1;; ++read) {
        if (!status.Read(FALSE, FALSE)) return 0;
        if (status.scannerState == kStateReady) break;
        if (status.scannerState == kStateBecomingReady) {
            if (!IsShadingMode()) {
                AfxMessageBox(AppIni().LoadStringEX(IDS_ERR_BecomeReady), MB_OK);
                return 0;
            }
            // Woken into the maintenance mode, the scanner takes the shading.
            SetOperationMode(host, target, kMaintenanceMode, 1, 0, 0, 0);
            SetOperationMode(host, target, kMaintenanceMode, 0, 0, 0, 0);
            break;
        }
        if (read >= reads) {
            AfxMessageBox(AppIni().LoadStringEX(IDS_ERR_ScanBusy), MB_OK);
            return 0;
        }
        CommandPause(kBusyReadPauseMs);
    }

    // Chart modes leave here; the switch sees only the others, and an unknown mode returns 0.
    if (IsChartMode(m_nMode)) return RunChartAdjust();
    switch (m_nMode) {
        case 6:
            // Cleared before the pass starts, so an idle state noted in an earlier run cannot
            // count for this one.
            m_bIdleSeen = 0;
            return StartShadingPass(0, 0);
        case 7:
            m_bIdleSeen = 0;
            m_nPassKind = 1;
            return PromptShadingClean() == 1 ? StartShadingPass(1, 0) : 0;
        case 11:
            return RunSensorAdjust();
        case 14:
            // Codes in none of the three ranges, such as 54 to 61 and 71 to 74, take the default
            // reduction, and only that path asks for cleaning and white sheets here.
            if (In(code, 40, 41) || In(code, 45, 46)) return ReduceLinesCode40();
            if (In(code, 42, 43) || In(code, 47, 53)) return ReduceLinesCode42();
            if (In(code, 62, 70) || In(code, 75, 83)) return ReduceLinesCode62();
            if (!PromptLineReductionClean() || !PromptWhiteSheets()) return 0;
            return ReduceLinesDefault();
        default:
            return 0;
    }
}

int CUDlgAutoAdjust::RunChartAdjust() {
    CUScanRead scan(m_pScannerInfo, this);
    CChartAdjust adjust(m_pScannerInfo, &scan);
    // The scan object takes its resolution, width and sides from the adjustment's settings, so
    // they must be copied before RunAutoAdjust.
    scan.m_resolution = adjust.m_settings.AdjustResolution;
    // Tenths of a millimetre to 1/1200 inch.
    scan.m_windowWidth = static_cast<DWORD>(adjust.m_settings.AdjustPaperWidth / 10 * 12000 / 254);
    scan.m_bothSides = adjust.m_settings.doDupAdjust;
    return adjust.RunAutoAdjust(m_nMode, &Reserved()) ? 1 : 0;
}

int CUDlgAutoAdjust::RunSensorAdjust() {
    if (SimulationMode) {
        CommandPause(kSimulatedSensorRunMs);
        return 1;
    }
    const BYTE host = m_pScannerInfo->hostAdapterId;
    const BYTE target = m_pScannerInfo->targetId;
    const int ready = WaitScannerReady(host, target, kReadyTries, kReadyPauseMs);
    // A scanner not ready after the tries is put to the user; only a refusal there ends the run.
    if (ready != 0 && !PromptScannerBusy(host, target, ready, 1)) {
        ReleaseReservation();
        return 0;
    }
    CDoubleFeedSensor sensor(m_pScannerInfo);
    // Reset before the command is sent, so that only a busy state seen after it proves this run
    // began.
    m_bBusySeen = 0;
    if (!sensor.ExecuteAdjust()) {
        EndDeviceSession();
        ReleaseReservation();
        return 0;
    }
    return 1;
}

// Polls until the progress check gives a final answer: 5 is finished, 6 is ended without success,
// 7 is paper loaded and a restart wanted, and 4 means ask again.
int CUDlgAutoAdjust::WaitForSensorAdjust() {
    int polls = 0;
    for (;;) {
        PumpWaitingMessages();
        if (!ReserveToFollowRun()) return 0;
        switch (CheckSensorAdjustProgress()) {
            case 5:
                return 1;
            case 6:
                return 0;
            case 7:
                if (!In(ModelCode(), 67, 85) && !ReserveIfNeeded()) return 0;
                // Only the restarted run's busy phase may finish it: a clean
                // end the scanner reports after a refused restart is not ours.
                m_bBusySeen = 0;
                // A restart that fails leaves the last outcome to the scanner.
                if (!RunProcedure()) SetStatusText(IDS_ADJUST_FAILED);
                // The restarted run gets the full start and finish bounds again.
                polls = 0;
                continue;
            default:
                if (SimulationMode) return 1;
                // The count rises on each such poll, even when a busy state was seen, because the
                // increment comes first; the finish bound below uses the same count. Once busy has
                // been seen, only that longer wait applies.
                if (++polls >= kPollsToStart && !m_bBusySeen) {
                    GiveUpWaiting(IDS_ADJUST_NOT_STARTED);
                    return 0;
                }
                if (polls >= kPollsToFinish) {
                    GiveUpWaiting(IDS_ADJUST_TIMED_OUT);
                    return 0;
                }
                // One second between polls makes the poll bounds roughly seconds, plus the time of
                // the reads.
                CommandPause(kReadyPauseMs);
                Repaint();
                continue;
        }
    }
}

// Reads the status once and turns it into the codes WaitForSensorAdjust acts on. Message boxes for
// a stopped run, missing paper or a listed error are shown here, so the caller adds none for them.
int CUDlgAutoAdjust::CheckSensorAdjustProgress() {
    CScannerStatus status(m_pScannerInfo);
    if (!status.Read(FALSE, FALSE)) {
        if (ScannerGone()) return 6;
        // One lost read does not lose the scanner, and no command stops its
        // adjustment: the reservation the refusal gave back is taken again
        // before the next poll, within the wait's bound.
        EndDeviceSession();
        ReleaseReservation();
        return 4;
    }
    if (status.scannerState != kStateReady) {
        // Remembered across polls: without it, an idle scanner that has not begun yet could pass
        // for one that has finished.
        m_bBusySeen = 1;
        return 4;
    }
    const BYTE end = status.statusBytes[0];
    const BYTE code = ModelCode();
    CResIni& ini = AppIni();
    if (end == 10) {
        ReleaseReservation();
        AfxMessageBox(ini.LoadStringEX(IDS_ERR_SCANSTOP), MB_OK);
        return 6;
    }
    // A run seen busy that ends with value 1 finished, on a clean end or with
    // the hopper left empty (16); 16 with value 0 means the paper ran out.
    if ((end == 0 || end == 16) && status.statusWord == 1 && m_bBusySeen) {
        ReleaseReservation();
        return 5;
    }
    if (end == 16) {
        // Codes 67 to 85 keep their reservation while the box is open. The others give it back and
        // must reserve again before the restart.
        if (!In(code, 67, 85)) ReleaseReservation();
        std::string text;
        if (In(code, 17, 23) || In(code, 45, 46) || In(code, 84, 85))
            text = ini.LoadStringEX(IDS_BEFORE_SHADING_SETPAPER4);
        else if (In(code, 57, 61))
            text = ini.LoadStringEX(IDS_BEFORE_SHADING_SETPAPER3);
        else
            text = ini.LoadStringEX(IDS_ERR_NoPaper) + " " + ini.LoadStringEX(IDS_DEAL_NOPAPER);
        return AfxMessageBox(text, MB_OKCANCEL) == IDOK ? 7 : 6;
    }
    const ErrorTableRow& row = status.FindErrorEntry();
    // An end code with no matching row is not taken as a failure; polling goes on until a bound is
    // reached.
    if (row.code != end) return 4;
    // A matching row ends the run only if it carries a code text; a row without one also lets the
    // polling continue.
    if (row.codeText[0] != '\0') {
        ReleaseReservation();
        AfxMessageBox(ini.LoadStringEX(row.messageId) + " " + ini.LoadStringEX(row.remedyId), MB_OK);
        return 6;
    }
    return 4;
}
