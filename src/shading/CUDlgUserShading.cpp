#include "shading/CUDlgUserShading.h"

#include <iterator>

#include "device/commands/CmdExecute.h"
#include "device/commands/DeviceSession.h"
#include "device/commands/VendorReadCommands.h"
#include "device/commands/VendorWriteCommands.h"
#include "platform/ui/MessageService.h"
#include "resources/StringIds.h"
#include "shading/CSHRevise.h"
#include "shading/CUDlgAutoAdjust.h"
#include "shading/ShadingObjectKind.h"
#include "shading/ShadingResource.h"

namespace {

constexpr BYTE kFactorySource = 0;
constexpr BYTE kUserSource = 1;
constexpr BYTE kShadingMode = 7;
constexpr BYTE kLineReductionMode = 14;

bool In(BYTE code, int first, int last) { return code >= first && code <= last; }

// The models whose shading runs the 300 and 600 dpi sets together.
bool ShadesBothResolutions(BYTE code) {
    return In(code, 45, 46) || In(code, 57, 61) || In(code, 71, 74) || In(code, 84, 85);
}

}  // namespace

const DialogTemplate CUDlgUserShading::kTemplate = {
    "IDD_USER_SHADING", IDD_USER_SHADING, 186, 76, "User Shading", {"MS Shell Dlg", 8},
    {
        {IDC_BUTTON_SHADING_START, DlgCtl::PushButton, "&Start Shading", 18, 10, 150, 16, WS_TABSTOP},
        {IDC_BUTTON_SHADING_DEFAULT, DlgCtl::PushButton, "Restore &Default", 18, 32, 150, 16, WS_TABSTOP},
        {IDCANCEL, DlgCtl::PushButton, "&Close", 68, 55, 50, 14, WS_TABSTOP},
    }};

// The language file's section of this dialog: title and font first, then
// one row per control, each keyed by the control id's own name.
#define ROW(id) _res_def{id, "IDD_USER_SHADING", #id}
const _res_def CUDlgUserShading::kTexts[] = {
    _res_def{0, "IDD_USER_SHADING", "ID_TITLE"},
    _res_def{0, "IDD_USER_SHADING", "ID_FONT"},
    ROW(IDC_BUTTON_SHADING_START),
    ROW(IDC_BUTTON_SHADING_DEFAULT),
    ROW(IDCANCEL),
};
#undef ROW
const int CUDlgUserShading::kTextCount = static_cast<int>(std::size(kTexts));

// Close is the framework's cancel.
const MessageMap<CUDlgUserShading> CUDlgUserShading::kMessages = {
    ON_BN_CLICKED(IDC_BUTTON_SHADING_START, &CUDlgUserShading::OnButtonShadingStart),
    ON_BN_CLICKED(IDC_BUTTON_SHADING_DEFAULT, &CUDlgUserShading::OnButtonShadingDefault),
};
const MessageMapBase* CUDlgUserShading::GetMessageMap() const { return &kMessages; }

CUDlgUserShading::CUDlgUserShading(CWnd* parent) : CDialog(kTemplate, parent) {}

CUDlgUserShading::~CUDlgUserShading() = default;

BOOL CUDlgUserShading::IsLineReductionModel() const {
    if (!m_pScannerInfo) return FALSE;
    const BYTE code = m_pScannerInfo->modelCode;
    return (In(code, 37, 43) || In(code, 62, 70) || In(code, 75, 83)) ? TRUE : FALSE;
}

BOOL CUDlgUserShading::OnInitDialog() {
    CDialog::OnInitDialog();
    CResIni& ini = AppIni();
    const int fontFlag = ini.GetDlgFont(kTexts[1], &m_font);
    ini.SetDlgMain(kTexts[0], &m_font, fontFlag, this);
    for (int i = 2; i < kTextCount; ++i) ini.SetDlgCtrl(kTexts[i], &m_font, fontFlag, this);
    if (IsLineReductionModel()) {
        SetDlgItemText(static_cast<int>(IDC_BUTTON_SHADING_START), ini.LoadStringEX(IDS_VERTICAL_LINE_REDUCE_START));
        SetWindowText(ini.LoadStringEX(IDS_VERTICAL_LINE_REDUCE_TITLE));
    }
    UpdateDefaultButton();
    return TRUE;
}

BOOL CUDlgUserShading::ReserveIfNeeded() {
    if (m_bReserved) return TRUE;
    if (!m_pScannerInfo || !ReserveScanner(m_pScannerInfo)) return FALSE;
    m_bReserved = 1;
    return TRUE;
}

void CUDlgUserShading::ReleaseReservation() {
    if (!m_bReserved) return;
    ReleaseScanner(m_pScannerInfo->hostAdapterId, m_pScannerInfo->targetId);
    m_bReserved = 0;
}

BOOL CUDlgUserShading::SetSource(BYTE source, BYTE second) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        // A scanner gone takes nothing: asking again only sends into nothing.
        if (CmdScannerGone()) return FALSE;
        if (!ReserveIfNeeded()) continue;
        if (SetShadingSourcePage(m_pScannerInfo->hostAdapterId, m_pScannerInfo->targetId, source, second) == 1)
            return TRUE;
        // The command layer has released the scanner with its message.
        m_bReserved = 0;
    }
    return FALSE;
}

void CUDlgUserShading::UpdateDefaultButton() {
    if (!m_pScannerInfo) return;
    BYTE source = 0;
    if (GetShadingSource(m_pScannerInfo->hostAdapterId, m_pScannerInfo->targetId, &source, 0) != 1) {
        // A scanner gone (said by the command layer) is offered nothing
        // more to start: Close is left.
        if (CmdScannerGone()) {
            for (UINT id : {IDC_BUTTON_SHADING_START, IDC_BUTTON_SHADING_DEFAULT})
                if (CWnd* button = GetDlgItem(static_cast<int>(id))) button->EnableWindow(FALSE);
            GotoDlgCtrl(GetDlgItem(IDCANCEL));
        }
        return;
    }
    if (CWnd* button = GetDlgItem(static_cast<int>(IDC_BUTTON_SHADING_DEFAULT)))
        button->EnableWindow(source != kFactorySource ? TRUE : FALSE);
}

void CUDlgUserShading::FailedToAdjust() {
    // A command that failed on a scanner gone has been said: no second box.
    if (CmdScannerGone()) return;
    AfxMessageBox(AppIni().LoadStringEX(IDS_ADJUST_FAILED), MB_OK | MB_ICONSTOP);
}

void CUDlgUserShading::OnButtonShadingStart() {
    if (!m_pScannerInfo) return;
    const BYTE host = m_pScannerInfo->hostAdapterId;
    const BYTE target = m_pScannerInfo->targetId;
    const BYTE code = m_pScannerInfo->modelCode;
    m_pScannerInfo->EnterMaintenanceMode();
    if (!ReserveIfNeeded()) return;

    // The line reduction of these models revises and writes the shading
    // area the memory layout places: one the connection did not get is read
    // now, or nothing is started.
    if (IsLineReductionModel() && ShadingObjectFor(*m_pScannerInfo) == ShadingObjectKind::Code62 &&
        !m_pScannerInfo->memoryLayoutRead && !m_pScannerInfo->ReadMemoryLayout()) {
        ReleaseReservation();
        FailedToAdjust();
        return;
    }

    // The page's second byte is not edited here: every source write
    // carries it back as the scanner held it.
    BYTE before = 0;
    BYTE second = 0;
    if (GetShadingSourcePage(host, target, &before, &second, 0) != 1) {
        ReleaseReservation();
        FailedToAdjust();
        return;
    }

    const bool lineReduction = IsLineReductionModel();
    {
        CSHRevise engine(code);
        CUDlgAutoAdjust runner(this);
        runner.m_pEngine = &engine;
        BYTE mode = kLineReductionMode;
        if (!lineReduction) {
            // The shading measures into the set the source selects.
            if (SetShadingSourcePage(host, target, kUserSource, second) != 1) {
                m_bReserved = 0;
                // A command that failed on its way back may still have
                // switched the scanner: it goes back to what it used.
                if (before != kUserSource) SetSource(before, second);
                ReleaseReservation();
                FailedToAdjust();
                return;
            }
            mode = kShadingMode;
        }
        const int both = ShadesBothResolutions(code) ? 1 : 0;
        runner.SetParam(mode, m_pScannerInfo, 0, both, both, &m_bReserved);
        runner.DoModal();

        if (lineReduction) {
            engine.DumpAverages();
            engine.DumpMedians();
            engine.DumpAverageBytes();
            engine.DumpRevision();
        }

        const int result = runner.m_nResult;
        // The runner has said the scanner is gone: nothing more is sent.
        if (CmdScannerGone()) {
            ReleaseReservation();
            return;
        }
        if (result != 0 && result != 3) {
            // Nothing finished: the scanner uses what it used before Start.
            if (!SetSource(before, second) && !CmdScannerGone())
                AfxMessageBox(AppIni().LoadStringEX(IDS_USER_SHADING_SOURCE_KEPT), MB_OK | MB_ICONSTOP);
        } else if (mode == kLineReductionMode) {
            if (!ReserveIfNeeded()) return;
            if (SetShadingSourcePage(host, target, kUserSource, second) != 1) {
                // The command layer has released the scanner.
                m_bReserved = 0;
                FailedToAdjust();
                return;
            }
        }
    }
    UpdateDefaultButton();
    ReleaseReservation();
}

void CUDlgUserShading::OnButtonShadingDefault() {
    if (!m_pScannerInfo) return;
    CResIni& ini = AppIni();
    const UINT question = IsLineReductionModel() ? IDS_MSG_SHADING_OVERWRITE_VERT : IDS_MSG_SHADING_DEFAULT_START;
    if (AfxMessageBox(ini.LoadStringEX(question), MB_OKCANCEL | MB_ICONQUESTION) != IDOK) return;
    if (!ReserveIfNeeded()) return;
    // The page is read whole first: its second byte goes back as the scanner
    // holds it, and a page that cannot be read is not written.
    const BYTE host = m_pScannerInfo->hostAdapterId;
    const BYTE target = m_pScannerInfo->targetId;
    BYTE source = 0;
    BYTE second = 0;
    int set = GetShadingSourcePage(host, target, &source, &second, 0);
    if (set == 1) set = SetShadingSourcePage(host, target, kFactorySource, second);
    ReleaseReservation();
    if (set != 1) {
        if (!CmdScannerGone()) AfxMessageBox(ini.LoadStringEX(IDS_ERR_SETDEFAULT), MB_OK | MB_ICONSTOP);
        return;
    }
    AfxMessageBox(ini.LoadStringEX(IDS_STR_COMPLETE), MB_OK | MB_ICONINFORMATION);
    if (CWnd* button = GetDlgItem(static_cast<int>(IDC_BUTTON_SHADING_DEFAULT))) button->EnableWindow(FALSE);
    GotoDlgCtrl(GetDlgItem(IDCANCEL));
}
