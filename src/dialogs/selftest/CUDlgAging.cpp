/*
 * Runs feed, aging and flatbed tests on a scanner from one dialog, offering the conditions its
 * model allows. UpdateData moves values between controls and members, and TransferTestConditions
 * moves them between members and the settings record, translating combo indexes into record values
 * on the way; UpdateControls then greys and corrects controls from the members. START reserves the
 * scanner, writes the conditions and only then switches the test mode on. A progress timer polls
 * until ShowRunEnd recognises an end, a count limit is met or STOP is pressed, while an optional
 * second timer alternates feeding and pausing. Start, poll, stop and teardown share m_bRunning,
 * m_bReserved and m_gone, so each path out of a run has to leave all three in step.
 */
#include "dialogs/selftest/CUDlgAging.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>

#include "device/commands/CmdExecute.h"
#include "device/commands/DeviceSession.h"
#include "device/commands/ImageCommands.h"
#include "device/commands/ReportCommandResult.h"
#include "device/model/CScannerStatus.h"
#include "device/model/ModelCodeSet.h"
#include "device/model/TestRunStop.h"
#include "dialogs/selftest/TestResource.h"
#include "dialogs/selftest/TestRunEnd.h"
#include "foundation/DialogHelpers.h"
#include "foundation/ModuleDir.h"
#include "foundation/WorkFolder.h"
#include "platform/FileIo.h"
#include "platform/FileSystem.h"
#include "platform/PrivateProfile.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MessageService.h"
#include "resources/StringIds.h"

namespace {

// The end code of a feed test the scanner finished (status page byte 4).
constexpr BYTE kEndFeedTest = 0x10;

// Record test modes.
constexpr int kModeNone = 0;
// The record's value for flatbed differs from its place in the mode combo, which is 4 in the full
// list and 1 in the short one, so TransferTestConditions translates it in both directions.
constexpr int kModeFlatbed = 5;

// The models that differ, one set a rule.
const ModelCodeSet kFlatbedModels{12, 13, 25, 28, 55, 56, {62, 66}};
// These get the full mode list without its aging entry. Flatbed models are tested first in
// FillCombos, so a model in both sets would get the flatbed list.
const ModelCodeSet kNoAgingModels{84, 85};
// Picks the eleven-entry paper list over the nine-entry one, and with it the meaning of every
// paper index. A model moved in or out of this set changes what its stored paperSize selects.
const ModelCodeSet kLongPaperList{12, 13, 16, 18, {20, 23}, {25, 29}, 32, 45, 46, {55, 61}, 84, 85};
// For these the record's image type equals the combo index. The other models' lists lack the 4-bit
// entry, so their indexes are shifted or mapped in TransferTestConditions.
const ModelCodeSet kShortLayout{{1, 11}, 15, 24, 30, 31, {33, 36}, 44};
// The combo shows the nine-entry list, but the condition page numbers the
// paper sizes by the eleven-entry one; every other short-list model's page
// already counts in the nine-entry list.
const ModelCodeSet kShortListLongNumbers{14, 17, 19};
// FillCombos gives these Normal and Low. A model in neither this set nor kSpeedNormalOnly gets
// Normal and Fast, and both second entries share index 1.
const ModelCodeSet kSpeedSlow{{12, 14}, {16, 23}, {25, 29}, 32, 40, 41, {45, 85}};
const ModelCodeSet kSpeedNormalOnly{42, 43};
// The speed combo is greyed for these even in the feed modes, whatever list FillCombos gave it.
const ModelCodeSet kSpeedFixed{{37, 39}, 42, 43};
const ModelCodeSet kImageTwo{42, 43};
const ModelCodeSet kImageOne{{47, 53}};
const ModelCodeSet kImageFive{{12, 14}, {16, 23}, {25, 29}, 32, {37, 41}, 45, 46, {54, 85}};
const ModelCodeSet kBackgroundModels{45, 46, 54, 84, 85, {47, 53}, {57, 70}, {75, 83}};
// Settles only whether the check is shown when the dialog opens. UpdateControls disables it on
// each pass and gives it back to 45, 57, 59 and 60 alone.
const ModelCodeSet kMechanicalDeskew{45, 46, 84, 85, 57, 59, 60};
// Only for these is the deskew choice kept in the record, and there it is inverted:
// mechanicalDeskewOff is 0 when the check is ticked.
const ModelCodeSet kDeskewOffRecord{45, 57, 59, 60};
const ModelCodeSet kDeskewModels{{57, 61}};
const ModelCodeSet kTwoDeskewPairs{57, 59, 60};
const ModelCodeSet kThinPaper{55, 56};
const ModelCodeSet kImprinterRadios{14, {16, 21}};
const ModelCodeSet kNoImprinter{1, 2, {6, 8}, {37, 43}, {47, 53}, {62, 83}};
const ModelCodeSet kStapledModels{{17, 23}, 45, 46, 84, 85, {57, 61}};
// The stored stapleDetect is kept on reading for these alone. Models 46 and 85 are in
// kStapledModels but not here, so they come up with the detection off.
const ModelCodeSet kStapledRecordModels{{17, 23}, 45, 84, {57, 61}};
const ModelCodeSet kStapledShown{{57, 61}, 84};
const ModelCodeSet kStapledWithDoubleFeed{22, 23, 45, 84, {57, 61}};
const ModelCodeSet kDoubleFeedRadios{13, 28, 29, 55, 56, {75, 78}};
const ModelCodeSet kNoStapledCheck{46, 85};
const ModelCodeSet kLedModels{{1, 11}, 15, 24, 30, 31, {33, 36}, {42, 44}};
const ModelCodeSet kMultiStream{{12, 14}, {16, 23}, {25, 29}, 32, {37, 43}, 45, 46, {54, 85}};
const ModelCodeSet kLampModels{{37, 43}};
// An idle scanner of these models with a code that reports no error is taken as finished at the
// first poll, without waiting for kIdleTicksToEnd.
const ModelCodeSet kFinishedWithoutCode{42, 43};

// Each list ends in 0, where the fill loop of FillCombos stops, and its order is the index the
// members hold. In this one aging is 3 and flatbed 4, numbers that UpdateControls and
// IsFlatbedMode test directly, so a new entry may not simply go in between.
constexpr UINT kModesFullFlatbed[] = {IDS_TEST_NONE, IDS_TEST_FEED, IDS_TEST_FEED2, IDS_TEST_AGING, IDS_TEST_FLATBED, 0};
constexpr UINT kModesFull[] = {IDS_TEST_NONE, IDS_TEST_FEED, IDS_TEST_FEED2, IDS_TEST_AGING, 0};
constexpr UINT kModesNoAging[] = {IDS_TEST_NONE, IDS_TEST_FEED, IDS_TEST_FEED2, 0};
// The list outside engineering has no None entry: Feed is index 0 here and flatbed index 1, where
// the full list has Feed at 1.
constexpr UINT kModesShortFlatbed[] = {IDS_TEST_FEED, IDS_TEST_FLATBED, 0};
constexpr UINT kModesShort[] = {IDS_TEST_FEED, 0};
constexpr UINT kSizesLong[] = {IDS_SIZE_LETTER, IDS_SIZE_LEGAL, IDS_SIZE_A3, IDS_SIZE_A4, IDS_SIZE_A5, IDS_SIZE_A6,
                               IDS_SIZE_B4, IDS_SIZE_B5, IDS_SIZE_B6, IDS_SIZE_BC, IDS_SIZE_MINIMUM, 0};
// Lacks A3 and B4, entries 2 and 6 of the long list. From A4 on the two therefore differ by one,
// and from B5 on by two: B5 is 5 here and 7 there.
constexpr UINT kSizesShort[] = {IDS_SIZE_LETTER, IDS_SIZE_LEGAL, IDS_SIZE_A4, IDS_SIZE_A5, IDS_SIZE_A6,
                                IDS_SIZE_B5, IDS_SIZE_B6, IDS_SIZE_BC, IDS_SIZE_MINIMUM, 0};
constexpr UINT kLedColours[] = {IDS_COLOR_WHITE, IDS_COLOR_RED, IDS_COLOR_GREEN, IDS_COLOR_BLUE, 0};
constexpr UINT kSpeedsSlow[] = {IDS_SPEED_NORMAL, IDS_SPEED_LOW, 0};
constexpr UINT kSpeedsNormal[] = {IDS_SPEED_NORMAL, 0};
constexpr UINT kSpeedsFast[] = {IDS_SPEED_NORMAL, IDS_SPEED_FAST, 0};
// Has no 4-bit entry, which the record counts as 1. Indexes 0, 1, 2, 3 and 4 are thus the record
// values 0, 2, 3, 4 and 5.
constexpr UINT kImagesFive[] = {IDS_IMAGE_2BIT, IDS_IMAGE_8BIT, IDS_IMAGE_COLOR, IDS_IMAGE_2BIT_8BIT,
                                IDS_IMAGE_2BIT_COLOR, 0};
constexpr UINT kImagesTwo[] = {IDS_IMAGE_8BIT, IDS_IMAGE_COLOR, 0};
constexpr UINT kImagesOne[] = {IDS_IMAGE_COLOR, 0};
constexpr UINT kImagesFour[] = {IDS_IMAGE_2BIT, IDS_IMAGE_4BIT, IDS_IMAGE_8BIT, IDS_IMAGE_COLOR, 0};

// Every condition control, disabled while a run goes.
constexpr UINT kConditionControls[] = {
    IDC_COMBO_TESTMODE, IDC_EDIT_RESOL, IDC_SPIN_RESOL, IDC_STATIC_DPI, IDC_COMBO_DATATYPE, IDC_COMBO_FEEDSPEED,
    IDC_COMBO_SIZE, IDC_CHECK_LC, IDC_CHECK_DETECTDF, IDC_RADIO_DOUBLE_FEED_BUZZER, IDC_RADIO_DOUBLE_FEED_STOP,
    IDC_CHECK_DETECT_STAPLED_DOC, IDC_RADIO_DETECT_STAPLED_STANDARD, IDC_RADIO_DETECT_STAPLED_ENHANCED,
    IDC_CHECK_DETECTNOISEJAM, IDC_RADIO_NOISEJAM_NORMAL, IDC_RADIO_NOISEJAM_HIGH, IDC_CHECK_IMPRINTER,
    IDC_RADIO_PRE_IMPRINTER, IDC_RADIO_POST_IMPRINTER, IDC_COMBO_LEDCOLLOR, IDC_RADIO_FACE, IDC_RADIO_FACE1,
    IDC_CHECK_STARTSTOP, IDC_EDIT_PITCH, IDC_SPIN_PITCH, IDC_STATIC_AGING_PITCH_UNIT, IDC_EDIT_WAIT, IDC_SPIN_WAIT,
    IDC_STATIC_AGING_WAIT_UNIT, IDC_COMBO_MSTRIP, IDC_STATIC_MONO_RATIO, IDC_STATIC_BGCOLOR,
    IDC_RADIO_BACKGROUND_BLACK, IDC_RADIO_BACKGROUND_WHITE, IDC_CHECK_SKEWADJUST, IDC_CHECK_THINPAPERFEEDMODE};
// The start/stop interval and waiting-time controls.
constexpr UINT kStartStopControls[] = {IDC_STATIC_AGING_PITCH, IDC_EDIT_PITCH, IDC_SPIN_PITCH,
                                       IDC_STATIC_AGING_PITCH_UNIT, IDC_STATIC_AGING_WAIT, IDC_EDIT_WAIT,
                                       IDC_SPIN_WAIT, IDC_STATIC_AGING_WAIT_UNIT};
// The feed conditions, disabled outside the feed modes.
constexpr UINT kFeedControls[] = {
    IDC_CHECK_LC, IDC_CHECK_DETECTDF, IDC_RADIO_DOUBLE_FEED_BUZZER, IDC_RADIO_DOUBLE_FEED_STOP,
    IDC_CHECK_DETECT_STAPLED_DOC, IDC_RADIO_DETECT_STAPLED_STANDARD, IDC_RADIO_DETECT_STAPLED_ENHANCED,
    IDC_CHECK_DETECTNOISEJAM, IDC_RADIO_NOISEJAM_NORMAL, IDC_RADIO_NOISEJAM_HIGH, IDC_CHECK_IMPRINTER,
    IDC_RADIO_PRE_IMPRINTER, IDC_RADIO_POST_IMPRINTER, IDC_STATIC_SPEED, IDC_COMBO_FEEDSPEED, IDC_CHECK_STARTSTOP,
    IDC_STATIC_AGING_PITCH, IDC_EDIT_PITCH, IDC_SPIN_PITCH, IDC_STATIC_AGING_PITCH_UNIT, IDC_STATIC_AGING_WAIT,
    IDC_EDIT_WAIT, IDC_SPIN_WAIT, IDC_STATIC_AGING_WAIT_UNIT, IDC_STATIC_LEDSIDE, IDC_RADIO_FACE, IDC_RADIO_FACE1};

std::string Text(UINT id) { return AppIni().LoadStringEX(id); }

}  // namespace

// WS_GROUP opens a radio group that runs on to the next control with that style, so each pair of
// radios must stay adjacent, with the style on its first button, the one DoDataExchange names.
// Only the interval spin has UDS_SETBUDDYINT; the other two change their fields by tens in the
// OnDeltapos handlers.
const DialogTemplate CUDlgAging::kTemplate = {
    "IDD_DLG_FEEDNAGING", IDD_DLG_FEEDNAGING, 332, 272, "Feed", {"MS Shell Dlg", 8},
    {
        {IDC_STATIC_AGING_TESTMODE, DlgCtl::Static, "Test Mode:", 7, 9, 50, 8},
        {IDC_COMBO_TESTMODE, DlgCtl::ComboBox, "", 62, 7, 95, 80, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP},
        {IDC_STATIC_AGING_RESOL, DlgCtl::Static, "Resolution:", 7, 26, 50, 8},
        {IDC_EDIT_RESOL, DlgCtl::Edit, "", 62, 24, 36, 12, ES_NUMBER | WS_BORDER | WS_TABSTOP},
        {IDC_SPIN_RESOL, DlgCtl::Spin, "", 98, 24, 10, 12, UDS_ARROWKEYS},
        {IDC_STATIC_DPI, DlgCtl::Static, "dpi", 112, 26, 20, 8},
        {IDC_STATIC_DATATYPE, DlgCtl::Static, "Image Type:", 7, 43, 50, 8},
        {IDC_COMBO_DATATYPE, DlgCtl::ComboBox, "", 62, 41, 95, 80, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP},
        {IDC_STATIC_MONO_RATIO, DlgCtl::Static, "&Rate with Binary Image:", 7, 60, 86, 8},
        {IDC_COMBO_MSTRIP, DlgCtl::ComboBox, "", 97, 58, 60, 60, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP},
        {IDC_STATIC_SPEED, DlgCtl::Static, "Feeding Speed:", 7, 77, 54, 8},
        {IDC_COMBO_FEEDSPEED, DlgCtl::ComboBox, "", 62, 75, 95, 60, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP},
        {IDC_STATIC_AGING_SIZE, DlgCtl::Static, "Paper Size:", 7, 94, 50, 8},
        {IDC_COMBO_SIZE, DlgCtl::ComboBox, "", 62, 92, 95, 100, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP},
        {IDC_STATIC_LEDSET, DlgCtl::GroupBox, "CIS LED Setting", 7, 110, 150, 30},
        {IDC_STATIC_LEDCOLOR, DlgCtl::Static, "LED Color:", 14, 123, 44, 8},
        {IDC_COMBO_LEDCOLLOR, DlgCtl::ComboBox, "", 62, 121, 88, 60, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP},
        {IDC_STATIC_LEDSIDE, DlgCtl::GroupBox, "Side", 7, 144, 150, 26},
        {IDC_RADIO_FACE, DlgCtl::RadioButton, "Simplex", 14, 156, 60, 10, WS_GROUP | WS_TABSTOP},
        {IDC_RADIO_FACE1, DlgCtl::RadioButton, "Duplex", 80, 156, 60, 10},
        {IDC_STATIC_GROUP_STARTSTOP, DlgCtl::GroupBox, "Start/Stop", 7, 174, 150, 62, WS_GROUP},
        {IDC_CHECK_STARTSTOP, DlgCtl::CheckBox, "Start/Stop Mode", 14, 186, 120, 10, WS_TABSTOP},
        {IDC_STATIC_AGING_PITCH, DlgCtl::Static, "Interval:", 14, 203, 44, 8},
        {IDC_EDIT_PITCH, DlgCtl::Edit, "", 62, 201, 36, 12, ES_NUMBER | WS_BORDER | WS_TABSTOP},
        {IDC_SPIN_PITCH, DlgCtl::Spin, "", 98, 201, 10, 12, UDS_ARROWKEYS | UDS_SETBUDDYINT},
        {IDC_STATIC_AGING_PITCH_UNIT, DlgCtl::Static, "mm", 112, 203, 30, 8},
        {IDC_STATIC_AGING_WAIT, DlgCtl::Static, "Waiting Time:", 14, 219, 46, 8},
        {IDC_EDIT_WAIT, DlgCtl::Edit, "", 62, 217, 36, 12, ES_NUMBER | WS_BORDER | WS_TABSTOP},
        {IDC_SPIN_WAIT, DlgCtl::Spin, "", 98, 217, 10, 12, UDS_ARROWKEYS},
        {IDC_STATIC_AGING_WAIT_UNIT, DlgCtl::Static, "msec", 112, 219, 30, 8},
        {IDC_STATIC_AGING_CONDITION, DlgCtl::GroupBox, "Feed Condition", 165, 4, 160, 186, WS_GROUP},
        {IDC_CHECK_LC, DlgCtl::CheckBox, "Length Control", 172, 16, 140, 10, WS_TABSTOP},
        {IDC_CHECK_DETECTDF, DlgCtl::CheckBox, "Detect Double Feed", 172, 30, 140, 10, WS_TABSTOP},
        {IDC_RADIO_DOUBLE_FEED_BUZZER, DlgCtl::RadioButton, "Buzzer", 184, 42, 56, 10, WS_GROUP | WS_TABSTOP},
        {IDC_RADIO_DOUBLE_FEED_STOP, DlgCtl::RadioButton, "Stop", 244, 42, 56, 10},
        {IDC_CHECK_DETECT_STAPLED_DOC, DlgCtl::CheckBox, "Detect Stapled Document", 172, 56, 140, 10,
         WS_GROUP | WS_TABSTOP},
        {IDC_RADIO_DETECT_STAPLED_STANDARD, DlgCtl::RadioButton, "Standerd", 184, 68, 56, 10, WS_GROUP | WS_TABSTOP},
        {IDC_RADIO_DETECT_STAPLED_ENHANCED, DlgCtl::RadioButton, "Enhanced", 244, 68, 56, 10},
        {IDC_CHECK_DETECTNOISEJAM, DlgCtl::CheckBox, "Detect Jam by Sound", 172, 82, 140, 10, WS_GROUP | WS_TABSTOP},
        {IDC_RADIO_NOISEJAM_NORMAL, DlgCtl::RadioButton, "Normal", 184, 94, 56, 10, WS_GROUP | WS_TABSTOP},
        {IDC_RADIO_NOISEJAM_HIGH, DlgCtl::RadioButton, "Test ( High )", 244, 94, 76, 10},
        {IDC_CHECK_DOCOUTMODE, DlgCtl::CheckBox, "Document Output Control", 172, 108, 140, 10,
         WS_GROUP | WS_TABSTOP},
        {IDC_STATIC_DOCOUTMODE, DlgCtl::Static, "( OFF: Speed, ON: Alignment )", 184, 120, 136, 8},
        {IDC_CHECK_SKEWADJUST, DlgCtl::CheckBox, "Mechanical Deskew", 172, 132, 140, 10, WS_TABSTOP},
        {IDC_CHECK_THINPAPERFEEDMODE, DlgCtl::CheckBox, "Thin Paper Feeding", 172, 146, 140, 10, WS_TABSTOP},
        {IDC_CHECK_IMPRINTER, DlgCtl::CheckBox, "Imprinter", 172, 160, 140, 10, WS_TABSTOP},
        {IDC_RADIO_PRE_IMPRINTER, DlgCtl::RadioButton, "Pre", 184, 172, 56, 10, WS_GROUP | WS_TABSTOP},
        {IDC_RADIO_POST_IMPRINTER, DlgCtl::RadioButton, "Post", 244, 172, 56, 10},
        {IDC_STATIC_BGCOLOR, DlgCtl::GroupBox, "Background Color", 165, 194, 160, 26, WS_GROUP},
        {IDC_RADIO_BACKGROUND_BLACK, DlgCtl::RadioButton, "Black", 172, 206, 56, 10, WS_GROUP | WS_TABSTOP},
        {IDC_RADIO_BACKGROUND_WHITE, DlgCtl::RadioButton, "White", 244, 206, 56, 10},
        {IDC_STATIC_FEEDCOUNT, DlgCtl::Static, "Feed Count: 0", 165, 226, 160, 10,
         WS_GROUP | SS_SUNKEN | SS_NOPREFIX},
        {IDC_BUTTON_DESKEWINFO, DlgCtl::PushButton, "Deskew Infomation(&Q)...", 7, 251, 100, 14, WS_TABSTOP},
        {IDC_BUTTON_SETTESTMODE, DlgCtl::PushButton, "Set(&X)", 117, 251, 48, 14, WS_TABSTOP},
        {IDC_BUTTON_TESTSTART, DlgCtl::PushButton, "START(&S)", 171, 251, 48, 14, WS_TABSTOP},
        {IDC_BUTTON_TESTEND, DlgCtl::PushButton, "STOP(&T)", 224, 251, 48, 14, WS_TABSTOP},
        {IDCANCEL, DlgCtl::PushButton, "Close", 277, 251, 48, 14, WS_TABSTOP},
    }};

// The language file's section of this dialog: title and font first, then
// one row per control, each keyed by the control id's own name.
#define ROW(id) _res_def{id, "IDD_DLG_FEEDNAGING", #id}
// OnInitDialog takes rows 0 and 1 by position, as title and font, and starts its loop over the
// controls at 2. A row put in front of them would be taken for the title.
const _res_def CUDlgAging::kTexts[] = {
    _res_def{0, "IDD_DLG_FEEDNAGING", "ID_TITLE"},
    _res_def{0, "IDD_DLG_FEEDNAGING", "ID_FONT"},
    ROW(IDC_STATIC_AGING_TESTMODE), ROW(IDC_COMBO_TESTMODE), ROW(IDC_STATIC_AGING_RESOL), ROW(IDC_EDIT_RESOL),
    ROW(IDC_SPIN_RESOL), ROW(IDC_STATIC_DPI), ROW(IDC_STATIC_DATATYPE), ROW(IDC_COMBO_DATATYPE),
    ROW(IDC_STATIC_MONO_RATIO), ROW(IDC_COMBO_MSTRIP), ROW(IDC_STATIC_SPEED), ROW(IDC_COMBO_FEEDSPEED),
    ROW(IDC_STATIC_AGING_SIZE), ROW(IDC_COMBO_SIZE), ROW(IDC_STATIC_LEDSET), ROW(IDC_STATIC_LEDCOLOR),
    ROW(IDC_COMBO_LEDCOLLOR), ROW(IDC_STATIC_LEDSIDE), ROW(IDC_RADIO_FACE), ROW(IDC_RADIO_FACE1),
    ROW(IDC_STATIC_GROUP_STARTSTOP), ROW(IDC_CHECK_STARTSTOP), ROW(IDC_STATIC_AGING_PITCH), ROW(IDC_EDIT_PITCH),
    ROW(IDC_SPIN_PITCH), ROW(IDC_STATIC_AGING_PITCH_UNIT), ROW(IDC_STATIC_AGING_WAIT), ROW(IDC_EDIT_WAIT),
    ROW(IDC_SPIN_WAIT), ROW(IDC_STATIC_AGING_WAIT_UNIT), ROW(IDC_STATIC_AGING_CONDITION), ROW(IDC_CHECK_LC),
    ROW(IDC_CHECK_DETECTDF), ROW(IDC_RADIO_DOUBLE_FEED_BUZZER), ROW(IDC_RADIO_DOUBLE_FEED_STOP),
    ROW(IDC_CHECK_DETECT_STAPLED_DOC), ROW(IDC_RADIO_DETECT_STAPLED_STANDARD),
    ROW(IDC_RADIO_DETECT_STAPLED_ENHANCED), ROW(IDC_CHECK_DETECTNOISEJAM), ROW(IDC_RADIO_NOISEJAM_NORMAL),
    ROW(IDC_RADIO_NOISEJAM_HIGH), ROW(IDC_CHECK_DOCOUTMODE), ROW(IDC_STATIC_DOCOUTMODE), ROW(IDC_CHECK_SKEWADJUST),
    ROW(IDC_CHECK_THINPAPERFEEDMODE), ROW(IDC_CHECK_IMPRINTER), ROW(IDC_RADIO_PRE_IMPRINTER),
    ROW(IDC_RADIO_POST_IMPRINTER), ROW(IDC_STATIC_BGCOLOR), ROW(IDC_RADIO_BACKGROUND_BLACK),
    ROW(IDC_RADIO_BACKGROUND_WHITE), ROW(IDC_STATIC_FEEDCOUNT), ROW(IDC_BUTTON_DESKEWINFO),
    ROW(IDC_BUTTON_SETTESTMODE), ROW(IDC_BUTTON_TESTSTART), ROW(IDC_BUTTON_TESTEND), ROW(IDCANCEL),
};
#undef ROW
const int CUDlgAging::kTextCount = static_cast<int>(std::size(kTexts));

// Close is the framework's cancel (OnCancel). The White background radio
// and the thin-paper check are taken at the next exchange.
const MessageMap<CUDlgAging> CUDlgAging::kMessages = {
    ON_BN_CLICKED(IDC_BUTTON_SETTESTMODE, &CUDlgAging::OnButtonSetTestMode),
    ON_BN_CLICKED(IDC_BUTTON_TESTSTART, &CUDlgAging::OnButtonTestStart),
    ON_BN_CLICKED(IDC_BUTTON_TESTEND, &CUDlgAging::OnButtonTestEnd),
    ON_BN_CLICKED(IDC_BUTTON_DESKEWINFO, &CUDlgAging::OnButtonDeskewInfo),
    ON_CBN_SELCHANGE(IDC_COMBO_TESTMODE, &CUDlgAging::OnConditionChanged),
    ON_CBN_SELCHANGE(IDC_COMBO_DATATYPE, &CUDlgAging::OnConditionChanged),
    ON_BN_CLICKED(IDC_CHECK_IMPRINTER, &CUDlgAging::OnConditionChanged),
    ON_BN_CLICKED(IDC_CHECK_DETECT_STAPLED_DOC, &CUDlgAging::OnConditionChanged),
    ON_BN_CLICKED(IDC_CHECK_DETECTDF, &CUDlgAging::OnConditionChanged),
    ON_BN_CLICKED(IDC_RADIO_DETECT_STAPLED_ENHANCED, &CUDlgAging::OnConditionChanged),
    ON_BN_CLICKED(IDC_RADIO_DETECT_STAPLED_STANDARD, &CUDlgAging::OnConditionChanged),
    ON_BN_CLICKED(IDC_CHECK_SKEWADJUST, &CUDlgAging::OnConditionChanged),
    ON_BN_CLICKED(IDC_RADIO_BACKGROUND_BLACK, &CUDlgAging::OnConditionChanged),
    ON_BN_CLICKED(IDC_CHECK_DETECTNOISEJAM, &CUDlgAging::OnConditionChanged),
    ON_BN_CLICKED(IDC_CHECK_STARTSTOP, &CUDlgAging::OnCheckStartStop),
    ON_BN_CLICKED(IDC_RADIO_BACKGROUND_WHITE, &CUDlgAging::OnNothing),
    ON_BN_CLICKED(IDC_CHECK_THINPAPERFEEDMODE, &CUDlgAging::OnNothing),
    ON_NOTIFY(UDN_DELTAPOS, IDC_SPIN_RESOL, &CUDlgAging::OnDeltaposSpinResol),
    ON_NOTIFY(UDN_DELTAPOS, IDC_SPIN_WAIT, &CUDlgAging::OnDeltaposSpinWait),
};
const MessageMapBase* CUDlgAging::GetMessageMap() const { return &kMessages; }

CUDlgAging::CUDlgAging(CWnd* parent)
    : CDialog(kTemplate, parent), m_gone(*this, {kProgressTimerId, kCycleTimerId}) {}

// A dialog torn down mid-run must not leave the scanner testing or reserved.
CUDlgAging::~CUDlgAging() {
    // OnDestroy clears m_bRunning with its own stop, so this one goes out only when the dialog
    // ends without having passed through there. Release is guarded by m_bReserved in the same way
    // and does nothing a second time.
    if (m_bRunning && m_pTestMode) m_pTestMode->SetTestMode(FALSE);
    m_bRunning = FALSE;
    Release();
}

CScannerInfo* CUDlgAging::Scanner() const { return m_pTestMode ? m_pTestMode->m_pInfo : nullptr; }
// Without a scanner the code is 0, which none of the model sets above lists, so no model rule
// applies.
BYTE CUDlgAging::Model() const { return Scanner() ? Scanner()->modelCode : 0; }

void CUDlgAging::Show(UINT id, BOOL show) {
    if (CWnd* w = GetDlgItem(static_cast<int>(id))) w->ShowWindow(show ? SW_SHOW : SW_HIDE);
}
void CUDlgAging::Enable(UINT id, BOOL enable) {
    if (CWnd* w = GetDlgItem(static_cast<int>(id))) w->EnableWindow(enable);
}
void CUDlgAging::ShowEnable(UINT id, BOOL on) {
    Show(id, on);
    Enable(id, on);
}

// Flatbed is index 4 in the engineering list and index 1 in the short one, so the bare index says
// nothing without m_bEngineering.
BOOL CUDlgAging::IsFlatbedMode() const { return m_bEngineering ? m_nTestMode == 4 : m_nTestMode == 1; }
// Counts every mode but flatbed and the engineering list's None as feeding, so aging, index 3,
// gets the feed conditions too.
BOOL CUDlgAging::IsFeedMode() const {
    if (IsFlatbedMode()) return FALSE;
    return !(m_bEngineering && m_nTestMode == 0);
}
// Index 1 is the first feed entry in the engineering list only; in the short list it is flatbed.
// Callers must look at m_bEngineering before they trust this answer.
BOOL CUDlgAging::IsFeedIndex() const { return m_nTestMode == 1; }

// May be called any number of times: the flag lets the release command out once for each
// reservation, which is why stop, cancel, destroy and destructor can all end with it. The flag is
// cleared even when there is no scanner left to release.
void CUDlgAging::Release() {
    if (!m_bReserved) return;
    if (CScannerInfo* s = Scanner()) ReleaseScanner(s->hostAdapterId, s->targetId);
    m_bReserved = FALSE;
}

// Fills the combos for the model. Emptying a combo also drops its selection, so this has to run
// before TransferTestConditions sets the indexes, as it does in OnInitDialog.
void CUDlgAging::FillCombos() {
    const int model = Model();
    auto fill = [this](UINT id, const UINT* ids) {
        auto* combo = static_cast<CComboBox*>(GetDlgItem(static_cast<int>(id)));
        if (!combo) return;
        combo->ResetContent();
        for (const UINT* p = ids; *p; ++p) combo->AddString(Text(*p));
    };
    const bool flatbed = kFlatbedModels.Contains(model);
    if (m_bEngineering)
        fill(IDC_COMBO_TESTMODE, flatbed ? kModesFullFlatbed : kNoAgingModels.Contains(model) ? kModesNoAging : kModesFull);
    else
        fill(IDC_COMBO_TESTMODE, flatbed ? kModesShortFlatbed : kModesShort);
    fill(IDC_COMBO_SIZE, kLongPaperList.Contains(model) ? kSizesLong : kSizesShort);
    fill(IDC_COMBO_LEDCOLLOR, kLedColours);
    // The slow list goes in first and stays for the kSpeedSlow models. The fill empties the combo
    // each time, so a second call replaces these entries instead of adding to them.
    fill(IDC_COMBO_FEEDSPEED, kSpeedsSlow);
    if (kSpeedNormalOnly.Contains(model)) fill(IDC_COMBO_FEEDSPEED, kSpeedsNormal);
    else if (!kSpeedSlow.Contains(model)) fill(IDC_COMBO_FEEDSPEED, kSpeedsFast);
    // The list chosen here must agree with the image type translation in TransferTestConditions.
    // The 8-bit type is index 0 in kImagesTwo, 1 in kImagesFive and 2 in kImagesFour, and all
    // three have to come out as record value 2.
    if (kImageTwo.Contains(model)) fill(IDC_COMBO_DATATYPE, kImagesTwo);
    else if (kImageOne.Contains(model)) fill(IDC_COMBO_DATATYPE, kImagesOne);
    else if (kImageFive.Contains(model)) fill(IDC_COMBO_DATATYPE, kImagesFive);
    else fill(IDC_COMBO_DATATYPE, kImagesFour);
    auto* rates = static_cast<CComboBox*>(GetDlgItem(static_cast<int>(IDC_COMBO_MSTRIP)));
    if (rates) {
        rates->ResetContent();
        for (const char* rate : {"1/1", "1/2", "1/3", "1/4"}) rates->AddString(rate);
    }
}

BOOL CUDlgAging::OnInitDialog() {
    // A repeated call must not fill the combos and read the record again, which would overwrite
    // what has been chosen since.
    if (m_bInitialised) return TRUE;
    m_bInitialised = TRUE;
    CDialog::OnInitDialog();
    CResIni& ini = AppIni();
    // The font row is read before anything else because the title and every control below are set
    // with this font.
    const int fontFlag = ini.GetDlgFont(kTexts[1], &m_font);
    ini.SetDlgMain(kTexts[0], &m_font, fontFlag, this);
    for (int i = 2; i < kTextCount; ++i) ini.SetDlgCtrl(kTexts[i], &m_font, fontFlag, this);

    CScannerInfo* scanner = Scanner();
    // Scanner gives null for a missing m_pTestMode as well, and the code below uses that pointer
    // without a further test, so the dialog has to close here.
    if (scanner == nullptr) {
        EndDialog(IDCANCEL);
        return TRUE;
    }
    const int model = Model();
    m_bRunning = FALSE;
    m_counters.Attach(scanner, TRUE);

    // Hidden for all models first; the NoizeJAM test below brings them back in engineering.
    // UpdateControls later only enables or disables them, so whether they are seen is settled
    // here.
    for (UINT id : {IDC_CHECK_DETECTNOISEJAM, IDC_RADIO_NOISEJAM_NORMAL, IDC_RADIO_NOISEJAM_HIGH}) ShowEnable(id, FALSE);
    ShowEnable(IDC_BUTTON_DESKEWINFO, kDeskewModels.Contains(model) && m_bEngineering);
    const BOOL background = kBackgroundModels.Contains(model);
    for (UINT id : {IDC_STATIC_BGCOLOR, IDC_RADIO_BACKGROUND_BLACK, IDC_RADIO_BACKGROUND_WHITE}) ShowEnable(id, background);
    ShowEnable(IDC_CHECK_SKEWADJUST, kMechanicalDeskew.Contains(model));
    ShowEnable(IDC_CHECK_THINPAPERFEEDMODE, kThinPaper.Contains(model));
    if (scanner->NoizeJAM && m_bEngineering)
        for (UINT id : {IDC_CHECK_DETECTNOISEJAM, IDC_RADIO_NOISEJAM_NORMAL, IDC_RADIO_NOISEJAM_HIGH}) ShowEnable(id, TRUE);
    // The position radios have three cases: usable on the kImprinterRadios models, shown but
    // greyed on the kDeskewModels ones without an imprinter, and hidden on the rest, model 54
    // among them.
    const BOOL hasImprinter = scanner->PreImprinter || scanner->PostImprinter;
    for (UINT id : {IDC_RADIO_PRE_IMPRINTER, IDC_RADIO_POST_IMPRINTER}) {
        if (kImprinterRadios.Contains(model)) ShowEnable(id, TRUE);
        else if (kDeskewModels.Contains(model)) {
            Show(id, TRUE);
            Enable(id, hasImprinter);
        } else ShowEnable(id, FALSE);
    }
    if (kNoImprinter.Contains(model)) ShowEnable(IDC_CHECK_IMPRINTER, FALSE);
    FillCombos();

    if (!kStapledModels.Contains(model)) {
        for (UINT id : {IDC_CHECK_DETECT_STAPLED_DOC, IDC_RADIO_DETECT_STAPLED_STANDARD, IDC_RADIO_DETECT_STAPLED_ENHANCED})
            ShowEnable(id, FALSE);
        // The double-feed radios go only when a model is outside both sets: a model with stapled
        // detection keeps them without being listed in kDoubleFeedRadios.
        if (!kDoubleFeedRadios.Contains(model))
            for (UINT id : {IDC_RADIO_DOUBLE_FEED_BUZZER, IDC_RADIO_DOUBLE_FEED_STOP}) ShowEnable(id, FALSE);
    }
    if (kNoStapledCheck.Contains(model)) {
        Enable(IDC_CHECK_DETECT_STAPLED_DOC, FALSE);
        m_pTestMode->stapleDetect = 0;
    }
    if (model != 54)
        for (UINT id : {IDC_CHECK_DOCOUTMODE, IDC_STATIC_DOCOUTMODE}) ShowEnable(id, FALSE);
    if (kStapledShown.Contains(model))
        for (UINT id : {IDC_CHECK_DETECT_STAPLED_DOC, IDC_RADIO_DETECT_STAPLED_STANDARD, IDC_RADIO_DETECT_STAPLED_ENHANCED})
            ShowEnable(id, TRUE);

    // FALSE here means the record could not be read and the dialog has already cancelled itself,
    // so the spins and the counter are left alone.
    if (!TransferTestConditions(FALSE, FALSE)) return TRUE;

    // The resolution and waiting spins count in tens of their field's unit: 10 to 60 stands for
    // 100 to 600 dpi, and 0 to 1000 for 0 to 10000 msec. The interval spin counts whole
    // millimetres.
    if (auto* spin = static_cast<CSpinButtonCtrl*>(GetDlgItem(static_cast<int>(IDC_SPIN_RESOL)))) spin->SetRange(10, 60);
    if (auto* spin = static_cast<CSpinButtonCtrl*>(GetDlgItem(static_cast<int>(IDC_SPIN_PITCH)))) spin->SetRange(10, 100);
    if (auto* spin = static_cast<CSpinButtonCtrl*>(GetDlgItem(static_cast<int>(IDC_SPIN_WAIT)))) spin->SetRange(0, 1000);
    SyncSpins();

    // Before a run this only takes the carriage counter as the base for counting, and outside
    // flatbed mode it returns at once.
    UpdateProgress(TRUE);
    SetDlgItemText(static_cast<int>(IDC_STATIC_FEEDCOUNT), FormatMessageText(Text(IDS_FEEDCOUNT), {0}));

    const std::string dorvik = ModuleDirText(TRUE) + "Dorvik.ini";
    // Negative periods from a hand-edited file mean no cycle.
    m_nMoveSeconds = std::max(0, static_cast<int>(GetPrivateProfileIntA("Debug", "AgingIntervalTimeMove", 0, dorvik.c_str())));
    // Matters only with a move time above 0. With 30 and 10 in the file, OnTimer lets the scanner
    // feed for 30 seconds, stops it for 10 and starts it again.
    m_nPauseSeconds = std::max(0, static_cast<int>(GetPrivateProfileIntA("Debug", "AgingIntervalTimeSleep", 0, dorvik.c_str())));
    return TRUE;
}

// Each range check directly follows the exchange of its own field, the order MFC dialog data
// validation relies on to know which field failed. A failed check makes UpdateData return FALSE,
// on which TransferTestConditions leaves the record untouched.
void CUDlgAging::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    CResIni& ini = AppIni();
    ini.DDX_CBIndex(dx, static_cast<int>(IDC_COMBO_TESTMODE), m_nTestMode);
    ini.DDX_Text(dx, static_cast<int>(IDC_EDIT_RESOL), m_nResolution);
    // The same limits are built into OnDeltaposSpinResol and, divided by ten, into the spin's
    // range; the three have to change together.
    ini.DDV_MinMaxInt(dx, m_nResolution, 100, 600);
    ini.DDX_CBIndex(dx, static_cast<int>(IDC_COMBO_DATATYPE), m_nImageType);
    ini.DDX_CBIndex(dx, static_cast<int>(IDC_COMBO_MSTRIP), m_nMultiStream);
    ini.DDX_CBIndex(dx, static_cast<int>(IDC_COMBO_FEEDSPEED), m_nFeedSpeed);
    ini.DDX_CBIndex(dx, static_cast<int>(IDC_COMBO_SIZE), m_nPaperSize);
    ini.DDX_Check(dx, static_cast<int>(IDC_CHECK_LC), m_bLengthControl);
    ini.DDX_Check(dx, static_cast<int>(IDC_CHECK_DETECTDF), m_bDoubleFeed);
    // Holds 0 for Buzzer and 1 for Stop. The other radio members count the same way from the
    // button named in their exchange, so the first button of a pair is the value 0.
    ini.DDX_Radio(dx, static_cast<int>(IDC_RADIO_DOUBLE_FEED_BUZZER), m_nDoubleFeedAction);
    ini.DDX_Check(dx, static_cast<int>(IDC_CHECK_DETECTNOISEJAM), m_bJamNoise);
    ini.DDX_Radio(dx, static_cast<int>(IDC_RADIO_NOISEJAM_NORMAL), m_nJamNoiseLevel);
    ini.DDX_Check(dx, static_cast<int>(IDC_CHECK_DETECT_STAPLED_DOC), m_bStapled);
    ini.DDX_Radio(dx, static_cast<int>(IDC_RADIO_DETECT_STAPLED_STANDARD), m_nStapledLevel);
    ini.DDX_Check(dx, static_cast<int>(IDC_CHECK_DOCOUTMODE), m_bOutputControl);
    ini.DDX_Check(dx, static_cast<int>(IDC_CHECK_SKEWADJUST), m_bMechanicalDeskew);
    ini.DDX_Check(dx, static_cast<int>(IDC_CHECK_THINPAPERFEEDMODE), m_bThinPaper);
    ini.DDX_Check(dx, static_cast<int>(IDC_CHECK_IMPRINTER), m_bImprinter);
    ini.DDX_Radio(dx, static_cast<int>(IDC_RADIO_PRE_IMPRINTER), m_nImprinterPosition);
    ini.DDX_Radio(dx, static_cast<int>(IDC_RADIO_BACKGROUND_BLACK), m_nBackground);
    ini.DDX_CBIndex(dx, static_cast<int>(IDC_COMBO_LEDCOLLOR), m_nLedColour);
    ini.DDX_Radio(dx, static_cast<int>(IDC_RADIO_FACE), m_nSide);
    ini.DDX_Check(dx, static_cast<int>(IDC_CHECK_STARTSTOP), m_bStartStop);
    ini.DDX_Text(dx, static_cast<int>(IDC_EDIT_PITCH), m_nInterval);
    ini.DDV_MinMaxInt(dx, m_nInterval, 10, 100);
    ini.DDX_Text(dx, static_cast<int>(IDC_EDIT_WAIT), m_nWait);
    ini.DDV_MinMaxInt(dx, m_nWait, 0, 10000);
}

// Decides from the members, not from the controls, so callers bring the members up to date first.
// Later steps overrule earlier ones: model rules, then running or idle, then the test mode, then
// what is hidden outside engineering. It also corrects members and record fields that the model or
// another choice rules out.
void CUDlgAging::UpdateControls() {
    CScannerInfo* scanner = Scanner();
    if (scanner == nullptr) return;
    const int model = Model();
    CTestModeSettings& rec = *m_pTestMode;

    for (UINT id : kStartStopControls) Enable(id, m_bStartStop);
    if (kNoStapledCheck.Contains(model)) {
        Enable(IDC_CHECK_DETECT_STAPLED_DOC, FALSE);
        rec.stapleDetect = 0;
        m_bStapled = 0;
    }
    // These models have the single entry Colour, so index 0 and record value 3 are set together
    // and the choice is greyed.
    if (kImageOne.Contains(model)) {
        Enable(IDC_STATIC_DATATYPE, FALSE);
        Enable(IDC_COMBO_DATATYPE, FALSE);
        m_nImageType = 0;
        rec.imageType = 3;
    }
    // Stapled-document detection excludes double-feed detection except
    // on the models that can do both in Standard.
    auto applyStapledRules = [&] {
        if (m_bStapled) {
            for (UINT id : {IDC_CHECK_DETECT_STAPLED_DOC, IDC_RADIO_DETECT_STAPLED_STANDARD, IDC_RADIO_DETECT_STAPLED_ENHANCED})
                Enable(id, TRUE);
            // Level 1 is Enhanced, which rules out double-feed detection on every model. Model 22
            // keeps the check with Standard and loses it with Enhanced; a model outside the set
            // loses it with either.
            if (!kStapledWithDoubleFeed.Contains(model) || m_nStapledLevel == 1) {
                m_bDoubleFeed = 0;
                // The button is set along with the member because no UpdateData(FALSE) follows:
                // left ticked, it would bring the old value back at the next exchange.
                CheckDlgButton(static_cast<int>(IDC_CHECK_DETECTDF), BST_UNCHECKED);
                Enable(IDC_CHECK_DETECTDF, FALSE);
                m_nDoubleFeedAction = 0;
            } else {
                Enable(IDC_CHECK_DETECTDF, TRUE);
            }
        } else {
            // Without the stapled check the level falls back to Standard, in member and buttons,
            // so an earlier Enhanced does not come back with the next tick.
            m_nStapledLevel = 0;
            CheckDlgButton(static_cast<int>(IDC_RADIO_DETECT_STAPLED_STANDARD), BST_CHECKED);
            CheckDlgButton(static_cast<int>(IDC_RADIO_DETECT_STAPLED_ENHANCED), BST_UNCHECKED);
            Enable(IDC_RADIO_DETECT_STAPLED_STANDARD, FALSE);
            Enable(IDC_RADIO_DETECT_STAPLED_ENHANCED, FALSE);
            Enable(IDC_CHECK_DETECTDF, TRUE);
        }
        // Comes after the stapled rules, which may just have cleared m_bDoubleFeed; the radios
        // then go grey and back to Buzzer in the same pass.
        if (m_bDoubleFeed) {
            Enable(IDC_RADIO_DOUBLE_FEED_BUZZER, TRUE);
            Enable(IDC_RADIO_DOUBLE_FEED_STOP, TRUE);
        } else {
            Enable(IDC_RADIO_DOUBLE_FEED_BUZZER, FALSE);
            Enable(IDC_RADIO_DOUBLE_FEED_STOP, FALSE);
            m_nDoubleFeedAction = 0;
            CheckDlgButton(static_cast<int>(IDC_RADIO_DOUBLE_FEED_BUZZER), BST_CHECKED);
            CheckDlgButton(static_cast<int>(IDC_RADIO_DOUBLE_FEED_STOP), BST_UNCHECKED);
        }
    };
    applyStapledRules();
    if (m_bEngineering && kDeskewModels.Contains(model)) {
        Enable(IDC_CHECK_DETECTNOISEJAM, TRUE);
        Enable(IDC_RADIO_NOISEJAM_NORMAL, m_bJamNoise);
        Enable(IDC_RADIO_NOISEJAM_HIGH, m_bJamNoise);
    }
    // All of these are disabled first, and the background and thin-paper rules below give back the
    // ones that the model and the mode allow.
    for (UINT id : {IDC_CHECK_DOCOUTMODE, IDC_STATIC_DOCOUTMODE, IDC_CHECK_THINPAPERFEEDMODE, IDC_STATIC_BGCOLOR,
                    IDC_RADIO_BACKGROUND_BLACK, IDC_RADIO_BACKGROUND_WHITE, IDC_CHECK_SKEWADJUST})
        Enable(id, FALSE);
    if (kBackgroundModels.Contains(model)) {
        // In engineering the background can be chosen only in the first feed mode; outside
        // engineering it can be chosen in either mode of the short list.
        if (!m_bEngineering || IsFeedIndex()) {
            for (UINT id : {IDC_STATIC_BGCOLOR, IDC_RADIO_BACKGROUND_BLACK, IDC_RADIO_BACKGROUND_WHITE}) ShowEnable(id, TRUE);
            if (model == 45 || model == 57 || model == 59 || model == 60) ShowEnable(IDC_CHECK_SKEWADJUST, TRUE);
            if (model == 84 || model == 85) ShowEnable(IDC_CHECK_SKEWADJUST, FALSE);
            if (model == 54)
                for (UINT id : {IDC_CHECK_DOCOUTMODE, IDC_STATIC_DOCOUTMODE}) ShowEnable(id, TRUE);
        } else {
            // Member and buttons go to Black together, so the next exchange reads Black and not
            // the choice made for another mode.
            m_nBackground = 0;
            CheckDlgButton(static_cast<int>(IDC_RADIO_BACKGROUND_BLACK), BST_CHECKED);
            CheckDlgButton(static_cast<int>(IDC_RADIO_BACKGROUND_WHITE), BST_UNCHECKED);
            m_bMechanicalDeskew = 0;
        }
    }
    if (kThinPaper.Contains(model)) {
        if (m_bEngineering && !IsFeedIndex()) m_bThinPaper = 0;
        else ShowEnable(IDC_CHECK_THINPAPERFEEDMODE, TRUE);
    }

    // Has to follow the model rules above, which enable conditions without asking whether a test
    // runs. The deskew button is not touched here, since OnButtonDeskewInfo can work within the
    // session of a running test.
    if (m_bRunning) {
        for (UINT id : {IDC_BUTTON_SETTESTMODE, IDC_BUTTON_TESTSTART, static_cast<UINT>(IDCANCEL)}) Enable(id, FALSE);
        Enable(IDC_BUTTON_TESTEND, TRUE);
        if (CMenu* menu = GetSystemMenu(FALSE)) menu->EnableMenuItem(SC_CLOSE, MF_BYCOMMAND | MF_GRAYED);
        for (UINT id : kConditionControls) Enable(id, FALSE);
    } else {
        Enable(IDC_BUTTON_SETTESTMODE, TRUE);
        Enable(IDCANCEL, TRUE);
        if (CMenu* menu = GetSystemMenu(FALSE)) menu->EnableMenuItem(SC_CLOSE, MF_BYCOMMAND | MF_ENABLED);
        Enable(IDC_BUTTON_TESTEND, FALSE);
        // Nothing more starts on a scanner gone.
        Enable(IDC_BUTTON_TESTSTART, !(m_bEngineering && m_nTestMode == 0) && !m_gone.Found());
        for (UINT id : {IDC_COMBO_TESTMODE, IDC_EDIT_RESOL, IDC_SPIN_RESOL, IDC_STATIC_DPI}) Enable(id, TRUE);
        Enable(IDC_COMBO_DATATYPE, !kImageOne.Contains(model));
        Enable(IDC_COMBO_SIZE, TRUE);
        Enable(IDC_CHECK_LC, TRUE);
        if (m_bStapled) {
            Enable(IDC_RADIO_DETECT_STAPLED_STANDARD, TRUE);
            Enable(IDC_RADIO_DETECT_STAPLED_ENHANCED, TRUE);
        } else {
            Enable(IDC_CHECK_DETECTDF, TRUE);
        }
        if (m_bDoubleFeed) {
            Enable(IDC_RADIO_DOUBLE_FEED_BUZZER, TRUE);
            Enable(IDC_RADIO_DOUBLE_FEED_STOP, TRUE);
        }
        Enable(IDC_CHECK_DETECT_STAPLED_DOC, TRUE);
        if (kNoStapledCheck.Contains(model)) {
            Enable(IDC_CHECK_DETECT_STAPLED_DOC, FALSE);
            m_bStapled = 0;
        }
        if (m_bEngineering) {
            Enable(IDC_CHECK_DETECTNOISEJAM, TRUE);
            Enable(IDC_RADIO_NOISEJAM_NORMAL, m_bJamNoise);
            Enable(IDC_RADIO_NOISEJAM_HIGH, m_bJamNoise);
        }
        for (UINT id : {IDC_CHECK_STARTSTOP, IDC_RADIO_FACE, IDC_RADIO_FACE1}) Enable(id, TRUE);

        // Index 3 is Colour in the four-entry list, so there the LED colour can be chosen for the
        // 2-bit, 4-bit and 8-bit types only.
        const BOOL led = kLedModels.Contains(model) && m_nImageType != 3 && m_nImageType != 5;
        Enable(IDC_STATIC_LEDCOLOR, led);
        Enable(IDC_COMBO_LEDCOLLOR, led);
        // Engineering indexes 0 and 3 are None and aging; for these the count is hidden, not just
        // greyed.
        ShowEnable(IDC_STATIC_FEEDCOUNT, !(m_bEngineering && (m_nTestMode == 0 || m_nTestMode == 3)));
        // In the five-entry list indexes 3 and 4 are the types that mix a binary image with an
        // 8-bit or colour one, and only those have a binary rate. The two-entry list of models 42
        // and 43 never reaches index 3.
        const BOOL rate = kMultiStream.Contains(model) && m_nImageType >= 3;
        Enable(IDC_COMBO_MSTRIP, rate);
        Enable(IDC_STATIC_MONO_RATIO, rate);

        // Overrules the enabling done above for any idle dialog: with None or flatbed chosen, the
        // whole set of feed conditions goes grey again.
        if (!IsFeedMode()) {
            for (UINT id : kFeedControls) Enable(id, FALSE);
        } else {
            Enable(IDC_STATIC_FEEDCOUNT, TRUE);
            Enable(IDC_CHECK_LC, TRUE);
            // Run a second time because the enabling since the first call has turned on the
            // stapled and double-feed checks without regard to each other.
            applyStapledRules();
            const BOOL speed = !kSpeedFixed.Contains(model);
            Enable(IDC_STATIC_SPEED, speed);
            Enable(IDC_COMBO_FEEDSPEED, speed);
            Enable(IDC_CHECK_STARTSTOP, TRUE);
            for (UINT id : kStartStopControls) Enable(id, TRUE);
            for (UINT id : {IDC_STATIC_LEDSIDE, IDC_RADIO_FACE, IDC_RADIO_FACE1}) Enable(id, TRUE);
            const BOOL imprinter = scanner->PreImprinter || scanner->PostImprinter;
            Enable(IDC_CHECK_IMPRINTER, imprinter);
            Enable(IDC_RADIO_PRE_IMPRINTER, imprinter && m_bImprinter);
            Enable(IDC_RADIO_POST_IMPRINTER, imprinter && m_bImprinter);
            // The combo is left blank for models without an LED choice. A blank combo reads back
            // as -1, which TransferTestConditions raises to 0 before it stores the colour.
            if (!kLedModels.Contains(model)) {
                Enable(IDC_STATIC_LEDCOLOR, FALSE);
                Enable(IDC_COMBO_LEDCOLLOR, FALSE);
                if (auto* combo = static_cast<CComboBox*>(GetDlgItem(static_cast<int>(IDC_COMBO_LEDCOLLOR))))
                    combo->SetCurSel(-1);
            }
        }
    }
    // Outside engineering there is no Set button, so the conditions reach the scanner only as part
    // of START.
    if (!m_bEngineering) {
        for (UINT id : {IDC_STATIC_GROUP_STARTSTOP, IDC_CHECK_STARTSTOP}) ShowEnable(id, FALSE);
        for (UINT id : kStartStopControls) ShowEnable(id, FALSE);
        ShowEnable(IDC_BUTTON_SETTESTMODE, FALSE);
    }
    if (kLampModels.Contains(model)) SetDlgItemText(static_cast<int>(IDC_STATIC_LEDSET), Text(IDS_STR_LAMP));
    // Stands last because the steps above enable both side radios: Duplex stays grey unless SideID
    // is 2, and reading the record falls back to Simplex by the same test.
    if (scanner->SideID != 2) Enable(IDC_RADIO_FACE1, FALSE);
}

// With apply FALSE it reads the record into members and controls; with apply TRUE it checks the
// controls, fills the record and writes it, handing set on to Write. Every index translated in one
// half is translated back in the other, so a change to either needs its counterpart. FALSE comes
// back for no scanner, a failed read, a field out of range or a failed write.
BOOL CUDlgAging::TransferTestConditions(BOOL apply, BOOL set) {
    CScannerInfo* scanner = Scanner();
    if (scanner == nullptr) return FALSE;
    CTestModeSettings& rec = *m_pTestMode;
    const int model = Model();
    const BOOL hasImprinter = scanner->PreImprinter || scanner->PostImprinter;

    if (!apply) {
        // Without the record there are no conditions to show, so the dialog cancels itself and the
        // result tells OnInitDialog to go no further.
        if (!rec.Read()) {
            m_gone.Gone();
            UpdateControls();
            OnCancel();
            return FALSE;
        }
        if (m_bEngineering) {
            // Modes 1 to 3 equal their index in the full list. Flatbed is 5 in the record and 4 in
            // the combo, and any other value is shown as None.
            switch (rec.testMode) {
                case 1: case 2: case 3: m_nTestMode = rec.testMode; break;
                case kModeFlatbed: m_nTestMode = 4; break;
                default: m_nTestMode = 0; break;
            }
        } else {
            // The short list can show only flatbed or Feed, so every other stored mode, None
            // included, comes up as Feed.
            m_nTestMode = rec.testMode == kModeFlatbed ? 1 : 0;
        }
        m_nResolution = rec.resolution;
        m_nImageType = rec.imageType;
        // The record counts 2-bit as 0, 4-bit 1, 8-bit 2, Colour 3, then the two mixed types. The
        // two-entry list turns 3 into 1 and the rest into 0. The five-entry list has no 4-bit, so
        // values above 0 drop by one: 5 becomes 4, binary with Colour.
        if (kImageTwo.Contains(model)) m_nImageType = rec.imageType == 3 ? 1 : 0;
        else if (kImageOne.Contains(model)) m_nImageType = 0;
        else if (!kShortLayout.Contains(model) && m_nImageType > 0) --m_nImageType;
        m_nMultiStream = rec.multiStreamResolution;
        // Two stored values, 1 and 16, mean the combo's second entry. Which of them goes back into
        // the record is decided by the model code when the conditions are written.
        m_nFeedSpeed = (rec.feedingSpeed == 1 || rec.feedingSpeed == 16) ? 1 : 0;
        m_nPaperSize = rec.paperSize;
        if (kShortListLongNumbers.Contains(model)) {
            // B5 is 7 in the eleven-entry numbering and goes to 6, then to 5, its place in the
            // short list. The second test works on the value already lowered, so the two steps
            // keep their order. A3 and B4 have no entry there and land on Legal and B5.
            if (m_nPaperSize >= 2) --m_nPaperSize;
            if (m_nPaperSize >= 6) --m_nPaperSize;
        }
        m_bLengthControl = rec.lengthControl ? 1 : 0;
        m_bDoubleFeed = rec.doubleFeedDetect != 0;
        // The record holds 0 for off, 1 for Buzzer and 2 for Stop. A stored 0 gives action 1 here,
        // which UpdateControls sets back to 0 because m_bDoubleFeed is off; the stapled level
        // below works alike.
        m_nDoubleFeedAction = rec.doubleFeedDetect != 1 ? 1 : 0;
        // The record holds 0 for off, 1 for Normal and 3 for High. Outside engineering the check
        // comes up off, whatever is stored.
        if (m_bEngineering && rec.jamNoise != 0) {
            m_bJamNoise = 1;
            m_nJamNoiseLevel = rec.jamNoise == 3 ? 1 : 0;
        } else {
            m_bJamNoise = 0;
        }
        m_bOutputControl = rec.outputControl ? 1 : 0;
        m_bThinPaper = rec.thinPaperMode ? 1 : 0;
        if (!kStapledRecordModels.Contains(model)) rec.stapleDetect = 0;
        m_bStapled = rec.stapleDetect != 0;
        m_nStapledLevel = rec.stapleDetect != 1 ? 1 : 0;
        m_bImprinter = rec.imprinterFlags != 0 && hasImprinter;
        // Flag 0x10 is Post and 0x01 is Pre. With no imprinter in use the position keeps its
        // former value.
        if (m_bImprinter) m_nImprinterPosition = (rec.imprinterFlags & 0x10) ? 1 : 0;
        m_nLedColour = rec.lightColour;
        m_nSide = scanner->SideID == 2 ? rec.lightingSide : 0;
        m_bStartStop = rec.startStopEnabled ? 1 : 0;
        // The range check on the field refuses anything below 10, so a smaller stored interval,
        // such as 0, is raised before it is shown.
        m_nInterval = std::max(rec.startStopMm, 10);
        m_nWait = rec.startStopMsec;
        // The start/stop fields are hidden here, yet they still take part in every exchange, so
        // they get values that pass the range checks.
        if (!m_bEngineering) {
            m_bStartStop = 0;
            m_nInterval = 10;
            m_nWait = 0;
        }
        if (kBackgroundModels.Contains(model)) {
            m_nBackground = rec.backgroundColour ? 1 : 0;
            if (kDeskewOffRecord.Contains(model)) m_bMechanicalDeskew = rec.mechanicalDeskewOff ? 0 : 1;
        }
        UpdateData(FALSE);
        // Follows UpdateData(FALSE), which has just set the buttons straight from the members; run
        // before it, the corrections to the buttons would be overwritten.
        UpdateControls();
        return TRUE;
    }

    // A field out of range ends the call here, before any part of the record has changed and
    // before anything is sent.
    if (!UpdateData(TRUE)) return FALSE;
    if (m_bEngineering) {
        // Turns index 4 back into 5 for flatbed. The bounds test beside it keeps an empty
        // selection, -1, from indexing the table and stores None instead.
        static constexpr int kModes[] = {0, 1, 2, 3, kModeFlatbed};
        rec.testMode = (m_nTestMode >= 0 && m_nTestMode < 5) ? kModes[m_nTestMode] : kModeNone;
    } else {
        rec.testMode = m_nTestMode == 1 ? kModeFlatbed : 1;
    }
    // Rounds down to a multiple of ten, so a typed 205 goes out as 200. The UpdateData(FALSE)
    // further down shows the rounded value in the field.
    m_nResolution -= m_nResolution % 10;
    rec.resolution = m_nResolution;
    const int image = std::max(m_nImageType, 0);
    // Undoes the translation of the reading half: in the five-entry list index 1 goes out as 2 and
    // index 4 as 5, while 0 stays 0.
    if (kImageTwo.Contains(model)) rec.imageType = image == 1 ? 3 : 2;
    else if (kImageOne.Contains(model)) rec.imageType = 3;
    else if (kShortLayout.Contains(model)) rec.imageType = image;
    else rec.imageType = image > 0 ? image + 1 : image;
    rec.multiStreamResolution = std::max(m_nMultiStream, 0);
    // The second entry is stored as 1 up to model 11 and as 16 from model 12 on. With no
    // selection, -1, the record keeps the speed it had.
    if (m_nFeedSpeed == 0) rec.feedingSpeed = 0;
    else if (m_nFeedSpeed == 1) rec.feedingSpeed = model < 12 ? 1 : 16;
    int size = std::max(m_nPaperSize, 0);
    // The way back from the short list: B5 goes from 5 to 6 and then to 7, while A6 goes from 4 to
    // 5 and stops there. The second test must see the raised value; on the original 5 it would not
    // take the second step.
    if (kShortListLongNumbers.Contains(model)) {
        if (size >= 2) ++size;
        if (size >= 6) ++size;
    }
    rec.paperSize = size;
    rec.lengthControl = m_bLengthControl;
    rec.doubleFeedDetect = static_cast<BYTE>(!m_bDoubleFeed ? 0 : m_nDoubleFeedAction == 1 ? 2 : 1);
    // The level counts only with the check ticked in engineering; otherwise 0 goes out, so a
    // setting left from an engineering session is cleared.
    rec.jamNoise = (m_bEngineering && m_bJamNoise) ? (m_nJamNoiseLevel == 1 ? 3 : 1) : 0;
    rec.stapleDetect = static_cast<BYTE>(!m_bStapled ? 0 : m_nStapledLevel == 1 ? 2 : 1);
    rec.outputControl = m_bOutputControl;
    rec.thinPaperMode = m_bThinPaper;
    rec.lightColour = std::max(m_nLedColour, 0);
    rec.lightingSide = std::max(m_nSide, 0);
    // The waiting time is rounded down as the resolution is, 1234 to 1230 msec. The interval goes
    // out as typed.
    m_nWait -= m_nWait % 10;
    rec.startStopEnabled = m_bStartStop;
    rec.startStopMm = m_nInterval;
    rec.startStopMsec = m_nWait;
    // None and flatbed are not feed modes, so start/stop goes out switched off with the smallest
    // interval. Only the record is changed: the members keep the values for the next feed mode.
    if (rec.testMode == kModeNone || rec.testMode == kModeFlatbed) {
        rec.startStopEnabled = 0;
        rec.startStopMm = 10;
        rec.startStopMsec = 0;
    }
    // Model 54 has its position radios hidden, so it goes out as Post whatever
    // m_nImprinterPosition holds.
    if (!m_bImprinter) rec.imprinterFlags = 0;
    else if (model == 54) rec.imprinterFlags = 0x10;
    else rec.imprinterFlags = m_nImprinterPosition == 1 ? 0x10 : 0x01;
    if (kBackgroundModels.Contains(model)) {
        rec.backgroundColour = std::max(m_nBackground, 0);
        if (kDeskewOffRecord.Contains(model)) rec.mechanicalDeskewOff = m_bMechanicalDeskew ? 0 : 1;
    }
    // Done before the write, so the rounded values are on view even when the scanner refuses them.
    UpdateData(FALSE);
    const BOOL written = rec.Write(set);
    UpdateControls();
    return written;
}

void CUDlgAging::OnButtonSetTestMode() { TransferTestConditions(TRUE, TRUE); }

// Takes the scanner step by step: reservation, readiness, status, conditions and last the test
// mode. Each failure on the way gives the reservation back, and m_bRunning stays set only when the
// test mode has been accepted.
void CUDlgAging::OnButtonTestStart() {
    CScannerInfo* scanner = Scanner();
    if (scanner == nullptr || m_bRunning || m_gone.Found()) return;
    const BYTE host = scanner->hostAdapterId;
    const BYTE target = scanner->targetId;
    if (!m_bReserved) {
        if (!ReserveScanner(scanner)) {
            StartFailed();
            return;
        }
        m_bReserved = TRUE;
    }
    // A scanner that does not become ready gets its session back at once:
    // holding it would lock out every other program until Close.
    if (!CheckScannerReady(host, target)) {
        StartFailed();
        return;
    }
    CScannerStatus status(scanner);
    if (!status.Read(FALSE, FALSE)) {
        StartFailed();
        return;
    }
    // In these states the scanner answers but cannot start a test: 3 is reported as still becoming
    // ready, 1 and 2 as busy.
    if (status.scannerState == 1 || status.scannerState == 2 || status.scannerState == 3) {
        // The reservation goes back before the message, which would otherwise hold the scanner for
        // as long as the box stays open.
        Release();
        AfxMessageBox(Text(status.scannerState == 3 ? IDS_ERR_BecomeReady : IDS_ERR_ScanBusy), MB_OK);
        return;
    }
    // Set before the conditions go out, because TransferTestConditions ends in UpdateControls,
    // which then greys the conditions and enables STOP. On a failure it is cleared again before
    // StartFailed redraws the dialog.
    m_bRunning = TRUE;
    const bool conditionsWritten = TransferTestConditions(TRUE, FALSE) != 0;
    if (!conditionsWritten || !m_pTestMode->SetTestMode(TRUE)) {
        m_bRunning = FALSE;
        // The conditions went out with the run's test mode: a run that did
        // not start puts the mode back as it would after one (not to a
        // scanner gone).
        if (conditionsWritten && !CmdScannerGone()) PutBackNoTestMode();
        StartFailed();
        return;
    }
    m_nIdleTicks = 0;
    m_nTimer1 = SetTimer(kProgressTimerId, kProgressIntervalMs);
    // In flatbed mode this notes the carriage counter at the start, which the later polls
    // subtract. For a feed test it does nothing.
    UpdateProgress(TRUE);
    GotoDlgCtrl(GetDlgItem(static_cast<int>(IDC_BUTTON_TESTEND)));
    // With no move time the test runs on without a cycle. Otherwise the run begins in its feeding
    // half, marked by m_bMoving.
    if (m_nMoveSeconds != 0) {
        m_nTimer2 = SetTimer(kCycleTimerId, static_cast<UINT>(m_nMoveSeconds) * 1000u);
        m_bMoving = TRUE;
    }
}

void CUDlgAging::StartFailed() {
    Release();
    // Said once on a scanner gone; a refusal the command layer has said.
    m_gone.Gone();
    UpdateControls();
}

// With starting TRUE it only notes the base of the flatbed count. Otherwise it is one poll:
// flatbed runs are counted against the limit, and feed runs show their page count and, once the
// scanner is idle, go to ShowRunEnd. It may end the run, so OnTimer looks at m_bRunning again
// afterwards.
void CUDlgAging::UpdateProgress(BOOL starting) {
    CScannerInfo* scanner = Scanner();
    if (scanner == nullptr) return;
    if (starting) {
        if (!IsFlatbedMode()) return;
        // The base stays 0 when the counter cannot be read, and the count shown is then the
        // counter's own value.
        m_nFlatbedStart = 0;
        if (m_counters.Read(FALSE) == 1) m_nFlatbedStart = m_counters.flatbedCounter;
        return;
    }
    // A look that failed does not mean the scanner has stopped: the run is
    // stopped as STOP does. A refused status read has given the reservation
    // back, which the stop then takes again.
    if (!CheckScannerReady(scanner->hostAdapterId, scanner->targetId)) {
        OnButtonTestEnd();
        return;
    }
    CScannerStatus status(scanner);
    if (!status.Read(FALSE, FALSE)) {
        Release();
        OnButtonTestEnd();
        return;
    }
    if (IsFlatbedMode()) {
        if (m_counters.Read(FALSE) != 1) {
            // A scanner gone is not watched any more.
            if (m_gone.Gone()) OnButtonTestEnd();
            return;
        }
        // Passes of this run only: a counter of 1215 after a start at 1200 shows 15. The cast
        // comes first so that the subtraction is done in 64 bits.
        const long long count = static_cast<long long>(m_counters.flatbedCounter) - m_nFlatbedStart;
        SetDlgItemText(static_cast<int>(IDC_STATIC_FEEDCOUNT), FormatMessageText(Text(IDS_CARREAGECOUNT), {count}));
        // A limit of -1 means none. The test is for reaching or passing it, since the counter may
        // move by more than one between two polls.
        if (m_nScanCountLimit != -1 && count >= m_nScanCountLimit) OnButtonTestEnd();
        return;
    }
    // A zero word leaves the last count on view instead of setting it back to 0.
    if (status.statusWord > 0)
        SetDlgItemText(static_cast<int>(IDC_STATIC_FEEDCOUNT),
                       FormatMessageText(Text(IDS_FEEDCOUNT), {static_cast<long long>(status.statusWord)}));
    // Any state but idle starts the idle count afresh, so only idle polls with no busy one between
    // them can end the run.
    if (status.scannerState != 0) {
        m_nIdleTicks = 0;
        return;
    }
    // Puts the first byte highest: the bytes 10, 02, 00 and 01 in hex give 0x10020001. Widening
    // each to DWORD keeps a set top bit out of the sign of an int.
    const DWORD value = (DWORD{status.statusBytes[0]} << 24) | (DWORD{status.statusBytes[1]} << 16) |
                        (DWORD{status.statusBytes[2]} << 8) | status.statusBytes[3];
    ShowRunEnd(status.statusBytes[0], status.statusWord, value);
}

// Judges an idle feed scanner by its end code, in the order cancelled, feed finished, known error,
// unknown code, and last a code that reports no error. Each ending calls EndRun before its message
// box, so the timers are off and the scanner is released while the box waits.
void CUDlgAging::ShowRunEnd(BYTE endCode, DWORD fedPages, DWORD statusValue) {
    // A scratch status object, given just the end code so that FindErrorEntry can find the table
    // row for it.
    CScannerStatus lookup(Scanner());
    lookup.statusBytes[0] = endCode;
    const ErrorTableRow& row = lookup.FindErrorEntry();
    const TestRunEnd ending = ClassifyTestRunEnd(endCode, row);
    if (ending == TestRunEnd::Cancelled) {
        EndRun();
        AfxMessageBox(Text(IDS_ERR_SCANSTOP), MB_OK);
        return;
    }
    if (endCode == kEndFeedTest) {
        EndRun();
        // The end code is the same for a finished feed and for one that found nothing to feed, so
        // the page count tells them apart: 0 is reported as no paper.
        if (fedPages != 0)
            AfxMessageBox(Text(IDS_FEED_END), MB_OK | MB_ICONINFORMATION);
        else
            AfxMessageBox(Text(IDS_ERR_NoPaper) + " " + Text(IDS_DEAL_NOPAPER), MB_OK | MB_ICONINFORMATION);
        return;
    }
    if (ending == TestRunEnd::ErrorRow) {
        EndRun();
        // strnlen stops at the size of the field, so a code text that fills it without a
        // terminating zero is not read beyond its end.
        std::string text(row.codeText, strnlen(row.codeText, sizeof(row.codeText)));
        // Adds the four status bytes in hex behind the code text: 0x10020001 appears as -10020001.
        // A value of 0 adds nothing.
        if (statusValue != 0) {
            char hex[16];
            std::snprintf(hex, sizeof(hex), "-%x", static_cast<unsigned>(statusValue));
            text += hex;
        }
        text += "\n\n" + Text(row.messageId) + "\n\n" + Text(row.remedyId);
        AfxMessageBox(text, MB_OK);
        return;
    }
    if (ending == TestRunEnd::Unknown) {
        EndRun();
        AfxMessageBox(UnknownTestEndText(endCode), MB_OK | MB_ICONSTOP);
        return;
    }
    if (kFinishedWithoutCode.Contains(Model())) {
        EndRun();
        AfxMessageBox(Text(IDS_FEED_END), MB_OK | MB_ICONINFORMATION);
        return;
    }
    // Idle with a code that reports no error: the pause of an aging cycle,
    // or a scanner between pages; only a scanner that stays so has finished.
    if (!m_bMoving && m_nMoveSeconds != 0) return;
    // The count must reach kIdleTicksToEnd through polls about kProgressIntervalMs apart;
    // UpdateProgress sets it back to 0 at the first busy one.
    if (++m_nIdleTicks < kIdleTicksToEnd) return;
    EndRun();
    AfxMessageBox(Text(IDS_FEED_END), MB_OK | MB_ICONINFORMATION);
}

// Both timers are used as one-shots: a tick stops its timer, does the work and sets it again only
// if the run goes on. Ticks therefore cannot pile up behind a slow command or come in while a
// message box is open.
void CUDlgAging::OnTimer(UINT_PTR id) {
    if (id == kProgressTimerId) {
        KillTimer(kProgressTimerId);
        if (!m_bRunning) return;
        UpdateProgress(FALSE);
        // After a stop the scanner refused there is nothing to watch with:
        // the reservation went back with the refusal.
        if (m_bRunning && !m_bStopRefused) m_nTimer1 = SetTimer(kProgressTimerId, kProgressIntervalMs);
        return;
    }
    if (id != kCycleTimerId) return;
    // The poll is stopped along with the cycle while the test mode is switched, and set again at
    // the end of this handler if the run still goes.
    KillTimer(kProgressTimerId);
    KillTimer(kCycleTimerId);
    m_nTimer2 = 0;
    if (!m_bRunning) return;
    // Ends the run when feeding cannot be resumed after a pause: the reservation goes back and the
    // dialog returns to its idle state.
    auto fail = [this] {
        m_bRunning = FALSE;
        Release();
        m_gone.Gone();
        UpdateControls();
    };
    if (m_bMoving) {
        // From here on an idle scanner means the pause: with a move time set and m_bMoving off,
        // ShowRunEnd does not take it for an end.
        m_bMoving = FALSE;
        // A refused stop leaves the run marked as going but sets neither timer again, so the cycle
        // does not continue and STOP is the way on.
        if (!StopScannerTest()) return;
        // For a scanner gone the stop counts as done and m_bRunning is already off, so only the
        // controls are left to update.
        if (m_gone.Found()) {
            UpdateControls();
            return;
        }
        m_nTimer2 = SetTimer(kCycleTimerId, static_cast<UINT>(m_nPauseSeconds) * 1000u);
    } else {
        // Resuming switches just the test mode on again; the conditions went out at START and are
        // not written a second time.
        if (!m_pTestMode->SetTestMode(TRUE)) {
            m_bMoving = FALSE;
            return fail();
        }
        m_bMoving = TRUE;
        m_nTimer2 = SetTimer(kCycleTimerId, static_cast<UINT>(m_nMoveSeconds) * 1000u);
    }
    if (m_bRunning) m_nTimer1 = SetTimer(kProgressTimerId, kProgressIntervalMs);
}

// Serves the STOP button and also the poll, which comes here after a failed look or at the count
// limit. m_bRunning is cleared first, so that OnTimer does not set the poll again; StopScannerTest
// sets it back if the scanner refuses.
void CUDlgAging::OnButtonTestEnd() {
    m_bRunning = FALSE;
    // The progress poll ends with the run: a late tick would read an idle
    // scanner and report an end the technician caused; the aging cycle
    // would start the run again.
    KillTimer(kProgressTimerId);
    m_nTimer1 = 0;
    if (m_nTimer2 != 0 || m_nMoveSeconds != 0) {
        KillTimer(kCycleTimerId);
        m_nTimer2 = 0;
    }
    m_bMoving = FALSE;
    // After a refusal the dialog already shows a run still going, so neither the mode is put back
    // nor the reservation given up.
    if (!StopScannerTest()) return;
    // Written while the scanner is still held; a scanner gone takes nothing.
    if (!m_gone.Found()) PutBackNoTestMode();
    Release();
    // Has to come before the focus moves: START is still disabled from the run, and a disabled
    // button cannot take the focus.
    UpdateControls();
    GotoDlgCtrl(GetDlgItem(static_cast<int>(IDC_BUTTON_TESTSTART)));
}

// True means the run is over, because the scanner stopped or because it is gone. False means it
// refused: m_bRunning is then on again and the caller must not release the scanner or set timers.
// m_gone is asked before and after the command, as the stop itself may be what finds the scanner
// missing.
bool CUDlgAging::StopScannerTest() {
    CScannerInfo* scanner = Scanner();
    m_bStopRefused = FALSE;
    // After a command that found the scanner gone no stop is sent: the run
    // ends where it stands, said once.
    if (m_gone.Gone()) return StoppedGone();
    if (scanner != nullptr &&
        StopTestRun(*scanner, m_bReserved, [this] { return m_pTestMode->SetTestMode(FALSE) != 0; }))
        return true;
    if (m_gone.Gone()) return StoppedGone();
    // The scanner may still run its test: the dialog stays running, with
    // STOP to try again and Close greyed.
    m_bStopRefused = TRUE;
    m_bRunning = TRUE;
    UpdateControls();
    GotoDlgCtrl(GetDlgItem(static_cast<int>(IDC_BUTTON_TESTEND)));
    AfxMessageBox(Text(IDS_TEST_STOP_REFUSED), MB_OK | MB_ICONEXCLAMATION);
    return false;
}

// Writes the record once more with the mode None after a run outside engineering. In engineering
// None is an entry of its own in the mode combo, so the chosen mode is left as it stands.
bool CUDlgAging::PutBackNoTestMode() {
    if (m_bEngineering) return true;
    CScannerInfo* scanner = Scanner();
    if (scanner == nullptr) return false;
    const int mode = m_pTestMode->testMode;
    m_pTestMode->testMode = kModeNone;
    const bool back = StopTestRun(*scanner, m_bReserved, [this] { return m_pTestMode->Write(FALSE) != 0; });
    // The mode is set back in the record whether or not the write worked, so it still matches the
    // combo; None was meant for the scanner only.
    m_pTestMode->testMode = mode;
    if (!back && !CmdScannerGone()) AfxMessageBox(Text(IDS_TEST_MODE_NOT_PUT_BACK), MB_OK | MB_ICONEXCLAMATION);
    return back;
}

bool CUDlgAging::StoppedGone() {
    // The watch has given the scanner back.
    m_bReserved = FALSE;
    m_bRunning = FALSE;
    return true;
}

// For a run that ended by itself: EndTest takes the place of the stop command that OnButtonTestEnd
// sends. The controls are updated before the focus moves, since START is disabled until then.
void CUDlgAging::EndRun() {
    if (m_nTimer2 != 0) {
        KillTimer(kCycleTimerId);
        m_nTimer2 = 0;
    }
    KillTimer(kProgressTimerId);
    m_nTimer1 = 0;
    m_bRunning = FALSE;
    m_pTestMode->EndTest();
    UpdateControls();
    GotoDlgCtrl(GetDlgItem(static_cast<int>(IDC_BUTTON_TESTSTART)));
    Release();
}

// The members have to be refreshed first, because UpdateControls works from them and would
// otherwise apply the rules to the previous choice.
void CUDlgAging::OnConditionChanged() {
    UpdateData(TRUE);
    UpdateControls();
}

void CUDlgAging::OnCheckStartStop() {
    // When the exchange fails with start/stop off, both members are brought back into the ranges
    // DoDataExchange checks: an interval of 5 becomes 10 and a wait of 20000 becomes 10000.
    if (!UpdateData(TRUE) && !m_bStartStop) {
        m_nWait = std::clamp(m_nWait, 0, 10000);
        m_nInterval = std::clamp(m_nInterval, 10, 100);
    }
    UpdateControls();
}

void CUDlgAging::OnDeltaposSpinResol(NMHDR* header, LRESULT* result) {
    const auto* updown = reinterpret_cast<const NMUPDOWN*>(header);
    *result = 0;
    UpdateData(TRUE);
    if (auto* spin = static_cast<CSpinButtonCtrl*>(GetDlgItem(static_cast<int>(IDC_SPIN_RESOL))))
        spin->SetPos(m_nResolution / 10);
    // Steps by ten from the typed value with its last digit dropped: 305 and a delta of 1 give 31
    // times 10, so 310, and a delta of -1 gives 290.
    int value = (m_nResolution / 10 + updown->iDelta) * 10;
    // The value is a multiple of ten here, so these bounds let 590 pass and turn 610 into 600; in
    // the same way 90 becomes 100.
    if (value > 598) value = 600;
    if (value < 99) value = 100;
    m_nResolution = value;
    UpdateData(FALSE);
    SyncSpins();
}

void CUDlgAging::OnDeltaposSpinWait(NMHDR* header, LRESULT* result) {
    const auto* updown = reinterpret_cast<const NMUPDOWN*>(header);
    *result = 0;
    UpdateData(TRUE);
    if (auto* spin = static_cast<CSpinButtonCtrl*>(GetDlgItem(static_cast<int>(IDC_SPIN_WAIT))))
        spin->SetPos(m_nWait / 10);
    // The same stepping in tens of milliseconds: 1234 with a delta of 1 gives 124 times 10, so
    // 1240.
    int value = (m_nWait / 10 + updown->iDelta) * 10;
    // A step up from 10000 comes to 10010 and is held at 10000; a step down from 0 comes to -10
    // and is held at 0.
    if (value > 9998) value = 10000;
    if (value < 0) value = 0;
    m_nWait = value;
    UpdateData(FALSE);
    SyncSpins();
}

// The spins step from the fields' values, so the next step's delta is one.
void CUDlgAging::SyncSpins() {
    if (auto* spin = static_cast<CSpinButtonCtrl*>(GetDlgItem(static_cast<int>(IDC_SPIN_RESOL))))
        spin->SetPos(m_nResolution / 10);
    if (auto* spin = static_cast<CSpinButtonCtrl*>(GetDlgItem(static_cast<int>(IDC_SPIN_WAIT)))) spin->SetPos(m_nWait / 10);
}

// Works with or without a running test: idle, it reserves the scanner just for this read; during a
// run it uses the reservation already held.
void CUDlgAging::OnButtonDeskewInfo() {
    CScannerInfo* scanner = Scanner();
    if (scanner == nullptr) return;
    BYTE reply[DeskewInfo::kReplyLength] = {};
    if (!m_bReserved) {
        if (!ReserveScanner(scanner)) return;
        m_bReserved = TRUE;
    }
    const int read = ReadDeskewInfo(scanner->hostAdapterId, scanner->targetId, DeskewInfo::kReplyLength, reply, 1);
    // A running test keeps its session: released, the scanner would run its
    // test with nothing holding it, open to another program until STOP.
    if (!m_bRunning) Release();
    // Stands after the release, so a failed read gives the scanner back as well, and the file
    // dialog that follows does not keep it reserved.
    if (!read) return;
    m_deskew.Parse(reply);
    SaveDeskewInfo();
}

// Offers the folder of the last saved file, the path in the ini file going before the one in
// memory. If that folder no longer exists, or the path has no slash, the work folder is used. An
// empty result means the user cancelled, and the remembered path is then left alone.
std::string CUDlgAging::ChooseDeskewInfoFile() {
    const std::string dorvik = ModuleDirText(TRUE) + "Dorvik.ini";
    char stored[1024] = {};
    GetPrivateProfileStringA("Setup", "DeskewInfoPath", "", stored, sizeof(stored), dorvik.c_str());
    if (stored[0] != '\0') m_strDeskewPath = stored;
    std::string folder;
    if (!m_strDeskewPath.empty()) {
        // The slash stays part of the folder: a stored path of logs/DeskewInfo.csv gives logs/ as
        // the place to start.
        const size_t slash = m_strDeskewPath.find_last_of('/');
        if (slash != std::string::npos && FolderExists(m_strDeskewPath.substr(0, slash + 1)))
            folder = m_strDeskewPath.substr(0, slash + 1);
    }
    if (folder.empty()) GetWorkFolder(folder, "ScanLog");

    FileDialogRequest request;
    request.save = true;
    request.initialFolder = folder;
    request.fileName = "DeskewInfo.csv";
    request.filter = "Csv file (*.csv)|*.csv||";
    request.defaultExtension = "csv";
    request.overwritePrompt = true;
    std::string chosen;
    if (!GetMessageService().ChooseFile(request, chosen)) return {};
    m_strDeskewPath = chosen;
    // Stored as soon as it is chosen, before the file is written, so the same folder is offered
    // next time even if saving fails.
    WritePrivateProfileStringA("Setup", "DeskewInfoPath", chosen.c_str(), dorvik.c_str());
    return chosen;
}

void CUDlgAging::SaveDeskewInfo() {
    const std::string path = ChooseDeskewInfoFile();
    if (path.empty()) return;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(OpenFileToWrite(path), &std::fclose);
    bool written = false;
    if (file) {
        // The date section goes first, and if it fails the deskew values are not attempted.
        written = WriteDateSection(file.get()) && m_deskew.Write(file.get(), kTwoDeskewPairs.Contains(Model()));
        // Closed by hand because buffered data may reach the disk only now, and a full disk would
        // show up here. release keeps the pointer from closing the file again, and fclose stands
        // first so that it runs even when a write has failed.
        written = std::fclose(file.release()) == 0 && written;
    }
    // The technician would otherwise look for a file that is not there.
    if (!written) AfxMessageBox(Text(IDS_DESKEW_FILE_NOT_CREATED) + "\r\n" + path, MB_OK | MB_ICONEXCLAMATION);
}

void CUDlgAging::OnCancel() {
    // Close is greyed while a test runs, and Escape is ignored then too:
    // the run ends at STOP or by the scanner, with its fed pages and end
    // message left in view.
    if (m_bRunning) return;
    Release();
    CDialog::OnCancel();
}

// A window can be destroyed without passing through OnCancel, so a run still going is stopped here
// too. m_bRunning is cleared before the command, which keeps the destructor from sending a second
// stop.
void CUDlgAging::OnDestroy() {
    if (m_bRunning && m_pTestMode) {
        m_bRunning = FALSE;
        m_pTestMode->SetTestMode(FALSE);
    }
    Release();
    CDialog::OnDestroy();
}
