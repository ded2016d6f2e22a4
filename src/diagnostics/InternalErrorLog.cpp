// The scanner's internal error log in the report: read page by page under a
// device session, one line per record.
#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <algorithm>
#include <string>
#include <vector>

#include "device/commands/CmdExecute.h"
#include "device/commands/CommandBuilders.h"
#include "device/commands/DeviceSession.h"
#include "device/model/CScannerInfo.h"
#include "device/model/CScannerStatus.h"
#include "diagnostics/ScannerInfoReport.h"
#include "platform/BigEndian.h"

namespace {

constexpr BYTE kErrorLogPage = 0xD1;
// A page is a four-byte record count followed by up to 100 records of 32 bytes, so 4 + 100 * 32 =
// 3204. The length must change along with the record size or the record limit.
constexpr DWORD kPageLength = 3204;
constexpr DWORD kRecordLength = 32;
constexpr DWORD kMaxRecordsPerPage = 100;
// A scanner that keeps sending pages is not read forever: 100 pages hold
// 10,000 records, far more than a scanner keeps.
constexpr int kMaxPages = 100;

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    char buffer[256];
    const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    if (n < 0) return {};
    // vsnprintf answers the length the whole text would have had, which can exceed the buffer. The
    // smaller value cuts long text to 255 characters and keeps the constructor from reading past
    // the end.
    return std::string(buffer, std::min<size_t>(static_cast<size_t>(n), sizeof buffer - 1));
}

const char* OnOff(BYTE value) { return value ? "ON" : "OFF"; }

}  // namespace

// Builds one line without its line break, which the caller adds. `r` must point to a whole record,
// as bytes up to r[24] are read.
std::string FormatErrorLogRecord(const CScannerInfo& scanner, const BYTE* r) {
    const int kind = r[0];
    std::string detail;
    std::string code = "-";
    switch (kind) {
    case 1:
        detail = Format("0x%02x%02x%02x%02x", r[20], r[21], r[22], r[23]);
        // The code text is looked up by the first of the four detail bytes alone. Other kinds keep
        // "-" in this column.
        code = FindDefaultErrorEntry(&scanner, r[20]).codeText;
        break;
    case 2:
        detail = Format("Clear Clean Roller Counter: Roller cleaning notice( %s ), Roller replacement notice( %s )",
                        OnOff(r[20]), OnOff(r[21]));
        break;
    case 3:
        detail = Format("Clear Replcae Roller Counter: Roller cleaning notice( %s ), Roller replacement notice( %s )",
                        OnOff(r[20]), OnOff(r[21]));
        break;
    case 4: {
        // Bytes 20-23, "-", byte 24; a zero byte among them ends the text.
        const char version[6] = {static_cast<char>(r[20]), static_cast<char>(r[21]), static_cast<char>(r[22]),
                                 static_cast<char>(r[23]), '-', static_cast<char>(r[24])};
        std::string text;
        for (char c : version) {
            if (c == '\0') break;
            text += c;
        }
        detail = "Verup Firmware:" + text;
        break;
    }
    case 5:
        detail = "Warning Clean Roller";
        break;
    case 6:
        detail = "Warning Replace Roller";
        break;
    case 7:
        detail = "Warning Clean ImageSensor ( Front )";
        break;
    case 8:
        detail = "Warning Clean ImageSensor ( Back )";
        break;
    default:
        detail = Format("Unknown ErrKind=%d", kind);
        break;
    }
    // The cast through a signed 32-bit type makes 0xFFFFFFFF print as -1.
    const auto value = [r](int at) { return static_cast<long>(static_cast<std::int32_t>(be::Get32(r + at))); };
    // The year byte counts from 1900: bytes 124, 3, 5, 9, 7 give "2024/03/05,09:07,".
    return Format("%d/%02d/%02d,%02d:%02d,", r[1] + 1900, r[2], r[3], r[4], r[5]) + detail + "," + code +
           Format(",%ld,%ld,%ld", value(8), value(12), value(16));
}

// FALSE, with *result set, is returned only when the scanner cannot be reserved. A missing log or
// a failed page read still answers TRUE, so neither counts as an error.
BOOL WriteInternalErrorLogSection(ReportFile& file, CScannerInfo& scanner, BOOL /*flag*/, int* result,
                                  const StringLoader& load) {
    const BYTE host = scanner.hostAdapterId;
    const BYTE target = scanner.targetId;
    if (!ReserveScanner(&scanner)) {
        *result = REPORT_SCANNER_FAILED;
        return FALSE;
    }
    // Declared only after the reservation has succeeded, so a refused one is not released. From
    // here each return gives the scanner back.
    ScopedScannerRelease release(host, target);

    // The probe: a scanner without the log does not answer it.
    if ((CmdVendorRead(kErrorLogPage, host, target, nullptr, 0, 0) & 0xFFFF) != CMD_STATUS_GOOD) return TRUE;

    char usbId[17] = {};
    scanner.ReadUsbId(usbId, FALSE);
    usbId[16] = '\0';
    // The heading waits for the probe, so a scanner that fails it adds nothing to the report.
    file.Write("<<Scanner Internal Error Log " + scanner.FormatProductName(load) + ", " + usbId + ">>\n");

    // Each read brings the next page. Only records that came whole are
    // written: a short page ends the log after them.
    std::vector<BYTE> buffer(kPageLength);
    BYTE* const page = buffer.data();
    for (int pages = 0; pages < kMaxPages; ++pages) {
        std::fill(buffer.begin(), buffer.end(), BYTE{0});
        if ((CmdVendorRead(kErrorLogPage, host, target, page, kPageLength, 0) & 0xFFFF) != CMD_STATUS_GOOD) break;
        const DWORD received = CmdGetTransferredLength();
        // Without four bytes there is no count, and the unsigned subtraction below would wrap.
        if (received < 4) break;
        const DWORD count = be::Get32(page);
        if (count == 0 || count > kMaxRecordsPerPage) break;
        // With a count of 10 and 196 bytes received, (196 - 4) / 32 = 6 records are whole; those
        // six are written and the loop ends. As count is at most 100, the records stay inside the
        // buffer whatever length is reported.
        const DWORD whole = std::min(count, (received - 4) / kRecordLength);
        std::string lines;
        for (DWORD i = 0; i < whole; ++i) lines += FormatErrorLogRecord(scanner, page + 4 + kRecordLength * i) + "\n";
        file.Write(lines);
        if (whole < count) break;
    }
    return TRUE;
}
