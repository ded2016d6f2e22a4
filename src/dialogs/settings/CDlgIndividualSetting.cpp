#include "dialogs/settings/CDlgIndividualSetting.h"

#include <iterator>

#include "device/commands/VendorReadCommands.h"
#include "device/commands/VendorWriteCommands.h"
#include "device/model/ModelCodeSet.h"
#include "dialogs/settings/SettingsResource.h"
#include "dialogs/settings/ValueRows.h"
#include "platform/ui/DataExchange.h"

namespace {

// The models that also say which flags they support (the 4-byte form).
constexpr ModelCodeSet kLongForm{13, {17, 22}, 28, 29, 45, 46, 54, 84, 85};

constexpr int kChecked = static_cast<int>(BST_CHECKED);
constexpr int kUnchecked = static_cast<int>(BST_UNCHECKED);

BYTE WithBit(BYTE byte, BYTE bit, int state) {
    return static_cast<BYTE>(state == kChecked ? (byte | bit) : (byte & ~bit));
}

// From one check box of the template to the next.
constexpr int kCheckRowPitch = 15;

}  // namespace

const DialogTemplate CDlgIndSpecialSetting::kTemplate = {
    "IDD_DLG_INDSPECIAL", IDD_DLG_INDSPECIAL, 206, 81, "Individual Setting", {"MS Shell Dlg", 8},
    {
        {IDC_CHECK_DOUBLE_FEED, DlgCtl::CheckBox, "The \"double feed\" error page is outputte&d to image.", 7, 7,
         192, 10, WS_TABSTOP},
        {IDC_CHECK_MTF_MODE, DlgCtl::CheckBox, "The &MTF Mode Enable.", 7, 22, 192, 10, WS_TABSTOP},
        {IDC_CHECK_IMPRINTER_MODE, DlgCtl::CheckBox, "The &Imprinter Double Width Mode Enable.", 7, 37, 192, 10,
         WS_TABSTOP},
        {IDOK, DlgCtl::PushButton, "OK", 95, 60, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
        {IDCANCEL, DlgCtl::PushButton, "Cancel", 149, 60, 50, 14, WS_TABSTOP},
    }};

#define ROW(id) _res_def{id, "IDD_DLG_INDSPECIAL", #id}
const _res_def CDlgIndSpecialSetting::kTexts[] = {
    _res_def{0, "IDD_DLG_INDSPECIAL", "ID_TITLE"},
    _res_def{0, "IDD_DLG_INDSPECIAL", "ID_FONT"},
    ROW(IDC_CHECK_DOUBLE_FEED), ROW(IDC_CHECK_MTF_MODE), ROW(IDC_CHECK_IMPRINTER_MODE), ROW(IDOK), ROW(IDCANCEL),
};
#undef ROW
const int CDlgIndSpecialSetting::kTextCount = static_cast<int>(std::size(kTexts));

CDlgIndSpecialSetting::CDlgIndSpecialSetting(CWnd* parent) : CDialog(kTemplate, parent) {}

void CDlgIndSpecialSetting::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Check(dx, static_cast<int>(IDC_CHECK_DOUBLE_FEED), m_nDoubleFeed);
    DDX_Check(dx, static_cast<int>(IDC_CHECK_MTF_MODE), m_nMtf);
    DDX_Check(dx, static_cast<int>(IDC_CHECK_IMPRINTER_MODE), m_nImprinter);
}

void CDlgIndSpecialSetting::HideAndClear(UINT id, int& state) {
    if (CWnd* box = GetDlgItem(static_cast<int>(id))) box->ShowWindow(SW_HIDE);
    state = kUnchecked;
}

BOOL CDlgIndSpecialSetting::OnInitDialog() {
    CDialog::OnInitDialog();
    CResIni& ini = AppIni();
    const int fontFlag = ini.GetDlgFont(kTexts[1], &m_font);
    ini.SetDlgMain(kTexts[0], &m_font, fontFlag, this);
    for (int i = 2; i < kTextCount; ++i) ini.SetDlgCtrl(kTexts[i], &m_font, fontFlag, this);
    if (m_pScanner == nullptr) return TRUE;

    const int code = m_pScanner->modelCode;
    BYTE flags[4] = {};
    const BYTE host = m_pScanner->hostAdapterId;
    const BYTE target = m_pScanner->targetId;
    const int read = kLongForm.Contains(code) ? GetSpecialSettingsEx(host, target, flags, 0)
                                              : GetSpecialSettings(host, target, flags, 0);
    if (!read) return TRUE;
    m_flags[0] = flags[0];
    m_flags[1] = flags[1];
    m_bFlagsRead = true;

    m_nDoubleFeed = (flags[0] & kDoubleFeedPage) ? kChecked : kUnchecked;
    m_nMtf = (flags[0] & kMtfMode) ? kChecked : kUnchecked;
    m_nImprinter = (flags[0] & kImprinterDoubleWidth) ? kChecked : kUnchecked;
    const BYTE supported = flags[2];
    if ((code == 45 || code == 46) && !(supported & kDoubleFeedPage)) {
        HideAndClear(IDC_CHECK_DOUBLE_FEED, m_nDoubleFeed);
        GetDlgItem(static_cast<int>(IDC_CHECK_DOUBLE_FEED))->EnableWindow(FALSE);
    }
    // Model 13 always shows the MTF box; greyed where the scanner lacks MTF.
    if (code != 13) HideAndClear(IDC_CHECK_MTF_MODE, m_nMtf);
    if (!(supported & kMtfMode)) GetDlgItem(static_cast<int>(IDC_CHECK_MTF_MODE))->EnableWindow(FALSE);
    if (!(supported & kImprinterDoubleWidth)) {
        HideAndClear(IDC_CHECK_IMPRINTER_MODE, m_nImprinter);
        GetDlgItem(static_cast<int>(IDC_CHECK_IMPRINTER_MODE))->EnableWindow(FALSE);
    }
    // The boxes the scanner does not offer leave no empty rows, lowest first.
    for (UINT id : {IDC_CHECK_IMPRINTER_MODE, IDC_CHECK_MTF_MODE, IDC_CHECK_DOUBLE_FEED}) {
        const CWnd* box = GetDlgItem(static_cast<int>(id));
        if (box == nullptr || (box->GetStyle() & WS_VISIBLE)) continue;
        for (const DialogControl& control : kTemplate.controls)
            if (control.id == id) CloseUpBand(*this, kTemplate, control.y, kCheckRowPitch);
    }
    m_nDoubleFeedRead = m_nDoubleFeed;
    m_nMtfRead = m_nMtf;
    m_nImprinterRead = m_nImprinter;
    UpdateData(FALSE);
    return TRUE;
}

void CDlgIndSpecialSetting::OnOK() {
    UpdateData(TRUE);
    // Without flags read there is nothing to base a write on: writing would
    // put zeros over every other flag the scanner keeps.
    const bool changed =
        m_nDoubleFeed != m_nDoubleFeedRead || m_nMtf != m_nMtfRead || m_nImprinter != m_nImprinterRead;
    if (m_bFlagsRead && changed && m_pScanner != nullptr) {
        // Only the flags whose box changed move: a box hidden because the
        // scanner does not offer it leaves its bit as the scanner keeps it.
        BYTE flags[2] = {m_flags[0], m_flags[1]};
        if (m_nDoubleFeed != m_nDoubleFeedRead) flags[0] = WithBit(flags[0], kDoubleFeedPage, m_nDoubleFeed);
        if (m_nMtf != m_nMtfRead) flags[0] = WithBit(flags[0], kMtfMode, m_nMtf);
        if (m_nImprinter != m_nImprinterRead) flags[0] = WithBit(flags[0], kImprinterDoubleWidth, m_nImprinter);
        // A refused write has shown its message; the dialog closes all the same.
        SetSpecialSettings(m_pScanner->hostAdapterId, m_pScanner->targetId, flags);
    }
    EndDialog(IDOK);
}
