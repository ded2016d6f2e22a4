// The shading checker of codes 47-54 on emulated scanners: it opens empty
// at 600 dpi, Get Data shows the lines the scanner holds at the resolution
// it reports, the document edges move with the horizontal positions, the
// lines read keep their resolution whatever the radio says afterwards, and
// Save writes them as a sensor-line data file the CIS focus view can load.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ModelRoadFixture.h"
#include "device/commands/FlashCommands.h"
#include "device/commands/SensorReadCommands.h"
#include "foundation/WorkFolder.h"
#include "imaging/CAdjustValues.h"
#include "platform/PrivateProfile.h"
#include "platform/ui/DialogTester.h"
#include "shading/CUDlgShadingChecker_3318R.h"
#include "shading/ShadingResource.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> Lines(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line)) {
        EXPECT_TRUE(!line.empty() && line.back() == '\r') << "line without CR LF";
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

}  // namespace

class ShadingChecker3318 : public ModelRoad {
protected:
    void SetUp() override {
        ModelRoad::SetUp();
        fs::create_directories(Dir().path() / "documents");
        SetWorkFolderRootForTesting((Dir().path() / "documents").string());
        Dir().Write("program/Dorvik.ini", "[Debug]\n");
    }
    void TearDown() override {
        EXPECT_TRUE(DialogTester::TakeProblems().empty());
        SetWorkFolderRootForTesting("");
        ModelRoad::TearDown();
    }
    std::string Setup(const char* key) const {
        char value[512] = {};
        GetPrivateProfileStringA("Setup", key, "", value, sizeof value,
                                 (Dir().path() / "program" / "Dorvik.ini").c_str());
        return value;
    }

    CScannerInfo info;
    std::shared_ptr<emu::ScannerEmulator> scanner;
};

TEST_F(ShadingChecker3318, ShowsAndSavesTheLinesTheScannerHolds) {
    for (const int code : {47, 54}) {
        SCOPED_TRACE(code);
        scanner = OpenProfile(code, info);
        ASSERT_TRUE(scanner);
        // Horizontal positions of 2 mm: the front marks move left, the back right.
        {
            CAdjustValues adjust(&info);
            ASSERT_EQ(adjust.Read(), 1);
            adjust.values[ADJUST_VALUE_SET::FrontH] = 2.0;
            adjust.values[ADJUST_VALUE_SET::BackH] = 2.0;
            ASSERT_EQ(adjust.Write(), 1);
        }
        // What the scanner answers, asked here on its own.
        BYTE resolution = 0;
        ASSERT_EQ(GetShadingResolution(info.hostAdapterId, info.targetId, &resolution), 1);
        const int pixels = resolution ? 5184 : 2592;
        std::vector<BYTE> front(CUDlgShadingChecker_3318R::kBufferBytes);
        std::vector<BYTE> back(CUDlgShadingChecker_3318R::kBufferBytes);
        ASSERT_EQ(ReadShadingPlane(info.hostAdapterId, info.targetId, front.data(), resolution, 0), 1);
        ASSERT_EQ(ReadShadingPlane(info.hostAdapterId, info.targetId, back.data(), resolution, 1), 1);

        const fs::path saves = Dir().path() / ("lines" + std::to_string(code));
        fs::create_directories(saves);
        CUDlgShadingChecker_3318R dlg;
        dlg.SetScanner(&info);
        DialogTester::RunModal(dlg, [&](DialogTester& t) {
            const int height = t.Rect(IDC_STATIC_FOCUS_DISP).Height();
            // Opening: nothing read, 5184 points on the bottom edge, marks at 600 dpi.
            EXPECT_EQ(dlg.m_nPixels, 5184);
            EXPECT_EQ(dlg.GraphPointCount(), 5184);
            EXPECT_TRUE(t.Checked(IDC_RADIO_600DPI2));
            EXPECT_FALSE(t.Enabled(IDC_RADIO_300DPI2));
            EXPECT_EQ(t.Text(IDC_STATIC_LEVEL_100), "255");
            int left = 0;
            int right = 0;
            dlg.DocumentEdges(0, left, right);
            EXPECT_EQ(left, 2592 - 47 - 2556);  // 600 × 2 × 10 / 254 + 0.5 → 47
            EXPECT_EQ(right, 2592 - 47 + 2556);
            dlg.DocumentEdges(1, left, right);
            EXPECT_EQ(left, 2592 + 47 - 2556);
            // Before a read the radio sets the line length of the empty view.
            ASSERT_TRUE(t.Click(IDC_CHECK_SHADING_CORRECTION));
            ASSERT_TRUE(t.Click(IDC_RADIO_300DPI2));
            EXPECT_EQ(dlg.m_nPixels, 2592);
            EXPECT_EQ(t.Text(IDC_STATIC_END_DISP), "2592");
            ASSERT_TRUE(t.Click(IDC_CHECK_SHADING_CORRECTION));
            EXPECT_FALSE(t.Enabled(IDC_RADIO_600DPI2));

            ASSERT_TRUE(t.Click(IDC_BUTTON_GET));
            EXPECT_EQ(dlg.m_nPixels, pixels);
            EXPECT_EQ(t.Checked(IDC_RADIO_600DPI2), resolution != 0);
            ASSERT_EQ(dlg.GraphPointCount(), pixels);
            for (const int k : {0, 1, pixels / 2, pixels - 1}) {
                EXPECT_EQ(dlg.GraphPoints(0)[k].y, height - height * front[k] / 255) << k;
                EXPECT_EQ(dlg.GraphPoints(2)[k].y, height - height * front[2 * pixels + k] / 255) << k;
            }
            EXPECT_TRUE(t.SaveScreenshot(
                (TestOutputDir() / ("shading_checker3318_" + std::to_string(code) + ".png")).string()));
            ASSERT_TRUE(t.Click(IDC_RADIO_BACK));
            EXPECT_EQ(dlg.GraphPoints(1)[7].y, height - height * back[pixels + 7] / 255);

            // After the read the radio only chooses the next run's resolution.
            ASSERT_TRUE(t.Click(IDC_CHECK_SHADING_CORRECTION));
            ASSERT_TRUE(t.Click(resolution ? IDC_RADIO_300DPI2 : IDC_RADIO_600DPI2));
            EXPECT_EQ(dlg.m_nPixels, pixels);
            EXPECT_EQ(dlg.GraphPoints(1)[7].y, height - height * back[pixels + 7] / 255);

            // Save under a typed name: the file holds the lines read.
            messages->ExpectFile((saves / "typed.csv").string());
            ASSERT_TRUE(t.Click(IDC_BUTTON_SAVE));
            EXPECT_EQ(messages->fileRequests().back().fileName, "SC0000.csv");
            const std::vector<std::string> lines = Lines(saves / "typed.csv");
            ASSERT_EQ(lines.size(), static_cast<size_t>(2 * pixels + 3));
            EXPECT_EQ(lines[0].rfind("MODEL:", 0), 0u);
            const std::string suffix = resolution ? " 600DPI" : " 300DPI";
            EXPECT_EQ(lines[0].substr(lines[0].size() - suffix.size()), suffix);
            EXPECT_EQ(lines[1], "FRONT_DATA");
            EXPECT_EQ(lines[2], std::to_string(front[0]) + "," + std::to_string(front[pixels]) + "," +
                                    std::to_string(front[2 * pixels]));
            EXPECT_EQ(lines[static_cast<size_t>(pixels) + 2], "BACK_DATA");
            EXPECT_EQ(lines.back(), std::to_string(back[pixels - 1]) + "," + std::to_string(back[2 * pixels - 1]) +
                                        "," + std::to_string(back[3 * pixels - 1]));
            EXPECT_EQ(Setup("CISFocusDataFile"), (saves / "typed.csv").string());
            // Numbering goes on from the proposal, in the folder of the typed name.
            messages->ExpectFile("");
            ASSERT_TRUE(t.Click(IDC_BUTTON_SAVE));
            EXPECT_EQ(messages->fileRequests().back().fileName, "SC0001.csv");
            EXPECT_EQ(messages->fileRequests().back().initialFolder, saves.string() + "/");
            EXPECT_TRUE(t.Click(IDCANCEL));
        });
        EXPECT_EQ(Setup("ShadingGraphEnd"), std::to_string(pixels));
    }
}

TEST_F(ShadingChecker3318, FailedPlaneReadKeepsTheViewAndEndsTheSession) {
    scanner = OpenProfile(47, info);
    ASSERT_TRUE(scanner);
    CUDlgShadingChecker_3318R dlg;
    dlg.SetScanner(&info);
    DialogTester::RunModal(dlg, [&](DialogTester& t) {
        scanner->Faults().CheckConditionOnPage(0xE0, 0xBE, {.key = 4, .asc = 0x44}, 1);
        messages->AllowAny(IDOK);
        ASSERT_TRUE(t.Click(IDC_BUTTON_GET));
        EXPECT_EQ(dlg.m_bPlanesRead, 0);
        EXPECT_FALSE(scanner->ReservedBy().has_value());
        EXPECT_TRUE(t.Click(IDCANCEL));
    });
}
