// The double-feed detector dialog against emulated scanners: which channels
// and the frequency each model shows and lets the user change, the
// frequency codes of both tables, the arrows at the ends of the range,
// refused entries, and the automatic adjustment run through the runner
// with the scanner's new levels shown and the scanner released after it.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "AdjustDialogFixture.h"
#include "device/commands/CommandConventions.h"
#include "device/commands/DeviceSession.h"
#include "device/commands/ImageCommands.h"
#include "dialogs/adjust/AdjustResource.h"
#include "dialogs/adjust/CUDlgDoubleFeedAdjust2.h"
#include "emulator/DeviceRuntime.h"
#include "platform/ui/DialogTester.h"
#include "resources/CResIni.h"
#include "resources/StringTable.h"
#include "shading/CUDlgAutoAdjust.h"
#include "shading/ShadingResource.h"
#include "support/EmulatedTime.h"

namespace cu_dlg_double_feed_adjust2_test {
namespace {

constexpr BYTE kVendorWrite = 0xE1;
constexpr BYTE kExecutePage = 0x40;
constexpr BYTE kAdjustWritePage = 0x31;
constexpr BYTE kReserveUnit = 0x16;
constexpr BYTE kReleaseUnit = 0x17;
constexpr std::size_t kCentreByte = 10;  // of the adjustment page, models 12-32 and the later families
constexpr BYTE kMeasuredCentre = 0x6E;   // what the emulated adjustment leaves there

const std::string kFinished = "Finished Adjusting.";
const std::string kFailed = "Failed to adjust!";
const std::string kRange = "Enter an integer between 0 and 255.";
const std::string kFrequencyError = "Double feed frequency error.";

using Bytes = std::vector<BYTE>;

constexpr int Id(UINT id) { return static_cast<int>(id); }

// The level edits from left to right as the dialog shows them.
constexpr std::array<int, 5> kEdits = {Id(IDC_EDIT_SENDLEVEL_LEFT), Id(IDC_EDIT_SENDLEVEL_LEFTCENTER),
                                       Id(IDC_EDIT_SENDLEVEL_CENTER), Id(IDC_EDIT_SENDLEVEL_RIGHTCENTER),
                                       Id(IDC_EDIT_SENDLEVEL_RIGHT)};

std::string Shot(const std::string& name) { return adjust_test::Shot("doublefeed", name); }

using adjust_test::Count;

std::vector<Bytes> StartCommands() {
    std::vector<Bytes> starts;
    for (const WireCommand& c : WireLog::Get().Commands())
        if (c.cdb.size() > 2 && c.cdb[0] == kVendorWrite && c.cdb[2] == kExecutePage) starts.push_back(c.dataOut);
    return starts;
}

class DoubleFeedDialog : public AdjustRunnerDialog {
protected:
    void TearDown() override {
        time.reset();
        EXPECT_EQ(ScannerReserved, 0);
        EXPECT_EQ(DeviceSessionOpen, 0);
        AdjustRunnerDialog::TearDown();
    }

    // A new scanner of `model` whose adjustment page holds `page` (when
    // given), its runs timed by the runner's pauses.
    void Open(int model, Bytes page = {}) {
        emu::ModelProfile profile = *emu::ModelProfile::FindByModelCode(model);
        if (!page.empty()) profile.presetBlocks.push_back({"adjust", page});
        OpenScanner(profile);
    }
    // The emulated model 13 carries the fifth-generation board, whose
    // detector has no frequency choice; the earlier boards have one.
    void EarlierBoard() {
        if (info.modelCode == 13) info.controlBoardVersion = 4;
    }
    INT_PTR RunDialog(CUDlgDoubleFeedAdjust2& dlg, const std::function<void(DialogTester&)>& script) {
        dlg.m_pScanner = &info;
        WireLog::Get().Clear();
        return DialogTester::RunModal(dlg, [&](DialogTester& t) {
            t.Pump();
            script(t);
        });
    }
};

// ------------------------------------------------------------------ layout

struct LayoutCase {
    const char* name;
    int model;
    int codeShown;          // the model code the dialog is told (0: the scanner's own)
    int fiveChannels;       // the scanner reports a detector of five channels
    int changeDisable, changeEnable;
    std::array<bool, 5> visible;  // Left, LeftCenter, Center, RightCenter, Right
    std::array<bool, 5> enabled;
    std::vector<std::string> frequencies;  // items of a shown combo; empty: hidden
};

const std::vector<std::string> kThree = {"210", "220", "230"};
const std::vector<std::string> kNine = {"200", "205", "210", "215", "220", "225", "230", "235", "240"};
constexpr std::array<bool, 5> kCentreOnly = {false, false, true, false, false};
constexpr std::array<bool, 5> kThreeChannels = {true, false, true, false, true};
constexpr std::array<bool, 5> kAll = {true, true, true, true, true};
constexpr std::array<bool, 5> kNone = {false, false, false, false, false};
constexpr std::array<bool, 5> kCentreAndInner = {false, true, true, true, false};
constexpr std::array<bool, 5> kInnerOnly = {false, true, false, true, false};

const LayoutCase kLayouts[] = {
    {"m5_centre", 5, 0, 0, 0, 0, kCentreOnly, kCentreOnly, {}},
    {"m5_centre_locked", 5, 0, 0, 1, 0, kCentreOnly, kNone, {}},
    {"m12_three_frequencies", 12, 0, 0, 0, 0, kCentreOnly, kCentreOnly, kThree},
    {"m13_nine_frequencies", 13, 0, 0, 0, 0, kCentreOnly, kCentreOnly, kNine},
    // Codes 19-21 lock every channel; shown on a model 17 scanner.
    {"m19_three_channels_locked", 17, 19, 0, 1, 0, kThreeChannels, kNone, {}},
    {"m57_locked_for_development", 57, 0, 0, 0, 0, kThreeChannels, kNone, {}},
    {"m57_open_for_development", 57, 0, 0, 1, 1, kThreeChannels, kThreeChannels, {}},
    {"m57_five_channels", 57, 0, 1, 0, 1, kAll, kAll, {}},
    {"m74_locked_for_development", 74, 0, 0, 0, 0, kCentreOnly, kNone, {}},
    // The lock of codes 19-21 covers every channel, and only when asked for.
    {"m20_three_channels_locked", 17, 20, 0, 1, 0, kThreeChannels, kNone, {}},
    {"m21_three_channels_locked", 17, 21, 0, 1, 0, kThreeChannels, kNone, {}},
    {"m20_three_channels_open", 17, 20, 0, 0, 0, kThreeChannels, kThreeChannels, {}},
    // The codes beside them lock the centre channel only: the inner pair of
    // a five-channel detector stays open.
    {"m18_centre_locked", 17, 18, 1, 1, 0, kCentreAndInner, kInnerOnly, {}},
    {"m22_centre_locked", 22, 0, 1, 1, 0, kCentreAndInner, kInnerOnly, {}},
    {"m58_three_channels_locked_for_development", 58, 0, 0, 0, 0, kThreeChannels, kNone, {}},
    {"m58_three_channels_open_for_development", 58, 0, 0, 0, 1, kThreeChannels, kThreeChannels, {}},
    {"m16_three_frequencies", 12, 16, 0, 0, 0, kCentreOnly, kCentreOnly, kThree},
};

class DoubleFeedLayout : public DoubleFeedDialog, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(DoubleFeedLayout, ShowsAndLocksTheModelsChannels) {
    const LayoutCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(Open(c.model));
    EarlierBoard();
    if (c.codeShown) info.modelCode = static_cast<BYTE>(c.codeShown);
    if (c.fiveChannels) {
        info.DfeedNumFlag = 1;
        info.DfeedNum = 5;
    }
    CUDlgDoubleFeedAdjust2 dlg;
    dlg.m_nLeft = 11;
    dlg.m_nLeftCenter = 12;
    dlg.m_nCenter = 13;
    dlg.m_nRightCenter = 14;
    dlg.m_nRight = 15;
    dlg.m_nFrequency = 1;
    dlg.m_bChangeDisable = c.changeDisable;
    dlg.m_bChangeEnable = c.changeEnable;
    RunDialog(dlg, [&](DialogTester& t) {
        EXPECT_EQ(t.Title(), "Double feed detector");
        for (std::size_t i = 0; i < kEdits.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(t.Visible(kEdits[i]), c.visible[i]);
            if (c.visible[i]) {
                EXPECT_EQ(t.Enabled(kEdits[i]), c.enabled[i]);
                EXPECT_EQ(t.Enabled(kEdits[i] + 1), c.enabled[i]) << "its arrows";
                EXPECT_EQ(t.Text(kEdits[i]), std::to_string(11 + i));
            }
        }
        EXPECT_EQ(t.Visible(Id(IDC_COMBO_FREQUENCY)), !c.frequencies.empty());
        EXPECT_EQ(t.Visible(Id(IDC_STATIC_FREQUENCY_TITLE)), !c.frequencies.empty());
        if (!c.frequencies.empty()) {
            EXPECT_EQ(t.Items(Id(IDC_COMBO_FREQUENCY)), c.frequencies);
            EXPECT_EQ(t.Selection(Id(IDC_COMBO_FREQUENCY)), 1);
        }
        EXPECT_TRUE(t.Enabled(Id(IDC_BUTTON_AUTOFVADJUST)));
        EXPECT_TRUE(t.SaveScreenshot(Shot(c.name)));
        EXPECT_TRUE(t.Click(IDCANCEL));
    });
    // A dialog without the frequency hands back the first item.
    if (c.frequencies.empty()) {
        EXPECT_EQ(dlg.m_nFrequency, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Models, DoubleFeedLayout, ::testing::ValuesIn(kLayouts),
                         [](const auto& info) { return std::string(info.param.name); });

// --------------------------------------------------------------- frequency

struct FrequencyCase {
    const char* name;
    int model;
    BYTE reported;         // the code the scanner holds
    int shownIndex;        // -1: none (the error shown)
    const char* chosen;    // the item the user picks
    BYTE written;          // the code handed back
};

const FrequencyCase kFrequencies[] = {
    {"nine_step_215_to_225", 13, 0xFE, 3, "225", 0x02},
    {"nine_step_200_to_240", 13, 0xFC, 0, "240", 0x04},
    {"nine_step_unknown_code", 13, 0x05, -1, "205", 0xFD},
    {"three_step_230_to_210", 12, 0x01, 2, "210", 0xFF},
    {"three_step_220_kept", 12, 0x00, 1, "220", 0x00},
    {"three_step_unknown_code", 12, 0x02, -1, "230", 0x01},
};

class DoubleFeedFrequency : public DoubleFeedDialog, public ::testing::WithParamInterface<FrequencyCase> {};

TEST_P(DoubleFeedFrequency, ShowsTheScannersCodeAndHandsBackTheChoice) {
    const FrequencyCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(Open(c.model));
    EarlierBoard();
    CUDlgDoubleFeedAdjust2 dlg;
    dlg.m_pScanner = &info;
    if (c.shownIndex < 0) messages->Expect(kFrequencyError, IDOK);
    dlg.SetFrequencyCode(c.reported);
    EXPECT_EQ(dlg.m_nFrequency, c.shownIndex);
    const INT_PTR result = RunDialog(dlg, [&](DialogTester& t) {
        EXPECT_EQ(t.Selection(Id(IDC_COMBO_FREQUENCY)), c.shownIndex);
        if (c.shownIndex < 0) {
            // No frequency chosen: OK keeps the dialog open, and says nothing more.
            EXPECT_TRUE(t.Click(IDOK));
            EXPECT_TRUE(t.IsOpen());
            EXPECT_TRUE(t.SaveScreenshot(Shot(std::string("frequency_") + c.name)));
        }
        EXPECT_TRUE(t.Choose(Id(IDC_COMBO_FREQUENCY), std::string(c.chosen)));
        EXPECT_TRUE(t.Click(IDOK));
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(dlg.GetFrequencyCode(), c.written);
}

INSTANTIATE_TEST_SUITE_P(Codes, DoubleFeedFrequency, ::testing::ValuesIn(kFrequencies),
                         [](const auto& info) { return std::string(info.param.name); });

// Model 13 with the fifth-generation board has no frequency choice: the
// dialog hides it and hands back code 0 whatever the scanner held.
TEST_F(DoubleFeedDialog, Model13WithBoard5HasNoFrequency) {
    ASSERT_NO_FATAL_FAILURE(Open(13));
    info.controlBoardVersion = 5;
    ASSERT_TRUE(info.IsModelCode13WithBoard5());
    CUDlgDoubleFeedAdjust2 dlg;
    dlg.m_pScanner = &info;
    dlg.SetFrequencyCode(0x04);
    EXPECT_EQ(dlg.m_nFrequency, 0);
    RunDialog(dlg, [&](DialogTester& t) {
        EXPECT_FALSE(t.Visible(Id(IDC_COMBO_FREQUENCY)));
        EXPECT_TRUE(t.Click(IDOK));
    });
    EXPECT_EQ(dlg.GetFrequencyCode(), 0);
}

// ------------------------------------------------------- arrows and entries

TEST_F(DoubleFeedDialog, ArrowsStopAtTheEndsOfTheRange) {
    ASSERT_NO_FATAL_FAILURE(Open(57));
    struct Step {
        int start, steps, expected;
    };
    const Step steps[] = {{255, 1, 255}, {0, -1, 0}, {100, 3, 103}, {254, 4, 255}, {2, -5, 0}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.start);
        CUDlgDoubleFeedAdjust2 dlg;
        dlg.m_nLeft = s.start;
        dlg.m_bChangeEnable = 1;
        RunDialog(dlg, [&](DialogTester& t) {
            t.Spin(Id(IDC_SPIN_SENDLEVEL_LEFT), s.steps);
            EXPECT_EQ(t.Text(Id(IDC_EDIT_SENDLEVEL_LEFT)), std::to_string(s.expected));
            EXPECT_TRUE(t.Click(IDOK));
        });
        EXPECT_EQ(dlg.m_nLeft, s.expected);
    }
}

// A level typed by hand out of 0..255 is refused with the range message,
// once, and the dialog stays open with the entry to correct.
TEST_F(DoubleFeedDialog, OutOfRangeLevelIsRefused) {
    ASSERT_NO_FATAL_FAILURE(Open(57));
    CUDlgDoubleFeedAdjust2 dlg;
    dlg.m_nCenter = 40;
    dlg.m_bChangeEnable = 1;
    messages->Expect(kRange, IDOK);
    const INT_PTR result = RunDialog(dlg, [&](DialogTester& t) {
        EXPECT_TRUE(t.Type(Id(IDC_EDIT_SENDLEVEL_CENTER), "256"));
        EXPECT_TRUE(t.Click(IDOK));
        EXPECT_TRUE(t.IsOpen());
        EXPECT_EQ(t.Text(Id(IDC_EDIT_SENDLEVEL_CENTER)), "256");
        EXPECT_TRUE(t.SaveScreenshot(Shot("level_refused")));
        EXPECT_TRUE(t.Type(Id(IDC_EDIT_SENDLEVEL_CENTER), "255"));
        EXPECT_TRUE(t.Click(IDOK));
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(dlg.m_nCenter, 255);
    EXPECT_EQ(messages->pending(), 0u);
}

// ------------------------------------------------------ automatic adjustment

struct AutoCase {
    const char* name;
    int model;
    std::vector<std::pair<std::string, int>> boxes;  // shown before the run, with their answers
    std::vector<emu::RunEnding> runs;                // how the scanner's runs end
    bool started;
    std::string endText;
    int centreAfter;  // shown and held by the scanner
    bool frontExit;   // the paper exit selector stands at the front
};

const AutoCase kAuto[] = {
    // Codes 17-23 ask for the test paper first.
    {"m22_paper_asked", 22, {{"Portrait orientation", IDOK}}, {emu::RunEnd::Finished}, true, kFinished,
     kMeasuredCentre, false},
    {"m22_paper_refused", 22, {{"Portrait orientation", IDCANCEL}}, {}, false, "", 0x40, false},
    // Levels locked for the user, and still adjusted by the scanner.
    {"m74_locked_levels_adjusted", 74, {}, {emu::RunEnd::Finished}, true, kFinished, kMeasuredCentre, false},
    // A run that fails leaves the levels as they were.
    {"m74_run_fails", 74, {{"A paper jam has occurred.", IDOK}}, {{emu::RunEnd::HardwareError, std::nullopt, 0x11}},
     true, kFailed, 0x40, false},
    // Model 54 runs only with the paper leaving at the rear.
    {"m54_front_exit_refused", 54, {{"Front paper exit is selected.", IDOK}}, {}, false, "", 0x40, true},
    {"m54_rear_exit_runs", 54, {}, {emu::RunEnd::Finished}, true, kFinished, kMeasuredCentre, false},
};

class DoubleFeedAuto : public DoubleFeedDialog, public ::testing::WithParamInterface<AutoCase> {};

TEST_P(DoubleFeedAuto, RunsTheScannersAdjustmentAndShowsItsLevels) {
    const AutoCase& c = GetParam();
    Bytes page(24, 0);
    page[kCentreByte] = 0x40;
    ASSERT_NO_FATAL_FAILURE(Open(c.model, page));
    scanner->WithRuntime([&](emu::DeviceRuntime& r) {
        r.shadingRuns.nextEndings.assign(c.runs.begin(), c.runs.end());
        if (c.frontExit) r.keys.Release(3, 0x01);
    });
    for (const auto& [text, answer] : c.boxes) messages->Expect(text, answer);

    CUDlgDoubleFeedAdjust2 dlg;
    dlg.m_nCenter = 0x40;
    std::string endText;
    bool released = false;
    RunDialog(dlg, [&](DialogTester& t) {
        if (c.started) {
            DialogTester::OnNextModal([&](DialogTester& r) {
                ASSERT_NE(dynamic_cast<CUDlgAutoAdjust*>(&r.Window()), nullptr);
                EXPECT_EQ(dlg.m_bReserved, 1);
                EXPECT_TRUE(r.FireTimer(CUDlgAutoAdjust::kStartTimerId));
                endText = r.Text(IDC_STATIC_ADJUST);
                EXPECT_TRUE(r.SaveScreenshot(Shot(std::string("auto_runner_") + c.name)));
                EXPECT_TRUE(r.Click(IDOK));
            });
        }
        EXPECT_TRUE(t.Click(Id(IDC_BUTTON_AUTOFVADJUST)));
        EXPECT_EQ(DialogTester::PendingScripts(), 0);
        EXPECT_EQ(t.Text(Id(IDC_EDIT_SENDLEVEL_CENTER)), std::to_string(c.centreAfter));
        EXPECT_TRUE(t.SaveScreenshot(Shot(std::string("auto_") + c.name)));
        released = dlg.m_bReserved == 0 && !scanner->ReservedBy().has_value();
        // Levels the scanner stored stay there after Cancel.
        EXPECT_TRUE(t.Click(IDCANCEL));
    });
    EXPECT_EQ(endText, c.endText);
    const std::vector<Bytes> expectedStarts = c.started ? std::vector<Bytes>{{0x83, 0x00}} : std::vector<Bytes>{};
    EXPECT_EQ(StartCommands(), expectedStarts);
    EXPECT_TRUE(released) << "the runner gives the scanner back at its end";
    EXPECT_EQ(Count(kReleaseUnit), Count(kReserveUnit));
    EXPECT_EQ(Count(kVendorWrite, kAdjustWritePage), 0) << "the dialog writes no levels itself";
    const Bytes stored = scanner->StoredBlock("adjust").value_or(Bytes{});
    ASSERT_GT(stored.size(), kCentreByte);
    EXPECT_EQ(stored[kCentreByte], c.centreAfter);
}

INSTANTIATE_TEST_SUITE_P(Runs, DoubleFeedAuto, ::testing::ValuesIn(kAuto),
                         [](const auto& info) { return std::string(info.param.name); });

// A five-channel detector's new levels land in their own edits.
TEST_F(DoubleFeedDialog, FiveChannelLevelsAfterTheAdjustment) {
    ASSERT_NO_FATAL_FAILURE(Open(57, Bytes(24, 0)));
    info.DfeedNumFlag = 1;
    info.DfeedNum = 5;
    CUDlgDoubleFeedAdjust2 dlg;
    RunDialog(dlg, [&](DialogTester& t) {
        DialogTester::OnNextModal([&](DialogTester& r) {
            EXPECT_TRUE(r.FireTimer(CUDlgAutoAdjust::kStartTimerId));
            EXPECT_TRUE(r.Click(IDOK));
        });
        EXPECT_TRUE(t.Click(Id(IDC_BUTTON_AUTOFVADJUST)));
        // Page bytes 10, 13, 14, 16, 17: centre, inner left and right, outer left and right.
        const std::array<std::string, 5> expected = {"108", "106", "110", "114", "112"};
        for (std::size_t i = 0; i < kEdits.size(); ++i) EXPECT_EQ(t.Text(kEdits[i]), expected[i]) << i;
        EXPECT_TRUE(t.SaveScreenshot(Shot("auto_five_channels")));
        EXPECT_TRUE(t.Click(IDOK));
    });
    EXPECT_EQ(dlg.m_nLeft, 0x6C);
    EXPECT_EQ(dlg.m_nLeftCenter, 0x6A);
    EXPECT_EQ(dlg.m_nCenter, 0x6E);
    EXPECT_EQ(dlg.m_nRightCenter, 0x72);
    EXPECT_EQ(dlg.m_nRight, 0x70);
}

// A three-channel detector's new levels: Left from the record's second
// level, Right from its third, whichever page the model keeps them in.
TEST_F(DoubleFeedDialog, ThreeChannelLevelsAfterTheAdjustment) {
    struct Case {
        const char* name;
        int model;
        int codeShown;  // 0: the scanner's own
        std::vector<std::pair<std::string, int>> boxes;
        int detectors;  // the scanner's count of detectors, told (0: not told)
    };
    const Case cases[] = {
        // Page bytes 10, 12, 14: centre, left, right.
        {"m20", 17, 20, {{"Portrait orientation", IDOK}}, 0},
        // Page bytes 10, 13, 14, 16, 17: centre, left, right, inner left and right.
        {"m58", 58, 0, {}, 0},
        // Three detectors told are still the three-channel order.
        {"m57_three_told", 57, 0, {}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(Open(c.model, Bytes(24, 0)));
        if (c.codeShown) info.modelCode = static_cast<BYTE>(c.codeShown);
        info.DfeedNumFlag = c.detectors ? 1 : 0;
        info.DfeedNum = c.detectors;
        for (const auto& [text, answer] : c.boxes) messages->Expect(text, answer);
        CUDlgDoubleFeedAdjust2 dlg;
        dlg.m_bChangeEnable = 1;
        RunDialog(dlg, [&](DialogTester& t) {
            DialogTester::OnNextModal([&](DialogTester& r) {
                EXPECT_TRUE(r.FireTimer(CUDlgAutoAdjust::kStartTimerId));
                EXPECT_TRUE(r.Click(IDOK));
            });
            EXPECT_TRUE(t.Click(Id(IDC_BUTTON_AUTOFVADJUST)));
            EXPECT_EQ(t.Text(Id(IDC_EDIT_SENDLEVEL_LEFT)), "106");
            EXPECT_EQ(t.Text(Id(IDC_EDIT_SENDLEVEL_CENTER)), "110");
            EXPECT_EQ(t.Text(Id(IDC_EDIT_SENDLEVEL_RIGHT)), "114");
            EXPECT_TRUE(t.SaveScreenshot(Shot(std::string("auto_three_channels_") + c.name)));
            EXPECT_TRUE(t.Click(IDOK));
        });
        EXPECT_EQ(messages->pending(), 0u);
        EXPECT_EQ(dlg.m_nLeft, 0x6A);
        EXPECT_EQ(dlg.m_nCenter, 0x6E);
        EXPECT_EQ(dlg.m_nRight, 0x72);
        if (c.model != 17) {
            EXPECT_EQ(dlg.m_nLeftCenter, 0x6C);
            EXPECT_EQ(dlg.m_nRightCenter, 0x70);
        }
    }
}

}  // namespace

}  // namespace cu_dlg_double_feed_adjust2_test
