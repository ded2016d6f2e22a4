/*
 * Lays the dialog out from a fixed English template, then replaces its texts with those of the
 * language file held by AppIni(). OnInitDialog does this once, as the dialog opens, so a language
 * file has to be loaded before that; it then fills the lists, sets the ranges and loads the member
 * variables into the controls. DoDataExchange carries those variables both ways: UpdateData(FALSE)
 * shows them, UpdateData(TRUE) reads and checks them. The template and the text table are tied
 * together by the control ids, so a new control needs a row in each.
 */
#include "resources/CSampleDlg.h"

#include <iterator>

#include "platform/ui/Controls.h"
#include "resources/SampleDlgResource.h"
#include "resources/StringIds.h"

// Each row gives id, kind, text, x, y, width, height and style. The order matters: UDS_AUTOBUDDY
// ties the spin control to the control before it, the minutes edit, and WS_GROUP on Front alone
// makes Front and Back one group.
const DialogTemplate CSampleDlg::kTemplate = {
    "IDD_DLG_SAMPLE", IDD_DLG_SAMPLE, 260, 212, "Sample Settings", {"MS Shell Dlg", 8},
    {
        {IDC_STATIC_INFO, DlgCtl::Static, "Settings of the sample scanner:", 7, 7, 180, 8},
        {IDC_GROUP_SETTINGS, DlgCtl::GroupBox, "Values", 7, 18, 150, 102},
        {IDC_STATIC_MINUTES, DlgCtl::Static, "Minutes:", 14, 32, 50, 8},
        {IDC_EDIT_MINUTES, DlgCtl::Edit, "", 70, 30, 40, 14, WS_TABSTOP},
        {IDC_SPIN_MINUTES, DlgCtl::Spin, "", 110, 30, 10, 14, UDS_AUTOBUDDY | UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_ARROWKEYS},
        {IDC_STATIC_GAIN, DlgCtl::Static, "Gain:", 14, 50, 50, 8},
        {IDC_EDIT_GAIN, DlgCtl::Edit, "", 70, 48, 50, 14, WS_TABSTOP},
        {IDC_STATIC_NAME, DlgCtl::Static, "Name:", 14, 68, 50, 8},
        {IDC_EDIT_NAME, DlgCtl::Edit, "", 70, 66, 80, 14, WS_TABSTOP},
        {IDC_STATIC_LEVEL, DlgCtl::Static, "Level:", 14, 86, 50, 8},
        {IDC_EDIT_LEVEL, DlgCtl::Edit, "", 70, 84, 40, 14, ES_NUMBER | WS_TABSTOP},
        {IDC_CHECK_BUZZER, DlgCtl::CheckBox, "&Buzzer", 14, 102, 60, 10, WS_TABSTOP},
        {IDC_RADIO_FRONT, DlgCtl::RadioButton, "&Front", 165, 22, 40, 10, WS_GROUP | WS_TABSTOP},
        {IDC_RADIO_BACK, DlgCtl::RadioButton, "B&ack", 210, 22, 40, 10},
        {IDC_STATIC_COLOR, DlgCtl::Static, "Colour:", 165, 38, 40, 8},
        {IDC_COMBO_COLOR, DlgCtl::ComboBox, "", 165, 48, 88, 60, CBS_DROPDOWNLIST | WS_TABSTOP},
        {IDC_LIST_MODES, DlgCtl::ListBox, "", 165, 66, 88, 40, WS_TABSTOP},
        {IDC_LIST_VALUES, DlgCtl::ListView, "", 7, 124, 150, 50, LVS_REPORT | WS_TABSTOP},
        {IDC_SCROLLBAR_OFFSET, DlgCtl::ScrollBar, "", 165, 110, 88, 10, SBS_HORZ},
        {IDC_PROGRESS_RUN, DlgCtl::Progress, "", 165, 124, 88, 10},
        {IDC_SLIDER_SPEED, DlgCtl::Slider, "", 165, 138, 88, 16, TBS_HORZ | WS_TABSTOP},
        {IDC_EDIT_STATUS, DlgCtl::Edit, "Ready", 7, 178, 246, 12, ES_READONLY},
        {IDC_BUTTON_START, DlgCtl::PushButton, "&Start", 7, 194, 50, 14, WS_TABSTOP},
        {IDOK, DlgCtl::PushButton, "OK", 149, 194, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
        {IDCANCEL, DlgCtl::PushButton, "Cancel", 203, 194, 50, 14, WS_TABSTOP},
    }};

// The language file's section of this dialog: title and font first, then
// one row per control, each keyed by the control id's own name.
#define ROW(id) _res_def{id, "IDD_DLG_SAMPLE", #id}
// The first two rows are found by position: OnInitDialog takes the title from 0, the font from 1
// and controls from 2 on. They have id 0 because they belong to no control.
const _res_def CSampleDlg::kTexts[] = {
    _res_def{0, "IDD_DLG_SAMPLE", "ID_TITLE"},
    _res_def{0, "IDD_DLG_SAMPLE", "ID_FONT"},
    ROW(IDC_STATIC_INFO), ROW(IDC_GROUP_SETTINGS), ROW(IDC_STATIC_MINUTES), ROW(IDC_EDIT_MINUTES),
    ROW(IDC_SPIN_MINUTES), ROW(IDC_STATIC_GAIN), ROW(IDC_EDIT_GAIN), ROW(IDC_STATIC_NAME),
    ROW(IDC_EDIT_NAME), ROW(IDC_STATIC_LEVEL), ROW(IDC_EDIT_LEVEL), ROW(IDC_CHECK_BUZZER),
    ROW(IDC_RADIO_FRONT), ROW(IDC_RADIO_BACK), ROW(IDC_STATIC_COLOR), ROW(IDC_COMBO_COLOR),
    ROW(IDC_LIST_MODES), ROW(IDC_LIST_VALUES), ROW(IDC_SCROLLBAR_OFFSET), ROW(IDC_PROGRESS_RUN),
    ROW(IDC_SLIDER_SPEED), ROW(IDC_EDIT_STATUS), ROW(IDC_BUTTON_START), ROW(IDOK), ROW(IDCANCEL),
};
#undef ROW
// Has to follow the table, since the header declares kTexts without a size.
const int CSampleDlg::kTextCount = static_cast<int>(std::size(kTexts));

const MessageMap<CSampleDlg> CSampleDlg::kMessages = {
    ON_BN_CLICKED(IDC_BUTTON_START, &CSampleDlg::OnButtonStart),
};

// Without this override the base class's map would be used and the Start entry never found.
const MessageMapBase* CSampleDlg::GetMessageMap() const { return &kMessages; }

CSampleDlg::CSampleDlg(CWnd* parent) : CDialog(kTemplate, parent) {}

BOOL CSampleDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    // Texts from the language file first: font, title and size, controls.
    CResIni& ini = AppIni();
    // Comes first, because the font and the flag it yields are passed to each call below.
    const int fontFlag = ini.GetDlgFont(kTexts[1], &m_font);
    ini.SetDlgMain(kTexts[0], &m_font, fontFlag, this);
    for (int i = 2; i < kTextCount; ++i) ini.SetDlgCtrl(kTexts[i], &m_font, fontFlag, this);

    // Then the run-time texts and the values.
    auto* combo = static_cast<CComboBox*>(GetDlgItem(IDC_COMBO_COLOR));
    // The order sets the index that m_nColor stands for: its default of 1 is IDS_COLOR_GREEN.
    for (UINT id : {IDS_COLOR_RED, IDS_COLOR_GREEN, IDS_COLOR_BLUE, IDS_COLOR_WHITE})
        combo->AddString(ini.LoadStringEX(id));
    auto* modes = static_cast<CListBox*>(GetDlgItem(IDC_LIST_MODES));
    for (UINT id : {IDS_TEST_NONE, IDS_TEST_FEED, IDS_TEST_FEED2, IDS_TEST_AGING})
        modes->AddString(ini.LoadStringEX(id));
    // Set by hand, since DoDataExchange has no line for this list.
    modes->SetCurSel(0);
    auto* values = static_cast<CListCtrl*>(GetDlgItem(IDC_LIST_VALUES));
    values->InsertColumn(0, ini.LoadStringEX(IDS_STRING_OFFSET), LVCFMT_LEFT, 120);
    values->InsertColumn(1, ini.LoadStringEX(IDS_STRING_SLICE), LVCFMT_LEFT, 100);
    // The row has to exist before SetItemText can fill its second column.
    values->InsertItem(0, "12");
    values->SetItemText(0, 1, "34");
    auto* spin = static_cast<CSpinButtonCtrl*>(GetDlgItem(IDC_SPIN_MINUTES));
    // The same limits as the check of m_nMinutes in DoDataExchange; change both together.
    spin->SetRange32(1, 10);
    // For this and the next two controls the range is set before the position, so that the
    // position is taken within the new range.
    static_cast<CScrollBar*>(GetDlgItem(IDC_SCROLLBAR_OFFSET))->SetScrollRange(0, 100);
    static_cast<CScrollBar*>(GetDlgItem(IDC_SCROLLBAR_OFFSET))->SetScrollPos(40);
    static_cast<CProgressCtrl*>(GetDlgItem(IDC_PROGRESS_RUN))->SetRange32(0, 100);
    static_cast<CProgressCtrl*>(GetDlgItem(IDC_PROGRESS_RUN))->SetPos(60);
    static_cast<CSliderCtrl*>(GetDlgItem(IDC_SLIDER_SPEED))->SetRange(0, 4);
    static_cast<CSliderCtrl*>(GetDlgItem(IDC_SLIDER_SPEED))->SetPos(2);
    // Comes after the combo is filled, because an index can only be selected among entries that
    // exist.
    UpdateData(FALSE);
    return TRUE;
}

// Each check directly follows the exchange of its field and looks at the member just read. A typed
// 11 is therefore already in m_nMinutes when it is refused, and the exception leaves the fields
// after it unread.
void CSampleDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    CResIni& ini = AppIni();
    ini.DDX_Text(pDX, IDC_EDIT_MINUTES, m_nMinutes);
    ini.DDV_MinMaxInt(pDX, m_nMinutes, 1, 10);
    ini.DDX_Text(pDX, IDC_EDIT_GAIN, m_dGain);
    ini.DDV_MinMaxDouble(pDX, m_dGain, 0.5, 2.25);
    ini.DDX_Text(pDX, IDC_EDIT_NAME, m_strName);
    // When loading, this also limits the edit to 8 characters.
    ini.DDV_MaxChars(pDX, m_strName, 8);
    // Needs no range check of its own: the BYTE form refuses anything outside 0 to 255.
    ini.DDX_Text(pDX, IDC_EDIT_LEVEL, m_nLevel);
    ini.DDX_Check(pDX, IDC_CHECK_BUZZER, m_bBuzzer);
    // Takes the first button of the group and numbers from there: Front is 0, Back is 1.
    ini.DDX_Radio(pDX, IDC_RADIO_FRONT, m_nSide);
    ini.DDX_CBIndex(pDX, IDC_COMBO_COLOR, m_nColor);
}

void CSampleDlg::OnButtonStart() {
    ++m_nStartClicks;
    // The status field is not part of DoDataExchange, so a later UpdateData leaves this text in
    // place.
    SetDlgItemText(IDC_EDIT_STATUS, AppIni().LoadStringEX(IDS_STR_COMPLETE));
}
