/*
 * Holds the main window's function buttons in one constant table and finds a row by control id.
 * The table is kept in rising id order, which the compiler checks, and the lookup relies on that
 * order for a binary search. A caller gets a row, or the whole table as a span, and calls the
 * row's handler on a CHarrowfeldDlg object of its own, since the rows hold member pointers and no
 * window. Nothing in this file reads the poll rule or the action text: they describe what the
 * handler does and have to be changed together with it.
 */
#include "app/FunctionButtons.h"

#include <algorithm>
#include <array>

#include "app/AppResource.h"
#include "app/CHarrowfeldDlg.h"

namespace {

using enum PollRule;
using D = CHarrowfeldDlg;

// Each row's handler is the function's own entry point; a row without one
// names a function that is not built yet.
constexpr FunctionButton kButtons[] = {
    {IDC_BUTTON_FLATBED, "IDC_BUTTON_FLATBED", "OnButtonFlatbed", &D::OnButtonFlatbed, Restart10,
     "CUDlgFbFlatbedTest (scanner)"},
    {IDC_BUTTON_SET_ADJUST, "IDC_BUTTON_SET_ADJUST", "OnButtonSetAdjust", &D::OnButtonSetAdjust, Restart10Else5000,
     "manual position values through CUDlgManSetAdjust"},
    {IDC_BUTTON_INDADJUST, "IDC_BUTTON_INDADJUST", "OnButtonIndAdjust", &D::OnButtonIndAdjust, Restart10Else5000,
     "position, length and width values through CUDlgIndvAdjust"},
    {IDC_BUTTON_SETSLEEP, "IDC_BUTTON_SETSLEEP", "OnButtonSetSleep", &D::OnButtonSetSleep, Restart10Else5000,
     "sleep and power-off times through one of three sleep dialogs"},
    {IDC_BUTTON_SAVE, "IDC_BUTTON_SAVE", "OnButtonSave", &D::OnButtonSave, Restart5000,
     "scanner-information report; the unattended short report for \"INF\""},
    {IDC_BUTTON_SNSLEVTEST, "IDC_BUTTON_SNSLEVTEST", "OnButtonSnsLevTest", &D::OnButtonSnsLevTest, Restart10,
     "CUDlgStartStop kind 22 (57-61) or CUDlgSnsLevel (scanner, engineering flag)"},
    {IDC_BUTTON_WARNCNT, "IDC_BUTTON_WARNCNT", "OnButtonWarnCnt", &D::OnButtonWarnCnt, Restart10,
     "roller cautions through CUDlgRollerMaintenance or CUDlgWarning"},
    {IDC_BUTTON_SELECT_SCANNER, "IDC_BUTTON_SELECT_SCANNER", "OnButtonSelectScanner", &D::OnButtonSelectScanner,
     Restart5000Else10, "choose and open another scanner; 10 ms when none is found"},
    {IDC_BUTTON_CLR_CLEAN, "IDC_BUTTON_CLR_CLEAN", "OnButtonClrClean", &D::OnButtonClrClean, Restart5000,
     "clear the after-clean-roller counter"},
    {IDC_BUTTON_CLR_REP, "IDC_BUTTON_CLR_REP", "OnButtonClrRep", &D::OnButtonClrRep, Restart5000,
     "clear the after-replace-roller counter"},
    {IDC_BUTTON_RESET_DEF, "IDC_BUTTON_RESET_DEF", "OnButtonResetDef", &D::OnButtonResetDef, Restart10Else5000,
     "CUDlgSetDefault (scanner, counters, sleep timers, test-mode settings)"},
    {IDC_BUTTON_SETSHIP, "IDC_BUTTON_SETSHIP", "OnButtonSetShip", &D::OnButtonSetShip, Restart10Else5000,
     "CUDlgSetShipment or CUDlgSetSeialNO"},
    {IDC_BUTTON_KEYTEST, "IDC_BUTTON_KEYTEST", "OnButtonKeyTest", &D::OnButtonKeyTest, Restart10,
     "key and sensor test in its own device session"},
    {IDC_BUTTON_SLEEPTEST, "IDC_BUTTON_SLEEPTEST", "OnButtonSleepTest", &D::OnButtonSleepTest, Restart10,
     "CUDlgStartStop kind 5; the connection rebuilt afterwards"},
    {IDC_BUTTON_AUTOADJUST, "IDC_BUTTON_AUTOADJUST", "OnButtonAutoAdjust", &D::OnButtonAutoAdjust, Restart10,
     "CUDlgAutoAdjust procedure 0 with the window's reservation"},
    {IDC_BUTTON_TESTMODE, "IDC_BUTTON_TESTMODE", "OnButtonTestMode", &D::OnButtonTestMode, Restart10,
     "CUDlgAging (test-mode settings, engineering flag, CarriageTest)"},
    {IDC_BUTTON_LEDTEST, "IDC_BUTTON_LEDTEST", "OnButtonLedTest", &D::OnButtonLedTest, Restart10,
     "CUDlgStartStop kind 0xFF"},
    {IDC_BUTTON_LEDPEAK, "IDC_BUTTON_LEDPEAK", "OnButtonLedPeak", &D::OnButtonLedPeak, Restart10,
     "CUDlgStartStop or CUDlgStartStopNew kind 0xF8, or CUDlgCISLevel"},
    {IDC_BUTTON_BLCKPEAK, "IDC_BUTTON_BLCKPEAK", "OnButtonBlckPeak", &D::OnButtonBlckPeak, Restart10,
     "CUDlgStartStop kind 23 (57-61) or CUDlgBlackLevel"},
    {IDC_BUTTON_CNVMTR_TEST, "IDC_BUTTON_CNVMTR_TEST", "OnButtonCnvMtrTest", &D::OnButtonCnvMtrTest, Restart10,
     "CUDlgStartStop kind 0"},
    {IDC_BUTTON_FEEDMOTOR_TEST, "IDC_BUTTON_FEEDMOTOR_TEST", "OnButtonFeedMotorTest",
     &D::OnButtonFeedMotorTest, Restart10, "CUDlgStartStop kind 1"},
    {IDC_BUTTON_MEMORY_TEST, "IDC_BUTTON_MEMORY_TEST", "OnButtonMemoryTest", &D::OnButtonMemoryTest, Restart10,
     "CUDlgMemTest (scanner)"},
    {IDC_BUTTON_INIT_EEPROM, "IDC_BUTTON_INIT_EEPROM", "OnButtonInitEeprom", &D::OnButtonInitEeprom,
     Restart5000Else10,
     "initialise the EEPROM; 10 ms on a network connection and when reserving fails"},
    {IDC_BUTTON_REDISP, "IDC_BUTTON_REDISP", "OnButtonRedisp", &D::OnButtonRedisp, Restart5000,
     "re-read and show the counters"},
    {IDC_BUTTON_HOPPER_TEST, "IDC_BUTTON_HOPPER_TEST", "OnButtonHopperTest", &D::OnButtonHopperTest, Restart10,
     "CUDlgStartStop kind 10"},
    {IDC_BUTTON_DOUBLE_FEED_DETECTOR_TEST, "IDC_BUTTON_DOUBLE_FEED_DETECTOR_TEST",
     "OnButtonDoubleFeedDetectorTest", &D::OnButtonDoubleFeedDetectorTest, Restart10,
     "CUDlgDoubleFeedTest2 with the sensor's settings"},
    {IDC_BUTTON_CISLEVEL, "IDC_BUTTON_CISLEVEL", "OnButtonCisLevel", &D::OnButtonCisLevel, Restart10,
     "gains through CDlgCcdLevel or CDlgCisLevel"},
    {IDC_BUTTON_DOUBLEFEED_CENSER, "IDC_BUTTON_DOUBLEFEED_CENSER", "OnButtonDoubleFeedCenser",
     &D::OnButtonDoubleFeedCenser, Restart10Else5000, "double-feed levels or detection length"},
    {IDC_BUTTON_DMA_TEST, "IDC_BUTTON_DMA_TEST", "OnButtonDmaTest", &D::OnButtonDmaTest, LeftRunningThen10,
     "CUDlgDmaTestT6630R, CUDlgWifiTx or CUDlgDmaTest, in maintenance mode"},
    {IDC_BUTTON_CISFOCUS, "IDC_BUTTON_CISFOCUS", "OnButtonCisFocus", &D::OnButtonCisFocus, Restart10,
     "CDlgCisFocus with its profile readers, or CUDlgStartStop kind 21 (57-61)"},
    {IDC_BUTTON_FEED_SPEED, "IDC_BUTTON_FEED_SPEED", "OnButtonFeedSpeed", &D::OnButtonFeedSpeed, Restart10,
     "feed speed through CDlgFeedSpeed"},
    {IDC_BUTTON_SHADING, "IDC_BUTTON_SHADING", "OnButtonShading", &D::OnButtonShading, ByShadingRunner,
     "the shading runner"},
    {IDC_BUTTON_EASY_SHADING, "IDC_BUTTON_EASY_SHADING", "OnButtonEasyShading", &D::OnButtonEasyShading, Restart10,
     "simple shading through CUDlgAutoAdjust procedure 6"},
    {IDC_BUTTON_COUNTER_SETTING, "IDC_BUTTON_COUNTER_SETTING", "OnButtonCounterSetting", &D::OnButtonCounterSetting, Restart10,
     "CUDlgCounterSetting (counters, \"INSPECTION\" text, scanner)"},
    {IDC_BUTTON_SHADING_DATA, "IDC_BUTTON_SHADING_DATA", "OnButtonShadingData", &D::OnButtonShadingData, Restart10,
     "CUDlgShadingData (scanner, engineering field)"},
    {IDC_BUTTON_CLR_REP2, "IDC_BUTTON_CLR_REP2", "OnButtonClrRep2", &D::OnButtonClrRep2, Restart5000,
     "clear the paper-feed-roller counter"},
    {IDC_BUTTON_INDSPECIAL, "IDC_BUTTON_INDSPECIAL", "OnButtonIndSpecial", &D::OnButtonIndSpecial, Restart10,
     "CDlgIndSpecialSetting (scanner)"},
    {IDC_BUTTON_RETERD_MOTER_TEST, "IDC_BUTTON_RETERD_MOTER_TEST", "OnButtonReterdMoterTest",
     &D::OnButtonReterdMoterTest, Restart10, "CUDlgStartStop kind 14"},
    {IDC_BUTTON_IMAGE_SENSOR_TEST, "IDC_BUTTON_IMAGE_SENSOR_TEST", "OnButtonImageSensorTest",
     &D::OnButtonImageSensorTest, Restart10,
     "CDlgCisFocus with its profile readers, both sides, no focus measurement"},
    {IDC_BUTTON_SET_IMPRINTER, "IDC_BUTTON_SET_IMPRINTER", "OnButtonSetImprinter", &D::OnButtonSetImprinter,
     Restart5000Else10,
     "clean the imprinter; 10 ms when reserving or the command fails"},
    {IDC_BUTTON_SET_DETECT_PAPAER_SIZE, "IDC_BUTTON_SET_DETECT_PAPAER_SIZE", "OnButtonSetDetectPapaerSize",
     &D::OnButtonSetDetectPapaerSize, Restart10, "paper mode and buzzer"},
    {IDC_BUTTON_CPMPATIBLE_MODE, "IDC_BUTTON_CPMPATIBLE_MODE", "OnButtonCpmpatibleMode", &D::OnButtonCpmpatibleMode, Restart10,
     "emulated model through CDlgCompatibleMode"},
    {IDC_BUTTON_USER_SHADING, "IDC_BUTTON_USER_SHADING", "OnButtonUserShading", &D::OnButtonUserShading, Restart10,
     "CUDlgUserShading (scanner)"},
    {IDC_BUTTON_ADJUST_BENT_PAPER_SENSOR, "IDC_BUTTON_ADJUST_BENT_PAPER_SENSOR", "OnButtonAdjustBentPaperSensor",
     &D::OnButtonAdjustBentPaperSensor, Restart10, "CUDlgAdjustBentPaperSensor (scanner)"},
    {IDC_BUTTON_SLIP_DETECT_SENSOR_TEST, "IDC_BUTTON_SLIP_DETECT_SENSOR_TEST", "OnButtonSlipDetectSensorTest",
     &D::OnButtonSlipDetectSensorTest, Restart10,
     "CUDlgStartStop kind 0xF0 or CUDlgSlipDetectSensor; nothing for code 46"},
    {IDC_BUTTON_FIRM_DOWNLOADER, "IDC_BUTTON_FIRM_DOWNLOADER", "OnButtonFirmDownloader", &D::OnButtonFirmDownloader,
     LeftRunning, "nothing"},
    {IDC_BUTTON_DOWNLOAD, "IDC_BUTTON_DOWNLOAD", "OnButtonDownload", &D::OnButtonDownload, LeftRunning,
     "open the download web page"},
    {IDC_BUTTON_LOG_SAVE, "IDC_BUTTON_LOG_SAVE", "OnButtonLogSave", &D::OnButtonLogSave, Restart5000,
     "export the error log"},
    {IDC_BUTTON_KEYLEVEL2, "IDC_BUTTON_KEYLEVEL2", "OnButtonKeyLevel2", &D::OnButtonKeyLevel2, Restart10,
     "CUDlgSnsLevel with the adjustment pre-confirmed"},
    {IDC_BUTTON_PLATENADJUST, "IDC_BUTTON_PLATENADJUST", "OnButtonPlatenAdjust", &D::OnButtonPlatenAdjust,
     Restart10,
     "UDlgJamMicrophoneAdjust or CUDlgPlatenPositionAdjust after its shading-data check"},
    {IDC_BUTTON_CLEANING_MODE, "IDC_BUTTON_CLEANING_MODE", "OnButtonCleaningMode", &D::OnButtonCleaningMode, Restart10,
     "CDlgCleaningMode (scanner)"},
    {IDC_BUTTON_FACTORY_RESET, "IDC_BUTTON_FACTORY_RESET", "OnFactoryReset", &D::OnFactoryReset, Restart10Else5000,
     "factory reset"},
    {IDC_BUTTON_SKEW_MOTOR_TEST, "IDC_BUTTON_SKEW_MOTOR_TEST", "OnButtonSkewMotorTest",
     &D::OnButtonSkewMotorTest, Restart10, "CUDlgStartStop kind 20"},
    {IDC_BUTTON_PAPER_FEED_TEST, "IDC_BUTTON_PAPER_FEED_TEST", "OnButtonPaperFeedTest",
     &D::OnButtonPaperFeedTest, Restart10, "CUDlgStartStop kind 19"},
    {IDC_BUTTON_REFERENCE_PLATE_TEST, "IDC_BUTTON_REFERENCE_PLATE_TEST", "OnButtonReferencePlateTest",
     &D::OnButtonReferencePlateTest, Restart10, "CUDlgStartStop kind 17"},
    {IDC_BUTTON_WIRELESS_RX, nullptr, "OnButtonWirelessRx", &D::OnButtonWirelessRx, LeftRunning,
     "CUDlgWifiRx (scanner) with the engineering flag on a wireless model; otherwise nothing"},
    {IDC_BUTTON_HELP, "IDC_BUTTON_HELP", "OnButtonHelp", &D::OnButtonHelp, LeftRunning,
     "help file, help page or manual"},
    {IDC_BUTTON_ABOUT, "IDC_BUTTON_ABOUT", "OnButtonAbout", &D::OnButtonAbout, LeftRunning,
     "CAboutDlg with the service mode"},
    {IDC_BUTTON_CHADING_CHECK_TEST, "IDC_BUTTON_CHADING_CHECK_TEST", "OnButtonChadingCheckTest",
     &D::OnButtonChadingCheckTest, Restart10, "CUDlgShadingChecker_3318R, CUDlgWifiRSSI or CDlgShadingChecker"},
    {IDC_BUTTON_FEED_ROLER_PRESSURE_LEVEL, "IDC_BUTTON_FEED_ROLER_PRESSURE_LEVEL", "OnButtonFeedRolerPressureLevel",
     &D::OnButtonFeedRolerPressureLevel, Restart10, "CUDlgIonizerTest, CUDlgBuiltInClockTest or CUDlgFeedRollerPressureLevel"},
    {IDC_BUTTON_TESTGROUP, "IDC_BUTTON_TESTGROUP", "OnButtonTestGroup", &D::OnButtonTestGroup, LeftRunning,
     "the Test sub-menu with the Test snapshot"},
    {IDC_BUTTON_ADJUSTGROUP, "IDC_BUTTON_ADJUSTGROUP", "OnButtonAdjustGroup", &D::OnButtonAdjustGroup, LeftRunning,
     "the Adjust sub-menu with the Adjust snapshot"},
    {IDC_BUTTON_SHADINGSHEETINFO, "IDC_BUTTON_SHADINGSHEETINFO", "OnButtonShadingSheetInfo",
     &D::OnButtonShadingSheetInfo, LeftRunning, "CUDlgShadingSheetInfomation"},
    {IDC_BUTTON_CLEANING_VIDEO, "IDC_BUTTON_CLEANING_VIDEO", "OnButtonCleaningVideo", &D::OnButtonCleaningVideo,
     LeftRunning, "open the model's cleaning video"},
};

// Tells whether the ids rise strictly from row to row. Comparing neighbours is enough: if each id
// is greater than the one before it, the whole table is sorted and no id occurs twice. It is
// constexpr so that the check below can run during compilation, at no cost when the program
// starts.
constexpr bool SortedById() {
    // Starts at 1 because each pass looks back at row i - 1. The >= refuses equal ids as well as
    // falling ones: with ids 5, 7, 7 the pass for i = 2 compares 7 with 7 and returns false, and
    // with 5, 9, 7 it compares 9 with 7 and does the same. With > instead, a duplicated button
    // would pass, and the lookup would only ever return the first of its two rows.
    for (size_t i = 1; i < std::size(kButtons); ++i)
        if (kButtons[i - 1].id >= kButtons[i].id) return false;
    return true;
}
// A row in the wrong place stops the build here instead of making FindFunctionButton miss buttons
// at run time. A new row therefore goes where the numeric value of its id belongs, not at the end
// and not by name, and renumbering an id can mean moving its row. Only the ids are checked. Key
// and handler name are both plain strings, so swapping them still compiles, and the handler name
// has to be kept in step with the member pointer beside it by hand.
static_assert(SortedById(), "one row per button, in control-id order");

}  // namespace

// The span takes its length from the array, so a new row needs no count changed anywhere here. It
// refers to the table itself, not to a copy. The table is constant and lives as long as the
// program, so the span and pointers to its rows can be kept without any ownership.
std::span<const FunctionButton> FunctionButtons() { return kButtons; }

// Accepts any number, whether or not it is a button's id, and answers null when no row has it, so
// a caller must test the result before using it. The row's handler needs its own test too, since
// the type allows a null one for a function that is not built. A pointer returned here leads into
// the constant table: it stays valid and must not be deleted.
const FunctionButton* FindFunctionButton(UINT id) {
    // The binary search gives the first row whose id is not below the wanted one, which is not yet
    // a match. With ids 10, 20 and 30, a search for 20 stops at 20, one for 25 stops at 30, and
    // one for 35 reaches the end. The comparison takes a row on the left and a plain id on the
    // right, the order in which lower_bound passes them, so no dummy row has to be built for the
    // search.
    const auto it = std::lower_bound(std::begin(kButtons), std::end(kButtons), id,
                                     [](const FunctionButton& row, UINT wanted) { return row.id < wanted; });
    // The end test has to come first, because the end iterator must not be dereferenced; && skips
    // the id comparison in that case. The comparison then sorts out the near misses: in the
    // example above, 25 stopped at row 30, the ids differ, and the result is null. An id below the
    // first row's stops at the first row and is refused in the same way. The ids are unique, so a
    // match is the only row for that button.
    return it != std::end(kButtons) && it->id == id ? &*it : nullptr;
}
