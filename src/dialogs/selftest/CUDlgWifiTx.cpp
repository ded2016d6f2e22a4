/*
 * Runs the transmit test: START gathers the chosen or fixed parameters into an eight-byte block
 * and switches the mode on, and a timer then watches the status page. FullForm decides how the
 * dialog opens, which channels it lists and which controls it enables. The running, reserved and
 * stop failed flags are shared by the start, poll and stop steps, and UpdateButtons turns them
 * into enabled or greyed controls. The timer can end before the test does, so a running test does
 * not imply an armed timer.
 */
#include "dialogs/selftest/CUDlgWifiTx.h"

#include <algorithm>
#include <iterator>
#include <string>

#include "device/commands/DeviceSession.h"
#include "device/commands/OperationMode.h"
#include "device/commands/VendorWriteCommands.h"
#include "dialogs/selftest/TestResource.h"
#include "dialogs/selftest/WirelessTestSteps.h"
#include "platform/ui/MessageService.h"
#include "resources/StringIds.h"

namespace {

// The longer list belongs to the full form. In the short one the last index is 10, channel 11.
constexpr int kFullChannels = 13;
constexpr int kShortChannels = 11;
// The position in this array is the code sent to the scanner and the index kept in the settings,
// so \"11 Mbps\" is 2. Inserting an entry in the middle would change the meaning of the later
// ones.
constexpr const char* kRates[] = {"1 Mbps", "6 Mbps", "11 Mbps", "54 Mbps", "MCS0", "MCS7"};
constexpr int kRateCount = static_cast<int>(std::size(kRates));
// Byte 2 of the transmit parameters.
constexpr BYTE kTransmitByte2 = 2;

// The controls of the parameters the short form keeps fixed.
constexpr UINT kFullFormControls[] = {IDC_STATIC_LABEL_RATE,      IDC_COMBO_RATE,         IDC_STATIC_LABEL_BANDWIDTH,
                                      IDC_RADIO_BANDWIDTH_20,     IDC_RADIO_BANDWIDTH_40, IDC_STATIC_LABEL_SHORTGI,
                                      IDC_RADIO_SHORTGI_MODE_OFF, IDC_RADIO_SHORTGI_MODE_ON, IDC_STATIC_LABEL_MODE,
                                      IDC_RADIO_MODE_BURST,       IDC_RADIO_MODE_CONTINUOUS};

}  // namespace

// STOP starts disabled to match a dialog that opens idle. WS_GROUP on START closes the burst and
// continuous radio set.
const DialogTemplate CUDlgWifiTx::kTemplate = {
    "IDD_DLG_WIFI_SEND", IDD_DLG_WIFI_SEND, 210, 138, "Wireless (Tx)", {"MS Shell Dlg", 8},
    {
        {IDC_STATIC_LABEL_CHANNEL, DlgCtl::Static, "Channel :", 7, 9, 60, 8},
        {IDC_COMBO_CHANNEL, DlgCtl::ComboBox, "", 70, 7, 60, 120, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP},
        {IDC_STATIC_LABEL_RATE, DlgCtl::Static, "Rate :", 7, 27, 60, 8},
        {IDC_COMBO_RATE, DlgCtl::ComboBox, "", 70, 25, 60, 80, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP},
        {IDC_STATIC_LABEL_BANDWIDTH, DlgCtl::Static, "Band width :", 7, 45, 60, 8},
        {IDC_RADIO_BANDWIDTH_20, DlgCtl::RadioButton, "&20 MHz", 70, 44, 50, 10, WS_GROUP | WS_TABSTOP},
        {IDC_RADIO_BANDWIDTH_40, DlgCtl::RadioButton, "&40 MHz", 125, 44, 50, 10},
        {IDC_STATIC_LABEL_SHORTGI, DlgCtl::Static, "Short GI :", 7, 61, 60, 8},
        {IDC_RADIO_SHORTGI_MODE_OFF, DlgCtl::RadioButton, "O&ff", 70, 60, 50, 10, WS_GROUP | WS_TABSTOP},
        {IDC_RADIO_SHORTGI_MODE_ON, DlgCtl::RadioButton, "&On", 125, 60, 50, 10},
        {IDC_STATIC_LABEL_MODE, DlgCtl::Static, "Mode :", 7, 77, 60, 8},
        {IDC_RADIO_MODE_BURST, DlgCtl::RadioButton, "&Burst", 70, 76, 50, 10, WS_GROUP | WS_TABSTOP},
        {IDC_RADIO_MODE_CONTINUOUS, DlgCtl::RadioButton, "&Continuous", 125, 76, 60, 10},
        {IDC_BUTTON_START, DlgCtl::PushButton, "START", 43, 116, 50, 14, WS_GROUP | WS_TABSTOP},
        {IDC_BUTTON_STOP, DlgCtl::PushButton, "STOP", 99, 116, 50, 14, WS_TABSTOP | WS_DISABLED},
        {IDCANCEL, DlgCtl::PushButton, "Close", 155, 116, 50, 14, WS_TABSTOP},
    }};

// The # operator turns the control's identifier into its resource key, so renaming an identifier
// also changes the text it looks up.
#define ROW(id) _res_def{id, "IDD_DLG_WIFI_SEND", #id}
// The title and font rows are addressed by position 0 and 1 in OnInitDialog; new control rows
// belong after them.
const _res_def CUDlgWifiTx::kTexts[] = {
    _res_def{0, "IDD_DLG_WIFI_SEND", "ID_TITLE"},
    _res_def{0, "IDD_DLG_WIFI_SEND", "ID_FONT"},
    ROW(IDC_STATIC_LABEL_CHANNEL),
    ROW(IDC_COMBO_CHANNEL),
    ROW(IDC_STATIC_LABEL_RATE),
    ROW(IDC_COMBO_RATE),
    ROW(IDC_STATIC_LABEL_BANDWIDTH),
    ROW(IDC_RADIO_BANDWIDTH_20),
    ROW(IDC_RADIO_BANDWIDTH_40),
    ROW(IDC_STATIC_LABEL_SHORTGI),
    ROW(IDC_RADIO_SHORTGI_MODE_OFF),
    ROW(IDC_RADIO_SHORTGI_MODE_ON),
    ROW(IDC_STATIC_LABEL_MODE),
    ROW(IDC_RADIO_MODE_BURST),
    ROW(IDC_RADIO_MODE_CONTINUOUS),
    ROW(IDC_BUTTON_START),
    ROW(IDC_BUTTON_STOP),
    ROW(IDCANCEL),
};
#undef ROW
const int CUDlgWifiTx::kTextCount = static_cast<int>(std::size(kTexts));

const MessageMap<CUDlgWifiTx> CUDlgWifiTx::kMessages = {
    ON_BN_CLICKED(IDC_BUTTON_START, &CUDlgWifiTx::OnButtonStart),
    ON_BN_CLICKED(IDC_BUTTON_STOP, &CUDlgWifiTx::OnButtonStop),
};
// Only START and STOP are mapped here; Close arrives through OnCancel and the polls through
// OnTimer.
const MessageMapBase* CUDlgWifiTx::GetMessageMap() const { return &kMessages; }

CUDlgWifiTx::CUDlgWifiTx(CWnd* parent) : CDialog(kTemplate, parent), m_gone(*this, {kWifiPollTimerId}) {
    m_settings.ReadDebugSettings();
}

// A dialog torn down mid-test must not leave the scanner reserved.
CUDlgWifiTx::~CUDlgWifiTx() {
    // Gives back only a reservation this dialog holds, and the pointer is tested because the
    // opener may never have set it. No mode-off is sent from here.
    if (m_bReserved && m_pScanner) ReleaseScanner(m_pScanner->hostAdapterId, m_pScanner->targetId);
}

// The same exchange runs both ways: UpdateData(FALSE) shows the members, UpdateData(TRUE) in
// OnButtonStart reads the choices back. Each radio set is named by its first button, which stands
// for 0.
void CUDlgWifiTx::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    CResIni& ini = AppIni();
    DDX_Control(dx, static_cast<int>(IDC_COMBO_CHANNEL), m_comboChannel);
    DDX_Control(dx, static_cast<int>(IDC_COMBO_RATE), m_comboRate);
    ini.DDX_CBIndex(dx, static_cast<int>(IDC_COMBO_CHANNEL), m_nChannel);
    ini.DDX_CBIndex(dx, static_cast<int>(IDC_COMBO_RATE), m_nRate);
    ini.DDX_Radio(dx, static_cast<int>(IDC_RADIO_BANDWIDTH_20), m_nBandWidth);
    ini.DDX_Radio(dx, static_cast<int>(IDC_RADIO_SHORTGI_MODE_OFF), m_nShortGI);
    ini.DDX_Radio(dx, static_cast<int>(IDC_RADIO_MODE_BURST), m_nMode);
}

BOOL CUDlgWifiTx::OnInitDialog() {
    CDialog::OnInitDialog();
    CResIni& ini = AppIni();
    const int fontFlag = ini.GetDlgFont(kTexts[1], &m_font);
    ini.SetDlgMain(kTexts[0], &m_font, fontFlag, this);
    for (int i = 2; i < kTextCount; ++i) ini.SetDlgCtrl(kTexts[i], &m_font, fontFlag, this);

    // The opener must have set m_bEngineering by now, since the values and the channel list are
    // chosen once, at opening.
    if (FullForm()) {
        m_nChannel = m_settings.Channel;
        m_nRate = m_settings.Rate;
        m_nBandWidth = m_settings.BandWidth;
        m_nShortGI = m_settings.ShortGI;
        m_nMode = m_settings.Mode;
    } else {
        // The short form's fixed values: index 10 is channel 11 and rate 2 is \"11 Mbps\", with 20
        // MHz, short GI off and burst. The saved settings are not used here.
        m_nChannel = 10;
        m_nRate = 2;
        m_nBandWidth = 0;
        m_nShortGI = 0;
        m_nMode = 0;
    }
    // Settings outside the lists select their first entry rather than none.
    const int channels = FullForm() ? kFullChannels : kShortChannels;
    // A saved index 12 is kept in the full form, while 13 falls back to 0, channel 1.
    if (m_nChannel < 0 || m_nChannel >= channels) m_nChannel = 0;
    if (m_nRate < 0 || m_nRate >= kRateCount) m_nRate = 0;
    // These three go to the nearer end rather than back to 0: a saved mode of 7 becomes 1,
    // continuous.
    m_nBandWidth = std::clamp(m_nBandWidth, 0, 1);
    m_nShortGI = std::clamp(m_nShortGI, 0, 1);
    m_nMode = std::clamp(m_nMode, 0, 1);
    // The lists are filled before UpdateData(FALSE), which selects entries in them.
    FillLists();
    m_bRunning = 0;
    UpdateData(FALSE);
    UpdateButtons();
    return TRUE;
}

void CUDlgWifiTx::FillLists() {
    m_comboChannel.ResetContent();
    // Must be the same choice as in OnInitDialog, or the checked index could lie beyond the end of
    // the list.
    const int channels = FullForm() ? kFullChannels : kShortChannels;
    for (int code = 1; code <= channels; ++code)
        m_comboChannel.SetItemData(m_comboChannel.AddString(std::to_string(code)), static_cast<DWORD>(code));
    m_comboRate.ResetContent();
    // Unlike the channels, rate codes start at 0, so here the item data equals the index.
    for (int code = 0; code < kRateCount; ++code)
        m_comboRate.SetItemData(m_comboRate.AddString(kRates[code]), static_cast<DWORD>(code));
    m_comboChannel.SetCurSel(m_nChannel);
    m_comboRate.SetCurSel(m_nRate);
}

void CUDlgWifiTx::UpdateButtons() {
    const BOOL idle = m_bRunning ? FALSE : TRUE;
    for (UINT id : {IDC_STATIC_LABEL_CHANNEL, IDC_COMBO_CHANNEL})
        if (CWnd* control = GetDlgItem(static_cast<int>(id))) control->EnableWindow(idle);
    // Nothing more starts on a scanner gone.
    if (CWnd* start = GetDlgItem(static_cast<int>(IDC_BUTTON_START)))
        start->EnableWindow(idle && !m_gone.Found() ? TRUE : FALSE);
    // In the short form these stay disabled even when idle, so the user sees the fixed values but
    // cannot change them.
    for (UINT id : kFullFormControls)
        if (CWnd* control = GetDlgItem(static_cast<int>(id))) control->EnableWindow(idle && FullForm());
    if (CWnd* stop = GetDlgItem(static_cast<int>(IDC_BUTTON_STOP))) stop->EnableWindow(!idle);
    // The close box is offered whenever the Close button is.
    const BOOL closable = idle || m_bStopFailed;
    if (CWnd* close = GetDlgItem(IDCANCEL)) close->EnableWindow(closable);
    if (CMenu* menu = GetSystemMenu(FALSE))
        menu->EnableMenuItem(SC_CLOSE, MF_BYCOMMAND | (closable ? MF_ENABLED : MF_GRAYED));
}

void CUDlgWifiTx::OnButtonStart() {
    // The cheap refusals come first; the controls are read only if none of them applies.
    if (m_bRunning || m_pScanner == nullptr || m_gone.Found() || !UpdateData(TRUE)) return;
    // The reservation flag is handed over so that the stop step later knows whether there is
    // something to give back.
    if (!PrepareWirelessTest(m_pScanner, m_bReserved, [this] { StopTest(); })) {
        if (m_gone.Gone()) StopTest();
        return;
    }
    // The short form's defaults give 11, 2, 2, 0, 0, 0; bytes 6 and 7 stay 0 in either form.
    BYTE params[8] = {};
    params[0] = static_cast<BYTE>(m_comboChannel.GetItemData(m_comboChannel.GetCurSel()));
    params[1] = static_cast<BYTE>(m_comboRate.GetItemData(m_comboRate.GetCurSel()));
    params[2] = kTransmitByte2;
    params[3] = static_cast<BYTE>(m_nBandWidth);
    params[4] = static_cast<BYTE>(m_nShortGI);
    params[5] = static_cast<BYTE>(m_nMode);
    // On refusal the timer has not been armed yet, and StopTest clears up after the reservation
    // already made.
    if (!StartWirelessMode(m_pScanner, params, kWifiModeTransmit, m_bRunning)) {
        StopTest();
        return;
    }
    UpdateButtons();
    SetTimer(kWifiPollTimerId, kWifiPollIntervalMs);
}

void CUDlgWifiTx::OnTimer(UINT_PTR id) {
    if (id != kWifiPollTimerId) return;
    // Each tick disarms the timer, and only the Working case arms it again, so any other result
    // ends the polling.
    KillTimer(kWifiPollTimerId);
    // Guards against a tick that was queued before StopTest killed the timer.
    if (!m_bRunning) return;
    std::string text;
    const WifiPoll poll = PollWirelessTest(m_pScanner, text);
    switch (poll) {
        case WifiPoll::Working:
            SetTimer(kWifiPollTimerId, kWifiPollIntervalMs);
            return;
        case WifiPoll::Idle:
            // Finished sending: the watch ends, and the test mode stays on
            // with the dialog running until STOP or Close switches it off.
            return;
        case WifiPoll::ReadFailed:
        case WifiPoll::Cancelled:
        case WifiPoll::ErrorRow:
            // Stopping first means the buttons already show the outcome when the report appears.
            StopTest();
            ReportWirelessEnd(poll, text);
            return;
    }
}

bool CUDlgWifiTx::StopTest() {
    // Harmless when the watch has already ended by itself after an Idle poll.
    KillTimer(kWifiPollTimerId);
    // Takes the flags along and updates them, which is why UpdateButtons comes directly after it.
    const bool stopped = StopWirelessTest(m_pScanner, kWifiModeTransmit, m_bRunning, m_bReserved, m_bStopFailed, m_gone);
    UpdateButtons();
    if (stopped) FocusStartIfLost(*this);
    return stopped;
}

// The result can be dropped: after a failed stop UpdateButtons has already offered Close.
void CUDlgWifiTx::OnButtonStop() { StopTest(); }

void CUDlgWifiTx::OnCancel() {
    // Close is greyed while the test runs, and Escape is ignored then too:
    // STOP ends it. Once a STOP has failed Close is offered again: it tries
    // the stop once more, and closes only when the scanner took it.
    if (m_bRunning && !m_bStopFailed) return;
    // The base call ends the dialog, so it is reached only after StopTest has returned true.
    if (!StopTest()) return;
    CDialog::OnCancel();
}
