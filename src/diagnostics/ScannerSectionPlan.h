#pragma once
// Which sections the full report writes for one scanner, and in which
// order, by the scanner's model code. The walk over the connected scanners
// calls one section writer per entry.
#include <vector>

class CScannerInfo;

enum class ScannerSection {
    Scanner,
    PanelInfo,
    SensorLevel,            // the layout of the early models and of every unlisted code
    SensorLevelCode12,
    SensorLevelCode45,
    SensorLevelCode47,
    SensorLevelCode54,
    SensorLevelCode55,
    SensorLevelCode57,
    SensorLevelCode62,
    SensorLevelCode84,
    FeedSpeed,
    Counter,                // with the hopper, operation-noise and LCD blocks after it
    SleepMode,
    AdjustValue,
    TestMode,
    ScannerStatus,
    SdramSpd,
    SpecialFunction,
    FirmwareReboot,
    PlatenCleaning,
    LcdFont,
    ShadingSource,
    FlatbedStatus,
    InternalErrorLog,       // only for the main window's own scanner
};

// The sections of the scanner, in the report's order. `mainWindowScanner`:
// the scanner is the main window's own (first description of it), which
// alone gets its internal error log, last.
std::vector<ScannerSection> PlanScannerSections(const CScannerInfo& scanner, bool mainWindowScanner);
