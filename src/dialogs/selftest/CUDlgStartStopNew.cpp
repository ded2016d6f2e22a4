/*
 * Drives a lamp test dialog in which START, STOP and Close share one scanner reservation,
 * m_bReserved, and one position in a selector table, m_nLampStep. START reserves the scanner if
 * needed, checks that a test may start, sends the current selector and then moves the position on.
 * STOP and Close go through LampsOffAtScanner before they release, because the lamps-off command
 * needs the reservation. Failed commands lead to ScannerGone, which separates a refusal from a
 * lost scanner and in the second case ends the run without sending more.
 */
#include "dialogs/selftest/CUDlgStartStopNew.h"

#include <iterator>

#include "device/commands/DeviceSession.h"
#include "device/commands/OperationCommands.h"
#include "device/model/CScannerStatus.h"
#include "device/model/TestRunStop.h"
#include "dialogs/selftest/TestResource.h"
#include "dialogs/selftest/TestStartCheck.h"
#include "platform/ui/DataExchange.h"
#include "platform/ui/MessageService.h"
#include "resources/StringIds.h"

namespace {

// Selectors in the order START sends them, indexed by m_nLampStep. The table is chosen by
// Family62, so the wrap-around must use the length of the same table.
constexpr BYTE kSteps62[] = {2, 1, 4, 7, 0};
constexpr BYTE kStepsOther[] = {2, 1, 3, 0};

}  // namespace

// The English layout: the lamp colour radios over START, STOP and Close.
const DialogTemplate CUDlgStartStopNew::kTemplate = {
    "IDD_DLG_STARTSTOP_NEW", IDD_DLG_STARTSTOP_NEW, 190, 66, "CIS LED Lamp Test", {"MS Shell Dlg", 8},
    {
        {IDC_STATIC_LABEL_1, DlgCtl::Static, "Lamp color:", 10, 12, 50, 8},
        {IDC_RADIO_RGB, DlgCtl::RadioButton, "RGB (&A)", 62, 11, 40, 10, WS_GROUP | WS_TABSTOP},
        {IDC_RADIO_R, DlgCtl::RadioButton, "&R", 104, 11, 24, 10},
        {IDC_RADIO_G, DlgCtl::RadioButton, "&G", 130, 11, 24, 10},
        {IDC_RADIO_B, DlgCtl::RadioButton, "&B", 156, 11, 24, 10},
        {IDC_BUTTON_START, DlgCtl::PushButton, "START(&S)", 7, 45, 54, 14, WS_GROUP | WS_TABSTOP},
        {IDC_BUTTON_STOP, DlgCtl::PushButton, "STOP(&T)", 68, 45, 54, 14, WS_TABSTOP},
        {IDCANCEL, DlgCtl::PushButton, "Close", 129, 45, 54, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
    }};

#define ROW(id) _res_def{id, "IDD_DLG_STARTSTOP_NEW", #id}
// The order matters: OnInitDialog takes entry 0 as the title and entry 1 as the font, and treats
// the entries from 2 on as controls.
const _res_def CUDlgStartStopNew::kTexts[] = {
    _res_def{0, "IDD_DLG_STARTSTOP_NEW", "ID_TITLE"},
    _res_def{0, "IDD_DLG_STARTSTOP_NEW", "ID_FONT"},
    ROW(IDC_STATIC_LABEL_1),
    ROW(IDC_RADIO_RGB),
    ROW(IDC_RADIO_R),
    ROW(IDC_RADIO_G),
    ROW(IDC_RADIO_B),
    ROW(IDC_BUTTON_START),
    ROW(IDC_BUTTON_STOP),
    ROW(IDCANCEL),
};
#undef ROW
const int CUDlgStartStopNew::kTextCount = static_cast<int>(std::size(kTexts));

const MessageMap<CUDlgStartStopNew> CUDlgStartStopNew::kMessages = {
    ON_BN_CLICKED(IDC_BUTTON_START, &CUDlgStartStopNew::OnButtonStart),
    ON_BN_CLICKED(IDC_BUTTON_STOP, &CUDlgStartStopNew::OnButtonStop),
};
const MessageMapBase* CUDlgStartStopNew::GetMessageMap() const { return &kMessages; }

CUDlgStartStopNew::CUDlgStartStopNew(CWnd* parent) : CDialog(kTemplate, parent), m_gone(*this, {kTimerId}) {}

CUDlgStartStopNew::~CUDlgStartStopNew() { Release(); }

bool CUDlgStartStopNew::Family62() const { return m_pScanner && m_pScanner->IsModelCode62to66(); }

void CUDlgStartStopNew::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    // The radio group maps to its index, counted from IDC_RADIO_RGB: choosing G gives 2. That
    // index is sent as the colour, so the radios must keep their order in the template.
    DDX_Radio(dx, static_cast<int>(IDC_RADIO_RGB), m_nColor);
}

void CUDlgStartStopNew::EnableColors(bool enable) {
    for (UINT id : {IDC_RADIO_RGB, IDC_RADIO_R, IDC_RADIO_G, IDC_RADIO_B})
        if (CWnd* radio = GetDlgItem(static_cast<int>(id))) radio->EnableWindow(enable ? TRUE : FALSE);
}

BOOL CUDlgStartStopNew::OnInitDialog() {
    CDialog::OnInitDialog();
    CResIni& ini = AppIni();
    const int fontFlag = ini.GetDlgFont(kTexts[1], &m_font);
    ini.SetDlgMain(kTexts[0], &m_font, fontFlag, this);
    for (int i = 2; i < kTextCount; ++i) ini.SetDlgCtrl(kTexts[i], &m_font, fontFlag, this);
    m_bRunning = 0;
    EnableColors(true);
    return TRUE;
}

// Does nothing without a reservation, so the exit paths and the destructor can all call it without
// releasing twice.
void CUDlgStartStopNew::Release() {
    if (m_bReserved == 0 || !m_pScanner) return;
    ReleaseScanner(m_pScanner->hostAdapterId, m_pScanner->targetId);
    m_bReserved = 0;
}

// Sends no lamps-off and leaves m_nLampStep alone, so the next START goes on from the same
// selector.
void CUDlgStartStopNew::EndRun() {
    KillTimer(kTimerId);
    m_nTimerId = 0;
    m_bRunning = 0;
    Release();
    EnableColors(true);
    // Greying the radio that had the focus can leave the dialog without any; START takes it so
    // that the keyboard keeps working.
    if (CWnd::GetFocus() == nullptr)
        if (CWnd* start = GetDlgItem(static_cast<int>(IDC_BUTTON_START))) start->SetFocus();
    EndDeviceSession();
}

// Found is tested first so that the clean-up below runs once; later calls just answer true.
bool CUDlgStartStopNew::ScannerGone() {
    if (m_gone.Found()) return true;
    if (!m_gone.Gone()) return false;
    // Cleared before EndRun so that its Release sends nothing to a scanner that is gone.
    m_bReserved = 0;
    EndRun();
    if (CWnd* start = GetDlgItem(static_cast<int>(IDC_BUTTON_START))) start->EnableWindow(FALSE);
    return true;
}

void CUDlgStartStopNew::OnButtonStart() {
    if (!m_pScanner || m_gone.Found()) return;
    UpdateData(TRUE);
    // START stays enabled during a run, so a second press finds the reservation still held and
    // must not reserve again.
    if (m_bReserved == 0) {
        if (!ReserveScanner(m_pScanner)) {
            ScannerGone();
            return;
        }
        m_bReserved = 1;
    }
    if (CheckTestStart(m_pScanner, TRUE, [this] { EndRun(); }) != TestStart::Go) {
        ScannerGone();
        return;
    }
    m_bRunning = 1;
    const BYTE* steps = Family62() ? kSteps62 : kStepsOther;
    const int count = Family62() ? static_cast<int>(std::size(kSteps62)) : static_cast<int>(std::size(kStepsOther));
    // Keeps the index inside the table if the position was left beyond the end of the one now in
    // use.
    if (m_nLampStep >= count) m_nLampStep = 0;
    if (SetLampTest(m_pScanner->hostAdapterId, m_pScanner->targetId, 0, steps[m_nLampStep],
                    static_cast<BYTE>(m_nColor))) {
        // Moves on only after the scanner took the command, so a refused selector is tried again.
        // With five entries, position 4 wraps to 0.
        m_nLampStep = (m_nLampStep + 1) % count;
        m_nTimerId = SetTimer(kTimerId, kIdleMs);
        EnableColors(false);
    } else if (!ScannerGone()) {
        // The command is quiet: the refusal is said here.
        EndRun();
        AfxMessageBox(AppIni().LoadStringEX(IDS_STARTSTOP_COMMAND_FAILED), MB_OK | MB_ICONSTOP);
    }
}

// Needs m_pScanner set, which both callers' paths check beforehand. The selector sent is the
// highest in the family's table.
int CUDlgStartStopNew::SendLampsOff() {
    return SetLampTest(m_pScanner->hostAdapterId, m_pScanner->targetId, 1, Family62() ? 7 : 3, 0);
}

bool CUDlgStartStopNew::LampsOffAtScanner() {
    if (m_gone.Found()) return true;
    if (StopTestRun(*m_pScanner, m_bReserved, [this] { return SendLampsOff() != 0; })) return true;
    if (ScannerGone()) return true;
    // The lamps may still be lit: the dialog stays running, with STOP to
    // try again.
    m_bRunning = 1;
    // STOP and Close have already cleared the running state, so a refusal restores it and keeps
    // the colour locked.
    EnableColors(false);
    if (CWnd* stop = GetDlgItem(static_cast<int>(IDC_BUTTON_STOP))) stop->SetFocus();
    AfxMessageBox(AppIni().LoadStringEX(IDS_TEST_STOP_REFUSED), MB_OK | MB_ICONEXCLAMATION);
    return false;
}

void CUDlgStartStopNew::OnButtonStop() {
    KillTimer(kTimerId);
    m_nTimerId = 0;
    UpdateData(TRUE);
    m_bRunning = 0;
    if (!m_pScanner) return;
    if (!LampsOffAtScanner()) return;
    // Reached only once the lamps-off step has succeeded or the scanner is gone; the next run then
    // starts at the first selector, 2.
    m_nLampStep = 0;
    Release();
    EnableColors(true);
    if (CWnd::GetFocus() == nullptr)
        if (CWnd* start = GetDlgItem(static_cast<int>(IDC_BUTTON_START))) start->SetFocus();
}

void CUDlgStartStopNew::OnTimer(UINT_PTR id) {
    if (id != kTimerId) return;
    // Each tick is used as a one-shot: the timer is stopped during the handling and set again only
    // while a run is on.
    KillTimer(kTimerId);
    m_nTimerId = 0;
    CDialog::OnTimer(id);
    if (m_bRunning) m_nTimerId = SetTimer(kTimerId, kIdleMs);
}

void CUDlgStartStopNew::OnCancel() {
    KillTimer(kTimerId);
    m_nTimerId = 0;
    m_bRunning = 0;
    if (m_pScanner && !m_gone.Found()) {
        // Close sends the lamps-off even when no run is on, so it may have to reserve first. If
        // that fails with the scanner still present, the dialog stays open.
        if (m_bReserved == 0) {
            if (!ReserveScanner(m_pScanner)) {
                // A scanner gone holds the lamps as they are: Close closes.
                if (!ScannerGone()) return;
                CDialog::OnCancel();
                return;
            }
            m_bReserved = 1;
        }
        if (!LampsOffAtScanner()) return;
        Release();
    }
    CDialog::OnCancel();
}
