// The sections of one scanner by model code, in the report's order.
#include <gtest/gtest.h>

#include <vector>

#include "device/model/CScannerInfo.h"
#include "diagnostics/ScannerSectionPlan.h"

namespace scanner_section_plan_test {
namespace {

using S = ScannerSection;

// Scanner, the group's sections, Counter, the maintenance sections unless
// left out, the four common ones, Shading Source where the group has it,
// Flatbed Scanner status.
std::vector<S> Expected(std::vector<S> group, bool maintenance, bool shading) {
    // The scanner's own section leads the plan in every group, so the group's sections can only
    // follow it.
    std::vector<S> plan{S::Scanner};
    plan.insert(plan.end(), group.begin(), group.end());
    plan.push_back(S::Counter);
    // The five go in together or not at all. For code 33, with maintenance and shading both false,
    // the result is Scanner, FeedSpeed, Counter, the four common sections and FlatbedStatus, eight
    // in all.
    if (maintenance) plan.insert(plan.end(), {S::SleepMode, S::AdjustValue, S::TestMode, S::ScannerStatus, S::SdramSpd});
    plan.insert(plan.end(), {S::SpecialFunction, S::FirmwareReboot, S::PlatenCleaning, S::LcdFont});
    if (shading) plan.push_back(S::ShadingSource);
    plan.push_back(S::FlatbedStatus);
    return plan;
}

}  // namespace

// Compares whole vectors, so a missing, extra or misplaced section fails the row. The second
// argument stays false here, which keeps the internal error log out of each plan.
TEST(ScannerSectionPlan, EachModelGroupGetsItsSectionsInOrder) {
    struct Row {
        std::vector<int> codes;
        std::vector<S> group;
        bool maintenance;
        bool shading;
    };
    // The last row gathers codes with no group of their own, among them 0 and 255, the ends of the
    // byte range. They still get a full plan: the plain SensorLevel section and maintenance, but
    // no shading source.
    const std::vector<Row> rows = {
        {{5, 6, 8, 10}, {S::SensorLevel}, true, true},
        {{12, 13, 14, 16, 20, 23, 28, 29}, {S::SensorLevelCode12, S::FeedSpeed}, true, true},
        {{25, 26, 27, 32}, {S::SensorLevelCode12}, true, true},
        {{33, 34}, {S::FeedSpeed}, false, false},
        {{37, 40, 43}, {}, true, true},
        {{45, 46}, {S::SensorLevelCode45, S::FeedSpeed}, true, true},
        {{47, 50, 53}, {S::SensorLevelCode47}, true, false},
        {{54}, {S::SensorLevelCode54, S::FeedSpeed}, true, false},
        {{55, 56}, {S::SensorLevelCode55, S::FeedSpeed}, true, false},
        {{57, 58, 59, 60, 61}, {S::SensorLevelCode57, S::FeedSpeed}, true, true},
        {{62, 66, 67, 70, 75, 78, 79, 83}, {S::SensorLevelCode62}, true, false},
        {{71, 73, 74}, {}, true, true},
        {{84, 85}, {S::PanelInfo, S::SensorLevelCode84, S::FeedSpeed}, true, true},
        {{0, 1, 4, 7, 9, 11, 15, 24, 30, 31, 35, 36, 44, 86, 255}, {S::SensorLevel}, true, false},
    };
    for (const Row& row : rows) {
        for (int code : row.codes) {
            SCOPED_TRACE(code);
            // A fresh scanner for each code, with nothing but the model code set, so no state
            // passes from one code to the next.
            CScannerInfo scanner;
            scanner.modelCode = static_cast<BYTE>(code);
            EXPECT_EQ(PlanScannerSections(scanner, false), Expected(row.group, row.maintenance, row.shading));
        }
    }
}

// Code 33 has the shortest plan of the table above, which lets the list be written out in full
// instead of being built by Expected.
TEST(ScannerSectionPlan, OnlyTheMainWindowsScannerEndsWithItsInternalErrorLog) {
    CScannerInfo scanner;
    scanner.modelCode = 33;
    const std::vector<S> main = PlanScannerSections(scanner, true);
    // Model codes 33 and 34: exactly these, in this order.
    EXPECT_EQ(main, (std::vector<S>{S::Scanner, S::FeedSpeed, S::Counter, S::SpecialFunction, S::FirmwareReboot,
                                    S::PlatenCleaning, S::LcdFont, S::FlatbedStatus, S::InternalErrorLog}));
    // The same scanner without the flag stops one section earlier, so the flag alone adds the log.
    EXPECT_EQ(PlanScannerSections(scanner, false).back(), S::FlatbedStatus);
}

}  // namespace scanner_section_plan_test
