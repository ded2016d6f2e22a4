/*
 * Waits for a press of the option unit's start button and shows the result in the status line. The
 * handlers share m_bWaiting: while it is 1, Retry is greyed and OnTimer goes on polling. Each tick
 * either arms the next poll or calls StopWaiting, after which OnOK can begin a new wait. The
 * opener has to set m_pScanner before DoModal, since a null one ends the wait at the first poll.
 */
#include "dialogs/selftest/CUDlgFbButtonTest.h"

#include <iterator>

#include "device/commands/OptionUnitCommands.h"
#include "dialogs/selftest/TestResource.h"
#include "resources/StringIds.h"

const DialogTemplate CUDlgFbButtonTest::kTemplate = {
    "IDD_DLG_FB_BUTTON_TEST", IDD_DLG_FB_BUTTON_TEST, 186, 72, "Start Button Test", {"MS Shell Dlg", 8},
    {
        {IDC_STATIC_BUTTON_STATUS, DlgCtl::GroupBox, "Start Button Status", 7, 4, 172, 38},
        {IDC_STATIC_BUTTON_ON, DlgCtl::Static, "", 15, 20, 156, 12, SS_CENTER | SS_SUNKEN | SS_NOPREFIX},
        {IDOK, DlgCtl::PushButton, "Retry", 73, 50, 50, 14, WS_TABSTOP},
        {IDCANCEL, DlgCtl::PushButton, "Close", 129, 50, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
    }};

#define ROW(id) _res_def{id, "IDD_DLG_FB_BUTTON_TEST", #id}
// The order counts: OnInitDialog takes row 0 as the title and row 1 as the font, and its loop over
// the controls starts at 2.
const _res_def CUDlgFbButtonTest::kTexts[] = {
    _res_def{0, "IDD_DLG_FB_BUTTON_TEST", "ID_TITLE"},
    _res_def{0, "IDD_DLG_FB_BUTTON_TEST", "ID_FONT"},
    ROW(IDOK),
    ROW(IDCANCEL),
    ROW(IDC_STATIC_BUTTON_STATUS),
    ROW(IDC_STATIC_BUTTON_ON),
};
#undef ROW
const int CUDlgFbButtonTest::kTextCount = static_cast<int>(std::size(kTexts));

// Retry is the framework's OK (OnOK), Close its cancel (OnCancel).
const MessageMap<CUDlgFbButtonTest> CUDlgFbButtonTest::kMessages = {};
const MessageMapBase* CUDlgFbButtonTest::GetMessageMap() const { return &kMessages; }

CUDlgFbButtonTest::CUDlgFbButtonTest(CWnd* parent) : CDialog(kTemplate, parent) {}

BOOL CUDlgFbButtonTest::OnInitDialog() {
    CDialog::OnInitDialog();
    CResIni& ini = AppIni();
    const int fontFlag = ini.GetDlgFont(kTexts[1], &m_font);
    ini.SetDlgMain(kTexts[0], &m_font, fontFlag, this);
    for (int i = 2; i < kTextCount; ++i) ini.SetDlgCtrl(kTexts[i], &m_font, fontFlag, this);
    SetDlgItemText(static_cast<int>(IDC_STATIC_BUTTON_ON), "");
    m_bWaiting = 1;
    SetTimer(kPollTimerId, kPollMs);
    UpdateRetryButton();
    return TRUE;
}

void CUDlgFbButtonTest::UpdateRetryButton() {
    if (CWnd* retry = GetDlgItem(IDOK)) retry->EnableWindow(m_bWaiting ? FALSE : TRUE);
}

void CUDlgFbButtonTest::StopWaiting() {
    m_bWaiting = 0;
    UpdateRetryButton();
}

void CUDlgFbButtonTest::OnTimer(UINT_PTR id) {
    if (id != kPollTimerId) return;
    // Stopping the timer before the read and arming it again only after an unpressed result keeps
    // polls from piling up: the next one comes 500 ms after a read has finished, however long that
    // took.
    KillTimer(kPollTimerId);
    if (!m_bWaiting) return;
    int pressed = 0;
    // A failed read has reported itself and ends the wait.
    if (m_pScanner == nullptr || GetOptionUnitButton(m_pScanner->hostAdapterId, m_pScanner->targetId, &pressed) != 1) {
        StopWaiting();
        return;
    }
    if (pressed) {
        SetDlgItemText(static_cast<int>(IDC_STATIC_BUTTON_ON), AppIni().LoadStringEX(IDS_FB_BUTTON_ON));
        StopWaiting();
        return;
    }
    SetTimer(kPollTimerId, kPollMs);
}

// Clears the last result and starts the wait over without calling the base handler, so Retry
// leaves the dialog open.
void CUDlgFbButtonTest::OnOK() {
    SetDlgItemText(static_cast<int>(IDC_STATIC_BUTTON_ON), "");
    m_bWaiting = 1;
    UpdateRetryButton();
    SetTimer(kPollTimerId, kPollMs);
}

void CUDlgFbButtonTest::OnCancel() {
    if (m_bWaiting) KillTimer(kPollTimerId);
    m_bWaiting = 0;
    CDialog::OnCancel();
}
