#pragma once
// The scanner-information report: one text file about the PC and every
// connected scanner, written from the main window into a file the user
// chooses (the full report), or the Scanner and Counter sections of one
// scanner written unattended to a given path (the short report), whose
// result code becomes the process's exit code.
//
// A section is a title line "<< Title >>", its "Key, value" lines and one
// empty line. The PC sections come first (Date, CPU, OS, Drive, Memory), then
// the scanners. Every section writer returns TRUE when its lines were
// written (or its own conditions leave it out) and FALSE when it failed; a
// per-scanner writer also sets the result code.
#include <cstdio>
#include <functional>
#include <string>
#include <system_error>

#include "diagnostics/PcFacts.h"
#include "diagnostics/RelatedFiles.h"
#include "device/model/StringLoader.h"
#include "diagnostics/ReportFile.h"
#include "platform/WinTypes.h"

class CScannerInfo;
struct ScannerInfoReport;

// Result codes of the report (the unattended run's exit codes; code 1, a
// missing or invalid path, is the command line's own).
constexpr int REPORT_WRITTEN = 0;
constexpr int REPORT_NO_SCANNER = 2;       // short report: none, or a flatbed option unit; no file
constexpr int REPORT_SCANNER_FAILED = 3;   // enumeration, opening or a read failed
constexpr int REPORT_FILE_FAILED = 4;      // the file was not created or a write failed

// The owner's report of a file failure (the main window's
// ShowFileErrorMessage): shows the message of the code for the path.
using FileErrorReporter = std::function<void(int code, const std::string& path)>;
// Writes the date block that opens the file ("<< Date >>", the local date
// and time, an empty line) to a C stream; TRUE when written.
using DateSectionWriter = std::function<BOOL(FILE* stream)>;
// A language text by string id.
using ReportStringLoader = std::function<std::string(UINT id)>;
// One scanner part of the report: writes into the file, sets the result code.
using ScannerPartWriter = std::function<BOOL(ScannerInfoReport& report, ReportFile& file, int* result)>;

// What the report needs of the connected scanners: the walk over them with
// their sections (enumeration, opening, identification into a temporary
// scanner-information object, the sections by model code) and two questions
// to the main window's scanner. A new record has the device layer's own
// (DeviceScannerPart); tests put theirs in its place. A report whose part
// was emptied has no scanner enumeration to run (result 3).
struct ReportScannerPart {
    // Puts the main window's identified scanner into maintenance mode.
    std::function<void(ScannerInfoReport& report)> enterMaintenanceMode;
    // Reads the main window's scanner's USB identifier without a message
    // into a zeroed buffer of 17 bytes; FALSE when the read failed.
    std::function<BOOL(ScannerInfoReport& report, char* usbId17)> readUsbId;
    ScannerPartWriter writeScannerSections;       // the full report's scanners
    ScannerPartWriter writeShortScannerSections;  // the short report's one scanner
};

// The device layer's part: the walks of ScannerWalk.cpp over the connection
// library's scanners, and the main window's scanner's own commands.
ReportScannerPart DeviceScannerPart();

struct ScannerInfoReport {
    // The main window's scanner-information object (may describe none).
    CScannerInfo* m_pScanner = nullptr;
    // Extended report: [Debug] Shipment or the engineering keyword.
    BOOL m_bExtended = FALSE;
    // Set by the USB driver section while it reads the newer device tree.
    BOOL m_bNtRegistry = FALSE;
    // Cleared by the OS section on systems too old for the device sections.
    BOOL m_bModernOs = TRUE;
    // The main window's service-mode flag.
    BOOL m_bServiceMode = TRUE;

    // Where the PC sections read from; the real system unless replaced.
    PcSources m_pcSources;
    // Where the related-files section looks; the PC's own unless replaced.
    RelatedFileSources m_fileSources;
    // The date block's writer; empty: the shared WriteDateSection.
    DateSectionWriter m_writeDate;
    // Language texts; empty: the built-in English ones.
    ReportStringLoader m_loadString;
    ReportScannerPart m_scanners = DeviceScannerPart();

    // ---- Entry points
    // The full report. With an empty path it asks for the file first
    // (AskScannerReportPath; a cancel writes nothing and shows nothing) and
    // shows the wait cursor while it writes. Failures go to `showFileError`
    // with the result code and the path. TRUE when the whole report was written.
    BOOL WriteScannerReport(const FileErrorReporter& showFileError, const std::string& path);
    // The Save As dialog for the full report: TRUE with the chosen full path.
    BOOL AskScannerReportPath(std::string& path);
    // The short report, without any message box: sets *result (0, 2, 3, 4)
    // and returns TRUE when it was written. With code 2 the file is deleted.
    // A null result or an empty path: FALSE at once, nothing touched. With
    // code 4, m_fileError says why, as the system did.
    BOOL WriteShortScannerReport(const std::string& path, int* result);
    // Why the short report's file could not be created or written (result
    // 4): the reason the system gave; empty when it gave none.
    std::error_code m_fileError;

    // ---- The scanner parts (see ReportScannerPart)
    BOOL WriteScannerSections(ReportFile& file, int* result);
    BOOL WriteShortScannerSections(ReportFile& file, int* result);

    // ---- Sections of one scanner (the described scanner is a temporary
    // object the walk identified). Each returns TRUE when written or left
    // out by its own conditions; FALSE with *result set: 4 a write failed,
    // 3 the scanner could not be read.
    // Identity, versions, options, destination setting and network blocks.
    BOOL WriteScannerSection(ReportFile& file, CScannerInfo& scanner, int* result);
    // Identity and the firmware version (the unattended report).
    BOOL WriteShortScannerSection(ReportFile& file, CScannerInfo& scanner, int* result);
    // Counters and rollers, then the hopper, operation-noise and LCD blocks.
    BOOL WriteCounterSection(ReportFile& file, CScannerInfo& scanner, int* result);
    // Counters and rollers only (the unattended report).
    BOOL WriteShortCounterSection(ReportFile& file, CScannerInfo& scanner, int* result);
    BOOL WriteLcdFontSection(ReportFile& file, CScannerInfo& scanner, int* result);
    BOOL WriteFirmwareRebootSection(ReportFile& file, CScannerInfo& scanner, int* result);
    // The SPD images of the scanner's memory modules (128 bytes each; the
    // back one only for the two-module models). Without a front image there
    // is nothing read to show and the section is left out.
    BOOL WriteSdramSpdSection(ReportFile& file, const CScannerInfo& scanner, const BYTE* frontSpd,
                              const BYTE* backSpd, int* result);

    // ---- The adjustment state of one scanner. Adjust value: the positions,
    // widths and lengths, the double-feed and bent-paper levels and the
    // platen positions (a failed read: 3). Platen cleaning: the mode and its
    // counts ("-" when the scanner does not give them). Sensor levels: one
    // writer per layout of the sensor-level page; a page that cannot be
    // read leaves the section out.
    BOOL WriteAdjustValueSection(ReportFile& file, CScannerInfo& scanner, int* result);
    BOOL WritePlatenCleaningSection(ReportFile& file, CScannerInfo& scanner, int* result);
    BOOL WriteSensorLevelSection(ReportFile& file, CScannerInfo& scanner, int* result);
    BOOL WriteSensorLevelSectionCode12(ReportFile& file, CScannerInfo& scanner, int* result);
    BOOL WriteSensorLevelSectionCode45(ReportFile& file, CScannerInfo& scanner, int* result);
    BOOL WriteSensorLevelSectionCode47(ReportFile& file, CScannerInfo& scanner, int* result);
    BOOL WriteSensorLevelSectionCode54(ReportFile& file, CScannerInfo& scanner, int* result);
    BOOL WriteSensorLevelSectionCode55(ReportFile& file, CScannerInfo& scanner, int* result);
    BOOL WriteSensorLevelSectionCode57(ReportFile& file, CScannerInfo& scanner, int* result);
    BOOL WriteSensorLevelSectionCode62(ReportFile& file, CScannerInfo& scanner, int* result);
    BOOL WriteSensorLevelSectionCode84(ReportFile& file, CScannerInfo& scanner, int* result);
    // The line positions of test chart A from [Debug] of Dorvik.ini (the
    // extended report, after the PC sections); FALSE when a write failed.
    BOOL WriteTestChartSection(ReportFile& file);

    // ---- Settings and status of one scanner. The panel, feed speed and
    // shading source are left out when the scanner does not give them; a
    // failed read of the sleep timers, the special flags, the scanner's or
    // the flatbed option unit's status or the test mode gives result 3.
    // Panel information (models 84 and 85 only).
    BOOL WritePanelInfoSection(ReportFile& file, CScannerInfo& scanner, int* result);
    // One line: in percent or in pages per second, by model.
    BOOL WriteFeedSpeedSection(ReportFile& file, CScannerInfo& scanner, int* result);
    BOOL WriteShadingSourceSection(ReportFile& file, CScannerInfo& scanner, int* result);
    // The sleep and power-off/standby timers, and those of a connected
    // flatbed option unit.
    BOOL WriteSleepModeSection(ReportFile& file, CScannerInfo& scanner, int* result);
    // The special-setting flags with their supported bits and the document
    // sensor adjustment; only one flag for models 37-39; nothing for the
    // other models, nor when the main window's brand kind is 3 or 6.
    BOOL WriteSpecialFunctionSection(ReportFile& file, CScannerInfo& scanner, int* result);
    BOOL WriteScannerStatusSection(ReportFile& file, CScannerInfo& scanner, int* result);
    // Only with a connected flatbed option unit.
    BOOL WriteFlatbedStatusSection(ReportFile& file, CScannerInfo& scanner, int* result);
    BOOL WriteTestModeSection(ReportFile& file, CScannerInfo& scanner, int* result);

    // ---- PC sections, in the report's order after the date block
    BOOL WriteDateSection(ReportFile& file);
    BOOL WriteCpuSection(ReportFile& file);
    BOOL WriteOsSection(ReportFile& file);
    BOOL WriteDriveSection(ReportFile& file);
    BOOL WriteMemorySection(ReportFile& file);
    // USB host controllers and devices with their drivers, then the imaging
    // devices; both only while m_bModernOs. The USB section fails only when
    // its text cannot be written; the imaging section also when the device
    // list cannot be had.
    BOOL WriteUsbDriverSection(ReportFile& file);
    BOOL WriteImagingDeviceSection(ReportFile& file);

    // ---- Related files: the software around the scanner, file by file with
    // its version, chosen by the brand kind of the main window's scanner
    // (m_pScanner; without one, the maker's own). FALSE when an entry's write
    // puts out nothing.
    BOOL WriteRelatedFilesSection(ReportFile& file);
    // One entry "Name, <file>" / "Version, <text>" for folder/sub-folder/name
    // (an empty sub-folder adds nothing). With `onlyIfPresent` a missing file
    // writes nothing and gives 1; else the write's answer.
    int WriteFileVersionEntry(ReportFile& file, const std::string& folder, const std::string& subFolder,
                              const std::string& fileName, BOOL onlyIfPresent);
    // One entry for every file in the folder whose name matches the wildcard
    // pattern ('*', '?'; letters in either case), by name. 1 when none
    // matches, else the last entry's answer; stops at the first 0.
    int WriteMatchingFileVersions(ReportFile& file, const std::string& folder, const std::string& pattern);
    int WriteMatchingFileVersionsIn(ReportFile& file, const std::string& folder, const std::string& subFolder,
                                    const std::string& pattern);
    // 1 with the folder, else 0: the program-files folder, and the install
    // locations of the OCR module and of the OCR engine.
    int GetProgramFilesFolder(std::string& folder);
    int GetOcrModuleFolder(std::string& folder);
    int GetOcrEngineFolder(std::string& folder);

    // The version text of a file: on this system only the program's own
    // file has one (its version string, 1); every other file gives the text
    // " does not exist" (with its leading blank) and 0.
    static int GetFileVersionString(const std::string& path, std::string& version);

    // A language text by string id: m_loadString, else the language file.
    std::string Text(UINT id) const;
};

// The scanner's internal error log (only the main window's own scanner gets
// it): a title and one line per record, read page by page under a device
// session. `flag` is passed as 1 and changes nothing. FALSE with result 3
// only when the scanner cannot be reserved; a scanner that does not answer
// the log's probe gets no section.
BOOL WriteInternalErrorLogSection(ReportFile& file, CScannerInfo& scanner, BOOL flag, int* result,
                                  const StringLoader& load);

// One record line of the internal error log (32 bytes), without its line end.
std::string FormatErrorLogRecord(const CScannerInfo& scanner, const BYTE* record);
