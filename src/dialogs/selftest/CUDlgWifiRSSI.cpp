#include "dialogs/selftest/CUDlgWifiRSSI.h"

#include <cstdio>
#include <iterator>
#include <string>

#include "device/commands/DeviceSession.h"
#include "device/commands/OperationMode.h"
#include "device/commands/VendorReadCommands.h"
#include "dialogs/selftest/TestResource.h"
#include "dialogs/selftest/WirelessTestSteps.h"
#include "platform/ui/MessageService.h"
#include "resources/StringIds.h"
#include "shading/CUDlgLoadWrite.h"

namespace {
// The wait box's message line, and the owner kind that tells the box its
// owner is this test.
constexpr int kWaitBoxTextId = 1393;
constexpr int kWaitBoxOwnerWireless = 1;

std::string SignedText(const char* format, BYTE value) {
    char text[16];
    std::snprintf(text, sizeof text, format, static_cast<int>(static_cast<signed char>(value)));
    return text;
}
}  // namespace

const DialogTemplate CUDlgWifiRSSI::kTemplate = {
    "IDD_DLG_WIFI_RSSI", IDD_DLG_WIFI_RSSI, 170, 68, "Wireless (RSSI)", {"MS Shell Dlg", 8},
    {
        {IDC_STATIC_LABEL_RSSI_CHANNEL, DlgCtl::Static, "Channel:", 7, 9, 60, 8},
        {IDC_STATIC_DATA_CHANNEL, DlgCtl::Static, "", 70, 8, 40, 10, SS_RIGHT | SS_SUNKEN | SS_NOPREFIX},
        {IDC_STATIC_LABEL_RSSI, DlgCtl::Static, "RSSI (MAX):", 7, 25, 60, 8},
        {IDC_STATIC_DATA_RSSI, DlgCtl::Static, "", 70, 24, 40, 10, SS_RIGHT | SS_SUNKEN | SS_NOPREFIX},
        {IDC_BUTTON_START, DlgCtl::PushButton, "&SEARCH", 59, 46, 50, 14, WS_TABSTOP},
        {IDCANCEL, DlgCtl::PushButton, "Close", 113, 46, 50, 14, WS_TABSTOP},
    }};

#define ROW(id) _res_def{id, "IDD_DLG_WIFI_RSSI", #id}
const _res_def CUDlgWifiRSSI::kTexts[] = {
    _res_def{0, "IDD_DLG_WIFI_RSSI", "ID_TITLE"},
    _res_def{0, "IDD_DLG_WIFI_RSSI", "ID_FONT"},
    _res_def{IDC_STATIC_LABEL_RSSI_CHANNEL, "IDD_DLG_WIFI_RSSI", "IDC_STATIC_LABEL_CHANNEL"},
    ROW(IDC_STATIC_DATA_CHANNEL),
    ROW(IDC_STATIC_LABEL_RSSI),
    ROW(IDC_STATIC_DATA_RSSI),
    ROW(IDC_BUTTON_START),
    ROW(IDCANCEL),
};
#undef ROW
const int CUDlgWifiRSSI::kTextCount = static_cast<int>(std::size(kTexts));

const MessageMap<CUDlgWifiRSSI> CUDlgWifiRSSI::kMessages = {
    ON_BN_CLICKED(IDC_BUTTON_START, &CUDlgWifiRSSI::OnButtonStart),
};
const MessageMapBase* CUDlgWifiRSSI::GetMessageMap() const { return &kMessages; }

CUDlgWifiRSSI::CUDlgWifiRSSI(CWnd* parent) : CDialog(kTemplate, parent), m_gone(*this, {kWifiPollTimerId}) {}

CUDlgWifiRSSI::~CUDlgWifiRSSI() {
    RemoveWaitBox();
    if (m_bReserved && m_pScanner) ReleaseScanner(m_pScanner->hostAdapterId, m_pScanner->targetId);
}

BOOL CUDlgWifiRSSI::OnInitDialog() {
    CDialog::OnInitDialog();
    CResIni& ini = AppIni();
    const int fontFlag = ini.GetDlgFont(kTexts[1], &m_font);
    ini.SetDlgMain(kTexts[0], &m_font, fontFlag, this);
    for (int i = 2; i < kTextCount; ++i) ini.SetDlgCtrl(kTexts[i], &m_font, fontFlag, this);
    SetDlgItemText(static_cast<int>(IDC_STATIC_DATA_CHANNEL), "");
    SetDlgItemText(static_cast<int>(IDC_STATIC_DATA_RSSI), "");
    // The search starts once the dialog is shown.
    PostMessage(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(IDC_BUTTON_START), BN_CLICKED), 0);
    return TRUE;
}

void CUDlgWifiRSSI::ShowResult() {
    SetDlgItemText(static_cast<int>(IDC_STATIC_DATA_CHANNEL), SignedText("%2d", m_nChannel));
    SetDlgItemText(static_cast<int>(IDC_STATIC_DATA_RSSI), SignedText("%d", m_nSignal));
}

void CUDlgWifiRSSI::UpdateButtons() {
    const BOOL idle = m_bRunning ? FALSE : TRUE;
    if (CWnd* close = GetDlgItem(IDCANCEL)) close->EnableWindow(idle);
    // Nothing more is searched on a scanner gone.
    if (CWnd* search = GetDlgItem(static_cast<int>(IDC_BUTTON_START)))
        search->EnableWindow(idle && !m_gone.Found() ? TRUE : FALSE);
    if (CMenu* menu = GetSystemMenu(FALSE)) menu->EnableMenuItem(SC_CLOSE, MF_BYCOMMAND | (idle ? MF_ENABLED : MF_GRAYED));
}

void CUDlgWifiRSSI::RemoveWaitBox() {
    if (!m_waitBox) return;
    if (m_waitBox->GetSafeHwnd()) m_waitBox->DestroyWindow();
    m_waitBox->OnCancel();
    m_waitBox.reset();
    if (GetSafeHwnd()) EnableWindow(TRUE);
}

void CUDlgWifiRSSI::OnButtonStart() {
    if (m_bRunning || m_bClosed || m_pScanner == nullptr || m_gone.Found()) return;
    if (!PrepareWirelessTest(m_pScanner, m_bReserved, [this] { StopTest(false); })) {
        if (m_gone.Gone()) StopTest(false);
        return;
    }
    if (!m_bSuppressWaitBox) {
        EnableWindow(FALSE);
        m_waitBox = std::make_unique<CUDlgLoadWrite>(this);
        m_waitBox->m_nOwnerKind = kWaitBoxOwnerWireless;
        if (m_waitBox->Create(this)) {
            m_waitBox->SetWindowText(AppIni().LoadStringEX(IDS_TITLE_WIRELESS_RSSI));
            m_waitBox->SetDlgItemText(kWaitBoxTextId, AppIni().LoadStringEX(IDS_STR_LOADING));
        }
    }
    m_waitCursor = std::make_unique<CWaitCursor>();
    m_bRunning = 1;
    m_nPolls = 0;
    if (!SetOperationMode(m_pScanner->hostAdapterId, m_pScanner->targetId, kWifiModeSearch, 1, 0, 0, 0)) {
        StopTest(false);
        return;
    }
    UpdateButtons();
    SetTimer(kWifiPollTimerId, kWifiPollIntervalMs);
}

void CUDlgWifiRSSI::OnTimer(UINT_PTR id) {
    if (id != kWifiPollTimerId) return;
    KillTimer(kWifiPollTimerId);
    if (!m_bRunning) return;
    std::string text;
    const WifiPoll poll = PollWirelessTest(m_pScanner, text);
    switch (poll) {
        case WifiPoll::Working:
            if (++m_nPolls < kPollsToFinish) {
                SetTimer(kWifiPollTimerId, kWifiPollIntervalMs);
                return;
            }
            StopTest(false);
            AfxMessageBox(AppIni().LoadStringEX(IDS_WIFI_TEST_TIMED_OUT), MB_OK | MB_ICONSTOP);
            return;
        case WifiPoll::ReadFailed:
        case WifiPoll::Cancelled:
        case WifiPoll::ErrorRow:
            StopTest(false);
            ReportWirelessEnd(poll, text);
            return;
        case WifiPoll::Idle: {
            BYTE channel = m_nChannel;
            BYTE signal = m_nSignal;
            // A failed read keeps the values shown before.
            if (GetWirelessTestResult(m_pScanner->hostAdapterId, m_pScanner->targetId, &channel, &signal, nullptr)) {
                m_nChannel = channel;
                m_nSignal = signal;
            }
            StopTest(false);
            ShowResult();
            return;
        }
    }
}

bool CUDlgWifiRSSI::StopTest(bool closing) {
    KillTimer(kWifiPollTimerId);
    m_bRunning = 0;
    m_waitCursor.reset();
    RemoveWaitBox();
    // After a command that found the scanner gone no mode-off is sent: the
    // search ends where it stands, said once.
    if (!m_gone.Gone() && !EndWirelessTest(m_pScanner, kWifiModeSearch, m_bReserved) && !m_gone.Gone()) {
        // The search ends by itself, but the module stays in its mode until
        // the scanner takes the mode-off: the user is told, and Close (or
        // the next SEARCH) sends it again.
        m_bStopFailed = 1;
        if (!closing) UpdateButtons();
        AfxMessageBox(AppIni().LoadStringEX(IDS_WIFI_SEARCH_NOT_ENDED), MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    // Given back by the mode-off, or by the watch on a scanner gone.
    m_bReserved = 0;
    m_bStopFailed = 0;
    if (!closing) {
        UpdateButtons();
        FocusStartIfLost(*this);
    }
    return true;
}

void CUDlgWifiRSSI::OnCancel() {
    // Close is greyed while the search runs, and Escape is ignored then
    // too: the search ends by itself with the channel and signal shown.
    if (m_bRunning) return;
    // The search mode is switched off first; while the scanner refuses it
    // the dialog stays, and says so.
    if (!StopTest(true)) return;
    m_bClosed = true;
    CDialog::OnCancel();
}
