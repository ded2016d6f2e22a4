// The scanner part of the full report and the short report of one new
// scanner of each emulated model family, byte for byte against the expected
// files in golden/ (<model>_full.txt: from the first scanner title on;
// <model>_short.txt: the whole file; both with "\n" for the file's CR LF).
// HF_UPDATE_GOLDEN=1 rewrites them from what the program writes now.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "ReportRoadFixture.h"
#include "platform/sti/DriverDescriptions.h"

namespace report_golden_test {
namespace {

std::vector<int> ReportedModels() {
    std::vector<int> codes;
    // The option unit is never described; the OEM partners' products are
    // not found under the maker's brand the report runs as (its older SCSI
    // models are, under the maker's former vendor name).
    for (const emu::ModelProfile& profile : emu::ModelProfile::All())
        if (profile.modelCode != 44 && sti::IsMakersVendor(profile.vendor))
            codes.push_back(profile.modelCode);
    return codes;
}

void CompareWithGolden(const std::string& name, const std::string& actual) {
    const std::string path = std::string(HF_DIAG_GOLDEN_DIR) + "/" + name;
    if (const char* update = std::getenv("HF_UPDATE_GOLDEN"); update && *update == '1') {
        std::ofstream(path, std::ios::binary) << actual;
        return;
    }
    ASSERT_TRUE(std::filesystem::exists(path)) << path;
    EXPECT_EQ(actual, ReadBytes(path)) << "differs from " << path;
}

class ReportGolden : public ReportRoad, public testing::WithParamInterface<int> {};

}  // namespace

TEST_P(ReportGolden, FullAndShortReportOfANewScanner) {
    const int model = GetParam();
    Attach(model);
    ASSERT_TRUE(OpenMain());
    ASSERT_EQ(main.modelCode, model);

    const std::string full = Path("full.txt");
    ASSERT_TRUE(FullReport(full));
    EXPECT_TRUE(errors.empty());
    const std::string fullBytes = ReadBytes(full);
    EXPECT_EQ(fullBytes, WithCrLf(WithoutCr(fullBytes))) << "every line ends with CR LF";
    CompareWithGolden(std::to_string(model) + "_full.txt", ScannerPart(fullBytes));
    EXPECT_EQ(main.valid, 1) << "the main window's scanner is current again";

    const std::string shortPath = Path("short.txt");
    int result = -1;
    ASSERT_TRUE(report.WriteShortScannerReport(shortPath, &result));
    EXPECT_EQ(result, REPORT_WRITTEN);
    const std::string shortBytes = ReadBytes(shortPath);
    EXPECT_EQ(shortBytes, WithCrLf(WithoutCr(shortBytes)));
    CompareWithGolden(std::to_string(model) + "_short.txt", WithoutCr(shortBytes));
}

INSTANTIATE_TEST_SUITE_P(EveryFamily, ReportGolden, testing::ValuesIn(ReportedModels()),
                         [](const testing::TestParamInfo<int>& info) { return "Model" + std::to_string(info.param); });

}  // namespace report_golden_test
