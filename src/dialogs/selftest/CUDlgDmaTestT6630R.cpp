/*
 * Runs a write, read-back and compare test over a chosen range of a scanner's image memory from a
 * modal dialog. SetScanner sets the memory sizes and default range for the model, and the edit and
 * spin handlers keep the values aligned and within the chosen face. START checks the range,
 * obtains a pattern and repeats RunPass on the window's own thread, reserving the scanner for each
 * pass. Messages are pumped between commands, so STOP arrives while the loop is still on the
 * stack: it clears m_bRunning, and the loop unwinds at its next check. The status text is kept in
 * m_statusText, whose progress lines are found by a word and replaced in place.
 */
#include "dialogs/selftest/CUDlgDmaTestT6630R.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <iterator>
#include <random>

#include "device/commands/DeviceSession.h"
#include "device/commands/MemoryCommands.h"
#include "device/model/ModelCodeSet.h"
#include "dialogs/selftest/DmaTestPattern.h"
#include "dialogs/selftest/TestResource.h"
#include "foundation/DialogHelpers.h"
#include "foundation/ModuleDir.h"
#include "foundation/WorkFolder.h"
#include "platform/FileIo.h"
#include "platform/PrivateProfile.h"
#include "platform/ui/MessageService.h"
#include "resources/StringIds.h"

namespace {

// The pump between commands runs the window's messages only (up to 0x380).
constexpr UINT kLastPumpedMessage = 0x380;
// Longest path kept, without the terminating zero. It sizes the profile buffer, limits the pattern
// edit and cuts a chosen file name.
constexpr int kPathChars = 255;
// Bytes moved by one spin click. Spin positions count these steps, so position 2 stands for byte
// 131072.
constexpr std::int64_t kSpinStep = 65536;
// Cap for spin positions only. The values in the edits are computed apart from the position and
// may lie beyond it.
constexpr int kMaxSpinPosition = 0x7FFF;
// Models whose memory usable for the test begins at 0x6000.
constexpr DWORD kOffset6000 = 0x6000;
constexpr ModelCodeSet kOffset6000Models{45, 46, {54, 56}};
// Models whose memory sizes come from the memory map.
constexpr ModelCodeSet kMemoryMapModels{{57, 66}};
// Models whose addresses start at the memory map's front address, and
// those whose face cannot be chosen.
constexpr ModelCodeSet kMapAddressModels{{62, 66}};
constexpr ModelCodeSet kFixedFaceModels{{40, 43}, {62, 66}};

const char* FaceName(int face) { return face == 0 ? "front" : "back"; }

// The result is cut at 255 characters, so a long path may lose its end. The values go through C
// varargs: strings must be passed as c_str(), and each type must match its conversion.
std::string Format(const char* format, auto... values) {
    char text[256];
    std::snprintf(text, sizeof text, format, values...);
    return text;
}

// For values of zero or more: RoundUp(65, 64) is 128 / 64 * 64 = 128, while 64 stays 64.
std::int64_t RoundUp(std::int64_t value, std::int64_t step) { return (value + step - 1) / step * step; }
std::int64_t RoundDown(std::int64_t value, std::int64_t step) { return value / step * step; }
// Sizes and addresses are computed in 64 bits but edited as int. A size of 3 GB becomes INT_MAX
// here instead of turning negative.
int ToInt(std::int64_t value) { return static_cast<int>(std::clamp<std::int64_t>(value, INT_MIN, INT_MAX)); }

std::string DorvikIni() { return ModuleDirText(TRUE) + "Dorvik.ini"; }

// A missing key gives an empty string, which the callers take as "no file chosen". A value longer
// than kPathChars is cut.
std::string ReadSetup(const char* key) {
    char buffer[kPathChars + 1] = {};
    GetPrivateProfileStringA("Setup", key, "", buffer, sizeof buffer, DorvikIni().c_str());
    return buffer;
}

}  // namespace

// STOP begins disabled to match the idle state, and UpdateControls switches it from then on. The
// label texts are defaults that OnInitDialog passes over with the rows of kTexts.
const DialogTemplate CUDlgDmaTestT6630R::kTemplate = {
    "IDD_DLG_DMA_TEST2", IDD_DLG_DMA_TEST2, 301, 240, "DMA test", {"MS Shell Dlg", 8},
    {
        {IDC_STATIC_DMA_FRONT_LABEL, DlgCtl::Static, "Front memory size :", 7, 8, 70, 8},
        {IDC_STATIC_FRONT_MEM_SIZE, DlgCtl::Static, "", 80, 7, 70, 10, SS_RIGHT | SS_SUNKEN | SS_NOPREFIX},
        {IDC_STATIC_DMA_BACK_LABEL, DlgCtl::Static, "Back memory size :", 7, 21, 70, 8},
        {IDC_STATIC_BACK_MEM_SIZE, DlgCtl::Static, "", 80, 20, 70, 10, SS_RIGHT | SS_SUNKEN | SS_NOPREFIX},
        {IDC_RADIO_DMA_FRONT, DlgCtl::RadioButton, "Front", 170, 7, 50, 10, WS_GROUP | WS_TABSTOP},
        {IDC_RADIO_DMA_BACK, DlgCtl::RadioButton, "Back", 170, 20, 50, 10},
        {IDC_STATIC_DMA_START_LABEL, DlgCtl::Static, "Start address :", 7, 37, 70, 8},
        {IDC_EDIT_DMA_START, DlgCtl::Edit, "", 80, 35, 60, 12, ES_NUMBER | WS_TABSTOP | WS_GROUP},
        {IDC_SPIN_DMA_START, DlgCtl::Spin, "", 140, 35, 10, 12},
        {IDC_STATIC_DMA_CHECK_LABEL, DlgCtl::Static, "Check size :", 7, 53, 70, 8},
        {IDC_EDIT_DMA_CHECK, DlgCtl::Edit, "", 80, 51, 60, 12, ES_NUMBER | WS_TABSTOP},
        {IDC_SPIN_DMA_CHECK, DlgCtl::Spin, "", 140, 51, 10, 12},
        {IDC_STATIC_DMA_REPEAT_LABEL, DlgCtl::Static, "Repeat :", 7, 69, 70, 8},
        {IDC_EDIT_DMA_REPEAT, DlgCtl::Edit, "", 80, 67, 60, 12, ES_NUMBER | WS_TABSTOP},
        {IDC_SPIN_DMA_REPEAT, DlgCtl::Spin, "", 140, 67, 10, 12},
        {IDC_CHECK_DMA_ERROR_STOP, DlgCtl::CheckBox, "S&top at error detection", 170, 37, 124, 10, WS_TABSTOP},
        {IDC_STATIC_DMA_PATTERN_LABEL, DlgCtl::Static, "Pattern file :", 7, 87, 70, 8},
        {IDC_EDIT_PATTERN_FILE, DlgCtl::Edit, "", 80, 85, 160, 12, ES_AUTOHSCROLL | WS_TABSTOP},
        {IDC_BUTTON_DMA_PATTERN_REF, DlgCtl::PushButton, "&Reference...", 244, 84, 50, 14, WS_TABSTOP},
        {IDC_DMA_EDIT_STATUS, DlgCtl::Edit, "", 7, 104, 287, 108,
         ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL | WS_VSCROLL},
        {IDC_BUTTON_DMA_TESTSTART, DlgCtl::PushButton, "START(&S)", 132, 219, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
        {IDC_BUTTON_DMA_TESTEND, DlgCtl::PushButton, "STOP(&T)", 188, 219, 50, 14, WS_TABSTOP | WS_DISABLED},
        {IDCANCEL, DlgCtl::PushButton, "Close", 244, 219, 50, 14, WS_TABSTOP},
    }};

// For rows whose key is spelled exactly like the control's identifier. Rows with a different key
// are written out in full, so renaming an identifier used with ROW also changes the key looked up.
#define ROW(id) _res_def{id, "IDD_DLG_DMA_TEST2", #id}
// The order of the first two rows matters: OnInitDialog takes index 0 as the title and index 1 as
// the font, and treats everything from index 2 on as a control.
const _res_def CUDlgDmaTestT6630R::kTexts[] = {
    _res_def{0, "IDD_DLG_DMA_TEST2", "ID_TITLE"},
    _res_def{0, "IDD_DLG_DMA_TEST2", "ID_FONT"},
    _res_def{IDC_STATIC_DMA_FRONT_LABEL, "IDD_DLG_DMA_TEST2", "IDC_STATIC_FRONT_MEM"},
    _res_def{IDC_STATIC_DMA_BACK_LABEL, "IDD_DLG_DMA_TEST2", "IDC_STATIC_BACK_MEM"},
    ROW(IDC_STATIC_FRONT_MEM_SIZE),
    ROW(IDC_STATIC_BACK_MEM_SIZE),
    ROW(IDC_RADIO_DMA_FRONT),
    ROW(IDC_RADIO_DMA_BACK),
    _res_def{IDC_STATIC_DMA_START_LABEL, "IDD_DLG_DMA_TEST2", "IDC_STATIC_DMA_START"},
    ROW(IDC_EDIT_DMA_START),
    ROW(IDC_SPIN_DMA_START),
    _res_def{IDC_STATIC_DMA_CHECK_LABEL, "IDD_DLG_DMA_TEST2", "IDC_STATIC_DMA_CHECK"},
    ROW(IDC_EDIT_DMA_CHECK),
    ROW(IDC_SPIN_DMA_CHECK),
    _res_def{IDC_STATIC_DMA_REPEAT_LABEL, "IDD_DLG_DMA_TEST2", "IDC_STATIC_DMA_REPEAT"},
    ROW(IDC_EDIT_DMA_REPEAT),
    ROW(IDC_SPIN_DMA_REPEAT),
    ROW(IDC_CHECK_DMA_ERROR_STOP),
    _res_def{IDC_STATIC_DMA_PATTERN_LABEL, "IDD_DLG_DMA_TEST2", "IDC_STATIC_PATTERN_FILE"},
    ROW(IDC_EDIT_PATTERN_FILE),
    ROW(IDC_BUTTON_DMA_PATTERN_REF),
    _res_def{IDC_DMA_EDIT_STATUS, "IDD_DLG_DMA_TEST2", "IDC_EDIT_STATUS"},
    ROW(IDC_BUTTON_DMA_TESTSTART),
    ROW(IDC_BUTTON_DMA_TESTEND),
    ROW(IDCANCEL),
};
#undef ROW
const int CUDlgDmaTestT6630R::kTextCount = static_cast<int>(std::size(kTexts));

const MessageMap<CUDlgDmaTestT6630R> CUDlgDmaTestT6630R::kMessages = {
    ON_BN_CLICKED(IDC_BUTTON_DMA_TESTSTART, &CUDlgDmaTestT6630R::OnButtonDmaTestStart),
    ON_BN_CLICKED(IDC_BUTTON_DMA_TESTEND, &CUDlgDmaTestT6630R::OnButtonDmaTestEnd),
    ON_BN_CLICKED(IDC_BUTTON_DMA_PATTERN_REF, &CUDlgDmaTestT6630R::OnButtonDmaPatternRef),
    ON_BN_CLICKED(IDC_RADIO_DMA_FRONT, &CUDlgDmaTestT6630R::OnRadioDmaFront),
    ON_BN_CLICKED(IDC_RADIO_DMA_BACK, &CUDlgDmaTestT6630R::OnRadioDmaBack),
    ON_NOTIFY(UDN_DELTAPOS, IDC_SPIN_DMA_START, &CUDlgDmaTestT6630R::OnDeltaposSpinDmaStart),
    ON_NOTIFY(UDN_DELTAPOS, IDC_SPIN_DMA_CHECK, &CUDlgDmaTestT6630R::OnDeltaposSpinDmaCheck),
    ON_NOTIFY(UDN_DELTAPOS, IDC_SPIN_DMA_REPEAT, &CUDlgDmaTestT6630R::OnDeltaposSpinDmaRepeat),
    ON_EN_KILLFOCUS(IDC_EDIT_DMA_START, &CUDlgDmaTestT6630R::OnKillfocusEditDmaStart),
    ON_EN_KILLFOCUS(IDC_EDIT_DMA_CHECK, &CUDlgDmaTestT6630R::OnKillfocusEditDmaCheck),
    ON_EN_KILLFOCUS(IDC_EDIT_DMA_REPEAT, &CUDlgDmaTestT6630R::OnKillfocusEditDmaRepeat),
};
const MessageMapBase* CUDlgDmaTestT6630R::GetMessageMap() const { return &kMessages; }

CUDlgDmaTestT6630R::CUDlgDmaTestT6630R(CWnd* parent) : CDialog(kTemplate, parent) {}

// A dialog torn down mid-run must not leave the scanner reserved.
CUDlgDmaTestT6630R::~CUDlgDmaTestT6630R() {
    // The flag is set only after a successful reservation, so nothing is released that was not
    // reserved. The scanner object must outlive the dialog, because its ids are read here.
    if (m_bReserved && m_pScanner) ReleaseScanner(m_pScanner->hostAdapterId, m_pScanner->targetId);
}

// Call this before the dialog opens: it sets members only, and OnInitDialog copies them to the
// controls. A null scanner leaves the earlier sizes as they are, and START then does nothing.
void CUDlgDmaTestT6630R::SetScanner(CScannerInfo* scanner) {
    m_pScanner = scanner;
    if (scanner == nullptr) return;
    // Widened before the shift, so that 4096 MB or more does not overflow an int. 64 MB gives
    // 67108864 bytes.
    const std::int64_t front = std::int64_t{scanner->memoryMb} << 20;
    const std::int64_t back = std::int64_t{scanner->memoryMbBack} << 20;
    const int code = scanner->modelCode;
    if (kOffset6000Models.Contains(code)) {
        m_nFrontMemSize = static_cast<DWORD>(front);
        m_nBackMemSize = static_cast<DWORD>(back);
        m_nStartAddress = static_cast<int>(kOffset6000);
        // The part below 0x6000 is left out of the size, so start plus size ends exactly at the
        // memory's end. With 64 MB that is 67108864 - 24576 = 67084288 bytes.
        m_nCheckSize = ToInt(std::max<std::int64_t>(front - kOffset6000, 0));
    } else if (kMemoryMapModels.Contains(code)) {
        // In the map, entry 1 is used as the front size and entry 3 as the back size. Entry 0, the
        // front address, is added later by AddressBase.
        m_nFrontMemSize = scanner->memoryMap[1];
        m_nBackMemSize = scanner->memoryMap[3];
        m_nStartAddress = 0;
        m_nCheckSize = ToInt(scanner->memoryMap[1]);
    } else {
        m_nFrontMemSize = static_cast<DWORD>(front);
        m_nBackMemSize = static_cast<DWORD>(back);
        m_nStartAddress = 0;
        m_nCheckSize = ToInt(front);
    }
    // One limit serves both the start address and the check size in DoDataExchange. Changing the
    // face replaces it.
    m_nValidationLimit = m_nCheckSize;
}

// The start address in the dialog is an offset within the memory. This base is added only where an
// address is sent to the scanner or shown, so the range checks must be made without it.
DWORD CUDlgDmaTestT6630R::AddressBase() const {
    return m_pScanner && kMapAddressModels.Contains(m_pScanner->modelCode) ? m_pScanner->memoryMap[0] : 0;
}

bool CUDlgDmaTestT6630R::MemoryStartsAt6000() const {
    return m_pScanner && kOffset6000Models.Contains(m_pScanner->modelCode);
}

bool CUDlgDmaTestT6630R::FaceFixed() const { return m_pScanner && kFixedFaceModels.Contains(m_pScanner->modelCode); }

// Each limit check follows the transfer of its own field. A value out of range makes
// UpdateData(TRUE) fail, which most handlers answer by returning with the edits untouched. The
// limits look at each field alone; whether start and size fit together is left to RangeUsable.
void CUDlgDmaTestT6630R::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    CResIni& ini = AppIni();
    DDX_Control(dx, static_cast<int>(IDC_SPIN_DMA_START), m_spinStart);
    DDX_Control(dx, static_cast<int>(IDC_SPIN_DMA_CHECK), m_spinCheck);
    DDX_Control(dx, static_cast<int>(IDC_SPIN_DMA_REPEAT), m_spinRepeat);
    ini.DDX_Radio(dx, static_cast<int>(IDC_RADIO_DMA_FRONT), m_nFace);
    ini.DDX_Text(dx, static_cast<int>(IDC_EDIT_DMA_START), m_nStartAddress);
    // The lower bound is open here; OnKillfocusEditDmaStart raises a negative start to 0, and
    // RangeUsable turns down one that is still negative at START.
    ini.DDV_MinMaxInt(dx, m_nStartAddress, INT_MIN, m_nValidationLimit);
    ini.DDX_Text(dx, static_cast<int>(IDC_EDIT_DMA_CHECK), m_nCheckSize);
    ini.DDV_MinMaxInt(dx, m_nCheckSize, 0, m_nValidationLimit);
    ini.DDX_Text(dx, static_cast<int>(IDC_EDIT_DMA_REPEAT), m_nRepeat);
    ini.DDV_MinMaxInt(dx, m_nRepeat, 1, kMaxRepeat);
    ini.DDX_Check(dx, static_cast<int>(IDC_CHECK_DMA_ERROR_STOP), m_bStopAtError);
    ini.DDX_Text(dx, static_cast<int>(IDC_EDIT_PATTERN_FILE), m_strPatternPath);
    ini.DDV_MaxChars(dx, m_strPatternPath, kPathChars);
}

BOOL CUDlgDmaTestT6630R::OnInitDialog() {
    CDialog::OnInitDialog();
    CResIni& ini = AppIni();
    const int fontFlag = ini.GetDlgFont(kTexts[1], &m_font);
    ini.SetDlgMain(kTexts[0], &m_font, fontFlag, this);
    for (int i = 2; i < kTextCount; ++i) ini.SetDlgCtrl(kTexts[i], &m_font, fontFlag, this);

    // Read before UpdateData(FALSE), so that the saved pattern path reaches its edit. The log and
    // dump paths have no control; an empty one means that file is not written.
    m_strPatternPath = ReadSetup("DMATESTPatternPath");
    m_strLogPath = ReadSetup("DMATESTLogFilePath");
    m_strDumpPath = ReadSetup("DMATESTDumpPath");
    UpdateData(FALSE);
    SetDlgItemText(static_cast<int>(IDC_STATIC_FRONT_MEM_SIZE), Format("%u", static_cast<unsigned>(m_nFrontMemSize)));
    SetDlgItemText(static_cast<int>(IDC_STATIC_BACK_MEM_SIZE), Format("%u", static_cast<unsigned>(m_nBackMemSize)));
    // 64 MB gives 67108864 / 65536 = 1024 positions. The cap is reached just below 2 GB.
    const int sizeSteps = static_cast<int>(std::min<DWORD>(m_nFrontMemSize / kSpinStep, kMaxSpinPosition));
    m_spinStart.SetRange32(0, sizeSteps);
    m_spinCheck.SetRange32(0, sizeSteps);
    m_spinRepeat.SetRange32(0, kMaxSpinPosition);
    m_spinStart.SetPos(static_cast<int>(m_nStartAddress / kSpinStep));
    m_spinCheck.SetPos(static_cast<int>(m_nCheckSize / kSpinStep));
    m_spinRepeat.SetPos(m_nRepeat);
    UpdateControls();
    return TRUE;
}

// Derives the state of the controls from m_bRunning alone, so set that flag first and call this
// after each change of it.
void CUDlgDmaTestT6630R::UpdateControls() {
    const BOOL idle = m_bRunning ? FALSE : TRUE;
    for (UINT id : {IDC_EDIT_DMA_START, IDC_SPIN_DMA_START, IDC_EDIT_DMA_CHECK, IDC_SPIN_DMA_CHECK,
                    IDC_EDIT_DMA_REPEAT, IDC_SPIN_DMA_REPEAT, IDC_CHECK_DMA_ERROR_STOP, IDC_EDIT_PATTERN_FILE,
                    IDC_BUTTON_DMA_PATTERN_REF, IDC_BUTTON_DMA_TESTSTART, static_cast<UINT>(IDCANCEL)})
        if (CWnd* control = GetDlgItem(static_cast<int>(id))) control->EnableWindow(idle);
    // The face stays locked on the models with a fixed face, even when idle.
    for (UINT id : {IDC_RADIO_DMA_FRONT, IDC_RADIO_DMA_BACK})
        if (CWnd* radio = GetDlgItem(static_cast<int>(id))) radio->EnableWindow(idle && !FaceFixed());
    if (CWnd* stop = GetDlgItem(static_cast<int>(IDC_BUTTON_DMA_TESTEND))) stop->EnableWindow(!idle);
    // The title bar's close command follows the Close button, since both would end the dialog
    // under the running loop.
    if (CMenu* menu = GetSystemMenu(FALSE)) menu->EnableMenuItem(SC_CLOSE, MF_BYCOMMAND | (idle ? MF_ENABLED : MF_GRAYED));
    // Done after the buttons are switched: the focus must leave the control just disabled and can
    // only go to one already enabled.
    if (CWnd* focus = GetDlgItem(static_cast<int>(idle ? IDC_BUTTON_DMA_TESTSTART : IDC_BUTTON_DMA_TESTEND)))
        focus->SetFocus();
}

// Moves the start by whole steps, dropping a value between two steps to the lower one first: 70000
// and one step up give (1 + 1) * 65536 = 131072. On the models starting at 0x6000 that offset is
// added to the step, so 24576 and one step up give 65536 + 24576 = 90112.
void CUDlgDmaTestT6630R::OnDeltaposSpinDmaStart(NMHDR* header, LRESULT* result) {
    *result = 1;  // the dialog sets the position from the value it takes
    const auto* updown = reinterpret_cast<const NMUPDOWN*>(header);
    if (!UpdateData(TRUE)) return;
    const std::int64_t memory = FaceMemorySize();
    const std::int64_t offset = MemoryStartsAt6000() ? kOffset6000 : 0;
    std::int64_t start = (m_nStartAddress / kSpinStep + updown->iDelta) * kSpinStep + offset;
    if (start < 0) start = 0;
    if (start > memory) start = RoundDown(memory, kSpinStep) + offset;
    m_nStartAddress = ToInt(start);
    m_spinStart.SetPos(static_cast<int>(start / kSpinStep));
    UpdateData(FALSE);
}

// Steps like the start address, between 0 and the last whole step within the chosen face. The
// start is not considered here: a range that runs past the memory is refused by RangeUsable at
// START.
void CUDlgDmaTestT6630R::OnDeltaposSpinDmaCheck(NMHDR* header, LRESULT* result) {
    *result = 1;
    const auto* updown = reinterpret_cast<const NMUPDOWN*>(header);
    if (!UpdateData(TRUE)) return;
    const std::int64_t memory = FaceMemorySize();
    const std::int64_t steps = m_nCheckSize / kSpinStep + updown->iDelta;
    std::int64_t size = steps < 0 ? 0 : steps * kSpinStep;
    if (size > memory) size = RoundDown(memory, kSpinStep);
    m_nCheckSize = ToInt(size);
    m_spinCheck.SetPos(static_cast<int>(size / kSpinStep));
    UpdateData(FALSE);
}

void CUDlgDmaTestT6630R::OnDeltaposSpinDmaRepeat(NMHDR* header, LRESULT* result) {
    *result = 1;
    const auto* updown = reinterpret_cast<const NMUPDOWN*>(header);
    // The repeat count's own limits, whatever the edit holds now.
    UpdateData(TRUE);
    // Clamped because UpdateData may have failed and left a count outside the limits.
    m_nRepeat = std::clamp(m_nRepeat + updown->iDelta, 1, kMaxRepeat);
    // The position stops at the spin's upper end while the count itself may go on rising.
    m_spinRepeat.SetPos(std::min(m_nRepeat, kMaxSpinPosition));
    UpdateData(FALSE);
}

// The result of UpdateData is ignored on purpose of the clamp: a count out of range is brought to
// the nearest limit and written back. With the run started, the edit is left alone.
void CUDlgDmaTestT6630R::OnKillfocusEditDmaRepeat() {
    if (m_bRunning) return;
    UpdateData(TRUE);
    m_nRepeat = std::clamp(m_nRepeat, 1, kMaxRepeat);
    UpdateData(FALSE);
}

// Rounds the size up to 64 bytes and, above 0x3FFF, to 0x2000: 100 becomes 128, while 20000
// becomes 20032 and then 24576. The size just entered takes precedence, so the start gives way:
// with 0x100000 bytes of memory, start 0xF8000 and size 0x10000, the start moves down to 0xF0000.
void CUDlgDmaTestT6630R::OnKillfocusEditDmaCheck() {
    if (m_bRunning || !UpdateData(TRUE)) return;
    const std::int64_t memory = FaceMemorySize();
    std::int64_t size = RoundUp(m_nCheckSize, 64);
    if (size > 0x3FFF) size = RoundUp(size, 0x2000);
    size = std::max<std::int64_t>(size, 64);
    // Comes after the rounding and the minimum, so that neither can carry the size past the
    // memory.
    size = std::min(size, memory);
    // Rounded down, so that the range stays within the memory.
    if (m_nStartAddress + size > memory) m_nStartAddress = ToInt(std::max<std::int64_t>(RoundDown(memory - size, 64), 0));
    m_nCheckSize = ToInt(size);
    UpdateData(FALSE);
}

// The counterpart of the check size handler: here the start takes precedence and the size shrinks.
// With 0x100000 bytes of memory, start 0xFFF01 is rounded up to 0xFFF40 and at most 0xC0 bytes
// remain. A start at or past the end leaves size 0, which RangeUsable refuses.
void CUDlgDmaTestT6630R::OnKillfocusEditDmaStart() {
    if (m_bRunning || !UpdateData(TRUE)) return;
    const std::int64_t memory = FaceMemorySize();
    std::int64_t start = RoundUp(std::max(m_nStartAddress, 0), 64);
    // The memory usable for the test begins at 0x6000 on these models.
    if (MemoryStartsAt6000()) start = std::max<std::int64_t>(start, kOffset6000);
    if (start + m_nCheckSize > memory) m_nCheckSize = ToInt(std::max<std::int64_t>(RoundDown(memory - start, 64), 0));
    m_nStartAddress = ToInt(start);
    UpdateData(FALSE);
}

// Refits the range to the newly chosen face. The old face is remembered first, because UpdateData
// overwrites m_nFace; a click on the face already chosen changes nothing. With 0x100000 bytes and
// start 0x40000, the start stays and both the size and the limit become 0xC0000, dropping the size
// entered before.
void CUDlgDmaTestT6630R::OnRadioDmaFront() {
    const int before = m_nFace;
    if (!UpdateData(TRUE) || m_nFace == before) return;
    const std::int64_t memory = FaceMemorySize();
    m_nCheckSize = ToInt(memory);
    const int available = ToInt(std::max<std::int64_t>(memory - m_nStartAddress, 0));
    m_nStartAddress = std::min(m_nStartAddress, available);
    m_nCheckSize = std::min(m_nCheckSize, available);
    m_nValidationLimit = available;
    UpdateData(FALSE);
}

// Can share the front handler because that one reads the face from the radio buttons, not from the
// button that was clicked.
void CUDlgDmaTestT6630R::OnRadioDmaBack() { OnRadioDmaFront(); }

void CUDlgDmaTestT6630R::OnButtonDmaPatternRef() {
    // Takes what is typed in the edits first; otherwise UpdateData(FALSE) at the end would
    // overwrite it with the older members.
    UpdateData(TRUE);
    FileDialogRequest request;
    request.filter = "Data file (*.dat)|*.dat||";
    request.defaultExtension = "dat";
    if (m_strPatternPath.empty()) {
        GetWorkFolder(request.initialFolder, "ScanLog");
    } else {
        // Splits the current path to preset the file dialog: "logs/pat.dat" gives the folder
        // "logs" and the name "pat", the extension being supplied by defaultExtension. A path
        // without a slash gives a name and no folder.
        const std::size_t slash = m_strPatternPath.find_last_of('/');
        request.initialFolder = slash == std::string::npos ? std::string() : m_strPatternPath.substr(0, slash);
        std::string name = slash == std::string::npos ? m_strPatternPath : m_strPatternPath.substr(slash + 1);
        const std::size_t dot = name.find_last_of('.');
        if (dot != std::string::npos) name.resize(dot);
        request.fileName = name;
    }
    std::string chosen;
    if (!GetMessageService().ChooseFile(request, chosen)) return;
    // Cut to the length the edit's own check accepts. The path is saved to the ini file only when
    // a test is started.
    m_strPatternPath = chosen.substr(0, kPathChars);
    UpdateData(FALSE);
}

// The last check before a run, made on start and size together. The sum is taken in 64 bits and so
// cannot wrap. A range ending exactly at the memory's end is accepted, an empty one is not; only
// the start has to be a multiple of 64.
bool CUDlgDmaTestT6630R::RangeUsable() const {
    const std::int64_t start = m_nStartAddress;
    const std::int64_t size = m_nCheckSize;
    const std::int64_t low = MemoryStartsAt6000() ? kOffset6000 : 0;
    return start >= low && start % 64 == 0 && size > 0 && start + size <= std::int64_t{FaceMemorySize()};
}

// Fills the pattern that all passes of one run share. Without a file it is random and seeded from
// the clock, so it differs from run to run. False means that the user has already been told and
// the run must end.
bool CUDlgDmaTestT6630R::LoadPattern(std::vector<BYTE>& pattern) {
    if (m_strPatternPath.empty()) {
        std::mt19937 random(static_cast<unsigned>(std::chrono::system_clock::now().time_since_epoch().count()));
        pattern.resize(kRandomPatternBytes);
        // Takes two bytes from each number, low byte first: 0x1234 is stored as 34 12.
        // kRandomPatternBytes must be even, or the last step would write past the end. The high
        // byte never exceeds 0x7F.
        for (std::size_t i = 0; i < pattern.size(); i += 2) {
            const unsigned value = random() & 0x7FFF;
            pattern[i] = static_cast<BYTE>(value & 0xFF);
            pattern[i + 1] = static_cast<BYTE>(value >> 8);
        }
        return true;
    }
    if (LoadDmaPatternFile(m_strPatternPath, pattern)) return true;
    // The resource text serves as the format string, so a translation must keep its one string
    // placeholder.
    AfxMessageBox(Format(AppIni().LoadStringEX(IDS_DMA_PATTERN_UNUSABLE).c_str(), m_strPatternPath.c_str()),
                  MB_OK | MB_ICONSTOP);
    return false;
}

// m_statusText is the master copy, and the box is refilled from it each time. Change the text
// through here only, or the word search in ShowStatusLine works on something other than what is
// shown.
void CUDlgDmaTestT6630R::SetStatusText(const std::string& text) {
    m_statusText = text;
    SetDlgItemText(static_cast<int>(IDC_DMA_EDIT_STATUS), m_statusText);
    if (CWnd* box = GetDlgItem(static_cast<int>(IDC_DMA_EDIT_STATUS))) {
        // The newest line stays in sight.
        static_cast<CEdit*>(box)->SetSel(static_cast<int>(m_statusText.size()), static_cast<int>(m_statusText.size()));
        // Painted at once, because the run holds the thread and a scanner command may follow
        // before the next pump.
        box->UpdateWindow();
    }
}

void CUDlgDmaTestT6630R::AppendStatus(const std::string& text, BOOL toLog) {
    SetStatusText(m_statusText + text);
    if (toLog && m_logFile) std::fputs(text.c_str(), m_logFile.get());
}

// Replaces the whole line holding the first occurrence of word, or appends the text if there is
// none. The text must therefore contain word and end in a line break: the second "Writing" line
// then overwrites the first instead of adding to the box. The log has no such replacement and
// receives every line passed with toLog.
void CUDlgDmaTestT6630R::ShowStatusLine(const char* word, const std::string& text, BOOL toLog) {
    const std::size_t at = m_statusText.find(word);
    if (at == std::string::npos || at == 0) {
        AppendStatus(text, toLog);
        return;
    }
    const std::size_t lineStart = m_statusText.rfind('\n', at);
    const std::size_t begin = lineStart == std::string::npos ? 0 : lineStart + 1;
    const std::size_t lineEnd = m_statusText.find('\n', at);
    const std::size_t end = lineEnd == std::string::npos ? m_statusText.size() : lineEnd + 1;
    SetStatusText(m_statusText.substr(0, begin) + text + m_statusText.substr(end));
    if (toLog && m_logFile) std::fputs(text.c_str(), m_logFile.get());
}

void CUDlgDmaTestT6630R::WriteDump(const BYTE* data, DWORD length) {
    if (!m_dumpFile) return;
    for (DWORD i = 0; i < length; ++i) {
        // The break comes before each group of 16, so every chunk begins on a new line: 20 bytes
        // give one line of 16 and one of 4.
        if (i % 16 == 0) std::fputc('\n', m_dumpFile.get());
        std::fprintf(m_dumpFile.get(), "%02X ", data[i]);
    }
}

// The only place where a STOP click gets through during a pass. On false, the STOP handler has
// already released the scanner, so the caller must return without sending another command.
bool CUDlgDmaTestT6630R::PumpAndCheck() {
    PumpMessagesUpTo(kLastPumpedMessage);
    return m_bRunning != 0;
}

// May be called repeatedly: the flag makes every call after the first do nothing. STOP, the end of
// a pass and closing the dialog all rely on that.
void CUDlgDmaTestT6630R::ReleaseSession() {
    if (!m_bReserved || m_pScanner == nullptr) return;
    ReleaseScanner(m_pScanner->hostAdapterId, m_pScanner->targetId);
    m_bReserved = 0;
}

// Writes the whole range first and reads it back only afterwards, so a later write that disturbs
// an earlier address shows up too. False stands for a mismatch, a failed command or STOP alike;
// the caller tells STOP apart by m_bRunning.
bool CUDlgDmaTestT6630R::RunPass(const std::vector<BYTE>& pattern, DWORD start, DWORD size, BYTE bank,
                                 int stopAtError) {
    if (pattern.empty() || m_pScanner == nullptr) return false;
    const BYTE host = m_pScanner->hostAdapterId;
    const BYTE target = m_pScanner->targetId;
    const DWORD base = AddressBase();
    std::vector<BYTE> writeBuffer(kChunkBytes);
    std::vector<BYTE> readBuffer(kChunkBytes);
    // In 64 bits, like the chunk counter, so that a range near 4 GB cannot wrap and loop forever.
    const std::uint64_t end = std::uint64_t{start} + size;

    // Runs on across chunks and wraps at the pattern's end, so chunk and pattern lengths need not
    // match. A pattern of 3 bytes is taken as 0, 1, 2, 0 and so on.
    std::size_t patternAt = 0;
    for (std::uint64_t chunk = start; chunk < end; chunk += kChunkBytes) {
        const DWORD length = static_cast<DWORD>(std::min<std::uint64_t>(kChunkBytes, end - chunk));
        for (DWORD i = 0; i < length; ++i) {
            writeBuffer[i] = pattern[patternAt];
            patternAt = (patternAt + 1) % pattern.size();
        }
        const DWORD address = (static_cast<DWORD>(chunk) & ~DWORD{1}) + base;
        ShowStatusLine("Writing", Format("address 0x%08x size 0x%08x Writing\r\n", address, length), FALSE);
        if (!PumpAndCheck()) return false;
        if (!WriteScannerMemory(host, target, address, writeBuffer.data(), length, bank)) return false;
    }

    bool passed = true;
    // Back to the start, so that the read loop rebuilds exactly the bytes written at each address.
    patternAt = 0;
    for (std::uint64_t chunk = start; chunk < end; chunk += kChunkBytes) {
        const DWORD length = static_cast<DWORD>(std::min<std::uint64_t>(kChunkBytes, end - chunk));
        const DWORD address = (static_cast<DWORD>(chunk) & ~DWORD{1}) + base;
        ShowStatusLine("Reading", Format("address 0x%08x size 0x%08x Reading\r\n", address, length), FALSE);
        if (!PumpAndCheck()) return false;
        if (!ReadScannerMemory(host, target, address, readBuffer.data(), length, bank)) return false;
        // Dumped before the comparison, so that the chunk with the error is in the file even when
        // the run stops there.
        WriteDump(readBuffer.data(), length);
        // The write buffer still holds the last chunk written, so the expected bytes are generated
        // anew for this one.
        for (DWORD i = 0; i < length; ++i) {
            writeBuffer[i] = pattern[patternAt];
            patternAt = (patternAt + 1) % pattern.size();
        }
        for (DWORD i = 0; i < length; ++i) {
            if (readBuffer[i] == writeBuffer[i]) continue;
            passed = false;
            // Keeps the box from growing without end: once the limit is reached, everything from
            // the first compare line on is dropped and the header above it stays. The log is not
            // shortened.
            if (m_statusText.size() >= kResultLimit) {
                const std::size_t at = m_statusText.find("compare");
                if (at != std::string::npos) {
                    const std::size_t lineStart = m_statusText.rfind('\n', at);
                    SetStatusText(m_statusText.substr(0, lineStart == std::string::npos ? 0 : lineStart + 1));
                }
            }
            const DWORD at = static_cast<DWORD>(chunk) + i + base;
            ShowStatusLine("compare error", Format("%s address 0x%08x compare error\r\n", FaceName(bank), at), TRUE);
            // The byte after the failing one is the pattern's next, read
            // or not, unless the failing one ends the chunk.
            if (i + 1 < length) {
                ShowStatusLine("write data", Format("write data %02X %02X\r\n", writeBuffer[i], writeBuffer[i + 1]), TRUE);
                ShowStatusLine("read data", Format("read data %02X %02X\r\n", readBuffer[i], readBuffer[i + 1]), TRUE);
            } else {
                ShowStatusLine("write data", Format("write data %02X\r\n", writeBuffer[i]), TRUE);
                ShowStatusLine("read data", Format("read data %02X\r\n", readBuffer[i]), TRUE);
            }
            // Many bytes of one chunk may fail, each updating the box, so STOP has to be noticed
            // between them as well.
            if (!PumpAndCheck()) return false;
            if (stopAtError) return false;
        }
        // Once a chunk rather than once a byte: the window stays alive and
        // STOP is noticed within one chunk.
        if (!PumpAndCheck()) return false;
    }
    return passed;
}

// Runs the whole test before returning. STOP clears m_bRunning at once, but m_bInRun stays set
// until this loop has unwound; testing both keeps a second START, clicked in between, from
// entering a nested run.
void CUDlgDmaTestT6630R::OnButtonDmaTestStart() {
    if (m_bRunning || m_bInRun || m_pScanner == nullptr) return;
    if (!UpdateData(TRUE)) return;
    if (!RangeUsable()) {
        AfxMessageBox(AppIni().LoadStringEX(IDS_DMA_RANGE_INVALID), MB_OK | MB_ICONSTOP);
        return;
    }
    if (!m_strPatternPath.empty())
        WritePrivateProfileStringA("Setup", "DMATESTPatternPath", m_strPatternPath.c_str(), DorvikIni().c_str());
    // A log or dump file that cannot be made is passed over.
    if (!m_strLogPath.empty()) {
        m_logFile.reset(OpenFileToWrite(m_strLogPath));
        if (m_logFile) WriteDateSection(m_logFile.get());
    }
    if (!m_strDumpPath.empty()) m_dumpFile.reset(OpenFileToWrite(m_strDumpPath));

    // Both flags are set before UpdateControls moves the focus: an edit losing it calls its
    // kill-focus handler, which must find the run started and leave the range alone.
    m_bRunning = 1;
    m_bInRun = 1;
    UpdateControls();

    std::vector<BYTE> pattern;
    if (!LoadPattern(pattern)) {
        m_logFile.reset();
        m_dumpFile.reset();
        m_bInRun = 0;
        OnButtonDmaTestEnd();
        return;
    }
    m_pScanner->EnterMaintenanceMode();

    // Face and range are copied once, so every pass tests the same addresses.
    const BYTE bank = static_cast<BYTE>(m_nFace);
    const DWORD start = static_cast<DWORD>(m_nStartAddress);
    const DWORD size = static_cast<DWORD>(m_nCheckSize);
    const bool bothFaces = kMapAddressModels.Contains(m_pScanner->modelCode);
    int passes = 0;
    int completed = 0;
    int errors = 0;
    for (;;) {
        // The box shows the current pass only, while the log collects the headers and errors of
        // all passes.
        SetStatusText("");
        const std::string header =
            bothFaces ? Format("face:\t\tboth\r\nstart address:\t0x%08x (%d Byte)\r\ncheck size:\t0x%08x (%d Byte)\r\n"
                               "repeat:\t\t%d\r\n",
                               start + AddressBase(), static_cast<int>(start + AddressBase()), size,
                               static_cast<int>(size), passes + 1)
                      : Format("face:\t\t%s\r\nstart address:\t0x%08x (%d Byte)\r\ncheck size:\t0x%08x (%d Byte)\r\n"
                               "repeat:\t\t%d\r\n",
                               FaceName(m_nFace), start, static_cast<int>(start), size, static_cast<int>(size),
                               passes + 1);
        AppendStatus(header, TRUE);
        // Ended by a line break, so that the chunk lines below replace only
        // themselves.
        AppendStatus("\r\n\r\n" + AppIni().LoadStringEX(IDS_Checking) + "\r\n", FALSE);
        if (!m_bRunning) break;
        // Reserved anew for each pass, since the reservation is given up after every pass that
        // ends without STOP.
        if (!m_bReserved) {
            if (!ReserveScanner(m_pScanner)) {
                // The test ends here, as when the pattern cannot be had:
                // no summary, the files closed, the dialog idle.
                m_logFile.reset();
                m_dumpFile.reset();
                m_bInRun = 0;
                OnButtonDmaTestEnd();
                return;
            }
            m_bReserved = 1;
        }
        const bool passed = RunPass(pattern, start, size, bank, m_bStopAtError);
        // Checked before the result is used: a pass cut short by STOP counts neither as complete
        // nor as an error.
        if (!m_bRunning) break;
        if (passed) {
            ++completed;
            AppendStatus("\r\n\r\n", FALSE);
            AppendStatus(AppIni().LoadStringEX(IDS_STR_COMPLETE_OK), TRUE);
            AppendStatus("\r\n", FALSE);
        } else {
            ++errors;
        }
        ReleaseSession();
        // Leaves before the pass is counted. With 3 repeats, a failing second pass gives repeat 1,
        // complete 1, error 1 when stopping at errors, and repeat 3, complete 2, error 1
        // otherwise.
        if (!passed && m_bStopAtError) break;
        if (++passes >= m_nRepeat) break;
    }
    // Reached after STOP too, and written while the log is still open.
    AppendStatus(Format("<<<<<< repeat:%d complete:%d error:%d >>>>>>\r\n", passes, completed, errors), TRUE);
    m_logFile.reset();
    m_dumpFile.reset();
    ReleaseSession();
    m_bInRun = 0;
    OnButtonDmaTestEnd();
}

// Serves both as the STOP button's handler and as the common end of a run. Called from the pump,
// it returns into the running loop, which still has to unwind; the files stay open until then.
void CUDlgDmaTestT6630R::OnButtonDmaTestEnd() {
    m_bRunning = 0;
    UpdateControls();
    ReleaseSession();
}

// Enter starts a test instead of closing the dialog; during a run the checks at the start
// handler's top make it do nothing.
void CUDlgDmaTestT6630R::OnOK() { OnButtonDmaTestStart(); }

void CUDlgDmaTestT6630R::OnCancel() {
    // Close is disabled while the passes run, and Escape is ignored then
    // too: the dialog would end under the running loop. STOP ends a run,
    // which unwinds at its next pump.
    if (m_bRunning || m_bInRun) return;
    ReleaseSession();
    CDialog::OnCancel();
}
