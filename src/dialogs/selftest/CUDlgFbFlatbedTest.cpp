/*
 * Offers the flatbed option unit's tests, each button running a modal dialog that is handed
 * m_pScanner. The LED and sleep tests share one dialog and differ in its mode, while the
 * start-button and carriage tests have their own. The carriage test can also change the open
 * device: it opens the unit's record before the scans and the scanner's record after them, and
 * that order decides which device later commands reach.
 */
#include "dialogs/selftest/CUDlgFbFlatbedTest.h"

#include <iterator>

#include "device/connection/ConnectionLibrary.h"
#include "device/model/ScannerOpening.h"
#include "dialogs/selftest/CUDlgFbButtonTest.h"
#include "dialogs/selftest/CUDlgFbCarriageTest.h"
#include "dialogs/selftest/CUDlgFbTestStartStop.h"
#include "dialogs/selftest/TestResource.h"
#include "platform/ui/MessageService.h"
#include "resources/StringIds.h"

const DialogTemplate CUDlgFbFlatbedTest::kTemplate = {
    "IDD_DLG_FLATBEDTEST", IDD_DLG_FLATBEDTEST, 132, 112, "Flatbed Test", {"MS Shell Dlg", 8},
    {
        {IDC_BUTTON_FB_LED_TEST, DlgCtl::PushButton, "&LED...", 16, 8, 100, 14, WS_TABSTOP},
        {IDC_BUTTON_FB_SLEEP_TEST, DlgCtl::PushButton, "&Sleep...", 16, 28, 100, 14, WS_TABSTOP},
        {IDC_BUTTON_FB_START_BUTTON, DlgCtl::PushButton, "Start &Button...", 16, 48, 100, 14, WS_TABSTOP},
        {IDC_BUTTON_FB_CARRIAGE_TEST, DlgCtl::PushButton, "&Carriage Drive...", 16, 68, 100, 14, WS_TABSTOP},
        {IDCANCEL, DlgCtl::PushButton, "Close", 41, 92, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
    }};

#define ROW(id) _res_def{id, "IDD_DLG_FLATBEDTEST", #id}
const _res_def CUDlgFbFlatbedTest::kTexts[] = {
    _res_def{0, "IDD_DLG_FLATBEDTEST", "ID_TITLE"},
    _res_def{0, "IDD_DLG_FLATBEDTEST", "ID_FONT"},
    ROW(IDC_BUTTON_FB_LED_TEST),
    ROW(IDC_BUTTON_FB_SLEEP_TEST),
    ROW(IDC_BUTTON_FB_START_BUTTON),
    ROW(IDC_BUTTON_FB_CARRIAGE_TEST),
    ROW(IDCANCEL),
};
#undef ROW
const int CUDlgFbFlatbedTest::kTextCount = static_cast<int>(std::size(kTexts));

const MessageMap<CUDlgFbFlatbedTest> CUDlgFbFlatbedTest::kMessages = {
    ON_BN_CLICKED(IDC_BUTTON_FB_LED_TEST, &CUDlgFbFlatbedTest::OnButtonFbLedTest),
    ON_BN_CLICKED(IDC_BUTTON_FB_SLEEP_TEST, &CUDlgFbFlatbedTest::OnButtonFbSleepTest),
    ON_BN_CLICKED(IDC_BUTTON_FB_START_BUTTON, &CUDlgFbFlatbedTest::OnButtonFbStartButton),
    ON_BN_CLICKED(IDC_BUTTON_FB_CARRIAGE_TEST, &CUDlgFbFlatbedTest::OnButtonFbCarriageTest),
};
const MessageMapBase* CUDlgFbFlatbedTest::GetMessageMap() const { return &kMessages; }

CUDlgFbFlatbedTest::CUDlgFbFlatbedTest(CWnd* parent) : CDialog(kTemplate, parent) {}

BOOL CUDlgFbFlatbedTest::OnInitDialog() {
    CDialog::OnInitDialog();
    CResIni& ini = AppIni();
    const int fontFlag = ini.GetDlgFont(kTexts[1], &m_font);
    ini.SetDlgMain(kTexts[0], &m_font, fontFlag, this);
    // Starts at 2 because rows 0 and 1 of kTexts are the title and the font, used just above.
    for (int i = 2; i < kTextCount; ++i) ini.SetDlgCtrl(kTexts[i], &m_font, fontFlag, this);
    return TRUE;
}

// The scanner and the mode have to be set before DoModal, which does not return until the dialog
// has closed.
void CUDlgFbFlatbedTest::RunStartStop(int mode) {
    CUDlgFbTestStartStop dlg(this);
    dlg.m_pScanner = m_pScanner;
    dlg.m_nMode = mode;
    dlg.DoModal();
}

void CUDlgFbFlatbedTest::OnButtonFbLedTest() { RunStartStop(CUDlgFbTestStartStop::kModeLed); }

void CUDlgFbFlatbedTest::OnButtonFbSleepTest() { RunStartStop(CUDlgFbTestStartStop::kModeSleep); }

void CUDlgFbFlatbedTest::OnButtonFbStartButton() {
    CUDlgFbButtonTest dlg(this);
    dlg.m_pScanner = m_pScanner;
    dlg.DoModal();
}

void CUDlgFbFlatbedTest::OnButtonFbCarriageTest() {
    // The scans go to the option unit's own device when it is listed;
    // otherwise the current device scans.
    DeviceRecord unit{};
    const bool switched = FindOptionUnitRecord(&unit) == 1;
    // A unit that is listed but cannot be opened ends the test here, rather than letting the scans
    // go to some other device.
    if (switched && DevOpen(&unit) != 0) return;
    {
        // The inner block destroys the dialog, and with it the scan reader it owns, before the
        // scanner's record is opened again below.
        CUDlgFbCarriageTest dlg(this);
        dlg.m_pScanner = m_pScanner;
        dlg.DoModal();
    }
    // Without a switch the device in use has not changed here, and without m_pScanner there is no
    // record to go back to.
    if (!switched || m_pScanner == nullptr) return;
    // The session's commands must reach the scanner again, or the user is told.
    if (DevOpen(&m_pScanner->deviceRecord) != 0)
        AfxMessageBox(AppIni().LoadStringEX(IDS_FB_SCANNER_NOT_RESELECTED), MB_OK | MB_ICONSTOP);
}
