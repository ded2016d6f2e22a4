// The smaller sections of one scanner: the LCD font information, the
// firmware reboot count and the SPD dump of its memory modules.
#include <cstdio>
#include <string>

#include "device/commands/CmdExecute.h"
#include "device/commands/CommandBuilders.h"
#include "device/commands/VendorReadCommands.h"
#include "device/model/CScannerInfo.h"
#include "device/model/ModelCodeSet.h"
#include "diagnostics/ScannerInfoReport.h"
#include "diagnostics/SectionWriter.h"
#include "platform/BigEndian.h"

namespace {

// The page code that WriteFirmwareRebootSection passes to CmdVendorRead.
constexpr BYTE kRebootCountPage = 0xF1;
// The two bytes form one 16-bit value; the length is both the size asked for and the least that
// counts as read.
constexpr DWORD kRebootCountLength = 2;
// Bytes dumped per module: 128 at sixteen a line give eight lines. Each image passed to SpdDump
// must hold at least this many.
constexpr size_t kSpdLength = 128;

// The table has 17 entries, for indexes 0 to 16. The index comes from the scanner, so the bound
// check keeps a larger one from reading past the table: 9 gives "Simplified Chinese", 17 gives
// "Unknown".
const char* FontLanguage(BYTE index) {
    static const char* const kLanguages[] = {
        "English", "German",  "French",  "Spanish",            "Italian",  "Russian",
        "Portuguese", "Turkish", "Korean", "Simplified Chinese", "English", "Japanese",
        "English", "English", "English", "English", "English"};
    return index < std::size(kLanguages) ? kLanguages[index] : "Unknown";
}

// One module's image: sixteen values a line, each line begun on a line of its own.
std::string SpdDump(const BYTE* image) {
    std::string text;
    // Exactly two hex digits, a space and the terminator; a byte never needs more.
    char value[4];
    for (size_t i = 0; i < kSpdLength; ++i) {
        // The break comes before bytes 0, 16, 32 and so on, so the dump starts with a newline and
        // leaves the last line open. The callers add the newlines that close it.
        if (i % 16 == 0) text += '\n';
        std::snprintf(value, sizeof value, "%02X ", image[i]);
        text += value;
    }
    return text;
}

}  // namespace

BOOL ScannerInfoReport::WriteLcdFontSection(ReportFile& file, CScannerInfo& scanner, int* result) {
    if (!scanner.valid) return TRUE;
    BYTE info[4] = {};
    // A scanner that gives no font information loses the whole section, yet the report goes on:
    // TRUE here means nothing went wrong, not that something was written.
    if (!GetLcdFontInfo(scanner.hostAdapterId, scanner.targetId, info)) return TRUE;
    SectionWriter out(file, result);
    const bool written = out.Printf("<< LCD Font Setting Infomation >>\nFont existence, %s\n", (info[0] & 0x01) ? "Yes" : "No") &&
                         out.Printf("Linguistic information, %s\n", (info[0] & 0x02) ? "Yes" : "No") &&
                         out.Printf("Language, %s\n\n", FontLanguage(info[1]));
    return written ? TRUE : FALSE;
}

BOOL ScannerInfoReport::WriteFirmwareRebootSection(ReportFile& file, CScannerInfo& scanner, int* result) {
    // The brand is taken from the report's own scanner, not from the one passed in; with no such
    // scanner it is 0 and the section is written.
    const int brandKind = m_pScanner ? m_pScanner->brandKind : 0;
    if (brandKind == 3 || brandKind == 6) return TRUE;
    if (!scanner.valid) return TRUE;
    // A count the scanner did not give is shown as "-", as every value the
    // report could not read: never as a count of 0.
    CmdTestUnitReady(scanner.hostAdapterId, scanner.targetId);
    BYTE page[kRebootCountLength] = {};
    const DWORD status =
        CmdVendorRead(kRebootCountPage, scanner.hostAdapterId, scanner.targetId, page, kRebootCountLength, 0);
    // The status is judged by its low word alone. A good status with fewer than two bytes
    // transferred still counts as not read, so a half-filled page is never shown.
    const bool read = (status & 0xFFFF) == CMD_STATUS_GOOD && CmdGetTransferredLength() >= kRebootCountLength;
    // Eight characters hold "0x", four digits and the terminator. The "-" stays unless the read
    // succeeded; in simulation mode 1 a successful read shows 0x0000.
    char count[8] = "-";
    if (read) std::snprintf(count, sizeof count, "0x%04x", SimulationMode == 1 ? 0u : be::Get16(page));
    SectionWriter out(file, result);
    return out.Printf("<< Firmware Reboot Infomation >>\nOccuerrence Number, %s\n\n", count) ? TRUE : FALSE;
}

BOOL ScannerInfoReport::WriteSdramSpdSection(ReportFile& file, const CScannerInfo& scanner, const BYTE* frontSpd,
                                             const BYTE* backSpd, int* result) {
    static constexpr ModelCodeSet kNoSpd{{1, 10}, {37, 43}};
    static constexpr ModelCodeSet kTwoModules{13, {17, 23}, 28, 29};
    // The section plan still lists this section for codes such as 5 and 40; this check is what
    // leaves it out for them.
    if (kNoSpd.Contains(scanner.modelCode) || !frontSpd) return TRUE;
    SectionWriter out(file, result);
    if (kTwoModules.Contains(scanner.modelCode)) {
        // A two-module scanner needs both images. If the back one is missing, the front one is not
        // written either.
        if (!backSpd) return TRUE;
        return out.Put("<< PC SDRAM SPD (Front)>>\n" + SpdDump(frontSpd) + "\n\n") &&
                       out.Put("<< PC SDRAM SPD (Back)>>\n" + SpdDump(backSpd) + "\n\n")
                   ? TRUE
                   : FALSE;
    }
    return out.Put("<< PC SDRAM SPD >>\n" + SpdDump(frontSpd) + "\n\n") ? TRUE : FALSE;
}
