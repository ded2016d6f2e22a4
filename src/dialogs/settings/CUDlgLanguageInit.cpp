/*
 * Asks one yes-or-no question and leaves the answer in m_nLangInit. OnInitDialog sets font and
 * texts from the language file, DoDataExchange ties the check box to m_checkLangInit, and the two
 * closing handlers copy its state before they end the dialog with their own return code.
 */
#include "dialogs/settings/CUDlgLanguageInit.h"

#include <iterator>

#include "dialogs/settings/SettingsResource.h"
#include "platform/ui/DataExchange.h"

const DialogTemplate CUDlgLanguageInit::kTemplate = {
    "IDD_DLG_LANG_INIT", IDD_DLG_LANG_INIT, 271, 70, "Initialization setting", {"MS Shell Dlg", 8},
    {
        {IDC_CHECK_LANG_INIT, DlgCtl::CheckBox, "&Initialize language setting", 14, 10, 180, 10, WS_TABSTOP},
        {IDC_STATIC_LANGE_COMMENT, DlgCtl::Static,
         "When you turn on the above check box, the language selection screen will be displayed when the "
         "scanner is started.",
         24, 24, 240, 18},
        {IDOK, DlgCtl::PushButton, "OK", 160, 49, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
        {IDCANCEL, DlgCtl::PushButton, "Cancel", 214, 49, 50, 14, WS_TABSTOP},
    }};

// The language file's section: title and font, then one row per control.
#define ROW(id) _res_def{id, "IDD_DLG_LANG_INIT", #id}
// Index 0 is the title and index 1 the font; OnInitDialog starts its loop over controls at 2, so
// these two rows must stay first.
const _res_def CUDlgLanguageInit::kTexts[] = {
    _res_def{0, "IDD_DLG_LANG_INIT", "ID_TITLE"},
    _res_def{0, "IDD_DLG_LANG_INIT", "ID_FONT"},
    ROW(IDC_CHECK_LANG_INIT), ROW(IDOK), ROW(IDCANCEL), ROW(IDC_STATIC_LANGE_COMMENT),
};
#undef ROW
const int CUDlgLanguageInit::kTextCount = static_cast<int>(std::size(kTexts));

CUDlgLanguageInit::CUDlgLanguageInit(CWnd* parent) : CDialog(kTemplate, parent) {}

void CUDlgLanguageInit::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    // GetCheck in both closing handlers works through this binding.
    DDX_Control(dx, static_cast<int>(IDC_CHECK_LANG_INIT), m_checkLangInit);
}

BOOL CUDlgLanguageInit::OnInitDialog() {
    CDialog::OnInitDialog();
    CResIni& ini = AppIni();
    const int fontFlag = ini.GetDlgFont(kTexts[1], &m_font);
    ini.SetDlgMain(kTexts[0], &m_font, fontFlag, this);
    for (int i = 2; i < kTextCount; ++i) ini.SetDlgCtrl(kTexts[i], &m_font, fontFlag, this);
    return TRUE;
}

// Both ways out keep the box's state; the opener reads it after IDOK only.
void CUDlgLanguageInit::OnOK() {
    UpdateData(TRUE);
    // Read before EndDialog, while the control still exists; the plain member stays readable after
    // the window has gone.
    m_nLangInit = m_checkLangInit.GetCheck();
    EndDialog(IDOK);
}

void CUDlgLanguageInit::OnCancel() {
    UpdateData(TRUE);
    m_nLangInit = m_checkLangInit.GetCheck();
    EndDialog(IDCANCEL);
}
