/*
 * Drives repeated flatbed scans from two timers and counts them. START checks the folder, copies
 * the controls into the members and arms the scan timer; a tick takes one scan through ScanOnce,
 * which hands a chosen page to SaveScan, and then arms the next tick. With a move time configured,
 * the cycle timer switches between m_bRunning and m_bResting, and the controls treat both as the
 * run. m_bInScan marks a scan under way, since STOP or the cycle timer can act before it returns.
 * UpdateCarriageControls reads these flags, so they must be set before it is called.
 */
#include "dialogs/selftest/CUDlgFbCarriageTest.h"

#include <climits>
#include <ctime>
#include <filesystem>
#include <iterator>
#include <system_error>

#include "device/commands/CommandConventions.h"
#include "device/commands/OptionUnitCommands.h"
#include "dialogs/selftest/CShellFolder.h"
#include "dialogs/selftest/TestResource.h"
#include "foundation/WorkFolder.h"
#include "imaging/BmpFile.h"
#include "platform/LocalTime.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DataExchange.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MessageService.h"
#include "resources/StringIds.h"

namespace {

constexpr std::size_t kMaxFolderText = 260;
// Names tried for one second's scans before giving up.
constexpr int kSameSecondNames = 1000;

struct Paper {
    UINT textId;
    DWORD width;   // 1/1200 inch
    DWORD length;  // 1/1200 inch
};
// Sizes are inches times 1200: Letter is 8.5 x 11 inches, so 8.5 * 1200 = 10200 and 11 * 1200 =
// 13200. OnInitDialog fills the combo in this order and GetScanParams indexes the table with the
// chosen item, so moving a row also affects kA4 and the default of m_nPaper.
constexpr Paper kPapers[CUDlgFbCarriageTest::kPaperCount] = {
    {IDS_STR_CARRIAGE_TEST_PAPERSIZE_LETTER, 10200, 13200},
    {IDS_STR_CARRIAGE_TEST_PAPERSIZE_A4, 9921, 14031},
    {IDS_STR_CARRIAGE_TEST_PAPERSIZE_A5, 6992, 9921},
    {IDS_STR_CARRIAGE_TEST_PAPERSIZE_A6, 4960, 6992},
    {IDS_STR_CARRIAGE_TEST_PAPERSIZE_B5, 8598, 12141},
    {IDS_STR_CARRIAGE_TEST_PAPERSIZE_B6, 6047, 8598},
    {IDS_STR_CARRIAGE_TEST_PAPERSIZE_BUSSINESSCARD, 2598, 4299},
    {IDS_STR_CARRIAGE_TEST_PAPERSIZE_CHECK, 3302, 7200},
    {IDS_STR_CARRIAGE_TEST_PAPERSIZE_CARD, 2551, 4044},
    {IDS_STR_CARRIAGE_TEST_PAPERSIZE_MINIMUM, 2280, 3300},
    {IDS_STR_CARRIAGE_TEST_PAPERSIZE_MAXMUM, 10204, 14031},
};
constexpr int kA4 = 1;

// The position is what counts, not the text: GetScanParams turns index 1 into 300, 2 into 150 and
// the rest into 600 without reading these strings, so a new order here needs the same change
// there.
constexpr const char* kResolutions[] = {"600", "300", "150"};
constexpr UINT kImageTypes[] = {IDS_IMAGE_2BIT, IDS_IMAGE_8BIT, IDS_IMAGE_COLOR};

std::string TimeStamp() {
    const std::tm local = LocalTimeOf(std::time(nullptr));
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d%H%M%S", &local);
    return text;
}

// A negative setting counts as 0, which ScanOnce and OnTimer take as no interval or no limit. Cast
// as it stands, -1 would become a huge unsigned count.
unsigned int DebugCount(const char* key) {
    const int value = ReadDebugInt(key, 0);
    return value > 0 ? static_cast<unsigned int>(value) : 0u;
}

}  // namespace

const DialogTemplate CUDlgFbCarriageTest::kTemplate = {
    "IDD_DLG_FB_CARRIAGE_TEST", IDD_DLG_FB_CARRIAGE_TEST, 250, 202, "Carriage Drive", {"MS Shell Dlg", 8},
    {
        {IDC_STATIC_CARRIGE_TEST_COUNT_TITLE, DlgCtl::Static, "Count:", 7, 8, 36, 8},
        {IDC_STATIC_CARRIGE_TEST_COUNT, DlgCtl::Static, "0", 46, 7, 70, 10, SS_RIGHT | SS_SUNKEN | SS_NOPREFIX},
        {IDC_STATIC_CARRIGE_TEST_CONDITION, DlgCtl::GroupBox, "Test Condition", 7, 22, 236, 64},
        {IDC_STATIC_CARRIGE_TEST_RES, DlgCtl::Static, "&Resolution:", 15, 36, 60, 8},
        {IDC_COMBO_RESOLUTION, DlgCtl::ComboBox, "", 80, 34, 90, 60, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP},
        {IDC_STATIC_CARRIGE_TEST_IMAGE_TYPE, DlgCtl::Static, "&Image Type:", 15, 52, 60, 8},
        {IDC_COMBO_DATATYPE, DlgCtl::ComboBox, "", 80, 50, 90, 60, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP},
        {IDC_STATIC_PAPER, DlgCtl::Static, "&Paper Size:", 15, 68, 60, 8},
        {IDC_COMBO_SIZE, DlgCtl::ComboBox, "", 80, 66, 90, 120, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP},
        {IDC_STATIC_GROUP_IMG_FILE, DlgCtl::GroupBox, "Scan Image Output Setting", 7, 92, 236, 84},
        {IDC_CHECK_SAVE_IMAGE, DlgCtl::CheckBox, "&Save Image File", 15, 106, 120, 10, WS_TABSTOP},
        {IDC_STATIC_SAVE_TIMING, DlgCtl::Static, "Save &Timing:", 15, 123, 52, 8},
        {IDC_RADIO_SAVE_FRST_TIME, DlgCtl::RadioButton, "Only First Scan", 70, 122, 76, 10, WS_GROUP | WS_TABSTOP},
        {IDC_RADIO_SAVE_FRST_TIME2, DlgCtl::RadioButton, "Every Scan", 150, 122, 70, 10},
        {IDC_STATIC_SAVE_FOLDER, DlgCtl::Static, "&Folder:", 15, 140, 52, 8},
        {IDC_EDIT_FOLDER, DlgCtl::Edit, "", 70, 138, 112, 12, ES_AUTOHSCROLL | WS_TABSTOP},
        {IDC_BUTTON_REF, DlgCtl::PushButton, "&Reference...", 186, 137, 52, 14, WS_TABSTOP},
        {IDC_STATIC_SAVE_FILENAME_TITLE, DlgCtl::Static, "File name:", 15, 158, 52, 8},
        {IDC_STATIC_SAVE_FILENAME, DlgCtl::Static, "", 70, 156, 168, 12, SS_SUNKEN | SS_NOPREFIX},
        {IDC_BUTTON_START, DlgCtl::PushButton, "START(&S)", 81, 182, 50, 14, WS_TABSTOP},
        {IDC_BUTTON_STOP, DlgCtl::PushButton, "STOP(&T)", 137, 182, 50, 14, WS_TABSTOP},
        {IDCANCEL, DlgCtl::PushButton, "Close", 193, 182, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
    }};

// The constant's own name becomes the key text of its row, so renaming a control constant also
// changes the key its text is looked up by.
#define ROW(id) _res_def{id, "IDD_DLG_FB_CARRIAGE_TEST", #id}
const _res_def CUDlgFbCarriageTest::kTexts[] = {
    _res_def{0, "IDD_DLG_FB_CARRIAGE_TEST", "ID_TITLE"},
    _res_def{0, "IDD_DLG_FB_CARRIAGE_TEST", "ID_FONT"},
    ROW(IDC_STATIC_CARRIGE_TEST_COUNT_TITLE),
    ROW(IDC_STATIC_CARRIGE_TEST_COUNT),
    ROW(IDC_STATIC_CARRIGE_TEST_CONDITION),
    ROW(IDC_STATIC_CARRIGE_TEST_RES),
    ROW(IDC_COMBO_RESOLUTION),
    ROW(IDC_STATIC_CARRIGE_TEST_IMAGE_TYPE),
    ROW(IDC_COMBO_DATATYPE),
    ROW(IDC_STATIC_PAPER),
    ROW(IDC_COMBO_SIZE),
    ROW(IDC_STATIC_GROUP_IMG_FILE),
    ROW(IDC_CHECK_SAVE_IMAGE),
    ROW(IDC_STATIC_SAVE_TIMING),
    ROW(IDC_RADIO_SAVE_FRST_TIME),
    ROW(IDC_RADIO_SAVE_FRST_TIME2),
    ROW(IDC_STATIC_SAVE_FOLDER),
    ROW(IDC_EDIT_FOLDER),
    ROW(IDC_BUTTON_REF),
    ROW(IDC_BUTTON_START),
    ROW(IDC_BUTTON_STOP),
    ROW(IDCANCEL),
    ROW(IDC_STATIC_SAVE_FILENAME_TITLE),
    ROW(IDC_STATIC_SAVE_FILENAME),
};
#undef ROW
const int CUDlgFbCarriageTest::kTextCount = static_cast<int>(std::size(kTexts));

const MessageMap<CUDlgFbCarriageTest> CUDlgFbCarriageTest::kMessages = {
    ON_BN_CLICKED(IDC_BUTTON_START, &CUDlgFbCarriageTest::OnButtonStart),
    ON_BN_CLICKED(IDC_BUTTON_STOP, &CUDlgFbCarriageTest::OnButtonStop),
    ON_BN_CLICKED(IDC_CHECK_SAVE_IMAGE, &CUDlgFbCarriageTest::OnCheckSaveImage),
    ON_BN_CLICKED(IDC_BUTTON_REF, &CUDlgFbCarriageTest::OnButtonRef),
    ON_EN_KILLFOCUS(IDC_EDIT_FOLDER, &CUDlgFbCarriageTest::OnKillfocusEditFolder),
};
const MessageMapBase* CUDlgFbCarriageTest::GetMessageMap() const { return &kMessages; }

CUDlgFbCarriageTest::CUDlgFbCarriageTest(CWnd* parent) : CDialog(kTemplate, parent) {}

void CUDlgFbCarriageTest::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    CResIni& ini = AppIni();
    ini.DDX_CBIndex(dx, static_cast<int>(IDC_COMBO_DATATYPE), m_nImageType);
    ini.DDX_CBIndex(dx, static_cast<int>(IDC_COMBO_RESOLUTION), m_nResolution);
    ini.DDX_CBIndex(dx, static_cast<int>(IDC_COMBO_SIZE), m_nPaper);
    ini.DDX_Text(dx, static_cast<int>(IDC_EDIT_FOLDER), m_folder);
    ini.DDV_MaxChars(dx, m_folder, kMaxFolderChars);
    // Only the first radio button is named. It carries WS_GROUP in the template and stands for the
    // pair, so the value is 0 for it and 1 for the button after it.
    ini.DDX_Radio(dx, static_cast<int>(IDC_RADIO_SAVE_FRST_TIME), m_nSaveTiming);
    ini.DDX_Check(dx, static_cast<int>(IDC_CHECK_SAVE_IMAGE), m_bSaveImages);
}

std::string CUDlgFbCarriageTest::DefaultWorkFolder() {
    std::string folder;
    return GetWorkFolder(folder, "ScanLog") ? folder : std::string();
}

BOOL CUDlgFbCarriageTest::OnInitDialog() {
    CDialog::OnInitDialog();
    CResIni& ini = AppIni();
    const int fontFlag = ini.GetDlgFont(kTexts[1], &m_font);
    ini.SetDlgMain(kTexts[0], &m_font, fontFlag, this);
    for (int i = 2; i < kTextCount; ++i) ini.SetDlgCtrl(kTexts[i], &m_font, fontFlag, this);

    // This switch presets saving, a save at every scan and 150 dpi. It sets members only, so it
    // has to come before the UpdateData(FALSE) below that shows them.
    if (ReadDebugInt("QQ517SaveImgFile", 0) != 0) {
        m_bSaveImages = 1;
        m_nSaveTiming = 1;
        m_nResolution = 2;
    }
    m_folder = DefaultWorkFolder();
    // The reader is built here and not in the constructor because the opener sets m_pScanner on
    // the finished object. START does nothing while the reader is empty.
    m_scanRead.emplace(m_pScanner, this);
    m_nMoveSeconds = ReadDebugInt("AgingIntervalTimeMove", 0);
    m_nSleepSeconds = ReadDebugInt("AgingIntervalTimeSleep", 0);
    m_nInsertMs = ReadDebugInt("CarriageInsertTime", 0);
    m_nSaveInterval = DebugCount("QQ517SaveImgInterval");
    m_nScanLimit = DebugCount("CarriageTest");
    m_nCount = 0;

    // Item 0 is just a first selection; the UpdateData(FALSE) further down replaces it with the
    // members, by default 600 dpi (0), colour (2) and A4 (1). The lists must be filled before
    // that, since an index cannot be selected in an empty combo.
    auto fill = [&](UINT id, auto&& texts) {
        auto* combo = static_cast<CComboBox*>(GetDlgItem(static_cast<int>(id)));
        if (combo == nullptr) return;
        for (const std::string& text : texts) combo->AddString(text);
        combo->SetCurSel(0);
    };
    fill(IDC_COMBO_RESOLUTION, std::vector<std::string>(std::begin(kResolutions), std::end(kResolutions)));
    std::vector<std::string> types;
    for (UINT id : kImageTypes) types.push_back(ini.LoadStringEX(id));
    fill(IDC_COMBO_DATATYPE, types);
    std::vector<std::string> papers;
    for (const Paper& paper : kPapers) papers.push_back(ini.LoadStringEX(paper.textId));
    fill(IDC_COMBO_SIZE, papers);

    SetDlgItemText(static_cast<int>(IDC_STATIC_CARRIGE_TEST_COUNT), "0");
    SetDlgItemText(static_cast<int>(IDC_STATIC_SAVE_FILENAME), "");
    m_bRunning = 0;
    UpdateCarriageControls();
    UpdateData(FALSE);
    // UpdateCarriageControls has made this call already, but before UpdateData(FALSE) put
    // m_bSaveImages into the check box. Without the second call the save controls would stay
    // greyed when the debug switch has turned saving on.
    OnCheckSaveImage();
    return TRUE;
}

// Tests the text on the screen, not m_folder. A slash is let through, so "a/b" passes the text
// test, but with `create` it fails when "a" is missing. A plain file of that name fails too. The
// file system calls take an error code, so a folder that cannot be made gives FALSE and no
// exception.
BOOL CUDlgFbCarriageTest::ValidateFolder(BOOL create) {
    std::string text;
    GetDlgItemText(static_cast<int>(IDC_EDIT_FOLDER), text);
    if (text.empty() || text.size() > kMaxFolderText) return FALSE;
    if (text.find_first_of("\\*?\"<>:") != std::string::npos) return FALSE;
    if (!create) return TRUE;
    std::error_code error;
    const std::filesystem::path folder(text);
    if (!std::filesystem::exists(folder, error)) std::filesystem::create_directory(folder, error);
    return std::filesystem::is_directory(folder, error) ? TRUE : FALSE;
}

// Only the folder goes back: the other choices the user has made since
// the last exchange stay as they are on the screen.
void CUDlgFbCarriageTest::OnKillfocusEditFolder() {
    if (ValidateFolder(FALSE)) {
        GetDlgItemText(static_cast<int>(IDC_EDIT_FOLDER), m_folder);
        return;
    }
    SetDlgItemText(static_cast<int>(IDC_EDIT_FOLDER), m_folder);
}

void CUDlgFbCarriageTest::OnButtonRef() {
    // The current choices are taken in first because the UpdateData(FALSE) at the end writes all
    // exchanged controls; without this it would put older values back over what the user has just
    // picked.
    UpdateData(TRUE);
    if (m_folder.empty()) m_folder = DefaultWorkFolder();
    std::string path = m_folder;
    if (!path.empty() && path.back() != '/') path += '/';
    CShellFolder browser(this);
    if (!browser.BrowseForFolder(path)) return;
    m_folder = path;
    UpdateData(FALSE);
}

void CUDlgFbCarriageTest::EnableIds(std::initializer_list<UINT> ids, BOOL enable) {
    for (UINT id : ids)
        if (CWnd* control = GetDlgItem(static_cast<int>(id))) control->EnableWindow(enable);
}

void CUDlgFbCarriageTest::OnCheckSaveImage() {
    // The check box is read rather than m_bSaveImages, which follows a click only at the next
    // exchange.
    const BOOL save = IsDlgButtonChecked(static_cast<int>(IDC_CHECK_SAVE_IMAGE)) == BST_CHECKED ? TRUE : FALSE;
    EnableIds({IDC_STATIC_SAVE_TIMING, IDC_RADIO_SAVE_FRST_TIME, IDC_RADIO_SAVE_FRST_TIME2, IDC_STATIC_SAVE_FOLDER,
               IDC_EDIT_FOLDER, IDC_BUTTON_REF, IDC_STATIC_SAVE_FILENAME_TITLE, IDC_STATIC_SAVE_FILENAME},
              save);
    if (!save) SetDlgItemText(static_cast<int>(IDC_STATIC_SAVE_FILENAME), "");
}

void CUDlgFbCarriageTest::UpdateCarriageControls() {
    CMenu* menu = GetSystemMenu(FALSE);
    // A rest between two move periods is still the run: STOP ends it.
    if (m_bRunning || m_bResting) {
        EnableIds({IDC_BUTTON_START, static_cast<UINT>(IDCANCEL), IDC_COMBO_RESOLUTION, IDC_COMBO_DATATYPE,
                   IDC_COMBO_SIZE, IDC_CHECK_SAVE_IMAGE, IDC_STATIC_SAVE_TIMING, IDC_RADIO_SAVE_FRST_TIME,
                   IDC_RADIO_SAVE_FRST_TIME2, IDC_STATIC_SAVE_FOLDER, IDC_EDIT_FOLDER, IDC_BUTTON_REF},
                  FALSE);
        EnableIds({IDC_BUTTON_STOP}, TRUE);
        if (menu) menu->EnableMenuItem(SC_CLOSE, MF_BYCOMMAND | MF_GRAYED);
        // The controls greyed above may include the one that had the focus, so it moves to STOP,
        // the button this branch enables.
        if (CWnd* stop = GetDlgItem(static_cast<int>(IDC_BUTTON_STOP))) GotoDlgCtrl(stop);
        return;
    }
    // A scan still under way keeps the dialog from closing until it ends.
    const BOOL idle = m_bInScan ? FALSE : TRUE;
    EnableIds({IDC_BUTTON_START, static_cast<UINT>(IDCANCEL)}, idle);
    if (menu) menu->EnableMenuItem(SC_CLOSE, MF_BYCOMMAND | (idle ? MF_ENABLED : MF_GRAYED));
    EnableIds({IDC_BUTTON_STOP}, FALSE);
    EnableIds({IDC_COMBO_RESOLUTION, IDC_COMBO_DATATYPE, IDC_COMBO_SIZE, IDC_CHECK_SAVE_IMAGE}, TRUE);
    OnCheckSaveImage();
    // START can take the focus only when it is enabled, which it is not while the last scan still
    // reads.
    if (CWnd* start = GetDlgItem(static_cast<int>(IDC_BUTTON_START)); start && idle) GotoDlgCtrl(start);
}

void CUDlgFbCarriageTest::OnButtonStart() {
    if (m_bRunning || m_bInScan || !m_scanRead) return;
    // Images are only taken when they can be kept: a folder that cannot be
    // used refuses the run before the unit moves.
    const bool saving = IsDlgButtonChecked(static_cast<int>(IDC_CHECK_SAVE_IMAGE)) == BST_CHECKED;
    if (!ValidateFolder(TRUE) && saving) {
        AfxMessageBox(AppIni().LoadStringEX(IDS_FB_FOLDER_UNUSABLE), MB_OK | MB_ICONSTOP);
        return;
    }
    m_nCount = 0;
    m_bRunning = 1;
    SetDlgItemText(static_cast<int>(IDC_STATIC_CARRIGE_TEST_COUNT), "0");
    SetDlgItemText(static_cast<int>(IDC_STATIC_SAVE_FILENAME), "");
    UpdateCarriageControls();
    // The run works from the members filled here. The choices stay greyed until the run ends, so
    // size, resolution and save rules hold for all its scans, also across the rests of a cycle.
    UpdateData(TRUE);
    if (m_pScanner) ClearOptionUnitErrorCode(m_pScanner->hostAdapterId, m_pScanner->targetId);
    m_scanRead->m_imageFolder = m_folder;
    m_scanRead->m_lastImageName.clear();
    SetTimer(kScanTimerId, kScanTickMs);
    if (m_nMoveSeconds > 0) {
        SetTimer(kCycleTimerId, static_cast<UINT>(m_nMoveSeconds) * 1000u);
        m_bMoving = 1;
    }
}

// Does not interrupt a scan under way: that scan returns to OnTimer, is still counted when it
// succeeded, and arms no further tick because m_bRunning is 0 by then.
void CUDlgFbCarriageTest::OnButtonStop() {
    m_bRunning = 0;
    m_bResting = 0;
    UpdateCarriageControls();
    KillTimer(kScanTimerId);
    KillTimer(kCycleTimerId);
}

// Ends the run from inside a scan tick. The cycle timer has to go as well, or its later ticks
// would set m_bRunning and start the scans again. A scan tick the cycle may have armed meanwhile
// finds m_bRunning 0 and does nothing.
void CUDlgFbCarriageTest::EndRun() {
    m_bRunning = 0;
    m_bResting = 0;
    UpdateCarriageControls();
    KillTimer(kCycleTimerId);
}

// An index outside the lists falls back to a default: paper -1 gives A4, an unlisted resolution
// 600 dpi, an unlisted image type 24 bits. Resolution 1, paper 1 and type 1 give 300 x 300 dpi,
// 9921 x 14031 and 8 bits.
CUDlgFbCarriageTest::ScanParams CUDlgFbCarriageTest::GetScanParams() const {
    ScanParams p;
    p.xResolution = m_nResolution == 1 ? 300 : m_nResolution == 2 ? 150 : 600;
    p.yResolution = p.xResolution;
    const Paper& paper = m_nPaper >= 0 && m_nPaper < kPaperCount ? kPapers[m_nPaper] : kPapers[kA4];
    p.width = paper.width;
    p.length = paper.length;
    p.bits = m_nImageType == 0 ? 1 : m_nImageType == 1 ? 8 : 24;
    return p;
}

int CUDlgFbCarriageTest::ScanOnce() {
    bool save = m_bSaveImages != 0;
    if (save && m_nSaveTiming == 0) {
        save = m_nCount == 0;
    } else if (save) {
        // m_nCount holds the scans finished so far, so it is 0 during the first. With an interval
        // of 5 and a limit of 12, the scans at counts 0, 5 and 10 are saved, and the last one at
        // 11, as 11 + 1 == 12. An interval of 0 saves every scan; testing it first also keeps the
        // remainder from dividing by zero.
        const bool last = m_nScanLimit != 0 && m_nCount + 1 == m_nScanLimit;
        save = m_nSaveInterval == 0 || m_nCount % m_nSaveInterval == 0 || last;
    }
    const ScanParams p = GetScanParams();
    // The page is saved here, not by the reader, so that a second scan
    // within the same second keeps the first one's file.
    m_scanRead->m_flatbedSave = 0;
    if (m_scanRead->ScanWindow(p.xResolution, p.yResolution, p.width, p.length, p.bits) != 1) return 0;
    // A failed save shows its box but does not fail the scan, which is still counted, and the run
    // goes on.
    if (save) SaveScan();
    return 1;
}

void CUDlgFbCarriageTest::SaveScan() {
    std::string folder = m_scanRead->m_imageFolder;
    if (folder.empty()) folder = DefaultWorkFolder();
    if (!folder.empty() && folder.back() != '/') folder += '/';
    // Taken once before the loop, so the suffixes count up within one second: "F" and 14 digits
    // with ".bmp", then the same with "_2.bmp".
    const std::string stamp = "F" + TimeStamp();
    std::error_code error;
    for (int n = 1; n <= kSameSecondNames; ++n) {
        const std::string name = stamp + (n == 1 ? std::string() : "_" + std::to_string(n)) + ".bmp";
        // symlink_status looks at the name itself and does not follow it, so a link whose target
        // is gone also counts as taken.
        if (std::filesystem::exists(std::filesystem::symlink_status(folder + name, error))) continue;
        // A failed write is not tried under further names; it ends in the same box as running out
        // of the 1000 names.
        if (!SaveDibAsBmp(folder + name, m_scanRead->m_frontPage)) break;
        m_scanRead->m_lastImageName = name;
        return;
    }
    AfxMessageBox("Failed to create file !");
}

void CUDlgFbCarriageTest::OnTimer(UINT_PTR id) {
    if (id == kScanTimerId) {
        // The timer serves for one tick at a time: it is armed again after the scan, so the pause
        // runs from the end of one scan to the start of the next.
        KillTimer(kScanTimerId);
        if (!m_bRunning || !m_scanRead) return;
        // Due while a scan still reads (the cycle turned back to moving
        // under it): the next scan waits for that one.
        if (m_bInScan) {
            SetTimer(kScanTimerId, kScanTickMs);
            return;
        }
        m_bInScan = 1;
        const int done = ScanOnce();
        m_bInScan = 0;
        if (!done) {
            EndRun();
            return;
        }
        // With m_bInScan back at 0, this gives START and Close back when STOP was pressed during
        // the scan. In a run or a rest it keeps them greyed.
        UpdateCarriageControls();
        ++m_nCount;
        SetDlgItemText(static_cast<int>(IDC_STATIC_CARRIGE_TEST_COUNT), std::to_string(m_nCount));
        SetDlgItemText(static_cast<int>(IDC_STATIC_SAVE_FILENAME), m_scanRead->m_lastImageName);
        // The count has been raised already: with a limit of 3, the third good scan makes it 3 and
        // ends the run here.
        if (m_nCount >= static_cast<unsigned int>(INT_MAX) || (m_nScanLimit != 0 && m_nCount >= m_nScanLimit)) {
            EndRun();
            return;
        }
        // STOP pressed during the scan has ended the run already. The pause
        // after a scan is waited on the timer, never on the window's thread.
        if (m_bRunning) SetTimer(kScanTimerId, kScanTickMs + static_cast<UINT>(m_nInsertMs > 0 ? m_nInsertMs : 0));
        return;
    }
    if (id != kCycleTimerId) return;
    // With a move time of 60 and a sleep time of 30, scans start for 60 seconds and then none
    // starts for 30. Stopping the scan timer keeps a new scan out of the rest; one still reading
    // finishes and is counted, but arms no tick while m_bRunning is 0. The controls need no
    // update, since moving and resting grey them alike.
    KillTimer(kScanTimerId);
    KillTimer(kCycleTimerId);
    if (m_bMoving) {
        m_bRunning = 0;
        m_bMoving = 0;
        m_bResting = 1;
        SetTimer(kCycleTimerId, static_cast<UINT>(m_nSleepSeconds > 0 ? m_nSleepSeconds : 0) * 1000u);
    } else {
        m_bRunning = 1;
        m_bMoving = 1;
        m_bResting = 0;
        SetTimer(kCycleTimerId, static_cast<UINT>(m_nMoveSeconds) * 1000u);
        SetTimer(kScanTimerId, kScanTickMs);
    }
}

void CUDlgFbCarriageTest::OnCancel() {
    // Close is greyed from START until the run has ended and its last scan
    // is done, and Escape is ignored as long: STOP first, which leaves the
    // scan count in view.
    if (m_bRunning || m_bResting || m_bInScan) return;
    CDialog::OnCancel();
}
