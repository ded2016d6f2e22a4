/*
 * Fills a two-column list that tells which shading sheet belongs to which scanner models. The
 * content is fixed: two parallel constant arrays supply the rows, and the opening step copies them
 * in once, after the list control has been bound to its member and the columns have been created
 * and sized. Nothing is asked of a scanner.
 */
#include "shading/CUDlgShadingSheetInfomation.h"

#include <iterator>

#include "platform/ui/DataExchange.h"
#include "resources/StringIds.h"
#include "shading/ShadingResource.h"

namespace {

// The list's header may be rearranged by dragging.
constexpr DWORD kHeaderDragDrop = 0x10;

// A text that loads as an empty string is replaced by the English fallback, so the column heading
// is not left blank.
std::string TextOr(UINT id, const char* fallback) {
    const std::string text = AppIni().LoadStringEX(id);
    return text.empty() ? fallback : text;
}

}  // namespace

const char* const CUDlgShadingSheetInfomation::kModelGroups[kSheetRows] = {
    "QV-3091/QV-3093/QV-3096",
    "QV-3097/QV-3099/QV-3101",
    "QV-3970/QV-3980",
    "QV-4120/QV-4220",
    "QV-4340/QV-4350",
    "QV-4530/QV-4560/QV-4560C",
    "QV-4630/QV-4750/QV-4860/QV-4990",
    "QV-5110/QV-5120/QV-5120C/QV-5220",
    "QV-5530/QV-5650/QV-5750",
    "QV-5800/QV-5810/QV-5900/QV-5950",
    "QV-6100/QV-6110/QV-6120/QV-6140",
    "QV-6240/QV-6340/QV-6440/QV-6540",
    "QV-6670/QV-6750/QV-6770/QV-6780/QV-6790/QV-6800",
    "QV-7000/QV-7130",
    "QV-7140/QV-7160/QV-7180",
    "QV-7230/QV-7240/QV-7260",
    "QV-7700/QV-7800/QV-7810/QV-7900/QV-7950/QV-7990",
    "QV-8150/QV-8160/QV-8170/QV-8180/QV-8190/QV-8230/QV-8240/QV-8250/QV-8260",
    "QV-8330/QV-8340/QV-8350/QV-8400/QV-8530/QV-8540/QV-8550/QV-8560",
    "QV-8630/QV-8635/QV-8640/QV-8650/QV-8660/QV-8670/QV-9400/QV-9500/QV-9510/QV-9520/QV-9530",
};

// Entry i belongs to entry i of kModelGroups, so a row is added, removed or moved in both arrays,
// and kSheetRows changes with their length. An array with too few entries would still compile,
// with null pointers at its end. Index 12, for example, pairs the group starting with QV-6670 with
// MV-SH-30871A.
const char* const CUDlgShadingSheetInfomation::kPartNumbers[kSheetRows] = {
    "MV-SH-10415",  "MV-SH-10415",  "MV-SH-10415",  "MV-SH-10415",  "MV-SH-20233",
    "MV-SH-20233",  "MV-SH-20233",  "MV-SH-20233",  "MV-SH-20233",  "MV-SH-30871",
    "MV-SH-30871",  "MV-SH-30871",  "MV-SH-30871A", "MV-SH-40129",  "MV-SH-40129",
    "MV-SH-40129",  "MV-SH-40129",  "MV-SH-50562B", "MV-SH-50562B", "MV-SH-50562B",
};

// The Close button carries IDOK and the class adds no handlers, so the base dialog's OK handling
// ends the box.
const DialogTemplate CUDlgShadingSheetInfomation::kTemplate = {
    "IDD_DLG_SHADINGSHEETINFO", IDD_DLG_SHADINGSHEETINFO, 330, 152, "Shading Sheet Infomation",
    {"MS Shell Dlg", 8},
    {
        {IDC_LIST_INFOMATION, DlgCtl::ListView, "", 7, 7, 316, 117, LVS_REPORT | LVS_NOSORTHEADER | WS_TABSTOP},
        {IDOK, DlgCtl::PushButton, "Close", 140, 131, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
    }};

#define ROW(id) _res_def{id, "IDD_DLG_SHADINGSHEETINFO", #id}
const _res_def CUDlgShadingSheetInfomation::kTexts[] = {
    _res_def{0, "IDD_DLG_SHADINGSHEETINFO", "ID_TITLE"},
    _res_def{0, "IDD_DLG_SHADINGSHEETINFO", "ID_FONT"},
    ROW(IDOK),
    ROW(IDC_LIST_INFOMATION),
};
#undef ROW
const int CUDlgShadingSheetInfomation::kTextCount = static_cast<int>(std::size(kTexts));

CUDlgShadingSheetInfomation::CUDlgShadingSheetInfomation(CWnd* parent) : CDialog(kTemplate, parent) {}

void CUDlgShadingSheetInfomation::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    // OnInitDialog uses m_list right after its base call, so this binding has to be in place by
    // then.
    DDX_Control(dx, static_cast<int>(IDC_LIST_INFOMATION), m_list);
}

BOOL CUDlgShadingSheetInfomation::OnInitDialog() {
    CDialog::OnInitDialog();
    CResIni& ini = AppIni();
    const int fontFlag = ini.GetDlgFont(kTexts[1], &m_font);
    ini.SetDlgMain(kTexts[0], &m_font, fontFlag, this);
    for (int i = 2; i < kTextCount; ++i) ini.SetDlgCtrl(kTexts[i], &m_font, fontFlag, this);

    // The model column gets the width that is left: a client area of 480 pixels and a scroll bar
    // of 17 give 480 - 17 - 150 = 313.
    CRect client;
    m_list.GetClientRect(&client);
    m_list.InsertColumn(0, TextOr(IDS_UI_SCANNER_MODEL, "Scanner Model"), LVCFMT_LEFT);
    m_list.InsertColumn(1, TextOr(IDS_UI_SHADING_PART_NO, "Shading sheet part no."), LVCFMT_LEFT);
    // The table has more rows than the list shows: the vertical scroll bar
    // takes its width, so that no horizontal one is needed.
    m_list.SetColumnWidth(0, client.Width() - GetSystemMetrics(SM_CXVSCROLL) - kPartNumberWidth);
    m_list.SetColumnWidth(1, kPartNumberWidth);
    m_list.SetExtendedStyle(LVS_EX_GRIDLINES | kHeaderDragDrop);
    for (int i = 0; i < kSheetRows; ++i) {
        // The part number goes to the index the list returned, which keeps both cells on the same
        // row.
        const int item = m_list.InsertItem(i, kModelGroups[i]);
        m_list.SetItemText(item, 1, kPartNumbers[i]);
    }
    UpdateData(FALSE);
    return TRUE;
}
