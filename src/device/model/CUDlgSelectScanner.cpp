/*
 * Lets the user pick one of the attached scanners from a drop-down list. OnInitDialog builds a
 * line for each record through LineFor, marks the preselected one and pushes the index into the
 * list; DoDataExchange carries the choice back into m_nIndex. Building a line may open a scanner,
 * so the current device can change while the list is filled and is then set back. The records are
 * not copied, so they must outlive the dialog.
 */
#include "device/model/CUDlgSelectScanner.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "device/commands/VendorReadCommands.h"
#include "device/connection/ConnectionLibrary.h"
#include "device/model/ModelCodeSet.h"
#include "device/model/ModelResource.h"
#include "device/model/ModelTable.h"
#include "platform/ui/Menu.h"
#include "platform/ui/WinUser.h"

const DialogTemplate CUDlgSelectScanner::kTemplate = {
    "IDD_DLG_SELECTSCANNER", IDD_DLG_SELECTSCANNER, 186, 62, "Select Scanner", {"MS Shell Dlg", 8},
    {
        {IDC_COMBO_SELSCAN, DlgCtl::ComboBox, "", 7, 7, 172, 90, CBS_DROPDOWNLIST | WS_TABSTOP},
        {IDOK, DlgCtl::PushButton, "OK", 75, 41, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
        {IDCANCEL, DlgCtl::PushButton, "Cancel", 129, 41, 50, 14, WS_TABSTOP},
    }};

#define ROW(id) _res_def{id, "IDD_DLG_SELECTSCANNER", #id}
// OnInitDialog relies on the positions: row 0 is the title, row 1 the font, and the controls start
// at row 2.
const _res_def CUDlgSelectScanner::kTexts[] = {
    _res_def{0, "IDD_DLG_SELECTSCANNER", "ID_TITLE"},
    _res_def{0, "IDD_DLG_SELECTSCANNER", "ID_FONT"},
    ROW(IDC_COMBO_SELSCAN),
    ROW(IDOK),
    ROW(IDCANCEL),
};
#undef ROW

const MessageMap<CUDlgSelectScanner> CUDlgSelectScanner::kMessages = {};

const MessageMapBase* CUDlgSelectScanner::GetMessageMap() const { return &kMessages; }

namespace {

// Models shown by the table's name padded with blanks, and the codes whose
// compatible mode the scanner is asked for.
constexpr ModelCodeSet kNamedWithSixBlanks{14, 16, {25, 29}, 33};
constexpr ModelCodeSet kAskCompatibleMode{12, 14, 16, 33, 34};

struct ClassName {
    BYTE deviceClass;
    BYTE modelCode;
};
// Device class as reported by the scanner, then the model whose name is shown. Classes 19 and 20
// both show the name of model 34.
constexpr ClassName kCompatibleNames[] = {{16, 12}, {17, 14}, {18, 16}, {19, 34}, {20, 34}, {21, 33}};

std::string NameWithBlanks(BYTE modelCode, int blanks) {
    return std::string(GetModelName(modelCode)) + std::string(static_cast<size_t>(blanks), ' ');
}

std::string InterfaceSuffix(const DeviceRecord& record) {
    switch (record.Kind) {
    case DEVICE_KIND_STI_USB: return " USB";
    case DEVICE_KIND_STI_SCSI: return " SCSI";
    case DEVICE_KIND_STI_NET: return " LAN";
    default: return "";
    }
}

}  // namespace

CUDlgSelectScanner::CUDlgSelectScanner(const DeviceRecord* records, int count, const DeviceRecord* preselect,
                                       BOOL allowCancel, CScannerInfo* info, CWnd* parent)
    : CDialog(kTemplate, parent),
      m_nCount(records ? std::clamp(count, 0, MAX_DEVICES) : 0),
      m_pRecords(records),
      m_pPreselect(preselect),
      m_bAllowCancel(allowCancel),
      m_pInfo(info) {}

std::string CUDlgSelectScanner::LineFor(const DeviceRecord& record, bool* opened) {
    if (opened) *opened = false;
    std::string text = NormalizeProductId(InquiryProductId(record.InquiryData));
    const ModelTableRow* row = FindModelRow(text);
    const BYTE code = row ? row->modelCode : 0;
    // The name is settled before the scanner is asked, so a usable line remains if it cannot be
    // opened or does not answer.
    if (code == 12) text = NameWithBlanks(12, 7);
    else if (kNamedWithSixBlanks.Contains(code)) text = NameWithBlanks(code, 6);

    if (kAskCompatibleMode.Contains(code)) {
        const bool open = DevOpen(&record) == 0;
        // Set even when the open failed, because the attempt alone is reason for the caller to
        // reopen the preselected scanner.
        if (opened) *opened = true;
        if (!open) return text + InterfaceSuffix(record);
        BYTE deviceClass = 0;
        BYTE compatible = 0;
        if (GetCompatibleMode(record.HostAdapterId, record.TargetId, &deviceClass, &compatible)) {
            for (const ClassName& entry : kCompatibleNames) {
                // Class 17, for example, replaces the text with the name of model 14; a class not
                // in the table leaves the text as it was.
                if (entry.deviceClass == deviceClass) text = NameWithBlanks(entry.modelCode, 6);
            }
        }
    }

    return text + InterfaceSuffix(record);
}

BOOL CUDlgSelectScanner::OnInitDialog() {
    CDialog::OnInitDialog();
    CResIni& ini = AppIni();
    const int fontFlag = ini.GetDlgFont(kTexts[1], &m_font);
    ini.SetDlgMain(kTexts[0], &m_font, fontFlag, this);
    for (size_t i = 2; i < std::size(kTexts); ++i) ini.SetDlgCtrl(kTexts[i], &m_font, fontFlag, this);

    m_combo.ResetContent();
    m_nIndex = 0;
    bool preselected = false;
    for (int i = 0; i < m_nCount; ++i) {
        const DeviceRecord& record = m_pRecords[i];
        bool opened = false;
        const std::string line = LineFor(record, &opened);
        // Asking a scanner for its compatible mode opened it: the preselected
        // scanner becomes the current device again.
        if (opened && m_pPreselect) DevOpen(m_pPreselect);
        // Each record adds one line, and the combo box has no CBS_SORT style, so a line's position
        // equals its index in m_pRecords. Sorting or skipping lines would make m_nIndex point to
        // the wrong scanner.
        m_combo.AddString(line);
        if (m_pPreselect && !preselected && std::memcmp(&record, m_pPreselect, sizeof record) == 0) {
            m_nIndex = i;
            preselected = true;
        }
    }

    if (!m_bAllowCancel) {
        if (CWnd* cancel = GetDlgItem(IDCANCEL)) cancel->ShowWindow(SW_HIDE);
        if (CMenu* menu = GetSystemMenu(FALSE)) menu->EnableMenuItem(SC_CLOSE, MF_BYCOMMAND | MF_GRAYED);
    }
    // Has to come after the lines are added, since m_nIndex can only select a line that exists.
    UpdateData(FALSE);
    return TRUE;
}

void CUDlgSelectScanner::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_COMBO_SELSCAN, m_combo);
    AppIni().DDX_CBIndex(pDX, IDC_COMBO_SELSCAN, m_nIndex);
}

void CUDlgSelectScanner::OnCancel() {
    // Hiding the button and greying the close box do not cover the Escape key, which Windows
    // dialogs also deliver as a cancel, so the request is dropped here.
    if (m_bAllowCancel) CDialog::OnCancel();
}
