/*
 * Offers the models a scanner can answer as, by looking its device class up in one of three fixed
 * tables. OnInitDialog keeps the table in m_pTable and fills the combo box in table order, so one
 * index, m_nIndex, serves both the box and the table. OnOK turns that index back into a model id
 * in m_byCompatible. The opener must set m_byDeviceClass and m_byCompatible first, as the list is
 * built once, at opening.
 */
#include "dialogs/settings/CDlgCompatibleMode.h"

#include <iterator>

#include "dialogs/settings/SettingsResource.h"
#include "platform/ui/DataExchange.h"

namespace {

using Row = CDlgCompatibleMode::Emulation;

// Rows left out here are zero and end the list: this one has three, so a loop stops at index 3.
// Class 18 fills all five rows and has no zero row, so a loop must check kMaxRows as well.
constexpr Row kClass16[CDlgCompatibleMode::kMaxRows] = {{5, 3119}, {9, 3120}, {16, 3116}};
constexpr Row kClass17[CDlgCompatibleMode::kMaxRows] = {{2, 3121}, {6, 3138}, {16, 3116}, {17, 3117}};
constexpr Row kClass18[CDlgCompatibleMode::kMaxRows] = {{3, 3123}, {7, 3137}, {16, 3116}, {17, 3117}, {18, 3118}};

}  // namespace

const DialogTemplate CDlgCompatibleMode::kTemplate = {
    "IDD_DLG_COMPATIBLE", IDD_DLG_COMPATIBLE, 223, 58, "Compatible Mode", {"MS Shell Dlg", 8},
    {
        {IDC_STATIC_MODEL, DlgCtl::Static, "&Model:", 7, 11, 30, 8},
        {IDC_COMBO_COMPATIBLE, DlgCtl::ComboBox, "", 40, 9, 176, 80, CBS_DROPDOWNLIST | WS_TABSTOP},
        {IDOK, DlgCtl::PushButton, "OK", 112, 37, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
        {IDCANCEL, DlgCtl::PushButton, "Cancel", 166, 37, 50, 14, WS_TABSTOP},
    }};

#define ROW(id) _res_def{id, "IDD_DLG_COMPATIBLE", #id}
const _res_def CDlgCompatibleMode::kTexts[] = {
    _res_def{0, "IDD_DLG_COMPATIBLE", "ID_TITLE"},
    _res_def{0, "IDD_DLG_COMPATIBLE", "ID_FONT"},
    ROW(IDC_STATIC_MODEL), ROW(IDC_COMBO_COMPATIBLE), ROW(IDOK), ROW(IDCANCEL),
};
#undef ROW
const int CDlgCompatibleMode::kTextCount = static_cast<int>(std::size(kTexts));

CDlgCompatibleMode::CDlgCompatibleMode(CWnd* parent) : CDialog(kTemplate, parent) {}

const CDlgCompatibleMode::Emulation* CDlgCompatibleMode::TableFor(BYTE deviceClass) {
    switch (deviceClass) {
    case 16: return kClass16;
    case 17: return kClass17;
    case 18: return kClass18;
    default: return nullptr;
    }
}

// An id of 0 is never found, because the search ends before it compares a zero row.
bool CDlgCompatibleMode::Lists(BYTE deviceClass, BYTE compatible) {
    const Emulation* table = TableFor(deviceClass);
    if (table == nullptr) return false;
    for (int i = 0; i < kMaxRows && table[i].id != 0; ++i)
        if (table[i].id == compatible) return true;
    return false;
}

void CDlgCompatibleMode::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, static_cast<int>(IDC_COMBO_COMPATIBLE), m_combo);
    DDX_CBIndex(dx, static_cast<int>(IDC_COMBO_COMPATIBLE), m_nIndex);
}

BOOL CDlgCompatibleMode::OnInitDialog() {
    CDialog::OnInitDialog();
    CResIni& ini = AppIni();
    const int fontFlag = ini.GetDlgFont(kTexts[1], &m_font);
    ini.SetDlgMain(kTexts[0], &m_font, fontFlag, this);
    for (int i = 2; i < kTextCount; ++i) ini.SetDlgCtrl(kTexts[i], &m_font, fontFlag, this);
    m_pTable = TableFor(m_byDeviceClass);
    m_combo.ResetContent();
    m_nIndex = -1;
    if (m_pTable == nullptr) return TRUE;
    // The box has no CBS_SORT style, so row i of the table becomes entry i of the box. A current
    // model outside the list leaves m_nIndex at -1, and the box opens with nothing selected.
    for (int i = 0; i < kMaxRows && m_pTable[i].id != 0 && m_pTable[i].nameId != 0; ++i) {
        m_combo.AddString(ini.LoadStringEX(m_pTable[i].nameId));
        if (m_pTable[i].id == m_byCompatible) m_nIndex = i;
    }
    UpdateData(FALSE);
    return TRUE;
}

void CDlgCompatibleMode::OnOK() {
    if (!UpdateData(TRUE)) return;
    // Nothing listed or nothing chosen: the model stays as it was.
    if (m_pTable != nullptr && m_nIndex >= 0 && m_nIndex < kMaxRows) m_byCompatible = m_pTable[m_nIndex].id;
    EndDialog(IDOK);
}
