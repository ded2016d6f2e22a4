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
#include "emulator/DeviceRuntime.h"
#include "device/commands/SensorReadCommands.h"
#include "foundation/WorkFolder.h"
#include "imaging/CAdjustValues.h"
#include "platform/PrivateProfile.h"
#include "platform/ui/DialogTester.h"
#include "shading/CUDlgShadingChecker_3318R.h"
#include "shading/ShadingResource.h"
#include "support/EmulatedTime.h"

namespace shading_checker3318_test {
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

// The points of a curve lying lower than both neighbours two points away by
// more than `margin` (y grows downward).
std::vector<int> Dips(const std::vector<POINT>& points, int count, LONG margin) {
    std::vector<int> dips;
    for (int k = 2; k + 2 < count; ++k) {
        const size_t i = static_cast<size_t>(k);
        if (points[i].y > std::max(points[i - 2].y, points[i + 2].y) + margin) dips.push_back(k);
    }
    return dips;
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
            // A file that cannot be written: the system's words, and the
            // focus view keeps the last file that was saved.
            fs::create_directories(saves / "folder.csv");
            messages->ExpectFile((saves / "folder.csv").string());
            messages->Expect("");
            ASSERT_TRUE(t.Click(IDC_BUTTON_SAVE));
            EXPECT_EQ(Setup("CISFocusDataFile"), (saves / "typed.csv").string());
            // Numbering goes on from the proposal, in the folder of the typed name.
            messages->ExpectFile("");
            ASSERT_TRUE(t.Click(IDC_BUTTON_SAVE));
            EXPECT_EQ(messages->fileRequests().back().fileName, "SC0002.csv");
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

// With "Shading Correction" the scanner's run must have measured the lines
// before they are read: dust on the reference at a known column shows as a
// dip at exactly its pixel, on its side only, at the resolution of the run,
// in the curves, the picture and the saved sensor-line file.
TEST_F(ShadingChecker3318, ShadingCorrectionShowsTheDustTheRunMeasured) {
    constexpr int kColumn = 1000;  // even: pixel 500 of the 300 dpi line
    constexpr double kPercent = 12;
    struct Case {
        int side;
        UINT resolutionRadio;
        int pixels;
        int dip;
    };
    const Case cases[] = {{0, IDC_RADIO_600DPI2, 5184, kColumn},
                          {1, IDC_RADIO_600DPI2, 5184, kColumn},
                          {0, IDC_RADIO_300DPI2, 2592, kColumn / 2},
                          {1, IDC_RADIO_300DPI2, 2592, kColumn / 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.side) + " " + std::to_string(c.pixels));
        scanner = OpenProfile(47, info);
        ASSERT_TRUE(scanner);
        EmulatedTime time(*scanner);
        scanner->WithRuntime(
            [&](emu::DeviceRuntime& r) { r.shadingSensor.referenceDust = {{c.side, kColumn, 1, kPercent}}; });
        const fs::path saved = Dir().path() / ("dust" + std::to_string(c.side) + std::to_string(c.pixels) + ".csv");
        CUDlgShadingChecker_3318R dlg;
        dlg.SetScanner(&info);
        DialogTester::RunModal(dlg, [&](DialogTester& t) {
            ASSERT_TRUE(t.Click(IDC_CHECK_SHADING_CORRECTION));
            ASSERT_TRUE(t.Click(c.resolutionRadio));
            ASSERT_TRUE(t.Click(IDC_BUTTON_GET));
            ASSERT_EQ(dlg.m_bPlanesRead, 1);
            // The whole run was waited for, a second a poll.
            EXPECT_GE(time.PausedMs(), 40000u);
            EXPECT_EQ(time.PausedMs(), 1000u * static_cast<unsigned>(time.Pauses()));
            ASSERT_EQ(dlg.m_nPixels, c.pixels);
            const LONG margin = t.Rect(IDC_STATIC_FOCUS_DISP).Height() * 8 / 255;
            for (const int side : {0, 1}) {
                ASSERT_TRUE(t.Click(side == 0 ? IDC_RADIO_FRONT : IDC_RADIO_BACK));
                ASSERT_EQ(dlg.GraphPointCount(), c.pixels);
                const std::vector<int> expected = side == c.side ? std::vector<int>{c.dip} : std::vector<int>{};
                for (int colour = 0; colour < 3; ++colour)
                    EXPECT_EQ(Dips(dlg.GraphPoints(colour), c.pixels, margin), expected) << side << colour;
                if (side == c.side) {
                    EXPECT_TRUE(t.SaveScreenshot((TestOutputDir() / ("shading_checker3318_dust_" +
                                                                     std::to_string(c.side) + "_" +
                                                                     std::to_string(c.pixels) + ".png"))
                                                     .string()));
                }
            }
            messages->ExpectFile(saved.string());
            ASSERT_TRUE(t.Click(IDC_BUTTON_SAVE));
            EXPECT_TRUE(t.Click(IDCANCEL));
        });
        // Row of pixel p of side s: line 3 + p on the front, 4 + N + p on the back.
        const std::vector<std::string> lines = Lines(saved);
        ASSERT_EQ(lines.size(), static_cast<size_t>(2 * c.pixels + 3));
        const size_t row = static_cast<size_t>(c.side == 0 ? 2 + c.dip : 3 + c.pixels + c.dip);
        const auto red = [&](size_t line) { return std::stoi(lines[line]); };
        EXPECT_LT(red(row), red(row - 2) - 8);
        EXPECT_LT(red(row), red(row + 2) - 8);
        EXPECT_FALSE(scanner->ReservedBy().has_value());
    }
}

// A run that fails, is never taken or never ends: the reason is shown,
// nothing is read and the view stays empty. Only a busy scanner has taken
// the run: one that idles on is given up after the start's bound, both
// after a run that finished (value 1) and on a new scanner (value 0 from
// power-on).
TEST_F(ShadingChecker3318, ShadingRunThatDoesNotFinishReadsNothing) {
    struct Case {
        const char* name;
        emu::RunEnding ending;
        const char* message;
        std::uint64_t waitedAtLeastMs;
        bool afterAFinishedRun;
    };
    const Case cases[] = {
        {"fails", emu::RunEnding(emu::RunEnd::HardwareError, std::nullopt, 0x31), "System error occurred!", 0, false},
        {"cancelled", emu::RunEnd::Cancelled, "User canceled operation.", 0, false},
        {"never taken", emu::RunEnd::NeverBusy, "did not start", 29000, true},
        {"never ends", emu::RunEnd::NeverIdle, "did not finish", 15 * 60 * 1000 - 1000, false},
        {"never taken, new scanner", emu::RunEnd::NeverBusy, "did not start", 29000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scanner = OpenProfile(47, info);
        ASSERT_TRUE(scanner);
        EmulatedTime time(*scanner);
        scanner->WithRuntime([&](emu::DeviceRuntime& r) {
            r.shadingSensor.referenceDust = {{0, 1000, 1, 12}};
            r.shadingRuns.nextEndings = {c.ending};
            if (c.afterAFinishedRun) r.shadingRuns.nextEndings.push_front(emu::RunEnding());
        });
        messages->Expect(c.message, IDOK);
        CUDlgShadingChecker_3318R dlg;
        dlg.SetScanner(&info);
        DialogTester::RunModal(dlg, [&](DialogTester& t) {
            const LONG height = t.Rect(IDC_STATIC_FOCUS_DISP).Height();
            ASSERT_TRUE(t.Click(IDC_CHECK_SHADING_CORRECTION));
            if (c.afterAFinishedRun) {
                ASSERT_TRUE(t.Click(IDC_BUTTON_GET));
                ASSERT_EQ(dlg.m_bPlanesRead, 1);
                dlg.m_bPlanesRead = 0;
                dlg.m_front.fill(0);
                dlg.DrawGraph(0);
            }
            const std::uint64_t before = time.PausedMs();
            WireLog::Get().Clear();
            ASSERT_TRUE(t.Click(IDC_BUTTON_GET));
            EXPECT_EQ(dlg.m_bPlanesRead, 0);
            EXPECT_GE(time.PausedMs() - before, c.waitedAtLeastMs);
            EXPECT_LE(time.PausedMs() - before, 15u * 60 * 1000);
            for (const WireCommand& command : WireLog::Get().Commands())
                EXPECT_FALSE(command.cdb.size() > 2 && command.cdb[0] == 0xE0 && command.cdb[2] == 0xBE);
            EXPECT_EQ(dlg.GraphPoints(0)[1000].y, height);
            EXPECT_TRUE(t.Click(IDCANCEL));
        });
        EXPECT_FALSE(scanner->ReservedBy().has_value());
    }
}

}  // namespace shading_checker3318_test
