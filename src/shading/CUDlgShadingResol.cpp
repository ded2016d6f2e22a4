/*
 * Runs the box that asks which resolutions, and on some models which paper sources, a shading run
 * covers. The member flags carry the answer: the opening step fits the controls to the scanner's
 * model code and then sends the flags to the check boxes, and a click on a resolution box or on OK
 * reads them back. The scanner pointer has to be set before the dialog opens, because the controls
 * are hidden or kept only once, at that moment.
 */
#include "shading/CUDlgShadingResol.h"

#include <iterator>

#include "platform/ui/DataExchange.h"
#include "shading/ShadingResource.h"

namespace {

constexpr BYTE kRearExitModel = 54;

}  // namespace

const DialogTemplate CUDlgShadingResol::kTemplate = {
    "IDD_DLG_SHADING_RESOL", IDD_DLG_SHADING_RESOL, 157, 98, "Shading", {"MS Shell Dlg", 8},
    {
        {IDC_STATIC_PAPERSOURCE, DlgCtl::Static, "Paper Source:", 7, 9, 52, 8},
        {IDC_CHECK_ADF, DlgCtl::CheckBox, "&ADF", 62, 8, 40, 10, WS_TABSTOP},
        {IDC_CHECK_FLATBED, DlgCtl::CheckBox, "&Flatbed", 104, 8, 46, 10, WS_TABSTOP},
        {IDC_STATIC_RESOLUTION, DlgCtl::GroupBox, "Resolution", 7, 24, 143, 46},
        {IDC_CHECK_300DPI, DlgCtl::CheckBox, "&300dpi", 15, 37, 60, 10, WS_TABSTOP},
        {IDC_CHECK_600DPI, DlgCtl::CheckBox, "&600dpi", 82, 37, 60, 10, WS_TABSTOP},
        {IDC_CHECK_600DPI_GRAY, DlgCtl::CheckBox, "600dpi &Gray", 15, 53, 80, 10, WS_TABSTOP},
        {IDOK, DlgCtl::PushButton, "OK", 45, 77, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
        {IDCANCEL, DlgCtl::PushButton, "Cancel", 100, 77, 50, 14, WS_TABSTOP},
    }};

// The language file's section of this dialog: title and font first, then
// one row per control, each keyed by the control id's own name.
#define ROW(id) _res_def{id, "IDD_DLG_SHADING_RESOL", #id}
// OnInitDialog takes rows 0 and 1 by position, as title and font, and loops over the controls from
// row 2, so these two must stay first.
const _res_def CUDlgShadingResol::kTexts[] = {
    _res_def{0, "IDD_DLG_SHADING_RESOL", "ID_TITLE"},
    _res_def{0, "IDD_DLG_SHADING_RESOL", "ID_FONT"},
    ROW(IDC_STATIC_PAPERSOURCE), ROW(IDC_CHECK_ADF), ROW(IDC_CHECK_FLATBED), ROW(IDC_STATIC_RESOLUTION),
    ROW(IDC_CHECK_300DPI), ROW(IDC_CHECK_600DPI), ROW(IDC_CHECK_600DPI_GRAY), ROW(IDOK), ROW(IDCANCEL),
};
#undef ROW
const int CUDlgShadingResol::kTextCount = static_cast<int>(std::size(kTexts));

// The paper-source boxes only toggle: they need no handler.
const MessageMap<CUDlgShadingResol> CUDlgShadingResol::kMessages = {
    ON_BN_CLICKED(IDC_CHECK_300DPI, &CUDlgShadingResol::OnCheckResolution),
    ON_BN_CLICKED(IDC_CHECK_600DPI, &CUDlgShadingResol::OnCheckResolution),
    ON_BN_CLICKED(IDC_CHECK_600DPI_GRAY, &CUDlgShadingResol::OnCheckResolution),
};
const MessageMapBase* CUDlgShadingResol::GetMessageMap() const { return &kMessages; }

CUDlgShadingResol::CUDlgShadingResol(CWnd* parent) : CDialog(kTemplate, parent) {}

void CUDlgShadingResol::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    CResIni& ini = AppIni();
    ini.DDX_Check(dx, static_cast<int>(IDC_CHECK_300DPI), m_b300dpi);
    ini.DDX_Check(dx, static_cast<int>(IDC_CHECK_600DPI), m_b600dpi);
    ini.DDX_Check(dx, static_cast<int>(IDC_CHECK_600DPI_GRAY), m_b600dpiGray);
    ini.DDX_Check(dx, static_cast<int>(IDC_CHECK_ADF), m_bAdf);
    ini.DDX_Check(dx, static_cast<int>(IDC_CHECK_FLATBED), m_bFlatbed);
}

// Without a scanner the answer is FALSE, so the grey box is hidden and does not count towards OK.
BOOL CUDlgShadingResol::OffersGray() const {
    return (m_pScanner && (m_pScanner->modelCode == 42 || m_pScanner->modelCode == 43)) ? TRUE : FALSE;
}

BOOL CUDlgShadingResol::OnInitDialog() {
    CDialog::OnInitDialog();
    CResIni& ini = AppIni();
    const int fontFlag = ini.GetDlgFont(kTexts[1], &m_font);
    ini.SetDlgMain(kTexts[0], &m_font, fontFlag, this);
    for (int i = 2; i < kTextCount; ++i) ini.SetDlgCtrl(kTexts[i], &m_font, fontFlag, this);

    auto hideAndDisable = [this](UINT id) {
        if (CWnd* control = GetDlgItem(static_cast<int>(id))) {
            control->ShowWindow(SW_HIDE);
            control->EnableWindow(FALSE);
        }
    };
    // The flag is set before UpdateData(FALSE) below, so codes 42 and 43 open with the grey box
    // ticked whatever the opener put there.
    if (OffersGray())
        m_b600dpiGray = 1;
    else
        hideAndDisable(IDC_CHECK_600DPI_GRAY);
    // Hidden boxes still take part in DoDataExchange, so both paper-source flags come back from OK
    // as the opener set them.
    const bool paperSource = m_pScanner && m_pScanner->IsModelCode62to66() && !m_bHidePaperSource;
    if (!paperSource)
        for (UINT id : {IDC_STATIC_PAPERSOURCE, IDC_CHECK_ADF, IDC_CHECK_FLATBED}) hideAndDisable(id);

    UpdateData(FALSE);
    return TRUE;
}

void CUDlgShadingResol::OnCheckResolution() {
    UpdateData(TRUE);
    // A grey flag left set on a model without the grey box must not keep OK enabled. With 300 and
    // 600 dpi both cleared, code 42 with grey ticked gives true, while code 50 gives false
    // whatever the flag holds.
    const bool any = m_b300dpi || m_b600dpi || (OffersGray() && m_b600dpiGray);
    if (CWnd* ok = GetDlgItem(IDOK)) ok->EnableWindow(any ? TRUE : FALSE);
}

void CUDlgShadingResol::OnOK() {
    // The paper-source boxes have no click handler, so this read is what brings their last state
    // into the flags.
    UpdateData(TRUE);
    // The query has shown its message when the front exit is selected.
    if (m_pScanner && m_pScanner->modelCode == kRearExitModel && m_pScanner->CheckRearPaperExit()) return;
    CDialog::OnOK();
}
