/*
 * Runs the receive test around three member flags: running, reserved and stop failed. START
 * reserves the scanner, sends an eight-byte parameter block and arms a timer; a tick polls the
 * status, reads the packet count and arms the timer again. STOP, Close, a refused mode switch and
 * a bad poll go through StopTest, which passes the flags to a step shared with the transmit
 * dialog. UpdateButtons derives what can be clicked from the flags, so it has to run after they
 * change.
 */
#include "dialogs/selftest/CUDlgWifiRx.h"

#include <algorithm>
#include <iterator>
#include <string>

#include "device/commands/DeviceSession.h"
#include "device/commands/OperationMode.h"
#include "device/commands/VendorReadCommands.h"
#include "device/commands/VendorWriteCommands.h"
#include "dialogs/selftest/TestResource.h"
#include "dialogs/selftest/WirelessTestSteps.h"
#include "platform/ui/MessageService.h"
#include "resources/StringIds.h"

namespace {
// Bounds the saved index and is also the highest channel listed: indices 0 to 12 stand for
// channels 1 to 13.
constexpr int kChannels = 13;
// The controls a running test keeps as they are.
constexpr UINT kParameterControls[] = {IDC_STATIC_LABEL_ANTENNA,   IDC_RADIO_ANTENNA_A,        IDC_RADIO_ANTENNA_B,
                                       IDC_RADIO_ANTENNA_AB,       IDC_STATIC_LABEL_CHANNEL,   IDC_COMBO_CHANNEL,
                                       IDC_STATIC_LABEL_BANDWIDTH, IDC_RADIO_BANDWIDTH_20,     IDC_RADIO_BANDWIDTH_40};
}  // namespace

// WS_GROUP opens a radio set and the next control carrying it closes the set, which keeps the
// antenna and band width choices independent.
const DialogTemplate CUDlgWifiRx::kTemplate = {
    "IDD_DLG_WIFI_RX", IDD_DLG_WIFI_RX, 210, 106, "Wireless (Rx)", {"MS Shell Dlg", 8},
    {
        {IDC_STATIC_LABEL_ANTENNA, DlgCtl::Static, "Antenna :", 7, 9, 60, 8},
        {IDC_RADIO_ANTENNA_A, DlgCtl::RadioButton, "-&a", 70, 8, 35, 10, WS_GROUP | WS_TABSTOP},
        {IDC_RADIO_ANTENNA_B, DlgCtl::RadioButton, "-&b", 108, 8, 35, 10},
        {IDC_RADIO_ANTENNA_AB, DlgCtl::RadioButton, "&-ab", 146, 8, 35, 10},
        {IDC_STATIC_LABEL_CHANNEL, DlgCtl::Static, "Channel :", 7, 27, 60, 8},
        {IDC_COMBO_CHANNEL, DlgCtl::ComboBox, "", 70, 25, 60, 120, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP | WS_GROUP},
        {IDC_STATIC_LABEL_BANDWIDTH, DlgCtl::Static, "Band width :", 7, 45, 60, 8},
        {IDC_RADIO_BANDWIDTH_20, DlgCtl::RadioButton, "&20 MHz", 70, 44, 50, 10, WS_GROUP | WS_TABSTOP},
        {IDC_RADIO_BANDWIDTH_40, DlgCtl::RadioButton, "&40 MHz", 125, 44, 50, 10},
        {IDC_STATIC_LABEL_RECIEVEPACKET, DlgCtl::Static, "Recieved Packet:", 7, 63, 60, 8},
        {IDC_EDIT_RECIEVEPACKET, DlgCtl::Edit, "", 70, 61, 80, 12, ES_READONLY | ES_RIGHT | WS_GROUP},
        {IDC_BUTTON_START, DlgCtl::PushButton, "START", 43, 84, 50, 14, WS_TABSTOP},
        {IDC_BUTTON_STOP, DlgCtl::PushButton, "STOP", 99, 84, 50, 14, WS_TABSTOP | WS_DISABLED},
        {IDCANCEL, DlgCtl::PushButton, "Close", 155, 84, 50, 14, WS_TABSTOP},
    }};

#define ROW(id) _res_def{id, "IDD_DLG_WIFI_RX", #id}
// Rows 0 and 1 must stay the title and the font: OnInitDialog picks them by index and treats the
// rows from 2 on as controls.
const _res_def CUDlgWifiRx::kTexts[] = {
    _res_def{0, "IDD_DLG_WIFI_RX", "ID_TITLE"},
    _res_def{0, "IDD_DLG_WIFI_RX", "ID_FONT"},
    ROW(IDC_STATIC_LABEL_ANTENNA),
    ROW(IDC_RADIO_ANTENNA_A),
    ROW(IDC_RADIO_ANTENNA_B),
    ROW(IDC_RADIO_ANTENNA_AB),
    ROW(IDC_STATIC_LABEL_CHANNEL),
    ROW(IDC_COMBO_CHANNEL),
    ROW(IDC_STATIC_LABEL_BANDWIDTH),
    ROW(IDC_RADIO_BANDWIDTH_20),
    ROW(IDC_RADIO_BANDWIDTH_40),
    _res_def{IDC_STATIC_LABEL_RECIEVEPACKET, "IDD_DLG_WIFI_RX", "IDC_STATIC_LABEL_SHORTGI"},
    ROW(IDC_BUTTON_START),
    ROW(IDC_BUTTON_STOP),
    ROW(IDCANCEL),
};
#undef ROW
const int CUDlgWifiRx::kTextCount = static_cast<int>(std::size(kTexts));

const MessageMap<CUDlgWifiRx> CUDlgWifiRx::kMessages = {
    ON_BN_CLICKED(IDC_BUTTON_START, &CUDlgWifiRx::OnButtonStart),
    ON_BN_CLICKED(IDC_BUTTON_STOP, &CUDlgWifiRx::OnButtonStop),
};
const MessageMapBase* CUDlgWifiRx::GetMessageMap() const { return &kMessages; }

CUDlgWifiRx::CUDlgWifiRx(CWnd* parent) : CDialog(kTemplate, parent), m_gone(*this, {kWifiPollTimerId}) {
    // Read at construction, so a setting the opener changes before showing the dialog is the one
    // OnInitDialog uses.
    m_settings.ReadDebugSettings();
}

// A dialog torn down mid-test must not leave the scanner reserved.
CUDlgWifiRx::~CUDlgWifiRx() {
    if (m_bReserved && m_pScanner) ReleaseScanner(m_pScanner->hostAdapterId, m_pScanner->targetId);
}

// The radio members hold a position counted from the first button named here, so the buttons of a
// set must stay in order.
void CUDlgWifiRx::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    CResIni& ini = AppIni();
    DDX_Control(dx, static_cast<int>(IDC_COMBO_CHANNEL), m_comboChannel);
    ini.DDX_Radio(dx, static_cast<int>(IDC_RADIO_ANTENNA_A), m_nAntenna);
    ini.DDX_CBIndex(dx, static_cast<int>(IDC_COMBO_CHANNEL), m_nChannel);
    ini.DDX_Radio(dx, static_cast<int>(IDC_RADIO_BANDWIDTH_20), m_nBandWidth);
}

BOOL CUDlgWifiRx::OnInitDialog() {
    CDialog::OnInitDialog();
    CResIni& ini = AppIni();
    const int fontFlag = ini.GetDlgFont(kTexts[1], &m_font);
    ini.SetDlgMain(kTexts[0], &m_font, fontFlag, this);
    for (int i = 2; i < kTextCount; ++i) ini.SetDlgCtrl(kTexts[i], &m_font, fontFlag, this);

    // Settings outside the lists select their first entry rather than none.
    m_nAntenna = m_settings.Antenna >= 0 && m_settings.Antenna <= 2 ? m_settings.Antenna : 0;
    // With 13 channels a saved 12 selects channel 13, while 13 or -1 falls back to index 0,
    // channel 1.
    m_nChannel = m_settings.RxChannel >= 0 && m_settings.RxChannel < kChannels ? m_settings.RxChannel : 0;
    // Clamping goes to the nearer end instead: a saved 5 becomes 1 (40 MHz), -1 becomes 0 (20
    // MHz).
    m_nBandWidth = std::clamp(m_settings.RxBandWidth, 0, 1);
    m_nPackets = 0;
    FillChannels();
    m_bRunning = 0;
    // Has to follow FillChannels, since an index can only be selected in a list that already has
    // its entries.
    UpdateData(FALSE);
    ShowPackets();
    UpdateButtons();
    return TRUE;
}

void CUDlgWifiRx::FillChannels() {
    m_comboChannel.ResetContent();
    // The channel number travels as item data, so OnButtonStart needs no index arithmetic: index 6
    // yields channel 7.
    for (int code = 1; code <= kChannels; ++code)
        m_comboChannel.SetItemData(m_comboChannel.AddString(std::to_string(code)), static_cast<DWORD>(code));
    m_comboChannel.SetCurSel(m_nChannel);
}

void CUDlgWifiRx::ShowPackets() {
    SetDlgItemText(static_cast<int>(IDC_EDIT_RECIEVEPACKET), std::to_string(m_nPackets));
}

void CUDlgWifiRx::UpdateButtons() {
    const BOOL idle = m_bRunning ? FALSE : TRUE;
    for (UINT id : kParameterControls)
        if (CWnd* control = GetDlgItem(static_cast<int>(id))) control->EnableWindow(idle);
    // Nothing more starts on a scanner gone.
    if (CWnd* start = GetDlgItem(static_cast<int>(IDC_BUTTON_START)))
        start->EnableWindow(idle && !m_gone.Found() ? TRUE : FALSE);
    // Follows the running flag alone, so STOP stays usable after a stop that failed.
    if (CWnd* stop = GetDlgItem(static_cast<int>(IDC_BUTTON_STOP))) stop->EnableWindow(!idle);
    // The close box is offered whenever the Close button is.
    const BOOL closable = idle || m_bStopFailed;
    if (CWnd* close = GetDlgItem(IDCANCEL)) close->EnableWindow(closable);
    if (CMenu* menu = GetSystemMenu(FALSE))
        menu->EnableMenuItem(SC_CLOSE, MF_BYCOMMAND | (closable ? MF_ENABLED : MF_GRAYED));
}

void CUDlgWifiRx::OnButtonStart() {
    // UpdateData comes last so the controls are read only when a start is possible at all.
    if (m_bRunning || m_pScanner == nullptr || m_gone.Found() || !UpdateData(TRUE)) return;
    m_nPackets = 0;
    ShowPackets();
    // Preparation can fail after changing the reservation flag; with the scanner gone, StopTest
    // brings flags and buttons back in line.
    if (!PrepareWirelessTest(m_pScanner, m_bReserved, [this] { StopTest(); })) {
        if (m_gone.Gone()) StopTest();
        return;
    }
    // Channel 7, antenna 2 and band width 1 give 7, 0, 2, 1, and the remaining four bytes stay 0.
    BYTE params[8] = {};
    params[0] = static_cast<BYTE>(m_comboChannel.GetItemData(m_comboChannel.GetCurSel()));
    params[2] = static_cast<BYTE>(m_nAntenna);
    params[3] = static_cast<BYTE>(m_nBandWidth);
    // The running flag is set inside this call; OnTimer does nothing without it. A refusal goes
    // through StopTest because the scanner has been reserved by now.
    if (!StartWirelessMode(m_pScanner, params, kWifiModeReceive, m_bRunning)) {
        StopTest();
        return;
    }
    UpdateButtons();
    SetTimer(kWifiPollTimerId, kWifiPollIntervalMs);
}

void CUDlgWifiRx::OnTimer(UINT_PTR id) {
    if (id != kWifiPollTimerId) return;
    // The timer is used as a one-shot and armed again only at the end, so a slow poll cannot
    // overlap the next one.
    KillTimer(kWifiPollTimerId);
    // A tick already queued when the test stopped can still arrive here.
    if (!m_bRunning) return;
    std::string text;
    const WifiPoll poll = PollWirelessTest(m_pScanner, text);
    switch (poll) {
        case WifiPoll::ReadFailed:
        case WifiPoll::Cancelled:
        case WifiPoll::ErrorRow:
            // The stop comes before the report, so switching the mode off does not wait for the
            // message.
            StopTest();
            ReportWirelessEnd(poll, text);
            return;
        // Idle does not end a receive test, unlike in the transmit dialog: the count is still read
        // and polling goes on.
        case WifiPoll::Working:
        case WifiPoll::Idle:
            break;
    }
    DWORD packets = 0;
    // A failed read leaves the last count on show. If the scanner is neither gone nor has lost its
    // reservation, the next tick simply tries again.
    if (GetWirelessTestResult(m_pScanner->hostAdapterId, m_pScanner->targetId, nullptr, nullptr, &packets)) {
        m_nPackets = packets;
    } else if (m_gone.Gone()) {
        StopTest();
        return;
    } else if (!ScannerReserved) {
        // The failed read gave the reservation back: the next look goes out
        // reserved again, or the test is stopped.
        m_bReserved = 0;
        // The flag is cleared before this attempt, so that on failure StopTest sees that the
        // dialog holds no reservation.
        if (!ReserveScanner(m_pScanner)) {
            StopTest();
            return;
        }
        m_bReserved = 1;
    }
    ShowPackets();
    SetTimer(kWifiPollTimerId, kWifiPollIntervalMs);
}

bool CUDlgWifiRx::StopTest() {
    // No further poll may start while the mode is being switched off.
    KillTimer(kWifiPollTimerId);
    const bool stopped = StopWirelessTest(m_pScanner, kWifiModeReceive, m_bRunning, m_bReserved, m_bStopFailed, m_gone);
    UpdateButtons();
    // Runs after UpdateButtons, because disabling STOP can drop the focus and START must be
    // enabled to take it.
    if (stopped) FocusStartIfLost(*this);
    return stopped;
}

void CUDlgWifiRx::OnButtonStop() { StopTest(); }

void CUDlgWifiRx::OnCancel() {
    // Close is greyed while the test runs, and Escape is ignored then too:
    // STOP ends it. Once a STOP has failed Close is offered again: it tries
    // the stop once more, and closes only when the scanner took it.
    if (m_bRunning && !m_bStopFailed) return;
    // Also runs when no test is active. A false result keeps the dialog open, with Close still
    // offered for another try.
    if (!StopTest()) return;
    CDialog::OnCancel();
}
