/*
 * Runs a live sensor measurement in a resizable dialog: START prepares the scanner, a one-shot
 * timer reads one set of line profiles after another into m_line and has it drawn, and STOP puts
 * the scanner back to idle. The model code, looked up in the ModelCodeSet tables, decides which
 * controls show and which commands go out, so a model's branch in START needs its counterpart in
 * STOP. The sleep timers and the gain page are read before they are changed; STOP returns the
 * timers and OnDestroy the gains. The displayed range and the line data also work without a run.
 */
#include "imaging/CDlgCisFocus.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <iterator>
#include <optional>
#include <utility>

#include "device/commands/CmdExecute.h"
#include "device/commands/ConsoleCommands.h"
#include "device/commands/DeviceSession.h"
#include "device/commands/OperationMode.h"
#include "device/commands/ReportCommandResult.h"
#include "device/commands/SensorReadCommands.h"
#include "device/commands/VendorWriteCommands.h"
#include "device/model/CScannerStatus.h"
#include "device/model/CSleepTimers.h"
#include "device/model/GainPageCheck.h"
#include "device/model/ModelCodeSet.h"
#include "device/model/TestRunStop.h"
#include "foundation/DialogHelpers.h"
#include "foundation/ModuleDir.h"
#include "imaging/FocusFileNames.h"
#include "imaging/ImagingResource.h"
#include "platform/PrivateProfile.h"
#include "platform/ui/DataExchange.h"
#include "resources/StringIds.h"

namespace {

// The model groups of the view.
constexpr ModelCodeSet kGroupL{{40, 43}, {45, 54}, {57, 85}};
// These codes all lie inside kGroupL as well, so a test for the wide line has to come before the
// test for the whole group.
constexpr ModelCodeSet kGroupLWide{45, 46, {57, 61}, 84, 85};
constexpr ModelCodeSet kGroupM{55, 56};
// Contains 17, 19, 22 and 23, which also have sets of their own. Where one of those needs a
// different value or branch, its own set is tested first.
constexpr ModelCodeSet kGroupF{13, {17, 23}, 28, 29};
constexpr ModelCodeSet kGroupA{33, 34, {37, 39}};
constexpr ModelCodeSet k33And34{33, 34};
constexpr ModelCodeSet k37To39{{37, 39}};
constexpr ModelCodeSet k22And23{22, 23};
constexpr ModelCodeSet k42And43{42, 43};
constexpr ModelCodeSet k84And85{84, 85};
constexpr ModelCodeSet k17And19{17, 19};
// Image-mode F models with the gain and colour controls.
constexpr ModelCodeSet kFImageGain{13, {17, 21}, 28, 29};
// L models whose gain block carries every paper path.
constexpr ModelCodeSet kPathGains{54, {57, 85}};
// kPathGains without 84 and 85: those two share the path models' line mode selection, but START
// sends them no gain block.
constexpr ModelCodeSet kPathGainSides{54, {57, 83}};
constexpr ModelCodeSet kBackgroundModels{54, {57, 70}, {75, 85}};
// Models whose background radios are disabled while a measurement runs. On the other path models
// they stay usable, and a click restarts the run.
constexpr ModelCodeSet kBackgroundFixed{54, {71, 74}};
constexpr ModelCodeSet kRestartOnBackground{{57, 85}};
// Exactly the union of 37 to 39, the L group and the M group, the models other than the F group
// for which START can switch on the shading-correction mode. STOP uses it to decide whether that
// mode has to go off again.
constexpr ModelCodeSet kAllPixStop{{37, 43}, {45, 85}};
constexpr ModelCodeSet k47To53{{47, 53}};
constexpr ModelCodeSet k62To66{{62, 66}};
constexpr ModelCodeSet kBlueOffWithoutMarkers{{40, 43}};
constexpr ModelCodeSet kBlueOffWithShipment{45, 46};
// Shares no code with kGroupF, so the order in which OnInitDialog tests the two sets for its
// default percentages does not matter.
constexpr ModelCodeSet kLine1At45{14, 16, {25, 27}, 32};
// Gain reads of the image mode: the first pair, or every paper path.
constexpr ModelCodeSet kGainReadPair{13, {17, 21}, 28, 29, {40, 43}, {45, 53}, 55, 56};
// Holds the same codes as kPathGainSides. GainSlot picks slots by that set and ReadGains fills
// them by this one, so a model added to one belongs in the other too; otherwise the field would
// show a slot that was not filled.
constexpr ModelCodeSet kGainReadPaths{54, {57, 83}};
// The paths' gains in the scanner's gain block: m_gainLevel slot, block byte
// (front and back at 300 and 600 dpi, the flatbed's at 300 and 600 dpi).
constexpr std::pair<int, int> kPathGainBytes[] = {{0, 0}, {2, 1}, {1, 4}, {3, 5}, {4, 8}, {5, 9}};

// The longest sleep and power-off times any model keeps: a longer one read
// is a garbled reply, and START writes nothing from it.
constexpr int kLongestSleepMinutes = 240;
// 72 hours in minutes, 4320. A power-off time of 4320 is accepted and 4321 is refused.
constexpr int kLongestPowerOffMinutes = 72 * 60;

// Minutes count only for a timer that is switched on: sleep off with 0 minutes passes, sleep on
// with 0 or 241 fails, sleep on with 240 passes. START relies on this before it keeps the times
// for STOP to write back.
bool SleepTimesHeld(const CSleepTimers& timers) {
    if (timers.sleepEnabled && (timers.sleepMinutes < 1 || timers.sleepMinutes > kLongestSleepMinutes)) return false;
    return !timers.powerOffEnabled || (timers.powerOffMinutes >= 1 && timers.powerOffMinutes <= kLongestPowerOffMinutes);
}

// Both L lengths are the 600 dpi ones; ModelPixels halves them for 300 dpi, giving 3672 and 2592.
constexpr int kLWidePixels = 7344;
constexpr int kLNarrowPixels = 5184;

// The line length of a model in the given mode (L and M at 600 dpi).
int BasePixels(int code, BOOL focusMode) {
    // The order of the tests matters because the sets overlap: 17, 19, 22 and 23 are in kGroupF
    // too, and the wide L models are in kGroupL. Model 22 in focus mode has to give 7301 here, not
    // the 7134 of its group.
    if (code == 14) return 5360;
    if (k17And19.Contains(code)) return focusMode ? 5262 : 5616;
    if (k22And23.Contains(code)) return focusMode ? 7301 : 7488;
    if (kGroupF.Contains(code)) return focusMode ? 7134 : 7488;
    if (k37To39.Contains(code)) return 5400;
    if (k33And34.Contains(code)) return 5000;
    if (kGroupM.Contains(code)) return 7488;
    if (kGroupLWide.Contains(code)) return kLWidePixels;
    if (kGroupL.Contains(code)) return kLNarrowPixels;
    // Reached by models in none of the sets above, and by code 0, which Model returns when there
    // is no scanner.
    return 7120;
}

// The level labels 100, 50 and 0 stay at the graph's top, middle and bottom on resizing.
constexpr UINT kLevelLabels[3] = {IDC_STATIC_LEVEL_100, IDC_STATIC_LEVEL_50, IDC_STATIC_LEVEL_0};

}  // namespace

// The row order carries meaning. A radio group runs from a WS_GROUP row through the radios after
// it, and DoDataExchange names just the first radio of each group, so the stored number is the
// position in the group: Black, White and White Level are 0, 1 and 2. The same rows drive the
// layout snapshot OnInitDialog takes for resizing, so a control added here is moved along without
// further code.
const DialogTemplate CDlgCisFocus::kTemplate = {
    "IDD_CIS_FOCUS", IDD_CIS_FOCUS, 440, 284, "CIS Focus", {"MS Shell Dlg", 8},
    {
        {IDC_STATIC_LEVEL_100, DlgCtl::Static, "100", 4, 7, 18, 8, SS_RIGHT},
        {IDC_STATIC_LEVEL_50, DlgCtl::Static, "50", 4, 108, 18, 8, SS_RIGHT},
        {IDC_STATIC_LEVEL_0, DlgCtl::Static, "0", 4, 209, 18, 8, SS_RIGHT},
        {IDC_STATIC_FOCUS_DISP, DlgCtl::Static, "", 24, 7, 300, 210, SS_SUNKEN},
        {IDC_SCROLLBAR_RANGE, DlgCtl::ScrollBar, "", 24, 221, 300, 10, SBS_HORZ},
        // The displayed range, below the graph.
        {IDC_STATIC_DISPLAY, DlgCtl::GroupBox, "Display", 4, 236, 110, 42},
        {IDC_RADIO_FULL_DISP, DlgCtl::RadioButton, "&Full Display", 10, 248, 98, 10, WS_GROUP | WS_TABSTOP},
        {IDC_RADIO_PARTIAL_DISP, DlgCtl::RadioButton, "&Partial Display", 10, 262, 98, 10},
        {IDC_STATIC_PIXELS_TITLE, DlgCtl::Static, "Pixels:", 120, 239, 28, 8},
        {IDC_STATIC_PIXELS, DlgCtl::Static, "", 150, 239, 40, 8},
        {IDC_STATIC_RANGE_START, DlgCtl::Static, "Start", 120, 256, 22, 8},
        {IDC_EDIT_RANGE_START, DlgCtl::Edit, "", 144, 254, 36, 12, ES_NUMBER | WS_TABSTOP},
        {IDC_SPIN_RANGE_START, DlgCtl::Spin, "", 180, 254, 10, 12},
        {IDC_STATIC_RANGE_END, DlgCtl::Static, "End", 194, 256, 18, 8},
        {IDC_EDIT_RANGE_END, DlgCtl::Edit, "", 214, 254, 36, 12, ES_NUMBER | WS_TABSTOP},
        {IDC_SPIN_RANGE_END, DlgCtl::Spin, "", 250, 254, 10, 12},
        {IDC_BUTTON_RANGE_TO_START, DlgCtl::PushButton, "<-", 266, 253, 18, 14, WS_TABSTOP},
        {IDC_BUTTON_RANGE_TO_MIDDLE, DlgCtl::PushButton, "-", 286, 253, 18, 14, WS_TABSTOP},
        {IDC_BUTTON_RANGE_TO_END, DlgCtl::PushButton, "->", 306, 253, 18, 14, WS_TABSTOP},
        // The measurement and the view, right of the graph.
        {IDC_BUTTON_FOCUS_START, DlgCtl::PushButton, "START", 332, 7, 48, 14, WS_TABSTOP},
        {IDC_BUTTON_FOCUS_STOP, DlgCtl::PushButton, "STOP", 384, 7, 48, 14, WS_TABSTOP},
        {IDC_STATIC_SIDE, DlgCtl::GroupBox, "Side", 332, 26, 100, 24},
        {IDC_RADIO_FRONT, DlgCtl::RadioButton, "F&ront", 338, 36, 42, 10, WS_GROUP | WS_TABSTOP},
        {IDC_RADIO_BACK, DlgCtl::RadioButton, "&Back", 384, 36, 42, 10},
        {IDC_CHECK_LINE_R, DlgCtl::CheckBox, "R", 338, 57, 26, 10, WS_GROUP | WS_TABSTOP},
        {IDC_CHECK_LINE_G, DlgCtl::CheckBox, "G", 368, 57, 26, 10, WS_TABSTOP},
        {IDC_CHECK_LINE_B, DlgCtl::CheckBox, "B", 398, 57, 26, 10, WS_TABSTOP},
        {IDC_CHECK_SHADING_REVICE, DlgCtl::CheckBox, "Shading &Correction", 332, 71, 100, 10, WS_TABSTOP},
        {IDC_STATIC_GAIN, DlgCtl::Static, "Gain", 332, 88, 30, 8},
        {IDC_EDIT_GAIN, DlgCtl::Edit, "", 364, 86, 40, 12, ES_NUMBER | WS_TABSTOP},
        {IDC_SPIN_GAIN, DlgCtl::Spin, "", 404, 86, 10, 12},
        {IDC_STATIC_RESOLUTION, DlgCtl::GroupBox, "Resolution", 332, 102, 100, 24},
        {IDC_RADIO_300DPI, DlgCtl::RadioButton, "300dpi", 338, 112, 42, 10, WS_GROUP | WS_TABSTOP},
        {IDC_RADIO_600DPI, DlgCtl::RadioButton, "600dpi", 384, 112, 42, 10},
        {IDC_STATIC_COLOR_MODE, DlgCtl::GroupBox, "Mode", 332, 128, 100, 24},
        {IDC_RADIO_COLOR, DlgCtl::RadioButton, "Color", 338, 138, 42, 10, WS_GROUP | WS_TABSTOP},
        {IDC_RADIO_GRAY, DlgCtl::RadioButton, "Gray", 384, 138, 42, 10},
        {IDC_STATIC_OFFSET, DlgCtl::Static, "Offset", 332, 158, 30, 8},
        {IDC_EDIT_OFFSET, DlgCtl::Edit, "", 364, 156, 50, 12, ES_NUMBER | WS_TABSTOP},
        {IDC_SPIN_OFFSET, DlgCtl::Spin, "", 414, 156, 10, 12,
         UDS_AUTOBUDDY | UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_NOTHOUSANDS},
        {IDC_STATIC_BACKGROUND, DlgCtl::GroupBox, "Background", 332, 172, 100, 24},
        {IDC_RADIO_BACK_BLACK, DlgCtl::RadioButton, "Blac&k", 338, 182, 40, 10, WS_GROUP | WS_TABSTOP},
        {IDC_RADIO_BACK_WHITE, DlgCtl::RadioButton, "&White", 380, 182, 40, 10},
        {IDC_RADIO_BACK_WHITE_LEVEL, DlgCtl::RadioButton, "White &Level", 338, 198, 80, 10},
        {IDC_STATIC_PAPER_SOURCE, DlgCtl::GroupBox, "Paper Source", 332, 200, 100, 24},
        {IDC_RADIO_ADF, DlgCtl::RadioButton, "&ADF", 338, 210, 40, 10, WS_GROUP | WS_TABSTOP},
        {IDC_RADIO_FLATBED, DlgCtl::RadioButton, "Fla&tbed", 380, 210, 48, 10},
        {IDC_BUTTON_FOCUS_SAVE, DlgCtl::PushButton, "&Save...", 332, 262, 48, 14, WS_TABSTOP},
        {IDCANCEL, DlgCtl::PushButton, "Close", 384, 262, 48, 14, WS_TABSTOP},
        // Kept hidden by OnInitDialog for every model.
        {IDC_STATIC_LINE_CYCLE, DlgCtl::Static, "Line cycle", 30, 20, 40, 8},
        {IDC_EDIT_LINE_CYCLE, DlgCtl::Edit, "", 72, 18, 40, 12, ES_NUMBER},
        {IDC_STATIC_TEST_RANGE_GROUP, DlgCtl::GroupBox, "Test range", 30, 34, 120, 36},
        {IDC_RADIO_RANGE_EFFECTIVE, DlgCtl::RadioButton, "Effective", 36, 44, 50, 10, WS_GROUP},
        {IDC_RADIO_RANGE_POSSIBLE, DlgCtl::RadioButton, "Possible", 90, 44, 50, 10},
        {IDC_STATIC_TEST_RANGE, DlgCtl::Static, "", 36, 57, 100, 8},
        {IDC_STATIC_REVICE_VIEW, DlgCtl::GroupBox, "View", 160, 20, 90, 46},
        {IDC_RADIO_REVICE_STANDARD, DlgCtl::RadioButton, "Standard", 166, 30, 80, 10, WS_GROUP},
        {IDC_RADIO_REVICE_WHITE, DlgCtl::RadioButton, "White revise", 166, 41, 80, 10},
        {IDC_RADIO_REVICE_BLACK, DlgCtl::RadioButton, "Black revise", 166, 52, 80, 10},
        {IDC_STATIC_MEASURE_MODE, DlgCtl::GroupBox, "Measurement", 30, 76, 120, 58},
        {IDC_RADIO_MEASURE_WHITE, DlgCtl::RadioButton, "WHITE", 36, 86, 100, 10, WS_GROUP},
        {IDC_RADIO_MEASURE_MTF, DlgCtl::RadioButton, "MTF", 36, 97, 100, 10},
        {IDC_RADIO_MEASURE_VMDK, DlgCtl::RadioButton, "VMDK", 36, 108, 100, 10},
        {IDC_RADIO_MEASURE_OSTRA, DlgCtl::RadioButton, "Ostra mode", 36, 119, 100, 10},
        {IDC_BUTTON_REVICE, DlgCtl::PushButton, "Revise", 160, 76, 60, 14},
        {IDC_BUTTON_REVICE_ALL_CLEAR, DlgCtl::PushButton, "Revise All Clear", 160, 94, 80, 14},
        {IDC_STATIC_MTF, DlgCtl::GroupBox, "MTF:", 250, 76, 90, 40},
        {IDC_STATIC_STATISTICS, DlgCtl::GroupBox, "", 250, 120, 90, 60},
    },
    WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | WS_THICKFRAME};

// The language file's section of this dialog: title and font first, then
// one row per control, each keyed by the control id's own name.
#define ROW(id) _res_def{id, "IDD_CIS_FOCUS", #id}
// OnInitDialog takes the first two rows by index, title as 0 and font as 1, and treats everything
// from index 2 on as a control. A row put in front of them would shift both.
const _res_def CDlgCisFocus::kTexts[] = {
    _res_def{0, "IDD_CIS_FOCUS", "ID_TITLE"},
    _res_def{0, "IDD_CIS_FOCUS", "ID_FONT"},
    ROW(IDC_STATIC_LEVEL_100), ROW(IDC_STATIC_LEVEL_50), ROW(IDC_STATIC_LEVEL_0), ROW(IDC_STATIC_FOCUS_DISP),
    ROW(IDC_SCROLLBAR_RANGE), ROW(IDC_STATIC_DISPLAY), ROW(IDC_RADIO_FULL_DISP), ROW(IDC_RADIO_PARTIAL_DISP),
    ROW(IDC_STATIC_PIXELS_TITLE), ROW(IDC_STATIC_PIXELS), ROW(IDC_STATIC_RANGE_START), ROW(IDC_EDIT_RANGE_START),
    ROW(IDC_SPIN_RANGE_START), ROW(IDC_STATIC_RANGE_END), ROW(IDC_EDIT_RANGE_END), ROW(IDC_SPIN_RANGE_END),
    ROW(IDC_BUTTON_RANGE_TO_START), ROW(IDC_BUTTON_RANGE_TO_MIDDLE), ROW(IDC_BUTTON_RANGE_TO_END),
    ROW(IDC_BUTTON_FOCUS_START), ROW(IDC_BUTTON_FOCUS_STOP), ROW(IDC_STATIC_SIDE), ROW(IDC_RADIO_FRONT),
    ROW(IDC_RADIO_BACK), ROW(IDC_CHECK_LINE_R), ROW(IDC_CHECK_LINE_G), ROW(IDC_CHECK_LINE_B),
    ROW(IDC_CHECK_SHADING_REVICE), ROW(IDC_STATIC_GAIN), ROW(IDC_EDIT_GAIN), ROW(IDC_SPIN_GAIN),
    ROW(IDC_STATIC_RESOLUTION), ROW(IDC_RADIO_300DPI), ROW(IDC_RADIO_600DPI), ROW(IDC_STATIC_COLOR_MODE),
    ROW(IDC_RADIO_COLOR), ROW(IDC_RADIO_GRAY), ROW(IDC_STATIC_OFFSET), ROW(IDC_EDIT_OFFSET), ROW(IDC_SPIN_OFFSET),
    ROW(IDC_STATIC_BACKGROUND), ROW(IDC_RADIO_BACK_BLACK), ROW(IDC_RADIO_BACK_WHITE),
    ROW(IDC_RADIO_BACK_WHITE_LEVEL), ROW(IDC_STATIC_PAPER_SOURCE), ROW(IDC_RADIO_ADF), ROW(IDC_RADIO_FLATBED),
    ROW(IDC_BUTTON_FOCUS_SAVE), ROW(IDCANCEL), ROW(IDC_STATIC_LINE_CYCLE), ROW(IDC_EDIT_LINE_CYCLE),
    ROW(IDC_STATIC_TEST_RANGE_GROUP), ROW(IDC_RADIO_RANGE_EFFECTIVE), ROW(IDC_RADIO_RANGE_POSSIBLE),
    ROW(IDC_STATIC_TEST_RANGE), ROW(IDC_STATIC_REVICE_VIEW), ROW(IDC_RADIO_REVICE_STANDARD),
    ROW(IDC_RADIO_REVICE_WHITE), ROW(IDC_RADIO_REVICE_BLACK), ROW(IDC_STATIC_MEASURE_MODE),
    ROW(IDC_RADIO_MEASURE_WHITE), ROW(IDC_RADIO_MEASURE_MTF), ROW(IDC_RADIO_MEASURE_VMDK),
    ROW(IDC_RADIO_MEASURE_OSTRA), ROW(IDC_BUTTON_REVICE), ROW(IDC_BUTTON_REVICE_ALL_CLEAR), ROW(IDC_STATIC_MTF),
    ROW(IDC_STATIC_STATISTICS),
};
#undef ROW
// Counted here, beneath the table, because std::size needs the complete array.
const int CDlgCisFocus::kTextCount = static_cast<int>(std::size(kTexts));

// The radios of a group share one handler, which finds out the new choice through UpdateData
// instead of from the control clicked. EN_CHANGE also fires when the program itself sets an edit's
// text: the range handler shuts that out with m_bSettingRange, while the gain spin depends on it
// to get its value stored.
const MessageMap<CDlgCisFocus> CDlgCisFocus::kMessages = {
    ON_BN_CLICKED(IDC_BUTTON_FOCUS_START, &CDlgCisFocus::OnButtonStart),
    ON_BN_CLICKED(IDC_BUTTON_FOCUS_STOP, &CDlgCisFocus::OnButtonStop),
    ON_BN_CLICKED(IDC_BUTTON_FOCUS_SAVE, &CDlgCisFocus::OnButtonSave),
    ON_BN_CLICKED(IDC_RADIO_FRONT, &CDlgCisFocus::OnRadioSide),
    ON_BN_CLICKED(IDC_RADIO_BACK, &CDlgCisFocus::OnRadioSide),
    ON_BN_CLICKED(IDC_RADIO_COLOR, &CDlgCisFocus::OnRadioColorMode),
    ON_BN_CLICKED(IDC_RADIO_GRAY, &CDlgCisFocus::OnRadioColorMode),
    ON_BN_CLICKED(IDC_RADIO_300DPI, &CDlgCisFocus::OnRadioResolution),
    ON_BN_CLICKED(IDC_RADIO_600DPI, &CDlgCisFocus::OnRadioResolution),
    ON_BN_CLICKED(IDC_RADIO_ADF, &CDlgCisFocus::OnRadioPaperSource),
    ON_BN_CLICKED(IDC_RADIO_FLATBED, &CDlgCisFocus::OnRadioPaperSource),
    ON_BN_CLICKED(IDC_RADIO_BACK_BLACK, &CDlgCisFocus::OnRadioBackground),
    ON_BN_CLICKED(IDC_RADIO_BACK_WHITE, &CDlgCisFocus::OnRadioBackground),
    ON_BN_CLICKED(IDC_RADIO_BACK_WHITE_LEVEL, &CDlgCisFocus::OnRadioBackground),
    ON_EN_CHANGE(IDC_EDIT_GAIN, &CDlgCisFocus::OnChangeGain),
    ON_NOTIFY(UDN_DELTAPOS, IDC_SPIN_GAIN, &CDlgCisFocus::OnDeltaposGain),
    ON_NOTIFY(UDN_DELTAPOS, IDC_SPIN_RANGE_START, &CDlgCisFocus::OnDeltaposStart),
    ON_NOTIFY(UDN_DELTAPOS, IDC_SPIN_RANGE_END, &CDlgCisFocus::OnDeltaposEnd),
    ON_EN_CHANGE(IDC_EDIT_RANGE_START, &CDlgCisFocus::OnChangeRangeEdit),
    ON_EN_CHANGE(IDC_EDIT_RANGE_END, &CDlgCisFocus::OnChangeRangeEdit),
    ON_EN_KILLFOCUS(IDC_EDIT_RANGE_START, &CDlgCisFocus::OnKillfocusRangeEdit),
    ON_EN_KILLFOCUS(IDC_EDIT_RANGE_END, &CDlgCisFocus::OnKillfocusRangeEdit),
    ON_BN_CLICKED(IDC_RADIO_FULL_DISP, &CDlgCisFocus::OnRadioDispMode),
    ON_BN_CLICKED(IDC_RADIO_PARTIAL_DISP, &CDlgCisFocus::OnRadioDispMode),
    ON_BN_CLICKED(IDC_BUTTON_RANGE_TO_START, &CDlgCisFocus::OnButtonRangeToStart),
    ON_BN_CLICKED(IDC_BUTTON_RANGE_TO_MIDDLE, &CDlgCisFocus::OnButtonRangeToMiddle),
    ON_BN_CLICKED(IDC_BUTTON_RANGE_TO_END, &CDlgCisFocus::OnButtonRangeToEnd),
    ON_BN_CLICKED(IDC_CHECK_LINE_R, &CDlgCisFocus::OnCheckLines),
    ON_BN_CLICKED(IDC_CHECK_LINE_G, &CDlgCisFocus::OnCheckLines),
    ON_BN_CLICKED(IDC_CHECK_LINE_B, &CDlgCisFocus::OnCheckLines),
    ON_BN_CLICKED(IDC_CHECK_SHADING_REVICE, &CDlgCisFocus::OnCheckShadingRevice),
};
const MessageMapBase* CDlgCisFocus::GetMessageMap() const { return &kMessages; }

// The point lists get their full size once. The width override, the lengths in BasePixels and the
// length taken from a data file are each bounded by the same kMaxPixels or copied under that
// bound.
CDlgCisFocus::CDlgCisFocus(CWnd* parent) : CDialog(kTemplate, parent), m_gone(*this, {kMeasureTimerId}) {
    for (auto& points : m_points) points.assign(kMaxPixels, POINT{0, 0});
}

// A dialog destroyed without its window's OnDestroy (never shown) holds
// nothing: the measurement and the reservation live only while it is open.
CDlgCisFocus::~CDlgCisFocus() = default;

// ---------------------------------------------------------------- helpers

CScannerInfo* CDlgCisFocus::Scanner() const {
    // The line profiles' scanner comes first, the focus profiles' second. The result is null when
    // neither object brings one, so callers that send commands test it before they use the adapter
    // and target ids.
    if (m_pLineProfiles && m_pLineProfiles->m_pInfo) return m_pLineProfiles->m_pInfo;
    if (m_pFocusProfiles) return m_pFocusProfiles->m_pInfo;
    return nullptr;
}

// Code 0 stands for no scanner. It is in none of the model sets, so group tests fail for it and
// the defaults apply.
BYTE CDlgCisFocus::Model() const {
    const CScannerInfo* info = Scanner();
    return info ? info->modelCode : 0;
}

std::string CDlgCisFocus::DorvikPath() const { return ModuleDirText(TRUE) + "Dorvik.ini"; }

// Shows and enables together, because a control that is hidden but still enabled can answer its
// access key. An id without a control is passed over.
void CDlgCisFocus::ShowControl(UINT id, BOOL show) {
    if (CWnd* control = GetDlgItem(static_cast<int>(id))) {
        control->ShowWindow(show ? SW_SHOW : SW_HIDE);
        control->EnableWindow(show);
    }
}

void CDlgCisFocus::EnableControl(UINT id, BOOL enable) {
    if (CWnd* control = GetDlgItem(static_cast<int>(id))) control->EnableWindow(enable);
}

void CDlgCisFocus::HideAndDisable(std::initializer_list<UINT> ids) {
    for (UINT id : ids) ShowControl(id, FALSE);
}

// Halves the length for the L group at 300 dpi: model 42 gives 5184 at 600 dpi and 2592 at 300.
// The M group keeps its 7488 whatever m_nResolution holds.
int CDlgCisFocus::ModelPixels() const {
    const int code = Model();
    int pixels = BasePixels(code, m_bFocusMode);
    if (kGroupL.Contains(code) && m_nResolution == 0) pixels /= 2;
    return pixels;
}

// Maps the chosen side, resolution and paper source to an index in m_gainLevel. The flatbed test
// comes first because 62 to 66 are in kPathGainSides as well: model 63 on the flatbed at 600 dpi
// uses slot 5 for either side, while on the ADF its back at 600 dpi uses slot 3. Models without
// path gains use slot 0 for the front and 1 for the back.
int CDlgCisFocus::GainSlot() const {
    const int code = Model();
    const bool back = m_nSide != 0;
    if (k62To66.Contains(code) && m_nPaperSource == 1) return m_nResolution == 0 ? 4 : 5;
    if (kPathGainSides.Contains(code)) {
        if (m_nResolution == 0) return back ? 1 : 0;
        return back ? 3 : 2;
    }
    return back ? 1 : 0;
}

// Tells OnChangeGain whether a typed gain belongs to the one slot on view or to both sides at
// once.
bool CDlgCisFocus::GainPerPath() const {
    const int code = Model();
    return kPathGainSides.Contains(code) || k62To66.Contains(code);
}

// Changes just the member; the caller has to follow with UpdateData(FALSE) before the field shows
// the new slot's gain.
void CDlgCisFocus::ChooseSideGain() { m_nGain = m_gainLevel[GainSlot()]; }

void CDlgCisFocus::ClearLines() {
    for (auto& line : m_line) line.fill(0);
}

// The Close button and the title bar's close command are two separate ways out, so both are
// switched. OnCancel tests m_bRunning besides, for Escape.
void CDlgCisFocus::SetCloseEnabled(BOOL enable) {
    EnableControl(IDCANCEL, enable);
    if (CMenu* menu = GetSystemMenu(FALSE))
        menu->EnableMenuItem(SC_CLOSE, MF_BYCOMMAND | (enable ? MF_ENABLED : MF_GRAYED));
}

BOOL CDlgCisFocus::SelectLineMode(BYTE parameter, BOOL skip, int optionA, int optionB, int lineKind,
                                  BOOL alternate) {
    if (!m_pLineProfiles) return FALSE;
    // The mode is noted before the command goes out, so that STOP can end it even when the
    // selection itself fails halfway. Outside a run the noted mode stays as it is.
    if (m_bRunning) m_nRunLineMode = m_pLineProfiles->LineModeFor(skip, lineKind, alternate);
    return m_pLineProfiles->SelectLineMode(m_bRunning, parameter, skip, optionA, optionB, lineKind, alternate);
}

// The whole 12-byte page goes out, including bytes this view does not set, so a block is built on
// m_gainPage. Without a page read beforehand the write is refused here and sends nothing.
BOOL CDlgCisFocus::WriteGainBlock(const BYTE (&block)[12]) {
    const CScannerInfo* info = Scanner();
    if (!info || !m_bGainPageRead) return FALSE;
    return WriteGainLevels(info->hostAdapterId, info->targetId, block) ? TRUE : FALSE;
}

// The A group reads its gains in both modes, the other listed models in image mode alone. An L
// model in focus mode therefore answers false here although WritesGains answers true, and START
// fetches the bare page for it.
bool CDlgCisFocus::ReadsGains() const {
    const int code = Model();
    if (k37To39.Contains(code) || k33And34.Contains(code)) return true;
    return !m_bFocusMode && (k22And23.Contains(code) || kGainReadPair.Contains(code) || kGainReadPaths.Contains(code));
}

// Has to agree with the branches of StartFocusMeasure that call setGains, since it decides whether
// START makes sure of a gain page first. 84 and 85 are taken out before the kGroupL test because
// they belong to that group but get no gain block.
bool CDlgCisFocus::WritesGains() const {
    const int code = Model();
    if (kGroupA.Contains(code)) return true;
    if (k22And23.Contains(code) || kFImageGain.Contains(code)) return !m_bFocusMode;
    if (k84And85.Contains(code)) return false;
    return kGroupL.Contains(code) || kGroupM.Contains(code);
}

// The reply goes into a local page and replaces m_gainPage after it has passed the check, so a
// failed or garbled read leaves the earlier state alone. Its callers reach it before the first
// gain write of the dialog, which makes m_gainPage the page as it was found, the one OnDestroy
// restores.
BOOL CDlgCisFocus::ReadGainPage() {
    const CScannerInfo* info = Scanner();
    BYTE page[12] = {};
    if (!info || !ReadGainLevels(info->hostAdapterId, info->targetId, page)) return FALSE;
    if (GainPageGarbled(page, sizeof page)) {
        MessageBox(AppIni().LoadStringEX(IDS_FOCUS_REPLY_UNUSABLE), {}, MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
    }
    std::copy(std::begin(page), std::end(page), m_gainPage);
    m_bGainPageRead = 1;
    return TRUE;
}

BOOL CDlgCisFocus::ReadGains() {
    if (!ReadGainPage()) return FALSE;
    const BYTE* b = m_gainPage;
    const int code = Model();
    // Even bytes count for the first slot and odd bytes for the second, and each slot gets the
    // smallest of its three. A page starting 40, 50, 42, 48, 38, 52 gives 38 and 48, and the field
    // takes 38.
    auto minimumPairs = [&]() {
        m_gainLevel[0] = std::min({b[0], b[2], b[4]});
        m_gainLevel[1] = std::min({b[1], b[3], b[5]});
        m_nGain = m_gainLevel[0];
    };
    if (k37To39.Contains(code)) {
        minimumPairs();
    } else if (k22And23.Contains(code)) {
        // Each goes back to its own byte at close.
        static constexpr int kOrder[6] = {0, 2, 4, 1, 3, 5};
        // Kept one by one because the slots hold just the minima, and START writes a single gain
        // over all six bytes. The originals could not be worked out from the slots afterwards.
        for (int i = 0; i < 6; ++i) m_nOrigGain[i] = b[kOrder[i]];
        minimumPairs();
    } else if (kGainReadPair.Contains(code)) {
        // Byte 4 belongs to the second slot here, as it does in kPathGainBytes; byte 1 is not the
        // back's on these models.
        m_gainLevel[0] = b[0];
        m_gainLevel[1] = b[4];
        m_nGain = b[0];
    } else if (kGainReadPaths.Contains(code)) {
        // Fills all six slots, so that switching side, resolution or paper source later needs no
        // further read. The six page bytes not in the table are kept in m_gainPage alone.
        for (const auto& [slot, at] : kPathGainBytes) m_gainLevel[slot] = b[at];
        m_nGain = b[0];
    } else if (k33And34.Contains(code)) {
        m_gainLevel[0] = std::min({b[0], b[2], b[4], b[6], b[8], b[10]});
        m_gainLevel[1] = std::min({b[1], b[3], b[5], b[7], b[9], b[11]});
        m_nGain = m_gainLevel[0];
    }
    // From now on the field may show a gain. m_nGain has been left on slot 0, so a caller that
    // shows another side or path has to call ChooseSideGain, as START does.
    m_bGainsRead = 1;
    return TRUE;
}

// The value goes out times ten: a line cycle of 150, the lowest DoDataExchange accepts, is sent as
// 1500, and the highest, 2000, as 20000. A send that fails skips the reply, and neither outcome is
// reported to START.
void CDlgCisFocus::SendLineCycle() {
    const CScannerInfo* info = Scanner();
    if (!info) return;
    char text[64];
    std::snprintf(text, sizeof text, "linecycle %d\r", m_nLineCycle * 10);
    if (!SendFirmwareCommand(info->hostAdapterId, info->targetId, text)) return;
    BYTE reply[256] = {};
    DWORD length = sizeof reply;
    ReadFirmwareReply(info->hostAdapterId, info->targetId, reply, &length);  // not evaluated
}

// ---------------------------------------------------------------- start-up

BOOL CDlgCisFocus::OnInitDialog() {
    // Builds the dialog in a fixed order: texts, then hiding the model-dependent controls, showing
    // those the model uses, reading the gains, taking the layout snapshot and loading the last
    // data file. m_bReady is set near the end, so handlers that test it stay out until the range,
    // spins and layout have their values.
    CDialog::OnInitDialog();
    CResIni& ini = AppIni();
    const int fontFlag = ini.GetDlgFont(kTexts[1], &m_font);
    ini.SetDlgMain(kTexts[0], &m_font, fontFlag, this);
    for (int i = 2; i < kTextCount; ++i) ini.SetDlgCtrl(kTexts[i], &m_font, fontFlag, this);

    const int code = Model();
    CScannerInfo* info = Scanner();

    HideAndDisable({IDC_EDIT_LINE_CYCLE, IDC_STATIC_LINE_CYCLE, IDC_STATIC_PAPER_SOURCE, IDC_RADIO_ADF,
                    IDC_RADIO_FLATBED, IDC_STATIC_TEST_RANGE_GROUP, IDC_RADIO_RANGE_EFFECTIVE,
                    IDC_RADIO_RANGE_POSSIBLE, IDC_STATIC_TEST_RANGE});
    static constexpr ModelCodeSet kFocusTitleForCisFocus{22, 23, 33, 34, {37, 43}};
    static constexpr ModelCodeSet kFocusTitleForImageSensor{{40, 43}, {45, 85}};
    // A model outside the matching set in focus mode keeps the caption the language file gave
    // above; in image mode one of the two captions is set for any model.
    if (m_bFocusMode) {
        if (kFocusTitleForCisFocus.Contains(code)) SetWindowText(ini.LoadStringEX(IDS_FOCUS_TITLE));
    } else {
        SetWindowText(ini.LoadStringEX(kFocusTitleForImageSensor.Contains(code) ? IDS_FOCUS_TITLE
                                                                                : IDS_IMAGE_SENSOR_OUT));
    }
    HideAndDisable({IDC_RADIO_300DPI, IDC_RADIO_600DPI, IDC_STATIC_RESOLUTION, IDC_RADIO_COLOR, IDC_RADIO_GRAY,
                    IDC_STATIC_COLOR_MODE, IDC_STATIC_OFFSET, IDC_EDIT_OFFSET, IDC_SPIN_OFFSET,
                    IDC_STATIC_BACKGROUND, IDC_RADIO_BACK_BLACK, IDC_RADIO_BACK_WHITE});
    if (code == 38) HideAndDisable({IDC_RADIO_FRONT, IDC_RADIO_BACK, IDC_STATIC_SIDE});

    if (m_bEdgeMarkers && (kGroupL.Contains(code) || kGroupM.Contains(code) || kGroupF.Contains(code) ||
                           k37To39.Contains(code))) {
        m_adjust.m_pInfo = info;
        // Called for its effect: it notes whether the failed read was due to a scanner that is
        // gone. Found is asked further down, before the gains are read and before START is left
        // enabled.
        if (!m_adjust.Read()) m_gone.Gone();
    }

    DebugSettings settings{};
    settings.ReadDebugSettings();
    // Capped because it becomes the line length and so the number of points copied. Zero or less
    // means no override, and the model's own length applies.
    m_nWidthOverride = std::min(settings.CISFocusWidth, kMaxPixels);
    m_bShipment = settings.Shipment ? TRUE : FALSE;
    HideAndDisable({IDC_CHECK_LINE_R, IDC_CHECK_LINE_G, IDC_CHECK_LINE_B, IDC_CHECK_SHADING_REVICE,
                    IDC_RADIO_BACK_WHITE_LEVEL, IDC_STATIC_GAIN, IDC_EDIT_GAIN, IDC_SPIN_GAIN});

    // The controls of the model; the check boxes R, G and B where they are used.
    auto showGain = [this](BOOL show) {
        for (UINT id : {IDC_STATIC_GAIN, IDC_EDIT_GAIN, IDC_SPIN_GAIN}) ShowControl(id, show);
    };
    // Shows all three boxes and ticks R and G; the arguments decide the tick of B alone. Either
    // argument true ticks it.
    auto showLines = [this](BOOL blue, BOOL all) {
        for (UINT id : {IDC_CHECK_LINE_R, IDC_CHECK_LINE_G, IDC_CHECK_LINE_B}) ShowControl(id, TRUE);
        m_bShowR = 1;
        m_bShowG = 1;
        m_bShowB = all ? 1 : (blue ? 1 : 0);
    };
    // An F model in focus mode matches none of these branches, as the groups do not overlap, so
    // its line boxes, gain and shading controls stay hidden.
    if (kGroupF.Contains(code) && !m_bFocusMode) {
        showLines(m_bEdgeMarkers, FALSE);
        showGain(TRUE);
        ShowControl(IDC_CHECK_SHADING_REVICE, TRUE);
    } else if (kGroupA.Contains(code)) {
        showLines(m_bEdgeMarkers, FALSE);
        showGain(TRUE);
    } else if (kGroupM.Contains(code)) {
        showLines(TRUE, TRUE);
        showGain(TRUE);
        ShowControl(IDC_CHECK_SHADING_REVICE, TRUE);
    } else if (kGroupL.Contains(code)) {
        for (UINT id : {IDC_STATIC_RESOLUTION, IDC_RADIO_300DPI, IDC_RADIO_600DPI}) ShowControl(id, TRUE);
        // B starts unticked just without edge markers: on 40 to 43 whatever the shipment setting
        // says, on 45 and 46 when that setting is on. With markers, or on another L model, it
        // starts ticked.
        const bool blueOff = !m_bEdgeMarkers && (kBlueOffWithoutMarkers.Contains(code) ||
                                                 (kBlueOffWithShipment.Contains(code) && m_bShipment));
        showLines(blueOff ? FALSE : TRUE, FALSE);
        showGain(k84And85.Contains(code) ? FALSE : TRUE);
        if (!m_bFocusMode) ShowControl(IDC_CHECK_SHADING_REVICE, TRUE);
        if (k42And43.Contains(code)) {
            for (UINT id : {IDC_STATIC_COLOR_MODE, IDC_RADIO_COLOR, IDC_RADIO_GRAY, IDC_STATIC_OFFSET,
                            IDC_EDIT_OFFSET, IDC_SPIN_OFFSET})
                ShowControl(id, TRUE);
        }
        if (kBackgroundModels.Contains(code)) {
            for (UINT id : {IDC_STATIC_BACKGROUND, IDC_RADIO_BACK_BLACK, IDC_RADIO_BACK_WHITE}) ShowControl(id, TRUE);
            if (k84And85.Contains(code)) ShowControl(IDC_RADIO_BACK_WHITE_LEVEL, TRUE);
        }
        if (k62To66.Contains(code)) {
            for (UINT id : {IDC_STATIC_PAPER_SOURCE, IDC_RADIO_ADF, IDC_RADIO_FLATBED}) ShowControl(id, TRUE);
        }
    }
    // The background box fits the radios it shows.
    if (CWnd* box = GetDlgItem(IDC_STATIC_BACKGROUND)) {
        CRect boxRect;
        box->GetWindowRect(&boxRect);
        ScreenToClient(&boxRect);
        // 84 and 85 have a third radio under the first two, so the box grows downwards; elsewhere
        // its right edge ends 20 pixels past the White radio. This has to happen before the
        // snapshot below, or the first resize would move the box back to its template size.
        if (k84And85.Contains(code)) {
            boxRect.bottom += 40;
        } else if (CWnd* white = GetDlgItem(IDC_RADIO_BACK_WHITE)) {
            CRect whiteRect;
            white->GetWindowRect(&whiteRect);
            ScreenToClient(&whiteRect);
            boxRect.right = whiteRect.right + 20;
        }
        box->MoveWindow(&boxRect);
    }

    HideAndDisable({IDC_STATIC_STATISTICS, IDC_STATIC_MEASURE_MODE, IDC_RADIO_MEASURE_WHITE, IDC_RADIO_MEASURE_MTF,
                    IDC_RADIO_MEASURE_VMDK, IDC_RADIO_MEASURE_OSTRA, IDC_STATIC_REVICE_VIEW,
                    IDC_RADIO_REVICE_STANDARD, IDC_RADIO_REVICE_WHITE, IDC_RADIO_REVICE_BLACK, IDC_BUTTON_REVICE,
                    IDC_BUTTON_REVICE_ALL_CLEAR, IDC_STATIC_MTF});

    // The line length and the displayed range from the last session.
    m_nPixels = m_nWidthOverride > 0 ? m_nWidthOverride : ModelPixels();
    const std::string dorvik = DorvikPath();
    m_nRangeStart = static_cast<int>(GetPrivateProfileIntA("Setup", "CISFocusStart", 1, dorvik.c_str()));
    m_nRangeEnd = static_cast<int>(GetPrivateProfileIntA("Setup", "CISFocusEnd", m_nPixels, dorvik.c_str()));
    m_nDispMode = GetPrivateProfileIntA("Setup", "CISFocusDispMode", 0, dorvik.c_str()) ? 1 : 0;
    // The stored range may come from a model or resolution with a longer line. With 2592 pixels
    // now, a stored 100 to 5184 becomes 100 to 2592, and a stored start of 3000 falls back to 1. A
    // pair that still runs backwards is replaced by the whole line.
    if (m_nRangeStart < 1 || m_nRangeStart > m_nPixels) m_nRangeStart = 1;
    if (m_nRangeEnd < 1 || m_nRangeEnd > m_nPixels) m_nRangeEnd = m_nPixels;
    if (m_nRangeEnd < m_nRangeStart) {
        m_nRangeStart = 1;
        m_nRangeEnd = m_nPixels;
    }

    // The gains the scanner holds; 33 and 34 go no further without them.
    if (ReadsGains() && !m_gone.Found() && !ReadGains()) {
        if (m_gone.Gone()) EnableControl(IDC_BUTTON_FOCUS_START, FALSE);
        if (k33And34.Contains(code)) return TRUE;
    }

    const int line1Default = kLine1At45.Contains(code) ? 45 : kGroupF.Contains(code) ? 35 : 60;
    const int line2Default = kLine1At45.Contains(code) ? 5 : kGroupF.Contains(code) ? 15 : 10;
    m_nLine1Percent = static_cast<int>(GetPrivateProfileIntA("Debug", "CISFocusLine1", line1Default, dorvik.c_str()));
    m_nLine2Percent = static_cast<int>(GetPrivateProfileIntA("Debug", "CISFocusLine2", line2Default, dorvik.c_str()));
    m_nTimerMs = static_cast<int>(GetPrivateProfileIntA("Debug", "CISFocusTimer", 100, dorvik.c_str()));
    m_bTimerSave = GetPrivateProfileIntA("Debug", "CISFocusTimerSave", 0, dorvik.c_str()) ? TRUE : FALSE;
    // On by default. It makes START switch on the shading-correction mode for 37 to 39, and lets
    // STOP switch that mode off for the models of kAllPixStop.
    m_bAllPix = GetPrivateProfileIntA("Debug", "CISFocusAllPix", 1, dorvik.c_str()) ? TRUE : FALSE;
    // A timer of 0 ms (or a negative value) would read the scanner without a pause.
    if (m_nTimerMs < 1) m_nTimerMs = 1;
    // The 32-bit range calls are needed for the offset: 65535 is beyond the 32767 that the 16-bit
    // range message can carry.
    m_spinStart.SetRange32(1, m_nPixels);
    m_spinEnd.SetRange32(1, m_nPixels);
    m_spinOffset.SetRange32(0, 65535);
    m_spinGain.SetRange32(0, 255);

    // Snapshot of the sizes at opening, hidden controls included, in client coordinates. OnSize
    // works out each position from it and not from the last one, so rounding does not add up over
    // many resizes. The window size becomes the smallest the user can drag to.
    CRect client;
    GetClientRect(&client);
    CRect window;
    GetWindowRect(&window);
    m_layout.clientWidth = client.Width();
    m_layout.clientHeight = client.Height();
    m_layout.windowWidth = window.Width();
    m_layout.windowHeight = window.Height();
    m_layout.controls.clear();
    for (const DialogControl& row : kTemplate.controls) {
        if (CWnd* control = GetDlgItem(static_cast<int>(row.id))) {
            CRect rect;
            control->GetWindowRect(&rect);
            ScreenToClient(&rect);
            m_layout.controls.emplace_back(row.id, rect);
        }
    }
    EnableControl(IDC_BUTTON_FOCUS_STOP, FALSE);
    // Nothing starts on a scanner gone.
    if (m_gone.Found()) EnableControl(IDC_BUTTON_FOCUS_START, FALSE);
    m_bRunning = 0;
    // Has to be set before UpdateRangeControls below, because the scroll bar update returns at
    // once while it is 0.
    m_bReady = 1;
    ClearLines();

    m_strDataFile.clear();
    char file[1024] = {};
    GetPrivateProfileStringA("Setup", m_bFocusMode ? "CISFocusDataFile" : "IMGSensorOutFile", "", file, sizeof file,
                             dorvik.c_str());
    m_strDataFile = file;
    // Runs after ClearLines, so that the loaded lines survive, and before UpdateData, so that the
    // controls show the file's settings. Colour mode and shading from the file are kept on 42 and
    // 43 alone; other models go back to 0 for both.
    if (!m_strDataFile.empty() && LoadReviceData(m_strDataFile) && !k42And43.Contains(code)) {
        m_nColorMode = 0;
        m_bShadingRevice = 0;
    }

    UpdateData(FALSE);
    UpdateRangeControls();
    return TRUE;
}

void CDlgCisFocus::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    CResIni& ini = AppIni();
    DDX_Control(dx, IDC_SPIN_GAIN, m_spinGain);
    DDX_Control(dx, IDC_SPIN_RANGE_END, m_spinEnd);
    DDX_Control(dx, IDC_SPIN_RANGE_START, m_spinStart);
    DDX_Control(dx, IDC_SPIN_OFFSET, m_spinOffset);
    ini.DDX_Radio(dx, IDC_RADIO_FULL_DISP, m_nDispMode);
    ini.DDX_Radio(dx, IDC_RADIO_FRONT, m_nSide);
    ini.DDX_Radio(dx, IDC_RADIO_REVICE_STANDARD, m_nReviceView);
    ini.DDX_Radio(dx, IDC_RADIO_MEASURE_WHITE, m_nMeasureMode);
    ini.DDX_Radio(dx, IDC_RADIO_COLOR, m_nColorMode);
    ini.DDX_Radio(dx, IDC_RADIO_BACK_BLACK, m_nBackground);
    ini.DDX_Radio(dx, IDC_RADIO_300DPI, m_nResolution);
    ini.DDX_Radio(dx, IDC_RADIO_ADF, m_nPaperSource);
    ini.DDX_Radio(dx, IDC_RADIO_RANGE_EFFECTIVE, m_nTestRange);
    ini.DDX_Check(dx, IDC_CHECK_LINE_B, m_bShowB);
    ini.DDX_Check(dx, IDC_CHECK_LINE_G, m_bShowG);
    ini.DDX_Check(dx, IDC_CHECK_LINE_R, m_bShowR);
    ini.DDX_Check(dx, IDC_CHECK_SHADING_REVICE, m_bShadingRevice);
    // Until the scanner's gains are read the field shows none (m_nGain's
    // first value is no gain of the scanner's), unless one was typed for
    // its side and path; left empty, it sets none.
    const bool gainUnread = ReadsGains() && !m_bGainsRead && !m_gainTyped[GainSlot()];
    std::string gainText;
    if (dx->m_bSaveAndValidate) GetDlgItemText(IDC_EDIT_GAIN, gainText);
    // Three cases: an unread gain is shown as an empty field; an empty field read back while the
    // gains are unread leaves m_nGain untouched and skips the range check; otherwise the number is
    // exchanged and held to 0 to 255, the range of one byte in the gain block.
    if (gainUnread && !dx->m_bSaveAndValidate) {
        SetDlgItemText(IDC_EDIT_GAIN, "");
    } else if (!gainUnread || !gainText.empty()) {
        ini.DDX_Text(dx, IDC_EDIT_GAIN, m_nGain);
        ini.DDV_MinMaxUInt(dx, m_nGain, 0, 255);
    }
    ini.DDX_Text(dx, IDC_EDIT_LINE_CYCLE, m_nLineCycle);
    ini.DDV_MinMaxInt(dx, m_nLineCycle, 150, 2000);
    ini.DDX_Text(dx, IDC_EDIT_OFFSET, m_nOffset);
    ini.DDV_MinMaxUInt(dx, m_nOffset, 0, 65535);
}

// ---------------------------------------------------------------- the measurement

void CDlgCisFocus::ReleaseReservation() {
    CScannerInfo* info = Scanner();
    // Clears the flag with the release, so a second call does nothing. OnCancel and OnDestroy both
    // call it on the way out.
    if (m_bReserved && info) {
        ReleaseScanner(info->hostAdapterId, info->targetId);
        m_bReserved = 0;
    }
}

// The way out of START while m_bRunning is still 0, when neither line mode nor gains have been
// sent. Once m_bRunning is set, a failure has to leave through StopFocusMeasure instead, because
// then there is something to undo.
void CDlgCisFocus::StartEnded() {
    if (m_gone.Gone()) EnableControl(IDC_BUTTON_FOCUS_START, FALSE);
    EndDeviceSession();
    ReleaseReservation();
}

void CDlgCisFocus::StartFocusMeasure() {
    CScannerInfo* info = Scanner();
    // The m_bRunning test also covers a restart from the paper source or background radios: if
    // their STOP was refused, the run is still marked as running and this second START does
    // nothing.
    if (!info || m_bRunning || m_gone.Found()) return;
    const int code = Model();
    const BYTE host = info->hostAdapterId;
    const BYTE target = info->targetId;

    if (!m_bReserved) {
        if (!ReserveScanner(info)) return StartEnded();
        m_bReserved = 1;
    }
    if (!PromptScannerBusy(host, target, WaitScannerReady(host, target, 5, 1000), 0)) return StartEnded();
    if (k33And34.Contains(code)) info->EnterMaintenanceMode();
    if (k37To39.Contains(code)) {
        // The mode writes are quiet: a scanner the first found gone is sent
        // nothing more.
        SetOperationMode(host, target, 5, 1, 0, 0, 0);
        if (CmdScannerGone()) return StartEnded();
        SetOperationMode(host, target, 5, 0, 0, 0, 0);
        if (CmdScannerGone()) return StartEnded();
    }
    CScannerStatus status(info);
    if (!status.Read(FALSE, FALSE)) {
        return StartEnded();
    }
    if (status.scannerState == 1 || status.scannerState == 2) {
        MessageBox(AppIni().LoadStringEX(IDS_ERR_ScanBusy));
        return StartEnded();
    }
    // The fields are read and range-checked before timers, gains or line mode are touched, so a
    // value out of range ends START without anything for STOP to restore.
    if (!UpdateData(TRUE)) {
        return StartEnded();
    }
    // START's gain block carries the gains the view read as it opened (the
    // field's, and on some models the sides, resolutions and paths not
    // shown; on 22 and 23 those Close puts back). Where they could not be
    // read then, they are read now, or nothing starts: the field's first
    // text stands for no gain of the scanner's and is never written. Each
    // slot gets the gain typed for it, else the scanner's, and the field
    // shows the one of its side and path.
    if (ReadsGains() && !m_bGainsRead) {
        // ReadGains overwrites all six slots, so the typed values are put aside first. If 80 was
        // typed for slot 0 of a path model and the scanner holds 60 there and 70 in slot 1, the
        // slots end as 80 and 70.
        BYTE set[6];
        std::copy(std::begin(m_gainLevel), std::end(m_gainLevel), set);
        if (!ReadGains()) {
            return StartEnded();
        }
        for (int i = 0; i < 6; ++i) {
            if (m_gainTyped[i]) m_gainLevel[i] = set[i];
        }
        ChooseSideGain();
        UpdateData(FALSE);
    }
    // The gain block goes out over the page as the scanner holds it: where
    // no gains were read as the view opened, the page is read now, or
    // nothing starts.
    if (WritesGains() && !m_bGainPageRead && !ReadGainPage()) {
        return StartEnded();
    }
    const bool lOrM = kGroupL.Contains(code) || kGroupM.Contains(code);
    // STOP repeats this condition when it writes the timers back. The two have to stay alike, or
    // STOP would write timers that START did not save.
    const bool keepsSleep = !k33And34.Contains(code) && !lOrM;
    if (keepsSleep) {
        CSleepTimers timers(info);
        if (!timers.Read()) {
            return StartEnded();
        }
        // STOP writes these back: times the scanner cannot hold are not
        // taken for its own.
        if (!SleepTimesHeld(timers)) {
            MessageBox(AppIni().LoadStringEX(IDS_FOCUS_REPLY_UNUSABLE), {}, MB_OK | MB_ICONEXCLAMATION);
            return StartEnded();
        }
        m_savedSleep = {timers.sleepEnabled, timers.sleepMinutes, timers.powerOffEnabled, timers.powerOffMinutes};
        // Where an earlier STOP could not put them back, the scanner holds
        // the measurement's (sleep off): its own are the ones kept then.
        // Timers written since (by another dialog) are its own from then on.
        std::optional<std::array<int, 4>>& owed = info->focusSleepToPutBack;
        // The comparison recognises what a run leaves behind: sleep off, power-off unchanged. If
        // sleep on, 15 minutes, power-off on, 60 minutes are owed and the scanner reads sleep off
        // with power-off on at 60, it still holds the run's timers, and the owed ones are saved
        // for STOP. If it reads sleep on, somebody has set it since and the debt is dropped.
        if (owed && !(timers.sleepEnabled == 0 && timers.powerOffEnabled == (*owed)[2] &&
                      timers.powerOffMinutes == (*owed)[3]))
            owed.reset();
        if (owed)
            m_savedSleep = {(*owed)[0], static_cast<BYTE>((*owed)[1]), (*owed)[2], static_cast<WORD>((*owed)[3])};
        info->EnterMaintenanceMode();
        // Just the sleep switch changes; the minutes and the power-off values go back as read. The
        // comparison above depends on that.
        timers.sleepEnabled = 0;
        if (!timers.Write()) {
            // Refused, the write has given the scanner back: nothing starts,
            // and the scanner keeps the timers it held.
            if (!ScannerReserved) m_bReserved = 0;
            return StartEnded();
        }
    }

    // Set before the first mode command, because SelectLineMode notes the mode to stop only during
    // a run, and because STOP is what undoes the commands from here on.
    m_bRunning = 1;
    // A START that fails before its line mode is selected still sends the
    // model's plain line-mode stop.
    m_nRunLineMode = m_pLineProfiles ? m_pLineProfiles->LineModeFor(FALSE, 0, FALSE) : 0;
    EnableControl(IDC_BUTTON_FOCUS_STOP, TRUE);
    // The focus moves to STOP before START is disabled. A disabled button that still had the focus
    // would leave the dialog without working keyboard input.
    if (CWnd* stop = GetDlgItem(IDC_BUTTON_FOCUS_STOP)) GotoDlgCtrl(stop);
    EnableControl(IDC_BUTTON_FOCUS_START, FALSE);
    SetCloseEnabled(FALSE);

    // From here every failure goes back to idle through STOP.
    BOOL ok = TRUE;
    // The F group sends the mode either way, with the shading box deciding in image mode. 37 to 39
    // send it only with m_bAllPix, and models outside these groups send nothing and carry on.
    if (kGroupF.Contains(code)) {
        ok = m_bFocusMode ? SetShadingCorrectionModeEx(host, target, 0, 1)
                          : SetShadingCorrectionModeEx(host, target, 1, m_bShadingRevice);
    } else if (k37To39.Contains(code)) {
        if (m_bAllPix) ok = SetShadingCorrectionMode(host, target, 1);
    } else if (lOrM) {
        ok = SetShadingCorrectionModeEx(host, target, 1, m_bShadingRevice);
    }
    if (!ok) return StopFocusMeasure();

    // The VMDK and Ostra test lines switch the line mode with (255, 1) and
    // (0, 1), and some groups set their line cycle for them.
    const bool testLine = m_nMeasureMode == 2 || m_nMeasureMode == 3;
    // Measure mode 2 selects with 255 and mode 3 with 0, both with skip set. Modes 0 and 1 are
    // ordinary lines and leave skip off.
    const BYTE parameter = m_nMeasureMode == 2 ? 255 : 0;
    const BOOL skip = testLine ? TRUE : FALSE;
    // Each gain block is the page as read with the gains the view sets.
    BYTE block[12];
    // Starting from the page as found means a branch has to fill in just the bytes it owns, and
    // the rest go back unchanged.
    std::copy(std::begin(m_gainPage), std::end(m_gainPage), block);
    // The measurement's gains are the run's own: from the first one sent,
    // Close puts the page back as it was found.
    auto setGains = [this, &block] {
        // Set ahead of the write on purpose: a write that is refused may still have reached the
        // scanner, and OnDestroy then puts the page back.
        m_bGainsSet = 1;
        return WriteGainBlock(block);
    };
    auto disable = [this](std::initializer_list<UINT> ids) {
        for (UINT id : ids) EnableControl(id, FALSE);
    };
    if (kGroupA.Contains(code)) {
        disable({IDC_EDIT_GAIN, IDC_SPIN_GAIN});
        if (!SelectLineMode(parameter, skip)) return StopFocusMeasure();
        // The gain in the field goes to both sides alike: 33 and 34 use all 12 bytes, 37 to 39 the
        // first 6, which are the same bytes ReadGains took its minima from.
        const int count = k33And34.Contains(code) ? 12 : 6;
        std::fill(block, block + count, static_cast<BYTE>(m_nGain));
        if (!setGains()) return StopFocusMeasure();
    } else if (k22And23.Contains(code) && !m_bFocusMode) {
        // Here the gains and the line cycle go out before the line mode is selected, unlike in the
        // other branches, which select the mode first. All six bytes get one value, which is why
        // ReadGains kept the originals.
        disable({IDC_EDIT_GAIN, IDC_SPIN_GAIN, IDC_CHECK_SHADING_REVICE});
        std::fill(block, block + 6, static_cast<BYTE>(m_nGain));
        if (!setGains()) return StopFocusMeasure();
        if (testLine) SendLineCycle();
        if (!SelectLineMode(parameter, skip)) return StopFocusMeasure();
    } else if (kPathGains.Contains(code)) {
        if (kBackgroundFixed.Contains(code)) disable({IDC_RADIO_BACK_BLACK, IDC_RADIO_BACK_WHITE});
        // 62 to 66 keep their paper source radios usable during the run, since OnRadioPaperSource
        // restarts the measurement with the new source. The other path models have them disabled.
        if (k62To66.Contains(code)) {
            const BOOL adf = m_nPaperSource == 0;
            EnableControl(IDC_RADIO_300DPI, adf);
            EnableControl(IDC_RADIO_600DPI, adf);
        } else {
            disable({IDC_RADIO_ADF, IDC_RADIO_FLATBED});
        }
        disable({IDC_EDIT_GAIN, IDC_SPIN_GAIN, IDC_RADIO_300DPI, IDC_RADIO_600DPI, IDC_RADIO_COLOR, IDC_RADIO_GRAY});
        // A test line passes just its parameter, skip and the resolution; colour mode, background
        // and paper source reach the scanner for ordinary lines alone.
        const BOOL selected = testLine ? SelectLineMode(parameter, skip, m_nResolution)
                                      : SelectLineMode(0, 0, m_nResolution, m_nColorMode, m_nBackground,
                                                       m_nPaperSource);
        if (!selected) return StopFocusMeasure();
        if (!k84And85.Contains(code)) {
            // Writes all six slots and not just the one on view, so the sides and resolutions not
            // shown keep their own gains.
            for (const auto& [slot, at] : kPathGainBytes) block[at] = m_gainLevel[slot];
            if (!setGains()) return StopFocusMeasure();
        }
        disable({IDC_CHECK_SHADING_REVICE});
    } else if (kGroupL.Contains(code)) {
        if (k42And43.Contains(code)) disable({IDC_EDIT_OFFSET, IDC_SPIN_OFFSET});
        disable({IDC_EDIT_GAIN, IDC_SPIN_GAIN, IDC_RADIO_300DPI, IDC_RADIO_600DPI, IDC_RADIO_COLOR, IDC_RADIO_GRAY});
        const BOOL selected = testLine ? SelectLineMode(parameter, skip, m_nResolution)
                                      : SelectLineMode(0, 0, m_nResolution, m_nColorMode);
        if (!selected) return StopFocusMeasure();
        block[0] = static_cast<BYTE>(m_nGain);
        // 47 to 53 send the second slot, which can differ from the first; the remaining models of
        // this branch send the field's gain for both.
        block[4] = k47To53.Contains(code) ? m_gainLevel[1] : static_cast<BYTE>(m_nGain);
        if (!setGains()) return StopFocusMeasure();
        disable({IDC_CHECK_SHADING_REVICE});
    } else if (kGroupM.Contains(code)) {
        disable({IDC_EDIT_GAIN, IDC_SPIN_GAIN});
        const BOOL selected = testLine ? SelectLineMode(parameter, skip, m_nResolution)
                                      : SelectLineMode(0, 0, m_nResolution, m_nColorMode, m_nBackground);
        if (!selected) return StopFocusMeasure();
        block[0] = m_gainLevel[0];
        block[4] = m_gainLevel[1];
        if (!setGains()) return StopFocusMeasure();
        disable({IDC_CHECK_SHADING_REVICE});
    } else {
        // Takes the models no branch above claimed: the F group apart from 22 and 23 in image
        // mode, and codes outside the groups. Just the kFImageGain models in image mode go on to
        // send gains.
        if (testLine) SendLineCycle();
        if (!SelectLineMode(parameter, skip)) return StopFocusMeasure();
        if (kFImageGain.Contains(code) && !m_bFocusMode) {
            disable({IDC_CHECK_SHADING_REVICE});
            block[0] = static_cast<BYTE>(m_nGain);
            block[4] = static_cast<BYTE>(m_nGain);
            if (!setGains()) return StopFocusMeasure();
        }
    }

    disable({IDC_RADIO_REVICE_STANDARD, IDC_RADIO_REVICE_WHITE, IDC_RADIO_REVICE_BLACK, IDC_RADIO_MEASURE_WHITE,
             IDC_RADIO_MEASURE_MTF, IDC_RADIO_MEASURE_VMDK, IDC_RADIO_MEASURE_OSTRA});
    // The last step, reached when each command before it was accepted, so the first reading meets
    // a fully prepared scanner.
    m_nTimerId = SetTimer(kMeasureTimerId, static_cast<UINT>(m_nTimerMs));
}

void CDlgCisFocus::OnTimer(UINT_PTR id) {
    if (id != kMeasureTimerId) return;
    // The timer is stopped for the length of the reading and set again at the end, so a reading
    // that takes longer than the interval cannot pile up further ones. The interval is thus a
    // pause between readings.
    KillTimer(kMeasureTimerId);
    // A timer message may still arrive after the run has ended; nothing is read for it.
    if (!m_bRunning) return;
    UpdateData(TRUE);
    const int code = Model();

    // Focus profiles serve the F group in focus mode and models outside the F, A, L and M groups;
    // the rest use line profiles. Model 20 changes from one to the other with m_bFocusMode, while
    // model 42 uses line profiles in both modes.
    const bool focusRead = code == 14 || (kGroupF.Contains(code) && m_bFocusMode) ||
                           (!kGroupF.Contains(code) && !kGroupA.Contains(code) && !kGroupL.Contains(code) &&
                            !kGroupM.Contains(code));
    BOOL read = FALSE;
    if (focusRead) {
        read = m_pFocusProfiles ? m_pFocusProfiles->Read() : FALSE;
    } else if (m_pLineProfiles) {
        read = k42And43.Contains(code) ? m_pLineProfiles->Read(m_nColorMode, m_bShadingRevice ? FALSE : TRUE)
                                       : m_pLineProfiles->Read(FALSE, FALSE);
    }
    // A failed read, or a profile object that is not there, ends the run through STOP, so the line
    // mode and the timers are given back as after a click. The last good line stays on the graph,
    // since m_line has not been cleared yet.
    if (!read) {
        StopFocusMeasure();
        return;
    }

    ClearLines();
    const size_t count = static_cast<size_t>(std::clamp(m_nPixels, 0, kMaxPixels));
    if (focusRead) {
        // Just the first two lines are filled, front and back; the other four stay at the zeros
        // ClearLines left.
        std::copy_n(m_pFocusProfiles->front.begin(), count, m_line[0].begin());
        std::copy_n(m_pFocusProfiles->back.begin(), count, m_line[1].begin());
    } else {
        for (int colour = 0; colour < 3; ++colour) {
            std::copy_n(m_pLineProfiles->Profile(TRUE, colour).begin(), count, m_line[colour * 2].begin());
            std::copy_n(m_pLineProfiles->Profile(FALSE, colour).begin(), count, m_line[colour * 2 + 1].begin());
        }
    }
    DrawFocusGraph(m_nSide);

    if (m_bTimerSave) {
        std::string path;
        MakeFocusLogName(path);
        SaveReviceData(path);
    }
    // Asked again because the run may have ended while this reading was handled; a timer set
    // regardless would start on a scanner already given back.
    if (m_bRunning) m_nTimerId = SetTimer(kMeasureTimerId, static_cast<UINT>(m_nTimerMs));
}

BOOL CDlgCisFocus::LineModeOff() {
    CScannerInfo* info = Scanner();
    if (!info) return FALSE;
    info->EnterMaintenanceMode();
    // With no line mode noted there is nothing to stop, and that counts as success, so STOP goes
    // on to idle.
    if (m_nRunLineMode == 0) return TRUE;
    // The mode START selected, not the model's plain one: stopping another
    // mode would leave the line reading on. The line-read stop is quiet in
    // the command layer, so only the stop form tells a refusal.
    const int code = Model();
    // Matches START, which passes the resolution when it selects a line mode for L and M models
    // and leaves it out for the others.
    const int resolution = kGroupL.Contains(code) || kGroupM.Contains(code) ? m_nResolution : 0;
    return StopOperationMode(info->hostAdapterId, info->targetId, m_nRunLineMode, 0, resolution, 0) != 0 ? TRUE
                                                                                                         : FALSE;
}

void CDlgCisFocus::StopFocusMeasure() {
    // Works backwards through START: shading-correction mode, line mode, controls, sleep timers,
    // then session and reservation. The gains are not part of it; OnDestroy returns them. Any
    // refused command in START leads here too, so each step has to cope with a run that got only
    // partway.
    KillTimer(kMeasureTimerId);
    m_nTimerId = 0;
    UpdateData(TRUE);
    m_bRunning = 0;
    CScannerInfo* info = Scanner();
    const int code = Model();
    const BYTE host = info ? info->hostAdapterId : 0;
    const BYTE target = info ? info->targetId : 0;

    // After a command that found the scanner gone nothing is sent: the
    // measurement ends where it stands, said once.
    const bool gone = m_gone.Gone();
    // The shading-correction mode START set goes off as a stop does: a
    // failed read or refused command before this has given the reservation
    // back, so it goes out reserved again, and once more reserved anew
    // after a refusal.
    bool modeOff = true;
    if (!gone && info && kAllPixStop.Contains(code) && m_bAllPix) {
        // A refused command gives the reservation back without touching m_bReserved. Bringing the
        // flag into line first lets StopTestRun see that it has to reserve again.
        if (!ScannerReserved) m_bReserved = 0;
        modeOff = StopTestRun(*info, m_bReserved, [host, target] { return SetShadingCorrectionMode(host, target, 0) != 0; });
    }
    if (kGroupF.Contains(code) && !m_bFocusMode) {
        if (!gone && info) {
            if (!ScannerReserved) m_bReserved = 0;
            // Sends the same values START uses for the F group in focus mode, which is why focus
            // mode needs no step here. The earlier result is combined last, so this command goes
            // out even if the one above failed.
            modeOff = StopTestRun(*info, m_bReserved,
                                  [host, target] { return SetShadingCorrectionModeEx(host, target, 0, 1) != 0; }) &&
                      modeOff;
        }
        EnableControl(IDC_CHECK_SHADING_REVICE, TRUE);
    }
    if (!modeOff && !CmdScannerGone())
        MessageBox(AppIni().LoadStringEX(IDS_SHADING_MODE_NOT_PUT_BACK), {}, MB_OK | MB_ICONEXCLAMATION);

    // The line mode is the run itself: sent again once when refused. Still
    // refused, the view stays running with STOP to try again.
    if (!ScannerReserved) m_bReserved = 0;
    // Skipped altogether when the scanner was gone at the start. If it is found gone only during
    // this stop, the last test lets the view go to idle, since a retry could not succeed.
    if (!gone && (!info || !StopTestRun(*info, m_bReserved, [this] { return LineModeOff() != 0; })) &&
        !m_gone.Gone()) {
        // Marks the run as on again but leaves the timer stopped: no more readings come, the
        // reservation and the saved timers are kept, and a further click on STOP starts this
        // method afresh. Closing stays blocked until then.
        m_bRunning = 1;
        EnableControl(IDC_BUTTON_FOCUS_STOP, TRUE);
        EnableControl(IDC_BUTTON_FOCUS_START, FALSE);
        SetCloseEnabled(FALSE);
        if (CWnd* stop = GetDlgItem(IDC_BUTTON_FOCUS_STOP)) GotoDlgCtrl(stop);
        MessageBox(AppIni().LoadStringEX(IDS_TEST_STOP_REFUSED), {}, MB_OK | MB_ICONEXCLAMATION);
        return;
    }

    const bool lOrM = kGroupL.Contains(code) || kGroupM.Contains(code);
    if (kGroupA.Contains(code) || k22And23.Contains(code)) {
        EnableControl(IDC_EDIT_GAIN, TRUE);
        EnableControl(IDC_CHECK_SHADING_REVICE, TRUE);
    } else if (lOrM) {
        if (!k84And85.Contains(code)) {
            EnableControl(IDC_EDIT_GAIN, TRUE);
            EnableControl(IDC_SPIN_GAIN, TRUE);
        }
        if (!kGroupM.Contains(code)) {
            EnableControl(IDC_RADIO_300DPI, TRUE);
            EnableControl(IDC_RADIO_600DPI, TRUE);
        }
        // Colour and gray can be chosen at 600 dpi alone, and the offset only while shading
        // correction is off. The same rules are in OnRadioResolution and OnCheckShadingRevice for
        // 42 and 43.
        const BOOL at600 = m_nResolution == 1;
        const BOOL offset = m_bShadingRevice ? FALSE : TRUE;
        if (k42And43.Contains(code) || kBackgroundModels.Contains(code)) {
            EnableControl(IDC_RADIO_COLOR, at600);
            EnableControl(IDC_RADIO_GRAY, at600);
            EnableControl(IDC_EDIT_OFFSET, offset);
            EnableControl(IDC_SPIN_OFFSET, offset);
        }
        if (kBackgroundModels.Contains(code)) {
            EnableControl(IDC_RADIO_BACK_BLACK, TRUE);
            EnableControl(IDC_RADIO_BACK_WHITE, TRUE);
            if (k84And85.Contains(code)) EnableControl(IDC_RADIO_BACK_WHITE_LEVEL, TRUE);
        }
        if (k62To66.Contains(code)) {
            EnableControl(IDC_RADIO_ADF, TRUE);
            EnableControl(IDC_RADIO_FLATBED, TRUE);
        }
        if (!m_bFocusMode) EnableControl(IDC_CHECK_SHADING_REVICE, TRUE);
    }

    // Nothing more starts on a scanner gone.
    EnableControl(IDC_BUTTON_FOCUS_START, m_gone.Found() ? FALSE : TRUE);
    // As in START, the focus moves before the button holding it is disabled. On a scanner that is
    // gone START stays disabled, so it is not given the focus.
    if (CWnd* start = GetDlgItem(IDC_BUTTON_FOCUS_START); start && !m_gone.Found()) GotoDlgCtrl(start);
    EnableControl(IDC_BUTTON_FOCUS_STOP, FALSE);
    SetCloseEnabled(TRUE);

    // The counterpart of keepsSleep in START: m_savedSleep holds values for exactly these models.
    // It comes after the line mode has been stopped, so a refusal here cannot leave the run going.
    if (!m_gone.Found() && !k33And34.Contains(code) && !lOrM && info) {
        CSleepTimers timers(info);
        timers.sleepEnabled = m_savedSleep.sleepEnabled;
        timers.sleepMinutes = m_savedSleep.sleepMinutes;
        timers.powerOffEnabled = m_savedSleep.powerOffEnabled;
        timers.powerOffMinutes = m_savedSleep.powerOffMinutes;
        // The timers go back as a stop is sent: refused, once more, reserved
        // anew. Refused twice, a box says sleep stays off, and the next
        // START puts these back, not the measurement's.
        if (StopTestRun(*info, m_bReserved, [&timers] { return timers.Write() != 0; })) {
            info->focusSleepToPutBack.reset();
        } else if (!m_gone.Gone()) {
            // Kept in the scanner object and not in the dialog, so the debt outlives this window
            // and a START in a later one can still settle it.
            info->focusSleepToPutBack = std::array<int, 4>{m_savedSleep.sleepEnabled, m_savedSleep.sleepMinutes,
                                                           m_savedSleep.powerOffEnabled, m_savedSleep.powerOffMinutes};
            MessageBox(AppIni().LoadStringEX(IDS_FOCUS_SLEEP_NOT_PUT_BACK), {}, MB_OK | MB_ICONEXCLAMATION);
        }
    }
    for (UINT id : {IDC_RADIO_REVICE_STANDARD, IDC_RADIO_REVICE_WHITE, IDC_RADIO_REVICE_BLACK,
                    IDC_RADIO_MEASURE_WHITE, IDC_RADIO_MEASURE_MTF, IDC_RADIO_MEASURE_VMDK, IDC_RADIO_MEASURE_OSTRA})
        EnableControl(id, TRUE);

    EndDeviceSession();
    ReleaseReservation();
}

// ---------------------------------------------------------------- closing

void CDlgCisFocus::OnCancel() {
    // Close is greyed while the measurement runs, and Escape is ignored
    // then too: STOP first, which puts the scanner's line mode and sleep
    // timers back and leaves the last line on the graph.
    if (m_bRunning) return;
    // The range and display mode are stored on this way out alone; a dialog destroyed without it
    // leaves the stored values as they were. Focus and image mode share these three entries, and
    // OnInitDialog corrects them to the line length in use.
    ReleaseReservation();
    const std::string dorvik = DorvikPath();
    WritePrivateProfileStringA("Setup", "CISFocusStart", std::to_string(m_nRangeStart).c_str(), dorvik.c_str());
    WritePrivateProfileStringA("Setup", "CISFocusEnd", std::to_string(m_nRangeEnd).c_str(), dorvik.c_str());
    WritePrivateProfileStringA("Setup", "CISFocusDispMode", std::to_string(m_nDispMode).c_str(), dorvik.c_str());
    CDialog::OnCancel();
}

void CDlgCisFocus::OnDestroy() {
    // Covers a window destroyed in the middle of a run, where OnCancel has not been passed. STOP
    // reads and sets controls, so it has to run before the base class call at the end.
    if (m_bRunning) StopFocusMeasure();
    ReleaseReservation();
    CScannerInfo* info = Scanner();
    m_bReady = 0;
    // Only gains that were read are put back: zeros in their place would
    // leave the sensors dark. 22 and 23 get back the gains they opened with;
    // every model the page START's gains went over.
    const bool origGains = k22And23.Contains(Model()) && !m_bFocusMode && m_bGainsRead;
    // Needs gains that were read with 22 or 23 in image mode, or a page that was read and then
    // written over by START. If the dialog was just opened and closed, other models are sent
    // nothing.
    if (info && (origGains || (m_bGainsSet && m_bGainPageRead)) && !m_gone.Found()) {
        // m_nOrigGain holds b0, b2, b4, b1, b3, b5: each goes back to its
        // byte, over the page as read.
        static constexpr int kByteOf[6] = {0, 2, 4, 1, 3, 5};
        BYTE block[12];
        std::copy(std::begin(m_gainPage), std::end(m_gainPage), block);
        // Position 3 of m_nOrigGain holds the old byte 1, so it goes to block byte 1, and position
        // 1 goes to byte 2. The order has to mirror kOrder in ReadGains.
        if (origGains)
            for (int i = 0; i < 6; ++i) block[kByteOf[i]] = static_cast<BYTE>(m_nOrigGain[i]);
        // They go back as a stop does: reserved, once more reserved anew
        // after a refusal.
        BOOL reserved = FALSE;
        // The dialog's own reservation was released above, so this step works with a local one and
        // gives it back itself, whether the write succeeded or not.
        const bool putBack = StopTestRun(*info, reserved, [this, &block] { return WriteGainBlock(block) != FALSE; });
        if (reserved) ReleaseScanner(info->hostAdapterId, info->targetId);
        if (!putBack && !CmdScannerGone())
            AfxMessageBox(AppIni().LoadStringEX(IDS_FOCUS_GAINS_NOT_PUT_BACK), MB_OK | MB_ICONEXCLAMATION);
    }
    CDialog::OnDestroy();
}

// ---------------------------------------------------------------- sizing

void CDlgCisFocus::OnPaint() {
    // During a run the timer draws each new line, so painting leaves the graph to it. m_bPainting
    // stops a paint that arrives while the graph is being drawn from starting a second drawing.
    if (!m_bReady || m_bRunning || m_bPainting) return;
    m_bPainting = 1;
    DrawFocusGraph(m_nSide);
    m_bPainting = 0;
}

void CDlgCisFocus::OnSize(UINT type, int cx, int cy) {
    // Sizes that arrive while the dialog is being built find no layout yet and are ignored.
    if (!m_bReady || m_layout.controls.empty()) return;
    const int dx = cx - m_layout.clientWidth;
    const int dy = cy - m_layout.clientHeight;
    CRect graph;
    for (const auto& [id, rect] : m_layout.controls) {
        if (id == IDC_STATIC_FOCUS_DISP) graph = rect;
    }
    CRect grown = graph;
    // The graph takes up all the growth: 100 pixels wider and 50 higher than at opening adds just
    // that to its right and bottom edges. It keeps at least one pixel each way, so the rectangle
    // does not turn over.
    grown.right = std::max(graph.left + 1, graph.right + dx);
    grown.bottom = std::max(graph.top + 1, graph.bottom + dy);
    for (const auto& [id, rect] : m_layout.controls) {
        CWnd* control = GetDlgItem(static_cast<int>(id));
        if (!control) continue;
        CRect placed = rect;
        if (id == IDC_STATIC_FOCUS_DISP) {
            placed = grown;
        } else if (id == IDC_SCROLLBAR_RANGE) {
            placed.OffsetRect(0, dy);
            placed.right = std::max(placed.left + 1, rect.right + dx);
        } else if (std::find(std::begin(kLevelLabels), std::end(kLevelLabels), id) != std::end(kLevelLabels)) {
            const int height = rect.Height();
            // The labels follow the graph's edges and not the offsets. With the graph from 10 to
            // 410 and a label 16 high, their tops lie at 10, 202 and 394.
            int top = grown.top;
            if (id == IDC_STATIC_LEVEL_50) top = (grown.top + grown.bottom) / 2 - height / 2;
            if (id == IDC_STATIC_LEVEL_0) top = grown.bottom - height;
            placed.OffsetRect(0, top - rect.top);
        } else {
            // The two tests are independent: a control to the right of the graph moves sideways,
            // one below it moves down, and one in the corner, such as Close, does both.
            if (rect.left >= graph.right) placed.OffsetRect(dx, 0);
            if (rect.top >= graph.bottom) placed.OffsetRect(0, dy);
        }
        control->MoveWindow(&placed);
    }
    Invalidate();
    if (!m_bRunning) DrawFocusGraph(m_nSide);
}

void CDlgCisFocus::OnGetMinMaxInfo(MINMAXINFO* info) {
    // Also asked for while the window is being created, when the layout is still empty; the
    // system's own minimum then stands.
    if (m_layout.windowWidth > 0) info->ptMinTrackSize = {m_layout.windowWidth, m_layout.windowHeight};
}

// ---------------------------------------------------------------- the range

void CDlgCisFocus::MoveRange(int start, int end) {
    // The start is held to the line first and the end then to what follows it, so the range cannot
    // run backwards: 0 to 9000 on a line of 7120 becomes 1 to 7120. The inner maximum keeps the
    // upper bound at or above the lower one, which std::clamp requires.
    m_nRangeStart = std::clamp(start, 1, std::max(1, m_nPixels));
    m_nRangeEnd = std::clamp(end, m_nRangeStart, std::max(1, m_nPixels));
    UpdateRangeControls();
    DrawFocusGraph(m_nSide);
}

void CDlgCisFocus::UpdateRangeControls() {
    // Setting an edit's text sends EN_CHANGE at once. Without the flag, OnChangeRangeEdit would
    // run after the first field was set and pair the new start with the old end.
    m_bSettingRange = 1;
    SetDlgItemInt(IDC_EDIT_RANGE_START, static_cast<UINT>(m_nRangeStart), FALSE);
    SetDlgItemInt(IDC_EDIT_RANGE_END, static_cast<UINT>(m_nRangeEnd), FALSE);
    SetDlgItemInt(IDC_STATIC_PIXELS, static_cast<UINT>(m_nPixels), FALSE);
    m_bSettingRange = 0;
    if (m_spinStart.m_hWnd) {
        m_spinStart.SetRange32(1, m_nPixels);
        m_spinStart.SetPos(m_nRangeStart);
    }
    if (m_spinEnd.m_hWnd) {
        m_spinEnd.SetRange32(1, m_nPixels);
        m_spinEnd.SetPos(m_nRangeEnd);
    }
    const BOOL partial = m_nDispMode == 1;
    for (UINT id : {IDC_EDIT_RANGE_START, IDC_EDIT_RANGE_END, IDC_SPIN_RANGE_START, IDC_SPIN_RANGE_END,
                    IDC_BUTTON_RANGE_TO_START, IDC_BUTTON_RANGE_TO_MIDDLE, IDC_BUTTON_RANGE_TO_END})
        EnableControl(id, partial);
    UpdateRangeScrollBar();
}

void CDlgCisFocus::UpdateRangeScrollBar() {
    if (!m_bReady) return;
    auto* bar = static_cast<CScrollBar*>(GetDlgItem(IDC_SCROLLBAR_RANGE));
    if (!bar) return;
    // The bar is of use only when part of the line is hidden; a partial range that spans the whole
    // line hides it.
    const bool shown = m_nDispMode == 1 && (m_nRangeEnd - m_nRangeStart + 1) < m_nPixels;
    bar->ShowWindow(shown ? SW_SHOW : SW_HIDE);
    bar->EnableWindow(shown);
    if (!shown) return;
    SCROLLINFO scroll{};
    scroll.cbSize = sizeof scroll;
    scroll.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    scroll.nMin = 1;
    // Windows lets the thumb go up to nMax - nPage + 1. With 7120 pixels and a range of 1 to 1000
    // that is 7119 - 999 + 1 = 6121, the same limit as last in OnHScroll, and 6121 + 999 ends on
    // pixel 7120.
    scroll.nMax = m_nPixels - 1;
    scroll.nPage = static_cast<UINT>(m_nRangeEnd - m_nRangeStart);
    scroll.nPos = m_nRangeStart;
    bar->SetScrollInfo(&scroll);
}

void CDlgCisFocus::OnHScroll(UINT sbCode, UINT pos, CScrollBar* scrollBar) {
    if (!m_bReady || !scrollBar || scrollBar->GetDlgCtrlID() != static_cast<int>(IDC_SCROLLBAR_RANGE)) return;
    // The distance from start to end, one less than the number of pixels shown. It is carried
    // through the move unchanged, so scrolling shifts the range without resizing it.
    const int width = m_nRangeEnd - m_nRangeStart;
    const int current = m_nRangeStart;
    const int last = m_nPixels - width;  // the furthest the range's start may go
    int next = current;
    switch (sbCode) {
    case SB_LINELEFT: next = current - 1; break;
    case SB_LINERIGHT: next = current + 1; break;
    case SB_PAGELEFT:
        // A page step is 10 pixels, but within 5 pixels of the edge it does nothing: from 6 the
        // range stays put, from 7 it goes to -3 and the clamp below makes that 1. The single-pixel
        // steps cover the rest.
        if (current - 1 <= 5) return;
        next = current - 10;
        break;
    case SB_PAGERIGHT:
        if (last - current <= 5) return;
        next = current + 10;
        break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: next = static_cast<int>(pos); break;
    default: return;
    }
    next = std::clamp(next, 1, std::max(1, last));
    if (next == current) return;
    MoveRange(next, next + width);
}

void CDlgCisFocus::OnDeltaposStart(NMHDR* header, LRESULT* result) {
    const auto* updown = reinterpret_cast<const NMUPDOWN*>(header);
    *result = 0;
    // The start may come up to one pixel before the end, so the arrows cannot make the range
    // empty.
    const int start = std::clamp(m_nRangeStart + updown->iDelta, 1, std::max(1, m_nRangeEnd - 1));
    MoveRange(start, m_nRangeEnd);
}

void CDlgCisFocus::OnDeltaposEnd(NMHDR* header, LRESULT* result) {
    const auto* updown = reinterpret_cast<const NMUPDOWN*>(header);
    *result = 0;
    // The inner minimum matters when the start already is the last pixel: start + 1 would lie
    // above the upper bound, and std::clamp needs its bounds in order.
    const int end = std::clamp(m_nRangeEnd + updown->iDelta, std::min(m_nRangeStart + 1, m_nPixels), m_nPixels);
    MoveRange(m_nRangeStart, end);
}

void CDlgCisFocus::OnChangeRangeEdit() {
    if (m_bSettingRange || !m_bReady) return;
    std::string startText;
    std::string endText;
    GetDlgItemText(IDC_EDIT_RANGE_START, startText);
    GetDlgItemText(IDC_EDIT_RANGE_END, endText);
    // Acts on each keystroke, so half-typed numbers are normal. Text that is no number in the
    // line, or a start not below the end, leaves the last good range in force without a message.
    if (!IsNumberInRange(startText, 1, m_nPixels) || !IsNumberInRange(endText, 1, m_nPixels)) return;
    const int start = startText.empty() ? m_nRangeStart : std::stoi(startText);
    const int end = endText.empty() ? m_nRangeEnd : std::stoi(endText);
    if (start >= end) return;
    m_nRangeStart = start;
    m_nRangeEnd = end;
    // Sets the spins directly instead of calling UpdateRangeControls, which would rewrite the
    // field the user is typing in.
    if (m_spinStart.m_hWnd) m_spinStart.SetPos(start);
    if (m_spinEnd.m_hWnd) m_spinEnd.SetPos(end);
    UpdateRangeScrollBar();
    DrawFocusGraph(m_nSide);
}

void CDlgCisFocus::OnKillfocusRangeEdit() {
    // Replaces whatever was left half-typed with the range in force, so the fields agree with the
    // graph again. The flag keeps these writes from being taken for input.
    m_bSettingRange = 1;
    SetDlgItemInt(IDC_EDIT_RANGE_START, static_cast<UINT>(m_nRangeStart), FALSE);
    SetDlgItemInt(IDC_EDIT_RANGE_END, static_cast<UINT>(m_nRangeEnd), FALSE);
    m_bSettingRange = 0;
}

void CDlgCisFocus::OnRadioDispMode() {
    UpdateData(TRUE);
    UpdateRangeControls();
    DrawFocusGraph(m_nSide);
}

void CDlgCisFocus::OnButtonRangeToStart() {
    if (m_nDispMode != 1) return;
    const int width = m_nRangeEnd - m_nRangeStart;
    MoveRange(1, 1 + width);
}

void CDlgCisFocus::OnButtonRangeToMiddle() {
    if (m_nDispMode != 1) return;
    const int width = m_nRangeEnd - m_nRangeStart;
    // Centres the range and keeps its width: 7120 pixels and a width of 999 give 3560 - 499 = 3061
    // as start and 4060 as end.
    const int start = std::max(1, m_nPixels / 2 - width / 2);
    MoveRange(start, start + width);
}

void CDlgCisFocus::OnButtonRangeToEnd() {
    if (m_nDispMode != 1) return;
    const int width = m_nRangeEnd - m_nRangeStart;
    MoveRange(m_nPixels - width, m_nPixels);
}

// ---------------------------------------------------------------- view switches

void CDlgCisFocus::OnRadioSide() {
    // The first exchange brings in the new side, the gain of its slot is then chosen, and the
    // second exchange shows it. With the steps the other way round the old side's gain would stay
    // in the field.
    UpdateData(TRUE);
    ChooseSideGain();
    UpdateData(FALSE);
    DrawFocusGraph(m_nSide);
}

void CDlgCisFocus::OnRadioColorMode() {
    const int before = m_nColorMode;
    UpdateData(TRUE);
    const BOOL colour = m_nColorMode == 0;
    for (UINT id : {IDC_CHECK_LINE_R, IDC_CHECK_LINE_G, IDC_CHECK_LINE_B}) EnableControl(id, colour);
    // The lines in memory were read in the other mode, so they are dropped. A click on the radio
    // already chosen keeps them.
    if (m_nColorMode != before) {
        ClearLines();
        DrawFocusGraph(m_nSide);
    }
}

void CDlgCisFocus::OnRadioResolution() {
    const int code = Model();
    if (!kGroupL.Contains(code)) return;
    UpdateData(TRUE);
    // The line length depends on the resolution, so the lines held no longer fit and are cleared.
    // On model 42 going to 300 dpi it drops from 5184 to 2592.
    m_nPixels = ModelPixels();
    ClearLines();
    if (k42And43.Contains(code)) {
        const BOOL at600 = m_nResolution == 1;
        EnableControl(IDC_RADIO_COLOR, at600);
        EnableControl(IDC_RADIO_GRAY, at600);
        if (!at600) {
            for (UINT id : {IDC_CHECK_LINE_R, IDC_CHECK_LINE_G, IDC_CHECK_LINE_B}) EnableControl(id, TRUE);
            // Colour mode is fixed at 300 dpi on 42 and 43, and the line boxes, which gray had
            // disabled, become usable again.
            m_nColorMode = 0;
        }
    }
    ChooseSideGain();
    // A range that no longer fits is replaced by the whole line and not cut short; one that still
    // fits, such as 100 to 2000 on a line of 2592, is kept.
    if (m_nRangeEnd > m_nPixels) {
        m_nRangeStart = 1;
        m_nRangeEnd = m_nPixels;
    }
    UpdateData(FALSE);
    UpdateRangeControls();
    DrawFocusGraph(m_nSide);
}

void CDlgCisFocus::OnRadioPaperSource() {
    const int before = m_nPaperSource;
    UpdateData(TRUE);
    if (k62To66.Contains(Model())) {
        ChooseSideGain();
        UpdateData(FALSE);
    }
    // The paper source reaches the scanner when START selects the line mode, so a change during a
    // run needs a stop and a new start. The slot's gain is chosen before that, so the field is
    // right when START reads it.
    if (m_bRunning) {
        StopFocusMeasure();
        StartFocusMeasure();
    }
    if (m_nPaperSource != before) DrawFocusGraph(m_nSide);
}

void CDlgCisFocus::OnRadioBackground() {
    const int before = m_nBackground;
    UpdateData(TRUE);
    // The background is part of the line mode selection too. Outside a run, or on models not in
    // the set, the new value waits for the next START.
    if (kRestartOnBackground.Contains(Model()) && m_bRunning) {
        StopFocusMeasure();
        StartFocusMeasure();
    }
    if (m_nBackground != before) DrawFocusGraph(m_nSide);
}

void CDlgCisFocus::OnChangeGain() {
    if (!m_bReady) return;
    std::string text;
    GetDlgItemText(IDC_EDIT_GAIN, text);
    // An empty field sets no gain, and one that fails the exchange, such as 300, is not stored;
    // the slots keep what they had.
    if (text.empty() || !UpdateData(TRUE)) return;
    if (m_spinGain.m_hWnd) m_spinGain.SetPos(static_cast<int>(m_nGain));
    if (GainPerPath()) {
        // The field shows its path's gain, or none before the gains are
        // read: another value is one set in it.
        const int slot = GainSlot();
        // The typed mark tells START which slots to keep when it reads the gains late. Once the
        // gains are read, showing a slot's own value also raises this message, and the comparison
        // keeps that from counting as typing.
        if (!m_bGainsRead || m_gainLevel[slot] != m_nGain) m_gainTyped[slot] = true;
        m_gainLevel[slot] = static_cast<BYTE>(m_nGain);
    } else {
        // One gain for both sides: a value before the gains are read, or
        // another than the side shown holds, is one set in it.
        if (!m_bGainsRead || m_gainLevel[GainSlot()] != m_nGain) m_gainTyped[0] = m_gainTyped[1] = true;
        m_gainLevel[0] = static_cast<BYTE>(m_nGain);
        m_gainLevel[1] = static_cast<BYTE>(m_nGain);
    }
}

void CDlgCisFocus::OnDeltaposGain(NMHDR* header, LRESULT* result) {
    const auto* updown = reinterpret_cast<const NMUPDOWN*>(header);
    *result = 0;
    const int gain = std::clamp(static_cast<int>(m_nGain) + updown->iDelta, 0, 255);
    m_nGain = static_cast<UINT>(gain);
    // Setting the text raises EN_CHANGE, and OnChangeGain then stores the value in its slot. The
    // gain is already clamped to 0 to 255, so it passes the range check there.
    SetDlgItemInt(IDC_EDIT_GAIN, m_nGain, FALSE);
    if (m_spinGain.m_hWnd) m_spinGain.SetPos(gain);
}

void CDlgCisFocus::OnCheckLines() {
    // Reads the three boxes directly and not through UpdateData, so a half-typed number in another
    // field does not get in the way of redrawing.
    m_bShowR = IsDlgButtonChecked(IDC_CHECK_LINE_R) == BST_CHECKED;
    m_bShowG = IsDlgButtonChecked(IDC_CHECK_LINE_G) == BST_CHECKED;
    m_bShowB = IsDlgButtonChecked(IDC_CHECK_LINE_B) == BST_CHECKED;
    DrawFocusGraph(m_nSide);
}

void CDlgCisFocus::OnCheckShadingRevice() {
    const BOOL checked = IsDlgButtonChecked(IDC_CHECK_SHADING_REVICE) == BST_CHECKED;
    CScannerInfo* info = Scanner();
    // Depends on m_bShadingRevice still holding the old state, as UpdateData comes after it: the
    // command goes out on the change from off to on alone. Unticking sends nothing here; the next
    // START passes the box's state on.
    if (!m_bFocusMode && checked && !m_bShadingRevice && info)
        SetShadingCorrectionModeEx(info->hostAdapterId, info->targetId, 1, 1);
    UpdateData(TRUE);
    if (k42And43.Contains(Model())) {
        EnableControl(IDC_EDIT_OFFSET, m_bShadingRevice ? FALSE : TRUE);
        EnableControl(IDC_SPIN_OFFSET, m_bShadingRevice ? FALSE : TRUE);
    }
}

// ---------------------------------------------------------------- data files

SensorLineSettings CDlgCisFocus::CurrentFileSettings() const {
    // Serves both directions: it is what a save writes beside the lines, and what a load starts
    // from.
    SensorLineSettings settings;
    settings.pixels = m_nPixels;
    settings.focusMode = m_bFocusMode;
    settings.resolution = m_nResolution;
    settings.colorMode = m_nColorMode;
    settings.shadingRevice = m_bShadingRevice;
    settings.measureMode = m_nMeasureMode;
    return settings;
}

BOOL CDlgCisFocus::SaveReviceData(const std::string& path) {
    const CScannerInfo* info = Scanner();
    const std::string product = info ? std::string(info->productName) : std::string();
    return WriteSensorLineCsv(path, m_line, CurrentFileSettings(), Model(), product);
}

BOOL CDlgCisFocus::LoadReviceData(const std::string& path) {
    SensorLineSettings settings = CurrentFileSettings();
    std::string error;
    switch (LoadSensorLineCsv(path, m_line, settings, error)) {
    // A file that cannot be opened is passed over in silence, so a remembered file that has since
    // been deleted does not disturb the opening of the dialog. A file that opens but is refused
    // gets a message.
    case SensorLineLoad::Unopenable: return FALSE;
    case SensorLineLoad::Refused:
        MessageBox(error, {}, MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
    case SensorLineLoad::Loaded: break;
    }
    // The file's numbers are forced into the ranges the program uses: the length into the buffers,
    // the switches to 0 or 1 and the measure mode to one of its four radios.
    m_nPixels = std::clamp(settings.pixels, 1, kMaxPixels);
    m_nResolution = settings.resolution ? 1 : 0;
    m_nColorMode = settings.colorMode ? 1 : 0;
    m_bShadingRevice = settings.shadingRevice ? TRUE : FALSE;
    m_nMeasureMode = std::clamp(settings.measureMode, 0, 3);
    // A shorter line from the file may leave the range outside it. On 2592 pixels a range of 3000
    // to 5000 becomes 1 to 2592, and 100 to 5000 becomes 100 to 2592.
    if (m_nRangeStart > m_nPixels) m_nRangeStart = 1;
    if (m_nRangeEnd > m_nPixels || m_nRangeEnd < m_nRangeStart) m_nRangeEnd = m_nPixels;
    return TRUE;
}

BOOL CDlgCisFocus::SaveFocusCsv(std::string& path) {
    const FocusFileProposal proposal =
        ProposeFocusFile(m_strDataFile, Model(), m_bFocusMode, m_nResolution, m_nColorMode);
    FileDialogRequest request;
    request.save = true;
    request.initialFolder = proposal.folder;
    request.fileName = proposal.name;
    request.filter = "Csv file (*.csv)|*.csv||";
    request.defaultExtension = "csv";
    request.overwritePrompt = true;
    std::string chosen;
    // Asks for the name but writes nothing. A cancelled choice leaves path and m_strDataFile as
    // they were; after a choice m_strDataFile changes at once, and the next proposal and the log
    // names build on it.
    if (!GetMessageService().ChooseFile(request, chosen)) return FALSE;
    path = chosen;
    m_strDataFile = RememberedFocusFile(chosen, proposal.name);
    return TRUE;
}

void CDlgCisFocus::MakeFocusLogName(std::string& path) {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    // Milliseconds of a steady clock, which does not jump back when the system time is set, so
    // later readings do not get earlier numbers until the 32-bit value wraps after about 49 days.
    const auto tick =
        static_cast<unsigned long>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
    path = FocusLogName(m_strDataFile, tick);
}

void CDlgCisFocus::OnButtonSave() {
    std::string path;
    if (!SaveFocusCsv(path)) return;
    if (!SaveReviceData(path)) return;  // the file error has been shown; nothing to remember
    // Written after the data has been saved, so a failed save keeps the earlier file as the one to
    // reopen. Focus and image mode have an entry each, the same ones OnInitDialog reads.
    WritePrivateProfileStringA("Setup", m_bFocusMode ? "CISFocusDataFile" : "IMGSensorOutFile", path.c_str(),
                               DorvikPath().c_str());
}
