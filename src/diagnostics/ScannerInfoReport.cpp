// The report's entry points and its frame: the file, the order of the
// sections, the result codes and the Save As dialog of the full report.
#include "diagnostics/ScannerInfoReport.h"

#include <cctype>
#include <cstdio>
#include <algorithm>
#include <optional>

#include "device/commands/ReportCommandResult.h"
#include "device/model/CScannerInfo.h"
#include "foundation/WorkFolder.h"
#include "platform/ui/MessageService.h"
#include "platform/ui/WaitCursor.h"
#include "resources/StringIds.h"
#include "resources/CResIni.h"

namespace {

// The USB identifier as a file name: blanks at both ends stripped, and
// characters that would leave the chosen folder or break the name replaced.
std::string UsbIdFileName(const char* usbId17) {
    std::string id(usbId17, std::find(usbId17, usbId17 + 16, '\0'));
    const auto space = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    while (!id.empty() && space(id.front())) id.erase(id.begin());
    while (!id.empty() && space(id.back())) id.pop_back();
    for (char& c : id)
        if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '_';
    return id;
}

bool IsIdentified(const CScannerInfo* scanner) { return scanner && scanner->valid; }

// While the unattended report runs, a failed command shows no message box.
class ReportSilentScope {
public:
    ReportSilentScope() : m_previous(ReportSilent) { ReportSilent = 1; }
    ~ReportSilentScope() { ReportSilent = m_previous; }
    ReportSilentScope(const ReportSilentScope&) = delete;
    ReportSilentScope& operator=(const ReportSilentScope&) = delete;

private:
    int m_previous;
};

}  // namespace

std::string ScannerInfoReport::Text(UINT id) const { return m_loadString ? m_loadString(id) : AppIni().LoadStringEX(id); }

BOOL ScannerInfoReport::AskScannerReportPath(std::string& path) {
    std::string name = "Scanner.txt";
    if (m_bExtended && m_bServiceMode && m_scanners.readUsbId) {
        char usbId[17] = {};
        if (m_scanners.readUsbId(*this, usbId)) {
            usbId[16] = '\0';
            const std::string id = UsbIdFileName(usbId);
            if (!id.empty()) name = id + ".txt";
        }
    }

    FileDialogRequest request;
    request.save = true;
    std::string folder;
    if (GetWorkFolder(folder, "ScanInfo")) request.initialFolder = folder;
    request.fileName = name;
    request.filter = Text(IDS_SAVEFILE_FILTER);
    request.defaultExtension = "txt";
    request.overwritePrompt = true;

    std::string chosen;
    if (!GetMessageService().ChooseFile(request, chosen) || chosen.empty()) return FALSE;
    path = chosen;
    return TRUE;
}

BOOL ScannerInfoReport::WriteScannerReport(const FileErrorReporter& showFileError, const std::string& path) {
    std::string target = path;
    // Only the interactive report (the path asked for here) shows the wait
    // cursor; it ends on every way out, before any message.
    std::optional<CWaitCursor> wait;
    if (target.empty()) {
        if (!AskScannerReportPath(target)) return FALSE;
        wait.emplace();
    }
    ReportFile file;
    const auto fail = [&](int code) {
        file.Close();
        wait.reset();
        if (showFileError) showFileError(code, target);
        return FALSE;
    };

    if (!file.Open(target)) return fail(REPORT_FILE_FAILED);
    if (IsIdentified(m_pScanner) && m_scanners.enterMaintenanceMode) m_scanners.enterMaintenanceMode(*this);

    // The PC sections, then the test-chart section of the extended report.
    using PcSection = BOOL (ScannerInfoReport::*)(ReportFile&);
    static constexpr PcSection kPcSections[] = {
        &ScannerInfoReport::WriteDateSection, &ScannerInfoReport::WriteCpuSection,
        &ScannerInfoReport::WriteOsSection, &ScannerInfoReport::WriteDriveSection,
        &ScannerInfoReport::WriteMemorySection, &ScannerInfoReport::WriteUsbDriverSection,
        &ScannerInfoReport::WriteImagingDeviceSection, &ScannerInfoReport::WriteRelatedFilesSection};
    for (PcSection section : kPcSections)
        if (!(this->*section)(file)) return fail(REPORT_FILE_FAILED);
    // The test chart's lines go to the service technician's extended report only.
    if (m_bExtended && m_bServiceMode && !WriteTestChartSection(file)) return fail(REPORT_FILE_FAILED);

    int result = REPORT_WRITTEN;
    if (!WriteScannerSections(file, &result)) return fail(result);

    // Data that cannot be written out when the file is closed is a failed
    // write like any other.
    if (!file.Close()) return fail(REPORT_FILE_FAILED);
    wait.reset();
    return TRUE;
}

BOOL ScannerInfoReport::WriteShortScannerReport(const std::string& path, int* result) {
    if (!result || path.empty()) return FALSE;
    *result = REPORT_WRITTEN;
    m_fileError.clear();
    ReportFile file;
    if (!file.Open(path)) {
        *result = REPORT_FILE_FAILED;
        m_fileError = file.Error();
        return FALSE;
    }
    BOOL written = FALSE;
    BOOL closed = FALSE;
    {
        ReportSilentScope silent;
        if (IsIdentified(m_pScanner) && m_scanners.enterMaintenanceMode) m_scanners.enterMaintenanceMode(*this);
        written = WriteShortScannerSections(file, result);
        closed = file.Close();
    }
    if (!written && *result == REPORT_NO_SCANNER) {
        std::remove(path.c_str());
    } else if (written && !closed) {
        // What the sections wrote did not reach the disk.
        *result = REPORT_FILE_FAILED;
        written = FALSE;
    }
    if (*result == REPORT_FILE_FAILED) m_fileError = file.Error();
    return written;
}

BOOL ScannerInfoReport::WriteScannerSections(ReportFile& file, int* result) {
    if (m_scanners.writeScannerSections) return m_scanners.writeScannerSections(*this, file, result);
    // Without the device layer's walk there is no enumeration to run.
    *result = REPORT_SCANNER_FAILED;
    return FALSE;
}

BOOL ScannerInfoReport::WriteShortScannerSections(ReportFile& file, int* result) {
    if (m_scanners.writeShortScannerSections) return m_scanners.writeShortScannerSections(*this, file, result);
    *result = REPORT_SCANNER_FAILED;
    return FALSE;
}
