#include "shading/CUDlgLoadWrite.h"

#include <iterator>

#include "shading/CUDlgShadingData.h"
#include "shading/ShadingResource.h"

const DialogTemplate CUDlgLoadWrite::kTemplate = {
    "IDD_DLG_LOADWRITE", IDD_DLG_LOADWRITE, 131, 53, "Shading Data", {"MS Shell Dlg", 8},
    {
        // Two lines of text: the owners' messages hold a CR LF pair.
        {IDC_STATIC_EXECUTE, DlgCtl::Static, "", 25, 7, 81, 22},
        // Created disabled and never enabled: the box takes no input.
        {IDOK, DlgCtl::PushButton, "OK", 40, 33, 50, 14, BS_DEFPUSHBUTTON | WS_DISABLED},
    },
    WS_VISIBLE | WS_CAPTION | DS_MODALFRAME};

// Title and font in the box's own section; the two controls take the texts
// of the cleaning-mode dialog's rows of the same names.
const _res_def CUDlgLoadWrite::kTexts[] = {
    _res_def{0, "IDD_DLG_LOADWRITE", "ID_TITLE"},
    _res_def{0, "IDD_DLG_LOADWRITE", "ID_FONT"},
    _res_def{IDOK, "IDD_DLG_CLEANINGMODE", "IDOK"},
    _res_def{IDC_STATIC_EXECUTE, "IDD_DLG_CLEANINGMODE", "IDC_STATIC_EXECUTE"},
};
const int CUDlgLoadWrite::kTextCount = static_cast<int>(std::size(kTexts));

CUDlgLoadWrite::CUDlgLoadWrite(CWnd* owner)
    : CDialog(kTemplate, owner), m_pOwner(owner), m_nTemplateId(static_cast<int>(IDD_DLG_LOADWRITE)) {}

BOOL CUDlgLoadWrite::Create(CWnd* parent) { return CDialog::Create(parent ? parent : m_pOwner); }

BOOL CUDlgLoadWrite::OnInitDialog() {
    CDialog::OnInitDialog();
    CResIni& ini = AppIni();
    const int fontFlag = ini.GetDlgFont(kTexts[1], &m_font);
    ini.SetDlgMain(kTexts[0], &m_font, fontFlag, this);
    for (int i = 2; i < kTextCount; ++i) ini.SetDlgCtrl(kTexts[i], &m_font, fontFlag, this);
    return TRUE;
}

void CUDlgLoadWrite::OnCancel() {
    if (m_nOwnerKind == 0 && m_pOwner) static_cast<CUDlgShadingData*>(m_pOwner)->m_pLoadWriteDlg = nullptr;
}
