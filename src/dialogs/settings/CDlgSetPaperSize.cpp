/*
 * Shows two pairs of radio buttons and exchanges each pair with one index, m_nPaper or m_nBuzzer.
 * The opener sets both before the dialog opens; OnInitDialog then only applies the texts and font
 * from AppIni(), and OK is left to the base class.
 */
#include "dialogs/settings/CDlgSetPaperSize.h"

#include <iterator>

#include "dialogs/settings/SettingsResource.h"
#include "platform/ui/DataExchange.h"

// WS_GROUP on A4, ON and OK marks where one radio group ends and the next begins, and DDX_Radio
// counts buttons from the first of a group. A new choice must therefore stand directly after the
// buttons of its own group, or the indices shift.
const DialogTemplate CDlgSetPaperSize::kTemplate = {
    "IDD_DLG_SET_PAPER_SIZE", IDD_DLG_SET_PAPER_SIZE, 123, 100, "Paper Mode / Buzzer Setting",
    {"MS Shell Dlg", 8},
    {
        {IDC_STATIC_PAPER2, DlgCtl::GroupBox, "&Paper Mode", 7, 7, 109, 34},
        {IDC_RADIO_A4, DlgCtl::RadioButton, "A4", 17, 21, 40, 10, WS_GROUP | WS_TABSTOP},
        {IDC_RADIO_LETTER, DlgCtl::RadioButton, "Letter", 63, 21, 45, 10},
        {IDC_STATIC_PAPER, DlgCtl::GroupBox, "&Buzzer Setting", 7, 45, 109, 30},
        {IDC_RADIO_BUZZER_ON, DlgCtl::RadioButton, "ON", 17, 58, 40, 10, WS_GROUP | WS_TABSTOP},
        {IDC_RADIO_BUZZER_OFF, DlgCtl::RadioButton, "OFF", 63, 58, 45, 10},
        {IDOK, DlgCtl::PushButton, "OK", 7, 80, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP},
        {IDCANCEL, DlgCtl::PushButton, "Cancel", 66, 80, 50, 14, WS_TABSTOP},
    }};

#define ROW(id) _res_def{id, "IDD_DLG_SET_PAPER_SIZE", #id}
const _res_def CDlgSetPaperSize::kTexts[] = {
    _res_def{0, "IDD_DLG_SET_PAPER_SIZE", "ID_TITLE"},
    _res_def{0, "IDD_DLG_SET_PAPER_SIZE", "ID_FONT"},
    ROW(IDC_STATIC_PAPER2), ROW(IDC_RADIO_A4), ROW(IDC_RADIO_LETTER), ROW(IDC_STATIC_PAPER),
    ROW(IDC_RADIO_BUZZER_ON), ROW(IDC_RADIO_BUZZER_OFF), ROW(IDOK), ROW(IDCANCEL),
};
#undef ROW
const int CDlgSetPaperSize::kTextCount = static_cast<int>(std::size(kTexts));

CDlgSetPaperSize::CDlgSetPaperSize(CWnd* parent) : CDialog(kTemplate, parent) {}

void CDlgSetPaperSize::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Radio(dx, static_cast<int>(IDC_RADIO_A4), m_nPaper);
    // The index is a position, so ON is 0 and OFF is 1, the reverse of an on/off flag.
    DDX_Radio(dx, static_cast<int>(IDC_RADIO_BUZZER_ON), m_nBuzzer);
}

BOOL CDlgSetPaperSize::OnInitDialog() {
    CDialog::OnInitDialog();
    CResIni& ini = AppIni();
    const int fontFlag = ini.GetDlgFont(kTexts[1], &m_font);
    ini.SetDlgMain(kTexts[0], &m_font, fontFlag, this);
    for (int i = 2; i < kTextCount; ++i) ini.SetDlgCtrl(kTexts[i], &m_font, fontFlag, this);
    return TRUE;
}
