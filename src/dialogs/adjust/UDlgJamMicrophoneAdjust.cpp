/*
 * Holds one level from 0 to 65535 that the user types or steps with the arrows. Within this code
 * the number moves only through DoDataExchange, between the edit and m_nLevel. The button and
 * focus handlers are mapped but do nothing, and the arrow handler leaves the step to the control.
 */
#include "dialogs/adjust/UDlgJamMicrophoneAdjust.h"

#include <iterator>

#include "dialogs/adjust/AdjustResource.h"
#include "platform/ui/DataExchange.h"

namespace {

// The largest value of an unsigned 16-bit word, so 65535 passes the range check and 65536 is
// refused.
constexpr int kLevelMax = 65535;

}  // namespace

const DialogTemplate UDlgJamMicrophoneAdjust::kTemplate = {
    "IDD_DLG_MICROPHONE_LEVEL_ADJUST", IDD_DLG_MICROPHONE_LEVEL_ADJUST, 180, 62, "Jam Microphone Detector",
    {"MS Shell Dlg", 8},
    {
        {IDC_STATIC_MICROPHONE_LEVEL, DlgCtl::Static, "&Level:", 10, 12, 30, 8},
        {IDC_EDIT_MICROPHONE_LEVEL_ADJUST, DlgCtl::Edit, "", 42, 10, 44, 12, ES_NUMBER | WS_TABSTOP},
        // The up-down arrows keep their default range.
        {IDC_SPIN_MICROPHONE_LEVEL_ADJUST, DlgCtl::Spin, "", 86, 10, 10, 12,
         UDS_AUTOBUDDY | UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_ARROWKEYS},
        {IDC_BUTTON_MICROPHONE_LEVEL_AUTOADJUST, DlgCtl::PushButton, "&Adjust Automatically", 100, 9, 73, 14,
         WS_TABSTOP},
        {IDOK, DlgCtl::PushButton, "OK", 69, 41, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
        {IDCANCEL, DlgCtl::PushButton, "Cancel", 123, 41, 50, 14, WS_TABSTOP},
    }};

#define ROW(id) _res_def{id, "IDD_DLG_MICROPHONE_LEVEL_ADJUST", #id}
// Rows 0 and 1 are read by position as title and font, and the loop in OnInitDialog starts at 2.
// The order of the first two must stay.
const _res_def UDlgJamMicrophoneAdjust::kTexts[] = {
    _res_def{0, "IDD_DLG_MICROPHONE_LEVEL_ADJUST", "ID_TITLE"},
    _res_def{0, "IDD_DLG_MICROPHONE_LEVEL_ADJUST", "ID_FONT"},
    ROW(IDC_STATIC_MICROPHONE_LEVEL), ROW(IDC_EDIT_MICROPHONE_LEVEL_ADJUST), ROW(IDC_SPIN_MICROPHONE_LEVEL_ADJUST),
    ROW(IDC_BUTTON_MICROPHONE_LEVEL_AUTOADJUST), ROW(IDOK), ROW(IDCANCEL),
};
#undef ROW
const int UDlgJamMicrophoneAdjust::kTextCount = static_cast<int>(std::size(kTexts));

const MessageMap<UDlgJamMicrophoneAdjust> UDlgJamMicrophoneAdjust::kMessages = {
    ON_BN_CLICKED(IDC_BUTTON_MICROPHONE_LEVEL_AUTOADJUST, &UDlgJamMicrophoneAdjust::OnButtonAutoAdjust),
    ON_EN_KILLFOCUS(IDC_EDIT_MICROPHONE_LEVEL_ADJUST, &UDlgJamMicrophoneAdjust::OnKillfocusLevel),
    ON_NOTIFY(UDN_DELTAPOS, IDC_SPIN_MICROPHONE_LEVEL_ADJUST, &UDlgJamMicrophoneAdjust::OnDeltaposLevel),
};
const MessageMapBase* UDlgJamMicrophoneAdjust::GetMessageMap() const { return &kMessages; }

UDlgJamMicrophoneAdjust::UDlgJamMicrophoneAdjust(CWnd* parent) : CDialog(kTemplate, parent) {}

BOOL UDlgJamMicrophoneAdjust::OnInitDialog() {
    CDialog::OnInitDialog();
    CResIni& ini = AppIni();
    // The font comes first because the title and each control row are set with it and its flag. It
    // is kept in a member since the controls go on using it after this method returns.
    const int fontFlag = ini.GetDlgFont(kTexts[1], &m_font);
    ini.SetDlgMain(kTexts[0], &m_font, fontFlag, this);
    for (int i = 2; i < kTextCount; ++i) ini.SetDlgCtrl(kTexts[i], &m_font, fontFlag, this);
    return TRUE;
}

void UDlgJamMicrophoneAdjust::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    CResIni& ini = AppIni();
    DDX_Control(dx, static_cast<int>(IDC_SPIN_MICROPHONE_LEVEL_ADJUST), m_spin);
    ini.DDX_Text(dx, static_cast<int>(IDC_EDIT_MICROPHONE_LEVEL_ADJUST), m_nLevel);
    // Checks the number that the line before transferred, so the two stay in this order.
    ini.DDV_MinMaxInt(dx, m_nLevel, 0, kLevelMax);
}

// The scanner has no automatic adjustment of the level to start.
void UDlgJamMicrophoneAdjust::OnButtonAutoAdjust() {}

// Leaving the edit neither stores nor checks the number; that waits for the next DoDataExchange.
void UDlgJamMicrophoneAdjust::OnKillfocusLevel() {}

// The arrows move the edit's number themselves.
void UDlgJamMicrophoneAdjust::OnDeltaposLevel(NMHDR*, LRESULT* result) {
    // Zero lets the up-down control go on with its step, and UDS_SETBUDDYINT in the template makes
    // it write the new number into the edit. m_nLevel still holds the old one until the next
    // exchange.
    if (result) *result = 0;
}
