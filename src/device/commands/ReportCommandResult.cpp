/*
 * Turns a raw command status into a verdict of 1 or 0, and a failure into a released scanner and
 * at most one message box. A status first passes the polling, no-error and scanner-gone checks;
 * only what is left gets a text, built from the sense triple through SenseText or from the status
 * number through FormatMessageText. PromptScannerBusy does the same for the result of opening a
 * session. Both share the "said" mark of the command layer and the count of live
 * ScannerGoneUnreported objects, so a vanished scanner is not announced again by each command that
 * fails on it.
 */
#include "device/commands/ReportCommandResult.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>

#include "device/commands/AdjustPaperProgress.h"
#include "device/commands/CmdExecute.h"
#include "device/commands/DeviceSession.h"
#include "device/commands/SenseMessageTable.h"
#include "platform/ui/MessageService.h"
#include "resources/CResIni.h"

int PollingInProgress = 0;
int ReportSilent = 0;
int SenseTableModelCode = 0;

namespace {

constexpr UINT IDS_DEAL_NOPAPER = 5010;
constexpr UINT IDS_ADJUST_FAILED = 2030;
constexpr UINT IDS_ERR_NoSense = 5076;
constexpr UINT IDS_ERR_NoTarget = 5077;
constexpr UINT IDS_ERR_SCSIREQ = 5097;
constexpr UINT IDS_ScannerErr = 5115;
constexpr UINT IDS_ERR_ScanUsed = 5117;
constexpr UINT IDS_ERR_FB_NO_SENSE = 5147;

std::string Text(UINT id) { return AppIni().LoadStringEX(id); }

// ScannerGoneUnreported objects alive.
int g_goneUnreported = 0;

// A failure below the target that found no scanner.
bool FoundGone(DWORD low) { return (low & CMD_STATUS_CHECK) == 0 && low != CMD_STATUS_IN_USE && CmdScannerGone(); }

// A scanner gone is not said here: a dialog says so itself, or it has been
// said since a command last reached the scanner. Whoever says it, it is said.
bool GoneUnreported(DWORD low) {
    if (!FoundGone(low)) return false;
    // The mark must be read before the next line sets it; the other way round even the first
    // failure would count as already said and no box would ever appear.
    const bool unreported = g_goneUnreported > 0 || CmdScannerGoneSaid();
    CmdSetScannerGoneSaid();
    return unreported;
}

}  // namespace

// Copies the text and hands each integer conversion to snprintf on its own. For "(%03d)" with 5, j
// passes the flag 0 and the width 3 and stops at d, the conversion becomes "%03lld", and the
// result is "(005)".
std::string FormatMessageText(const std::string& format, std::initializer_list<long long> args) {
    std::string out;
    auto next = args.begin();
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%') {
            out += format[i];
            continue;
        }
        if (i + 1 < format.size() && format[i + 1] == '%') {
            out += '%';
            ++i;
            continue;
        }
        // %[flags][width][.precision]conversion, integers only.
        size_t j = i + 1;
        while (j < format.size() && std::strchr("-+ #0", format[j]) != nullptr && format[j] != '\0') ++j;
        while (j < format.size() && std::isdigit(static_cast<unsigned char>(format[j]))) ++j;
        if (j < format.size() && format[j] == '.') {
            ++j;
            while (j < format.size() && std::isdigit(static_cast<unsigned char>(format[j]))) ++j;
        }
        // The length bound keeps the rebuilt conversion short; the explicit NUL test is needed
        // because strchr also finds the terminator of its search string.
        const bool integer = j < format.size() && std::strchr("diuxX", format[j]) != nullptr &&
                             format[j] != '\0' && (j - i) < 16;
        // Only the percent sign is written here. The loop then copies the following characters as
        // plain text, so "%s" comes out as "%s" and uses up no argument.
        if (!integer) {
            out += '%';
            continue;
        }
        // A text with more conversions than arguments gets 0 for the surplus ones; surplus
        // arguments are ignored.
        const long long value = next != args.end() ? *next++ : 0;
        std::string conversion = format.substr(i, j - i) + "ll" + format[j];
        char buffer[64];
        // The long long arguments need the "ll" inserted above. A very large width is cut to the
        // 63 characters that fit the buffer.
        std::snprintf(buffer, sizeof(buffer), conversion.c_str(), value);
        out += buffer;
        i = j;
    }
    return out;
}

std::string SenseText(DWORD key) {
    const BYTE senseKey = static_cast<BYTE>(key >> 16);
    const BYTE asc = static_cast<BYTE>(key >> 8);
    const BYTE ascq = static_cast<BYTE>(key);
    const WORD id = FindSenseMessage(SenseMessageTableFor(SenseTableModelCode), key);
    std::string text;
    // An ASC 0xF0 triple under sense key 2 without a row still gets the flatbed text with its
    // number, so ASCQ 0x05 ends in "(005)".
    if (id == 0 && senseKey == 2 && asc == 0xF0) {
        text = Text(IDS_ERR_FB_NO_SENSE) + FormatMessageText("\r\n(%03d)", {ascq});
    } else if (id != 0) {
        text = Text(id);
        // ASC 0xF0 and 0xF1 form one run of numbers: 0xF0 shows ASCQ as it is (0x65 gives 101),
        // 0xF1 continues from 256 (0x04 gives 260).
        if ((senseKey == 2 || senseKey == 4) && asc == 0xF0)
            text += FormatMessageText("\r\n(%03d)", {ascq});
        else if ((senseKey == 2 || senseKey == 4) && asc == 0xF1)
            text += FormatMessageText("\r\n(%03d)", {ascq + 256});
    }
    // Last resort for a triple with no row, or whose string loads empty: the three raw numbers are
    // shown, so the box is not blank.
    if (text.empty()) text = FormatMessageText(Text(IDS_ScannerErr), {senseKey, asc, ascq});
    return text;
}

bool StatusCarriesNoError(DWORD status) {
    const DWORD low = status & 0xFFFF;
    if (low == 0) return true;
    // Without the CHECK bit the sense data does not belong to this status and must not be
    // consulted.
    if ((low & CMD_STATUS_CHECK) == 0) return false;
    CMD_SENSE_INFO sense{};
    CmdGetSenseInfo(&sense);
    return sense.SenseKey == 0;
}

int ReportCommandResult(DWORD status, int* confirmed) {
    if (PollingInProgress) return 1;
    if (confirmed != nullptr) *confirmed = 0;
    if (StatusCarriesNoError(status)) return 1;
    const DWORD low = status & 0xFFFF;
    // Has to follow the no-error check, because the call marks the scanner as said to be gone. The
    // release still happens when the box is withheld.
    if (GoneUnreported(low)) {
        ReleaseScanner(0, 0);
        return 0;
    }

    CMD_SENSE_INFO sense{};
    CmdGetSenseInfo(&sense);

    std::string text;
    if (low & CMD_STATUS_CHECK) {
        // Caught ahead of SenseText, so the table's own row for 3/3A/00 is not used on this path.
        if (sense.SenseKey == 3 && sense.ASC == 0x3A && sense.ASCQ == 0) {
            // No paper: ask for the adjustment sheet. An unattended run has
            // nobody to ask: it gets the failure without waiting (the caller
            // sees "not confirmed").
            if (AdjustSheetCount != 0) {
                // The index counts from 0 and the text from 1: index 0 of 3 sheets reads "(1 /
                // 3)".
                const char* line = AdjustBothFaces   ? "The both face adjustment. (%d / %d)\r\n"
                                   : AdjustFrontFace ? "The front face adjustment. (%d / %d)\r\n"
                                                     : "The back face adjustment. (%d / %d)\r\n";
                text = FormatMessageText(line, {AdjustSheetIndex + 1LL, AdjustSheetCount}) +
                       "Please set the adjustment paper!";
            } else {
                text = Text(IDS_ADJUST_FAILED) + " " + Text(IDS_DEAL_NOPAPER);
            }
            ReleaseScanner(0, 0);
            if (ReportSilent) return 0;
            if (confirmed != nullptr) {
                // OK still leads to a return of 0, since the command did fail; the caller learns
                // from `confirmed` alone that it may send it again.
                if (AfxMessageBox(text, MB_OKCANCEL | MB_ICONQUESTION) == IDOK) *confirmed = 1;
            } else {
                AfxMessageBox(text, MB_OK);
            }
            return 0;
        }
        text = SenseText(SenseKeyOf(sense.SenseKey, sense.ASC, sense.ASCQ));
    } else if (low == CMD_STATUS_IN_USE) {
        text = Text(IDS_ERR_ScanUsed);
    } else {
        // A failed transfer gets two parts, this line and then the numbered status; any other
        // status gets just the second.
        if (low == CMD_STATUS_FAILED) text = Text(IDS_ERR_NoSense) + "\n\n";
        text += FormatMessageText(Text(IDS_ERR_SCSIREQ), {static_cast<long long>(low)});
    }
    ReleaseScanner(0, 0);
    if (!ReportSilent) AfxMessageBox(text, MB_OK);
    return 0;
}

// A count rather than a flag, so objects may overlap: boxes come back when the last one is
// destroyed.
ScannerGoneUnreported::ScannerGoneUnreported() { ++g_goneUnreported; }
ScannerGoneUnreported::~ScannerGoneUnreported() { --g_goneUnreported; }

int PromptScannerBusy(BYTE host, BYTE target, int result, int retry) {
    if (result == 0) return 1;
    // No device: the dialog that asked says the scanner is gone itself, or
    // it has been said already (also as this prompt: a stop or put-back
    // tried again would ask it once more).
    if (result == 4) {
        const bool unreported = g_goneUnreported > 0 || CmdScannerGoneSaid();
        CmdSetScannerGoneSaid();
        if (unreported) return 0;
    }
    auto textFor = [](int r) { return Text(r == 4 ? IDS_ERR_NoTarget : IDS_ERR_ScanUsed); };
    if (!retry) {
        if (!ReportSilent) AfxMessageBox(textFor(result), MB_OK);
        return 0;
    }
    // Each round asks first and then makes a single try of 1000 ms. The text follows the newest
    // result, so it changes if a busy scanner disappears between rounds.
    while (result != 0) {
        if (AfxMessageBox(textFor(result), MB_RETRYCANCEL) != IDRETRY) return 0;
        result = WaitScannerReady(host, target, 1, 1000);
    }
    return 1;
}
