/*
 * Runs the sleep dialog that has one sleep time and one power-off time, without flatbed rows.
 * SetScanner comes first, since the powerOffChoice it stores tells LongFlag whether the power-off
 * time is split into hours and minutes, and the ranges, rows and layout follow that. The box
 * handlers update only their own flag and write defaults straight into the edit fields. The time
 * members thus keep their old values until OK, when DoDataExchange reads and checks the fields.
 */
#include "dialogs/settings/CDlgSleepModeQeT4412R.h"

#include <iterator>

#include "device/model/SleepModeLimits.h"
#include "dialogs/settings/SettingsResource.h"
#include "dialogs/settings/SleepModeLayout.h"
#include "platform/ui/DataExchange.h"

using namespace sleep_mode;

namespace {

// UDS_AUTOBUDDY ties a spin to the control created just before it, so the Edit and Spin rows of
// the template must stay in pairs.
constexpr DWORD kSpinStyle = UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_AUTOBUDDY | UDS_ARROWKEYS;
constexpr DWORD kEditStyle = ES_NUMBER | WS_TABSTOP;

}  // namespace

// The time fields use the same control ids as the 72-hour dialog, which lets both pass their
// template to LayoutHourMinutePowerOff.
const DialogTemplate CDlgSleepModeQeT4412R::kTemplate = {
    "IDD_DLG_SETSLEEPMODE_QE_T4412R", IDD_DLG_SETSLEEPMODE_QE_T4412R, 234, 128, "Sleep Mode", {"MS Shell Dlg", 8},
    {
        {IDC_STATIC_SLEEP_MODE, DlgCtl::GroupBox, "Sleep", 7, 7, 220, 44},
        {IDC_CHECK_SETSLEEP, DlgCtl::CheckBox, "&Disable", 14, 18, 80, 10, WS_TABSTOP},
        {IDC_STATIC_WAITTIME, DlgCtl::Static, "&Waiting Time:", 14, 33, 54, 8},
        {IDC_EDIT_WAITINGTIME_MIN, DlgCtl::Edit, "", 70, 31, 30, 12, kEditStyle},
        {IDC_SPIN_WAITINGTIME_MIN, DlgCtl::Spin, "", 100, 31, 10, 12, kSpinStyle},
        {IDC_STATIC_MINUTES, DlgCtl::Static, "min.", 113, 33, 22, 8},
        {IDC_STATIC_POWER_OFF, DlgCtl::GroupBox, "Power Off", 7, 55, 220, 44},
        {IDC_CHECK_POWER_OFF, DlgCtl::CheckBox, "D&isable", 14, 66, 80, 10, WS_TABSTOP},
        {IDC_STATIC_WAITTIME_POFF, DlgCtl::Static, "Wai&ting Time:", 14, 81, 54, 8},
        {IDC_EDIT_WAITINGTIME_POFF_HOUR, DlgCtl::Edit, "", 70, 79, 30, 12, kEditStyle},
        {IDC_SPIN_WAITINGTIME_POFF_HOUR, DlgCtl::Spin, "", 100, 79, 10, 12, kSpinStyle},
        {IDC_STATIC_HOUR_POFF, DlgCtl::Static, "hour.", 113, 81, 22, 8},
        {IDC_EDIT_WAITINGTIME_POFF_MIN, DlgCtl::Edit, "", 138, 79, 30, 12, kEditStyle},
        {IDC_SPIN_WAITINGTIME_POFF_MIN, DlgCtl::Spin, "", 168, 79, 10, 12, kSpinStyle},
        {IDC_STATIC_MINUTES_POFF, DlgCtl::Static, "min.", 181, 81, 30, 8},
        {IDOK, DlgCtl::PushButton, "OK", 118, 107, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
        {IDCANCEL, DlgCtl::PushButton, "Cancel", 177, 107, 50, 14, WS_TABSTOP},
    }};

// The key is the constant's name as written here, so a renamed constant looks for its text under
// the new name.
#define ROW(id) _res_def{id, "IDD_DLG_SETSLEEPMODE_QE_T4412R", #id}
// Rows 0 and 1 are the title and the font, picked by index in OnInitDialog; the controls must
// start at 2.
const _res_def CDlgSleepModeQeT4412R::kTexts[] = {
    _res_def{0, "IDD_DLG_SETSLEEPMODE_QE_T4412R", "ID_TITLE"},
    _res_def{0, "IDD_DLG_SETSLEEPMODE_QE_T4412R", "ID_FONT"},
    ROW(IDC_STATIC_SLEEP_MODE), ROW(IDC_CHECK_SETSLEEP), ROW(IDC_STATIC_WAITTIME),
    ROW(IDC_EDIT_WAITINGTIME_MIN), ROW(IDC_SPIN_WAITINGTIME_MIN), ROW(IDC_STATIC_MINUTES),
    ROW(IDC_STATIC_POWER_OFF), ROW(IDC_CHECK_POWER_OFF), ROW(IDC_STATIC_WAITTIME_POFF),
    ROW(IDC_EDIT_WAITINGTIME_POFF_HOUR), ROW(IDC_SPIN_WAITINGTIME_POFF_HOUR), ROW(IDC_STATIC_HOUR_POFF),
    ROW(IDC_EDIT_WAITINGTIME_POFF_MIN), ROW(IDC_SPIN_WAITINGTIME_POFF_MIN), ROW(IDC_STATIC_MINUTES_POFF),
    ROW(IDOK), ROW(IDCANCEL),
};
#undef ROW
const int CDlgSleepModeQeT4412R::kTextCount = static_cast<int>(std::size(kTexts));

// The edit fields have no handlers, so typed values stay in the controls until the next saving
// exchange.
const MessageMap<CDlgSleepModeQeT4412R> CDlgSleepModeQeT4412R::kMessages = {
    ON_BN_CLICKED(IDC_CHECK_SETSLEEP, &CDlgSleepModeQeT4412R::OnCheckSetsleep),
    ON_BN_CLICKED(IDC_CHECK_POWER_OFF, &CDlgSleepModeQeT4412R::OnCheckPowerOff),
};
const MessageMapBase* CDlgSleepModeQeT4412R::GetMessageMap() const { return &kMessages; }

CDlgSleepModeQeT4412R::CDlgSleepModeQeT4412R(CWnd* parent) : CDialog(kTemplate, parent) {}

// Must run before anything asks LongFlag, which only reads the stored choice and does not work it
// out again. A null scanner is accepted and means plain minutes.
void CDlgSleepModeQeT4412R::SetScanner(CScannerInfo* scanner) {
    m_pScanner = scanner;
    if (scanner != nullptr) scanner->powerOffChoice = LongPowerOffQeT4412R(*scanner) ? 1 : 0;
}

bool CDlgSleepModeQeT4412R::LongFlag() const { return m_pScanner != nullptr && m_pScanner->powerOffChoice != 0; }

void CDlgSleepModeQeT4412R::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, static_cast<int>(IDC_SPIN_WAITINGTIME_MIN), m_spinSleep);
    DDX_Control(dx, static_cast<int>(IDC_SPIN_WAITINGTIME_POFF_HOUR), m_spinHours);
    DDX_Control(dx, static_cast<int>(IDC_SPIN_WAITINGTIME_POFF_MIN), m_spinMinutes);
    CResIni& ini = AppIni();
    ini.DDX_Check(dx, static_cast<int>(IDC_CHECK_SETSLEEP), m_bSleepDisable);
    ini.DDX_Check(dx, static_cast<int>(IDC_CHECK_POWER_OFF), m_bPowerOffDisable);
    ini.DDX_Text(dx, static_cast<int>(IDC_EDIT_WAITINGTIME_MIN), m_nSleepMinutes);
    // The range is fixed here and needs no query to the scanner. It also applies with the sleep
    // box ticked, so the greyed field must hold a valid number.
    if (dx->m_bSaveAndValidate) ini.DDV_MinMaxInt(dx, m_nSleepMinutes, kUpToAnHour.lower, kUpToAnHour.upper);
    ini.DDX_Text(dx, static_cast<int>(IDC_EDIT_WAITINGTIME_POFF_HOUR), m_nPowerOffHours);
    if (dx->m_bSaveAndValidate) ini.DDV_MinMaxInt(dx, m_nPowerOffHours, 0, kMaxPowerOffHours);
    ini.DDX_Text(dx, static_cast<int>(IDC_EDIT_WAITINGTIME_POFF_MIN), m_nPowerOffMinutes);
    // The check runs whether or not the power-off box is ticked, so the default that
    // OnCheckPowerOff writes has to pass it too.
    if (dx->m_bSaveAndValidate) {
        const bool longFlag = LongFlag();
        // The range depends on the minutes themselves as well as on the hours, so both must have
        // been read by now. Without the long flag the hours count as 0, whatever their field
        // holds.
        const MinuteRange minutes =
            PowerOffMinutesQeT4412R(longFlag, longFlag ? m_nPowerOffHours : 0, m_nPowerOffMinutes);
        ini.DDV_MinMaxInt(dx, m_nPowerOffMinutes, minutes.lower, minutes.upper);
    }
}

// The base call runs the first exchange, which attaches the spin members; setting their ranges
// earlier would have no window to act on.
BOOL CDlgSleepModeQeT4412R::OnInitDialog() {
    CDialog::OnInitDialog();
    CResIni& ini = AppIni();
    // The font comes first because the title and the control texts are set with it.
    const int fontFlag = ini.GetDlgFont(kTexts[1], &m_font);
    ini.SetDlgMain(kTexts[0], &m_font, fontFlag, this);
    for (int i = 2; i < kTextCount; ++i) ini.SetDlgCtrl(kTexts[i], &m_font, fontFlag, this);

    const int code = m_pScanner != nullptr ? m_pScanner->modelCode : 0;
    OfferSleepDisable(*this, SleepDisableShown(code, m_pSettings, m_bFactorySwitch), m_bSleepDisable);
    m_spinSleep.SetRange32(kUpToAnHour.lower, kUpToAnHour.upper);
    m_spinHours.SetRange32(0, kMaxPowerOffHours);
    // Split time leaves at most 59 minutes beside the hours: 75 minutes is 1 and 15. As plain
    // minutes the field takes the full kUpToAnHour range instead.
    if (LongFlag())
        m_spinMinutes.SetRange32(0, 59);
    else
        m_spinMinutes.SetRange32(kUpToAnHour.lower, kUpToAnHour.upper);
    // No box has been clicked yet, so this first call uses the Disable flags as the opener set
    // them.
    EnableTimeRows();
    const bool powerOff = m_pScanner != nullptr && m_pScanner->PowerOffSupport != 0;
    const bool standby = m_pScanner != nullptr && m_pScanner->StandbySupport != 0;
    LayoutHourMinutePowerOff(*this, kTemplate, powerOff, standby, LongFlag());
    return TRUE;
}

// Reads the stored flags, so both click handlers set theirs before calling it.
void CDlgSleepModeQeT4412R::EnableTimeRows() {
    EnableAll(*this, {IDC_STATIC_WAITTIME, IDC_EDIT_WAITINGTIME_MIN, IDC_SPIN_WAITINGTIME_MIN, IDC_STATIC_MINUTES},
              m_bSleepDisable == 0);
    // The early return is possible because the power-off rows come last; a row group added later
    // that does not depend on them belongs above it.
    if (m_pScanner == nullptr || (m_pScanner->PowerOffSupport == 0 && m_pScanner->StandbySupport == 0)) return;
    EnableHourMinutePowerOff(*this, m_bPowerOffDisable == 0, LongFlag());
}

// The boxes show their defaults at once: the other fields are not read.
void CDlgSleepModeQeT4412R::OnCheckSetsleep() {
    m_bSleepDisable = IsDlgButtonChecked(static_cast<int>(IDC_CHECK_SETSLEEP)) != 0 ? 1 : 0;
    // Only this one field is written, so a half-typed power-off time stays as it is and is not
    // checked by the click. Unticking leaves the shown minutes in place.
    if (m_bSleepDisable != 0)
        SetDlgItemInt(static_cast<int>(IDC_EDIT_WAITINGTIME_MIN), static_cast<UINT>(kDefaultSleepMinutes));
    EnableTimeRows();
}

// Like the sleep box, this does no exchange: m_nPowerOffHours and m_nPowerOffMinutes still hold
// the old time after the click.
void CDlgSleepModeQeT4412R::OnCheckPowerOff() {
    m_bPowerOffDisable = IsDlgButtonChecked(static_cast<int>(IDC_CHECK_POWER_OFF)) != 0 ? 1 : 0;
    if (m_bPowerOffDisable != 0) {
        // Hours are set to 0 and the whole default goes into the minutes, with or without the long
        // flag. As nothing is divided here, the default must stay below 60 to suit the split
        // display.
        SetDlgItemInt(static_cast<int>(IDC_EDIT_WAITINGTIME_POFF_HOUR), 0);
        SetDlgItemInt(static_cast<int>(IDC_EDIT_WAITINGTIME_POFF_MIN), static_cast<UINT>(kDefaultPowerOffMinutes));
    }
    EnableTimeRows();
}
