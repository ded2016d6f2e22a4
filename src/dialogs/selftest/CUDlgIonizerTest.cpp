/*
 * Runs the ionizer self-test from a dialog with a result box and a START button. START hands over
 * to OpenAndArm of the shared run dialog, and Judge turns the status it is given into the verdict.
 * Pass or fail rests on IonizerErrorLine alone: an empty string is a pass, so the text shown and
 * m_nFailed follow the same test.
 */
#include "dialogs/selftest/CUDlgIonizerTest.h"

#include <cstdio>
#include <iterator>

#include "dialogs/selftest/TestResource.h"
#include "resources/StringIds.h"

namespace {

constexpr BYTE kIonizerError = 0x61;

}  // namespace

const DialogTemplate CUDlgIonizerTest::kTemplate = {
    "IDD_DLG_IONIZER_TEST", IDD_DLG_IONIZER_TEST, 232, 124, "Ionizer Test", {"MS Shell Dlg", 8},
    {
        {IDC_SELFTEST_STATIC_STATUS, DlgCtl::Static, "Result:", 7, 7, 100, 8},
        {IDC_SELFTEST_EDIT_STATUS, DlgCtl::Edit, "", 7, 18, 218, 76,
         ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL | WS_VSCROLL | WS_BORDER},
        {IDC_SELFTEST_BUTTON_GO, DlgCtl::PushButton, "START(&S)", 7, 103, 60, 14, WS_TABSTOP},
        {IDCANCEL, DlgCtl::PushButton, "Close", 165, 103, 60, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
    }};

// The language file's section: title and font, then one row per control,
// keyed by the control id's name.
const _res_def CUDlgIonizerTest::kTexts[] = {
    _res_def{0, "IDD_DLG_IONIZER_TEST", "ID_TITLE"},
    _res_def{0, "IDD_DLG_IONIZER_TEST", "ID_FONT"},
    _res_def{IDC_SELFTEST_STATIC_STATUS, "IDD_DLG_IONIZER_TEST", "IDC_STATIC_STATUS"},
    _res_def{IDC_SELFTEST_EDIT_STATUS, "IDD_DLG_IONIZER_TEST", "IDC_EDIT_STATUS"},
    _res_def{IDC_SELFTEST_BUTTON_GO, "IDD_DLG_IONIZER_TEST", "IDC_BUTTON_GO"},
    _res_def{IDCANCEL, "IDD_DLG_IONIZER_TEST", "IDCANCEL"},
};
const int CUDlgIonizerTest::kTextCount = static_cast<int>(std::size(kTexts));

// Close is the framework's cancel (OnCancel).
const MessageMap<CUDlgIonizerTest> CUDlgIonizerTest::kMessages = {
    ON_BN_CLICKED(IDC_SELFTEST_BUTTON_GO, &CUDlgIonizerTest::OnButtonGo),
};
const MessageMapBase* CUDlgIonizerTest::GetMessageMap() const { return &kMessages; }

CUDlgIonizerTest::CUDlgIonizerTest(CWnd* parent) : SelfTestRunDialog(kTemplate, parent) {}

BOOL CUDlgIonizerTest::OnInitDialog() {
    CDialog::OnInitDialog();
    CResIni& ini = AppIni();
    const int fontFlag = ini.GetDlgFont(kTexts[1], &m_font);
    ini.SetDlgMain(kTexts[0], &m_font, fontFlag, this);
    for (int i = 2; i < kTextCount; ++i) ini.SetDlgCtrl(kTexts[i], &m_font, fontFlag, this);
    return TRUE;
}

// No reservation: the test runs in the device session START opens.
void CUDlgIonizerTest::OnButtonGo() {
    // Without a scanner, or with a run still going, the press does nothing, so one run cannot
    // start on top of another.
    if (!m_pScanner || Running()) return;
    OpenAndArm();
}

std::string CUDlgIonizerTest::IonizerErrorLine(const BYTE endBytes[4]) {
    if (endBytes[0] != kIonizerError) return {};
    // The four bytes are joined with the first on top: 61 02 00 0A gives 0x6102000a.
    const unsigned v = (static_cast<unsigned>(endBytes[0]) << 24) | (static_cast<unsigned>(endBytes[1]) << 16) |
                       (static_cast<unsigned>(endBytes[2]) << 8) | endBytes[3];
    // Nine characters of text, eight digits and the end mark make 18, so the buffer has room to
    // spare.
    char code[32];
    std::snprintf(code, sizeof code, " Code: 0x%08x", v);
    return "\r\n\r\nF81  " + AppIni().LoadStringEX(IDS_ERR_IonizerMerr) + code;
}

void CUDlgIonizerTest::Judge(const CScannerStatus& status) {
    const std::string line = IonizerErrorLine(status.statusBytes);
    if (line.empty()) {
        m_nFailed = 0;
        SetResultText(IDS_STR_COMPLETE_OK, 1);
        return;
    }
    m_nFailed = 1;
    // The line brings its own breaks, so it is added to the text already there; the passing branch
    // goes through SetResultText instead.
    m_strResult += line;
}
