/*
 * Runs the sleep dialog that shows the power-off time either as hours plus minutes or as plain
 * minutes. SetScanner comes first: it stores that choice in the scanner's powerOffChoice, and
 * LongFlag reads it back for the spin ranges, the enabled rows, the layout and the range checks.
 * OnInitDialog sets texts and ranges, then enables and places the rows from the members the opener
 * filled. A click on a Disable box reads the fields into the members, puts in a default when
 * ticked, writes them back and enables the rows anew. DoDataExchange carries values both ways and
 * checks ranges only on the way in.
 */
#include "dialogs/settings/CDlgSleepMode72.h"

#include <iterator>

#include "device/model/SleepModeLimits.h"
#include "dialogs/settings/SettingsResource.h"
#include "dialogs/settings/SleepModeLayout.h"
#include "platform/ui/DataExchange.h"

using namespace sleep_mode;

namespace {

// UDS_AUTOBUDDY pairs a spin with the control created just before it, and UDS_SETBUDDYINT writes
// the position there. Each Spin row in the template must therefore directly follow its Edit row.
constexpr DWORD kSpinStyle = UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_AUTOBUDDY | UDS_ARROWKEYS;
// ES_NUMBER only limits typing to digits; the allowed range is enforced in DoDataExchange.
constexpr DWORD kEditStyle = ES_NUMBER | WS_TABSTOP;

}  // namespace

// The access keys D, W, I, T, M, S and E are all different; a new label needs a free letter. The
// key of a static label moves the focus to the next control that can take it, so each label stands
// right before its edit field.
const DialogTemplate CDlgSleepMode72::kTemplate = {
    "IDD_DLG_SETSLEEPMODE_72H", IDD_DLG_SETSLEEPMODE_72H, 234, 214, "Sleep Mode", {"MS Shell Dlg", 8},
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
        {IDC_STATIC_FLATBED, DlgCtl::GroupBox, "Flatbed Sleep", 7, 103, 220, 30},
        {IDC_STATIC_WAITTIME3, DlgCtl::Static, "Waiting Ti&me:", 14, 117, 54, 8},
        {IDC_EDIT_WAITINGTIME2, DlgCtl::Edit, "", 70, 115, 30, 12, kEditStyle},
        {IDC_SPIN_WAITINGTIME2, DlgCtl::Spin, "", 100, 115, 10, 12, kSpinStyle},
        {IDC_STATIC_MINUTES4, DlgCtl::Static, "min.", 113, 117, 22, 8},
        {IDC_STATIC_FLATBED_POWER_OFF, DlgCtl::GroupBox, "Flatbed Power Off", 7, 137, 220, 44},
        {IDC_CHECK_FLATBED_POWER_OFF, DlgCtl::CheckBox, "Di&sable", 14, 148, 80, 10, WS_TABSTOP},
        {IDC_STATIC_WAITTIME_FLATBED_POFF2, DlgCtl::Static, "Waiting Tim&e:", 14, 163, 54, 8},
        {IDC_EDIT_WAITINGTIME_FLATBED_POFF, DlgCtl::Edit, "", 70, 161, 30, 12, kEditStyle},
        {IDC_SPIN_WAITINGTIME_FLATBED_POFF, DlgCtl::Spin, "", 100, 161, 10, 12, kSpinStyle},
        {IDC_STATIC_MINUTES_FLATBED_POFF2, DlgCtl::Static, "min.", 113, 163, 22, 8},
        {IDOK, DlgCtl::PushButton, "OK", 118, 193, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
        {IDCANCEL, DlgCtl::PushButton, "Cancel", 177, 193, 50, 14, WS_TABSTOP},
    }};

// #id turns the constant's name itself into the text key, so renaming a constant also changes the
// key its text is looked up by.
#define ROW(id) _res_def{id, "IDD_DLG_SETSLEEPMODE_72H", #id}
// The first two rows are used by position: 0 is the title and 1 the font, and OnInitDialog loops
// over the controls from 2. New controls go after them.
const _res_def CDlgSleepMode72::kTexts[] = {
    _res_def{0, "IDD_DLG_SETSLEEPMODE_72H", "ID_TITLE"},
    _res_def{0, "IDD_DLG_SETSLEEPMODE_72H", "ID_FONT"},
    ROW(IDC_STATIC_SLEEP_MODE), ROW(IDC_CHECK_SETSLEEP), ROW(IDC_STATIC_WAITTIME),
    ROW(IDC_EDIT_WAITINGTIME_MIN), ROW(IDC_SPIN_WAITINGTIME_MIN), ROW(IDC_STATIC_MINUTES),
    ROW(IDC_STATIC_POWER_OFF), ROW(IDC_CHECK_POWER_OFF), ROW(IDC_STATIC_WAITTIME_POFF),
    ROW(IDC_EDIT_WAITINGTIME_POFF_HOUR), ROW(IDC_SPIN_WAITINGTIME_POFF_HOUR), ROW(IDC_STATIC_HOUR_POFF),
    ROW(IDC_EDIT_WAITINGTIME_POFF_MIN), ROW(IDC_SPIN_WAITINGTIME_POFF_MIN), ROW(IDC_STATIC_MINUTES_POFF),
    ROW(IDC_STATIC_FLATBED), ROW(IDC_STATIC_WAITTIME3), ROW(IDC_EDIT_WAITINGTIME2),
    ROW(IDC_SPIN_WAITINGTIME2), ROW(IDC_STATIC_MINUTES4), ROW(IDC_STATIC_FLATBED_POWER_OFF),
    ROW(IDC_CHECK_FLATBED_POWER_OFF), ROW(IDC_STATIC_WAITTIME_FLATBED_POFF2),
    ROW(IDC_EDIT_WAITINGTIME_FLATBED_POFF), ROW(IDC_SPIN_WAITINGTIME_FLATBED_POFF),
    ROW(IDC_STATIC_MINUTES_FLATBED_POFF2), ROW(IDOK), ROW(IDCANCEL),
};
#undef ROW
// The header declares kTexts without a size, so the count can only be taken here, after the full
// array.
const int CDlgSleepMode72::kTextCount = static_cast<int>(std::size(kTexts));

const MessageMap<CDlgSleepMode72> CDlgSleepMode72::kMessages = {
    ON_BN_CLICKED(IDC_CHECK_SETSLEEP, &CDlgSleepMode72::OnCheckSetsleep),
    ON_BN_CLICKED(IDC_CHECK_POWER_OFF, &CDlgSleepMode72::OnCheckPowerOff),
    ON_BN_CLICKED(IDC_CHECK_FLATBED_POWER_OFF, &CDlgSleepMode72::OnCheckFlatbedPowerOff),
};
const MessageMapBase* CDlgSleepMode72::GetMessageMap() const { return &kMessages; }

CDlgSleepMode72::CDlgSleepMode72(CWnd* parent) : CDialog(kTemplate, parent) {}

// The choice is kept in the scanner object, not in the dialog, so whoever holds the same object
// sees it. Setting m_pScanner directly would leave powerOffChoice as it was. With null, LongFlag
// stays false and the time is plain minutes.
void CDlgSleepMode72::SetScanner(CScannerInfo* scanner) {
    m_pScanner = scanner;
    if (scanner != nullptr) scanner->powerOffChoice = LongPowerOff72(*scanner) ? 1 : 0;
}

bool CDlgSleepMode72::LongFlag() const { return m_pScanner != nullptr && m_pScanner->powerOffChoice != 0; }
int CDlgSleepMode72::ModelCode() const { return m_pScanner != nullptr ? m_pScanner->modelCode : 0; }

// The order matters when saving: the boxes come before the times because their state decides which
// checks run, and the hours come before the minutes because the minute range depends on them.
void CDlgSleepMode72::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, static_cast<int>(IDC_SPIN_WAITINGTIME_MIN), m_spinSleep);
    DDX_Control(dx, static_cast<int>(IDC_SPIN_WAITINGTIME_POFF_HOUR), m_spinHours);
    DDX_Control(dx, static_cast<int>(IDC_SPIN_WAITINGTIME_POFF_MIN), m_spinMinutes);
    DDX_Control(dx, static_cast<int>(IDC_SPIN_WAITINGTIME2), m_spinFlatbedSleep);
    DDX_Control(dx, static_cast<int>(IDC_SPIN_WAITINGTIME_FLATBED_POFF), m_spinFlatbedPowerOff);
    CResIni& ini = AppIni();
    ini.DDX_Check(dx, static_cast<int>(IDC_CHECK_SETSLEEP), m_bSleepDisable);
    ini.DDX_Check(dx, static_cast<int>(IDC_CHECK_POWER_OFF), m_bPowerOffDisable);
    ini.DDX_Check(dx, static_cast<int>(IDC_CHECK_FLATBED_POWER_OFF), m_bFlatbedPowerOffDisable);

    const int code = ModelCode();
    const bool longFlag = LongFlag();
    ini.DDX_Text(dx, static_cast<int>(IDC_EDIT_WAITINGTIME_MIN), m_nSleepMinutes);
    if (dx->m_bSaveAndValidate) {
        // The range is asked again at each check: the scanner may have
        // changed it since the dialog opened.
        const int kind = longFlag && SleepCapFollowsQuery72(code) ? QuerySleepRangeKind(*m_pScanner) : 1;
        // LongFlag is true only when there is a scanner, so the query above never goes through a
        // null pointer. Without the long flag, or for a code whose cap does not follow the query,
        // kind is 1.
        const MinuteRange sleep = Sleep72(code, longFlag, kind);
        // Checked even when sleep is disabled, so the greyed field must still hold a value in
        // range.
        ini.DDV_MinMaxInt(dx, m_nSleepMinutes, sleep.lower, sleep.upper);
    }
    ini.DDX_Text(dx, static_cast<int>(IDC_EDIT_WAITINGTIME_POFF_HOUR), m_nPowerOffHours);
    if (dx->m_bSaveAndValidate) ini.DDV_MinMaxInt(dx, m_nPowerOffHours, 0, kMaxPowerOffHours);
    ini.DDX_Text(dx, static_cast<int>(IDC_EDIT_WAITINGTIME_POFF_MIN), m_nPowerOffMinutes);
    // With the box ticked the minutes are not checked, because OnCheckPowerOff has put in the
    // model's own value for the disabled state.
    if (dx->m_bSaveAndValidate && m_bPowerOffDisable == 0) {
        const int minMinute =
            ClampPowerOffMinMinute(m_pSettings != nullptr ? m_pSettings->PowerOffMinMinute : 15);
        // The limits follow the hours read just above: 2 hours with the long flag passes 2.
        // Without the flag 0 is passed whatever the hours member holds, since the minutes are then
        // the whole time.
        const MinuteRange minutes = PowerOffMinutes72(code, longFlag, longFlag ? m_nPowerOffHours : 0, minMinute);
        ini.DDV_MinMaxInt(dx, m_nPowerOffMinutes, minutes.lower, minutes.upper);
    }
    ini.DDX_Text(dx, static_cast<int>(IDC_EDIT_WAITINGTIME2), m_nFlatbedSleepMinutes);
    // This check does not ask whether a flatbed unit is connected, so the opener's value has to
    // fit the range in either case.
    if (dx->m_bSaveAndValidate) ini.DDV_MinMaxInt(dx, m_nFlatbedSleepMinutes, kUpToAnHour.lower, kUpToAnHour.upper);
    ini.DDX_Text(dx, static_cast<int>(IDC_EDIT_WAITINGTIME_FLATBED_POFF), m_nFlatbedPowerOffMinutes);
    if (dx->m_bSaveAndValidate && m_bFlatbedPowerOffDisable == 0)
        ini.DDV_MinMaxInt(dx, m_nFlatbedPowerOffMinutes, kUpToAnHour.lower, kUpToAnHour.upper);
}

// The base call comes first: its initial exchange attaches the spin members to their windows,
// which SetRange32 below needs.
BOOL CDlgSleepMode72::OnInitDialog() {
    CDialog::OnInitDialog();
    CResIni& ini = AppIni();
    // The font is made before any text is set, as the title and every control receive it. It is a
    // member because windows do not own the font they are given, so it must live as long as they
    // do.
    const int fontFlag = ini.GetDlgFont(kTexts[1], &m_font);
    ini.SetDlgMain(kTexts[0], &m_font, fontFlag, this);
    for (int i = 2; i < kTextCount; ++i) ini.SetDlgCtrl(kTexts[i], &m_font, fontFlag, this);

    const int code = ModelCode();
    // Only the frame goes here; the rows inside it are handed to LayoutFlatbedRows together with
    // the model code.
    if (code == kFlatbedOnlyModel) HideAndDisable(*this, {IDC_STATIC_SLEEP_MODE});
    OfferSleepDisable(*this, SleepDisableShown(code, m_pSettings, m_bFactorySwitch), m_bSleepDisable);

    const int kind = SleepCapFollowsQuery72(code) && m_pScanner != nullptr ? QuerySleepRangeKind(*m_pScanner) : 1;
    // This limits the arrows only. Typed minutes are judged by Sleep72 on saving, which also takes
    // the long flag, so a change to one range needs a look at the other.
    const MinuteRange sleep = Sleep72Spin(code, kind);
    m_spinSleep.SetRange32(sleep.lower, sleep.upper);
    m_spinHours.SetRange32(0, kMaxPowerOffHours);
    // With the long flag the minutes are what is left over after full hours, so 90 minutes reads 1
    // and 30 and 59 is the highest. Without it the field holds the whole time, and an hour is
    // entered as 60.
    if (LongFlag())
        m_spinMinutes.SetRange32(0, 59);
    else
        m_spinMinutes.SetRange32(1, 60);
    m_spinFlatbedSleep.SetRange32(kUpToAnHour.lower, kUpToAnHour.upper);
    m_spinFlatbedPowerOff.SetRange32(kUpToAnHour.lower, kUpToAnHour.upper);

    EnableTimeRows();
    const bool powerOff = m_pScanner != nullptr && m_pScanner->PowerOffSupport != 0;
    const bool standby = m_pScanner != nullptr && m_pScanner->StandbySupport != 0;
    LayoutHourMinutePowerOff(*this, kTemplate, powerOff, standby, LongFlag());
    // The two flatbed inputs are read only here, so setting them after the dialog has opened has
    // no effect.
    LayoutFlatbedRows(m_bFlatbedConnected != 0, m_bFlatbedPowerOffPresent != 0);
    return TRUE;
}

// Works from the members, not from the boxes, so a click handler must store the new state before
// calling it. The flatbed sleep row is left alone, as it has no Disable box.
void CDlgSleepMode72::EnableTimeRows() {
    EnableAll(*this, {IDC_STATIC_WAITTIME, IDC_EDIT_WAITINGTIME_MIN, IDC_SPIN_WAITINGTIME_MIN, IDC_STATIC_MINUTES},
              m_bSleepDisable == 0);
    const bool hasPowerOff =
        m_pScanner != nullptr && (m_pScanner->PowerOffSupport != 0 || m_pScanner->StandbySupport != 0);
    // Without power-off and standby support these rows keep their state; the flatbed rows below
    // are still handled.
    if (hasPowerOff) EnableHourMinutePowerOff(*this, m_bPowerOffDisable == 0, LongFlag());
    EnableAll(*this,
              {IDC_STATIC_WAITTIME_FLATBED_POFF2, IDC_EDIT_WAITINGTIME_FLATBED_POFF,
               IDC_SPIN_WAITINGTIME_FLATBED_POFF, IDC_STATIC_MINUTES_FLATBED_POFF2},
              m_bFlatbedPowerOffDisable == 0);
}

void CDlgSleepMode72::LayoutFlatbedRows(bool connected, bool powerOffPresent) {
    // The three groups go by position: flatbed sleep, flatbed power-off, then the main sleep rows
    // without their frame.
    const FlatbedRows rows{
        {IDC_STATIC_FLATBED, IDC_STATIC_WAITTIME3, IDC_EDIT_WAITINGTIME2, IDC_SPIN_WAITINGTIME2, IDC_STATIC_MINUTES4},
        {IDC_STATIC_FLATBED_POWER_OFF, IDC_CHECK_FLATBED_POWER_OFF, IDC_STATIC_WAITTIME_FLATBED_POFF2,
         IDC_EDIT_WAITINGTIME_FLATBED_POFF, IDC_SPIN_WAITINGTIME_FLATBED_POFF, IDC_STATIC_MINUTES_FLATBED_POFF2},
        {IDC_CHECK_SETSLEEP, IDC_STATIC_WAITTIME, IDC_EDIT_WAITINGTIME_MIN, IDC_SPIN_WAITINGTIME_MIN,
         IDC_STATIC_MINUTES}};
    // The namespace must be spelled out: inside the class the plain name finds this two-argument
    // member and hides the helper.
    sleep_mode::LayoutFlatbedRows(*this, kTemplate, rows, ModelCode(), connected, powerOffPresent);
}

// All fields are read first because the later UpdateData(FALSE) rewrites all of them: a 20 just
// typed as flatbed sleep time would otherwise be replaced by the older member value.
void CDlgSleepMode72::OnCheckSetsleep() {
    UpdateData(TRUE);
    if (IsDlgButtonChecked(static_cast<int>(IDC_CHECK_SETSLEEP)) != 0) {
        m_bSleepDisable = 1;
        m_nSleepMinutes = kDefaultSleepMinutes;
        UpdateData(FALSE);
    } else {
        // Nothing is written back, so the field keeps the minutes it shows.
        m_bSleepDisable = 0;
    }
    EnableTimeRows();
}

void CDlgSleepMode72::OnCheckPowerOff() {
    UpdateData(TRUE);
    if (IsDlgButtonChecked(static_cast<int>(IDC_CHECK_POWER_OFF)) != 0) {
        m_bPowerOffDisable = 1;
        // Unlike the other two boxes, the value for the disabled state depends on the model.
        const int minutes = PowerOffDisabledMinutes72(ModelCode());
        // Shown as the dialog shows it: split only with the long flag.
        m_nPowerOffHours = LongFlag() ? minutes / 60 : 0;
        // For example, 240 minutes becomes 4 and 0 with the long flag, but 0 and 240 without it.
        m_nPowerOffMinutes = LongFlag() ? minutes % 60 : minutes;
        UpdateData(FALSE);
    } else {
        m_bPowerOffDisable = 0;
    }
    EnableTimeRows();
}

void CDlgSleepMode72::OnCheckFlatbedPowerOff() {
    UpdateData(TRUE);
    if (IsDlgButtonChecked(static_cast<int>(IDC_CHECK_FLATBED_POWER_OFF)) != 0) {
        m_bFlatbedPowerOffDisable = 1;
        m_nFlatbedPowerOffMinutes = kDefaultPowerOffMinutes;
        UpdateData(FALSE);
    } else {
        m_bFlatbedPowerOffDisable = 0;
    }
    EnableTimeRows();
}

// The box state is stored before the base call, because that call runs the checking exchange and
// closes the dialog only if it succeeds.
void CDlgSleepMode72::OnOK() {
    // The power-off box decides whether its minutes are checked.
    m_bPowerOffDisable = IsDlgButtonChecked(static_cast<int>(IDC_CHECK_POWER_OFF)) != 0 ? 1 : 0;
    CDialog::OnOK();
}
