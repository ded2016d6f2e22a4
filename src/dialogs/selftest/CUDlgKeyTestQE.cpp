/*
 * Shows the live state of one scanner family's keys and sensors, one stacked title and value per
 * row. kQeRows ties value controls to status bytes and masks, kTemplate places them, and kTexts
 * lists the resource entries for their wording. OnInitDialog applies the texts, does a first read
 * and starts the timer; OnTimer then repeats the read through UpdateKeyStates. A row therefore
 * needs matching entries in all three tables. A failed read ends the polling for as long as the
 * dialog stays open.
 */
#include "dialogs/selftest/CUDlgKeyTestQE.h"

#include <iterator>

#include "dialogs/selftest/KeyStateRows.h"
#include "dialogs/selftest/TestResource.h"

namespace {

// Byte 3 is the size detector.
constexpr KeyStateRow kQeRows[] = {
    {IDC_STATIC_DUPLEX, 1, 0x08},     {IDC_STATIC_SIMPLEX, 1, 0x04},    {IDC_STATIC_DOWN, 1, 0x02},
    {IDC_STATIC_UP, 1, 0x01},         {IDC_STATIC_PAPER, 0, 0x80},      {IDC_STATIC_WAIT, 0, 0x40},
    {IDC_STATIC_START, 0, 0x20},      {IDC_STATIC_SQU_R, 0, 0x01},      {IDC_STATIC_SQU_L, 0, 0x02},
    {IDC_STATIC_END, 0, 0x08},        {IDC_STATIC_DOOR2, 1, 0x80},      {IDC_STATIC_HP_LETTERD, 2, 0x40},
    {IDC_STATIC_HP_POSITION, 2, 0x20}, {IDC_STATIC_SIZE, 3, 0x00},
};

}  // namespace

// The English layout: one title and one value per row, stacked.
#define QE_ROW(title, value, text, i) \
    {title, DlgCtl::Static, text, 14, 20 + 11 * (i), 100, 8}, {value, DlgCtl::Static, "", 116, 20 + 11 * (i), 80, 8}
// Row i sits at y = 20 + 11 * i, so the last one, 13, starts at 163 and ends at 171, just inside
// the group box, which ends at 174. A row 14 would run from 174 to 182, past the box and into the
// Close button at 180, so adding one means enlarging both the box and the dialog.
const DialogTemplate CUDlgKeyTestQE::kTemplate = {
    "IDD_DLG_KEYTEST_QE", IDD_DLG_KEYTEST_QE, 210, 200, "Key/Sensor", {"MS Shell Dlg", 8},
    {
        {IDC_STATIC_STATUS, DlgCtl::GroupBox, "Key/Sensor Status", 7, 7, 196, 167},
        QE_ROW(IDC_STATIC_DUPLEX_TITLE, IDC_STATIC_DUPLEX, "DUPLEX Key:", 0),
        QE_ROW(IDC_STATIC_SIMPLEX_TITLE, IDC_STATIC_SIMPLEX, "SIMPLEX Key:", 1),
        QE_ROW(IDC_STATIC_DOWN_TITLE, IDC_STATIC_DOWN, "DOWN Key:", 2),
        QE_ROW(IDC_STATIC_UP_TITLE, IDC_STATIC_UP, "UP Key:", 3),
        QE_ROW(IDC_STATIC_PAPER_TITLE, IDC_STATIC_PAPER, "Paper Sensor:", 4),
        QE_ROW(IDC_STATIC_WAIT_TITLE, IDC_STATIC_WAIT, "Waiting Sensor:", 5),
        QE_ROW(IDC_STATIC_START_TITLE, IDC_STATIC_START, "Starting Sensor:", 6),
        QE_ROW(IDC_STATIC_SQU_R_TITLE, IDC_STATIC_SQU_R, "Skew (R) Sensor:", 7),
        QE_ROW(IDC_STATIC_SQU_L_TITLE, IDC_STATIC_SQU_L, "Skew (L) Sensor:", 8),
        QE_ROW(IDC_STATIC_END_TITLE, IDC_STATIC_END, "Ending (Front) Sensor:", 9),
        QE_ROW(IDC_STATIC_DOOR_SENSOR, IDC_STATIC_DOOR2, "Door Switch:", 10),
        QE_ROW(IDC_STATIC_HP_LETTERD_TITLE, IDC_STATIC_HP_LETTERD, "Retard Position Detector:", 11),
        QE_ROW(IDC_STATIC_HP_POSITION_TITLE, IDC_STATIC_HP_POSITION, "Hopper Home Detector:", 12),
        QE_ROW(IDC_STATIC_SIZE_TITLE, IDC_STATIC_SIZE, "Size Detector:", 13),
        {IDCANCEL, DlgCtl::PushButton, "Close", 153, 180, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
    }};
#undef QE_ROW

// The lookup key is the identifier's own spelling, so renaming an id changes its key. Through ROWS
// this holds only while the ids are constants: a #define would be expanded to its number before
// #id sees it.
#define ROW(id) _res_def{id, "IDD_DLG_KEYTEST_QE", #id}
#define ROWS(title, value) ROW(value), ROW(title)
// Order matters for the first two entries: OnInitDialog takes the title by index 0 and the font by
// index 1, then treats everything from index 2 as a control.
const _res_def CUDlgKeyTestQE::kTexts[] = {
    _res_def{0, "IDD_DLG_KEYTEST_QE", "ID_TITLE"},
    _res_def{0, "IDD_DLG_KEYTEST_QE", "ID_FONT"},
    ROW(IDC_STATIC_STATUS),
    ROWS(IDC_STATIC_DUPLEX_TITLE, IDC_STATIC_DUPLEX),
    ROWS(IDC_STATIC_SIMPLEX_TITLE, IDC_STATIC_SIMPLEX),
    ROWS(IDC_STATIC_DOWN_TITLE, IDC_STATIC_DOWN),
    ROWS(IDC_STATIC_UP_TITLE, IDC_STATIC_UP),
    ROWS(IDC_STATIC_PAPER_TITLE, IDC_STATIC_PAPER),
    ROWS(IDC_STATIC_WAIT_TITLE, IDC_STATIC_WAIT),
    ROWS(IDC_STATIC_START_TITLE, IDC_STATIC_START),
    ROWS(IDC_STATIC_SQU_R_TITLE, IDC_STATIC_SQU_R),
    ROWS(IDC_STATIC_SQU_L_TITLE, IDC_STATIC_SQU_L),
    ROWS(IDC_STATIC_END_TITLE, IDC_STATIC_END),
    ROWS(IDC_STATIC_DOOR_SENSOR, IDC_STATIC_DOOR2),
    ROWS(IDC_STATIC_HP_LETTERD_TITLE, IDC_STATIC_HP_LETTERD),
    ROWS(IDC_STATIC_HP_POSITION_TITLE, IDC_STATIC_HP_POSITION),
    ROWS(IDC_STATIC_SIZE_TITLE, IDC_STATIC_SIZE),
    ROW(IDCANCEL),
};
#undef ROWS
#undef ROW
const int CUDlgKeyTestQE::kTextCount = static_cast<int>(std::size(kTexts));

CUDlgKeyTestQE::CUDlgKeyTestQE(CWnd* parent) : CDialog(kTemplate, parent) {}

BOOL CUDlgKeyTestQE::OnInitDialog() {
    CDialog::OnInitDialog();
    CResIni& ini = AppIni();
    // Must come before the calls below, which all use the font and flag it yields.
    const int fontFlag = ini.GetDlgFont(kTexts[1], &m_font);
    ini.SetDlgMain(kTexts[0], &m_font, fontFlag, this);
    for (int i = 2; i < kTextCount; ++i) ini.SetDlgCtrl(kTexts[i], &m_font, fontFlag, this);
    // The opener has to set the scanner before the dialog runs; without one the texts appear, but
    // nothing is read and no timer starts.
    if (!m_pScanner) return TRUE;
    // A failed first read stops the poll as a failed tick does: it gave
    // the scanner back, and the rows stay empty until the dialog closes.
    const BOOL read = UpdateKeyStates();
    if (read) m_nTimerId = SetTimer(kPollTimerId, kPollMs);
    return TRUE;
}

BOOL CUDlgKeyTestQE::UpdateKeyStates() {
    return ShowKeyStates(*this, m_pScanner, kQeRows, m_status) ? TRUE : FALSE;
}

// Works as a one-shot: the timer is stopped before the read and set again only after a success. A
// slow read, or an error message left open, thus cannot be overlapped by another tick, and the
// interval counts from the end of the read.
void CUDlgKeyTestQE::OnTimer(UINT_PTR id) {
    if (id != kPollTimerId) return;
    KillTimer(kPollTimerId);
    m_nTimerId = 0;
    // A failed read has been reported; the rows keep their last values.
    if (!UpdateKeyStates()) return;
    Invalidate();
    m_nTimerId = SetTimer(kPollTimerId, kPollMs);
}

void CUDlgKeyTestQE::OnCancel() { CDialog::OnCancel(); }
