/*
 * Runs a settings dialog whose handlers mostly record what reached them, so that tests can read
 * counters and copies from public members. Initialisation fills the controls, lets the base class
 * exchange the members with them, and then starts a timer that steps the progress bar. Commands,
 * notifications and the dialog's own message arrive through the message map, while timer, scroll
 * and destroy messages arrive through virtual overrides. Start does not add its row directly but
 * posts a message, so the row appears only once the queue is pumped.
 */
#include "SampleDialog.h"

// The order of the controls matters. The spin takes the control before it, the count edit, as its
// buddy, and the mnemonic of "&Name:" leads to the edit that follows it. WS_GROUP on the first
// radio button opens the group, and on the "Mode:" label it closes it.
const DialogTemplate CSampleDialog::kTemplate = {
    "IDD_DLG_SAMPLE", 900, 260, 196, "Sample Settings", {"MS Shell Dlg", 8},
    {
        {IDC_GROUP_SETTINGS, DlgCtl::GroupBox, "Settings", 7, 7, 120, 110},
        {IDC_STATIC_NAME, DlgCtl::Static, "&Name:", 14, 21, 30, 8},
        {IDC_EDIT_NAME, DlgCtl::Edit, "", 48, 19, 72, 12, ES_AUTOHSCROLL | WS_TABSTOP},
        {IDC_STATIC_COUNT, DlgCtl::Static, "Count:", 14, 37, 30, 8},
        {IDC_EDIT_COUNT, DlgCtl::Edit, "", 48, 35, 40, 12, ES_NUMBER | WS_TABSTOP},
        {IDC_SPIN_COUNT, DlgCtl::Spin, "", 88, 35, 10, 12, UDS_AUTOBUDDY | UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_ARROWKEYS},
        {IDC_STATIC_RATIO, DlgCtl::Static, "Ratio:", 14, 53, 30, 8},
        {IDC_EDIT_RATIO, DlgCtl::Edit, "", 48, 51, 40, 12, ES_AUTOHSCROLL | WS_TABSTOP},
        {IDC_CHECK_ENABLE, DlgCtl::CheckBox, "&Enable the name", 14, 68, 100, 10, BS_AUTOCHECKBOX | WS_TABSTOP},
        {IDC_RADIO_SLOW, DlgCtl::RadioButton, "&Slow", 14, 82, 50, 10, BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP},
        {IDC_RADIO_FAST, DlgCtl::RadioButton, "&Fast", 66, 82, 50, 10, BS_AUTORADIOBUTTON},
        {IDC_STATIC_MODE, DlgCtl::Static, "Mode:", 14, 99, 30, 8, WS_GROUP},
        {IDC_COMBO_MODE, DlgCtl::ComboBox, "", 48, 97, 72, 60, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP},
        {IDC_LIST_RESULTS, DlgCtl::ListView, "", 134, 7, 119, 80, LVS_REPORT | LVS_SINGLESEL | WS_BORDER | WS_TABSTOP},
        {IDC_EDIT_STATUS, DlgCtl::Edit, "", 134, 91, 119, 26, ES_MULTILINE | ES_READONLY | WS_VSCROLL},
        {IDC_STATIC_LEVEL, DlgCtl::Static, "Level:", 7, 125, 30, 8},
        {IDC_SCROLL_LEVEL, DlgCtl::ScrollBar, "", 40, 124, 213, 10, SBS_HORZ},
        {IDC_PROGRESS_RUN, DlgCtl::Progress, "", 7, 140, 246, 10, PBS_SMOOTH},
        {IDC_BUTTON_START, DlgCtl::PushButton, "S&tart", 7, 175, 50, 14, WS_TABSTOP},
        {IDOK, DlgCtl::PushButton, "OK", 149, 175, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
        {IDCANCEL, DlgCtl::PushButton, "Cancel", 203, 175, 50, 14, WS_TABSTOP},
    }};

const MessageMap<CSampleDialog> CSampleDialog::kMessages = {
    ON_BN_CLICKED(IDC_BUTTON_START, &CSampleDialog::OnButtonStart),
    ON_BN_CLICKED(IDC_CHECK_ENABLE, &CSampleDialog::OnCheckEnable),
    ON_EN_CHANGE(IDC_EDIT_NAME, &CSampleDialog::OnChangeName),
    ON_EN_KILLFOCUS(IDC_EDIT_NAME, &CSampleDialog::OnKillfocusName),
    ON_CBN_SELCHANGE(IDC_COMBO_MODE, &CSampleDialog::OnSelchangeMode),
    ON_NOTIFY(UDN_DELTAPOS, IDC_SPIN_COUNT, &CSampleDialog::OnDeltaposCount),
    ON_MESSAGE(WM_SAMPLE_ADDROW, &CSampleDialog::OnAddRow),
};

CSampleDialog::CSampleDialog(CWnd* parent) : CDialog(kTemplate, parent) {}

// The combo box needs its strings before the base call, because the exchange selects one by its
// index m_nMode. OnCheckEnable must come after that call: it uses m_editName, which the exchange
// binds, and the check box state, which the exchange sets.
BOOL CSampleDialog::OnInitDialog() {
    auto* combo = static_cast<CComboBox*>(GetDlgItem(IDC_COMBO_MODE));
    combo->AddString("Simplex");
    combo->AddString("Duplex");
    auto* list = static_cast<CListCtrl*>(GetDlgItem(IDC_LIST_RESULTS));
    list->SetExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
    list->InsertColumn(0, "Item", LVCFMT_LEFT, 90);
    list->InsertColumn(1, "Value", LVCFMT_RIGHT, 70);
    // The same limits as the check on m_nCount in DoDataExchange; change them together.
    static_cast<CSpinButtonCtrl*>(GetDlgItem(IDC_SPIN_COUNT))->SetRange32(1, 10);
    static_cast<CScrollBar*>(GetDlgItem(IDC_SCROLL_LEVEL))->SetScrollRange(0, 50);
    auto* progress = static_cast<CProgressCtrl*>(GetDlgItem(IDC_PROGRESS_RUN));
    progress->SetRange32(0, 10);
    progress->SetStep(1);
    SetDlgItemText(IDC_EDIT_STATUS, "Ready.\r\nPress Start.");
    CDialog::OnInitDialog();  // the members into the controls
    OnCheckEnable();
    SetTimer(kProgressTimer, 500);
    return TRUE;
}

// Serves both directions, with dx deciding which. Each DDV call directly follows the DDX call for
// its member, so it checks the value just exchanged. The radio value counts from the group's first
// button: 0 is Slow, 1 is Fast.
void CSampleDialog::DoDataExchange(CDataExchange* dx) {
    DDX_Control(dx, IDC_EDIT_NAME, m_editName);
    DDX_Text(dx, IDC_EDIT_NAME, m_strName);
    DDV_MaxChars(dx, m_strName, 12);
    DDX_Text(dx, IDC_EDIT_COUNT, m_nCount);
    DDV_MinMaxInt(dx, m_nCount, 1, 10);
    DDX_Text(dx, IDC_EDIT_RATIO, m_dRatio);
    DDV_MinMaxDouble(dx, m_dRatio, 0.5, 2.25);
    DDX_Check(dx, IDC_CHECK_ENABLE, m_bEnable);
    DDX_Radio(dx, IDC_RADIO_SLOW, m_nSpeed);
    DDX_CBIndex(dx, IDC_COMBO_MODE, m_nMode);
}

// Other timers are ignored, so m_ticks matches the number of steps given to the progress bar.
void CSampleDialog::OnTimer(UINT_PTR id) {
    if (id != kProgressTimer) return;
    ++m_ticks;
    static_cast<CProgressCtrl*>(GetDlgItem(IDC_PROGRESS_RUN))->StepIt();
}

void CSampleDialog::OnDestroy() {
    KillTimer(kProgressTimer);
    m_destroyed = true;
}

// A scroll bar control does not move its own thumb, so the owner works out the new position and
// sets it. The code is recorded before the switch, so codes that move nothing, such as
// SB_ENDSCROLL, are still seen.
void CSampleDialog::OnHScroll(UINT code, UINT pos, CScrollBar* bar) {
    if (!bar || bar->GetDlgCtrlID() != static_cast<int>(IDC_SCROLL_LEVEL)) return;
    m_lastScrollCode = static_cast<int>(code);
    int now = bar->GetScrollPos();
    switch (code) {
    case SB_LINELEFT: now -= 1; break;
    case SB_LINERIGHT: now += 1; break;
    // A page is 10 of the 50 positions. No limit is applied here: from 45 a page right passes 55
    // to SetScrollPos.
    case SB_PAGELEFT: now -= 10; break;
    case SB_PAGERIGHT: now += 10; break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: now = static_cast<int>(pos); break;
    default: return;
    }
    bar->SetScrollPos(now);
}

// The spin reports its position through the scroll message too. Only SB_THUMBPOSITION counts, so
// the closing SB_ENDSCROLL does not add to the total.
void CSampleDialog::OnVScroll(UINT code, UINT pos, CScrollBar* bar) {
    if (bar && bar->GetDlgCtrlID() == static_cast<int>(IDC_SPIN_COUNT) && code == SB_THUMBPOSITION) ++m_spinScrolls;
}

// Disables the button and greys Close in the system menu before posting. The 7 travels as wParam
// and becomes the text of the new row's Value column.
void CSampleDialog::OnButtonStart() {
    GetDlgItem(IDC_BUTTON_START)->EnableWindow(FALSE);
    GetSystemMenu(FALSE)->EnableMenuItem(SC_CLOSE, MF_BYCOMMAND | MF_GRAYED);
    PostMessage(WM_SAMPLE_ADDROW, 7);
}

void CSampleDialog::OnCheckEnable() {
    m_editName.EnableWindow(IsDlgButtonChecked(IDC_CHECK_ENABLE) == BST_CHECKED);
}

void CSampleDialog::OnChangeName() { ++m_nameChanges; }
void CSampleDialog::OnKillfocusName() { ++m_nameKillFocus; }
void CSampleDialog::OnSelchangeMode() { ++m_modeChanges; }

// The notification is copied because the header is only lent for the duration of the call. The
// cast works because NMHDR is the first member of NMUPDOWN. A position of 0 or more is set while
// the press is still undecided, before the answer is given.
void CSampleDialog::OnDeltaposCount(NMHDR* header, LRESULT* result) {
    m_spinPresses.push_back(*reinterpret_cast<const NMUPDOWN*>(header));
    if (m_spinOwnerPos >= 0) static_cast<CSpinButtonCtrl*>(GetDlgItem(IDC_SPIN_COUNT))->SetPos(m_spinOwnerPos);
    *result = m_spinAnswer;
}

// Both counts are read before the insertion: an empty list gets index 0 and the label "Row 1", the
// next row index 1 and "Row 2". The index returned by InsertItem then addresses the second column.
LRESULT CSampleDialog::OnAddRow(WPARAM wParam, LPARAM) {
    auto* list = static_cast<CListCtrl*>(GetDlgItem(IDC_LIST_RESULTS));
    int row = list->InsertItem(list->GetItemCount(), "Row " + std::to_string(list->GetItemCount() + 1));
    list->SetItemText(row, 1, std::to_string(wParam));
    ++m_rowsAdded;
    return 0;
}
