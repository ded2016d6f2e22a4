/*
 * Runs one of several hardware tests in a single dialog, chosen by m_nKind: motors, sleep,
 * display, lamp or LED. START reserves the scanner, except for sleep, checks it and sends the
 * kind's command; a timer then watches the motors, steps the LEDs or drives the sleep cycle, and
 * STOP sends the matching off command. m_bRunning, m_bReserved and m_gone are shared by these
 * paths: the first is also the on or off value sent with a mode, the second guards the release,
 * and the third tells a vanished scanner from a refusal. Static tables turn model codes into
 * captions, LED values and display patterns.
 */
#include "dialogs/selftest/CUDlgStartStop.h"

#include <cstdio>
#include <iterator>
#include <string>

#include "device/commands/DeviceSession.h"
#include "device/commands/OperationCommands.h"
#include "device/commands/OperationMode.h"
#include "device/model/CScannerStatus.h"
#include "device/model/ErrorCodeTables.h"
#include "device/model/ModelCodeSet.h"
#include "device/model/ModelTable.h"
#include "device/model/TestRunStop.h"
#include "dialogs/selftest/TestResource.h"
#include "dialogs/selftest/TestRunEnd.h"
#include "dialogs/selftest/TestStartCheck.h"
#include "foundation/ModuleDir.h"
#include "platform/PrivateProfile.h"
#include "platform/ui/DataExchange.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MessageService.h"
#include "resources/StringIds.h"

namespace {

// Modes that are not the kind's own number; Mode() picks between them and the kind.
constexpr BYTE kStandbyMode = 16;
constexpr BYTE kPlatenBackMode = 18;
constexpr BYTE kPlatenBothMode = 28;
// The lamp selectors START steps through, and the off command's selector.
constexpr BYTE kLampSteps[] = {2, 1, 3, 0};
// The same selector is also a lamp step; SendStop tells them apart by passing 1 where START passes
// 0.
constexpr BYTE kLampOff = 3;

constexpr ModelCodeSet kGateModels{22, 23, 54, {47, 53}, {62, 70}, {75, 83}};
constexpr ModelCodeSet kNoFrontBack{{47, 54}, {57, 70}, {75, 83}};
constexpr ModelCodeSet kFamily57{{57, 61}};
constexpr ModelCodeSet kLeftRight{57, 59, 60};
constexpr ModelCodeSet kSevenSegment{48, {50, 53}, 55, 56, {62, 66}, {79, 83}};
constexpr ModelCodeSet kLedStop80{13, {17, 23}, 28, 29, {45, 85}};

bool Family57(const CScannerInfo& s) {
    return kFamily57.Contains(s.modelCode) || s.IsModelCode57or59or60() || s.IsModelCode58or61();
}

std::string Format(const std::string& pattern, int value) {
    char text[512];
    // The pattern must hold one int conversion such as %d; a longer text is cut at 511 characters.
    std::snprintf(text, sizeof text, pattern.c_str(), value);
    return text;
}

}  // namespace

// The English layout: the option radios in two columns over START, STOP
// and Close. Which radios show, and with which texts, the kind decides.
const DialogTemplate CUDlgStartStop::kTemplate = {
    "IDD_DLG_STARTSTOP", IDD_DLG_STARTSTOP, 190, 80, "Conveyor motor", {"MS Shell Dlg", 8},
    {
        {IDC_RADIO_SLEEP, DlgCtl::RadioButton, "S&leep", 14, 9, 80, 10, WS_GROUP | WS_TABSTOP},
        {IDC_RADIO_STANDBY, DlgCtl::RadioButton, "Standby(&R)", 14, 23, 80, 10},
        {IDC_RADIO_BOTH, DlgCtl::RadioButton, "B&oth", 14, 37, 80, 10},
        {IDC_RADIO_MOTOR_NORMAL, DlgCtl::RadioButton, "&Normal", 102, 9, 80, 10, WS_GROUP | WS_TABSTOP},
        {IDC_RADIO_MOTOR_REVERSE, DlgCtl::RadioButton, "Reverse(&B)", 102, 23, 80, 10},
        {IDC_BUTTON_START, DlgCtl::PushButton, "START(&S)", 7, 59, 54, 14, WS_GROUP | WS_TABSTOP},
        {IDC_BUTTON_STOP, DlgCtl::PushButton, "STOP(&T)", 68, 59, 54, 14, WS_TABSTOP},
        {IDCANCEL, DlgCtl::PushButton, "Close", 129, 59, 54, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
    }};

#define ROW(id) _res_def{id, "IDD_DLG_STARTSTOP", #id}
const _res_def CUDlgStartStop::kTexts[] = {
    _res_def{0, "IDD_DLG_STARTSTOP", "ID_TITLE"},
    _res_def{0, "IDD_DLG_STARTSTOP", "ID_FONT"},
    ROW(IDC_RADIO_SLEEP),
    ROW(IDC_RADIO_STANDBY),
    ROW(IDC_RADIO_BOTH),
    ROW(IDC_RADIO_MOTOR_NORMAL),
    ROW(IDC_RADIO_MOTOR_REVERSE),
    ROW(IDC_BUTTON_START),
    ROW(IDC_BUTTON_STOP),
    ROW(IDCANCEL),
};
#undef ROW
const int CUDlgStartStop::kTextCount = static_cast<int>(std::size(kTexts));

const MessageMap<CUDlgStartStop> CUDlgStartStop::kMessages = {
    ON_BN_CLICKED(IDC_BUTTON_START, &CUDlgStartStop::OnButtonStart),
    ON_BN_CLICKED(IDC_BUTTON_STOP, &CUDlgStartStop::OnButtonStop),
    ON_BN_CLICKED(IDC_RADIO_SLEEP, &CUDlgStartStop::OnRadioSleep),
    ON_BN_CLICKED(IDC_RADIO_STANDBY, &CUDlgStartStop::OnRadioStandby),
};
const MessageMapBase* CUDlgStartStop::GetMessageMap() const { return &kMessages; }

CUDlgStartStop::CUDlgStartStop(CWnd* parent) : CDialog(kTemplate, parent) {}

CUDlgStartStop::~CUDlgStartStop() { Release(); }

// ------------------------------------------------------------ the kind tables

UINT CUDlgStartStop::CaptionOf(BYTE kind, const CScannerInfo& s) {
    switch (kind) {
        case kKindConveyor: return IDS_TITLE_CONVTEST;
        case kKindFeed: return IDS_TITLE_FEEDTEST;
        case kKindSleep: return IDS_TITLE_SLEEPTEST;
        case kKindHopper:
            return (kGateModels.Contains(s.modelCode) || s.IsModelCode47to53() || s.IsModelCode62to66() ||
                    s.IsModelCode67to70() || s.IsModelCode75to78() || s.IsModelCode79to83())
                       ? IDS_GATE_TEST_TITLE
                       : IDS_TITLE_HOPPERTEST;
        case kKindDfpPressure: return IDS_TITLE_RETERDTEST;
        case kKindPlaten: return Family57(s) ? IDS_TITLE_BACKGROUND_PLATE_TEST : IDS_TITLE_REFERENCE_PLATE_TEST;
        case kKindExit: return IDS_TITLE_PAPER_FEED_TEST;
        case kKindDeskew: return IDS_TITLE_SKEW_MOTOR_TEST;
        case kKindSeparation: return IDS_TITLE_SEPARATION_MOTOR_TEST;
        case kKindStacker: return IDS_TITLE_STACKER_MOTOR_TEST;
        case kKindDfpMotor: return IDS_TITLE_DFP_MOTOR_TEST;
        case kKindDisplay: return kSevenSegment.Contains(s.modelCode) ? IDS_TITLE_7SEGTEST : IDS_TITLE_LCDTEST;
        case kKindLamp: return IDS_TITLE_CIS_LED_LAMP;
        case kKindLed: return IDS_TITLE_LEDTEST;
        default: return IDS_TITLE_CONVTEST;
    }
}

namespace {

// The LED cycles of the models: the first value and the step rule.
enum class LedCycle { Halving, Four, Oem, Two, Three, ThreeFrom1, Five, Alternate, Five85, Plain };

// The first match counts. Codes 40 and 41 take the Oem cycle only when the product name is on the
// list and otherwise drop through to Plain.
LedCycle LedCycleOf(const CScannerInfo& s) {
    const int code = s.modelCode;
    if (code >= 17 && code <= 21) return LedCycle::Halving;
    if (code == 13 || code == 28 || code == 29) return LedCycle::Four;
    if ((code == 40 || code == 41) && IsOnNameList(s.productName, OemNameListB)) return LedCycle::Oem;
    if (code >= 57 && code <= 61) return LedCycle::Two;
    if (code >= 67 && code <= 73) return LedCycle::Three;
    if (code == 84) return LedCycle::ThreeFrom1;
    if (code == 74) return LedCycle::Five;
    if (code >= 75 && code <= 78) return LedCycle::Alternate;
    if (code == 85) return LedCycle::Five85;
    return LedCycle::Plain;
}

}  // namespace

// Each start lies on the cycle NextLedValue walks, so the first value comes round again.
BYTE CUDlgStartStop::FirstLedValue(const CScannerInfo& s) {
    switch (LedCycleOf(s)) {
        case LedCycle::Halving: return 127;
        case LedCycle::Two:
        case LedCycle::Three:
        case LedCycle::Five:
        case LedCycle::Alternate: return 2;
        default: return 1;
    }
}

BYTE CUDlgStartStop::NextLedValue(const CScannerInfo& s, BYTE v) {
    // Starting from FirstLedValue: Halving 127, 64, 32 down to 1, 0; Four 1, 0, 2, 3; Oem 1 to 6;
    // Two 2, 32, 0; Three 2, 1, 3, 0; ThreeFrom1 the same ring from 1; Five 2, 64, 1, 67, 0;
    // Alternate 2, 0; Five85 1, 32, 35, 0, 2; Plain 1, 2, 3. Each then starts over.
    switch (LedCycleOf(s)) {
        // 127 is set apart because halving would give 63 instead of 64.
        case LedCycle::Halving: return v == 127 ? 64 : v == 0 ? 127 : static_cast<BYTE>(v / 2);
        case LedCycle::Four: return v == 0 ? 2 : v == 2 ? 3 : v == 3 ? 1 : 0;
        case LedCycle::Oem: return static_cast<BYTE>(v % 6 + 1);
        case LedCycle::Two: return v == 0 ? 2 : v == 2 ? 32 : 0;
        case LedCycle::Three:
        case LedCycle::ThreeFrom1: return v == 1 ? 3 : v == 2 ? 1 : v == 3 ? 0 : 2;
        case LedCycle::Five: return v == 1 ? 67 : v == 2 ? 64 : v == 64 ? 1 : v == 67 ? 0 : 2;
        case LedCycle::Alternate: return v == 2 ? 0 : 2;
        case LedCycle::Five85: return v == 1 ? 32 : v == 2 ? 1 : v == 32 ? 35 : v == 35 ? 0 : 2;
        case LedCycle::Plain: return static_cast<BYTE>(v % 3 + 1);
    }
    return 0;
}

BYTE CUDlgStartStop::LedStopValue(const CScannerInfo& s) { return kLedStop80.Contains(s.modelCode) ? 0x80 : 0; }

BYTE CUDlgStartStop::NextPattern(const CScannerInfo& s, BYTE pattern) {
    const int code = s.modelCode;
    // Pattern 0 is the stopped state, so the first START gives 1 and the wrap goes to 1, not 0.
    int next = pattern + 1;
    // Patterns 3 to 5 are left out: 1, 2, 6, 7 and back to 1.
    if (ModelCodeSet{45, 47, 49, 54, {67, 70}, 84}.Contains(code)) {
        if (next == 3) next = 6;
        if (next >= 8) next = 1;
    } else if (ModelCodeSet{48, {50, 53}, 55, 56, {79, 83}}.Contains(code)) {
        if (next > 3) next = 1;
    } else if (code >= 57 && code <= 61) {
        if (next > 5) next = 1;
    } else if (code >= 75 && code <= 78) {
        if (next > 6) next = 1;
    } else if (code >= 62 && code <= 66) {
        if (next > 3) next = 1;
    } else if (next > 7) {
        next = 1;
    }
    return static_cast<BYTE>(next);
}

// Rests on the order of the kind numbers: those below kKindDisplay are run by an operation mode,
// sleep included. A new kind must be placed on the right side.
bool CUDlgStartStop::IsMotorKind() const { return m_nKind < kKindDisplay; }

// These kinds can be closed in mid run, because OnCancel sends their stop itself.
bool CUDlgStartStop::KeepsCloseWhileRunning() const {
    return m_nKind == kKindSleep || m_nKind == kKindDisplay || m_nKind == kKindLamp;
}

// Sleep with a radio other than the first chosen sends 16. Platen sends its own number for the
// first radio, 28 for the third on codes 84 and 85, and 18 otherwise; models 47 to 53 and the 57
// family send the kind whatever is chosen.
BYTE CUDlgStartStop::Mode() const {
    if (m_nKind == kKindSleep && m_nOptionA != 0) return kStandbyMode;
    if (m_nKind == kKindPlaten && m_pScanner) {
        const int code = m_pScanner->modelCode;
        if (m_pScanner->IsModelCode47to53() || Family57(*m_pScanner) || m_nOptionA == 0) return kKindPlaten;
        if (m_nOptionA == 2 && (code == 84 || code == 85)) return kPlatenBothMode;
        return kPlatenBackMode;
    }
    return m_nKind;
}

BYTE CUDlgStartStop::Parameter() const {
    if (!m_pScanner || !Family57(*m_pScanner)) return 0;
    // Bit 0 asks for reverse and 0x10 for the left side, so a deskew run on code 57 with Left and
    // Reverse chosen gives 0x11; on code 58, which has no left and right radios, it gives 1.
    BYTE parameter = 0;
    if ((m_nKind == kKindFeed || m_nKind == kKindSeparation || m_nKind == kKindDfpMotor ||
         m_nKind == kKindDeskew) &&
        m_nOptionB == 1)
        parameter = 1;
    if (m_nKind == kKindDeskew && kLeftRight.Contains(m_pScanner->modelCode) && m_nOptionA == 0)
        parameter |= 0x10;
    return parameter;
}

// ------------------------------------------------------------ the dialog

void CUDlgStartStop::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    // DDX_Radio numbers the radios from the one with WS_GROUP: 0, 1 and 2 for the first column, 0
    // and 1 for the second. Their order in the template therefore carries meaning.
    DDX_Radio(dx, static_cast<int>(IDC_RADIO_SLEEP), m_nOptionA);
    DDX_Radio(dx, static_cast<int>(IDC_RADIO_MOTOR_NORMAL), m_nOptionB);
}

void CUDlgStartStop::ShowRadio(UINT id, bool show, UINT textId) {
    CWnd* radio = GetDlgItem(static_cast<int>(id));
    if (!radio) return;
    if (textId) radio->SetWindowText(AppIni().LoadStringEX(textId));
    radio->ShowWindow(show ? SW_SHOW : SW_HIDE);
    // Hidden radios are disabled too, as a hidden control could still be reached by its access
    // key.
    radio->EnableWindow(show ? TRUE : FALSE);
}

void CUDlgStartStop::EnableItem(UINT id, bool enable) {
    if (CWnd* item = GetDlgItem(static_cast<int>(id))) item->EnableWindow(enable ? TRUE : FALSE);
}

BOOL CUDlgStartStop::OnInitDialog() {
    CDialog::OnInitDialog();
    CResIni& ini = AppIni();
    const int fontFlag = ini.GetDlgFont(kTexts[1], &m_font);
    ini.SetDlgMain(kTexts[0], &m_font, fontFlag, this);
    for (int i = 2; i < kTextCount; ++i) ini.SetDlgCtrl(kTexts[i], &m_font, fontFlag, this);

    // All start hidden and each kind brings back its own; the same radio serves as Sleep, Front or
    // Left, so its index has a meaning only together with the kind.
    for (UINT id : {IDC_RADIO_SLEEP, IDC_RADIO_STANDBY, IDC_RADIO_BOTH, IDC_RADIO_MOTOR_NORMAL,
                    IDC_RADIO_MOTOR_REVERSE})
        ShowRadio(id, false);
    if (!m_pScanner) return TRUE;
    const CScannerInfo& s = *m_pScanner;
    const int code = s.modelCode;

    if (m_nKind == kKindSleep) {
        const bool standby = s.StandbySupport != 0;
        ShowRadio(IDC_RADIO_SLEEP, standby);
        ShowRadio(IDC_RADIO_STANDBY, standby);
        const std::string dorvik = ModuleDirText(TRUE) + "Dorvik.ini";
        // An on time of 0, the default, leaves the automatic sleep cycle off; a missing off time
        // takes the on time.
        m_nOnTime = static_cast<int>(GetPrivateProfileIntA("Debug", "sleepOnOffTime", 0, dorvik.c_str()));
        m_nOffTime =
            static_cast<int>(GetPrivateProfileIntA("Debug", "sleepOffOnTime", m_nOnTime, dorvik.c_str()));
    } else if (m_nKind == kKindPlaten) {
        if (!kNoFrontBack.Contains(code)) {
            ShowRadio(IDC_RADIO_SLEEP, true, IDS_STR_FRONT);
            ShowRadio(IDC_RADIO_STANDBY, true, IDS_STR_BACK);
            if (code == 84 || code == 85) ShowRadio(IDC_RADIO_BOTH, true, IDS_STR_BOTH);
        }
        m_bFrontBack = 1;
    } else if (m_nKind == kKindDeskew && kLeftRight.Contains(code)) {
        ShowRadio(IDC_RADIO_SLEEP, true, IDS_STR_LEFT_TITLE);
        ShowRadio(IDC_RADIO_STANDBY, true, IDS_STR_RIGHT_TITLE);
    }
    if ((m_nKind == kKindFeed || m_nKind == kKindDeskew || m_nKind == kKindSeparation ||
         m_nKind == kKindDfpMotor) &&
        Family57(s)) {
        ShowRadio(IDC_RADIO_MOTOR_NORMAL, true);
        ShowRadio(IDC_RADIO_MOTOR_REVERSE, true);
    }

    // Set after SetDlgMain, so the kind's title replaces the one from the language file.
    SetWindowText(ini.LoadStringEX(CaptionOf(m_nKind, s)));
    m_bRunning = 0;
    // Every kind, those that keep Close while they run too: a stop that
    // fails on a scanner gone is no refused stop to say again.
    m_gone.emplace(*this, std::initializer_list<UINT_PTR>{kTimerId});
    UpdateButtons();
    m_nPattern = 0;
    return TRUE;
}

void CUDlgStartStop::UpdateButtons() {
    if (KeepsCloseWhileRunning()) {
        // In the sleep kind STOP is usable for Sleep and greyed for Standby, where the scanner
        // cannot be reached.
        if (m_bRunning) EnableItem(IDC_BUTTON_STOP, m_nOptionA == 0);
        // Nothing more is sent to a scanner gone.
        if (ScannerFoundGone())
            for (UINT id : {IDC_BUTTON_START, IDC_BUTTON_STOP}) EnableItem(id, false);
        return;
    }
    const bool running = m_bRunning != 0;
    // Nothing more starts on a scanner gone.
    EnableItem(IDC_BUTTON_START, !running && !ScannerFoundGone());
    EnableItem(IDCANCEL, !running);
    EnableItem(IDC_BUTTON_STOP, running);
    // Only visible radios are touched, so those that OnInitDialog hid stay disabled.
    for (UINT id : {IDC_RADIO_SLEEP, IDC_RADIO_STANDBY, IDC_RADIO_BOTH})
        if (CWnd* radio = GetDlgItem(static_cast<int>(id)); radio && radio->IsWindowVisible())
            radio->EnableWindow(running ? FALSE : TRUE);
    if (m_nKind == kKindDeskew)
        for (UINT id : {IDC_RADIO_MOTOR_NORMAL, IDC_RADIO_MOTOR_REVERSE})
            if (CWnd* radio = GetDlgItem(static_cast<int>(id)); radio && radio->IsWindowVisible())
                radio->EnableWindow(running ? FALSE : TRUE);
    // The system menu's Close has to follow the button, or the title bar would still offer it.
    if (CMenu* menu = GetSystemMenu(FALSE))
        menu->EnableMenuItem(SC_CLOSE, MF_BYCOMMAND | (running ? MF_GRAYED : MF_ENABLED));
}

void CUDlgStartStop::FocusTo(UINT id) {
    // Greying the button just pressed can leave no window with the focus and the keyboard dead; a
    // focus held elsewhere is left alone.
    if (CWnd::GetFocus() != nullptr) return;
    if (CWnd* item = GetDlgItem(static_cast<int>(id))) item->SetFocus();
}

void CUDlgStartStop::OnRadioSleep() {
    // Outside the sleep kind the same radios mean something else, so STOP is left as it is.
    if (m_nKind == kKindSleep) EnableItem(IDC_BUTTON_STOP, true);
}

void CUDlgStartStop::OnRadioStandby() {
    if (m_nKind == kKindSleep) EnableItem(IDC_BUTTON_STOP, false);
}

int CUDlgStartStop::SendTestMode() {
    const BYTE mode = Mode();
    // m_bRunning goes out as the on or off value, so callers set it before the call: SleepTick
    // flips it first and the same line then starts or ends the sleep.
    const int done = SetOperationMode(m_pScanner->hostAdapterId, m_pScanner->targetId, mode, m_bRunning,
                                      Parameter(), 0, 0);
    if (done && mode == kStandbyMode && m_bRunning) {
        m_bStandbyEntered = 1;
        // In standby the scanner drops its connection on purpose: what fails
        // from now on is said as any failure is, and the opener connects
        // again.
        m_gone.reset();
    }
    return done;
}

// False also while m_gone is empty: before the dialog is set up and after standby was entered.
bool CUDlgStartStop::ScannerFoundGone() const { return m_gone && m_gone->Found(); }

// A true result means the run is already cleaned up and the session ended, so callers just return.
// The flag is cleared before UpdateButtons, which reads it.
bool CUDlgStartStop::ScannerGone() {
    if (!m_gone || !m_gone->Gone()) return false;
    m_bRunning = 0;
    Release();
    UpdateButtons();
    EndDeviceSession();
    return true;
}

// Clearing the flag makes a second call do nothing, so each ending path may call it, the
// destructor too.
void CUDlgStartStop::Release() {
    if (m_bReserved == 0 || !m_pScanner) return;
    ReleaseScanner(m_pScanner->hostAdapterId, m_pScanner->targetId);
    m_bReserved = 0;
}

void CUDlgStartStop::OnButtonStart() {
    if (!m_pScanner) return;
    // Mode() and Parameter() read the radio fields, which are stale until this call.
    UpdateData(TRUE);
    if (ScannerFoundGone()) return;
    // Sleep runs without a reservation. A display or lamp test started again by a further START
    // finds the flag set and keeps the one it has.
    if (m_nKind != kKindSleep && m_bReserved == 0) {
        if (!ReserveScanner(m_pScanner)) {
            ScannerGone();
            return;
        }
        m_bReserved = 1;
    }
    if (CheckTestStart(m_pScanner, m_nKind == kKindLamp ? TRUE : FALSE, [this] { AbortRun(); }) != TestStart::Go) {
        ScannerGone();
        return;
    }
    // Set before the command, because SendTestMode sends it; each failing branch below takes it
    // back.
    m_bRunning = 1;
    m_nOnOffCount = 0;
    const BYTE host = m_pScanner->hostAdapterId;
    const BYTE target = m_pScanner->targetId;
    if (IsMotorKind()) {
        if (SendTestMode()) {
            m_nTick = 0;
            m_nTimerId = SetTimer(kTimerId, kWatchMs);
        } else {
            m_bRunning = 0;
            if (m_nKind != kKindSleep) Release();
            ScannerGone();
        }
    } else if (m_nKind == kKindDisplay) {
        // START stays enabled in this kind, so each press moves to the next pattern.
        m_nPattern = NextPattern(*m_pScanner, m_nPattern);
        if (!SetTestPattern(host, target, m_nPattern)) {
            m_bRunning = 0;
            Release();
        }
    } else if (m_nKind == kKindLamp) {
        // The scanner's refusal is said here: the command itself is quiet.
        if (SetLampTest(host, target, 0, kLampSteps[m_nLampStep], 0)) {
            // Moves on only after the scanner took the step, so a refused one is sent again by the
            // next START. The order is 2, 1, 3, 0 and then 2.
            m_nLampStep = (m_nLampStep + 1) % static_cast<int>(std::size(kLampSteps));
            m_nTimerId = SetTimer(kTimerId, kWatchMs);
        } else {
            m_bRunning = 0;
            Release();
            AfxMessageBox(AppIni().LoadStringEX(IDS_STARTSTOP_COMMAND_FAILED), MB_OK | MB_ICONSTOP);
        }
    } else if (m_nKind == kKindLed) {
        m_nLedParameter = FirstLedValue(*m_pScanner);
        if (SetTestParameter(host, target, m_nLedParameter)) {
            m_nTimerId = SetTimer(kTimerId, kLedMs);
        } else {
            m_bRunning = 0;
            Release();
            AfxMessageBox(AppIni().LoadStringEX(IDS_STARTSTOP_COMMAND_FAILED), MB_OK | MB_ICONSTOP);
        }
    }
    UpdateButtons();
    if (m_bRunning) FocusTo(IDC_BUTTON_STOP);
}

void CUDlgStartStop::ShowCount() {
    // Silent unless the automatic cycle ran; clearing the count below keeps STOP and a following
    // Close from reporting it twice.
    if (m_nOnTime == 0 || m_nOnOffCount <= 0) return;
    AfxMessageBox(Format("On/Off Count = %d\n", m_nOnOffCount), MB_OK);
    m_nOnOffCount = 0;
}

void CUDlgStartStop::OnButtonStop() {
    // Stopped before anything else, so no tick sends a command between the stop and its answer.
    KillTimer(kTimerId);
    m_nTimerId = 0;
    UpdateData(TRUE);
    if (!m_pScanner) {
        m_bRunning = 0;
        return;
    }
    if (m_nKind == kKindSleep) ShowCount();
    // False means refused or gone; in both cases StopAtScanner has already set the buttons and the
    // run flag.
    if (!StopAtScanner()) return;
    m_bRunning = 0;
    Release();
    UpdateButtons();
    FocusTo(IDC_BUTTON_START);
}

bool CUDlgStartStop::SendStop() {
    const BYTE host = m_pScanner->hostAdapterId;
    const BYTE target = m_pScanner->targetId;
    // The mode stop that says when the scanner refused it: the sleep mode's
    // own stop is quiet.
    if (IsMotorKind()) return StopOperationMode(host, target, Mode(), Parameter(), 0, 0) != 0;
    if (m_nKind == kKindDisplay) {
        if (!SetTestPattern(host, target, 0)) return false;
        // With the pattern back at 0, OnCancel sees nothing to stop and the next START begins at
        // 1.
        m_nPattern = 0;
        return true;
    }
    if (m_nKind == kKindLamp) return SetLampTest(host, target, 1, kLampOff, 0) != 0;
    if (m_nKind == kKindLed) return SetTestParameter(host, target, LedStopValue(*m_pScanner)) != 0;
    return true;
}

bool CUDlgStartStop::StopAtScanner() {
    // In standby the scanner has dropped its connection: nothing can reach
    // it, and the opener's reconnection wakes it.
    if (m_bStandbyEntered) {
        SendStop();
        return true;
    }
    // A scanner gone takes no stop: the run ends where it stands.
    if (!ScannerFoundGone() && StopTestRun(*m_pScanner, m_bReserved, [this] { return SendStop(); })) return true;
    // False here too, so a caller that must tell a lost scanner from a refusal asks
    // ScannerFoundGone, as OnCancel does.
    if (ScannerGone()) return false;
    // The scanner may still run the test: the dialog stays running, with
    // STOP to try again.
    m_bRunning = 1;
    UpdateButtons();
    // UpdateButtons greys STOP in the sleep kind unless the first radio is chosen; a refused stop
    // must stay repeatable.
    EnableItem(IDC_BUTTON_STOP, true);
    FocusTo(IDC_BUTTON_STOP);
    AfxMessageBox(AppIni().LoadStringEX(IDS_TEST_STOP_REFUSED), MB_OK | MB_ICONEXCLAMATION);
    return false;
}

void CUDlgStartStop::OnTimer(UINT_PTR id) {
    if (id != kTimerId) return;
    KillTimer(kTimerId);
    m_nTimerId = 0;
    CDialog::OnTimer(id);
    if (!m_pScanner) return;
    // Comes before the m_bRunning test, since the waking half of the sleep cycle has the flag at 0
    // and would otherwise end here.
    if (m_nKind == kKindSleep) {
        SleepTick();
        return;
    }
    if (!m_bRunning) return;
    if (m_nKind == kKindLed) {
        m_nLedParameter = NextLedValue(*m_pScanner, m_nLedParameter);
        if (!SetTestParameter(m_pScanner->hostAdapterId, m_pScanner->targetId, m_nLedParameter)) {
            if (ScannerGone()) return;
            // The scanner stopped taking the cycle: end the run as STOP does.
            OnButtonStop();
            // A refused stop sets the flag to 1 again and has shown its own message, so this one
            // is shown only when no run is left.
            if (!m_bRunning)
                AfxMessageBox(AppIni().LoadStringEX(IDS_STARTSTOP_COMMAND_FAILED), MB_OK | MB_ICONSTOP);
            return;
        }
        m_nTimerId = SetTimer(kTimerId, kLedMs);
        return;
    }
    if (IsMotorKind()) {
        WatchTick();
        return;
    }
    // The lamp test ends up here; its tick watches nothing and just arms the next.
    m_nTimerId = SetTimer(kTimerId, kWatchMs);
}

void CUDlgStartStop::WatchTick() {
    CScannerStatus status(m_pScanner);
    if (!status.Read(FALSE, FALSE)) {
        if (ScannerGone()) return;
        // A look that failed does not mean the motor has stopped: the run
        // is stopped as STOP does. The failed read gave the reservation
        // back, which the stop takes again.
        Release();
        OnButtonStop();
        return;
    }
    if (status.scannerState == 0) {
        const ErrorTableRow& row = status.FindErrorEntry();
        CResIni& ini = AppIni();
        switch (ClassifyTestRunEnd(status.statusBytes[0], row)) {
            case TestRunEnd::Cancelled:
                // The state is cleaned up before the message box, which can stay open for long, so
                // the reservation is not held meanwhile.
                AbortRun();
                AfxMessageBox(ini.LoadStringEX(IDS_ERR_SCANSTOP), MB_OK | MB_ICONINFORMATION);
                return;
            case TestRunEnd::ErrorRow:
                AbortRun();
                AfxMessageBox(ini.LoadStringEX(row.messageId) + " " + ini.LoadStringEX(row.remedyId),
                              MB_OK | MB_ICONSTOP);
                return;
            // A code that no row reports as an error ends nothing: the
            // watch goes on until STOP.
            case TestRunEnd::Unknown:
            case TestRunEnd::None:
                break;
        }
    }
    m_nTimerId = SetTimer(kTimerId, kWatchMs);
}

void CUDlgStartStop::SleepTick() {
    // Without a debug time the first tick ends here and, as OnTimer has stopped the timer, no
    // other follows.
    if (m_nOnTime == 0) return;
    CScannerStatus status(m_pScanner);
    if (!status.Read(FALSE, FALSE)) {
        // A scanner gone is not woken: the cycle ends where it stands.
        if (ScannerGone()) return;
        OnButtonStop();
        return;
    }
    if (status.scannerState == 0) {
        const ErrorTableRow& row = status.FindErrorEntry();
        CResIni& ini = AppIni();
        const TestRunEnd ending = ClassifyTestRunEnd(status.statusBytes[0], row);
        // Unlike WatchTick, both endings here go through OnButtonStop, which shows the cycle count
        // and sends the stop.
        if (ending == TestRunEnd::Cancelled) {
            AfxMessageBox(ini.LoadStringEX(IDS_ERR_SCANSTOP), MB_OK | MB_ICONINFORMATION);
            OnButtonStop();
            return;
        }
        if (ending == TestRunEnd::ErrorRow) {
            char bytes[32];
            std::snprintf(bytes, sizeof bytes, "%2x %2x %2x %2x", status.statusBytes[0], status.statusBytes[1],
                          status.statusBytes[2], status.statusBytes[3]);
            AfxMessageBox(std::string(row.codeText) + ", " + bytes + "\n" + ini.LoadStringEX(row.messageId) +
                              "\n" + ini.LoadStringEX(row.remedyId),
                          MB_OK | MB_ICONSTOP);
            OnButtonStop();
            return;
        }
        // Any other code ends nothing: the cycle goes on.
    }
    // Times are counted in ticks. With on 3 and off 5, a sleeping phase counts ticks 1, 2, 3 and
    // the fourth switches; the awake phase switches on its sixth. With no off time both phases use
    // the on time.
    int phase = m_nOnTime;
    if (m_nOffTime != 0) phase = m_bRunning ? m_nOnTime : m_nOffTime;
    if (m_nTick == phase) {
        m_nTick = 0;
        if (m_bRunning) {
            m_bRunning = 0;
        } else {
            // Counts returns to sleep; the START that opened the cycle is not included.
            ++m_nOnOffCount;
            m_bRunning = 1;
        }
        SendTestMode();
    } else {
        ++m_nTick;
    }
    m_nTimerId = SetTimer(kTimerId, kWatchMs);
}

void CUDlgStartStop::AbortRun() {
    KillTimer(kTimerId);
    m_nTimerId = 0;
    // Nothing is sent: the scanner has ended the run itself, or it could not
    // be read, and a stop would only fail and be reported a second time.
    m_bRunning = 0;
    if (m_nKind != kKindSleep) Release();
    UpdateButtons();
    FocusTo(IDC_BUTTON_START);
    EndDeviceSession();
}

void CUDlgStartStop::OnCancel() {
    // The motor, mode and LED tests grey Close while they run, and Escape
    // is ignored then too: STOP ends them with the scanner told to stop.
    if (m_bRunning && !KeepsCloseWhileRunning()) return;
    // Motor and LED kinds get past this point only when idle, so the stop below concerns display,
    // lamp and sleep; the lamp is switched off even if it is not running.
    KillTimer(kTimerId);
    m_nTimerId = 0;
    if (m_pScanner) {
        if (m_nKind == kKindSleep) ShowCount();
        // Closed in a sleep phase the scanner is woken, not left asleep. In
        // standby it has dropped its connection: nothing can reach it, and
        // the opener's reconnection wakes it instead.
        const bool stop = (m_nKind == kKindDisplay && m_nPattern != 0) || m_nKind == kKindLamp ||
                          (m_nKind == kKindSleep && m_bRunning && !m_bStandbyEntered);
        // A stop refused twice keeps the dialog open and running; a scanner
        // gone takes none, and the dialog closes.
        if (stop && !StopAtScanner() && !ScannerFoundGone()) return;
        // Reached after a stop that worked, a scanner gone or no stop needed; the destructor's
        // later call then finds nothing to release.
        Release();
    }
    m_bRunning = 0;
    CDialog::OnCancel();
}
