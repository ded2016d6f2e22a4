// The Counter section of one scanner: counters and roller notifications,
// then the hopper, operation-noise, feed-assist and LCD blocks; and its short
// form for the unattended report.
//
// Every value printed was read from the scanner in this section. In the full
// report a page that cannot be read prints "-" for the values it carries and
// the section goes on: one unreadable page must not cost the technician the
// other scanners and the internal error log. The short report has nothing
// else to say, so a failed counter read ends it with result 3.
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

// A value as the report prints it: "-" when its page could not be read.
std::string Shown(bool read, const std::string& text) { return read ? text : "-"; }
std::string Shown(bool read, DWORD value) { return Shown(read, std::to_string(static_cast<int>(value))); }

// Which of the two pages of the counters came.
struct CounterPages {
    bool counters = false;  // system and flatbed counts
    bool rollers = false;   // roller counts, cycles and warning switches
};

// The counter page and the roller page, in the order the counters' own read
// sends them, each judged alone so that the lines of the page that came are
// still printed.
CounterPages ReadCounterPages(CScannerInfo& s, CScannerCounters& c) {
    CounterPages read;
    c.Bind(&s);
    if (!s.valid) return read;
    read.counters = c.ReadCounterPage(FALSE) != 0;
    read.rollers = c.ReadRollerCounters(FALSE) != 0;
    // Only a roller page that came tells whether codes 37 and 38 have their
    // third roller; without it the identification's answer stands.
    if (read.rollers) c.UpdateSecondReplaceCounter();
    return read;
}

// Steps 2-4: the counter lines and the roller block of the counters read.
bool WriteCounterLines(SectionWriter& out, const CScannerInfo& s, const CScannerCounters& c, CounterPages read) {
    const auto count = [read](DWORD value) { return Shown(read.counters, value); };
    const auto roller = [read](DWORD value) { return Shown(read.rollers, value); };
    const auto notice = [read](DWORD warningOff) { return Shown(read.rollers, Notification(warningOff)); };

    if (!out.Printf("<< Counter >>\nSystem Count, %s\n", count(c.systemCounter).c_str())) return false;
    if (kFlatbedCountModels.Contains(s.modelCode) &&
        !out.Printf("Flatbed Count, %s\n", count(c.flatbedCounter).c_str()))
        return false;

    if (kThirdRollerModels.Contains(s.modelCode) && s.secondReplaceCounter) {
        return out.Printf("Roller used count after cleaned, %s  \nRoller-cleaning cycle, %s\n",
                          roller(c.afterCleanCount).c_str(), roller(c.cleanCaution).c_str()) &&
               out.Printf("Double-feed Prevention Roller used count after replaced, %s  \nDouble-feed Prevention "
                          "Roller-replacement cycle, %s\n",
                          roller(c.afterReplaceCount).c_str(), roller(c.replaceCaution).c_str()) &&
               out.Printf("Paper Feed Roller used count after replaced, %s  \nPaper Feed Roller-replacement cycle, "
                          "%s\n\n",
                          roller(c.paperFeedCount).c_str(), roller(c.paperFeedCaution).c_str());
    }
    if (kNoRollerModels.Contains(s.modelCode)) return true;

    if (!out.Printf("Roller used count after cleaned, %s  \nRoller-cleaning cycle, %s\n",
                    roller(c.afterCleanCount).c_str(), roller(c.cleanCaution).c_str()))
        return false;
    if (!s.WrnDsp)
        return out.Printf("Roller used count after replaced, %s  \nRoller-replacement cycle, %s\n\n",
                          roller(c.afterReplaceCount).c_str(), roller(c.replaceCaution).c_str());
    if (!out.Printf("Roller used count after replaced, %s  \nRoller-replacement cycle, %s\n",
                    roller(c.afterReplaceCount).c_str(), roller(c.replaceCaution).c_str()) ||
        !out.Printf("Roller Cleaning Notification, %s\n", notice(c.cleanWarningOff).c_str()))
        return false;
    if (s.ScanningGrassWrnDsp)
        return out.Printf("Roller Replacement Notification, %s\n", notice(c.replaceWarningOff).c_str()) &&
               out.Printf("Scanning Glass Notification, %s\n\n", notice(c.paperFeedWarningOff).c_str());
    return out.Printf("Roller Replacement Notification, %s\n\n", notice(c.replaceWarningOff).c_str());
}

// The raw LCD values of the family that shows them, in their two columns.
std::string RawLcdValue(bool read, BYTE value) {
    if (!read) return "-";
    const std::string digits = std::to_string(value);
    return digits.size() < 2 ? " " + digits : digits;
}

}  // namespace

BOOL ScannerInfoReport::WriteCounterSection(ReportFile& file, CScannerInfo& scanner, int* result) {
    SectionWriter out(file, result);
    CScannerCounters counters;
    if (!WriteCounterLines(out, scanner, counters, ReadCounterPages(scanner, counters))) return FALSE;

    if (scanner.HopperPositionSetting) {
        CHopperPositionSetting hopper;
        const bool read = hopper.Attach(&scanner, FALSE) != 0;
        if (!out.Printf("<< Hopper >>\nHopper Position, %s\n\n",
                        Shown(read, HopperText(hopper.hopperPosition)).c_str()))
            return FALSE;
    }
    if (scanner.SupReduceOperatingSound) {
        COperatingSoundSetting sound;
        const bool read = sound.Attach(&scanner, FALSE) != 0;
        if (!out.Printf("<< Operation Noise >>\nReduce Operation Noise When Feeding Documents, %s\n\n",
                        Shown(read, sound.operatingSound ? "ON" : "OFF").c_str()))
            return FALSE;
    }
    if (scanner.FeedAssist) {
        CFeedAssistSetting assist;
        const bool read = assist.Attach(&scanner, FALSE) != 0;
        if (!out.Printf("<< Operation Noise >>\nFeed Assist Mode, %s\n\n",
                        Shown(read, assist.feedAssist ? "ON" : "OFF").c_str()))
            return FALSE;
    }

    if (scanner.IsModelCode75to78()) {
        // This family shows its raw values; they are read whether or not the
        // scanner reports the LCD capabilities.
        BYTE contrast = 0;
        BYTE brightness = 0;
        const bool read = GetLcdSettings(scanner.hostAdapterId, scanner.targetId, &contrast, &brightness, 0) != 0;
        return out.Printf("<< LCD >>\nLCD Contrast, %s, LCD Brightness, %s\n\n", RawLcdValue(read, contrast).c_str(),
                          RawLcdValue(read, brightness).c_str())
                   ? TRUE
                   : FALSE;
    }
    if (!scanner.LCDContrastSetting) return TRUE;
    CLcdSetting lcd;
    const bool read = lcd.Attach(&scanner, FALSE) != 0;
    if (scanner.LCDBrightnessSetting)
        return out.Printf("<< LCD >>\nLCD Contrast, %s, LCD Brightness, %s\n\n",
                          Shown(read, LcdLevelText(lcd.contrast)).c_str(),
                          Shown(read, LcdLevelText(lcd.brightness)).c_str())
                   ? TRUE
                   : FALSE;
    return out.Printf("<< LCD >>\nLCD Contrast, %s\n\n", Shown(read, LcdLevelText(lcd.contrast)).c_str()) ? TRUE
                                                                                                           : FALSE;
}

BOOL ScannerInfoReport::WriteShortCounterSection(ReportFile& file, CScannerInfo& scanner, int* result) {
    SectionWriter out(file, result);
    CScannerCounters counters;
    if (!counters.Attach(&scanner, FALSE)) return out.ReadFailed();
    return WriteCounterLines(out, scanner, counters, CounterPages{.counters = true, .rollers = true}) ? TRUE : FALSE;
}
