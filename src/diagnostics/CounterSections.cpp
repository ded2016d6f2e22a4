// The Counter section of one scanner: counters and roller notifications,
// then the hopper, operation-noise, feed-assist and LCD blocks; and its short
// form for the unattended report.
//
// Every value printed was read from the scanner in this section: a read that
// fails ends the section with result 3 rather than printing the zeros the
// objects start with.
#include <string>

#include "device/commands/VendorReadCommands.h"
#include "device/model/CFeedAssistSetting.h"
#include "device/model/CHopperPositionSetting.h"
#include "device/model/CLcdSetting.h"
#include "device/model/COperatingSoundSetting.h"
#include "device/model/CScannerCounters.h"
#include "device/model/CScannerInfo.h"
#include "device/model/ModelCodeSet.h"
#include "diagnostics/ScannerInfoReport.h"
#include "diagnostics/SectionWriter.h"

namespace {

constexpr ModelCodeSet kFlatbedCountModels{12, 13, 25, 28, 55, 56, {62, 66}};
constexpr ModelCodeSet kThirdRollerModels{37, 38};
constexpr ModelCodeSet kNoRollerModels{33, 34};

const char* Notification(DWORD warningOff) { return warningOff == 1 ? "OFF" : "ON"; }

const char* HopperText(BYTE position) {
    switch (position) {
    case 2:
        return "High";
    case 1:
        return "Middle";
    default:
        return "Low";
    }
}

const char* LcdLevelText(BYTE value) {
    static const char* const kLevels[] = {"1", "2", "3", "4", "5"};
    return value < 5 ? kLevels[value] : "2";
}

int Signed(DWORD value) { return static_cast<int>(value); }

BOOL ReadFailed(int* result) {
    *result = REPORT_SCANNER_FAILED;
    return FALSE;
}

// Steps 2-4: the counter lines and the roller block of the counters read.
bool WriteCounterLines(SectionWriter& out, const CScannerInfo& s, const CScannerCounters& c) {
    if (!out.Printf("<< Counter >>\nSystem Count, %d\n", Signed(c.systemCounter))) return false;
    if (kFlatbedCountModels.Contains(s.modelCode) && !out.Printf("Flatbed Count, %d\n", Signed(c.flatbedCounter)))
        return false;

    if (kThirdRollerModels.Contains(s.modelCode) && s.secondReplaceCounter) {
        return out.Printf("Roller used count after cleaned, %d  \nRoller-cleaning cycle, %d\n", Signed(c.afterCleanCount),
                          Signed(c.cleanCaution)) &&
               out.Printf("Double-feed Prevention Roller used count after replaced, %d  \nDouble-feed Prevention "
                          "Roller-replacement cycle, %d\n",
                          Signed(c.afterReplaceCount), Signed(c.replaceCaution)) &&
               out.Printf("Paper Feed Roller used count after replaced, %d  \nPaper Feed Roller-replacement cycle, "
                          "%d\n\n",
                          Signed(c.paperFeedCount), Signed(c.paperFeedCaution));
    }
    if (kNoRollerModels.Contains(s.modelCode)) return true;

    if (!out.Printf("Roller used count after cleaned, %d  \nRoller-cleaning cycle, %d\n", Signed(c.afterCleanCount),
                    Signed(c.cleanCaution)))
        return false;
    if (!s.WrnDsp)
        return out.Printf("Roller used count after replaced, %d  \nRoller-replacement cycle, %d\n\n",
                          Signed(c.afterReplaceCount), Signed(c.replaceCaution));
    if (!out.Printf("Roller used count after replaced, %d  \nRoller-replacement cycle, %d\n",
                    Signed(c.afterReplaceCount), Signed(c.replaceCaution)) ||
        !out.Printf("Roller Cleaning Notification, %s\n", Notification(c.cleanWarningOff)))
        return false;
    if (s.ScanningGrassWrnDsp)
        return out.Printf("Roller Replacement Notification, %s\n", Notification(c.replaceWarningOff)) &&
               out.Printf("Scanning Glass Notification, %s\n\n", Notification(c.paperFeedWarningOff));
    return out.Printf("Roller Replacement Notification, %s\n\n", Notification(c.replaceWarningOff));
}

}  // namespace

BOOL ScannerInfoReport::WriteCounterSection(ReportFile& file, CScannerInfo& scanner, int* result) {
    SectionWriter out(file, result);
    CScannerCounters counters;
    if (!counters.Attach(&scanner, FALSE)) return ReadFailed(result);
    if (!WriteCounterLines(out, scanner, counters)) return FALSE;

    if (scanner.HopperPositionSetting) {
        CHopperPositionSetting hopper;
        if (!hopper.Attach(&scanner, FALSE)) return ReadFailed(result);
        if (!out.Printf("<< Hopper >>\nHopper Position, %s\n\n", HopperText(hopper.hopperPosition))) return FALSE;
    }
    if (scanner.SupReduceOperatingSound) {
        COperatingSoundSetting sound;
        if (!sound.Attach(&scanner, FALSE)) return ReadFailed(result);
        if (!out.Printf("<< Operation Noise >>\nReduce Operation Noise When Feeding Documents, %s\n\n",
                        sound.operatingSound ? "ON" : "OFF"))
            return FALSE;
    }
    if (scanner.FeedAssist) {
        CFeedAssistSetting assist;
        if (!assist.Attach(&scanner, FALSE)) return ReadFailed(result);
        if (!out.Printf("<< Operation Noise >>\nFeed Assist Mode, %s\n\n", assist.feedAssist ? "ON" : "OFF"))
            return FALSE;
    }

    if (scanner.IsModelCode75to78()) {
        // This family shows its raw values; they are read whether or not the
        // scanner reports the LCD capabilities.
        BYTE contrast = 0;
        BYTE brightness = 0;
        if (!GetLcdSettings(scanner.hostAdapterId, scanner.targetId, &contrast, &brightness, 0))
            return ReadFailed(result);
        return out.Printf("<< LCD >>\nLCD Contrast, %2d, LCD Brightness, %2d\n\n", contrast, brightness) ? TRUE
                                                                                                          : FALSE;
    }
    if (!scanner.LCDContrastSetting) return TRUE;
    CLcdSetting lcd;
    if (!lcd.Attach(&scanner, FALSE)) return ReadFailed(result);
    if (scanner.LCDBrightnessSetting)
        return out.Printf("<< LCD >>\nLCD Contrast, %s, LCD Brightness, %s\n\n", LcdLevelText(lcd.contrast),
                          LcdLevelText(lcd.brightness))
                   ? TRUE
                   : FALSE;
    return out.Printf("<< LCD >>\nLCD Contrast, %s\n\n", LcdLevelText(lcd.contrast)) ? TRUE : FALSE;
}

BOOL ScannerInfoReport::WriteShortCounterSection(ReportFile& file, CScannerInfo& scanner, int* result) {
    SectionWriter out(file, result);
    CScannerCounters counters;
    if (!counters.Attach(&scanner, FALSE)) return ReadFailed(result);
    return WriteCounterLines(out, scanner, counters) ? TRUE : FALSE;
}
