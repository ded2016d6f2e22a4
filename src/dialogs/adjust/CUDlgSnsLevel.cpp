/*
 * Shows a scanner's sensor levels in a grid of sensor rows and runs the scanner's own level
 * adjustment. The model code decides everything: ReaderOf picks the record to read and its slots,
 * LayOut and EnableRows shape the grid to match, and ReadGrid fills the cells. SetParam has to
 * come before the dialog is shown, because OnInitDialog reads the grid straight away. One timer
 * re-reads the grid, re-armed after a good read; a second one watches an adjustment until the
 * scanner is idle, lost or over the poll limit, and FinishAdjust then reads the grid again. The
 * two paths share m_bReserved, m_bStop and m_bAdjusting, which tell whether the scanner is held,
 * reading is over, or a run is being watched.
 */
#include "dialogs/adjust/CUDlgSnsLevel.h"

#include <initializer_list>
#include <iterator>
#include <string>

#include "device/commands/DeviceSession.h"
#include "device/commands/OperationCommands.h"
#include "device/commands/SensorReadCommands.h"
#include "device/model/CScannerStatus.h"
#include "device/model/CSensorLevels.h"
#include "device/model/ModelCodeSet.h"
#include "dialogs/adjust/AdjustResource.h"
#include "platform/ui/MessageService.h"
#include "resources/StringIds.h"

namespace {

// The page layout the grid reads, by model.
enum class Reader {
    Levels36,        // 12-14, 16-21, 25-29, 32
    Levels36Exit,    // 22, 23: no skew sensors, a slip-detect sensor
    Levels18Status,  // 5, 6, 8, 10: the Response column from the sensor states
    Levels54,        // 45, 46
    Levels44,        // 84, 85
    Levels50,        // 54
    Levels50B,       // 55, 56
    Levels10,        // 47-53
    Levels36B,       // the families of codes 57-61
    Levels36BStart,  // the families of codes 62-70, 75-83: the starting sensor only
    Levels18,        // every other model
};

// A braced pair is an inclusive range and a lone number a single code, so 15 is not in this set
// and ends up at Levels18 in ReaderOf.
constexpr ModelCodeSet k36Models{{12, 14}, {16, 21}, {25, 29}, 32};
constexpr ModelCodeSet kExitSensorModels{22, 23};
constexpr ModelCodeSet kStatusModels{5, 6, 8, 10};
// Codes that show the LED Current column, besides the families of 57-61.
constexpr ModelCodeSet kLedColumnModels{{45, 54}, 84, 85};
// The early models whose grid is refreshed once after an adjustment and
// never polled.
constexpr ModelCodeSet kNoPollAfterAdjust{{12, 14}, {16, 21}, {25, 29}, 32};

// Also decides that a level of 0 is printed as it stands (SetCell) and that the LED column stays
// visible (LayOut).
bool Family57(const CScannerInfo& s) { return s.IsModelCode57or59or60() || s.IsModelCode58or61(); }
bool Family62(const CScannerInfo& s) {
    return s.IsModelCode62to66() || s.IsModelCode67to70() || s.IsModelCode75to78() || s.IsModelCode79to83();
}

// Both OnInitDialog and ReadGrid ask here, so the choice to poll and the record read cannot
// disagree. A code that matches no test gets Levels18: 22 gives Levels36Exit, while 24 runs
// through to the last line.
Reader ReaderOf(const CScannerInfo& s) {
    const int code = s.modelCode;
    if (Family57(s)) return Reader::Levels36B;
    if (Family62(s)) return Reader::Levels36BStart;
    if (k36Models.Contains(code)) return Reader::Levels36;
    if (kExitSensorModels.Contains(code)) return Reader::Levels36Exit;
    if (kStatusModels.Contains(code)) return Reader::Levels18Status;
    if (code == 45 || code == 46) return Reader::Levels54;
    if (code == 84 || code == 85) return Reader::Levels44;
    if (code == 54) return Reader::Levels50;
    if (code == 55 || code == 56) return Reader::Levels50B;
    if (s.IsModelCode47to53()) return Reader::Levels10;
    return Reader::Levels18;
}

// A grid cell and the record slot it shows. The records keep a leading
// flag in one slot where the scanner's record kept a 32-bit word in two,
// hence the slot numbers below are the record's own indexes.
struct CellSlot {
    UINT id;
    // Index into the record's levels array; ReadGrid does not check it against the record's
    // length.
    int slot;
    // Marks a level whose 0 is shown as "255 *" instead of a number; SetCell drops the rule for
    // the families of 57-61 and 62-83.
    bool zeroRule = false;
};

// The rows, each with its label and cells (Illuminating, LED, Response).
struct GridRow {
    // The label id also serves as the row's identity when LayOut and EnableRows look for the
    // Starting row.
    UINT label, illum, led, resp;
};
constexpr GridRow kWaiting{IDC_STATIC_SNSLEV_WAIT, IDC_STATIC_SNSLEV_WAIT_ILLUM, IDC_STATIC_SNSLEV_WAIT_LED,
                           IDC_STATIC_SNSLEV_WAIT_RESP};
constexpr GridRow kSlip{IDC_STATIC_SNSLEV_SLIP, IDC_STATIC_SNSLEV_SLIP_ILLUM, IDC_STATIC_SNSLEV_SLIP_LED,
                        IDC_STATIC_SNSLEV_SLIP_RESP};
constexpr GridRow kStarting{IDC_STATIC_SNSLEV_START, IDC_STATIC_SNSLEV_START_ILLUM, IDC_STATIC_SNSLEV_START_LED,
                            IDC_STATIC_SNSLEV_START_RESP};
constexpr GridRow kSkewR{IDC_STATIC_SNSLEV_SKEWR, IDC_STATIC_SNSLEV_SKEWR_ILLUM, IDC_STATIC_SNSLEV_SKEWR_LED,
                         IDC_STATIC_SNSLEV_SKEWR_RESP};
constexpr GridRow kSkewL{IDC_STATIC_SNSLEV_SKEWL, IDC_STATIC_SNSLEV_SKEWL_ILLUM, IDC_STATIC_SNSLEV_SKEWL_LED,
                         IDC_STATIC_SNSLEV_SKEWL_RESP};
constexpr GridRow kSkewR2{IDC_STATIC_SNSLEV_SKEWR2, IDC_STATIC_SNSLEV_SKEWR2_ILLUM, IDC_STATIC_SNSLEV_SKEWR2_LED,
                          IDC_STATIC_SNSLEV_SKEWR2_RESP};
constexpr GridRow kSkewL2{IDC_STATIC_SNSLEV_SKEWL2, IDC_STATIC_SNSLEV_SKEWL2_ILLUM, IDC_STATIC_SNSLEV_SKEWL2_LED,
                          IDC_STATIC_SNSLEV_SKEWL2_RESP};
constexpr GridRow kJam{IDC_STATIC_SNSLEV_JAM, IDC_STATIC_SNSLEV_JAM_ILLUM, IDC_STATIC_SNSLEV_JAM_LED,
                       IDC_STATIC_SNSLEV_JAM_RESP};
constexpr GridRow kEndFront{IDC_STATIC_SNSLEV_ENDF, IDC_STATIC_SNSLEV_ENDF_ILLUM, IDC_STATIC_SNSLEV_ENDF_LED,
                            IDC_STATIC_SNSLEV_ENDF_RESP};
constexpr GridRow kEndRear{IDC_STATIC_SNSLEV_ENDR, IDC_STATIC_SNSLEV_ENDR_ILLUM, IDC_STATIC_SNSLEV_ENDR_LED,
                           IDC_STATIC_SNSLEV_ENDR_RESP};
constexpr GridRow kPaperJam{IDC_STATIC_SNSLEV_PJAM, IDC_STATIC_SNSLEV_PJAM_ILLUM, IDC_STATIC_SNSLEV_PJAM_LED,
                            IDC_STATIC_SNSLEV_PJAM_RESP};
// Holds copies of the rows, so a loop over it has to compare label ids; comparing an element's
// address with &kStarting would not match.
constexpr GridRow kRows[] = {kWaiting, kSlip,     kStarting, kSkewR,  kSkewL,   kSkewR2,
                             kSkewL2,  kJam,      kEndFront, kEndRear, kPaperJam};

// Where the 54- and 44-byte pages keep a row's illuminating, response and LED
// levels, numbered as the scanner counts them (two slots before the first
// level); the skew rows only on the one model that has them.
struct LedPageRow {
    // Points at one of the namespace-level rows above, which live as long as the program.
    const GridRow* row;
    // Two higher than the index into the levels array; fillLedPage in ReadGrid takes the 2 off.
    int illum, resp, led;
};
struct LedPageLayout {
    LedPageRow rows[4];
    LedPageRow skew[2];
    // The model code whose skew rows are filled; the other model of the same layout has its skew
    // cells hidden by LayOut.
    int skewModel;
};
// In this layout a row's illuminating level lies 8 after its response and its LED level 16 after.
// Waiting is 10, 2, 18, which reads slots 8, 0 and 16.
constexpr LedPageLayout kLevels54Layout{
    {{&kWaiting, 10, 2, 18}, {&kSlip, 15, 7, 23}, {&kStarting, 13, 5, 21}, {&kEndFront, 16, 8, 24}},
    {{&kSkewR, 11, 3, 19}, {&kSkewL, 12, 4, 20}},
    45};
// Here the distances from the response level are 6 and 18: Starting is 11, 5, 23, which reads
// slots 9, 3 and 21.
constexpr LedPageLayout kLevels44Layout{
    {{&kWaiting, 8, 2, 20}, {&kSlip, 12, 6, 24}, {&kStarting, 11, 5, 23}, {&kEndFront, 13, 7, 25}},
    {{&kSkewR, 9, 3, 21}, {&kSkewL, 10, 4, 22}},
    84};

// The sensor-state bits of the Response column of codes 5, 6, 8 and 10.
constexpr BYTE kWaitingOn = 0x40;
constexpr BYTE kStartingOn = 0x20;
constexpr BYTE kEndingOn = 0x08;

}  // namespace

// The English layout: a group of eleven sensor rows under three headings,
// then Adjust and Close.
#define CELL(id, x, y) {id, DlgCtl::Static, "", x, y, 44, 10, SS_CENTER | SS_SUNKEN}
// The label is 8 units high and the cells are 10, so starting it one unit lower centres it on its
// row.
#define LABEL(id, text, y) {id, DlgCtl::Static, text, 14, y + 1, 92, 8}
// Expands to four template entries. The x positions 108, 156 and 204 are those of the three
// headings, so a column moves only if both are changed.
#define GRID_ROW(row, text, y) LABEL(row.label, text, y), CELL(row.illum, 108, y), CELL(row.led, 156, y), \
    CELL(row.resp, 204, y)
const DialogTemplate CUDlgSnsLevel::kTemplate = {
    "IDD_DLG_SNSLEVTEST", IDD_DLG_SNSLEVTEST, 262, 212, "Sensor sensitive level", {"MS Shell Dlg", 8},
    {
        {IDC_STATIC_SNSLEV_GROUP, DlgCtl::GroupBox, "Sensor Sensitive Level", 7, 7, 248, 176},
        {IDC_STATIC_SNSLEV_HEAD_ILLUM, DlgCtl::Static, "Illuminating", 108, 20, 44, 8, SS_CENTER},
        {IDC_STATIC_SNSLEV_HEAD_LED, DlgCtl::Static, "LED Current", 156, 20, 44, 8, SS_CENTER},
        {IDC_STATIC_SNSLEV_HEAD_RESP, DlgCtl::Static, "Response", 204, 20, 44, 8, SS_CENTER},
        GRID_ROW(kWaiting, "Waiting Sensor:", 33),
        GRID_ROW(kSlip, "Slip Detect Sensor:", 46),
        GRID_ROW(kStarting, "Starting Sensor:", 59),
        GRID_ROW(kSkewR, "Skew (R) Sensor:", 72),
        GRID_ROW(kSkewL, "Skew (L) Sensor:", 85),
        GRID_ROW(kSkewR2, "Skew (R2) sensor:", 98),
        GRID_ROW(kSkewL2, "Skew (L2) sensor:", 111),
        GRID_ROW(kJam, "Jam Sensor:", 124),
        GRID_ROW(kEndFront, "Ending (Front) Sensor:", 137),
        GRID_ROW(kEndRear, "Ending (Rear) Sensor:", 150),
        GRID_ROW(kPaperJam, "Paper Jam Sensor:", 163),
        {IDC_BUTTON_SNSLEV_ADJUST, DlgCtl::PushButton, "&Adjust", 146, 191, 50, 14, WS_TABSTOP},
        {IDCANCEL, DlgCtl::PushButton, "Close", 205, 191, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
    }};
#undef GRID_ROW
#undef LABEL
#undef CELL

// The language file's section: title and font, then one row per control,
// keyed by the control id's name.
#define ROW(id) _res_def{id, "IDD_DLG_SNSLEVTEST", #id}
// Relies on the naming pattern of the ids: the label's name plus _ILLUM, _LED and _RESP gives both
// the control id and its key.
#define ROWS(prefix) ROW(prefix), ROW(prefix##_ILLUM), ROW(prefix##_LED), ROW(prefix##_RESP)
// The order of the first two rows matters: OnInitDialog takes the title from index 0, the font
// from index 1, and treats everything from index 2 on as a control.
const _res_def CUDlgSnsLevel::kTexts[] = {
    _res_def{0, "IDD_DLG_SNSLEVTEST", "ID_TITLE"},
    _res_def{0, "IDD_DLG_SNSLEVTEST", "ID_FONT"},
    ROW(IDC_STATIC_SNSLEV_GROUP),
    ROW(IDC_STATIC_SNSLEV_HEAD_ILLUM),
    ROW(IDC_STATIC_SNSLEV_HEAD_LED),
    ROW(IDC_STATIC_SNSLEV_HEAD_RESP),
    ROWS(IDC_STATIC_SNSLEV_WAIT),
    ROWS(IDC_STATIC_SNSLEV_SLIP),
    ROWS(IDC_STATIC_SNSLEV_START),
    ROWS(IDC_STATIC_SNSLEV_SKEWR),
    ROWS(IDC_STATIC_SNSLEV_SKEWL),
    ROWS(IDC_STATIC_SNSLEV_SKEWR2),
    ROWS(IDC_STATIC_SNSLEV_SKEWL2),
    ROWS(IDC_STATIC_SNSLEV_JAM),
    ROWS(IDC_STATIC_SNSLEV_ENDF),
    ROWS(IDC_STATIC_SNSLEV_ENDR),
    ROWS(IDC_STATIC_SNSLEV_PJAM),
    _res_def{IDC_BUTTON_SNSLEV_ADJUST, "IDD_DLG_SNSLEVTEST", "IDC_BUTTON_ADJUST"},
    ROW(IDCANCEL),
};
#undef ROWS
#undef ROW
const int CUDlgSnsLevel::kTextCount = static_cast<int>(std::size(kTexts));

// Close has no entry because IDCANCEL arrives at OnCancel.
const MessageMap<CUDlgSnsLevel> CUDlgSnsLevel::kMessages = {
    ON_BN_CLICKED(IDC_BUTTON_SNSLEV_ADJUST, &CUDlgSnsLevel::OnButtonAdjust),
};
const MessageMapBase* CUDlgSnsLevel::GetMessageMap() const { return &kMessages; }

// The watch is given both timer ids, since the scanner can be lost while the grid is polled or
// while an adjustment is followed.
CUDlgSnsLevel::CUDlgSnsLevel(CWnd* parent)
    : CDialog(kTemplate, parent), m_gone(*this, {kPollTimerId, kAdjustTimerId}) {}

// Gives back a reservation that is still held; after a normal close Release finds the flag at 0
// and does nothing.
CUDlgSnsLevel::~CUDlgSnsLevel() { Release(); }

// Keeps the pointer itself, so the scanner object has to outlive the dialog: even the destructor
// may use it. An optionWord of 0 makes OnButtonAdjust ask for confirmation before it starts.
void CUDlgSnsLevel::SetParam(CScannerInfo* scanner, int optionWord) {
    m_pScanner = scanner;
    m_nOption = optionWord;
}

namespace {

// Ties the enabled state to visibility, so a hidden control cannot take input. Showing a control
// therefore also enables it, which is why EnableRows has to run after LayOut.
void Show(CWnd& dlg, UINT id, bool show) {
    if (CWnd* control = dlg.GetDlgItem(static_cast<int>(id))) {
        control->ShowWindow(show ? SW_SHOW : SW_HIDE);
        control->EnableWindow(show ? TRUE : FALSE);
    }
}

void ShowRow(CWnd& dlg, const GridRow& row, bool show) {
    for (UINT id : {row.label, row.illum, row.led, row.resp}) Show(dlg, id, show);
}

// Changes the enabled state alone: a row that LayOut hid stays hidden even when it is enabled
// here.
void EnableRow(CWnd& dlg, const GridRow& row, bool enable) {
    for (UINT id : {row.label, row.illum, row.led, row.resp})
        if (CWnd* control = dlg.GetDlgItem(static_cast<int>(id))) control->EnableWindow(enable ? TRUE : FALSE);
}

}  // namespace

// Without a scanner the dialog gets its texts and fonts but no model layout, no reading and no
// timer.
BOOL CUDlgSnsLevel::OnInitDialog() {
    CDialog::OnInitDialog();
    CResIni& ini = AppIni();
    const int fontFlag = ini.GetDlgFont(kTexts[1], &m_font);
    ini.SetDlgMain(kTexts[0], &m_font, fontFlag, this);
    for (int i = 2; i < kTextCount; ++i) ini.SetDlgCtrl(kTexts[i], &m_font, fontFlag, this);
    if (!m_pScanner) return TRUE;

    // Has to precede ReadGrid because it blanks the value cells.
    LayOut();
    const BOOL read = ReadGrid();
    EnableRows();
    // A failed read with the scanner still there goes on to the polling decision below. The check
    // follows EnableRows and LayOut, so the greyed Adjust button of a lost scanner is not changed
    // again.
    if (!read && ScannerGone()) return TRUE;

    const Reader reader = ReaderOf(*m_pScanner);
    // The two 18-level readers are polled from the start; the others show this one reading until
    // an adjustment has been run.
    const bool pollsAtOnce = reader == Reader::Levels18Status || reader == Reader::Levels18;
    if (pollsAtOnce) StartPolling();
    return TRUE;
}

// Needs a scanner; OnInitDialog checks for one first. The template shows the complete grid, so the
// common part hides what few models have, and the model's branch then hides more or brings single
// controls back.
void CUDlgSnsLevel::LayOut() {
    const CScannerInfo& s = *m_pScanner;
    const int code = s.modelCode;
    CResIni& ini = AppIni();
    auto setText = [this, &ini](UINT id, UINT stringId) {
        SetDlgItemText(static_cast<int>(id), ini.LoadStringEX(stringId));
    };
    auto offsetAndSlice = [&] {
        setText(IDC_STATIC_SNSLEV_HEAD_ILLUM, IDS_STRING_OFFSET);
        setText(IDC_STATIC_SNSLEV_HEAD_RESP, IDS_STRING_SLICE);
    };
    auto hideOuterHeadings = [this] {
        Show(*this, IDC_STATIC_SNSLEV_HEAD_ILLUM, false);
        Show(*this, IDC_STATIC_SNSLEV_HEAD_RESP, false);
    };
    // Brings back just the label and LED cell of the Jam row, which the common part has hidden;
    // the calls must stay below that part.
    auto jamLedOnly = [this] {
        Show(*this, kJam.label, true);
        Show(*this, kJam.led, true);
    };
    CWnd* adjust = GetDlgItem(static_cast<int>(IDC_BUTTON_SNSLEV_ADJUST));

    // Common to every model.
    ShowRow(*this, kJam, false);
    ShowRow(*this, kSkewR2, false);
    ShowRow(*this, kSkewL2, false);
    // The families of 62-83 lose the LED column here too, and their branch below shows the one LED
    // cell they use again.
    if (!kLedColumnModels.Contains(code) && !Family57(s)) {
        Show(*this, IDC_STATIC_SNSLEV_HEAD_LED, false);
        for (const GridRow& row : kRows) Show(*this, row.led, false);
    }
    // The cells start out blank, so one that ReadGrid does not fill for this model shows nothing.
    for (const GridRow& row : kRows)
        for (UINT id : {row.illum, row.led, row.resp}) SetDlgItemText(static_cast<int>(id), "");

    // Codes 17 to 21 are also in k36Models, so this test has to come first; otherwise their Ending
    // (Rear) row, which ReadGrid does not fill, would stay visible.
    if (code == 17 || code == 18 || code == 19 || code == 20 || code == 21 || kExitSensorModels.Contains(code)) {
        offsetAndSlice();
        if (kExitSensorModels.Contains(code)) setText(kEndFront.label, IDS_EXIT_SENSOR);
        ShowRow(*this, kEndRear, false);
        if (adjust) adjust->EnableWindow(FALSE);
    } else if (k36Models.Contains(code)) {
        offsetAndSlice();
        if (adjust) adjust->EnableWindow(FALSE);
    } else if (code == 45 || code == 46 || code == 84 || code == 85) {
        offsetAndSlice();
        ShowRow(*this, kEndRear, false);
        ShowRow(*this, kPaperJam, false);
        if (code == 46 || code == 85)
            for (const GridRow* row : {&kSkewR, &kSkewL})
                for (UINT id : {row->illum, row->led, row->resp}) Show(*this, id, false);
    } else if (s.IsModelCode47to53()) {
        offsetAndSlice();
        // The Starting row is the one that ReadGrid fills for these codes.
        for (const GridRow& row : kRows)
            if (row.label != kStarting.label) ShowRow(*this, row, false);
    } else if (code == 54) {
        hideOuterHeadings();
        for (const GridRow* row : {&kSlip, &kSkewR, &kSkewL, &kEndRear, &kPaperJam}) ShowRow(*this, *row, false);
        jamLedOnly();
    } else if (code == 55 || code == 56) {
        offsetAndSlice();
        for (const GridRow* row : {&kSlip, &kSkewR, &kSkewL, &kEndRear, &kPaperJam}) ShowRow(*this, *row, false);
        // Adjust is offered on these codes only when m_bAdjustEnabled is exactly 1.
        if (adjust) adjust->EnableWindow(m_bAdjustEnabled == 1 ? TRUE : FALSE);
    } else if (Family57(s)) {
        // The LED column is the one filled for this family, so its neighbours' headings go.
        hideOuterHeadings();
        setText(kWaiting.label, IDS_SNSLEVEL_WAIT_SENSOR);
        setText(kSlip.label, IDS_SNSLEVEL_SLIP_SENSOR);
        setText(kStarting.label, IDS_SNSLEVEL_START_SENSOR);
        setText(kJam.label, IDS_SNSLEVEL_JAM_SENSOR);
        // The first skew pair is named R1 and L1 to tell it from the R2 and L2 rows that some
        // models of this family show below.
        setText(kSkewR.label, IDS_SNSLEVEL_SKEW_R1);
        setText(kSkewL.label, IDS_SNSLEVEL_SKEW_L1);
        setText(kEndFront.label, IDS_KEYTEST_END_TITLE);
        ShowRow(*this, kEndRear, false);
        ShowRow(*this, kPaperJam, false);
        jamLedOnly();
        // The same test guards the R2 and L2 levels in ReadGrid; the two must change together, or
        // a visible row would stay blank.
        if (s.IsModelCode57or59or60())
            for (const GridRow* row : {&kSkewR2, &kSkewL2})
                for (UINT id : {row->label, row->illum, row->led}) Show(*this, id, true);
    } else if (Family62(s)) {
        hideOuterHeadings();
        // Among the value cells, the Starting LED cell alone ends up visible: the comparison is
        // true for that one id.
        for (const GridRow& row : kRows)
            for (UINT id : {row.illum, row.led, row.resp}) Show(*this, id, id == kStarting.led);
    } else if (kStatusModels.Contains(code)) {
        setText(IDC_STATIC_SNSLEV_HEAD_RESP, IDS_SENSOR_STATUS);
    }
}

// Greys the rows a model does not use. Rows a branch does not name keep the state LayOut left them
// in, and the last branch serves the codes not listed before it.
void CUDlgSnsLevel::EnableRows() {
    const CScannerInfo& s = *m_pScanner;
    const int code = s.modelCode;
    auto set = [this](std::initializer_list<const GridRow*> rows, bool enable) {
        for (const GridRow* row : rows) EnableRow(*this, *row, enable);
    };
    if (code == 12 || code == 13 || (code >= 25 && code <= 29) || code == 32) {
        set({&kSkewR, &kSkewL}, true);
        set({&kEndRear, &kPaperJam, &kSlip}, false);
    } else if (code == 14 || code == 16) {
        set({&kSkewR, &kSkewL, &kPaperJam}, true);
        for (UINT id : {kEndRear.label, kEndRear.illum})
            if (CWnd* control = GetDlgItem(static_cast<int>(id))) control->EnableWindow(TRUE);
        set({&kSlip}, false);
    } else if (code >= 17 && code <= 21) {
        set({&kSkewR, &kSkewL, &kPaperJam}, true);
        set({&kSlip}, false);
    } else if (kExitSensorModels.Contains(code)) {
        set({&kWaiting}, true);
        set({&kSkewR, &kSkewL, &kEndRear, &kPaperJam}, false);
    } else if (code == 45 || code == 84) {
        set({&kSlip, &kSkewR, &kSkewL}, true);
        set({&kEndRear, &kPaperJam}, false);
    } else if (code == 46 || code == 85) {
        set({&kSlip}, true);
        set({&kEndRear, &kPaperJam, &kSkewR, &kSkewL}, false);
    } else if (s.IsModelCode47to53()) {
        for (const GridRow& row : kRows)
            if (row.label != kStarting.label) EnableRow(*this, row, false);
    } else if (Family57(s) || s.IsModelCode62to66() || s.IsModelCode67to70() || s.IsModelCode75to78()) {
        // These keep the layout's rows as they are.
    } else {
        set({&kSkewR, &kSkewL, &kEndRear, &kPaperJam, &kSlip}, false);
    }
}

// Turns a level into cell text. With zeroRule, a 0 on code 45 shows "255 *" but on code 57 shows
// "0"; without it, 0 is plain "0" on both.
void CUDlgSnsLevel::SetCell(UINT id, WORD value, bool zeroRule) {
    const CScannerInfo& s = *m_pScanner;
    const bool zeroIsLevel = Family57(s) || Family62(s);
    if (zeroRule && value == 0 && !zeroIsLevel)
        SetDlgItemText(static_cast<int>(id), "255 *");
    else
        SetDlgItemText(static_cast<int>(id), std::to_string(static_cast<unsigned>(value)));
}

// Reads the record for the model and fills its cells; returns 1 on success. A failed read returns
// 0 before a cell is touched, so the grid keeps its earlier values. The caller then asks
// ScannerGone whether the scanner itself is lost.
BOOL CUDlgSnsLevel::ReadGrid() {
    if (!m_pScanner) return 0;
    CScannerInfo* scanner = m_pScanner;
    const int code = scanner->modelCode;
    auto fill = [this](const WORD* slots, std::initializer_list<CellSlot> cells) {
        for (const CellSlot& cell : cells) SetCell(cell.id, slots[cell.slot], cell.zeroRule);
    };
    constexpr bool z = true;
    auto fillLedPage = [&fill, code](const WORD* slots, const LedPageLayout& layout) {
        auto put = [&fill, slots](const LedPageRow& r) {
            // Turns the scanner's count into array indexes: Slip on code 45 is 15, 7, 23 and reads
            // slots 13, 5 and 21. The zero rule applies to the LED level alone.
            fill(slots, {{r.row->illum, r.illum - 2}, {r.row->resp, r.resp - 2}, {r.row->led, r.led - 2, z}});
        };
        for (const LedPageRow& r : layout.rows) put(r);
        if (code == layout.skewModel)
            for (const LedPageRow& r : layout.skew) put(r);
    };

    // There is no default: a new Reader value without a case here would return success with its
    // cells left blank.
    switch (ReaderOf(*scanner)) {
        case Reader::Levels36:
        case Reader::Levels36Exit: {
            CSensorLevels36 page(scanner);
            if (!page.Read()) return 0;
            const WORD* v = page.levels;
            // Both readers share the record, in which an illuminating level lies 8 slots after its
            // response level. This variant takes Slip from 13 and 5 and leaves the skew slots
            // alone.
            if (ReaderOf(*scanner) == Reader::Levels36Exit) {
                fill(v, {{kWaiting.illum, 8}, {kWaiting.resp, 0}, {kStarting.illum, 11}, {kStarting.resp, 3},
                         {kEndFront.illum, 14}, {kEndFront.resp, 6}, {kSlip.illum, 13}, {kSlip.resp, 5}});
                break;
            }
            fill(v, {{kWaiting.illum, 8}, {kWaiting.resp, 0}, {kStarting.illum, 11}, {kStarting.resp, 3},
                     {kSkewR.illum, 9}, {kSkewR.resp, 1}, {kSkewL.illum, 10}, {kSkewL.resp, 2},
                     {kEndFront.illum, 14}, {kEndFront.resp, 6}});
            // Code 14, for example, gets both Ending (Rear) here and Paper Jam below, code 17 gets
            // Paper Jam alone, and code 12 neither.
            if (code == 14 || code == 16) fill(v, {{kEndRear.illum, 15}, {kEndRear.resp, 7}});
            if (code == 14 || code == 16 || (code >= 17 && code <= 21))
                fill(v, {{kPaperJam.illum, 12}, {kPaperJam.resp, 4}});
            break;
        }
        case Reader::Levels18Status: {
            CSensorLevels18 page(scanner);
            if (!page.Read()) return 0;
            BYTE states[4] = {};
            // Both reads have to succeed before the first cell is written, so levels and states on
            // screen come from the same pass.
            if (!GetSensorStatus(scanner->hostAdapterId, scanner->targetId, states, 0)) return 0;
            fill(page.levels, {{kWaiting.illum, 3}, {kStarting.illum, 4}, {kEndFront.illum, 5}});
            // Tests bits of the first state byte: 0x48 has 0x40 and 0x08 set but not 0x20, so
            // Waiting and Ending show ON and Starting shows OFF.
            auto onOff = [this, &states](UINT id, BYTE bit) {
                SetDlgItemText(static_cast<int>(id), (states[0] & bit) ? "ON" : "OFF");
            };
            onOff(kWaiting.resp, kWaitingOn);
            onOff(kStarting.resp, kStartingOn);
            onOff(kEndFront.resp, kEndingOn);
            break;
        }
        case Reader::Levels54: {
            CSensorLevels54 page(scanner);
            if (!page.Read()) return 0;
            fillLedPage(page.levels, kLevels54Layout);
            break;
        }
        case Reader::Levels44: {
            CSensorLevels44 page(scanner);
            if (!page.Read()) return 0;
            fillLedPage(page.levels, kLevels44Layout);
            break;
        }
        case Reader::Levels50: {
            CSensorLevels50 page(scanner);
            if (!page.Read()) return 0;
            // Converts the scanner's count to an index, with the leading flag taking one slot
            // instead of two: at(9) is slot 8. No zero rule is applied to these levels, so a 0 is
            // shown as "0".
            auto at = [](int n) { return n - 1; };
            fill(page.levels, {{kWaiting.led, at(9)}, {kStarting.led, at(10)}, {kJam.led, at(11)},
                               {kEndFront.led, at(12)}});
            break;
        }
        case Reader::Levels50B: {
            CSensorLevels50B page(scanner);
            if (!page.Read()) return 0;
            fill(page.levels, {{kWaiting.illum, 3}, {kWaiting.resp, 0}, {kStarting.illum, 4}, {kStarting.resp, 1},
                               {kEndFront.illum, 5}, {kEndFront.resp, 2}});
            break;
        }
        case Reader::Levels10: {
            // Slot 0 is the flag; the scanner counts it as two.
            CSensorLevels10 page(scanner);
            if (!page.Read()) return 0;
            auto at = [](int n) { return n - 1; };
            fill(page.levels, {{kStarting.illum, at(3)}, {kStarting.resp, at(2)}});
            // Here the flag decides, not the level: with slot 0 nonzero the LED cell shows slot 3
            // even if that is 0, and with slot 0 at 0 it shows "255 *" whatever slot 3 holds.
            if (page.levels[0] != 0)
                SetDlgItemText(static_cast<int>(kStarting.led), std::to_string(page.levels[at(4)]));
            else
                SetDlgItemText(static_cast<int>(kStarting.led), "255 *");
            break;
        }
        case Reader::Levels36B: {
            CSensorLevels36B page(scanner);
            if (!page.Read()) return 0;
            auto at = [](int n) { return n - 1; };
            // The slots do not follow the order of the grid: left skew is slot 2 and right skew
            // slot 3, Slip is 6, Starting 7, Jam 8 and Ending (Front) 9.
            fill(page.levels, {{kWaiting.led, at(2), z}, {kSlip.led, at(7), z}, {kStarting.led, at(8), z},
                               {kJam.led, at(9), z}, {kEndFront.led, at(10), z}, {kSkewR.led, at(4), z},
                               {kSkewL.led, at(3), z}});
            // Slots 5 and 4, again with the left sensor before the right one.
            if (scanner->IsModelCode57or59or60())
                fill(page.levels, {{kSkewR2.led, at(6), z}, {kSkewL2.led, at(5), z}});
            break;
        }
        case Reader::Levels36BStart: {
            CSensorLevels36B page(scanner);
            if (!page.Read()) return 0;
            // Slot 7, where the Levels36B case finds the Starting level as well.
            fill(page.levels, {{kStarting.led, 8 - 1, z}});
            break;
        }
        case Reader::Levels18: {
            CSensorLevels18 page(scanner);
            if (!page.Read()) return 0;
            // Illuminating levels are slots 3 to 5 and responses slots 0 to 2, in the order
            // Waiting, Starting, Ending.
            fill(page.levels, {{kWaiting.illum, 3}, {kStarting.illum, 4}, {kEndFront.illum, 5}, {kWaiting.resp, 0},
                               {kStarting.resp, 1}, {kEndFront.resp, 2}});
            break;
        }
    }
    return 1;
}

// Arms one further reading; OnTimer stops the timer when it fires and calls this again after a
// good read.
void CUDlgSnsLevel::StartPolling() { m_nTimerId = SetTimer(kPollTimerId, kPollMs); }

void CUDlgSnsLevel::OnTimer(UINT_PTR id) {
    if (id == kAdjustTimerId) {
        PollAdjust();
        return;
    }
    if (id != kPollTimerId) return;
    // Stopped before the read, so the pause runs from the end of one reading to the start of the
    // next and a slow scanner does not pile up ticks.
    KillTimer(kPollTimerId);
    m_nTimerId = 0;
    // A stop asked for while the timer was already armed takes effect here.
    if (m_bStop != 0) return;
    if (ReadGrid()) {
        Invalidate();
        StartPolling();
        return;
    }
    // The timer is already stopped, so a failed read ends the polling whatever the answer; this
    // call updates the buttons if the scanner is lost.
    ScannerGone();
}

// Starts a run and returns; PollAdjust follows it from the timer. The wait cursor begun here is
// ended on every early return, or by FinishAdjust or ScannerGone later.
void CUDlgSnsLevel::OnButtonAdjust() {
    if (!m_pScanner || m_bAdjusting || m_gone.Found()) return;
    // The grid's own reads are halted so that they do not mix with the commands of the adjustment.
    KillTimer(kPollTimerId);
    m_nTimerId = 0;
    m_bStop = 0;
    BeginWaitCursor();
    if (m_nOption == 0 &&
        AfxMessageBox(AppIni().LoadStringEX(IDS_BEFORE_VLINE_REDUCE_CLEAN), MB_OKCANCEL | MB_ICONQUESTION) !=
            IDOK) {
        EndWaitCursor();
        return;
    }
    // A reservation already held is kept, so that one release is enough to give it back.
    if (m_bReserved == 0) {
        if (!ReserveScanner(m_pScanner)) {
            EndWaitCursor();
            ScannerGone();
            return;
        }
        m_bReserved = 1;
    }
    // A start the scanner refused has reported itself and runs nothing to
    // wait for: the grid shows what the scanner holds and polls on, as after
    // a run.
    if (!StartSensorLevelAdjust(m_pScanner->hostAdapterId, m_pScanner->targetId)) {
        // m_bAdjusting is still false at this point, so ScannerGone leaves the wait cursor alone
        // and it has to be ended here.
        if (ScannerGone()) {
            EndWaitCursor();
            return;
        }
        // Ends the wait cursor, reads the grid and releases the scanner; the end code 0 keeps it
        // from announcing a failed run.
        FinishAdjust(false, false, 0);
        return;
    }
    // The scanner adjusts by itself; its status is looked at on a timer so
    // that the window stays painted. The dialog cannot be left until the
    // run has ended.
    m_bAdjusting = true;
    m_nAdjustPolls = 0;
    EnableForRun(FALSE);
    // The first look comes one interval later. m_bAdjusting has to be set by then, because
    // PollAdjust ignores a tick without it.
    SetTimer(kAdjustTimerId, kAdjustPollMs);
}

void CUDlgSnsLevel::PollAdjust() {
    if (!m_bAdjusting) return;
    // Lost looks count as well, so a scanner that stops answering cannot stretch the watch past
    // kAdjustPollLimit.
    ++m_nAdjustPolls;
    // A lost look gave the reservation back: it is taken again before the
    // next one, so that no look goes out unreserved.
    if (m_bReserved == 0) {
        if (!ReserveScanner(m_pScanner)) {
            if (ScannerGone()) return;
            // Called before the message box, so the timer is stopped and the buttons are back
            // while the box is open. The first argument sets m_bStop, which skips the grid read.
            FinishAdjust(true, false, 0);
            AfxMessageBox(AppIni().LoadStringEX(IDS_ADJUST_NOT_FOLLOWED), MB_OK | MB_ICONSTOP);
            return;
        }
        m_bReserved = 1;
    }
    CScannerStatus status(m_pScanner);
    if (!status.Read(FALSE, TRUE)) {
        if (ScannerGone()) return;
        // One lost look does not lose the scanner, and no command stops its
        // adjustment: the run is watched on to its end, within the bound.
        Release();
    } else if (status.scannerState == 0) {
        // State 0 means the scanner is idle again; the first status byte is passed on as the run's
        // end code.
        FinishAdjust(false, false, status.statusBytes[0]);
        return;
    }
    // Tested after the look, so a run found idle on the very last poll still counts as finished.
    if (m_nAdjustPolls >= kAdjustPollLimit) FinishAdjust(false, true, 0);
}

// Ends the watch for a run that finished, was refused at the start, could not be followed or timed
// out. The timer and flag are cleared first, so a tick arriving during a message box does nothing.
void CUDlgSnsLevel::FinishAdjust(bool statusFailed, bool timedOut, BYTE endCode) {
    KillTimer(kAdjustTimerId);
    m_bAdjusting = false;
    EndWaitCursor();
    EnableForRun(TRUE);
    if (statusFailed) m_bStop = 1;
    if (timedOut) {
        // The scanner never became idle: no levels to show, the polling ends.
        m_bStop = 1;
        // Given back before the box opens, so the scanner is not held while the user reads it.
        Release();
        AfxMessageBox(AppIni().LoadStringEX(IDS_ADJUST_FAILED), MB_OK | MB_ICONSTOP);
        return;
    }
    // A run that ended with an error code is said so; the grid then shows
    // what the scanner holds.
    if (!statusFailed && endCode != 0)
        AfxMessageBox(AppIni().LoadStringEX(IDS_ADJUST_FAILED), MB_OK | MB_ICONSTOP);
    // The grid is read while the scanner is still held.
    const bool polls = m_bStop || ReadGrid();
    // With m_bStop set, polls is true without a read. A failed read leaves it false: a lost
    // scanner has been dealt with by ScannerGone, otherwise the scanner is released and polling
    // stays off.
    if (!polls && ScannerGone()) return;
    Release();
    // The models in kNoPollAfterAdjust keep the single reading just made. When m_bStop is set, the
    // tick started here ends in OnTimer without a read.
    if (polls && !kNoPollAfterAdjust.Contains(m_pScanner->modelCode)) StartPolling();
}

// Called after a failed command. Returns false and changes nothing while the scanner is still
// there; otherwise it ends polling and any watched run, and leaves Close as the way out.
bool CUDlgSnsLevel::ScannerGone() {
    if (!m_gone.Gone()) return false;
    // The watch has given the scanner back.
    m_bReserved = 0;
    m_nTimerId = 0;
    // Makes a poll tick that is still waiting return without a read, just as clearing m_bAdjusting
    // does for PollAdjust.
    m_bStop = 1;
    if (m_bAdjusting) {
        m_bAdjusting = false;
        EndWaitCursor();
    }
    EnableForRun(TRUE);
    // Has to follow EnableForRun, which enables Adjust together with Close.
    if (CWnd* adjust = GetDlgItem(static_cast<int>(IDC_BUTTON_SNSLEV_ADJUST))) adjust->EnableWindow(FALSE);
    return true;
}

// Can be called at any time: the flag makes a second call do nothing, so one reservation is
// released once.
void CUDlgSnsLevel::Release() {
    if (m_bReserved == 0 || !m_pScanner) return;
    ReleaseScanner(m_pScanner->hostAdapterId, m_pScanner->targetId);
    m_bReserved = 0;
}

// Sets Adjust, Close and the Close entry of the window menu together; the entry also governs the
// title bar's close button, which would otherwise stay usable during a run.
void CUDlgSnsLevel::EnableForRun(BOOL idle) {
    for (UINT id : {IDC_BUTTON_SNSLEV_ADJUST, static_cast<UINT>(IDCANCEL)})
        if (CWnd* button = GetDlgItem(static_cast<int>(id))) button->EnableWindow(idle);
    if (CMenu* menu = GetSystemMenu(FALSE)) menu->EnableMenuItem(SC_CLOSE, MF_BYCOMMAND | (idle ? MF_ENABLED : MF_GRAYED));
}

void CUDlgSnsLevel::OnCancel() {
    // Close is greyed while the scanner adjusts, and Escape waits as long.
    if (m_bAdjusting) return;
    // The poll timer is stopped before the dialog closes, so no further reading starts while it
    // goes away.
    KillTimer(kPollTimerId);
    m_nTimerId = 0;
    Release();
    CDialog::OnCancel();
}
