#include "dialogs/selftest/CUDlgDoubleFeedTest2.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "device/commands/DeviceSession.h"
#include "device/commands/OperationMode.h"
#include "device/model/DoubleFeedFrequency.h"
#include "device/model/ModelCodeSet.h"
#include "device/model/TestRunStop.h"
#include "dialogs/selftest/TestResource.h"
#include "platform/ui/DataExchange.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MessageService.h"
#include "resources/StringIds.h"

namespace {


constexpr int kMinLevel = 0;
constexpr int kMaxLevel = 255;
// The frequency sent by the models whose detector has no frequency choice.
constexpr BYTE kNoFrequencyCode = 0xFF;
// The detector test's operation mode.
constexpr BYTE kDoubleFeedTestMode = 9;

constexpr UINT kInnerChannels[] = {IDC_EDIT_SENDLEVEL_LEFTCENTER2,  IDC_SPIN_SENDLEVEL_LEFTCENTER2,
                                   IDC_STATIC_FCISPEAK_LEFTCENTER2, IDC_EDIT_SENDLEVEL_RIGHTCENTER2,
                                   IDC_SPIN_SENDLEVEL_RIGHTCENTER2, IDC_STATIC_FCISPEAK_RIGHTCENTER2};
constexpr UINT kOuterChannels[] = {IDC_STATIC_FD_LEFT_TITLE, IDC_STATIC_FD_RIGHT_TITLE, IDC_EDIT_SENDLEVEL_LEFT,
                                   IDC_EDIT_SENDLEVEL_RIGHT, IDC_SPIN_SENDLEVEL_LEFT,   IDC_SPIN_SENDLEVEL_RIGHT,
                                   IDC_STATIC_FCISPEAK_LEFT, IDC_STATIC_FCISPEAK_RIGHT};
constexpr UINT kResponseLevels[] = {IDC_STATIC_FCISPEAK_LEFT, IDC_STATIC_FCISPEAK_LEFTCENTER2,
                                    IDC_STATIC_FCISPEAK_CENTER, IDC_STATIC_FCISPEAK_RIGHTCENTER2,
                                    IDC_STATIC_FCISPEAK_RIGHT};

constexpr DWORD kSpinStyle = UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_AUTOBUDDY | UDS_ARROWKEYS;
constexpr DWORD kEditStyle = ES_NUMBER | WS_TABSTOP;

}  // namespace

// Columns from left to right as the channels sit across the feed path; the
// send levels above the response levels they give.
const DialogTemplate CUDlgDoubleFeedTest2::kTemplate = {
    "IDD_DLG_DOUBLEFEED_TEST2", IDD_DLG_DOUBLEFEED_TEST2, 276, 110, "Double feed detector",
    {"MS Shell Dlg", 8},
    {
        {IDC_STATIC_FD_LEFT_TITLE, DlgCtl::Static, "Left", 70, 8, 38, 8, SS_CENTER},
        {IDC_STATIC_FD_LEFTCENTER_TITLE2, DlgCtl::Static, "", 110, 8, 38, 8, SS_CENTER},
        {IDC_STATIC_FD_CENTER_TITLE, DlgCtl::Static, "Center", 150, 8, 38, 8, SS_CENTER},
        {IDC_STATIC_FD_RIGHTCENTER_TITLE2, DlgCtl::Static, "", 190, 8, 38, 8, SS_CENTER},
        {IDC_STATIC_FD_RIGHT_TITLE, DlgCtl::Static, "Right", 230, 8, 38, 8, SS_CENTER},
        {IDC_STATIC_SEND_LEVEL, DlgCtl::Static, "S&end Level:", 7, 22, 60, 8},
        {IDC_EDIT_SENDLEVEL_LEFT, DlgCtl::Edit, "", 70, 20, 38, 12, kEditStyle},
        {IDC_SPIN_SENDLEVEL_LEFT, DlgCtl::Spin, "", 98, 20, 10, 12, kSpinStyle},
        {IDC_EDIT_SENDLEVEL_LEFTCENTER2, DlgCtl::Edit, "", 110, 20, 38, 12, kEditStyle},
        {IDC_SPIN_SENDLEVEL_LEFTCENTER2, DlgCtl::Spin, "", 138, 20, 10, 12, kSpinStyle},
        {IDC_EDIT_SENDLEVEL_CENTER, DlgCtl::Edit, "", 150, 20, 38, 12, kEditStyle},
        {IDC_SPIN_SENDLEVEL_CENTER, DlgCtl::Spin, "", 178, 20, 10, 12, kSpinStyle},
        {IDC_EDIT_SENDLEVEL_RIGHTCENTER2, DlgCtl::Edit, "", 190, 20, 38, 12, kEditStyle},
        {IDC_SPIN_SENDLEVEL_RIGHTCENTER2, DlgCtl::Spin, "", 218, 20, 10, 12, kSpinStyle},
        {IDC_EDIT_SENDLEVEL_RIGHT, DlgCtl::Edit, "", 230, 20, 38, 12, kEditStyle},
        {IDC_SPIN_SENDLEVEL_RIGHT, DlgCtl::Spin, "", 258, 20, 10, 12, kSpinStyle},
        {IDC_STATIC_RESPONSE_LEVEL, DlgCtl::Static, "Response Level:", 7, 40, 60, 8},
        {IDC_STATIC_FCISPEAK_LEFT, DlgCtl::Static, "65535", 70, 40, 38, 8, SS_CENTER},
        {IDC_STATIC_FCISPEAK_LEFTCENTER2, DlgCtl::Static, "65535", 110, 40, 38, 8, SS_CENTER},
        {IDC_STATIC_FCISPEAK_CENTER, DlgCtl::Static, "65535", 150, 40, 38, 8, SS_CENTER},
        {IDC_STATIC_FCISPEAK_RIGHTCENTER2, DlgCtl::Static, "65535", 190, 40, 38, 8, SS_CENTER},
        {IDC_STATIC_FCISPEAK_RIGHT, DlgCtl::Static, "65535", 230, 40, 38, 8, SS_CENTER},
        {IDC_STATIC_FREQUENCY_TITLE, DlgCtl::Static, "&Frequency:", 7, 60, 60, 8},
        {IDC_COMBO_FREQUENCY, DlgCtl::ComboBox, "", 70, 58, 60, 90, CBS_DROPDOWNLIST | WS_TABSTOP},
        {IDC_BUTTON_START, DlgCtl::PushButton, "START(&S)", 110, 89, 50, 14, WS_TABSTOP},
        {IDC_BUTTON_STOP, DlgCtl::PushButton, "STOP(&T)", 164, 89, 50, 14, WS_TABSTOP},
        {IDCANCEL, DlgCtl::PushButton, "Close", 218, 89, 50, 14, WS_TABSTOP},
    }};

#define ROW(id) _res_def{id, "IDD_DLG_DOUBLEFEED_TEST2", #id}
const _res_def CUDlgDoubleFeedTest2::kTexts[] = {
    _res_def{0, "IDD_DLG_DOUBLEFEED_TEST2", "ID_TITLE"},
    _res_def{0, "IDD_DLG_DOUBLEFEED_TEST2", "ID_FONT"},
    ROW(IDC_STATIC_FD_LEFT_TITLE), ROW(IDC_STATIC_FD_LEFTCENTER_TITLE2), ROW(IDC_STATIC_FD_CENTER_TITLE),
    ROW(IDC_STATIC_FD_RIGHTCENTER_TITLE2), ROW(IDC_STATIC_FD_RIGHT_TITLE), ROW(IDC_STATIC_SEND_LEVEL),
    ROW(IDC_EDIT_SENDLEVEL_LEFT), ROW(IDC_SPIN_SENDLEVEL_LEFT), ROW(IDC_EDIT_SENDLEVEL_LEFTCENTER2),
    ROW(IDC_SPIN_SENDLEVEL_LEFTCENTER2), ROW(IDC_EDIT_SENDLEVEL_CENTER), ROW(IDC_SPIN_SENDLEVEL_CENTER),
    ROW(IDC_EDIT_SENDLEVEL_RIGHTCENTER2), ROW(IDC_SPIN_SENDLEVEL_RIGHTCENTER2), ROW(IDC_EDIT_SENDLEVEL_RIGHT),
    ROW(IDC_SPIN_SENDLEVEL_RIGHT), ROW(IDC_STATIC_FREQUENCY_TITLE), ROW(IDC_COMBO_FREQUENCY),
    ROW(IDC_STATIC_RESPONSE_LEVEL), ROW(IDC_STATIC_FCISPEAK_LEFT), ROW(IDC_STATIC_FCISPEAK_LEFTCENTER2),
    ROW(IDC_STATIC_FCISPEAK_CENTER), ROW(IDC_STATIC_FCISPEAK_RIGHTCENTER2), ROW(IDC_STATIC_FCISPEAK_RIGHT),
    ROW(IDC_BUTTON_START), ROW(IDC_BUTTON_STOP), ROW(IDCANCEL),
};
#undef ROW
const int CUDlgDoubleFeedTest2::kTextCount = static_cast<int>(std::size(kTexts));

const MessageMap<CUDlgDoubleFeedTest2> CUDlgDoubleFeedTest2::kMessages = {
    ON_BN_CLICKED(IDC_BUTTON_START, &CUDlgDoubleFeedTest2::OnButtonStart),
    ON_BN_CLICKED(IDC_BUTTON_STOP, &CUDlgDoubleFeedTest2::OnButtonStop),
    ON_NOTIFY(UDN_DELTAPOS, IDC_SPIN_SENDLEVEL_LEFT, &CUDlgDoubleFeedTest2::OnDeltaposSpinSendlevelLeft),
    ON_NOTIFY(UDN_DELTAPOS, IDC_SPIN_SENDLEVEL_CENTER, &CUDlgDoubleFeedTest2::OnDeltaposSpinSendlevelCenter),
    ON_NOTIFY(UDN_DELTAPOS, IDC_SPIN_SENDLEVEL_RIGHT, &CUDlgDoubleFeedTest2::OnDeltaposSpinSendlevelRight),
    ON_NOTIFY(UDN_DELTAPOS, IDC_SPIN_SENDLEVEL_LEFTCENTER2,
              &CUDlgDoubleFeedTest2::OnDeltaposSpinSendlevelLeftcenter2),
    ON_NOTIFY(UDN_DELTAPOS, IDC_SPIN_SENDLEVEL_RIGHTCENTER2,
              &CUDlgDoubleFeedTest2::OnDeltaposSpinSendlevelRightcenter2),
    ON_EN_KILLFOCUS(IDC_EDIT_SENDLEVEL_LEFT, &CUDlgDoubleFeedTest2::OnKillfocusEditSendlevel),
    ON_EN_KILLFOCUS(IDC_EDIT_SENDLEVEL_CENTER, &CUDlgDoubleFeedTest2::OnKillfocusEditSendlevel),
    ON_EN_KILLFOCUS(IDC_EDIT_SENDLEVEL_RIGHT, &CUDlgDoubleFeedTest2::OnKillfocusEditSendlevel),
    ON_EN_KILLFOCUS(IDC_EDIT_SENDLEVEL_LEFTCENTER2, &CUDlgDoubleFeedTest2::OnKillfocusEditSendlevel),
    ON_EN_KILLFOCUS(IDC_EDIT_SENDLEVEL_RIGHTCENTER2, &CUDlgDoubleFeedTest2::OnKillfocusEditSendlevel),
    ON_CBN_SELCHANGE(IDC_COMBO_FREQUENCY, &CUDlgDoubleFeedTest2::OnSelchangeComboFrequency),
};
const MessageMapBase* CUDlgDoubleFeedTest2::GetMessageMap() const { return &kMessages; }

CUDlgDoubleFeedTest2::CUDlgDoubleFeedTest2(CWnd* parent)
    : CDialog(kTemplate, parent), m_gone(*this, {kLevelTimerId}) {}

// A dialog torn down without STOP or Close still leaves the scanner idle
// and released.
CUDlgDoubleFeedTest2::~CUDlgDoubleFeedTest2() {
    if (m_bRunning) StopDetectorTest();
    m_bRunning = 0;
    ReleaseIfReserved();
}

// ---------------------------------------------------------------- helpers

CScannerInfo* CUDlgDoubleFeedTest2::Info() const { return m_pSensor ? m_pSensor->m_pInfo : nullptr; }

bool CUDlgDoubleFeedTest2::FiveChannels() const { return m_pSensor && m_pSensor->FiveChannelLayout(); }

bool CUDlgDoubleFeedTest2::FrequencyModel() const {
    return Info() && double_feed::kFrequencyModels.Contains(Info()->modelCode);
}

bool CUDlgDoubleFeedTest2::FixedFrequency() const { return double_feed::HasFixedFrequency(Info()); }

bool CUDlgDoubleFeedTest2::NineSteps() const { return Info() && Info()->doubleFeedFrequencyFlag == 1; }

bool CUDlgDoubleFeedTest2::KeepsUnlistedCode() const {
    return m_nFrequency < 0 && m_nUnlistedCode >= 0 && FrequencyModel() && !FixedFrequency();
}

BYTE CUDlgDoubleFeedTest2::CodeToWrite() const {
    if (!FrequencyModel()) return kNoFrequencyCode;
    return KeepsUnlistedCode() ? static_cast<BYTE>(m_nUnlistedCode) : GetFrequencyCode();
}

BYTE CUDlgDoubleFeedTest2::ChosenCode() const {
    if (KeepsUnlistedCode()) return static_cast<BYTE>(m_nUnlistedCode);
    return m_nFrequency < 0 && !FixedFrequency() ? kNoFrequencyCode : GetFrequencyCode();
}

BYTE CUDlgDoubleFeedTest2::GetFrequencyCode() const {
    if (FixedFrequency()) return double_feed::kFixedFrequencyCode;
    return double_feed::StepCodeAt(m_nFrequency, NineSteps());
}

void CUDlgDoubleFeedTest2::SetFrequencyCode(BYTE code) {
    if (FixedFrequency()) {
        m_nFrequency = 0;
        return;
    }
    const int index = double_feed::StepIndexOf(code, NineSteps());
    if (index < 0) {
        // No item stands for the scanner's code: none is shown, and the
        // scanner gets its own code back until the technician chooses one.
        m_nFrequency = -1;
        m_nUnlistedCode = code;
        AfxMessageBox(AppIni().LoadStringEX(IDS_ERR_FREQUENCY), MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    m_nUnlistedCode = -1;
    m_nFrequency = index;
}

void CUDlgDoubleFeedTest2::SetParam(int left, int center, int right, int leftCenter, int rightCenter,
                                    BYTE frequencyCode, CDoubleFeedSensor* sensor) {
    m_nLeft = left;
    m_nCenter = center;
    m_nRight = right;
    m_nLeftCenter = leftCenter;
    m_nRightCenter = rightCenter;
    m_pSensor = sensor;
    SetFrequencyCode(frequencyCode);
}

BOOL CUDlgDoubleFeedTest2::Reserve() {
    if (m_bReserved) return TRUE;
    if (!Info() || !ReserveScanner(Info())) return FALSE;
    m_bReserved = 1;
    return TRUE;
}

void CUDlgDoubleFeedTest2::ReleaseIfReserved() {
    if (!m_bReserved || !Info()) return;
    ReleaseScanner(Info()->hostAdapterId, Info()->targetId);
    m_bReserved = 0;
}

void CUDlgDoubleFeedTest2::ShowControl(UINT id, BOOL show) {
    if (CWnd* control = GetDlgItem(static_cast<int>(id))) {
        control->ShowWindow(show ? SW_SHOW : SW_HIDE);
        control->EnableWindow(show);
    }
}

// No control has the focus, or the button about to be greyed has it: the
// focus then goes to the other button rather than to whatever follows.
bool CUDlgDoubleFeedTest2::FocusOn(UINT buttonId) const {
    const CWnd* focus = GetFocus();
    return !focus || focus->GetDlgCtrlID() == static_cast<int>(buttonId);
}

// Before the button with the focus is greyed, so that the focus goes
// straight to the other one and no level edit passes it on the way (its
// focus loss would write the levels once more).
void CUDlgDoubleFeedTest2::HandFocusTo(UINT buttonId) {
    if (CWnd* button = GetDlgItem(static_cast<int>(buttonId))) {
        button->EnableWindow(TRUE);
        button->SetFocus();
    }
}

void CUDlgDoubleFeedTest2::UpdateButtons() {
    // Nothing more starts on a scanner gone.
    if (CWnd* start = GetDlgItem(static_cast<int>(IDC_BUTTON_START)))
        start->EnableWindow(!m_bRunning && !m_gone.Found());
    if (CWnd* stop = GetDlgItem(static_cast<int>(IDC_BUTTON_STOP))) stop->EnableWindow(m_bRunning);
    if (CWnd* close = GetDlgItem(IDCANCEL)) close->EnableWindow(!m_bRunning);
    if (CMenu* menu = GetSystemMenu(FALSE))
        menu->EnableMenuItem(SC_CLOSE, MF_BYCOMMAND | (m_bRunning ? MF_GRAYED : MF_ENABLED));
}

// ---------------------------------------------------------------- start-up

BOOL CUDlgDoubleFeedTest2::OnInitDialog() {
    CDialog::OnInitDialog();
    for (const char* item : double_feed::kThreeStepItems) m_comboFrequency.AddString(item);
    CResIni& ini = AppIni();
    const int fontFlag = ini.GetDlgFont(kTexts[1], &m_font);
    ini.SetDlgMain(kTexts[0], &m_font, fontFlag, this);
    for (int i = 2; i < kTextCount; ++i) ini.SetDlgCtrl(kTexts[i], &m_font, fontFlag, this);
    m_bRunning = 0;

    for (UINT id : kInnerChannels) ShowControl(id, FALSE);
    for (CSpinButtonCtrl* spin : {&m_spinLeft, &m_spinCenter, &m_spinRight, &m_spinLeftCenter, &m_spinRightCenter})
        spin->SetRange32(kMinLevel, kMaxLevel);

    // The first item only where the opener gave no code: the code it read
    // from the scanner stands, and is what a dialog that cannot read the
    // settings again writes back.
    if (FrequencyModel() && m_nUnlistedCode < 0 && m_nFrequency < 0) m_nFrequency = 0;
    if (!FrequencyModel() || FixedFrequency()) {
        ShowControl(IDC_COMBO_FREQUENCY, FALSE);
        ShowControl(IDC_STATIC_FREQUENCY_TITLE, FALSE);
    }
    if (!Info() || !double_feed::HasSideChannels(*Info()))
        for (UINT id : kOuterChannels) ShowControl(id, FALSE);
    if (FiveChannels())
        for (UINT id : kInnerChannels) ShowControl(id, TRUE);
    for (UINT id : kResponseLevels) SetDlgItemText(static_cast<int>(id), "");

    if (NineSteps()) {
        m_comboFrequency.ResetContent();
        for (UINT id : double_feed::kNineStepItems) m_comboFrequency.AddString(ini.LoadStringEX(id));
    }
    // A scanner that cannot be reserved now leaves the dialog stopped, on
    // the opener's levels: START, not STOP, is the way on.
    if (!ApplySettings(FALSE)) {
        ScannerGone();
        UpdateButtons();
    }
    return TRUE;
}

void CUDlgDoubleFeedTest2::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    CResIni& ini = AppIni();
    DDX_Control(dx, IDC_COMBO_FREQUENCY, m_comboFrequency);
    DDX_Control(dx, IDC_SPIN_SENDLEVEL_LEFT, m_spinLeft);
    DDX_Control(dx, IDC_SPIN_SENDLEVEL_CENTER, m_spinCenter);
    DDX_Control(dx, IDC_SPIN_SENDLEVEL_RIGHT, m_spinRight);
    DDX_Control(dx, IDC_SPIN_SENDLEVEL_LEFTCENTER2, m_spinLeftCenter);
    DDX_Control(dx, IDC_SPIN_SENDLEVEL_RIGHTCENTER2, m_spinRightCenter);
    ini.DDX_Text(dx, static_cast<int>(IDC_EDIT_SENDLEVEL_LEFT), m_nLeft);
    ini.DDV_MinMaxInt(dx, m_nLeft, kMinLevel, kMaxLevel);
    ini.DDX_Text(dx, static_cast<int>(IDC_EDIT_SENDLEVEL_CENTER), m_nCenter);
    ini.DDV_MinMaxInt(dx, m_nCenter, kMinLevel, kMaxLevel);
    ini.DDX_Text(dx, static_cast<int>(IDC_EDIT_SENDLEVEL_RIGHT), m_nRight);
    ini.DDV_MinMaxInt(dx, m_nRight, kMinLevel, kMaxLevel);
    ini.DDX_CBIndex(dx, static_cast<int>(IDC_COMBO_FREQUENCY), m_nFrequency);
    ini.DDX_Text(dx, static_cast<int>(IDC_EDIT_SENDLEVEL_LEFTCENTER2), m_nLeftCenter);
    ini.DDV_MinMaxInt(dx, m_nLeftCenter, kMinLevel, kMaxLevel);
    ini.DDX_Text(dx, static_cast<int>(IDC_EDIT_SENDLEVEL_RIGHTCENTER2), m_nRightCenter);
    ini.DDV_MinMaxInt(dx, m_nRightCenter, kMinLevel, kMaxLevel);
}

// ---------------------------------------------------------------- scanner

BOOL CUDlgDoubleFeedTest2::ApplySettings(BOOL write) {
    if (!m_pSensor || !Info()) return FALSE;
    if (!write) {
        if (!Reserve()) {
            // The form shows, and START later takes, the opener's values as
            // the scanner gave them, its frequency code among them.
            UpdateData(FALSE);
            return FALSE;
        }
        // A failed read keeps the opener's values; the command has said why
        // and given the reservation back, so the dialog holds none either:
        // START reserves again before it writes.
        if (!m_pSensor->ReadSettings()) {
            ReleaseIfReserved();
            ScannerGone();
        } else {
            BYTE s1 = 0, s2 = 0, s3 = 0, s4 = 0, s5 = 0, code = 0;
            // Outputs in slot order 2, 1, 3, 4, 5.
            m_pSensor->GetSettings(&s2, &s1, &s3, &s4, &s5, &code);
            if (FiveChannels()) {
                m_nCenter = s1;
                m_nLeftCenter = s2;
                m_nRightCenter = s3;
                m_nLeft = s4;
                m_nRight = s5;
            } else {
                m_nCenter = s1;
                m_nLeft = s2;
                m_nRight = s3;
                m_nLeftCenter = s4;
                m_nRightCenter = s5;
            }
            if (FrequencyModel()) SetFrequencyCode(code);
        }
        UpdateData(FALSE);
        UpdateButtons();
        return TRUE;
    }
    if (!UpdateData(TRUE)) return FALSE;
    if (!Reserve()) return FALSE;
    return WriteLevels(m_nLeft, m_nCenter, m_nRight, m_nLeftCenter, m_nRightCenter, CodeToWrite());
}

BOOL CUDlgDoubleFeedTest2::WriteLevels(int left, int center, int right, int leftCenter, int rightCenter,
                                       BYTE code) {
    auto byte = [](int level) { return static_cast<BYTE>(std::clamp(level, kMinLevel, kMaxLevel)); };
    // Without a frequency choice nobody sets the page's code byte: it goes
    // back as the scanner holds it, and an unread page is not written.
    if (!FrequencyModel() && !m_pSensor->HeldFlag(&code)) {
        ReleaseIfReserved();
        return FALSE;
    }
    m_pSensor->SetSettings(byte(left), byte(center), byte(right), byte(leftCenter), byte(rightCenter), code);
    if (m_pSensor->WriteSettings()) return TRUE;
    ReleaseIfReserved();
    return FALSE;
}

void CUDlgDoubleFeedTest2::ShowLevels() {
    auto show = [this](UINT id, DWORD level) {
        char text[16];
        std::snprintf(text, sizeof text, "%d", static_cast<int>(level));
        SetDlgItemText(static_cast<int>(id), text);
    };
    const DoubleFeedChannel* level = m_pSensor->channels;  // levels 1-5
    if (FiveChannels()) {
        show(IDC_STATIC_FCISPEAK_LEFT, level[3].level);
        show(IDC_STATIC_FCISPEAK_LEFTCENTER2, level[1].level);
        show(IDC_STATIC_FCISPEAK_CENTER, level[0].level);
        show(IDC_STATIC_FCISPEAK_RIGHTCENTER2, level[2].level);
        show(IDC_STATIC_FCISPEAK_RIGHT, level[4].level);
        return;
    }
    show(IDC_STATIC_FCISPEAK_LEFT, level[1].level);
    show(IDC_STATIC_FCISPEAK_CENTER, level[0].level);
    show(IDC_STATIC_FCISPEAK_RIGHT, level[2].level);
}

// ---------------------------------------------------------------- handlers

void CUDlgDoubleFeedTest2::OnButtonStart() {
    if (m_bRunning || !m_pSensor || m_gone.Found()) return;
    if (!Reserve()) {
        ScannerGone();
        return;
    }
    m_bRunning = 1;
    if (!ApplySettings(TRUE)) {
        m_bRunning = 0;
        ReleaseIfReserved();
        ScannerGone();
        UpdateButtons();
        return;
    }
    if (!m_pSensor->SetTestMode(TRUE)) {
        m_bRunning = 0;
        // Whether the start reached a scanner gone nobody knows: the box
        // says it may be running.
        ScannerGone();
        UpdateButtons();
        ReleaseIfReserved();
        return;
    }
    if (FocusOn(IDC_BUTTON_START)) HandFocusTo(IDC_BUTTON_STOP);
    UpdateButtons();
    m_nTimerId = SetTimer(kLevelTimerId, kLevelPeriodMs);
}

void CUDlgDoubleFeedTest2::OnButtonStop() {
    KillTimer(kLevelTimerId);
    m_nTimerId = 0;
    // A scanner gone takes no stop: the dialog stops where it stands.
    if (m_bRunning && (m_gone.Found() || !StopDetectorTest())) {
        if (ScannerGone()) return;
        // The scanner may still run the test: the dialog stays running,
        // with STOP to try again and Close greyed.
        UpdateButtons();
        HandFocusTo(IDC_BUTTON_STOP);
        AfxMessageBox(AppIni().LoadStringEX(IDS_TEST_STOP_REFUSED), MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    m_bRunning = 0;
    if (FocusOn(IDC_BUTTON_STOP)) HandFocusTo(IDC_BUTTON_START);
    UpdateButtons();
    ReleaseIfReserved();
}

bool CUDlgDoubleFeedTest2::ScannerGone() {
    if (!m_gone.Gone()) return false;
    m_bRunning = 0;
    ReleaseIfReserved();
    UpdateButtons();
    return true;
}

bool CUDlgDoubleFeedTest2::StopDetectorTest() {
    const CScannerInfo* info = Info();
    if (info == nullptr) return true;
    // The off that says when the scanner refused it: the one the settings
    // object sends is quiet.
    return StopTestRun(*info, m_bReserved, [info] {
        return StopOperationMode(info->hostAdapterId, info->targetId, kDoubleFeedTestMode, 0, 0, 0) != 0;
    });
}

void CUDlgDoubleFeedTest2::StepLevel(int& level, NMHDR* header, LRESULT* result) {
    *result = 0;
    // A value typed out of range is refused with its message; the arrows
    // then leave everything as it was rather than step from a wrong value.
    if (!UpdateData(TRUE)) {
        *result = 1;
        return;
    }
    const auto* updown = reinterpret_cast<const NMUPDOWN*>(header);
    const int stepped = std::clamp(level + updown->iDelta, kMinLevel, kMaxLevel);
    if (m_bRunning) {
        if (!Reserve()) return;
        const int saved = level;
        level = stepped;
        const BOOL written =
            WriteLevels(m_nLeft, m_nCenter, m_nRight, m_nLeftCenter, m_nRightCenter, ChosenCode());
        if (!written) {
            level = saved;
            UpdateData(FALSE);
            OnButtonStop();
            return;
        }
    }
    level = stepped;
    UpdateData(FALSE);
}

void CUDlgDoubleFeedTest2::OnDeltaposSpinSendlevelLeft(NMHDR* header, LRESULT* result) {
    StepLevel(m_nLeft, header, result);
}
void CUDlgDoubleFeedTest2::OnDeltaposSpinSendlevelCenter(NMHDR* header, LRESULT* result) {
    StepLevel(m_nCenter, header, result);
}
void CUDlgDoubleFeedTest2::OnDeltaposSpinSendlevelRight(NMHDR* header, LRESULT* result) {
    StepLevel(m_nRight, header, result);
}
void CUDlgDoubleFeedTest2::OnDeltaposSpinSendlevelLeftcenter2(NMHDR* header, LRESULT* result) {
    StepLevel(m_nLeftCenter, header, result);
}
void CUDlgDoubleFeedTest2::OnDeltaposSpinSendlevelRightcenter2(NMHDR* header, LRESULT* result) {
    StepLevel(m_nRightCenter, header, result);
}

void CUDlgDoubleFeedTest2::OnKillfocusEditSendlevel() {
    if (m_bRunning && !ApplySettings(TRUE)) OnButtonStop();
}

// The new frequency goes out with the levels at once, and then the
// dialog's settings once more as START writes them.
void CUDlgDoubleFeedTest2::OnSelchangeComboFrequency() {
    if (!UpdateData(TRUE) || !m_bRunning) return;
    if (!WriteLevels(m_nLeft, m_nCenter, m_nRight, m_nLeftCenter, m_nRightCenter, ChosenCode())) {
        OnButtonStop();
        return;
    }
    if (m_bRunning && !ApplySettings(TRUE)) OnButtonStop();
}

void CUDlgDoubleFeedTest2::OnTimer(UINT_PTR id) {
    if (id != kLevelTimerId) return;
    KillTimer(kLevelTimerId);
    if (!m_bRunning || !m_pSensor) return;
    if (m_pSensor->ReadLevels()) {
        ShowLevels();
    } else if (!ScannerGone()) {
        // A failed read does not mean the test has ended: it is stopped as
        // STOP does. The refusal gave the reservation back, which the stop
        // takes again.
        ReleaseIfReserved();
        OnButtonStop();
    }
    if (m_bRunning) m_nTimerId = SetTimer(kLevelTimerId, kLevelPeriodMs);
}

void CUDlgDoubleFeedTest2::OnCancel() {
    // Close is greyed while the test runs, and Escape is ignored then too:
    // STOP ends the test with the last response levels left in view.
    if (m_bRunning) return;
    EndDeviceSession();
    ReleaseIfReserved();
    CDialog::OnCancel();
}
