/*
 * Keeps one dialog's list of keys and sensors in step with the scanner by polling its status.
 * Opening it applies the language texts, reads once and arms a timer if that read worked; each
 * tick stops the timer, reads again and arms it anew only on success, so a failure ends the
 * polling. The row table, the layout and the text list name the same controls and have to be
 * changed together. The scanner pointer must be set before the dialog opens, since no poll starts
 * without it.
 */
#include "dialogs/selftest/CUDlgKeyTestQET4412R.h"

#include <iterator>

#include "dialogs/selftest/KeyStateRows.h"
#include "dialogs/selftest/TestResource.h"

namespace {

// The last number is a one-bit mask and the middle one is needed beside it: the paper and door
// sensors share mask 0x80 and differ only in 0 and 1.
constexpr KeyStateRow kKeyRows[] = {
    {IDC_FUNCTION_KEY, 1, 0x10}, {IDC_SELECT_KEY, 1, 0x08},      {IDC_CLEAR_KEY, 1, 0x04},
    {IDC_STOP_KEY, 1, 0x02},     {IDC_START_KEY, 1, 0x01},       {IDC_PAPAER_START, 0, 0x80},
    {IDC_STARTING_SENSOR, 0, 0x20}, {IDC_DOOR_SENSOR, 1, 0x80},
};

}  // namespace

// The English layout: one title and one value per row, stacked.
#define KEY_ROW(title, value, text, i) \
    {title, DlgCtl::Static, text, 14, 20 + 11 * (i), 90, 8}, {value, DlgCtl::Static, "", 106, 20 + 11 * (i), 40, 8}
const DialogTemplate CUDlgKeyTestQET4412R::kTemplate = {
    "IDD_DLG_KEYTEST_QE_T4412R", IDD_DLG_KEYTEST_QE_T4412R, 164, 134, "Key/Sensor", {"MS Shell Dlg", 8},
    {
        {IDC_STATIC_STATUS, DlgCtl::GroupBox, "Key/Sensor Status", 7, 7, 150, 101},
        KEY_ROW(IDC_FUNCTION_KEY_TITLE, IDC_FUNCTION_KEY, "Function Key:", 0),
        KEY_ROW(IDC_SELECT_KEY_TITLE, IDC_SELECT_KEY, "Select Key:", 1),
        KEY_ROW(IDC_CLEAR_KEY_TITLE, IDC_CLEAR_KEY, "Clear/Reset Key:", 2),
        KEY_ROW(IDC_STOP_KEY_TITLE, IDC_STOP_KEY, "Stop Key:", 3),
        KEY_ROW(IDC_START_KEY_TITLE, IDC_START_KEY, "Start Key:", 4),
        KEY_ROW(IDC_PAPAER_START_TITLE, IDC_PAPAER_START, "Paper Sensor:", 5),
        KEY_ROW(IDC_STARTING_SENSOR_TITLE, IDC_STARTING_SENSOR, "Starting Sensor:", 6),
        KEY_ROW(IDC_DOOR_SENSOR_TITLE, IDC_DOOR_SENSOR, "Door Sensor:", 7),
        {IDCANCEL, DlgCtl::PushButton, "Close", 107, 114, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
    }};
#undef KEY_ROW

// The text key is the id's own spelling, so renaming an id changes the key it is looked up by.
#define ROW(id) _res_def{id, "IDD_DLG_KEYTEST_QE_T4412R", #id}
#define ROWS(title, value) ROW(value), ROW(title)
const _res_def CUDlgKeyTestQET4412R::kTexts[] = {
    _res_def{0, "IDD_DLG_KEYTEST_QE_T4412R", "ID_TITLE"},
    _res_def{0, "IDD_DLG_KEYTEST_QE_T4412R", "ID_FONT"},
    ROW(IDC_STATIC_STATUS),
    ROWS(IDC_FUNCTION_KEY_TITLE, IDC_FUNCTION_KEY),
    ROWS(IDC_SELECT_KEY_TITLE, IDC_SELECT_KEY),
    ROWS(IDC_CLEAR_KEY_TITLE, IDC_CLEAR_KEY),
    ROWS(IDC_STOP_KEY_TITLE, IDC_STOP_KEY),
    ROWS(IDC_START_KEY_TITLE, IDC_START_KEY),
    ROWS(IDC_PAPAER_START_TITLE, IDC_PAPAER_START),
    ROWS(IDC_STARTING_SENSOR_TITLE, IDC_STARTING_SENSOR),
    ROWS(IDC_DOOR_SENSOR_TITLE, IDC_DOOR_SENSOR),
    ROW(IDCANCEL),
};
#undef ROWS
#undef ROW
const int CUDlgKeyTestQET4412R::kTextCount = static_cast<int>(std::size(kTexts));

CUDlgKeyTestQET4412R::CUDlgKeyTestQET4412R(CWnd* parent) : CDialog(kTemplate, parent) {}

BOOL CUDlgKeyTestQET4412R::OnInitDialog() {
    CDialog::OnInitDialog();
    CResIni& ini = AppIni();
    // Entries 0 and 1 are title and font by position, which is why the control loop starts at 2.
    const int fontFlag = ini.GetDlgFont(kTexts[1], &m_font);
    ini.SetDlgMain(kTexts[0], &m_font, fontFlag, this);
    for (int i = 2; i < kTextCount; ++i) ini.SetDlgCtrl(kTexts[i], &m_font, fontFlag, this);
    if (!m_pScanner) return TRUE;
    // A failed first read stops the poll as a failed tick does: it gave
    // the scanner back, and the rows stay empty until the dialog closes.
    const BOOL read = UpdateKeyStates();
    if (read) m_nTimerId = SetTimer(kPollTimerId, kPollMs);
    return TRUE;
}

BOOL CUDlgKeyTestQET4412R::UpdateKeyStates() {
    return ShowKeyStates(*this, m_pScanner, kKeyRows, m_status) ? TRUE : FALSE;
}

void CUDlgKeyTestQET4412R::OnTimer(UINT_PTR id) {
    if (id != kPollTimerId) return;
    // Stopping first keeps a slow read from being overtaken by another tick, and the next 500 ms
    // count from the end of this read.
    KillTimer(kPollTimerId);
    m_nTimerId = 0;
    // A failed read has been reported; the rows keep their last values.
    if (!UpdateKeyStates()) return;
    Invalidate();
    m_nTimerId = SetTimer(kPollTimerId, kPollMs);
}

void CUDlgKeyTestQET4412R::OnCancel() { CDialog::OnCancel(); }
