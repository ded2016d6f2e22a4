// The adjustment state of one scanner in the report: its adjustment values
// with the double-feed and bent-paper sensor levels and the platen
// positions, its platen cleaning information; and, once per report, the
// test chart's line positions the automatic adjustment looks for.
#include <string>

#include "device/commands/SensorReadCommands.h"
#include "device/commands/VendorReadCommands.h"
#include "device/model/CDoubleFeedSensor.h"
#include "device/model/CPlatenPosition.h"
#include "device/model/CScannerInfo.h"
#include "device/model/DebugSimulation.h"
#include "device/model/ModelCodeSet.h"
#include "device/model/ModelFamilies.h"
#include "diagnostics/ScannerInfoReport.h"
#include "diagnostics/SectionWriter.h"
#include "imaging/CAdjustValues.h"
#include "platform/PrivateProfile.h"

namespace {

using V = ADJUST_VALUE_SET;

constexpr ModelCodeSet kWidthModels{22, 23, 37, 38, 39};
// Code 13 is not listed, because its paper end line depends on model13Option and is decided in
// WriteAdjustValueSection.
constexpr ModelCodeSet kPaperEndModels = ModelCodeSet{22, 23, {37, 43}, 45, 46, 54, 55, 56, 84, 85} |
                                         ModelFamily::Codes57or59or60 | ModelFamily::Codes58or61 |
                                         ModelFamily::Codes62to66 | ModelFamily::Codes67to70 |
                                         ModelFamily::Codes71to73 | ModelFamily::Code74 |
                                         ModelFamily::Codes75to78 | ModelFamily::Codes79to83;
constexpr ModelCodeSet kFlatbedModels = ModelCodeSet{12, 13, 25, 28, 55, 56} | ModelFamily::Codes62to66;

// The double-feed detectors: one level with a frequency on some, one level,
// three levels, five levels.
constexpr ModelCodeSet kCentreAndFrequencyModels =
    ModelCodeSet{5, 6, 8, 10, 12, 13, 14, 16, {25, 29}, 32, {39, 43}, 54} | ModelFamily::Codes47to53;
// Looked at only for codes already in kCentreAndFrequencyModels, so a code added here must be
// there too. Code 13 is left out because its board decides.
constexpr ModelCodeSet kFrequencyLineModels{12, {25, 29}};
constexpr ModelCodeSet kCentreModels = ModelCodeSet{17, 18, 22, 23, 45, 46, 55, 56, 84, 85} |
                                       ModelFamily::Codes62to66 | ModelFamily::Codes67to70 |
                                       ModelFamily::Codes71to73 | ModelFamily::Code74 |
                                       ModelFamily::Codes75to78 | ModelFamily::Codes79to83;
constexpr ModelCodeSet kThreeLevelModels = ModelCodeSet{19, 20, 21} | ModelFamily::Codes58or61;
constexpr ModelCodeSet kFiveLevelModels = ModelFamily::Codes57or59or60;

// The bent-paper sensors, in the two orders their lines name them, and the
// four-sensor models.
constexpr ModelCodeSet kBentPaperLeftFirst{{17, 21}};
constexpr ModelCodeSet kBentPaperOuterFirst =
    ModelCodeSet{84} | ModelFamily::Codes57or59or60 | ModelFamily::Codes58or61;
constexpr ModelCodeSet kBentPaperFour{22, 23, 45};

constexpr ModelCodeSet kPlatenModels{45, 46, 84, 85};

// The detector's frequency in kHz by its code. The nine-step detector (the
// scanner's extended adjustment page) knows every code of -4 ... 4; the
// three-step one only -1, 0 and 1.
const char* FrequencyText(signed char code, bool nineSteps) {
    // The steps do not rise evenly: -2 is 215 and -1 is 210, 1 is 230 and 2 is 225. That way -1, 0
    // and 1 read the same as in the three-step table.
    static const char* const kNineSteps[] = {"200", "205", "215", "210", "220", "230", "225", "235", "240"};
    static const char* const kThreeSteps[] = {"210", "220", "230"};
    // The offset makes code -4 index 0 and code 4 index 8; the range test before it keeps other
    // codes from reading outside the table.
    if (nineSteps) return code >= -4 && code <= 4 ? kNineSteps[code + 4] : "error";
    return code >= -1 && code <= 1 ? kThreeSteps[code + 1] : "error";
}

// False means only that a write failed. A model in none of the detector sets prints nothing and
// returns true, so the section goes on.
bool WriteDoubleFeedLevels(SectionWriter& out, const CScannerInfo& s, const CAdjustValues& a) {
    const int m = s.modelCode;
    const auto level = [&a](int which) { return static_cast<int>(a.options[which]); };
    // Each level under the name the double-feed dialog shows it by.
    const auto at = CDoubleFeedSensor::RecordLayout(s);
    if (kCentreAndFrequencyModels.Contains(m)) {
        if (!out.Printf("Double feed sensor level, %d\n", level(V::DfCentre))) return false;
        // Code 13 has the frequency line unless it carries board 5.
        const bool frequency = kFrequencyLineModels.Contains(m) || (m == 13 && !s.IsModelCode13WithBoard5());
        if (!frequency) return true;
        // The code is signed: a stored 0xFF counts as -1 and prints 210. Without the cast it could
        // be taken as 255 and print "error".
        const auto code = static_cast<signed char>(a.options[V::DfFrequency]);
        // The flag picks the table, so code 3 prints 235 when it is set and "error" when it is
        // not.
        return out.Printf("Double feed sensor frequency, %s\n", FrequencyText(code, s.doubleFeedFrequencyFlag != 0));
    }
    if (kCentreModels.Contains(m)) return out.Printf("Double feed sensor level, %d\n", level(V::DfCentre));
    if (kThreeLevelModels.Contains(m))
        return out.Printf("Double feed sensor level, Left:%d Center:%d Right:%d \n", level(at.left),
                          level(at.center), level(at.right));
    if (kFiveLevelModels.Contains(m))
        return out.Printf("Double feed sensor level, Left2:%d Left1:%d Center:%d Right1:%d Right2:%d\n",
                          level(at.left), level(at.leftCenter), level(at.center), level(at.rightCenter),
                          level(at.right));
    return true;
}

// The bent-paper levels; FALSE with the result set (3 the read failed, 4 the
// write).
BOOL WriteBentPaperLevels(SectionWriter& out, const CScannerInfo& s) {
    const int m = s.modelCode;
    // Models without these sensors leave before the command is sent, so they are never asked for a
    // page they may not have and cannot fail the section here.
    if (!kBentPaperLeftFirst.Contains(m) && !kBentPaperOuterFirst.Contains(m) && !kBentPaperFour.Contains(m))
        return TRUE;
    BYTE l1 = 0, l2 = 0, l3 = 0, r1 = 0, r2 = 0, r3 = 0;
    // All six levels are fetched in one read, whichever of them the model's line then shows.
    if (!GetBentPaperSensorLevels(s.hostAdapterId, s.targetId, &l1, &l2, &l3, &r1, &r2, &r3))
        return out.ReadFailed();
    if (kBentPaperLeftFirst.Contains(m))
        return out.Printf("Bent paper sensor level, L1:%d L2:%d L3:%d R1:%d R2:%d R3:%d\n", l1, l2, l3, r1, r2, r3);
    // The same six values as above, with only the left ones turned round, from L3 to L1.
    if (kBentPaperOuterFirst.Contains(m))
        return out.Printf("Bent paper sensor level, L3:%d L2:%d L1:%d R1:%d R2:%d R3:%d\n", l3, l2, l1, r1, r2, r3);
    // What remains are the four-sensor codes 22, 23 and 45; l3 and r3 are read but not printed.
    return out.Printf("Bent paper sensor level, L1:%d L2:%d R1:%d R2:%d\n", l1, l2, r1, r2);
}

}  // namespace

BOOL ScannerInfoReport::WriteAdjustValueSection(ReportFile& file, CScannerInfo& scanner, int* result) {
    SectionWriter out(file, result);
    CAdjustValues adjust(&scanner);
    // Read before the first line is written, so a scanner whose values cannot be read leaves no
    // heading without values. The bent-paper and platen reads further down come after lines have
    // already been written.
    if (!adjust.Read()) return out.ReadFailed();
    const int m = scanner.modelCode;
    const auto value = [&adjust](V::Value which) { return adjust.values[which]; };
    const bool widths = kWidthModels.Contains(m);

    // The heading goes out together with the first value. Here and below, a failed write ends the
    // section at once.
    if (!out.Printf("<< Adjust value >>\nFront V Position, %#2.1f\n", value(V::FrontV)) ||
        !out.Printf("Front H Position, %#2.1f\n", value(V::FrontH)))
        return FALSE;
    if (widths && !out.Printf("Front Width, %#2.1f\n", value(V::FrontWidth))) return FALSE;
    // The back lines appear only for SideID 2; for other scanners the section goes straight on to
    // the paper length.
    if (scanner.SideID == 2) {
        if (!out.Printf("Back V Position, %#2.1f\n", value(V::BackV)) ||
            !out.Printf("Back H Position, %#2.1f\n", value(V::BackH)))
            return FALSE;
        if (widths && !out.Printf("Back Width, %#2.1f\n", value(V::BackWidth))) return FALSE;
    }
    if (!out.Printf("Paper Length, %#2.1f\n", value(V::PaperLength))) return FALSE;
    // Code 13 gets this line only with its option set; the listed codes always do.
    const bool paperEnd = kPaperEndModels.Contains(m) || (m == 13 && scanner.model13Option);
    if (paperEnd && !out.Printf("Paper End Position, %#2.1f\n", value(V::PaperEnd))) return FALSE;
    if (kFlatbedModels.Contains(m) && (!out.Printf("Flatbet V Position, %#2.1f\n", value(V::FlatbedV)) ||
                                       !out.Printf("Flatbed H Position, %#2.1f\n", value(V::FlatbedH)) ||
                                       !out.Printf("Flatbed Paper Length, %#2.1f\n", value(V::FlatbedLength))))
        return FALSE;
    if (!WriteDoubleFeedLevels(out, scanner, adjust)) return FALSE;
    if (!WriteBentPaperLevels(out, scanner)) return FALSE;

    if (kPlatenModels.Contains(m)) {
        CPlatenPosition platen;
        // Init names the scanner and has to come before Read.
        platen.Init(&scanner);
        if (!platen.Read()) return out.ReadFailed();
        // The positions are signed bytes: 0xFE prints as -2, where an unsigned byte would print
        // 254.
        if (!out.Printf("Front Platen position, %d\n", static_cast<signed char>(platen.frontPosition)) ||
            !out.Printf("Back Platen position, %d\n", static_cast<signed char>(platen.backPosition)))
            return FALSE;
    }
    // The blank line closes the section and sets it apart from the next one.
    return out.Put("\n") ? TRUE : FALSE;
}

BOOL ScannerInfoReport::WritePlatenCleaningSection(ReportFile& file, CScannerInfo& scanner, int* result) {
    // An invalid scanner is passed over, not reported as a failure: TRUE with nothing written and
    // the result left alone.
    if (!scanner.valid) return TRUE;
    SectionWriter out(file, result);
    BYTE page[8] = {};
    if (!GetPlatenCleaningInfo(scanner.hostAdapterId, scanner.targetId, page)) {
        // A scanner that does not give the information has nothing to
        // report, but no mode or count is made up for it either.
        return out.Put("<< Platen Cleaning Infomation >>\nPlatenCleaningMode, -\nPlatenCleaningCounter, -\n"
                       "PlatenCleaningTimes, -\n\n")
                   ? TRUE
                   : FALSE;
    }
    // Only bytes 2 to 4 of the page are used: the flags, the counter and the times.
    const BYTE flags = page[2];
    const char* mode = "OFF";
    int counter = 0;
    int times = 0;
    // The low two bits decide the mode, and bit 0 wins: 0x01 and 0x03 give SPECIAL, 0x02 gives ON,
    // and 0x04 alone stays OFF. When off, the counter and times print as 0 whatever the page holds
    // in their bytes.
    if (flags & 0x03) {
        mode = (flags & 0x01) ? "SPECIAL" : "ON";
        counter = page[3];
        times = page[4];
    }
    // The chain stops at the first write that fails, and the section then returns FALSE.
    return out.Printf("<< Platen Cleaning Infomation >>\nPlatenCleaningMode, %s\n", mode) &&
                   out.Printf("PlatenCleaningCounter, %d\n", counter) &&
                   out.Printf("PlatenCleaningTimes, %d\n\n", times)
               ? TRUE
               : FALSE;
}

BOOL ScannerInfoReport::WriteTestChartSection(ReportFile& file) {
    struct Line {
        const char* key;
        // Kept in tenths because the profile call reads whole numbers only: 2970 stands for 297.0.
        int tenths;  // when Dorvik.ini does not give it
        const char* name;
    };
    static const Line kLines[] = {
        {"AdjustTopLine_Y", 300, "Upper Line"},         {"AdjustBottomLine_Y", 2480, "Lower Line"},
        {"AdjustLeftLine_X", 250, "Left Line"},         {"AdjustRightLine_X", 1850, "Right Line"},
        {"AdjustPaperLenght", 2970, "Paper Length"},    {"AdjustPaperWidth", 2100, "Paper Width"},
    };
    // SectionWriter needs a place for its result, but this section has no caller's result to fill;
    // the caller learns of a failed write from the return value alone.
    int result = REPORT_WRITTEN;
    SectionWriter out(file, &result);
    if (!out.Put("<< Test Chart A Line Position >>\n")) return FALSE;
    // Read as the chart analysis reads them, so the lines show what it uses.
    const std::string ini = ProgramFolderFile("Dorvik.ini");
    for (const Line& line : kLines) {
        // A missing key, or a missing file, gives the line's own default, so the section prints
        // all six lines either way. A key whose text is not a number reads as 0, not as the
        // default.
        const auto tenths = static_cast<int>(GetPrivateProfileIntA("Debug", line.key, line.tenths, ini.c_str()));
        // Dividing by 10.0 rather than 10 keeps the decimal: 1855 prints as 185.5.
        if (!out.Printf("%s: %0.1f\n", line.name, tenths / 10.0)) return FALSE;
    }
    return out.Put("\n") ? TRUE : FALSE;
}
