/*
 * Shows the date and time of the scanner's clock in two sunken text fields. Opening the dialog and
 * pressing Update both go through ReadClock, which fetches a ten-byte reply and has FormatClock
 * turn it into m_strDate and m_strTime. ReadClock does not touch the controls, so its callers
 * follow it with UpdateData(FALSE). Without m_pScanner no command is sent.
 */
#include "dialogs/selftest/CUDlgBuiltInClockTest.h"

#include <cstdio>
#include <iterator>

#include "device/commands/SensorReadCommands.h"
#include "dialogs/selftest/TestResource.h"
#include "platform/BigEndian.h"
#include "platform/ui/DataExchange.h"

const DialogTemplate CUDlgBuiltInClockTest::kTemplate = {
    "IDD_DLG_SCANNER_DATETIME_TEST", IDD_DLG_SCANNER_DATETIME_TEST, 170, 72, "Int.Clock Test", {"MS Shell Dlg", 8},
    {
        {IDC_CLOCK_STATIC_DATE, DlgCtl::Static, "Date:", 10, 12, 40, 8},
        {IDC_CLOCK_STATIC_CURRENT_DATE, DlgCtl::Static, "", 54, 11, 104, 10, SS_SUNKEN | SS_NOPREFIX},
        {IDC_CLOCK_STATIC_TIME, DlgCtl::Static, "Time:", 10, 30, 40, 8},
        {IDC_CLOCK_STATIC_CURRENT_TIME, DlgCtl::Static, "", 54, 29, 104, 10, SS_SUNKEN | SS_NOPREFIX},
        {IDC_BUTTON_START, DlgCtl::PushButton, "&Update", 54, 51, 50, 14, WS_TABSTOP},
        {IDCANCEL, DlgCtl::PushButton, "Close", 108, 51, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
    }};

// The language file's section: title and font, then one row per control,
// keyed by the control id's name.
#define ROW(id, key) _res_def{id, "IDD_DLG_SCANNER_DATETIME_TEST", key}
// OnInitDialog takes rows 0 and 1 by position and loops from row 2, so the title and font rows
// must stay first.
const _res_def CUDlgBuiltInClockTest::kTexts[] = {
    ROW(0, "ID_TITLE"),
    ROW(0, "ID_FONT"),
    ROW(IDC_CLOCK_STATIC_DATE, "IDC_STATIC_DATE"),
    ROW(IDC_CLOCK_STATIC_CURRENT_DATE, "IDC_STATIC_CURRENT_DATE"),
    ROW(IDC_CLOCK_STATIC_TIME, "IDC_STATIC_TIME"),
    ROW(IDC_CLOCK_STATIC_CURRENT_TIME, "IDC_STATIC_CURRENT_TIME"),
    ROW(IDC_BUTTON_START, "IDC_BUTTON_START"),
    ROW(IDCANCEL, "IDCANCEL"),
};
#undef ROW
const int CUDlgBuiltInClockTest::kTextCount = static_cast<int>(std::size(kTexts));

// Close is the framework's cancel (OnCancel).
const MessageMap<CUDlgBuiltInClockTest> CUDlgBuiltInClockTest::kMessages = {
    ON_BN_CLICKED(IDC_BUTTON_START, &CUDlgBuiltInClockTest::OnButtonStart),
};
const MessageMapBase* CUDlgBuiltInClockTest::GetMessageMap() const { return &kMessages; }

CUDlgBuiltInClockTest::CUDlgBuiltInClockTest(CWnd* parent) : CDialog(kTemplate, parent) {}

void CUDlgBuiltInClockTest::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    CResIni& ini = AppIni();
    ini.DDX_Text(dx, static_cast<int>(IDC_CLOCK_STATIC_CURRENT_DATE), m_strDate);
    ini.DDX_Text(dx, static_cast<int>(IDC_CLOCK_STATIC_CURRENT_TIME), m_strTime);
}

BOOL CUDlgBuiltInClockTest::OnInitDialog() {
    CDialog::OnInitDialog();
    CResIni& ini = AppIni();
    const int fontFlag = ini.GetDlgFont(kTexts[1], &m_font);
    ini.SetDlgMain(kTexts[0], &m_font, fontFlag, this);
    for (int i = 2; i < kTextCount; ++i) ini.SetDlgCtrl(kTexts[i], &m_font, fontFlag, this);
    // A failed first read gives no message and leaves the fields as the loop above set them.
    if (ReadClock()) UpdateData(FALSE);
    return TRUE;
}

// Reads bytes 0 to 6 only. For example, 07 E8 03 05 09 07 02 gives "2024,  3,  5" and " 9: 7: 2",
// as %2d pads with a space, not a zero.
void CUDlgBuiltInClockTest::FormatClock(const BYTE* reply10, std::string& date, std::string& time) {
    char text[48];
    std::snprintf(text, sizeof text, "%4d, %2d, %2d", be::Get16(reply10), reply10[2], reply10[3]);
    date = text;
    std::snprintf(text, sizeof text, "%2d:%2d:%2d", reply10[4], reply10[5], reply10[6]);
    time = text;
}

BOOL CUDlgBuiltInClockTest::ReadClock() {
    if (!m_pScanner) return FALSE;
    BYTE reply[10] = {};
    // Model code 84 passes 1 as the command's last argument, every other model 0.
    const int code84 = m_pScanner->modelCode == 84 ? 1 : 0;
    if (!GetBuiltInClock(m_pScanner->hostAdapterId, m_pScanner->targetId, reply, code84)) return FALSE;
    FormatClock(reply, m_strDate, m_strTime);
    return TRUE;
}

// The result of ReadClock is not needed here: after a failure the strings still hold what was just
// loaded from the fields, and the same texts are written back.
void CUDlgBuiltInClockTest::OnButtonStart() {
    UpdateData(TRUE);
    ReadClock();
    UpdateData(FALSE);
}
