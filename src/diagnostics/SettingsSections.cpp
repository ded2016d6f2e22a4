// The settings sections of one scanner: the operation panel, the feed
// speed, the shading source, the sleep timers (also of a connected flatbed
// option unit), the special-function flags and the test-mode settings.
//
// Pages whose failure means the scanner has no such setting leave their
// section out; the sleep timers, the special flags and the test mode are
// settings every such scanner has, and a failed read of them ends the
// section with result 3.
#include <string>

#include "device/commands/CmdExecute.h"
#include "device/commands/CommandBuilders.h"
#include "device/commands/OptionUnitCommands.h"
#include "device/commands/VendorReadCommands.h"
#include "device/connection/ConnectionLibrary.h"
#include "device/model/CScannerInfo.h"
#include "device/model/CSleepTimers.h"
#include "device/model/CTestModeSettings.h"
#include "device/model/ModelCodeSet.h"
#include "diagnostics/ScannerInfoReport.h"
#include "diagnostics/SectionWriter.h"

namespace {

constexpr BYTE kPanelInfoPage = 0xAC;
// The page has four bytes, of which WritePanelInfoSection shows the first three; all four must
// still arrive before anything is written.
constexpr DWORD kPanelInfoLength = 4;
// The option unit that keeps a power-off time of its own.
constexpr DWORD kOptionUnitWithPowerOff = 2;

const char* OnOff(bool on) { return on ? "ON" : "OFF"; }

// Shared by the model checks below, so widening it changes the staple, imprinter, feed-speed unit,
// special-flag and closing-line choices all at once.
bool IsFamily57to61(const CScannerInfo& s) { return s.IsModelCode57or59or60() || s.IsModelCode58or61(); }

// ---- Panel information

std::string PanelLine(const char* key, BYTE value, const char* zero, const char* one) {
    if (value == 0) return std::string(key) + ", " + zero + "\n";
    if (value == 1) return std::string(key) + ", " + one + "\n";
    // std::to_string takes the BYTE as a number, not as a character: a value of 7 gives "ADF Mode,
    // Unknown(7)".
    return std::string(key) + ", Unknown(" + std::to_string(value) + ")\n";
}

// Codes 0, 1 and 2 become positions 100, 200 and 300. Another code comes back as it is, so 3
// prints as "Hopper Pos, 3" and an unknown code stays visible in the report.
int HopperPos(BYTE code) {
    switch (code) {
    case 0:
        return 100;
    case 1:
        return 200;
    case 2:
        return 300;
    default:
        return code;
    }
}

// ---- Special functions

// The models whose flags page has the supported bits (4 bytes).
bool HasExtendedSpecialSettings(const CScannerInfo& s) {
    // A model not matched here takes the one-flag branch of WriteSpecialFunctionSection, which
    // writes a section just for codes 37 to 39. Adding a code makes GetSpecialSettingsEx run for
    // that model, and a failure of that read ends the section as failed.
    static constexpr ModelCodeSet kCodes{13, {17, 22}, 28, 29, {40, 43}, 45, 46, 54, 84, 85};
    return kCodes.Contains(s.modelCode) || s.IsModelCode47to53() || IsFamily57to61(s) || s.IsModelCode62to66() ||
           s.IsModelCode67to70() || s.IsModelCode71to73() || s.IsModelCode74() || s.IsModelCode75to78() ||
           s.IsModelCode79to83();
}

// One on/off line of the special-function section. The four flag bytes form two pairs: bytes 0 and
// 1 hold the settings, and bytes 2 and 3 tell, with the same bit, whether the scanner supports
// them.
struct SpecialFlagLine {
    const char* key;
    // Must be 2 or 3: FlagText reads flags[supportedByte] for the support and flags[supportedByte
    // - 2] for the setting, out of a four-byte buffer.
    int supportedByte;
    BYTE bit;
    bool setIsOff;  // the setting bit set means the mode is off
};

// In the order of the section; the paper-exit line stands after the fifth.
constexpr SpecialFlagLine kSpecialFlagsBeforeExit[] = {
    {"Velmora", 2, 0x80, false},
    {"Double feeding image output", 2, 0x40, false},
    {"Delicate feed mode", 2, 0x20, false},
    {"MTF mode", 2, 0x10, false},
    {"Imprinter double width mode", 2, 0x08, false},
};
// Bit 0x04 of byte 2 has no row in either table, because PaperExitText works that line out from
// more than one bit.
constexpr SpecialFlagLine kSpecialFlagsAfterExit[] = {
    {"QV-5900 PF3 mode/QV-6800 70ppm mode", 2, 0x02, true},
    {"Paper dust mode", 2, 0x01, false},
    {"Roller reverse rotation prohibited mode", 3, 0x80, false},
    {"Red dropout method setting", 3, 0x40, false},
    {"Switching the standard gamma curve", 3, 0x20, false},
    {"Setting to turn off the original length limit for output speed control", 3, 0x10, false},
};

constexpr const char* kNotSupported = "Not supported.";

// The setting bit counts only when its support bit is set. For the row with byte 2 and bit 0x80,
// the flags 80 00 80 00 give ON, 00 00 80 00 give OFF, and 80 00 00 00 give "Not supported."
std::string FlagText(const BYTE* flags, const SpecialFlagLine& line) {
    if (!(flags[line.supportedByte] & line.bit)) return kNotSupported;
    const bool set = (flags[line.supportedByte - 2] & line.bit) != 0;
    // A setIsOff row turns the meaning round: once bit 0x02 of flags[2] is set, a set bit 0x02 in
    // flags[0] prints OFF and a clear one prints ON.
    return OnOff(line.setIsOff ? !set : set);
}

std::string PaperExitText(const BYTE* flags) {
    if (!(flags[2] & 0x04)) return kNotSupported;
    // This test has to stand before the one on flags[0]. Bit 0x10 of bytes 3 and 1 is the pair
    // behind the length-limit row, and when it is both supported and set it overrides bit 0x04:
    // flags 04 10 04 10 give "Always ON", while 04 00 04 10 give "OFF".
    if ((flags[3] & 0x10) && (flags[1] & 0x10)) return "Always ON";
    return (flags[0] & 0x04) ? "OFF" : "Auto";
}

// ---- Test mode

bool HasStapleDetect(const CScannerInfo& s) {
    static constexpr ModelCodeSet kCodes{{17, 23}, 45, 46, 84};
    return kCodes.Contains(s.modelCode) || IsFamily57to61(s);
}

// Independent of HasPostImprinter: the family of 57 to 61, for one, is in both and gets both
// imprinter lines.
bool HasPreImprinter(const CScannerInfo& s) {
    static constexpr ModelCodeSet kCodes{{3, 5}, 9, 10, {12, 14}, {16, 23}, {25, 29}, 32, 45, 46, 84, 85};
    return kCodes.Contains(s.modelCode) || IsFamily57to61(s);
}

bool HasPostImprinter(const CScannerInfo& s) {
    static constexpr ModelCodeSet kCodes{14, {16, 21}, 33, 34, 54};
    return kCodes.Contains(s.modelCode) || IsFamily57to61(s);
}

// The models that light their documents with a lamp rather than a CIS.
bool HasLamp(const CScannerInfo& s) {
    // The set decides only the wording of two test-mode labels. A model missing from it is
    // reported with the CIS labels.
    static constexpr ModelCodeSet kCodes{22, 23, {37, 43}, 45, 46, 84, 85};
    return kCodes.Contains(s.modelCode);
}

// Writes the last lines together with the blank line that ends the section. The first matching
// branch returns, so a model gets one set of lines, and a model that no branch names gets the
// start/stop line alone.
bool WriteTestModeClosingLines(SectionWriter& out, const CScannerInfo& s, const CTestModeSettings& t) {
    static constexpr ModelCodeSet kBackgroundCodes{46, 54, 84, 85};
    const std::string startStop = t.FormatStartStopMode();
    if (s.modelCode == 45)
        return out.Printf("Start/Stop Mode, %s\nBackground Color, %s\nMechanical Deskew, %s\n\n", startStop.c_str(),
                          t.FormatBackgroundColor().c_str(), t.FormatMechanicalDeskew().c_str());
    // The temporary strings behind these c_str() calls live until the end of the full expression,
    // so the pointers stay valid for the whole Printf call.
    if (IsFamily57to61(s))
        return out.Printf("Start/Stop Mode, %s\nBackground Color, %s\nMechanical Deskew, %s\nJam Noise, %s\n\n",
                          startStop.c_str(), t.FormatBackgroundColor().c_str(), t.FormatMechanicalDeskew().c_str(),
                          t.FormatJamNoise().c_str());
    if (kBackgroundCodes.Contains(s.modelCode) || s.IsModelCode62to66() || s.IsModelCode47to53() ||
        s.IsModelCode67to70() || s.IsModelCode75to78() || s.IsModelCode79to83())
        return out.Printf("Start/Stop Mode, %s\nBackground Color, %s\n\n", startStop.c_str(),
                          t.FormatBackgroundColor().c_str());
    if (s.modelCode == 55 || s.modelCode == 56)
        return out.Printf("Start/Stop Mode, %s\nThin Paper Feeding Mode, %s\n\n", startStop.c_str(),
                          t.FormatThinPaperMode().c_str());
    return out.Printf("Start/Stop Mode, %s\n\n", startStop.c_str());
}

}  // namespace

// Returns TRUE for a section written in full and also for one left out; FALSE means that a write
// failed. The feed-speed and shading sections answer the same way.
BOOL ScannerInfoReport::WritePanelInfoSection(ReportFile& file, CScannerInfo& scanner, int* result) {
    if (!scanner.valid || (scanner.modelCode != 84 && scanner.modelCode != 85)) return TRUE;
    BYTE panel[kPanelInfoLength] = {};
    const DWORD status =
        CmdVendorRead(kPanelInfoPage, scanner.hostAdapterId, scanner.targetId, panel, kPanelInfoLength, 0);
    // A short reply would leave cleared bytes that read as a hopper at 100
    // in manual, normal mode: only a whole page is shown.
    if ((status & 0xFFFF) != CMD_STATUS_GOOD || CmdGetTransferredLength() < kPanelInfoLength) return TRUE;
    SectionWriter out(file, result);
    // The && chain stops at the first failed write, so no later line is tried after it.
    const bool written = out.Printf("<< Panel Info >>\nHopper Pos, %d\n", HopperPos(panel[0])) &&
                         out.Put(PanelLine("ADF Mode", panel[1], "Manual", "Auto")) &&
                         out.Put(PanelLine("Feed Mode", panel[2], "Normal", "Small Size")) && out.Put("\n");
    return written ? TRUE : FALSE;
}

BOOL ScannerInfoReport::WriteFeedSpeedSection(ReportFile& file, CScannerInfo& scanner, int* result) {
    static constexpr ModelCodeSet kPercentCodes{13, {17, 23}, 28, 29, 45, 46, 54, 55, 56, 84, 85};
    if (!scanner.valid) return TRUE;
    WORD speed = 0;
    // A speed of 0 is treated like a failed read: the section is left out rather than shown with a
    // zero.
    if (!GetFeedSpeed(scanner.hostAdapterId, scanner.targetId, &speed, 1) || speed == 0) return TRUE;
    SectionWriter out(file, result);
    // The model decides only the unit. The number goes out as read, so 100 prints as "100 %" for
    // one model and "100 PPS" for another.
    const bool percent = kPercentCodes.Contains(scanner.modelCode) || IsFamily57to61(scanner);
    const bool written = percent ? out.Printf("<< Feed Speed >>\nFeed Speed, %d %%\n\n", speed)
                                 : out.Printf("<< Feed Speed >>\nFeed Speed, %d PPS\n\n", speed);
    return written ? TRUE : FALSE;
}

BOOL ScannerInfoReport::WriteShadingSourceSection(ReportFile& file, CScannerInfo& scanner, int* result) {
    BYTE source = 0;
    if (!GetShadingSource(scanner.hostAdapterId, scanner.targetId, &source, 0)) return TRUE;
    SectionWriter out(file, result);
    // Any nonzero byte counts as user data; only 0 is reported as factory data.
    return out.Put(source ? "<< Shading Source >>\nUser Shading Data is used\n\n"
                          : "<< Shading Source >>\nFactory Shading Data is used\n\n")
               ? TRUE
               : FALSE;
}

BOOL ScannerInfoReport::WriteSleepModeSection(ReportFile& file, CScannerInfo& scanner, int* result) {
    SectionWriter out(file, result);
    CSleepTimers timers(&scanner);
    // Reading comes before the heading, so a failed read leaves no heading without lines.
    if (!timers.Read()) return out.ReadFailed();
    if (!out.Printf("<< Sleep Mode >>\nSleep Mode, %s\n", timers.FormatSleepTimerForReport().c_str())) return FALSE;
    // One text serves both lines below; the two support flags decide under which label it appears,
    // if at all.
    const std::string second = timers.FormatPowerOffTimerForReport();
    if (scanner.PowerOffSupport && !out.Printf("Power Off, %s\n", second.c_str())) return FALSE;
    if (scanner.StandbySupport && !out.Printf("Standby, %s\n", second.c_str())) return FALSE;

    if (scanner.IsFlatbedConnected()) {
        BYTE sleepMinutes = 0;
        // A flatbed whose sleep time cannot be read is not asked for its power-off time either.
        // The section still ends normally, with the scanner's own timers.
        if (GetOptionUnitSleepTime(scanner.hostAdapterId, scanner.targetId, &sleepMinutes)) {
            if (!out.Printf("Sleep Mode (Flatbed), %d min\n", sleepMinutes)) return FALSE;
            // Starts as a kind other than kOptionUnitWithPowerOff, so if the call leaves it
            // untouched, no power-off query is sent.
            DWORD kind = 1;
            DevGetOptionUnitKind(&kind);
            BYTE powerOffMinutes = 0;
            if (kind == kOptionUnitWithPowerOff &&
                GetOptionUnitPowerOffTime(scanner.hostAdapterId, scanner.targetId, &powerOffMinutes)) {
                // 0 minutes means that the timer is off: 15 prints as "15 min", 0 as "Disable".
                const std::string text = powerOffMinutes ? std::to_string(powerOffMinutes) + " min" : "Disable";
                if (!out.Printf("Power Off (Flatbed), %s\n", text.c_str())) return FALSE;
            }
        }
    }
    return out.Put("\n") ? TRUE : FALSE;
}

BOOL ScannerInfoReport::WriteSpecialFunctionSection(ReportFile& file, CScannerInfo& scanner, int* result) {
    // The brand comes from the report's own m_pScanner, not from the scanner passed in. Without
    // one the kind is 0, which does not suppress the section.
    const int brandKind = m_pScanner ? m_pScanner->brandKind : 0;
    if (brandKind == 3 || brandKind == 6) return TRUE;
    if (!scanner.valid) return TRUE;
    SectionWriter out(file, result);
    BYTE flags[4] = {};
    if (!HasExtendedSpecialSettings(scanner)) {
        // Only these models show their one flag: the others' flags are not
        // read at all, so a scanner without the page cannot end the report.
        if (scanner.modelCode < 37 || scanner.modelCode > 39) return TRUE;
        if (!GetSpecialSettings(scanner.hostAdapterId, scanner.targetId, flags, 0)) return out.ReadFailed();
        // No support bit is looked at on this path, so a clear bit prints OFF and not "Not
        // supported."
        return out.Printf("<< Special Function >>\nVelmora, %s\n\n", OnOff(flags[0] & 0x80)) ? TRUE : FALSE;
    }

    if (!GetSpecialSettingsEx(scanner.hostAdapterId, scanner.targetId, flags, 0)) return out.ReadFailed();
    if (!out.Put("<< Special Function >>\n")) return FALSE;
    for (const SpecialFlagLine& line : kSpecialFlagsBeforeExit)
        if (!out.Printf("%s, %s\n", line.key, FlagText(flags, line).c_str())) return FALSE;
    if (!out.Printf("Paper exit mode, %s\n", PaperExitText(flags).c_str())) return FALSE;
    for (const SpecialFlagLine& line : kSpecialFlagsAfterExit)
        if (!out.Printf("%s, %s\n", line.key, FlagText(flags, line).c_str())) return FALSE;

    // Unlike the flags, this read may fail without ending the section: the line then says "Not
    // supported." and the result depends only on the write.
    BYTE adjust[4] = {};
    const bool written =
        GetDocumentSensorAdjust(scanner.hostAdapterId, scanner.targetId, adjust)
            ? out.Printf("Document Sensor Adjust, 0x%2x, 0x%2x, 0x%2x, 0x%2x\n\n", adjust[0], adjust[1], adjust[2],
                         adjust[3])
            : out.Printf("Document Sensor Adjust, %s\n\n", kNotSupported);
    return written ? TRUE : FALSE;
}

BOOL ScannerInfoReport::WriteTestModeSection(ReportFile& file, CScannerInfo& scanner, int* result) {
    SectionWriter out(file, result);
    CTestModeSettings t(&scanner);
    if (!t.Read()) return out.ReadFailed();
    if (!out.Printf("<< Test Mode >>\nTest mode, %s\nResolution, %d\n", t.FormatTestMode().c_str(), t.resolution) ||
        !out.Printf("Image type, %s\n", t.FormatImageType().c_str()) ||
        !out.Printf("Feeding speed, %s\n", t.FormatFeedingSpeed().c_str()))
        return FALSE;
    // The optional lines here share one pattern: the condition stands before the &&, so a line
    // that does not apply is skipped and the section goes on, while a failed write returns FALSE.
    if ((t.imageType == 4 || t.imageType == 5) &&
        !out.Printf("Multi stream resolution , %s\n", t.FormatMultiStreamResolution().c_str()))
        return FALSE;
    if (!out.Printf("Paper size, %s\nLength control, %s\n", t.FormatPaperSize().c_str(),
                    t.FormatLengthControl().c_str()) ||
        !out.Printf("Double Feed Detect, %s\n", t.FormatDoubleFeedDetect().c_str()))
        return FALSE;
    if (HasStapleDetect(scanner) && !out.Printf("Detect Stapled Document, %s\n", t.FormatStapleDetect().c_str()))
        return FALSE;
    if (scanner.modelCode == 54 &&
        !out.Printf("Document Output Control Mode, %s\n", t.FormatOutputControl().c_str()))
        return FALSE;
    if (HasPreImprinter(scanner) && !out.Printf("Pre Imprinter, %s\n", t.FormatImprinter(FALSE).c_str()))
        return FALSE;
    // The same formatter serves both imprinters; its argument is FALSE for the pre and TRUE for
    // the post imprinter.
    if (HasPostImprinter(scanner) && !out.Printf("Post Imprinter, %s\n", t.FormatImprinter(TRUE).c_str()))
        return FALSE;
    const bool lamp = HasLamp(scanner);
    // Image type 3 drops only the colour line; the lighting side below is written for every image
    // type.
    if (t.imageType != 3 &&
        !out.Printf(lamp ? "Lamp color, %s\n" : "CIS LED color, %s\n", t.FormatLightColor().c_str()))
        return FALSE;
    if (!out.Printf(lamp ? "Lamp lightening side, %s\n" : "CIS lightening side, %s\n",
                    t.FormatLightingSide().c_str()))
        return FALSE;
    return WriteTestModeClosingLines(out, scanner, t) ? TRUE : FALSE;
}
