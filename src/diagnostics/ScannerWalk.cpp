// The device layer's part of the report: the walks over the connected
// scanners (the full report's, which describes each scanner once with the
// sections of its model, and the short report's, which describes the one
// scanner the unattended run is about) and the main window's scanner's own
// commands.
#include <cstring>
#include <string>

#include "device/commands/ReportCommandResult.h"
#include "device/connection/ConnectionLibrary.h"
#include "device/connection/SelectedScanner.h"
#include "device/model/CScannerInfo.h"
#include "device/model/ModelTable.h"
#include "device/model/ScannerFilters.h"
#include "device/model/ScannerOpening.h"
#include "diagnostics/ScannerInfoReport.h"
#include "diagnostics/ScannerSectionPlan.h"

namespace {

struct Enumeration {
    int code = 0;
    int count = 0;
    DeviceRecord records[MAX_DEVICES] = {};
};

// The scanners, with the filters the main window's object was opened with.
void Enumerate(const ScannerInfoReport& report, Enumeration& e) {
    const int brandKind = report.m_pScanner ? report.m_pScanner->brandKind : 0;
    const int includeSpecial = report.m_pScanner ? report.m_pScanner->includeSpecial : 0;
    e.code = EnumerateScanners(&e.count, e.records, brandKind, includeSpecial, 0, 0);
    if (e.count < 0 || e.count > MAX_DEVICES) e.count = 0;
}

bool IsOptionUnit(const DeviceRecord& record) { return IsOptionUnitProduct(InquiryProductId(record.InquiryData)); }

std::string UsbIdText(const char* usbId17) { return std::string(usbId17, strnlen(usbId17, 16)); }

// Makes the main window's scanner current again after a walk.
void ReopenMainScanner(ScannerInfoReport& report) {
    CScannerInfo* main = report.m_pScanner;
    if (!main || !main->valid) return;
    if (DevOpen(&main->deviceRecord) != 0) {
        main->valid = 0;
        return;
    }
    DevStartEventThread();
    // The sense messages are those of the main window's model again.
    SenseTableModelCode = main->modelCode;
}

BOOL WriteSection(ScannerInfoReport& report, ScannerSection section, ReportFile& file, CScannerInfo& scanner,
                  int* result) {
    switch (section) {
    case ScannerSection::Scanner:
        return report.WriteScannerSection(file, scanner, result);
    case ScannerSection::Counter:
        return report.WriteCounterSection(file, scanner, result);
    case ScannerSection::SdramSpd:
        // No scanner command that reads the memory modules' SPD images is
        // known, so identification keeps none and the section stays out:
        // bytes that were never read are not printed as if they were data.
        return report.WriteSdramSpdSection(file, scanner, nullptr, nullptr, result);
    case ScannerSection::FirmwareReboot:
        return report.WriteFirmwareRebootSection(file, scanner, result);
    case ScannerSection::LcdFont:
        return report.WriteLcdFontSection(file, scanner, result);
    case ScannerSection::PanelInfo:
        return report.WritePanelInfoSection(file, scanner, result);
    case ScannerSection::FeedSpeed:
        return report.WriteFeedSpeedSection(file, scanner, result);
    case ScannerSection::SleepMode:
        return report.WriteSleepModeSection(file, scanner, result);
    case ScannerSection::TestMode:
        return report.WriteTestModeSection(file, scanner, result);
    case ScannerSection::ScannerStatus:
        return report.WriteScannerStatusSection(file, scanner, result);
    case ScannerSection::SpecialFunction:
        return report.WriteSpecialFunctionSection(file, scanner, result);
    case ScannerSection::ShadingSource:
        return report.WriteShadingSourceSection(file, scanner, result);
    case ScannerSection::FlatbedStatus:
        return report.WriteFlatbedStatusSection(file, scanner, result);
    case ScannerSection::AdjustValue:
        return report.WriteAdjustValueSection(file, scanner, result);
    case ScannerSection::PlatenCleaning:
        return report.WritePlatenCleaningSection(file, scanner, result);
    case ScannerSection::SensorLevel:
        return report.WriteSensorLevelSection(file, scanner, result);
    case ScannerSection::SensorLevelCode12:
        return report.WriteSensorLevelSectionCode12(file, scanner, result);
    case ScannerSection::SensorLevelCode45:
        return report.WriteSensorLevelSectionCode45(file, scanner, result);
    case ScannerSection::SensorLevelCode47:
        return report.WriteSensorLevelSectionCode47(file, scanner, result);
    case ScannerSection::SensorLevelCode54:
        return report.WriteSensorLevelSectionCode54(file, scanner, result);
    case ScannerSection::SensorLevelCode55:
        return report.WriteSensorLevelSectionCode55(file, scanner, result);
    case ScannerSection::SensorLevelCode57:
        return report.WriteSensorLevelSectionCode57(file, scanner, result);
    case ScannerSection::SensorLevelCode62:
        return report.WriteSensorLevelSectionCode62(file, scanner, result);
    case ScannerSection::SensorLevelCode84:
        return report.WriteSensorLevelSectionCode84(file, scanner, result);
    case ScannerSection::InternalErrorLog: {
        const StringLoader load = [&report](UINT id) { return report.Text(id); };
        return WriteInternalErrorLogSection(file, scanner, TRUE, result, load);
    }
    }
    return TRUE;
}

BOOL WalkScanners(ScannerInfoReport& report, ReportFile& file, int* result) {
    Enumeration e;
    Enumerate(report, e);
    // The enumeration opens the devices it looks at: whatever the outcome,
    // the main window's scanner is made current again.
    if (e.code != 0 || e.count == 0) {
        ReopenMainScanner(report);
        if (e.code != 0) {
            *result = REPORT_SCANNER_FAILED;
            return FALSE;
        }
        if (file.Write("<< Scanner >>\nNot Connected.\n\n")) return TRUE;
        *result = REPORT_FILE_FAILED;
        return FALSE;
    }

    const std::string mainUsbId = report.m_pScanner ? UsbIdText(report.m_pScanner->usbId) : std::string();
    CScannerInfo scanner;
    bool mainDescribed = false;
    BOOL complete = TRUE;
    for (int i = 0; i < e.count && complete; ++i) {
        const DeviceRecord& record = e.records[i];
        if (IsOptionUnit(record)) continue;
        if (DevOpen(&record) != 0) continue;
        // A device the model table does not know cannot be described.
        if (!scanner.Identify(record, FALSE)) continue;
        const bool isMain = UsbIdText(scanner.usbId) == mainUsbId;
        if (isMain && mainDescribed) continue;
        if (isMain) mainDescribed = true;
        for (ScannerSection section : PlanScannerSections(scanner, isMain)) {
            if (!WriteSection(report, section, file, scanner, result)) {
                complete = FALSE;
                break;
            }
        }
    }
    ReopenMainScanner(report);
    return complete;
}

BOOL WalkShortScanner(ScannerInfoReport& report, ReportFile& file, int* result) {
    Enumeration e;
    Enumerate(report, e);
    if (e.code != 0) {
        *result = REPORT_SCANNER_FAILED;
        return FALSE;
    }
    if (e.count == 0) {
        *result = REPORT_NO_SCANNER;
        return FALSE;
    }
    const DeviceRecord* chosen = &e.records[0];
    DeviceRecord saved{};
    if (e.count > 1 && LoadSelectedScanner(saved)) {
        for (int i = 0; i < e.count; ++i) {
            if (std::memcmp(&e.records[i], &saved, sizeof saved) == 0) {
                chosen = &e.records[i];
                break;
            }
        }
    }
    if (IsOptionUnit(*chosen)) {
        *result = REPORT_NO_SCANNER;
        return FALSE;
    }
    CScannerInfo scanner;
    if (DevOpen(chosen) != 0 || !scanner.Identify(*chosen, FALSE)) {
        *result = REPORT_SCANNER_FAILED;
        return FALSE;
    }
    if (!report.WriteShortScannerSection(file, scanner, result)) return FALSE;
    return report.WriteShortCounterSection(file, scanner, result);
}

}  // namespace

ReportScannerPart DeviceScannerPart() {
    ReportScannerPart part;
    part.enterMaintenanceMode = [](ScannerInfoReport& report) {
        if (report.m_pScanner) report.m_pScanner->EnterMaintenanceMode();
    };
    part.readUsbId = [](ScannerInfoReport& report, char* usbId17) -> BOOL {
        // Only an identified scanner is the current device to ask.
        if (!report.m_pScanner || !report.m_pScanner->valid) return FALSE;
        return report.m_pScanner->ReadUsbId(usbId17, TRUE);
    };
    part.writeScannerSections = WalkScanners;
    part.writeShortScannerSections = WalkShortScanner;
    return part;
}
