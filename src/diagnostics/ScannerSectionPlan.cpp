/*
 * Turns a scanner's model code into the ordered list of sections its full report gets. ChooseGroup
 * picks one row of switches for the code, and PlanScannerSections walks a fixed order, adding the
 * optional sections whose switch is on. The Scanner section comes first for every code, and the
 * internal error log, when asked for, comes last. Nothing is written here and no state is kept.
 */
#include "diagnostics/ScannerSectionPlan.h"

#include "device/model/CScannerInfo.h"
#include "device/model/ModelCodeSet.h"

namespace {

// One row of the choice by model code: the model group's own sections.
struct GroupSections {
    // The rows in ChooseGroup fill these fields by position, so a field added or moved here must
    // be changed in every row. Neighbouring bools would swap without a compile error.
    bool panelInfo;
    // Looked at only when hasSensorLevel is true; rows without a sensor level section still need
    // some value here.
    ScannerSection sensorLevel;
    bool hasSensorLevel;
    bool feedSpeed;
    bool maintenanceSections;  // sleep mode, adjust value, test mode, status, SPD
    bool shadingSource;
};

GroupSections ChooseGroup(const CScannerInfo& s) {
    using S = ScannerSection;
    const int code = s.modelCode;
    // The rows are tested in this order; the first that holds wins.
    if (ModelCodeSet{5, 6, 8, 10}.Contains(code)) return {false, S::SensorLevel, true, false, true, true};
    // Code 15 falls between the two ranges, matches no later set and so ends at the default row.
    if (ModelCodeSet{{12, 14}, {16, 23}, 28, 29}.Contains(code))
        return {false, S::SensorLevelCode12, true, true, true, true};
    if (ModelCodeSet{{25, 27}, 32}.Contains(code)) return {false, S::SensorLevelCode12, true, false, true, true};
    // The only row without the maintenance sections. Code 33 yields Scanner, FeedSpeed, Counter,
    // SpecialFunction, FirmwareReboot, PlatenCleaning, LcdFont and FlatbedStatus.
    if (ModelCodeSet{33, 34}.Contains(code)) return {false, S::SensorLevel, false, true, false, false};
    if (ModelCodeSet{{37, 43}}.Contains(code)) return {false, S::SensorLevel, false, false, true, true};
    if (ModelCodeSet{45, 46}.Contains(code)) return {false, S::SensorLevelCode45, true, true, true, true};
    if (s.IsModelCode47to53()) return {false, S::SensorLevelCode47, true, false, true, false};
    if (code == 54) return {false, S::SensorLevelCode54, true, true, true, false};
    if (ModelCodeSet{55, 56}.Contains(code)) return {false, S::SensorLevelCode55, true, true, true, false};
    if (s.IsModelCode57or59or60() || s.IsModelCode58or61())
        return {false, S::SensorLevelCode57, true, true, true, true};
    if (s.IsModelCode62to66() || s.IsModelCode67to70() || s.IsModelCode75to78() || s.IsModelCode79to83())
        return {false, S::SensorLevelCode62, true, false, true, false};
    if (s.IsModelCode71to73() || s.IsModelCode74()) return {false, S::SensorLevel, false, false, true, true};
    if (ModelCodeSet{84, 85}.Contains(code)) return {true, S::SensorLevelCode84, true, true, true, true};
    // Any code no row claimed, new or unknown ones included, still gets a usable plan: the plain
    // sensor level layout and the maintenance sections, without feed speed or shading source.
    return {false, S::SensorLevel, true, false, true, false};
}

}  // namespace

std::vector<ScannerSection> PlanScannerSections(const CScannerInfo& scanner, bool mainWindowScanner) {
    using S = ScannerSection;
    const GroupSections group = ChooseGroup(scanner);
    std::vector<S> plan{S::Scanner};
    if (group.panelInfo) plan.push_back(S::PanelInfo);
    if (group.hasSensorLevel) plan.push_back(group.sensorLevel);
    if (group.feedSpeed) plan.push_back(S::FeedSpeed);
    plan.push_back(S::Counter);
    if (group.maintenanceSections)
        plan.insert(plan.end(), {S::SleepMode, S::AdjustValue, S::TestMode, S::ScannerStatus, S::SdramSpd});
    plan.insert(plan.end(), {S::SpecialFunction, S::FirmwareReboot, S::PlatenCleaning, S::LcdFont});
    if (group.shadingSource) plan.push_back(S::ShadingSource);
    plan.push_back(S::FlatbedStatus);
    // Must stay the last push, since the log closes the scanner's part of the report.
    if (mainWindowScanner) plan.push_back(S::InternalErrorLog);
    return plan;
}
