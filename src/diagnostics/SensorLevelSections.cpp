// The levels of the paper-path sensors in the report, one writer per layout
// of the sensor-level page. A scanner whose page cannot be read has no
// section at all: a level that was not read is never shown.
#include <algorithm>
#include <array>
#include <string>

#include "device/commands/SensorReadCommands.h"
#include "device/model/CScannerInfo.h"
#include "device/model/CSensorLevels.h"
#include "device/model/ModelCodeSet.h"
#include "diagnostics/ScannerInfoReport.h"
#include "diagnostics/SectionWriter.h"

namespace {

// The sensors by their index in a group of the page.
enum Sensor : int {
    Waiting = 0,
    LeftSkew = 1,
    RightSkew = 2,
    Starting = 3,
    Jam = 4,
    Ending = 5,
    BackEnding = 6,
    SlipDetect = 7,
};

// The lines of a section after its title, built before anything is written
// so that the section goes out whole or not at all.
class Lines {
public:
    void Add(const std::string& name, int value) { m_text += name + ", " + std::to_string(value) + "\n"; }
    void Add(const std::string& name, const char* value) { m_text += name + ", " + value + "\n"; }
    void End() { m_text += "\n"; }

    BOOL Write(ReportFile& file, int* result) const {
        SectionWriter out(file, result);
        return out.Put("<< Sensor level >>\n" + m_text) ? TRUE : FALSE;
    }

private:
    std::string m_text;
};

// Where the group-of-eight records (the 54- and 36-byte pages) keep the
// level of a sensor: each group takes its bytes in this order.
int SlotOfEight(int group, int sensor) {
    static constexpr std::array<int, 8> kOrder = {0, 2, 1, 3, 4, 7, 5, 6};
    const auto at = std::find(kOrder.begin(), kOrder.end(), sensor) - kOrder.begin();
    return group * 8 + static_cast<int>(at);
}

// The 44-byte page: groups of six bytes at 12 (slice), 22 (offset), 32
// (offset adjustment) and 2 (LED current), each taken in this order of the
// sensor's byte index.
enum Group44 { Slice44 = 0, Offset44 = 1, OffsetAdj44 = 2, Led44 = 3 };
int SlotOf44(Group44 group, int index) {
    static constexpr std::array<int, 6> kOrder = {0, 2, 1, 6, 5, 8};
    const auto at = std::find(kOrder.begin(), kOrder.end(), index) - kOrder.begin();
    return static_cast<int>(group) * 6 + static_cast<int>(at);
}

// The 36-byte page of CSensorLevels36B: bytes 2-10, then 12-20.
int SlotOf36B(int byte) { return byte <= 10 ? byte - 1 : byte - 2; }

// What every layout does around its lines: nothing for a scanner that was
// not identified, whose page did not come, or (fill answers false) whose
// further read did not; else the title, the lines and the empty line.
template <class Page, class Fill>
BOOL WriteLevels(ReportFile& file, CScannerInfo& scanner, int* result, Fill fill) {
    if (!scanner.valid) return TRUE;
    Page page(&scanner);
    if (!page.Read()) return TRUE;
    Lines lines;
    if (!fill(static_cast<const Page&>(page), lines)) return TRUE;
    lines.End();
    return lines.Write(file, result);
}

}  // namespace

BOOL ScannerInfoReport::WriteSensorLevelSection(ReportFile& file, CScannerInfo& scanner, int* result) {
    return WriteLevels<CSensorLevels18>(file, scanner, result, [&scanner](const CSensorLevels18& page, Lines& lines) {
        const auto value = [&page](int number) { return static_cast<int>(page.levels[number - 1]); };
        if (ModelCodeSet{5, 6, 8, 10}.Contains(scanner.modelCode)) {
            BYTE status[4] = {};
            if (!GetSensorStatus(scanner.hostAdapterId, scanner.targetId, status, 0)) return false;
            const auto on = [&status](int bit) { return (status[0] >> bit) & 1 ? "ON" : "OFF"; };
            lines.Add("Waiting Sensor(illuminating)", value(4));
            lines.Add("Waiting Sensor(Status)", on(6));
            lines.Add("Starting Position Sensor(illuminating)", value(5));
            lines.Add("Starting Position Sensor(Status)", on(5));
            lines.Add("Ending Sensor(illuminating)", value(6));
            lines.Add("Ending Sensor(Status)", on(7));
            return true;
        }
        lines.Add("Waiting Sensor(illuminating)", value(4));
        lines.Add("Waiting Sensor(response)", value(1));
        lines.Add("Starting Position Sensor(illuminating)", value(5));
        lines.Add("Starting Position Sensor(response)", value(2));
        lines.Add("Ending Sensor(illuminating)", value(6));
        lines.Add("Ending Sensor(response)", value(3));
        return true;
    });
}

BOOL ScannerInfoReport::WriteSensorLevelSectionCode47(ReportFile& file, CScannerInfo& scanner, int* result) {
    return WriteLevels<CSensorLevels10>(file, scanner, result, [](const CSensorLevels10& page, Lines& lines) {
        lines.Add("Starting Sensor(Offset)", page.levels[2]);
        lines.Add("Starting Sensor(LED Current)", page.levels[3]);
        lines.Add("Starting Sensor(Slice)", page.levels[1]);
        return true;
    });
}

BOOL ScannerInfoReport::WriteSensorLevelSectionCode54(ReportFile& file, CScannerInfo& scanner, int* result) {
    return WriteLevels<CSensorLevels50>(file, scanner, result, [](const CSensorLevels50& page, Lines& lines) {
        lines.Add("Waiting Sensor(LED Current)", page.levels[8]);
        lines.Add("Starting Sensor(LED Current)", page.levels[9]);
        lines.Add("Jam Sensor(LED Current)", page.levels[10]);
        lines.Add("Ending Sensor(LED Current)", page.levels[11]);
        return true;
    });
}

BOOL ScannerInfoReport::WriteSensorLevelSectionCode62(ReportFile& file, CScannerInfo& scanner, int* result) {
    return WriteLevels<CSensorLevels36B>(file, scanner, result, [](const CSensorLevels36B& page, Lines& lines) {
        lines.Add("Starting sensor(LED Current)", page.levels[SlotOf36B(8)]);
        return true;
    });
}

BOOL ScannerInfoReport::WriteSensorLevelSectionCode45(ReportFile& file, CScannerInfo& scanner, int* result) {
    return WriteLevels<CSensorLevels54>(file, scanner, result, [&scanner](const CSensorLevels54& page, Lines& lines) {
        // Slices in the first group of the page, offsets in the second, LED
        // currents in the third.
        const auto sensor = [&](const std::string& name, int index) {
            lines.Add(name + " Sensor(Offset)", page.levels[SlotOfEight(1, index)]);
            lines.Add(name + " Sensor(LED Current)", page.levels[SlotOfEight(2, index)]);
            lines.Add(name + " Sensor(Slice)", page.levels[SlotOfEight(0, index)]);
        };
        sensor("Waiting", Waiting);
        sensor("Slip Detect", SlipDetect);
        sensor("Starting", Starting);
        sensor("Ending", Ending);
        if (scanner.modelCode == 45) {
            sensor("Right Skew", RightSkew);
            sensor("Left Skew", LeftSkew);
        }
        return true;
    });
}

BOOL ScannerInfoReport::WriteSensorLevelSectionCode84(ReportFile& file, CScannerInfo& scanner, int* result) {
    return WriteLevels<CSensorLevels44>(file, scanner, result, [&scanner](const CSensorLevels44& page, Lines& lines) {
        // This page numbers its sensors on its own: waiting 0, left skew 1,
        // right skew 2, slip detect 5, starting 6, ending 8.
        const auto sensor = [&](const std::string& name, int index) {
            lines.Add(name + " Sensor(Offset Adj)", page.levels[SlotOf44(OffsetAdj44, index)]);
            lines.Add(name + " Sensor(Offset)", page.levels[SlotOf44(Offset44, index)]);
            lines.Add(name + " Sensor(LED Current)", page.levels[SlotOf44(Led44, index)]);
            lines.Add(name + " Sensor(Slice)", page.levels[SlotOf44(Slice44, index)]);
        };
        sensor("Waiting", 0);
        sensor("Slip Detect", 5);
        sensor("Starting", 6);
        sensor("Ending", 8);
        if (scanner.modelCode == 84) {
            sensor("Right Skew", 2);
            sensor("Left Skew", 1);
        }
        return true;
    });
}

BOOL ScannerInfoReport::WriteSensorLevelSectionCode12(ReportFile& file, CScannerInfo& scanner, int* result) {
    return WriteLevels<CSensorLevels36>(file, scanner, result, [&scanner](const CSensorLevels36& page, Lines& lines) {
        const int m = scanner.modelCode;
        const bool exitSensor = m == 22 || m == 23;
        // Slices in the first group of the page, offsets in the second.
        const auto sensor = [&](const std::string& name, int index) {
            lines.Add(name + " Sensor(Offset)", page.levels[SlotOfEight(1, index)]);
            lines.Add(name + " Sensor(Slice)", page.levels[SlotOfEight(0, index)]);
        };
        sensor("Waiting", Waiting);
        if (exitSensor) sensor("Slip Detect", SlipDetect);
        sensor("Starting", Starting);
        if (!exitSensor) {
            sensor("Right Skew", RightSkew);
            sensor("Left Skew", LeftSkew);
        }
        sensor(exitSensor ? "Exit" : "Ending", Ending);
        if (m == 14 || m == 16) {
            sensor("Back Ending", BackEnding);
            sensor("Jam", Jam);
        }
        if (m >= 17 && m <= 21) {
            sensor("Jam", Jam);
            // A pressure that did not come leaves out its line, not the
            // levels above it.
            WORD pressure = 0;
            if (GetRollerPressureLevel(scanner.hostAdapterId, scanner.targetId, &pressure)) {
                lines.End();
                lines.Add("Roller pressure level", pressure);
            }
        }
        return true;
    });
}

BOOL ScannerInfoReport::WriteSensorLevelSectionCode55(ReportFile& file, CScannerInfo& scanner, int* result) {
    return WriteLevels<CSensorLevels50B>(file, scanner, result, [](const CSensorLevels50B& page, Lines& lines) {
        lines.Add("Waiting Sensor(Slice)", page.levels[0]);
        lines.Add("Starting Sensor(Slice)", page.levels[1]);
        lines.Add("Ending Sensor(Slice)", page.levels[2]);
        lines.Add("Waiting Sensor(Offset)", page.levels[3]);
        lines.Add("Starting Sensor(Offset)", page.levels[4]);
        lines.Add("Ending Sensor(Offset)", page.levels[5]);
        return true;
    });
}

BOOL ScannerInfoReport::WriteSensorLevelSectionCode57(ReportFile& file, CScannerInfo& scanner, int* result) {
    return WriteLevels<CSensorLevels36B>(file, scanner, result, [](const CSensorLevels36B& page, Lines& lines) {
        const auto at = [&page](int byte) { return static_cast<int>(page.levels[SlotOf36B(byte)]); };
        lines.Add("Waiting sensor(LED Current)", at(2));
        lines.Add("Slip setect sensor(LED Current)", at(7));
        lines.Add("Starting sensor(LED Current)", at(8));
        lines.Add("Skew (R1) sensor(LED Current)", at(4));
        lines.Add("Skew (L1) sensor(LED Current)", at(3));
        lines.Add("Skew (R2) sensor(LED Current)", at(6));
        lines.Add("Skew (L2) sensor(LED Current)", at(5));
        lines.Add("Jam sensor(LED Current)", at(9));
        lines.Add("Exit sensor(LED Current)", at(10));
        return true;
    });
}
