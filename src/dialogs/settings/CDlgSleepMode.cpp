/*
 * Edits up to four waiting times, sleep and power-off for the scanner and for its flatbed, three
 * of them with a Disable box. OnInitDialog sets the arrow ranges, greys the times whose box is
 * checked, then lays out the groups by what the scanner and flatbed offer. A click on a box reads
 * the whole dialog through DoDataExchange and lets EnableTimeRows follow the members, with
 * ResetWhenUnreadable handling a time out of range. The scanner pointer, the settings and the
 * flatbed flags are used but not set here, so they must be in place before the dialog opens.
 */
#include "dialogs/settings/CDlgSleepMode.h"

#include <iterator>

#include "device/model/SleepModeLimits.h"
#include "dialogs/settings/SettingsResource.h"
#include "dialogs/settings/SleepModeLayout.h"
#include "platform/ui/DataExchange.h"
#include "resources/StringIds.h"

using namespace sleep_mode;

namespace {

// UDS_AUTOBUDDY ties a spin to the control created just before it, so in the template each spin
// must directly follow its edit. UDS_SETBUDDYINT then lets the arrows write the number into that
// edit, with no handler here.
constexpr DWORD kSpinStyle = UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_AUTOBUDDY | UDS_ARROWKEYS;
constexpr DWORD kEditStyle = ES_NUMBER | WS_TABSTOP;

}  // namespace

// The full layout with all four groups; groups are taken away only at run time, and the layout
// helpers are handed this same table to do it.
const DialogTemplate CDlgSleepMode::kTemplate = {
    "IDD_DLG_SETSLEEPMODE", IDD_DLG_SETSLEEPMODE, 160, 216, "Sleep Mode", {"MS Shell Dlg", 8},
    {
        {IDC_STATIC_SLEEP_MODE, DlgCtl::GroupBox, "Sleep", 7, 7, 146, 44},
        {IDC_CHECK_SETSLEEP, DlgCtl::CheckBox, "&Disable", 14, 18, 80, 10, WS_TABSTOP},
        {IDC_STATIC_WAITTIME, DlgCtl::Static, "&Waiting Time:", 14, 33, 54, 8},
        {IDC_EDIT_WAITINGTIME, DlgCtl::Edit, "", 72, 31, 30, 12, kEditStyle},
        {IDC_SPIN_WAITINGTIME, DlgCtl::Spin, "", 102, 31, 10, 12, kSpinStyle},
        {IDC_STATIC_MINUTES, DlgCtl::Static, "min.", 115, 33, 30, 8},
        {IDC_STATIC_POWER_OFF, DlgCtl::GroupBox, "Power Off", 7, 55, 146, 44},
        {IDC_CHECK_POWER_OFF, DlgCtl::CheckBox, "D&isable", 14, 66, 80, 10, WS_TABSTOP},
        {IDC_STATIC_WAITTIME_POFF, DlgCtl::Static, "Wai&ting Time:", 14, 81, 54, 8},
        {IDC_EDIT_WAITINGTIME_POFF, DlgCtl::Edit, "", 72, 79, 30, 12, kEditStyle},
        {IDC_SPIN_WAITINGTIME_POFF, DlgCtl::Spin, "", 102, 79, 10, 12, kSpinStyle},
        {IDC_STATIC_MINUTES_POFF, DlgCtl::Static, "min.", 115, 81, 30, 8},
        {IDC_STATIC_FLATBED, DlgCtl::GroupBox, "Flatbed Sleep", 7, 103, 146, 30},
        {IDC_STATIC_WAITTIME2, DlgCtl::Static, "Waiting Ti&me:", 14, 117, 54, 8},
        {IDC_EDIT_WAITINGTIME2, DlgCtl::Edit, "", 72, 115, 30, 12, kEditStyle},
        {IDC_SPIN_WAITINGTIME2, DlgCtl::Spin, "", 102, 115, 10, 12, kSpinStyle},
        {IDC_STATIC_MINUTES2, DlgCtl::Static, "min.", 115, 117, 30, 8},
        {IDC_STATIC_FLATBED_POWER_OFF, DlgCtl::GroupBox, "Flatbed Power Off", 7, 137, 146, 44},
        {IDC_CHECK_FLATBED_POWER_OFF, DlgCtl::CheckBox, "Di&sable", 14, 148, 80, 10, WS_TABSTOP},
        {IDC_STATIC_WAITTIME_FLATBED_POFF, DlgCtl::Static, "Waiting Tim&e:", 14, 163, 54, 8},
        {IDC_EDIT_WAITINGTIME_FLATBED_POFF, DlgCtl::Edit, "", 72, 161, 30, 12, kEditStyle},
        {IDC_SPIN_WAITINGTIME_FLATBED_POFF, DlgCtl::Spin, "", 102, 161, 10, 12, kSpinStyle},
        {IDC_STATIC_MINUTES_FLATBED_POFF, DlgCtl::Static, "min.", 115, 163, 30, 8},
        {IDOK, DlgCtl::PushButton, "OK", 44, 195, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
        {IDCANCEL, DlgCtl::PushButton, "Cancel", 103, 195, 50, 14, WS_TABSTOP},
    }};

#define ROW(id) _res_def{id, "IDD_DLG_SETSLEEPMODE", #id}
// Rows 0 and 1 are the title and the font and are used by index; from row 2 on each row names a
// control, which the loop in OnInitDialog relies on.
const _res_def CDlgSleepMode::kTexts[] = {
    _res_def{0, "IDD_DLG_SETSLEEPMODE", "ID_TITLE"},
    _res_def{0, "IDD_DLG_SETSLEEPMODE", "ID_FONT"},
    ROW(IDC_STATIC_SLEEP_MODE), ROW(IDC_CHECK_SETSLEEP), ROW(IDC_STATIC_WAITTIME),
    ROW(IDC_EDIT_WAITINGTIME), ROW(IDC_SPIN_WAITINGTIME), ROW(IDC_STATIC_MINUTES),
    ROW(IDC_STATIC_POWER_OFF), ROW(IDC_CHECK_POWER_OFF), ROW(IDC_STATIC_WAITTIME_POFF),
    ROW(IDC_EDIT_WAITINGTIME_POFF), ROW(IDC_SPIN_WAITINGTIME_POFF), ROW(IDC_STATIC_MINUTES_POFF),
    ROW(IDC_STATIC_FLATBED), ROW(IDC_STATIC_WAITTIME2), ROW(IDC_EDIT_WAITINGTIME2),
    ROW(IDC_SPIN_WAITINGTIME2), ROW(IDC_STATIC_MINUTES2), ROW(IDC_STATIC_FLATBED_POWER_OFF),
    ROW(IDC_CHECK_FLATBED_POWER_OFF), ROW(IDC_STATIC_WAITTIME_FLATBED_POFF),
    ROW(IDC_EDIT_WAITINGTIME_FLATBED_POFF), ROW(IDC_SPIN_WAITINGTIME_FLATBED_POFF),
    ROW(IDC_STATIC_MINUTES_FLATBED_POFF), ROW(IDOK), ROW(IDCANCEL),
};
#undef ROW
const int CDlgSleepMode::kTextCount = static_cast<int>(std::size(kTexts));

const MessageMap<CDlgSleepMode> CDlgSleepMode::kMessages = {
    ON_BN_CLICKED(IDC_CHECK_SETSLEEP, &CDlgSleepMode::OnCheckSetsleep),
    ON_BN_CLICKED(IDC_CHECK_POWER_OFF, &CDlgSleepMode::OnCheckPowerOff),
    ON_BN_CLICKED(IDC_CHECK_FLATBED_POWER_OFF, &CDlgSleepMode::OnCheckFlatbedPowerOff),
};
const MessageMapBase* CDlgSleepMode::GetMessageMap() const { return &kMessages; }

CDlgSleepMode::CDlgSleepMode(CWnd* parent) : CDialog(kTemplate, parent) {}

int CDlgSleepMode::ModelCode() const { return m_pScanner != nullptr ? m_pScanner->modelCode : 0; }

// Each range check directly follows the exchange of its own field and runs only when the dialog is
// read, so the opener's values are not checked when they are first shown.
void CDlgSleepMode::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, static_cast<int>(IDC_SPIN_WAITINGTIME), m_spinSleep);
    DDX_Control(dx, static_cast<int>(IDC_SPIN_WAITINGTIME_POFF), m_spinPowerOff);
    DDX_Control(dx, static_cast<int>(IDC_SPIN_WAITINGTIME2), m_spinFlatbedSleep);
    DDX_Control(dx, static_cast<int>(IDC_SPIN_WAITINGTIME_FLATBED_POFF), m_spinFlatbedPowerOff);
    CResIni& ini = AppIni();
    ini.DDX_Check(dx, static_cast<int>(IDC_CHECK_SETSLEEP), m_bSleepDisable);
    ini.DDX_Check(dx, static_cast<int>(IDC_CHECK_POWER_OFF), m_bPowerOffDisable);
    ini.DDX_Check(dx, static_cast<int>(IDC_CHECK_FLATBED_POWER_OFF), m_bFlatbedPowerOffDisable);
    const int code = ModelCode();
    ini.DDX_Text(dx, static_cast<int>(IDC_EDIT_WAITINGTIME), m_nSleepMinutes);
    if (dx->m_bSaveAndValidate) {
        // On some models the cap depends on the scanner's answer, so the scanner is queried at
        // each read of the dialog, box clicks included. Other models, or no scanner, use kind 1.
        const int kind = SleepCapFollowsQuery(code) && m_pScanner != nullptr ? QuerySleepRangeKind(*m_pScanner) : 1;
        const MinuteRange sleep = SleepPlain(code, kind);
        ini.DDV_MinMaxInt(dx, m_nSleepMinutes, sleep.lower, sleep.upper);
    }
    ini.DDX_Text(dx, static_cast<int>(IDC_EDIT_WAITINGTIME_POFF), m_nPowerOffMinutes);
    if (dx->m_bSaveAndValidate) ini.DDV_MinMaxInt(dx, m_nPowerOffMinutes, kUpToAnHour.lower, kUpToAnHour.upper);
    // The flatbed unit keeps up to an hour on every model, though its spin
    // runs as far as the scanner's own on the 240-minute models.
    ini.DDX_Text(dx, static_cast<int>(IDC_EDIT_WAITINGTIME2), m_nFlatbedSleepMinutes);
    if (dx->m_bSaveAndValidate) ini.DDV_MinMaxInt(dx, m_nFlatbedSleepMinutes, kUpToAnHour.lower, kUpToAnHour.upper);
    ini.DDX_Text(dx, static_cast<int>(IDC_EDIT_WAITINGTIME_FLATBED_POFF), m_nFlatbedPowerOffMinutes);
    if (dx->m_bSaveAndValidate) ini.DDV_MinMaxInt(dx, m_nFlatbedPowerOffMinutes, kUpToAnHour.lower, kUpToAnHour.upper);
}

BOOL CDlgSleepMode::OnInitDialog() {
    CDialog::OnInitDialog();
    CResIni& ini = AppIni();
    const int fontFlag = ini.GetDlgFont(kTexts[1], &m_font);
    ini.SetDlgMain(kTexts[0], &m_font, fontFlag, this);
    for (int i = 2; i < kTextCount; ++i) ini.SetDlgCtrl(kTexts[i], &m_font, fontFlag, this);

    const int code = ModelCode();
    if (code == kFlatbedOnlyModel) HideAndDisable(*this, {IDC_STATIC_SLEEP_MODE});
    OfferSleepDisable(*this, SleepDisableShown(code, m_pSettings, m_bFactorySwitch), m_bSleepDisable);
    const MinuteRange sleep = SleepPlainSpin(code);
    m_spinSleep.SetRange32(sleep.lower, sleep.upper);
    m_spinPowerOff.SetRange32(kUpToAnHour.lower, kUpToAnHour.upper);
    m_spinFlatbedSleep.SetRange32(kUpToAnHour.lower, SleepCapFollowsQuery(code) ? sleep.upper : kUpToAnHour.upper);
    m_spinFlatbedPowerOff.SetRange32(kUpToAnHour.lower, kUpToAnHour.upper);

    // Runs before the layouts, so that what they hide or disable stays that way when the dialog
    // opens.
    EnableTimeRows();
    const bool powerOff = m_pScanner != nullptr && m_pScanner->PowerOffSupport != 0;
    const bool standby = m_pScanner != nullptr && m_pScanner->StandbySupport != 0;
    LayoutPowerOffRows(powerOff, standby);
    LayoutFlatbedRows(m_bFlatbedConnected != 0, m_bFlatbedPowerOffPresent != 0);
    return TRUE;
}

// Greys or enables the waiting time rows by the Disable members, not by the boxes themselves, so a
// caller must bring the members up to date first. The flatbed sleep row has no Disable box and is
// left alone.
void CDlgSleepMode::EnableTimeRows() {
    EnableAll(*this, {IDC_STATIC_WAITTIME, IDC_EDIT_WAITINGTIME, IDC_SPIN_WAITINGTIME, IDC_STATIC_MINUTES},
              m_bSleepDisable == 0);
    // Without this check a click on a Disable box would enable the power-off row again after
    // LayoutPowerOffRows had hidden and disabled it.
    if (m_pScanner != nullptr && (m_pScanner->PowerOffSupport != 0 || m_pScanner->StandbySupport != 0))
        EnableAll(*this,
                  {IDC_STATIC_WAITTIME_POFF, IDC_EDIT_WAITINGTIME_POFF, IDC_SPIN_WAITINGTIME_POFF,
                   IDC_STATIC_MINUTES_POFF},
                  m_bPowerOffDisable == 0);
    EnableAll(*this,
              {IDC_STATIC_WAITTIME_FLATBED_POFF, IDC_EDIT_WAITINGTIME_FLATBED_POFF, IDC_SPIN_WAITINGTIME_FLATBED_POFF,
               IDC_STATIC_MINUTES_FLATBED_POFF},
              m_bFlatbedPowerOffDisable == 0);
}

// One group serves both power-off and standby: a scanner with standby gets the standby caption,
// even if it supports power-off as well. With neither, the group is hidden and its space closed
// up.
void CDlgSleepMode::LayoutPowerOffRows(bool powerOffSupport, bool standbySupport) {
    if (standbySupport) SetDlgItemText(static_cast<int>(IDC_STATIC_POWER_OFF), AppIni().LoadStringEX(IDS_STANDBY));
    if (powerOffSupport || standbySupport) return;
    HideAndDisable(*this, {IDC_STATIC_POWER_OFF, IDC_CHECK_POWER_OFF, IDC_STATIC_WAITTIME_POFF,
                           IDC_EDIT_WAITINGTIME_POFF, IDC_SPIN_WAITINGTIME_POFF, IDC_STATIC_MINUTES_POFF});
    CloseGroup(*this, kTemplate, IDC_STATIC_POWER_OFF);
}

void CDlgSleepMode::LayoutFlatbedRows(bool connected, bool powerOffPresent) {
    // The three lists are the flatbed's sleep group, the flatbed's power-off group and the
    // scanner's own sleep controls without their frame.
    const FlatbedRows rows{
        {IDC_STATIC_FLATBED, IDC_STATIC_WAITTIME2, IDC_EDIT_WAITINGTIME2, IDC_SPIN_WAITINGTIME2, IDC_STATIC_MINUTES2},
        {IDC_STATIC_FLATBED_POWER_OFF, IDC_CHECK_FLATBED_POWER_OFF, IDC_STATIC_WAITTIME_FLATBED_POFF,
         IDC_EDIT_WAITINGTIME_FLATBED_POFF, IDC_SPIN_WAITINGTIME_FLATBED_POFF, IDC_STATIC_MINUTES_FLATBED_POFF},
        {IDC_CHECK_SETSLEEP, IDC_STATIC_WAITTIME, IDC_EDIT_WAITINGTIME, IDC_SPIN_WAITINGTIME, IDC_STATIC_MINUTES}};
    // The qualifier is needed: inside the class the plain name finds this two-argument member and
    // not the helper.
    sleep_mode::LayoutFlatbedRows(*this, kTemplate, rows, ModelCode(), connected, powerOffPresent);
}

// Follows a click on a Disable box. A read that succeeds updates the members, and only the rows
// need adjusting. When it fails, a clicked box that is now checked replaces its time with the
// default: with 90 minutes typed for power-off and the other times in range, checking that box
// stores kDefaultPowerOffMinutes, shows it and greys the row.
void CDlgSleepMode::ResetWhenUnreadable(UINT box, int& minutes, int value) {
    if (UpdateData(TRUE)) {
        EnableTimeRows();
        return;
    }
    // The read stopped at a field out of range: the boxes keep what the
    // user clicked, and a checked one brings its time back into range.
    m_bSleepDisable = IsDlgButtonChecked(static_cast<int>(IDC_CHECK_SETSLEEP)) != 0 ? 1 : 0;
    m_bPowerOffDisable = IsDlgButtonChecked(static_cast<int>(IDC_CHECK_POWER_OFF)) != 0 ? 1 : 0;
    m_bFlatbedPowerOffDisable = IsDlgButtonChecked(static_cast<int>(IDC_CHECK_FLATBED_POWER_OFF)) != 0 ? 1 : 0;
    // A box just unchecked keeps its time as typed, so the user can correct it in the row that is
    // enabled again.
    if (IsDlgButtonChecked(static_cast<int>(box)) != 0) {
        minutes = value;
        // This rewrites all fields from the members, so a time that comes after the failed one in
        // DoDataExchange, typed but not yet read, goes back to its earlier value.
        UpdateData(FALSE);
    }
    EnableTimeRows();
}

void CDlgSleepMode::OnCheckSetsleep() {
    ResetWhenUnreadable(IDC_CHECK_SETSLEEP, m_nSleepMinutes, kDefaultSleepMinutes);
}
void CDlgSleepMode::OnCheckPowerOff() {
    ResetWhenUnreadable(IDC_CHECK_POWER_OFF, m_nPowerOffMinutes, kDefaultPowerOffMinutes);
}
void CDlgSleepMode::OnCheckFlatbedPowerOff() {
    ResetWhenUnreadable(IDC_CHECK_FLATBED_POWER_OFF, m_nFlatbedPowerOffMinutes, kDefaultPowerOffMinutes);
}
