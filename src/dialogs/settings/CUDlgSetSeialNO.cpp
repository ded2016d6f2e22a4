#include "dialogs/settings/CUDlgSetSeialNO.h"

#include <cstring>
#include <iterator>

#include "device/commands/CmdExecute.h"
#include "device/commands/DeviceSession.h"
#include "dialogs/settings/SettingsResource.h"
#include "dialogs/settings/UsbIdText.h"
#include "platform/ui/MessageService.h"
#include "resources/StringIds.h"

namespace {

std::string TrimmedRight(std::string text) {
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

}  // namespace

const DialogTemplate CUDlgSetSeialNO::kTemplate = {
    "IDD_DLG_SET_SERIALNO", IDD_DLG_SET_SERIALNO, 206, 50, "USB ID", {"MS Shell Dlg", 8},
    {
        {IDC_SERIALNO_STATIC_USBID, DlgCtl::Static, "USB ID:", 7, 10, 36, 8},
        {IDC_EDIT_SERIALNO, DlgCtl::Edit, "", 45, 8, 98, 12, ES_READONLY | ES_AUTOHSCROLL | WS_TABSTOP},
        {IDC_SERIALNO_BUTTON_GO, DlgCtl::PushButton, "S&et", 149, 7, 50, 14, WS_TABSTOP},
        {IDCANCEL, DlgCtl::PushButton, "Close", 149, 29, 50, 14, WS_TABSTOP},
    }};

// The language file's section: title and font, then one row per control,
// keyed by the control's resource name.
const _res_def CUDlgSetSeialNO::kTexts[] = {
    _res_def{0, "IDD_DLG_SET_SERIALNO", "ID_TITLE"},
    _res_def{0, "IDD_DLG_SET_SERIALNO", "ID_FONT"},
    _res_def{IDC_SERIALNO_STATIC_USBID, "IDD_DLG_SET_SERIALNO", "IDC_STATIC_USBID"},
    _res_def{IDC_EDIT_SERIALNO, "IDD_DLG_SET_SERIALNO", "IDC_EDIT_SERIALNO"},
    _res_def{IDC_SERIALNO_BUTTON_GO, "IDD_DLG_SET_SERIALNO", "IDC_BUTTON_GO"},
    _res_def{IDCANCEL, "IDD_DLG_SET_SERIALNO", "IDCANCEL"},
};
const int CUDlgSetSeialNO::kTextCount = static_cast<int>(std::size(kTexts));

// Close is the base's IDCANCEL, which reaches OnCancel.
const MessageMap<CUDlgSetSeialNO> CUDlgSetSeialNO::kMessages = {
    ON_BN_CLICKED(IDC_SERIALNO_BUTTON_GO, &CUDlgSetSeialNO::OnButtonGo),
};
const MessageMapBase* CUDlgSetSeialNO::GetMessageMap() const { return &kMessages; }

CUDlgSetSeialNO::CUDlgSetSeialNO(CWnd* parent) : CDialog(kTemplate, parent) {}

CUDlgSetSeialNO::~CUDlgSetSeialNO() { Release(); }

void CUDlgSetSeialNO::SetParam(CScannerInfo* scanner, const char* prefix) {
    m_pScanner = scanner;
    if (prefix) m_strPrefix = prefix;
}

void CUDlgSetSeialNO::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    CResIni& ini = AppIni();
    ini.DDX_Text(dx, static_cast<int>(IDC_EDIT_SERIALNO), m_strUsbId);
    ini.DDV_MaxChars(dx, m_strUsbId, static_cast<int>(kUsbIdLength));
}

BOOL CUDlgSetSeialNO::OnInitDialog() {
    CDialog::OnInitDialog();
    CResIni& ini = AppIni();
    const int fontFlag = ini.GetDlgFont(kTexts[1], &m_font);
    ini.SetDlgMain(kTexts[0], &m_font, fontFlag, this);
    for (int i = 2; i < kTextCount; ++i) ini.SetDlgCtrl(kTexts[i], &m_font, fontFlag, this);
    ShowUsbId();
    return TRUE;
}

void CUDlgSetSeialNO::ShowUsbId() {
    if (m_pScanner) {
        m_pScanner->EnterMaintenanceMode();
        char usbId[kUsbIdLength + 1] = {};
        // A failed read has been reported; the dialog then shows no
        // identifier, and Set reads it again before it writes one.
        m_usbIdRead = m_pScanner->ReadUsbId(usbId, FALSE) ? true : false;
        if (m_usbIdRead) TakeUsbId(usbId);
        // A scanner gone (said by the command layer) is offered nothing to
        // set: Close is left.
        if (!m_usbIdRead && CmdScannerGone()) {
            GetDlgItem(static_cast<int>(IDC_SERIALNO_BUTTON_GO))->EnableWindow(FALSE);
            GotoDlgCtrl(GetDlgItem(IDCANCEL));
        }
    }
    UpdateData(FALSE);
}

void CUDlgSetSeialNO::TakeUsbId(const char* usbId) {
    if (!IsUsbIdSet(usbId)) return;
    m_strUsbId = usbId;
    // An identifier already present is replaced only when the opener
    // supplied a prefix.
    GetDlgItem(static_cast<int>(IDC_SERIALNO_BUTTON_GO))->EnableWindow(m_strPrefix.empty() ? FALSE : TRUE);
}

void CUDlgSetSeialNO::OnButtonGo() {
    UpdateData(TRUE);
    if (!m_pScanner) return;
    const std::string usbId = MakeUsbId(m_strPrefix, m_clock ? m_clock() : std::time(nullptr));
    // A prefix the identifier cannot carry is refused before anything is
    // sent: the scanner keeps what it holds.
    if (!IsWritableUsbId(usbId)) {
        AfxMessageBox(AppIni().LoadStringEX(IDS_USBID_NOT_WRITABLE), MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    // A read that failed at opening gave the reservation back: everything
    // Set sends, the second read included, goes out reserved again.
    if (m_bReserved == 0) {
        if (!ReserveScanner(m_pScanner)) return;
        m_bReserved = 1;
    }
    const UINT message = SetUsbIdReserved(usbId);
    // The scanner is free again before the technician is told anything.
    Release();
    UpdateData(FALSE);
    // A command that failed on a scanner gone has been said: no second box.
    if (message != 0 && !CmdScannerGone()) AfxMessageBox(AppIni().LoadStringEX(message), MB_OK | MB_ICONEXCLAMATION);
}

UINT CUDlgSetSeialNO::SetUsbIdReserved(const std::string& usbId) {
    m_pScanner->EnterMaintenanceMode();
    // An identifier not read at opening is not "not set": one the scanner
    // holds is shown before anything may replace it.
    if (!m_usbIdRead) {
        char held[kUsbIdLength + 1] = {};
        if (!m_pScanner->ReadUsbId(held, FALSE)) return IDS_USBID_NOT_READ;
        m_usbIdRead = true;
        if (IsUsbIdSet(held)) {
            TakeUsbId(held);
            return IDS_USBID_HELD;
        }
    }
    char text[kUsbIdLength + 1] = {};
    std::memcpy(text, usbId.data(), usbId.size());
    if (!m_pScanner->WriteUsbId(text)) return 0;
    char readBack[kUsbIdLength + 1] = {};
    if (!m_pScanner->ReadUsbId(readBack, FALSE)) return 0;
    m_strUsbId = readBack;
    // The write counts only when the scanner holds what was sent (it pads
    // a shorter identifier with blanks).
    if (TrimmedRight(m_strUsbId) != usbId) return IDS_USBID_NOT_KEPT;
    GetDlgItem(static_cast<int>(IDC_SERIALNO_BUTTON_GO))->EnableWindow(FALSE);
    GotoDlgCtrl(GetDlgItem(IDCANCEL));
    return 0;
}

void CUDlgSetSeialNO::OnOK() { Release(); }

void CUDlgSetSeialNO::Release() {
    if (m_bReserved == 0 || !m_pScanner) return;
    ReleaseScanner(m_pScanner->hostAdapterId, m_pScanner->targetId);
    m_bReserved = 0;
}

void CUDlgSetSeialNO::OnCancel() {
    Release();
    CDialog::OnCancel();
}
