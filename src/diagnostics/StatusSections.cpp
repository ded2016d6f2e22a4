// The status sections of one scanner: its own status page and that of a
// connected flatbed option unit, each with the error code its table names.
#include "device/model/CScannerInfo.h"
#include "device/model/CScannerStatus.h"
#include "diagnostics/ScannerInfoReport.h"
#include "diagnostics/SectionWriter.h"

namespace {

bool WriteStatusLines(SectionWriter& out, const char* title, const ErrorTableRow& row, const BYTE* bytes) {
    return out.Printf("<< %s >>\n", title) && out.Printf("Error code, %s\n", row.codeText) &&
           out.Printf("Status, %2x %2x %2x %2x\n\n", bytes[0], bytes[1], bytes[2], bytes[3]);
}

}  // namespace

BOOL ScannerInfoReport::WriteScannerStatusSection(ReportFile& file, CScannerInfo& scanner, int* result) {
    SectionWriter out(file, result);
    CScannerStatus status(&scanner);
    if (!status.Read(FALSE, FALSE)) return out.ReadFailed();
    return WriteStatusLines(out, "Scanner status", status.FindErrorEntry(), status.statusBytes) ? TRUE : FALSE;
}

BOOL ScannerInfoReport::WriteFlatbedStatusSection(ReportFile& file, CScannerInfo& scanner, int* result) {
    if (!scanner.IsFlatbedConnected()) return TRUE;
    SectionWriter out(file, result);
    CScannerStatus status(&scanner);
    if (!status.ReadOptionUnitStatus(FALSE)) return out.ReadFailed();
    return WriteStatusLines(out, "Flatbed Scanner status", status.FindFlatbedErrorEntry(), status.statusBytes)
               ? TRUE
               : FALSE;
}
