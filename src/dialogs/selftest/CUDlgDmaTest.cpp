/*
 * Tests the scanner's memory by writing random data to a block, reading it back and comparing,
 * then moving on by the chosen interval until the memory ends or a step fails. OnButtonGo does all
 * of this in one loop inside the click handler, pumping messages between blocks, and m_bRunning
 * keeps the other handlers from closing the dialog or changing the interval meanwhile. The spin
 * and the edit field both keep m_nInterval on multiples of 16. The device session is given back at
 * the end of the run.
 */
#include "dialogs/selftest/CUDlgDmaTest.h"

#include <chrono>
#include <cstdio>
#include <iterator>
#include <random>
#include <vector>

#include "device/commands/CommandConventions.h"
#include "device/commands/DeviceSession.h"
#include "device/commands/MemoryCommands.h"
#include "device/model/CScannerStatus.h"
#include "dialogs/selftest/TestResource.h"
#include "dialogs/selftest/TestStartCheck.h"
#include "platform/ui/Gdi.h"
#include "platform/ui/MessageService.h"
#include "resources/StringIds.h"

namespace {

// The pump between blocks runs the window's messages only (up to 0x380).
constexpr UINT kLastPumpedMessage = 0x380;
constexpr DWORD kBlockPauseMs = 10;
// Holds the result on screen with the controls still disabled.
constexpr DWORD kResultPauseMs = 1000;
// Blocks per megabyte of memory.
constexpr long kBlocksPerMb = 4096;
constexpr COLORREF kAlertColour = RGB(255, 0, 0);

// Records which step broke the loop, and so which message is shown.
enum class Failure { None, Write, Read, Compare };

}  // namespace

const DialogTemplate CUDlgDmaTest::kTemplate = {
    "IDD_DLG_DMATEST", IDD_DLG_DMATEST, 200, 142, "DMA Test", {"MS Shell Dlg", 8},
    {
        {IDC_DMA_EDIT_STATUS, DlgCtl::Edit, "", 7, 7, 186, 74,
         ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL | WS_VSCROLL},
        {IDC_STATIC_INTERVAL_LABEL, DlgCtl::Static, "Block interval :", 7, 91, 60, 8},
        {IDC_INTERVAL, DlgCtl::Edit, "", 70, 89, 40, 12, ES_NUMBER | WS_TABSTOP},
        {IDC_SPIN_INTERVAL, DlgCtl::Spin, "", 110, 89, 10, 12},
        {IDC_STATIC_TOTAL, DlgCtl::Static, "Total blocks :", 7, 107, 186, 8, SS_NOPREFIX},
        {IDC_DMA_BUTTON_GO, DlgCtl::PushButton, "START", 85, 121, 50, 14, WS_TABSTOP},
        {IDCANCEL, DlgCtl::PushButton, "Close", 143, 121, 50, 14, WS_TABSTOP},
    }};

// The macro uses the id's own name as the key, so a control whose key differs, such as
// IDC_DMA_EDIT_STATUS, has its row written out.
#define ROW(id) _res_def{id, "IDD_DLG_DMATEST", #id}
const _res_def CUDlgDmaTest::kTexts[] = {
    _res_def{0, "IDD_DLG_DMATEST", "ID_TITLE"},
    _res_def{0, "IDD_DLG_DMATEST", "ID_FONT"},
    _res_def{IDC_DMA_EDIT_STATUS, "IDD_DLG_DMATEST", "IDC_EDIT_STATUS"},
    _res_def{IDC_STATIC_INTERVAL_LABEL, "IDD_DLG_DMATEST", "IDC_STATIC_INTERVAL"},
    ROW(IDC_INTERVAL),
    ROW(IDC_SPIN_INTERVAL),
    ROW(IDC_STATIC_TOTAL),
    _res_def{IDC_DMA_BUTTON_GO, "IDD_DLG_DMATEST", "IDC_BUTTON_GO"},
    ROW(IDCANCEL),
};
#undef ROW
const int CUDlgDmaTest::kTextCount = static_cast<int>(std::size(kTexts));

const MessageMap<CUDlgDmaTest> CUDlgDmaTest::kMessages = {
    ON_BN_CLICKED(IDC_DMA_BUTTON_GO, &CUDlgDmaTest::OnButtonGo),
    ON_NOTIFY(UDN_DELTAPOS, IDC_SPIN_INTERVAL, &CUDlgDmaTest::OnDeltaposSpinInterval),
    ON_EN_KILLFOCUS(IDC_INTERVAL, &CUDlgDmaTest::OnKillfocusInterval),
};
const MessageMapBase* CUDlgDmaTest::GetMessageMap() const { return &kMessages; }

CUDlgDmaTest::CUDlgDmaTest(CWnd* parent) : CDialog(kTemplate, parent) {}

void CUDlgDmaTest::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, static_cast<int>(IDC_DMA_EDIT_STATUS), m_editStatus);
    DDX_Control(dx, static_cast<int>(IDC_SPIN_INTERVAL), m_spinInterval);
    AppIni().DDX_Text(dx, static_cast<int>(IDC_INTERVAL), m_nInterval);
}

BOOL CUDlgDmaTest::OnInitDialog() {
    CDialog::OnInitDialog();
    CResIni& ini = AppIni();
    const int fontFlag = ini.GetDlgFont(kTexts[1], &m_font);
    ini.SetDlgMain(kTexts[0], &m_font, fontFlag, this);
    for (int i = 2; i < kTextCount; ++i) ini.SetDlgCtrl(kTexts[i], &m_font, fontFlag, this);

    m_spinInterval.SetRange32(kMinInterval, kMaxInterval);
    m_spinInterval.SetPos(kDefaultInterval);
    m_nInterval = kDefaultInterval;
    // 256 MB gives 256 * 4096 = 1048576 blocks; without a scanner the total is 0.
    m_nTotalBlocks = m_pScanner ? static_cast<long>(m_pScanner->memoryMb) * kBlocksPerMb : 0;
    std::string label;
    // The label is read back from the control so that the number follows the language file's text,
    // which is why this comes after the SetDlgCtrl loop.
    GetDlgItemText(static_cast<int>(IDC_STATIC_TOTAL), label);
    char text[160];
    std::snprintf(text, sizeof text, "%s %ld", label.c_str(), m_nTotalBlocks);
    SetDlgItemText(static_cast<int>(IDC_STATIC_TOTAL), text);
    UpdateData(FALSE);
    return TRUE;
}

// Windows asks for the colour at each repaint, so m_nStatusAlert has to be set before ShowStatus
// for the new text to appear in the right colour.
HBRUSH CUDlgDmaTest::OnCtlColor(CDC* dc, CWnd* control, UINT ctlColor) {
    HBRUSH brush = CDialog::OnCtlColor(dc, control, ctlColor);
    if (dc && control && control->GetDlgCtrlID() == static_cast<int>(IDC_DMA_EDIT_STATUS) && m_nStatusAlert == 1)
        dc->SetTextColor(kAlertColour);
    return brush;
}

void CUDlgDmaTest::OnDeltaposSpinInterval(NMHDR* header, LRESULT* result) {
    // The dialog sets the position itself: the spin's own step would leave
    // it off the multiples of 16.
    *result = 1;
    const auto* updown = reinterpret_cast<const NMUPDOWN*>(header);
    if (!UpdateData(TRUE)) return;
    const int position = m_spinInterval.GetPos();
    // At either end of the range, a step further outwards changes nothing.
    if ((position >= kMaxInterval && updown->iDelta > 0) || (position <= kMinInterval && updown->iDelta < 0)) return;
    // Steps in units of 16: position 32 with iDelta 1 gives (2 + 1) * 16 = 48. Stepping up from
    // 1008 gives 1024, which becomes kMaxInterval, and stepping down from 16 gives 0, which
    // becomes kMinInterval.
    int interval = (position / 16 + updown->iDelta) * 16;
    if (interval > 1023) interval = kMaxInterval;
    if (interval <= 0) interval = kMinInterval;
    m_nInterval = interval;
    m_spinInterval.SetPos(interval);
    UpdateData(FALSE);
}

// Clamps the typed value, then rounds it down to a multiple of 16, so 100 becomes 96. A lower
// limit under 16 would round to 0, and the loop in OnButtonGo would no longer advance. OnButtonGo
// and OnOK call this directly, as the edit may still have the focus then.
void CUDlgDmaTest::OnKillfocusInterval() {
    if (m_bRunning || !UpdateData(TRUE)) return;
    if (m_nInterval < kMinInterval) m_nInterval = kMinInterval;
    if (m_nInterval > kMaxInterval) m_nInterval = kMaxInterval;
    m_nInterval -= m_nInterval % 16;
    m_spinInterval.SetPos(m_nInterval);
    UpdateData(FALSE);
}

// Greys the system menu's close entry along with the buttons, so the window's own close is blocked
// during a run too.
void CUDlgDmaTest::EnableRunControls(BOOL enable) {
    for (UINT id : {static_cast<UINT>(IDCANCEL), IDC_DMA_BUTTON_GO, IDC_INTERVAL, IDC_SPIN_INTERVAL})
        if (CWnd* control = GetDlgItem(static_cast<int>(id))) control->EnableWindow(enable);
    if (CMenu* menu = GetSystemMenu(FALSE))
        menu->EnableMenuItem(SC_CLOSE, MF_BYCOMMAND | (enable ? MF_ENABLED : MF_GRAYED));
}

// UpdateWindow paints at once instead of leaving the repaint to the message queue, which the test
// loop serves only between blocks.
void CUDlgDmaTest::ShowStatus(const std::string& text) {
    SetDlgItemText(static_cast<int>(IDC_DMA_EDIT_STATUS), text);
    m_editStatus.Invalidate();
    m_editStatus.UpdateWindow();
}

void CUDlgDmaTest::OnButtonGo() {
    if (m_bRunning || m_pScanner == nullptr) return;
    OnKillfocusInterval();
    const BYTE host = m_pScanner->hostAdapterId;
    const BYTE target = m_pScanner->targetId;

    // Handed to CheckTestStart; on any result but Go this method returns without ending the
    // session itself.
    const auto giveBack = [this] {
        EnableRunControls(TRUE);
        EndDeviceSession();
    };
    if (CheckTestStart(m_pScanner, FALSE, giveBack, MB_OK) != TestStart::Go) return;

    // Set before the loop first pumps messages, since handlers that run from there test it.
    m_bRunning = TRUE;
    EnableRunControls(FALSE);
    m_pScanner->EnterMaintenanceMode();
    std::vector<BYTE> expected(kBlockBytes, 0xFF);
    std::vector<BYTE> readBack(kBlockBytes, 0);
    m_nStatusAlert = 0;
    std::string text = AppIni().LoadStringEX(IDS_Checking);
    ShowStatus(text);
    const std::size_t checkingLength = text.size();

    Failure failure = Failure::None;
    // Declared outside the loop because the failure message names the block. For 1 MB and an
    // interval of 16 the loop visits 0, 16, 32 and so on up to 4080, which is 256 blocks.
    long block = 0;
    // A new generator a block, seeded with the time, as each block gets its
    // own random data.
    for (; block < m_nTotalBlocks; block += m_nInterval) {
        PumpMessagesUpTo(kLastPumpedMessage);
        std::mt19937 random(static_cast<unsigned>(std::chrono::system_clock::now().time_since_epoch().count()));
        // Each 15-bit value fills two bytes, low byte first: 0x1234 is stored as 34 12. The block
        // size must be even, or the last pair would run past the buffer.
        for (int i = 0; i < kBlockBytes; i += 2) {
            const unsigned value = random() & 0x7FFF;
            expected[i] = static_cast<BYTE>(value & 0xFF);
            expected[i + 1] = static_cast<BYTE>(value >> 8);
        }
        m_pScanner->EnterMaintenanceMode();
        if (!WriteScannerMemory(host, target, static_cast<DWORD>(block), expected.data(), kBlockBytes, 0)) {
            failure = Failure::Write;
            break;
        }
        // Clears the previous block's data, so the compare sees only what this read delivered.
        std::fill(readBack.begin(), readBack.end(), 0);
        if (!ReadScannerMemory(host, target, static_cast<DWORD>(block), readBack.data(), kBlockBytes, 0)) {
            failure = Failure::Read;
            break;
        }
        if (readBack != expected) {
            failure = Failure::Compare;
            break;
        }
        char line[64];
        std::snprintf(line, sizeof line, "block %ld  OK", block);
        // The first block's line goes below the checking text; each later
        // one replaces it.
        text.resize(checkingLength);
        text += "\r\n\r\n";
        text += line;
        ShowStatus(text);
        CommandPause(kBlockPauseMs);
    }

    if (failure == Failure::None) {
        ShowStatus(AppIni().LoadStringEX(IDS_STR_COMPLETE_OK));
    } else {
        const UINT errorId = failure == Failure::Write  ? IDS_ERR_MEMORY_WRITE
                             : failure == Failure::Read ? IDS_ERR_MEMORY_READ
                                                        : IDS_ERR_MEMORY_COMPARE;
        // Set before ShowStatus so that the repaint it forces already draws the text in red.
        m_nStatusAlert = 1;
        char line[64];
        std::snprintf(line, sizeof line, "memory block = %ld ", block);
        ShowStatus(line + AppIni().LoadStringEX(errorId));
    }
    // The run still counts as active during this pause; the flag is cleared before the controls
    // come back, or a quick START would be ignored.
    CommandPause(kResultPauseMs);
    m_bRunning = FALSE;
    EnableRunControls(TRUE);
    UpdateData(FALSE);
    EndDeviceSession();
}

// The base method is not called, so Enter does not close the dialog but only tidies the interval.
void CUDlgDmaTest::OnOK() {
    if (m_bRunning) return;
    OnKillfocusInterval();
}

// Drops a close request that arrives while the loop pumps messages, because the loop goes on using
// this window's controls and members.
void CUDlgDmaTest::OnCancel() {
    if (m_bRunning) return;
    CDialog::OnCancel();
}
