/*
 * Runs a small dialog of two radio groups, buzzer on or off and its volume, and leaves the choice
 * in m_nBuzzer and m_nVolume for the opener; no scanner command is sent from here. Opening loads
 * the texts and font, then shows the volume group only when m_pScanner is set and its model has a
 * volume. On those models the two click handlers enable or grey the group as the buzzer changes.
 * The opener therefore sets m_pScanner and both choices before the dialog opens.
 */
#include "dialogs/settings/CUDlgSetBuzzerSetting.h"

#include <iterator>

#include "device/model/SettingLimits.h"
#include "dialogs/settings/SettingsResource.h"
#include "platform/ui/DataExchange.h"

namespace {

// The volume group box and its buttons, shown, hidden, enabled together.
constexpr UINT kVolumeControls[] = {IDC_STATIC_VOLUME, IDC_RADIO_BUZZER_SMALL, IDC_RADIO_BUZZER_MIDDLE,
                                    IDC_RADIO_BUZZER_LARGE};

}  // namespace

// WS_GROUP splits the radio buttons into two sets, ON to OFF and Low to High, and OK starts a new
// group to end the second. The order within a set gives the index that DDX_Radio exchanges, so
// Middle, next after Low, is 1.
const DialogTemplate CUDlgSetBuzzerSetting::kTemplate = {
    "IDD_DLG_SET_BUZZER_SETTING", IDD_DLG_SET_BUZZER_SETTING, 150, 100, "Buzzer Setting", {"MS Shell Dlg", 8},
    {
        {IDC_STATIC_PAPER, DlgCtl::GroupBox, "&Buzzer Setting", 7, 7, 136, 30},
        {IDC_RADIO_BUZZER_ON, DlgCtl::RadioButton, "ON", 17, 20, 40, 10, WS_GROUP | WS_TABSTOP},
        {IDC_RADIO_BUZZER_OFF, DlgCtl::RadioButton, "OFF", 77, 20, 40, 10},
        {IDC_STATIC_VOLUME, DlgCtl::GroupBox, "&Volume", 7, 42, 136, 30},
        {IDC_RADIO_BUZZER_SMALL, DlgCtl::RadioButton, "Low", 17, 55, 38, 10, WS_GROUP | WS_TABSTOP},
        {IDC_RADIO_BUZZER_MIDDLE, DlgCtl::RadioButton, "Middle", 57, 55, 40, 10},
        {IDC_RADIO_BUZZER_LARGE, DlgCtl::RadioButton, "High", 99, 55, 38, 10},
        {IDOK, DlgCtl::PushButton, "OK", 35, 79, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP},
        {IDCANCEL, DlgCtl::PushButton, "Cancel", 93, 79, 50, 14, WS_TABSTOP},
    }};

#define ROW(id) _res_def{id, "IDD_DLG_SET_BUZZER_SETTING", #id}
// Entries 0 and 1 must stay the title and the font: OnInitDialog takes them by position and treats
// the rest as controls from index 2.
const _res_def CUDlgSetBuzzerSetting::kTexts[] = {
    _res_def{0, "IDD_DLG_SET_BUZZER_SETTING", "ID_TITLE"},
    _res_def{0, "IDD_DLG_SET_BUZZER_SETTING", "ID_FONT"},
    ROW(IDC_STATIC_PAPER),        ROW(IDC_STATIC_VOLUME),     ROW(IDC_RADIO_BUZZER_ON),
    ROW(IDC_RADIO_BUZZER_OFF),    ROW(IDC_RADIO_BUZZER_SMALL), ROW(IDC_RADIO_BUZZER_MIDDLE),
    ROW(IDC_RADIO_BUZZER_LARGE),  ROW(IDOK),                  ROW(IDCANCEL),
};
#undef ROW
const int CUDlgSetBuzzerSetting::kTextCount = static_cast<int>(std::size(kTexts));

const MessageMap<CUDlgSetBuzzerSetting> CUDlgSetBuzzerSetting::kMessages = {
    ON_BN_CLICKED(IDC_RADIO_BUZZER_ON, &CUDlgSetBuzzerSetting::OnRadioBuzzerOn),
    ON_BN_CLICKED(IDC_RADIO_BUZZER_OFF, &CUDlgSetBuzzerSetting::OnRadioBuzzerOff),
};
const MessageMapBase* CUDlgSetBuzzerSetting::GetMessageMap() const { return &kMessages; }

CUDlgSetBuzzerSetting::CUDlgSetBuzzerSetting(CWnd* parent) : CDialog(kTemplate, parent) {}

bool CUDlgSetBuzzerSetting::HasVolume(const CScannerInfo& scanner) {
    return setting_limits::BuzzerHasVolume(scanner);
}

void CUDlgSetBuzzerSetting::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Radio(dx, static_cast<int>(IDC_RADIO_BUZZER_ON), m_nBuzzer);
    DDX_Radio(dx, static_cast<int>(IDC_RADIO_BUZZER_SMALL), m_nVolume);
}

void CUDlgSetBuzzerSetting::ShowVolume(BOOL show) {
    for (UINT id : kVolumeControls)
        if (CWnd* control = GetDlgItem(static_cast<int>(id))) control->ShowWindow(show ? SW_SHOW : SW_HIDE);
}

void CUDlgSetBuzzerSetting::EnableVolume(BOOL enable) {
    for (UINT id : kVolumeControls)
        if (CWnd* control = GetDlgItem(static_cast<int>(id))) control->EnableWindow(enable);
}

BOOL CUDlgSetBuzzerSetting::OnInitDialog() {
    CDialog::OnInitDialog();
    CResIni& ini = AppIni();
    const int fontFlag = ini.GetDlgFont(kTexts[1], &m_font);
    ini.SetDlgMain(kTexts[0], &m_font, fontFlag, this);
    for (int i = 2; i < kTextCount; ++i) ini.SetDlgCtrl(kTexts[i], &m_font, fontFlag, this);
    // Hidden and greyed first, so a null scanner or a model without a volume needs no branch of
    // its own.
    ShowVolume(FALSE);
    EnableVolume(FALSE);
    if (VolumeModel()) {
        ShowVolume(TRUE);
        // The volume means something only while the buzzer is on.
        EnableVolume(m_nBuzzer == 0);
    }
    UpdateData(FALSE);
    return TRUE;
}

void CUDlgSetBuzzerSetting::OnRadioBuzzerOn() {
    if (!VolumeModel()) return;
    // Reads the clicked state into the members first, so that the write back below repeats it
    // instead of restoring older choices.
    UpdateData(TRUE);
    EnableVolume(TRUE);
    UpdateData(FALSE);
}

// The volume is only greyed here: m_nVolume keeps its choice, and switching the buzzer on again
// offers the same one.
void CUDlgSetBuzzerSetting::OnRadioBuzzerOff() {
    if (!VolumeModel()) return;
    UpdateData(TRUE);
    EnableVolume(FALSE);
    UpdateData(FALSE);
}
