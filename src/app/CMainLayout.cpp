/*
 * Arranges the main dialog for the connected model: tables keyed by model code say which buttons a
 * group has, in which order and under which caption, and the layout methods apply them.
 * ApplyModelLayout runs the groups in turn. The test and adjust groups are first built on the
 * dialog itself, then recorded in the context's snapshot records and hidden behind one opening
 * button each. EnableFunctionButtons judges most controls by their visibility, so it depends on a
 * layout pass having run before it. Scanner data, settings and the open-menu flags are all reached
 * through the shared context.
 */
#include "app/CMainLayout.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "app/AppResource.h"
#include "app/CInfoPanel.h"
#include "app/CLayoutControls.h"
#include "device/connection/ConnectionLibrary.h"
#include "device/model/ModelCodeSet.h"
#include "resources/StringIds.h"

namespace {

using Codes = ModelCodeSet;

// The control's language key is the name of its id constant.
#define KEYED(id) id, #id

// ---- Scanner Condition group ------------------------------------------------

// Pixels between neighbouring buttons of the group's column.
constexpr int kConditionSlotGap = 6;

// The buttons that compete for the slots below Sleep Mode. LayoutScannerConditionGroup hides those
// of this list that the model has no slot for, so a button used in a slot but missing here would
// stay visible after a change to a model without it.
const UINT kConditionButtons[] = {
    IDC_BUTTON_SET_IMPRINTER, IDC_BUTTON_SET_DETECT_PAPAER_SIZE, IDC_BUTTON_CPMPATIBLE_MODE,
    IDC_BUTTON_USER_SHADING,  IDC_BUTTON_WARNCNT,               IDC_BUTTON_CLEANING_MODE,
    IDC_BUTTON_RESET_DEF,
};

struct SlotButton {
    UINT id;
    UINT captionId;  // 0: the button keeps its caption
};

// The position in `slots` is the position on the screen: reordering a row's entries moves the
// buttons.
struct ConditionFamily {
    Codes codes;
    std::vector<SlotButton> slots;  // slot 1, 2, ... below Sleep Mode
};

const SlotButton kImprinter{IDC_BUTTON_SET_IMPRINTER, 0};
// This entry and the next are the same control under two captions, and so are kUserShading and
// kLineReduction below. A family may therefore hold only one of each pair; with both, the later
// slot would move and relabel the button the earlier one had placed.
const SlotButton kPaperModeBuzzer{IDC_BUTTON_SET_DETECT_PAPAER_SIZE, IDS_PAPER_MODE_SETTING_BUTTON};
const SlotButton kBuzzer{IDC_BUTTON_SET_DETECT_PAPAER_SIZE, IDS_BUZZER_SETTING_BUTTON};
const SlotButton kCompatible{IDC_BUTTON_CPMPATIBLE_MODE, 0};
const SlotButton kUserShading{IDC_BUTTON_USER_SHADING, IDS_USER_SHADING_BUTTON};
const SlotButton kLineReduction{IDC_BUTTON_USER_SHADING, IDS_VERTICAL_LINE_REDUCE_BUTTON};
const SlotButton kCaution{IDC_BUTTON_WARNCNT, 0};
const SlotButton kCleaningMode{IDC_BUTTON_CLEANING_MODE, 0};
const SlotButton kSetDefault{IDC_BUTTON_RESET_DEF, 0};

// The first row also serves codes no row names.
const std::vector<ConditionFamily> kConditionFamilies = {
    {Codes{0, 3, 4, 9, 11, 15, 24, 30, 31, 35, 36}, {kImprinter, kCaution, kSetDefault}},
    {Codes{1, 2, 7}, {kCaution, kSetDefault}},
    {Codes{5, 10}, {kImprinter, kUserShading, kCaution, kSetDefault}},
    {Codes{6, 8}, {kUserShading, kCaution, kSetDefault}},
    {Codes{12, 14, 16}, {kImprinter, kPaperModeBuzzer, kCompatible, kUserShading, kCaution, kSetDefault}},
    {Codes{13, {17, 23}, 28, 29, 45, 46}, {kImprinter, kBuzzer, kUserShading, kCaution, kSetDefault}},
    {Codes{25, 26, 27, 32}, {kImprinter, kPaperModeBuzzer, kUserShading, kCaution, kSetDefault}},
    {Codes{{37, 43}}, {kLineReduction, kCaution, kSetDefault}},
    {Codes{{47, 53}}, {kCaution, kCleaningMode, kSetDefault}},
    {Codes{54}, {kImprinter, kCaution, kCleaningMode, kSetDefault}},
    {Codes{55, 56, {57, 61}, 84, 85}, {kImprinter, kBuzzer, kUserShading, kCaution, kCleaningMode, kSetDefault}},
    {Codes{{62, 70}, {79, 83}}, {kLineReduction, kCaution, kCleaningMode, kSetDefault}},
    {Codes{{71, 74}}, {kUserShading, kCaution, kCleaningMode, kSetDefault}},
    {Codes{{75, 78}}, {kBuzzer, kLineReduction, kCaution, kCleaningMode, kSetDefault}},
};

// Takes the first row that holds the code, for example code 20 lies in 17 to 23 and gets five
// slots from kImprinter to kSetDefault. The fallback needs a non-empty table. The result refers
// into the constant table, so it stays valid after the call. Codes 33, 34 and 44 have no row
// either, but the caller deals with them before it asks.
const std::vector<SlotButton>& ConditionSlots(int code) {
    for (const ConditionFamily& family : kConditionFamilies) {
        if (family.codes.Contains(code)) return family.slots;
    }
    return kConditionFamilies.front().slots;
}

// Models whose brand-mode OEM variant words its roller counters "after".
constexpr Codes kOemVariantCodes{45, {57, 61}};

// ---- Counter group ------------------------------------------------------------

constexpr Codes kFlatbedCounterCodes{12, 13, 25, 28, 55, 56, {62, 66}};
// Being in this set is not enough for the third counter: LayoutCounterGroup also wants a non-zero
// secondReplaceCounter from the scanner.
constexpr Codes kThirdCounterCodes{37, 38};

const UINT kCounterRow1[] = {IDC_STATIC_SYSTEM, IDC_SYS_COUNT};
const UINT kCounterRow2[] = {IDC_STATIC_FB_COUNT, IDC_FB_COUNT};
// Rows 3 and 4 share one array because they are shown or hidden together; no model gets just one
// of them.
const UINT kCounterRows34[] = {IDC_STATIC_CREAN_ROLLER, IDC_WARN_CLEANING,  IDC_BUTTON_CLR_CLEAN,
                               IDC_STATIC_CHANGE_ROLLER, IDC_WARN_REPLACE, IDC_BUTTON_CLR_REP};
const UINT kCounterRow5[] = {IDC_STATIC_CHANGE_ROLLER2, IDC_WARN_REPLACE2, IDC_BUTTON_CLR_REP2};

// Pixels between the counter box and the Factory Reset button below it.
constexpr int kFactoryResetGap = 6;

// ---- Adjust group -------------------------------------------------------------

struct OfferFamily {
    // Used by both the test and the adjust tables. FindOffered takes the first row that holds a
    // code, so a code listed in two rows would get only the upper one.
    Codes codes;
    std::vector<UINT> ids;
};

// The basic adjust buttons of each model. Codes without a row, such as 0, get none from here.
// LayoutAdjustGroup then adds to and removes from a copy according to the settings, the brand and
// the scanner's abilities. Codes 1 and 3 lack IDC_BUTTON_SETSHIP here because they get it only
// with Shipment or the factory switch.
const std::vector<OfferFamily> kAdjustFamilies = {
    {Codes{1, 3}, {IDC_BUTTON_SHADING, IDC_BUTTON_AUTOADJUST, IDC_BUTTON_INDADJUST}},
    {Codes{2, 4, 7, 9, 11, 15, 24, 30, 31, 35, 36},
     {IDC_BUTTON_SHADING, IDC_BUTTON_AUTOADJUST, IDC_BUTTON_INDADJUST, IDC_BUTTON_SETSHIP}},
    {Codes{5, 6, 8, 10},
     {IDC_BUTTON_SHADING, IDC_BUTTON_AUTOADJUST, IDC_BUTTON_INDADJUST, IDC_BUTTON_DOUBLEFEED_CENSER,
      IDC_BUTTON_SETSHIP}},
    {Codes{12, 14, 16, 25, 26, 27, 32},
     {IDC_BUTTON_SHADING, IDC_BUTTON_AUTOADJUST, IDC_BUTTON_INDADJUST, IDC_BUTTON_DOUBLEFEED_CENSER,
      IDC_BUTTON_SETSHIP, IDC_BUTTON_FEED_SPEED}},
    {Codes{13, 28, 29},
     {IDC_BUTTON_SHADING, IDC_BUTTON_SHADING_DATA, IDC_BUTTON_AUTOADJUST, IDC_BUTTON_INDADJUST,
      IDC_BUTTON_DOUBLEFEED_CENSER, IDC_BUTTON_SETSHIP, IDC_BUTTON_FEED_SPEED}},
    {Codes{{17, 23}},
     {IDC_BUTTON_SHADING, IDC_BUTTON_SHADING_DATA, IDC_BUTTON_AUTOADJUST, IDC_BUTTON_INDADJUST,
      IDC_BUTTON_DOUBLEFEED_CENSER, IDC_BUTTON_ADJUST_BENT_PAPER_SENSOR, IDC_BUTTON_SETSHIP,
      IDC_BUTTON_FEED_SPEED}},
    {Codes{33, 34}, {IDC_BUTTON_SETSHIP, IDC_BUTTON_FEED_SPEED}},
    {Codes{37, 38},
     {IDC_BUTTON_SHADING, IDC_BUTTON_SHADING_DATA, IDC_BUTTON_AUTOADJUST, IDC_BUTTON_INDADJUST,
      IDC_BUTTON_SETSHIP}},
    {Codes{{39, 43}, {71, 74}},
     {IDC_BUTTON_SHADING, IDC_BUTTON_SHADING_DATA, IDC_BUTTON_AUTOADJUST, IDC_BUTTON_INDADJUST,
      IDC_BUTTON_DOUBLEFEED_CENSER, IDC_BUTTON_SETSHIP}},
    {Codes{45, {57, 61}, 84},
     {IDC_BUTTON_SHADING, IDC_BUTTON_SHADING_DATA, IDC_BUTTON_AUTOADJUST, IDC_BUTTON_INDADJUST,
      IDC_BUTTON_DOUBLEFEED_CENSER, IDC_BUTTON_ADJUST_BENT_PAPER_SENSOR, IDC_BUTTON_SETSHIP,
      IDC_BUTTON_FEED_SPEED, IDC_BUTTON_KEYLEVEL2}},
    {Codes{46, 54, 55, 56, 85},
     {IDC_BUTTON_SHADING, IDC_BUTTON_SHADING_DATA, IDC_BUTTON_AUTOADJUST, IDC_BUTTON_INDADJUST,
      IDC_BUTTON_DOUBLEFEED_CENSER, IDC_BUTTON_SETSHIP, IDC_BUTTON_FEED_SPEED, IDC_BUTTON_KEYLEVEL2}},
    {Codes{{47, 53}, {62, 70}, {75, 83}},
     {IDC_BUTTON_SHADING, IDC_BUTTON_SHADING_DATA, IDC_BUTTON_AUTOADJUST, IDC_BUTTON_INDADJUST,
      IDC_BUTTON_DOUBLEFEED_CENSER, IDC_BUTTON_SETSHIP, IDC_BUTTON_KEYLEVEL2}},
};

// These codes get IDC_BUTTON_EASY_SHADING with the SimpleShading setting or the factory switch.
constexpr Codes kSimpleShadingCodes{{1, 32}, 35, 36};
// These codes get the same button with Shipment or the factory switch instead; SimpleShading alone
// does not bring it for them.
constexpr Codes kShipmentSimpleShadingCodes{{62, 66}};
constexpr Codes kNoInitEepromCodes{33, 34, 44};
// Candidates only: the button also needs the scanner's PlatenAdjust to be non-zero.
constexpr Codes kPlatenAdjustCodes{45, 46, {54, 61}, 84, 85};
// Affects the caption of IDC_BUTTON_INIT_EEPROM alone, not whether the button is offered.
constexpr Codes kFlashInitCodes{{57, 85}};

// ---- Test group ---------------------------------------------------------------

const std::vector<OfferFamily> kTestFamilies = {
    {Codes{{1, 4}, 7, 9, 11, 15, 24, 30, 31, 35, 36},
     {IDC_BUTTON_LEDTEST, IDC_BUTTON_KEYTEST, IDC_BUTTON_SNSLEVTEST, IDC_BUTTON_FEEDMOTOR_TEST,
      IDC_BUTTON_CNVMTR_TEST, IDC_BUTTON_TESTMODE, IDC_BUTTON_SLEEPTEST, IDC_BUTTON_LEDPEAK, IDC_BUTTON_BLCKPEAK,
      IDC_BUTTON_MEMORY_TEST}},
    {Codes{5, 6, 8, 10},
     {IDC_BUTTON_LEDTEST, IDC_BUTTON_KEYTEST, IDC_BUTTON_SNSLEVTEST, IDC_BUTTON_FEEDMOTOR_TEST,
      IDC_BUTTON_CNVMTR_TEST, IDC_BUTTON_TESTMODE, IDC_BUTTON_SLEEPTEST, IDC_BUTTON_LEDPEAK, IDC_BUTTON_BLCKPEAK,
      IDC_BUTTON_DOUBLE_FEED_DETECTOR_TEST, IDC_BUTTON_MEMORY_TEST}},
    {Codes{12, 14, 16, 25, 26, 27},
     {IDC_BUTTON_LEDTEST, IDC_BUTTON_KEYTEST, IDC_BUTTON_SNSLEVTEST, IDC_BUTTON_FEEDMOTOR_TEST,
      IDC_BUTTON_CNVMTR_TEST, IDC_BUTTON_HOPPER_TEST, IDC_BUTTON_TESTMODE, IDC_BUTTON_SLEEPTEST,
      IDC_BUTTON_CISLEVEL, IDC_BUTTON_CISFOCUS, IDC_BUTTON_DOUBLE_FEED_DETECTOR_TEST, IDC_BUTTON_MEMORY_TEST}},
    {Codes{13, 28, 29},
     {IDC_BUTTON_LEDTEST, IDC_BUTTON_KEYTEST, IDC_BUTTON_SNSLEVTEST, IDC_BUTTON_FEEDMOTOR_TEST,
      IDC_BUTTON_CNVMTR_TEST, IDC_BUTTON_HOPPER_TEST, IDC_BUTTON_TESTMODE, IDC_BUTTON_SLEEPTEST,
      IDC_BUTTON_CISLEVEL, IDC_BUTTON_CISFOCUS, IDC_BUTTON_IMAGE_SENSOR_TEST,
      IDC_BUTTON_DOUBLE_FEED_DETECTOR_TEST, IDC_BUTTON_MEMORY_TEST}},
    {Codes{{17, 21}},
     {IDC_BUTTON_LEDTEST, IDC_BUTTON_KEYTEST, IDC_BUTTON_SNSLEVTEST, IDC_BUTTON_FEEDMOTOR_TEST,
      IDC_BUTTON_CNVMTR_TEST, IDC_BUTTON_RETERD_MOTER_TEST, IDC_BUTTON_HOPPER_TEST, IDC_BUTTON_TESTMODE,
      IDC_BUTTON_SLIP_DETECT_SENSOR_TEST, IDC_BUTTON_SLEEPTEST, IDC_BUTTON_CISLEVEL, IDC_BUTTON_CISFOCUS,
      IDC_BUTTON_IMAGE_SENSOR_TEST, IDC_BUTTON_DOUBLE_FEED_DETECTOR_TEST, IDC_BUTTON_MEMORY_TEST,
      IDC_BUTTON_FEED_ROLER_PRESSURE_LEVEL}},
    {Codes{22},
     {IDC_BUTTON_LEDTEST, IDC_BUTTON_KEYTEST, IDC_BUTTON_SNSLEVTEST, IDC_BUTTON_FEEDMOTOR_TEST,
      IDC_BUTTON_CNVMTR_TEST, IDC_BUTTON_RETERD_MOTER_TEST, IDC_BUTTON_HOPPER_TEST, IDC_BUTTON_TESTMODE,
      IDC_BUTTON_SLEEPTEST, IDC_BUTTON_CISLEVEL, IDC_BUTTON_IMAGE_SENSOR_TEST,
      IDC_BUTTON_DOUBLE_FEED_DETECTOR_TEST, IDC_BUTTON_MEMORY_TEST, IDC_BUTTON_FEED_ROLER_PRESSURE_LEVEL}},
    {Codes{23},
     {IDC_BUTTON_LEDTEST, IDC_BUTTON_KEYTEST, IDC_BUTTON_SNSLEVTEST, IDC_BUTTON_FEEDMOTOR_TEST,
      IDC_BUTTON_CNVMTR_TEST, IDC_BUTTON_RETERD_MOTER_TEST, IDC_BUTTON_HOPPER_TEST, IDC_BUTTON_TESTMODE,
      IDC_BUTTON_SLIP_DETECT_SENSOR_TEST, IDC_BUTTON_SLEEPTEST, IDC_BUTTON_CISLEVEL,
      IDC_BUTTON_IMAGE_SENSOR_TEST, IDC_BUTTON_DOUBLE_FEED_DETECTOR_TEST, IDC_BUTTON_MEMORY_TEST,
      IDC_BUTTON_FEED_ROLER_PRESSURE_LEVEL}},
    {Codes{32},
     {IDC_BUTTON_LEDTEST, IDC_BUTTON_KEYTEST, IDC_BUTTON_SNSLEVTEST, IDC_BUTTON_FEEDMOTOR_TEST,
      IDC_BUTTON_CNVMTR_TEST, IDC_BUTTON_HOPPER_TEST, IDC_BUTTON_TESTMODE, IDC_BUTTON_SLIP_DETECT_SENSOR_TEST,
      IDC_BUTTON_SLEEPTEST, IDC_BUTTON_CISLEVEL, IDC_BUTTON_CISFOCUS, IDC_BUTTON_DOUBLE_FEED_DETECTOR_TEST,
      IDC_BUTTON_MEMORY_TEST}},
    {Codes{33, 34}, {IDC_BUTTON_CISFOCUS}},
    {Codes{37, 38},
     {IDC_BUTTON_LEDTEST, IDC_BUTTON_KEYTEST, IDC_BUTTON_CNVMTR_TEST, IDC_BUTTON_TESTMODE, IDC_BUTTON_SLEEPTEST,
      IDC_BUTTON_CISLEVEL, IDC_BUTTON_CISFOCUS, IDC_BUTTON_MEMORY_TEST}},
    {Codes{{39, 43}},
     {IDC_BUTTON_LEDTEST, IDC_BUTTON_KEYTEST, IDC_BUTTON_CNVMTR_TEST, IDC_BUTTON_TESTMODE, IDC_BUTTON_SLEEPTEST,
      IDC_BUTTON_CISLEVEL, IDC_BUTTON_CISFOCUS, IDC_BUTTON_DOUBLE_FEED_DETECTOR_TEST, IDC_BUTTON_MEMORY_TEST}},
    {Codes{45},
     {IDC_BUTTON_LEDTEST, IDC_BUTTON_KEYTEST, IDC_BUTTON_FEEDMOTOR_TEST, IDC_BUTTON_CNVMTR_TEST,
      IDC_BUTTON_RETERD_MOTER_TEST, IDC_BUTTON_HOPPER_TEST, IDC_BUTTON_TESTMODE,
      IDC_BUTTON_SLIP_DETECT_SENSOR_TEST, IDC_BUTTON_SLEEPTEST, IDC_BUTTON_IMAGE_SENSOR_TEST,
      IDC_BUTTON_DOUBLE_FEED_DETECTOR_TEST, IDC_BUTTON_MEMORY_TEST, IDC_BUTTON_FEED_ROLER_PRESSURE_LEVEL,
      IDC_BUTTON_SKEW_MOTOR_TEST, IDC_BUTTON_PAPER_FEED_TEST, IDC_BUTTON_REFERENCE_PLATE_TEST}},
    {Codes{46},
     {IDC_BUTTON_LEDTEST, IDC_BUTTON_KEYTEST, IDC_BUTTON_FEEDMOTOR_TEST, IDC_BUTTON_CNVMTR_TEST,
      IDC_BUTTON_RETERD_MOTER_TEST, IDC_BUTTON_HOPPER_TEST, IDC_BUTTON_TESTMODE, IDC_BUTTON_SLEEPTEST,
      IDC_BUTTON_IMAGE_SENSOR_TEST, IDC_BUTTON_DOUBLE_FEED_DETECTOR_TEST, IDC_BUTTON_MEMORY_TEST,
      IDC_BUTTON_REFERENCE_PLATE_TEST}},
    {Codes{{47, 53}},
     {IDC_BUTTON_LEDTEST, IDC_BUTTON_KEYTEST, IDC_BUTTON_CNVMTR_TEST, IDC_BUTTON_HOPPER_TEST, IDC_BUTTON_TESTMODE,
      IDC_BUTTON_SLIP_DETECT_SENSOR_TEST, IDC_BUTTON_SLEEPTEST, IDC_BUTTON_CISFOCUS,
      IDC_BUTTON_DOUBLE_FEED_DETECTOR_TEST, IDC_BUTTON_MEMORY_TEST, IDC_BUTTON_REFERENCE_PLATE_TEST}},
    {Codes{54},
     {IDC_BUTTON_LEDTEST, IDC_BUTTON_KEYTEST, IDC_BUTTON_FEEDMOTOR_TEST, IDC_BUTTON_CNVMTR_TEST,
      IDC_BUTTON_HOPPER_TEST, IDC_BUTTON_TESTMODE, IDC_BUTTON_SLIP_DETECT_SENSOR_TEST, IDC_BUTTON_SLEEPTEST,
      IDC_BUTTON_LEDPEAK, IDC_BUTTON_CISFOCUS, IDC_BUTTON_DOUBLE_FEED_DETECTOR_TEST, IDC_BUTTON_MEMORY_TEST,
      IDC_BUTTON_PAPER_FEED_TEST, IDC_BUTTON_REFERENCE_PLATE_TEST}},
    {Codes{55, 56},
     {IDC_BUTTON_LEDTEST, IDC_BUTTON_KEYTEST, IDC_BUTTON_SNSLEVTEST, IDC_BUTTON_FEEDMOTOR_TEST,
      IDC_BUTTON_CNVMTR_TEST, IDC_BUTTON_HOPPER_TEST, IDC_BUTTON_TESTMODE, IDC_BUTTON_SLIP_DETECT_SENSOR_TEST,
      IDC_BUTTON_SLEEPTEST, IDC_BUTTON_IMAGE_SENSOR_TEST, IDC_BUTTON_DOUBLE_FEED_DETECTOR_TEST,
      IDC_BUTTON_MEMORY_TEST}},
    {Codes{{57, 61}},
     {IDC_BUTTON_LEDTEST, IDC_BUTTON_KEYTEST, IDC_BUTTON_SNSLEVTEST, IDC_BUTTON_FEEDMOTOR_TEST,
      IDC_BUTTON_CNVMTR_TEST, IDC_BUTTON_RETERD_MOTER_TEST, IDC_BUTTON_HOPPER_TEST, IDC_BUTTON_TESTMODE,
      IDC_BUTTON_SLIP_DETECT_SENSOR_TEST, IDC_BUTTON_SLEEPTEST, IDC_BUTTON_LEDPEAK, IDC_BUTTON_BLCKPEAK,
      IDC_BUTTON_CISFOCUS, IDC_BUTTON_IMAGE_SENSOR_TEST, IDC_BUTTON_DOUBLE_FEED_DETECTOR_TEST,
      IDC_BUTTON_MEMORY_TEST, IDC_BUTTON_FEED_ROLER_PRESSURE_LEVEL, IDC_BUTTON_SKEW_MOTOR_TEST,
      IDC_BUTTON_PAPER_FEED_TEST, IDC_BUTTON_REFERENCE_PLATE_TEST}},
    {Codes{{62, 66}, {79, 83}},
     {IDC_BUTTON_LEDTEST, IDC_BUTTON_KEYTEST, IDC_BUTTON_CNVMTR_TEST, IDC_BUTTON_HOPPER_TEST, IDC_BUTTON_TESTMODE,
      IDC_BUTTON_SLIP_DETECT_SENSOR_TEST, IDC_BUTTON_SLEEPTEST, IDC_BUTTON_LEDPEAK, IDC_BUTTON_CISFOCUS,
      IDC_BUTTON_DOUBLE_FEED_DETECTOR_TEST, IDC_BUTTON_MEMORY_TEST, IDC_BUTTON_REFERENCE_PLATE_TEST}},
    {Codes{{67, 70}, 75, 76},
     {IDC_BUTTON_LEDTEST, IDC_BUTTON_KEYTEST, IDC_BUTTON_CNVMTR_TEST, IDC_BUTTON_HOPPER_TEST, IDC_BUTTON_TESTMODE,
      IDC_BUTTON_SLIP_DETECT_SENSOR_TEST, IDC_BUTTON_SLEEPTEST, IDC_BUTTON_LEDPEAK, IDC_BUTTON_CISFOCUS,
      IDC_BUTTON_DOUBLE_FEED_DETECTOR_TEST, IDC_BUTTON_MEMORY_TEST, IDC_BUTTON_FEED_ROLER_PRESSURE_LEVEL,
      IDC_BUTTON_REFERENCE_PLATE_TEST}},
    {Codes{{71, 73}},
     {IDC_BUTTON_LEDTEST, IDC_BUTTON_KEYTEST, IDC_BUTTON_CNVMTR_TEST, IDC_BUTTON_TESTMODE, IDC_BUTTON_SLEEPTEST,
      IDC_BUTTON_LEDPEAK, IDC_BUTTON_CISFOCUS, IDC_BUTTON_DOUBLE_FEED_DETECTOR_TEST, IDC_BUTTON_MEMORY_TEST}},
    {Codes{74},
     {IDC_BUTTON_LEDTEST, IDC_BUTTON_KEYTEST, IDC_BUTTON_CNVMTR_TEST, IDC_BUTTON_TESTMODE, IDC_BUTTON_SLEEPTEST,
      IDC_BUTTON_LEDPEAK, IDC_BUTTON_CISFOCUS, IDC_BUTTON_DOUBLE_FEED_DETECTOR_TEST, IDC_BUTTON_MEMORY_TEST,
      IDC_BUTTON_DMA_TEST, IDC_BUTTON_CHADING_CHECK_TEST, IDC_BUTTON_FEED_ROLER_PRESSURE_LEVEL}},
    {Codes{77, 78},
     {IDC_BUTTON_LEDTEST, IDC_BUTTON_KEYTEST, IDC_BUTTON_CNVMTR_TEST, IDC_BUTTON_HOPPER_TEST, IDC_BUTTON_TESTMODE,
      IDC_BUTTON_SLIP_DETECT_SENSOR_TEST, IDC_BUTTON_SLEEPTEST, IDC_BUTTON_LEDPEAK, IDC_BUTTON_CISFOCUS,
      IDC_BUTTON_DOUBLE_FEED_DETECTOR_TEST, IDC_BUTTON_MEMORY_TEST, IDC_BUTTON_DMA_TEST,
      IDC_BUTTON_CHADING_CHECK_TEST, IDC_BUTTON_FEED_ROLER_PRESSURE_LEVEL, IDC_BUTTON_REFERENCE_PLATE_TEST}},
    {Codes{84},
     {IDC_BUTTON_LEDTEST, IDC_BUTTON_KEYTEST, IDC_BUTTON_FEEDMOTOR_TEST, IDC_BUTTON_CNVMTR_TEST,
      IDC_BUTTON_RETERD_MOTER_TEST, IDC_BUTTON_HOPPER_TEST, IDC_BUTTON_TESTMODE,
      IDC_BUTTON_SLIP_DETECT_SENSOR_TEST, IDC_BUTTON_SLEEPTEST, IDC_BUTTON_LEDPEAK, IDC_BUTTON_IMAGE_SENSOR_TEST,
      IDC_BUTTON_DOUBLE_FEED_DETECTOR_TEST, IDC_BUTTON_MEMORY_TEST, IDC_BUTTON_FEED_ROLER_PRESSURE_LEVEL,
      IDC_BUTTON_PAPER_FEED_TEST, IDC_BUTTON_REFERENCE_PLATE_TEST}},
    {Codes{85},
     {IDC_BUTTON_LEDTEST, IDC_BUTTON_KEYTEST, IDC_BUTTON_FEEDMOTOR_TEST, IDC_BUTTON_CNVMTR_TEST,
      IDC_BUTTON_RETERD_MOTER_TEST, IDC_BUTTON_HOPPER_TEST, IDC_BUTTON_TESTMODE, IDC_BUTTON_SLEEPTEST,
      IDC_BUTTON_LEDPEAK, IDC_BUTTON_IMAGE_SENSOR_TEST, IDC_BUTTON_DOUBLE_FEED_DETECTOR_TEST,
      IDC_BUTTON_MEMORY_TEST, IDC_BUTTON_PAPER_FEED_TEST, IDC_BUTTON_REFERENCE_PLATE_TEST}},
};

// Codes that gain IDC_BUTTON_DMA_TEST with Shipment or the factory switch. Codes 74, 77 and 78 are
// left out because their rows in kTestFamilies offer the button in any mode.
constexpr Codes kDmaTestCodes{{12, 14}, {16, 23}, {25, 29}, {32, 34}, {37, 41}, 45, 46, {54, 56}, {62, 66}};
constexpr Codes kShadingCheckCodes{{37, 43}, {47, 54}};
// For these codes IDC_BUTTON_DMA_TEST and IDC_BUTTON_CHADING_CHECK_TEST serve as wireless tests
// and are relabelled in kTestCaptions; the factory switch adds IDC_BUTTON_WIRELESS_RX.
constexpr Codes kWirelessCodes{74, 77, 78};

// A caption a family gives a button: the string id for the codes.
struct CaptionRule {
    Codes codes;
    UINT stringId;
};

// A relabelled button with its language key and the rules in order; the
// first rule whose codes hold the model wins, no rule: its own caption.
struct RelabelledButton {
    UINT id;
    // KEYED fills this with the spelling of the id constant, since the # operator takes its
    // argument unexpanded. Renaming a constant therefore also changes the key that RestoreCaption
    // looks up in the language file.
    const char* key;
    std::vector<CaptionRule> rules;
};

// Every code but 44 (the flatbed option unit), as far as codes go.
constexpr Codes kAllBut44{{0, 43}, {45, 255}};

// Narrow rules stand before the kAllBut44 ones, which would otherwise swallow them. For
// IDC_BUTTON_HOPPER_TEST, code 22 meets the first rule and reads IDS_GATE_TEST, code 12 falls
// through to IDS_HOPPER_TEST, and code 44 matches neither and gets the button's own caption back.
// For IDC_BUTTON_CISFOCUS, codes 45 and 46 have no rule and keep the own caption too.
const std::vector<RelabelledButton> kTestCaptions = {
    {KEYED(IDC_BUTTON_SNSLEVTEST), {{Codes{{57, 61}}, IDS_STACKER_MOTOR_TEST}}},
    {KEYED(IDC_BUTTON_LEDPEAK), {{Codes{54, {57, 85}}, IDS_CIS_LED_LAMP}}},
    {KEYED(IDC_BUTTON_BLCKPEAK), {{Codes{{57, 61}}, IDS_DFP_MOTOR_TEST}}},
    {KEYED(IDC_BUTTON_HOPPER_TEST),
     {{Codes{22, 23, {47, 54}, {62, 70}, {75, 83}}, IDS_GATE_TEST}, {kAllBut44, IDS_HOPPER_TEST}}},
    {KEYED(IDC_BUTTON_CISLEVEL), {{Codes{22, 23, {37, 39}}, IDS_CCD_LEVEL}, {kAllBut44, IDS_CIS_LEVEL}}},
    {KEYED(IDC_BUTTON_DMA_TEST), {{kWirelessCodes, IDS_TITLE_WIRERESS_TX}}},
    {KEYED(IDC_BUTTON_CISFOCUS),
     {{Codes{{57, 61}}, IDS_SEPARATION_MOTOR_TEST},
      {Codes{22, 23, 33, 34, {37, 43}, {47, 54}, {62, 83}}, IDS_FOCUS},
      {Codes{{1, 21}, {24, 32}, 35, 36, 55, 56, 84, 85}, IDS_CIS_FOCUS}}},
    {KEYED(IDC_BUTTON_IMAGE_SENSOR_TEST), {{Codes{45, 46, {55, 61}, 84, 85}, IDS_FOCUS_45}}},
    {KEYED(IDC_BUTTON_SLIP_DETECT_SENSOR_TEST),
     {{Codes{48, {50, 53}, 55, 56, {62, 66}, {79, 83}}, IDS_7SEG_TEST},
      {Codes{23, 32, 45, 47, 49, 54, {57, 61}, {67, 70}, {75, 78}, 84}, IDS_LCD_TEST},
      {kAllBut44, IDS_SLIP_DETECT_SENSOR_TEST}}},
    {KEYED(IDC_BUTTON_REFERENCE_PLATE_TEST), {{Codes{{57, 61}}, IDS_KEYTEST_PLATEN_MOTOR_TITLE}}},
    {KEYED(IDC_BUTTON_CHADING_CHECK_TEST), {{kWirelessCodes, IDS_TITLE_WIRERESS_RSSI}}},
    {KEYED(IDC_BUTTON_FEED_ROLER_PRESSURE_LEVEL),
     {{Codes{22, 23, 45}, IDS_IONIZER_TEST}, {Codes{{67, 70}, {74, 78}, 84}, IDS_TEST_BUILTINCLOCK}}},
};

// Writes a caption on either path, a rule's text or the restored one, so the wording of the
// previous model cannot stay behind on a button.
void ApplyCaption(const CLayoutControls& controls, const RelabelledButton& button, int code) {
    for (const CaptionRule& rule : button.rules) {
        if (rule.codes.Contains(code)) {
            controls.SetString(button.id, rule.stringId);
            return;
        }
    }
    controls.RestoreCaption(button.id, button.key);
}

// Returns a pointer into a constant table, or null for a code no row holds. Callers copy the list
// before they add to it, so one pass cannot influence the next.
const std::vector<UINT>* FindOffered(const std::vector<OfferFamily>& families, int code) {
    for (const OfferFamily& family : families) {
        if (family.codes.Contains(code)) return &family.ids;
    }
    return nullptr;
}

// Only membership counts, so an id that was added twice does no harm.
bool Holds(const std::vector<UINT>& ids, UINT id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); }

// Zeroes the record's states and captions, then reads each button's state
// and each captioned button's text (at most size - 1 bytes, never half a
// character).
template <size_t N, size_t C>
void FillSnapshot(const CLayoutControls& controls, const std::array<UINT, N>& ids, MENU_BUTTON_STATE (&states)[N],
                  const std::array<UINT, C>& captionIds, char (&captions)[C][MENU_BUTTON_CAPTION_SIZE]) {
    // The arrays come in by reference, so sizeof covers the whole array and not just a pointer.
    // The counts N and C are deduced from the id list and the record together; an id list whose
    // length differs from its record's array does not compile.
    std::memset(states, 0, sizeof states);
    std::memset(captions, 0, sizeof captions);
    for (size_t i = 0; i < N; ++i) {
        // Entry i belongs to ids[i], so the order of the id list is also the order in the record.
        // The values are the controls' states at this moment, which is why the callers take the
        // snapshot before they hide the buttons.
        states[i].shown = controls.IsShown(ids[i]) ? 1 : 0;
        states[i].enabled = controls.IsEnabled(ids[i]) ? 1 : 0;
    }
    for (size_t i = 0; i < C; ++i) {
        controls.Dialog().GetDlgItemText(static_cast<int>(captionIds[i]), captions[i], MENU_BUTTON_CAPTION_SIZE);
    }
}

}  // namespace

CMainLayout::CMainLayout(CDialog& dialog, const MainLayoutContext& context) : m_dialog(dialog), m_context(context) {}

// ---- Enabling by connection state -------------------------------------------

void CMainLayout::EnableFunctionButtons() {
    // Sets the enabled state from the connection and shows or hides nothing. After a layout pass
    // the buttons of the two menu lists are hidden, so EnableIfShown leaves them disabled on the
    // main window; the state meant for the sub-menus is the one in the snapshots.
    const CLayoutControls controls(m_dialog);
    const CScannerInfo& scanner = *m_context.scanner;
    const bool connected = scanner.valid != 0;

    // These three follow the connection even while hidden, unlike the ones below.
    for (UINT id : {IDC_BUTTON_CLR_CLEAN, IDC_BUTTON_CLR_REP, IDC_BUTTON_REDISP}) controls.Enable(id, connected);

    for (UINT id : {IDC_BUTTON_CLR_REP2, IDC_STATIC_ENV, IDC_BUTTON_SETSLEEP, IDC_BUTTON_SET_ADJUST,
                    IDC_BUTTON_WARNCNT, IDC_BUTTON_RESET_DEF, IDC_BUTTON_USER_SHADING,
                    IDC_BUTTON_SET_DETECT_PAPAER_SIZE, IDC_BUTTON_CPMPATIBLE_MODE, IDC_BUTTON_CLEANING_MODE,
                    IDC_STATIC_TEST_GROUP, IDC_BUTTON_LEDTEST, IDC_BUTTON_KEYTEST, IDC_BUTTON_SNSLEVTEST,
                    IDC_BUTTON_FEEDMOTOR_TEST, IDC_BUTTON_CNVMTR_TEST, IDC_BUTTON_TESTMODE, IDC_BUTTON_SLEEPTEST,
                    IDC_BUTTON_LEDPEAK, IDC_BUTTON_BLCKPEAK, IDC_BUTTON_MEMORY_TEST, IDC_BUTTON_HOPPER_TEST,
                    IDC_BUTTON_CISLEVEL, IDC_BUTTON_DOUBLE_FEED_DETECTOR_TEST, IDC_BUTTON_DMA_TEST,
                    IDC_BUTTON_CISFOCUS, IDC_BUTTON_CHADING_CHECK_TEST, IDC_BUTTON_SLIP_DETECT_SENSOR_TEST,
                    IDC_BUTTON_RETERD_MOTER_TEST, IDC_BUTTON_IMAGE_SENSOR_TEST,
                    IDC_BUTTON_FEED_ROLER_PRESSURE_LEVEL}) {
        controls.EnableIfShown(id, connected);
    }

    // A bitwise AND with 0 or 1 keeps only bit 0 of OptFlatbed: connected with OptFlatbed 1 gives
    // 1 and enables the button, while without a connection the result is 0 whatever the scanner
    // data still says.
    controls.EnableIfShown(IDC_BUTTON_FLATBED, (static_cast<int>(connected) & scanner.OptFlatbed) != 0);

    for (UINT id : {IDC_BUTTON_SKEW_MOTOR_TEST, IDC_BUTTON_PAPER_FEED_TEST, IDC_BUTTON_REFERENCE_PLATE_TEST,
                    IDC_STATIC_ADJUST_GROUP, IDC_BUTTON_EASY_SHADING, IDC_BUTTON_SHADING_DATA, IDC_BUTTON_SHADING,
                    IDC_BUTTON_AUTOADJUST, IDC_BUTTON_INDADJUST, IDC_BUTTON_SETSHIP, IDC_BUTTON_INIT_EEPROM,
                    IDC_BUTTON_FIRM_DOWNLOADER, IDC_BUTTON_DOUBLEFEED_CENSER, IDC_BUTTON_FEED_SPEED,
                    IDC_BUTTON_COUNTER_SETTING}) {
        controls.EnableIfShown(id, connected);
    }

    // Disabled in every state; LayoutAdjustGroup also strikes this button from its list.
    controls.Enable(IDC_BUTTON_INDSPECIAL, false);

    for (UINT id : {IDC_BUTTON_KEYLEVEL2, IDC_BUTTON_PLATENADJUST, IDC_BUTTON_TESTGROUP, IDC_BUTTON_ADJUSTGROUP})
        controls.EnableIfShown(id, connected);
    // The shading-sheet table needs no scanner.
    controls.EnableIfShown(IDC_BUTTON_SHADINGSHEETINFO, true);

    // A connection is not enough here: the scanner must report at least one of the two imprinters,
    // or there would be nothing to set.
    controls.EnableIfShown(IDC_BUTTON_SET_IMPRINTER,
                           connected && (scanner.PreImprinter != 0 || scanner.PostImprinter != 0));

    controls.EnableIfShown(IDC_BUTTON_SELECT_SCANNER, connected);
    controls.EnableIfShown(IDC_BUTTON_ADJUST_BENT_PAPER_SENSOR, connected);

    // Null means that no window of this thread has the keyboard focus, as can happen when the
    // focused button has just been disabled above. The dialog would then not react to keys. With a
    // focus in place nothing is touched, so the user is not pulled away from a control.
    if (CWnd::GetFocus() == nullptr) {
        UINT home = IDCANCEL;
        if (connected) {
            // Here `engineering` includes Shipment; in LayoutTestGroup and LayoutAdjustGroup the
            // same name stands for the factory switch alone.
            const bool engineering = m_context.settings->Shipment != 0 || m_context.bFactorySwitch != 0;
            home = engineering ? IDC_MAIN_EDIT_STATUS : IDC_BUTTON_SETSLEEP;
        }
        // A model without Sleep Mode leaves the focus with Close.
        if (!controls.IsShown(home) || !controls.IsEnabled(home)) home = IDCANCEL;
        if (CWnd* control = controls.Item(home)) control->SetFocus();
    }

    if (!connected) {
        // A lost connection ends an open sub-menu as its Close would.
        auto close = [](int* open, CDialog** menu) {
            // A null flag pointer or a zero flag means there is no menu to close, so repeated
            // calls without a connection do nothing further.
            if (!open || !*open) return;
            // EndDialog only makes the modal loop finish; the menu's own code still unwinds
            // afterwards, so the dialog object is not deleted here.
            if (menu && *menu) (*menu)->EndDialog(IDCANCEL);
            *open = 0;
            // The context holds pointers to these variables, so clearing through them is seen by
            // whoever else reads them, and a later pass cannot end the same dialog twice.
            if (menu) *menu = nullptr;
        };
        close(m_context.bTestMenuOpen, m_context.pTestMenu);
        close(m_context.bAdjustMenuOpen, m_context.pAdjustMenu);
    }
}

// ---- The layout pass ----------------------------------------------------------

void CMainLayout::ApplyModelLayout() {
    // A temporary is enough, since the panel keeps nothing between calls. The rows are laid out
    // whether or not a scanner is connected; the group methods below go by the model code in the
    // scanner data.
    CInfoPanel(m_dialog, m_context).LayoutInfoPanelRows();
    LayoutScannerConditionGroup();
    LayoutCounterGroup();
    LayoutTestGroup();
    LayoutAdjustGroup();

    const CLayoutControls controls(m_dialog);
    const CScannerInfo& scanner = *m_context.scanner;
    // Without a scanner the button stays visible but disabled. With one it appears only if the
    // model has a video address, so an empty address hides it instead of leaving a button that
    // leads nowhere.
    if (!scanner.valid) {
        controls.Show(IDC_BUTTON_CLEANING_VIDEO, true);
        controls.Enable(IDC_BUTTON_CLEANING_VIDEO, false);
    } else {
        controls.Offer(IDC_BUTTON_CLEANING_VIDEO, !scanner.GetCleaningVideoUrl().empty());
    }
}

void CMainLayout::LayoutScannerConditionGroup() {
    // Three cases: codes 33 and 34 lose the whole group, code 44 keeps the box and Sleep Mode
    // only, and other codes get their slots stacked below Sleep Mode.
    const CLayoutControls controls(m_dialog);
    const CScannerInfo& scanner = *m_context.scanner;
    const int code = scanner.modelCode;

    if (code == 33 || code == 34) {
        controls.Offer({IDC_STATIC_ENV, IDC_BUTTON_SETSLEEP}, false);
        for (UINT id : kConditionButtons) controls.Offer(id, false);
    } else {
        // The box goes with the buttons it frames, whatever model came before.
        controls.Offer({IDC_STATIC_ENV, IDC_BUTTON_SETSLEEP}, true);
        static const std::vector<SlotButton> kNone;
        // Code 44 needs the empty list, because ConditionSlots would answer with its fallback row
        // and give it three buttons. The list is static so that the reference binds to it without
        // a copy and stays valid.
        const std::vector<SlotButton>& slots = code == 44 ? kNone : ConditionSlots(code);
        for (UINT id : kConditionButtons) {
            const bool slotted =
                std::any_of(slots.begin(), slots.end(), [id](const SlotButton& slot) { return slot.id == id; });
            // Clears away what an earlier model showed. Buttons that do have a slot are left alone
            // here and are moved before they are shown.
            if (!slotted) controls.Offer(id, false);
        }
        const CRect anchor = controls.Rect(IDC_BUTTON_SETSLEEP);
        // Sleep Mode is the fixed point of the column and is never moved here, so repeated passes
        // give the same places. With its top at 100 and a height of 20 the pitch is 26: slot 1
        // lands at 126, slot 2 at 152. The k + 1 leaves position 0 to Sleep Mode itself.
        const int pitch = anchor.Height() + kConditionSlotGap;
        for (size_t k = 0; k < slots.size(); ++k) {
            const SlotButton& slot = slots[k];
            controls.MoveTo(slot.id, anchor.left, anchor.top + static_cast<int>(k + 1) * pitch);
            // Slots without a caption id leave the text alone; IDC_BUTTON_WARNCNT, which is one of
            // them, gets its text below.
            if (slot.captionId) controls.SetString(slot.id, slot.captionId);
            controls.Offer(slot.id, true);
        }
    }

    // The same test decides in LayoutCounterGroup whether the roller rows are hidden. The two
    // belong together: where the rows go, this button is worded for roller maintenance, so a
    // change to one condition needs the same change in the other.
    const bool maintenanceWording =
        scanner.hasAfterRollerCounters != 0 || (kOemVariantCodes.Contains(code) && scanner.IsOemVariantForBrandMode());
    if (maintenanceWording)
        controls.SetString(IDC_BUTTON_WARNCNT, IDS_TITLE_ROLLER_MAINTENANCE);
    else
        controls.RestoreCaption(KEYED(IDC_BUTTON_WARNCNT));
}

void CMainLayout::LayoutCounterGroup() {
    // Goes from row visibility to the box height and then to the Factory Reset button, because
    // each step builds on the one before.
    const CLayoutControls controls(m_dialog);
    const CScannerInfo& scanner = *m_context.scanner;
    const int code = scanner.modelCode;

    // Code 44 has no counters at all. Returning here keeps the size and position steps from
    // running on a hidden group.
    if (code == 44) {
        controls.Offer({IDC_STATIC_COUNTER, IDC_BUTTON_REDISP, IDC_BUTTON_FACTORY_RESET}, false);
        for (UINT id : kCounterRow1) controls.Offer(id, false);
        for (UINT id : kCounterRow2) controls.Offer(id, false);
        for (UINT id : kCounterRows34) controls.Offer(id, false);
        for (UINT id : kCounterRow5) controls.Offer(id, false);
        return;
    }

    controls.Offer({IDC_STATIC_COUNTER, IDC_BUTTON_REDISP}, true);
    for (UINT id : kCounterRow1) controls.Offer(id, true);

    const bool flatbedRow = kFlatbedCounterCodes.Contains(code);
    for (UINT id : kCounterRow2) controls.Offer(id, flatbedRow);

    // Codes 33 and 34 are excluded only to keep this flag about the scanner's data; `rollerRows`
    // turns the rows off for them anyway.
    const bool hiddenByFlags =
        code != 33 && code != 34 &&
        (scanner.hasAfterRollerCounters != 0 || (kOemVariantCodes.Contains(code) && scanner.IsOemVariantForBrandMode()));
    const bool rollerRows = code != 33 && code != 34 && !hiddenByFlags;
    for (UINT id : kCounterRows34) controls.Offer(id, rollerRows);
    // Without the roller rows the button gets a caption of its own; otherwise the original one is
    // restored, in case an earlier model had changed it.
    if (!rollerRows)
        controls.SetString(IDC_BUTTON_REDISP, IDS_STATIC_COUNTER_UPDATE_TITLE);
    else
        controls.RestoreCaption(KEYED(IDC_BUTTON_REDISP));

    const bool thirdCounter = kThirdCounterCodes.Contains(code) && scanner.secondReplaceCounter != 0;
    // Row 5 never stands alone: it needs rows 3 and 4 above it, so a model that hides those hides
    // it too.
    const bool row5 = thirdCounter && rollerRows;
    for (UINT id : kCounterRow5) controls.Offer(id, row5);
    // With a third counter the row 4 label needs a different name to tell the two replacement
    // counters apart.
    controls.SetString(IDC_STATIC_CHANGE_ROLLER, thirdCounter ? IDS_AFTER_REP_DFP_ROLLER : IDS_AFTER_REP_ROLLER);

    // The box ends above the first row the model does not use; with the
    // third counter it takes row 5 in, one row pitch below its top.
    const CRect box = controls.Rect(IDC_STATIC_COUNTER);
    // Example with the box top at 200 and the labels of rows 3, 4 and 5 at 260, 290 and 320.
    // Without roller rows the bottom is 260 and the height 60. With rows 3 and 4 the bottom is 320
    // and the height 120. With row 5 it is 320 + (320 - 290) = 350, a height of 150. Hidden labels
    // still have a rectangle, so they can serve as marks.
    int bottom = controls.Rect(IDC_STATIC_CHANGE_ROLLER2).top;
    if (!rollerRows) {
        bottom = controls.Rect(IDC_STATIC_CREAN_ROLLER).top;
    } else if (row5) {
        bottom += controls.Rect(IDC_STATIC_CHANGE_ROLLER2).top - controls.Rect(IDC_STATIC_CHANGE_ROLLER).top;
    }
    // Rect is empty for a missing label, which makes `bottom` 0; the comparison then keeps the box
    // from getting a zero or negative height. The labels themselves are not moved here, so a
    // second pass arrives at the same size.
    if (controls.Item(IDC_STATIC_COUNTER) && bottom > box.top) controls.Resize(IDC_STATIC_COUNTER, box.Width(), bottom - box.top);

    const bool networkFamily =
        scanner.IsModelCode67to70() || scanner.IsModelCode74() || scanner.IsModelCode75to78() || code == 84;
    if (networkFamily && scanner.valid && scanner.includeSpecial) {
        const CRect anchor = controls.Rect(IDC_BUTTON_SETSLEEP);
        // Reads the box again instead of using `box`, which still holds the size from before the
        // resize. The left edge is that of the Sleep Mode button.
        controls.MoveTo(IDC_BUTTON_FACTORY_RESET, anchor.left, controls.Rect(IDC_STATIC_COUNTER).bottom + kFactoryResetGap);
        controls.Show(IDC_BUTTON_FACTORY_RESET, true);
        // With connection kind 6 the button stays in view but cannot be pressed.
        controls.Enable(IDC_BUTTON_FACTORY_RESET, scanner.connectionKind != 6);
    } else {
        controls.Offer(IDC_BUTTON_FACTORY_RESET, false);
    }
}

// ---- Test group -----------------------------------------------------------------

void CMainLayout::LayoutTestGroup() {
    // Uses the hidden-to-be buttons as a workspace: visibility, enabled state and captions are set
    // on the real controls, read back into the record for the sub-menu, and then the controls are
    // hidden again.
    const CLayoutControls controls(m_dialog);
    const CScannerInfo& scanner = *m_context.scanner;
    const DebugSettings& settings = *m_context.settings;
    const int code = scanner.modelCode;
    const bool engineering = m_context.bFactorySwitch != 0;
    const bool shipment = settings.Shipment != 0;

    for (UINT id : {IDC_STATIC_TEST_GROUP2, IDC_BUTTON_SKEW_MOTOR_TEST, IDC_BUTTON_PAPER_FEED_TEST,
                    IDC_BUTTON_REFERENCE_PLATE_TEST})
        controls.Show(id, false);
    // The opening button goes first and comes back only in the last step, once the snapshot is
    // complete.
    controls.Offer({IDC_BUTTON_TESTGROUP, IDC_BUTTON_WIRELESS_RX}, false);

    // Holds a copy of the table row, so the additions for this mode are gone at the next pass.
    // Code 22 with the factory switch on, for example, adds IDC_BUTTON_DMA_TEST and
    // IDC_BUTTON_CISFOCUS, and the latter is then captioned IDS_FOCUS.
    std::vector<UINT> offered;
    if (const std::vector<UINT>* family = FindOffered(kTestFamilies, code)) offered = *family;
    if ((shipment || engineering) && kDmaTestCodes.Contains(code)) offered.push_back(IDC_BUTTON_DMA_TEST);
    if ((shipment || engineering) && (code == 22 || code == 23)) offered.push_back(IDC_BUTTON_CISFOCUS);
    // Depends on Shipment alone; the factory switch does not bring these three.
    if (shipment && (code == 45 || code == 46)) {
        offered.insert(offered.end(), {IDC_BUTTON_LEDPEAK, IDC_BUTTON_CISLEVEL, IDC_BUTTON_BLCKPEAK});
    }
    // This and the next addition need the factory switch; Shipment has no effect on them.
    if (engineering && kShadingCheckCodes.Contains(code)) offered.push_back(IDC_BUTTON_CHADING_CHECK_TEST);
    if (engineering && kWirelessCodes.Contains(code)) offered.push_back(IDC_BUTTON_WIRELESS_RX);

    for (UINT id : kTestMenuButtonIds) {
        // The flatbed button does not depend on the code tables. Its state comes from the scanner
        // data below, so the loop must not treat it as not offered.
        if (id == IDC_BUTTON_FLATBED) continue;
        controls.Offer(id, Holds(offered, id));
    }
    // Has to precede the snapshot, which copies the caption texts along with the states.
    for (const RelabelledButton& button : kTestCaptions) ApplyCaption(controls, button, code);

    const bool flatbed = scanner.IsFlatbedOptionSupported() != 0;
    controls.Show(IDC_BUTTON_FLATBED, flatbed);
    // Support by the model shows the button; OptFlatbed must be non-zero as well to enable it. A
    // supported but absent flatbed thus appears greyed.
    controls.Enable(IDC_BUTTON_FLATBED, flatbed && scanner.OptFlatbed != 0);

    // Must stay between the set-up above and the hiding below. Taken after the loop, the record
    // would say that every button is hidden and disabled.
    SnapshotTestGroup();

    for (UINT id : kTestMenuButtonIds) controls.Offer(id, false);
    controls.Show(IDC_STATIC_TEST_GROUP, false);
    controls.Show(IDC_STATIC_TEST_GROUP2, false);
    controls.Offer(IDC_BUTTON_TESTGROUP, true);
}

void CMainLayout::SnapshotTestGroup() {
    // Without a record the snapshot is skipped, and the layout goes on to hide the buttons all the
    // same.
    if (!m_context.testButtons) return;
    FillSnapshot(CLayoutControls(m_dialog), kTestMenuButtonIds, m_context.testButtons->buttons, kTestMenuCaptionIds,
                 m_context.testButtons->captions);
}

// ---- Adjust group ---------------------------------------------------------------

void CMainLayout::LayoutAdjustGroup() {
    // Follows the same course as LayoutTestGroup: decide, apply to the real controls, snapshot,
    // hide. It also looks after the bottom-row buttons, since code 44 takes some of them away.
    const CLayoutControls controls(m_dialog);
    const CScannerInfo& scanner = *m_context.scanner;
    const DebugSettings& settings = *m_context.settings;
    const int code = scanner.modelCode;
    const bool engineering = m_context.bFactorySwitch != 0;
    const bool shipment = settings.Shipment != 0;

    controls.Offer({IDC_BUTTON_ADJUSTGROUP, IDC_BUTTON_SHADINGSHEETINFO}, false);

    // The flatbed unit on its own has nothing to adjust. Only the scanner choice stays, joined by
    // saving, log saving and the shading-sheet table when neither Aging nor the factory switch is
    // on. The early return leaves the opening button hidden and takes no snapshot.
    if (code == 44) {
        controls.Offer({IDC_STATIC_ADJUST_GROUP, IDC_BUTTON_SET_ADJUST, IDC_BUTTON_FIRM_DOWNLOADER, IDC_BUTTON_ABOUT,
                        IDC_BUTTON_HELP, IDC_BUTTON_SAVE, IDC_BUTTON_DOWNLOAD, IDC_BUTTON_LOG_SAVE,
                        IDC_BUTTON_KEYLEVEL2, IDC_BUTTON_PLATENADJUST},
                       false);
        for (UINT id : kAdjustMenuButtonIds) controls.Offer(id, false);
        controls.Offer(IDC_BUTTON_SELECT_SCANNER, true);
        if (!settings.Aging && !engineering)
            controls.Offer({IDC_BUTTON_SAVE, IDC_BUTTON_LOG_SAVE, IDC_BUTTON_SHADINGSHEETINFO}, true);
        return;
    }

    controls.Offer({IDC_BUTTON_SET_ADJUST, IDC_BUTTON_KEYLEVEL2, IDC_BUTTON_PLATENADJUST, IDC_BUTTON_FIRM_DOWNLOADER},
                   false);
    controls.Offer(IDC_BUTTON_SHADINGSHEETINFO, true);
    controls.Offer({IDC_BUTTON_ABOUT, IDC_BUTTON_HELP}, false);
    // The bottom row a flatbed unit's layout took away comes back with the
    // next model, enabled: nothing else enables these buttons.
    controls.Offer({IDC_BUTTON_SAVE, IDC_BUTTON_DOWNLOAD, IDC_BUTTON_LOG_SAVE}, true);
    controls.Show(IDC_STATIC_ADJUST_GROUP, true);

    std::vector<UINT> offered;
    if (const std::vector<UINT>* family = FindOffered(kAdjustFamilies, code)) offered = *family;
    // Each code set goes with its own setting. Code 12 gets the button with SimpleShading, code 64
    // with Shipment, and both get it with the factory switch. Code 64 with SimpleShading alone
    // does not.
    if ((kSimpleShadingCodes.Contains(code) && (settings.SimpleShading || engineering)) ||
        (kShipmentSimpleShadingCodes.Contains(code) && (shipment || engineering)))
        offered.push_back(IDC_BUTTON_EASY_SHADING);
    if ((code == 1 || code == 3) && (shipment || engineering)) offered.push_back(IDC_BUTTON_SETSHIP);
    if (!kNoInitEepromCodes.Contains(code) && (settings.InitEEPROM || engineering))
        offered.push_back(IDC_BUTTON_INIT_EEPROM);
    // Needs the scanner's SetConverValue first, then goes by brand. Brands 2, 3 and 5 get the
    // button while the factory switch is off; brand 6 also needs ServiceMode to be 0, so
    // ServiceMode 1 hides it for brand 6 but not for brand 3. For other brands bInspection
    // decides.
    if (code != 44 && scanner.SetConverValue) {
        const int brand = scanner.brandKind;
        bool counterSetting = false;
        if (brand == 2 || brand == 3 || brand == 5 || brand == 6)
            counterSetting = !engineering && (brand != 6 || settings.ServiceMode == 0);
        else
            counterSetting = m_context.bInspection != 0;
        if (counterSetting) offered.push_back(IDC_BUTTON_COUNTER_SETTING);
    }
    if (kPlatenAdjustCodes.Contains(code) && scanner.PlatenAdjust) offered.push_back(IDC_BUTTON_PLATENADJUST);
    // Brands other than 0 and 1 lose this button unless SimpleShading is set. The table rows list
    // it regardless of brand, so it has to be taken out here.
    if (scanner.brandKind != 0 && scanner.brandKind != 1 && settings.SimpleShading == 0)
        std::erase(offered, IDC_BUTTON_SHADING_DATA);
    // These two removals come after all additions, so the buttons stay out even if a table row
    // were to list them.
    std::erase(offered, IDC_BUTTON_INDSPECIAL);
    std::erase(offered, IDC_BUTTON_FIRM_DOWNLOADER);

    for (UINT id : kAdjustMenuButtonIds) controls.Offer(id, Holds(offered, id));

    // For these codes the two shading buttons divide the work between feeder and flatbed, and both
    // captions change together. Other codes get the general texts written back, so nothing needs
    // restoring separately.
    const bool flatbedShading = scanner.IsModelCode62to66() != 0;
    controls.SetString(IDC_BUTTON_SHADING, flatbedShading ? IDS_TITLE_ADF_SHADING_FCTRY_62 : IDS_TITLE_SHADING_62);
    controls.SetString(IDC_BUTTON_EASY_SHADING,
                       flatbedShading ? IDS_TITLE_FB_SHADING_FCTRY_62 : IDS_TITLE_EASY_SHADING_62);
    // Outside Shipment and factory mode the button is captioned for the serial number. Codes 1 and
    // 3 are left out of that because they do not have the button in this mode.
    if (code != 1 && code != 3 && !shipment && !engineering)
        controls.SetString(IDC_BUTTON_SETSHIP, IDS_STR_SERIALNO);
    else
        controls.RestoreCaption(KEYED(IDC_BUTTON_SETSHIP));
    if (kFlashInitCodes.Contains(code))
        controls.SetString(IDC_BUTTON_INIT_EEPROM, IDS_SHIPMENT_FLASH_TITLE);
    else
        controls.RestoreCaption(KEYED(IDC_BUTTON_INIT_EEPROM));

    // As in the test group, the captions have to be final before this call and the buttons may be
    // hidden only after it.
    SnapshotAdjustGroup();

    for (UINT id : kAdjustMenuButtonIds) controls.Offer(id, false);
    controls.Show(IDC_STATIC_ADJUST_GROUP, false);
    controls.Offer(IDC_BUTTON_ADJUSTGROUP, true);
}

void CMainLayout::SnapshotAdjustGroup() {
    // A missing record skips only the recording, not the hiding that follows in the caller.
    if (!m_context.adjustButtons) return;
    FillSnapshot(CLayoutControls(m_dialog), kAdjustMenuButtonIds, m_context.adjustButtons->buttons,
                 kAdjustMenuCaptionIds, m_context.adjustButtons->captions);
}

// ---- Bottom row ------------------------------------------------------------------

void CMainLayout::PlaceBottomButtons() {
    // Works from the counter group rectangle in the context, so that must be up to date before the
    // call. Buttons are moved whether shown or hidden, so a hidden one keeps its gap in the row.
    const CLayoutControls controls(m_dialog);
    CRect margin(0, 0, 7, 7);
    // Turns 7 dialog units into pixels for the dialog's font, separately for width and height, so
    // `mx` and `my` can differ.
    m_dialog.MapDialogRect(margin);
    // Neighbouring buttons of the row stand 2 dialog units apart.
    CRect gap(0, 0, 2, 0);
    m_dialog.MapDialogRect(gap);
    const int mx = margin.right;
    const int my = margin.bottom;

    const int y = m_context.rcCounterGroup.bottom + my;
    controls.MoveTo(IDC_BUTTON_CLEANING_VIDEO, mx, y);
    controls.MoveTo(IDC_BUTTON_DOWNLOAD, mx, y + 29);
    UINT previous = IDC_BUTTON_DOWNLOAD;
    // Each button starts where the previous one ends, so the order of this list is the order on
    // the screen. With the previous right edge at 100 and a gap of 4 pixels the next starts at
    // 104. Every id must exist in the template, because Rect of a missing one is empty and would
    // break the chain. The cast gives the braced list a single element type.
    for (UINT id : {IDC_BUTTON_LOG_SAVE, IDC_BUTTON_SELECT_SCANNER, IDC_BUTTON_SAVE, static_cast<UINT>(IDCANCEL)}) {
        const CRect before = controls.Rect(previous);
        controls.MoveTo(id, before.right + gap.right, before.top);
        previous = id;
    }
    const CRect download = controls.Rect(IDC_BUTTON_DOWNLOAD);
    // Stands 5 pixels above Download. With the counter group's bottom at 400 and `my` at 11,
    // Download has its top at 400 + 11 + 29 = 440; at a height of 23 this button goes to 440 - 23
    // - 5 = 412.
    controls.MoveTo(IDC_BUTTON_CLEANING_VIDEO, download.left, download.top - download.Height() - 5);

    // The window's outer size from its outer top-left corner.
    const CWnd* close = controls.Item(IDCANCEL);
    // The window takes its size from the Close button, so without one it keeps the size it has.
    if (!close) return;
    CRect window;
    m_dialog.GetWindowRect(window);
    CRect closeRect;
    close->GetWindowRect(closeRect);
    // Both rectangles are in screen coordinates, so the difference already includes the title bar
    // and the left frame. With the window's left at 100, Close ending at 700 and `mx` at 12, the
    // width is 612. The zeros for the position are ignored because of SWP_NOMOVE.
    m_dialog.SetWindowPos(nullptr, 0, 0, closeRect.right - window.left + mx, closeRect.bottom - window.top + my,
                          SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// ---- Option-unit error marker ----------------------------------------------------

void CMainLayout::ShowOptionUnitErrorMarker(BOOL show) {
    const CLayoutControls controls(m_dialog);
    // Read before the move, since its width is needed to set the label's right edge 2 pixels left
    // of the field that follows: a field at 300 and a width of 80 put the label at 218.
    const CRect label = controls.Rect(IDC_STATIC_ERRORCODE);
    if (show) {
        const CRect marker = controls.Rect(IDC_EDIT_ERR_QQ517);
        controls.MoveTo(IDC_STATIC_ERRORCODE, marker.left - 2 - label.Width(), label.top);
        // Starts at 0 so that a query that writes nothing still leads to a defined text, QQ517.
        DWORD kind = 0;
        DevGetOptionUnitKind(&kind);
        const std::string designation = kind == 2 ? "QQ518" : "QQ517";
        // Writes only on a real change, so repeated calls leave the field undisturbed.
        if (controls.Text(IDC_EDIT_ERR_QQ517) != designation) controls.SetText(IDC_EDIT_ERR_QQ517, designation);
        controls.Show(IDC_STATIC_ERROR_QQ517, true);
        controls.Show(IDC_EDIT_ERR_QQ517, true);
        // The two number fields are enabled together with the marker, but the other branch
        // disables the marker alone and leaves them as they are.
        for (UINT id : {IDC_EDIT_ERR_QQ517, IDC_EDIT_ERRNO, IDC_EDIT_ERRNO2}) controls.Enable(id, true);
    } else {
        // Closes the space the marker leaves by putting the label next to the error number field.
        // The fields themselves do not move, so switching back and forth does not make the label
        // drift.
        const CRect field = controls.Rect(IDC_EDIT_ERRNO);
        controls.MoveTo(IDC_STATIC_ERRORCODE, field.left - 2 - label.Width(), label.top);
        controls.Show(IDC_EDIT_ERR_QQ517, false);
        controls.Show(IDC_STATIC_ERROR_QQ517, false);
        controls.Enable(IDC_EDIT_ERR_QQ517, false);
    }
}
