/*
 * Runs the scanner's own memory test and turns the four end bytes into a verdict with fault texts.
 * START reserves the scanner, checks that it is ready and hands over to the run that the base
 * dialog drives; Judge then takes the status and calls JudgeEndBytes, which needs no dialog and
 * picks its decoding by model group. The reservation flag ties the steps together: it is set once
 * the scanner is reserved, kept if a later START finds it still set, and cleared in ReleaseHeld,
 * which Enter, a scanner not ready and the destructor all reach.
 */
#include "dialogs/selftest/CUDlgMemTest.h"

#include <cstdio>
#include <iterator>

#include "device/commands/DeviceSession.h"
#include "device/model/ModelCodeSet.h"
#include "dialogs/selftest/TestResource.h"
#include "resources/StringIds.h"

namespace {

// The F-text lists of the SD-RAM end codes.
struct SdRamError {
    BYTE code;
    // Shown for the FirstList group; the other text serves SecondList and SecondList89.
    const char* first;
    const char* second;
};
constexpr SdRamError kSdRamErrors[] = {
    {0x87, "\r\nF17 SD-RAM error\r\n", "\r\nF17 GA-IMG SD-RAM error\r\n"},
    {0x88, "\r\nF18 Extension SD-RAM error\r\n", "\r\nF18 GA-IMG Extension SD-RAM error\r\n"},
    {0x9A, "\r\nF36 Front GA error\r\n", "\r\nF36 Front GA-SEN SD-RAM error\r\n"},
    {0x9C, "\r\nF38 Back GA error\r\n", "\r\nF38 Back GA-SEN SD-RAM error\r\n"},
};

// The bit list of the older models, in the order shown.
struct MemoryBit {
    // Tested against all four end bytes joined into one number, first byte highest.
    DWORD bit;
    const char* text;
};
constexpr MemoryBit kMemoryBits[] = {
    {0x100, "\r\nF20 SRAM error in G/A 1"},
    {0x200, "\r\nF21 Shading Memory1 error for G/A 1"},
    {0x400, "\r\nF22 Shading Memory2 error for G/A 1"},
    {0x800, "\r\nF23 Line Memory error for G/A 1"},
    {0x1000, "\r\nF24 DRAM error for G/A 1"},
    {0x100000, "\r\nF24 wrong SDRAM error for G/A 1"},
    {0x2000, "\r\nF25 SRAM error in G/A 2"},
    {0x4000, "\r\nF26 Shading Memory1 error for G/A 2"},
    {0x8000, "\r\nF27 Shading Memory2 error for G/A 2"},
    {0x10000, "\r\nF28 Line Memory error for G/A 2"},
    {0x20000, "\r\nF29 DRAM error for G/A 2"},
    {0x200000, "\r\nF29 wrong SDRAM error for G/A 2"},
};

enum class Group { SecondList, SecondList89, FirstList, BitList };

constexpr ModelCodeSet kSecondListModels{12, 14, 16, {25, 27}, 32, {37, 43}};
constexpr ModelCodeSet kFirstListModels{13, {17, 23}, 28, 29, 45, 46, {54, 56}, 84, 85};
// The models that test far more memory and take up to five minutes.
constexpr ModelCodeSet kLongTestModels{{3, 6}, 9, 10};

// The sets are tried in order and a model in none of them falls to BitList, so a new model code is
// judged by the bit list until it is added here.
Group GroupOf(const CScannerInfo& s) {
    if (kSecondListModels.Contains(s.modelCode)) return Group::SecondList;
    if (s.IsModelCode47to53()) return Group::SecondList89;
    if (kFirstListModels.Contains(s.modelCode) || s.IsModelCode57or59or60() || s.IsModelCode58or61() ||
        s.IsModelCode62to66() || s.IsModelCode71to73() || s.IsModelCode74() || s.IsModelCode67to70() ||
        s.IsModelCode75to78() || s.IsModelCode79to83())
        return Group::FirstList;
    return Group::BitList;
}

const SdRamError* FindSdRamError(BYTE code) {
    for (const SdRamError& e : kSdRamErrors)
        if (e.code == code) return &e;
    // Null means the code is no listed fault, which JudgeEndBytes takes as passed except for 0x89
    // in SecondList89.
    return nullptr;
}

}  // namespace

const DialogTemplate CUDlgMemTest::kTemplate = {
    "IDD_DLG_MEMORYTEST", IDD_DLG_MEMORYTEST, 232, 124, "Memory", {"MS Shell Dlg", 8},
    {
        {IDC_SELFTEST_STATIC_RESULT, DlgCtl::Static, "Result:", 7, 7, 100, 8},
        {IDC_SELFTEST_EDIT_STATUS, DlgCtl::Edit, "", 7, 18, 218, 76,
         ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL | WS_VSCROLL | WS_BORDER},
        {IDC_SELFTEST_BUTTON_GO, DlgCtl::PushButton, "START(&S)", 7, 103, 60, 14, WS_TABSTOP},
        // Not the default button: Enter is the dialog's OK, which gives the
        // reservation back.
        {IDCANCEL, DlgCtl::PushButton, "Close", 165, 103, 60, 14, WS_TABSTOP},
    }};

// The language file's section: title and font, then one row per control,
// keyed by the control id's name.
const _res_def CUDlgMemTest::kTexts[] = {
    _res_def{0, "IDD_DLG_MEMORYTEST", "ID_TITLE"},
    _res_def{0, "IDD_DLG_MEMORYTEST", "ID_FONT"},
    _res_def{IDC_SELFTEST_STATIC_RESULT, "IDD_DLG_MEMORYTEST", "IDC_STATIC_RESULT"},
    _res_def{IDC_SELFTEST_EDIT_STATUS, "IDD_DLG_MEMORYTEST", "IDC_EDIT_STATUS"},
    _res_def{IDC_SELFTEST_BUTTON_GO, "IDD_DLG_MEMORYTEST", "IDC_BUTTON_GO"},
    _res_def{IDCANCEL, "IDD_DLG_MEMORYTEST", "IDCANCEL"},
};
const int CUDlgMemTest::kTextCount = static_cast<int>(std::size(kTexts));

// Close is the framework's cancel (OnCancel).
const MessageMap<CUDlgMemTest> CUDlgMemTest::kMessages = {
    ON_BN_CLICKED(IDC_SELFTEST_BUTTON_GO, &CUDlgMemTest::OnButtonGo),
};
const MessageMapBase* CUDlgMemTest::GetMessageMap() const { return &kMessages; }

CUDlgMemTest::CUDlgMemTest(CWnd* parent) : SelfTestRunDialog(kTemplate, parent) {}

// In a destructor the virtual call runs this class's own ReleaseHeld; the base destructor could no
// longer reach it.
CUDlgMemTest::~CUDlgMemTest() { ReleaseHeld(); }

BOOL CUDlgMemTest::OnInitDialog() {
    CDialog::OnInitDialog();
    CResIni& ini = AppIni();
    const int fontFlag = ini.GetDlgFont(kTexts[1], &m_font);
    ini.SetDlgMain(kTexts[0], &m_font, fontFlag, this);
    for (int i = 2; i < kTextCount; ++i) ini.SetDlgCtrl(kTexts[i], &m_font, fontFlag, this);
    return TRUE;
}

int CUDlgMemTest::CountdownSeconds() const {
    // 301 seconds are five minutes and one second; without a scanner the short 40 applies.
    return (m_pScanner && kLongTestModels.Contains(m_pScanner->modelCode)) ? 301 : 40;
}

void CUDlgMemTest::ReleaseHeld() {
    if (m_bReserved == 0 || !m_pScanner) return;
    ReleaseScanner(m_pScanner->hostAdapterId, m_pScanner->targetId);
    m_bReserved = 0;
}

void CUDlgMemTest::OnButtonGo() {
    // A second START during a run is dropped, so a run is not started over itself.
    if (!m_pScanner || Running()) return;
    if (m_bReserved == 0) {
        if (!ReserveScanner(m_pScanner)) {
            ScannerGone();
            return;
        }
        m_bReserved = 1;
    }
    // A scanner that does not answer is given back at once rather than
    // held until the next test or Enter.
    if (!CheckScannerReady(m_pScanner->hostAdapterId, m_pScanner->targetId)) {
        ReleaseHeld();
        ScannerGone();
        return;
    }
    OpenAndArm();
}

void CUDlgMemTest::OnOK() {
    // A running test keeps its reservation until it ends.
    if (Running()) return;
    ReleaseHeld();
}

MemTestVerdict CUDlgMemTest::JudgeEndBytes(const CScannerInfo& scanner, const BYTE endBytes[4]) {
    MemTestVerdict verdict;
    const BYTE code = endBytes[0];
    const Group group = GroupOf(scanner);
    if (group == Group::BitList) {
        // For this group the first byte alone decides: 0x89 passes and 0x8A fails, even if no
        // listed bit is set and the details stay a bare line break.
        if (code < 0x8A) return verdict;
        verdict.failed = true;
        // End bytes 9A 10 01 00 join to 0x9A100100, where bits 0x100 and 0x100000 give the lines
        // F20 and F24 wrong SDRAM, in table order.
        const DWORD v = (static_cast<DWORD>(endBytes[0]) << 24) | (static_cast<DWORD>(endBytes[1]) << 16) |
                        (static_cast<DWORD>(endBytes[2]) << 8) | endBytes[3];
        verdict.details = "\r\n";
        for (const MemoryBit& bit : kMemoryBits)
            if (v & bit.bit) verdict.details += bit.text;
        return verdict;
    }
    const SdRamError* error = FindSdRamError(code);
    if (error == nullptr && !(group == Group::SecondList89 && code == 0x89)) return verdict;
    verdict.failed = true;
    verdict.details = "\r\n";
    // Code 0x89 has no text of its own, so the failure carries only the line break.
    if (error == nullptr) return verdict;
    verdict.details += group == Group::FirstList ? error->first : error->second;
    char line[64];
    // %2x pads with a blank, not a zero: 87 05 00 10 gives "Status, 87  5  0 10", on its own line
    // because the fault text ends in a line break.
    std::snprintf(line, sizeof line, "Status, %2x %2x %2x %2x", endBytes[0], endBytes[1], endBytes[2], endBytes[3]);
    verdict.details += line;
    return verdict;
}

void CUDlgMemTest::Judge(const CScannerStatus& status) {
    const MemTestVerdict verdict = JudgeEndBytes(*m_pScanner, status.statusBytes);
    m_nFailed = verdict.failed ? 1 : 0;
    if (!verdict.failed) {
        SetResultText(IDS_STR_COMPLETE_OK, 1);
        return;
    }
    SetResultText(IDS_ERR_InRAMerr, 1);
    // The details go after the RAM error text, so that text has to be set before this line.
    m_strResult += verdict.details;
}
