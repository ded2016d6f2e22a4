// The double-feed detector test against emulated scanners: which channels
// and frequency each model shows, the settings read at opening, a run with
// sheets passing the detector on the emulator's clock (one sheet, a double
// feed) and its levels shown per layout, the live writes of the arrows and
// the frequency, and the scanner left idle and released on every way out:
// STOP, Close, Escape, a failed write, a failed level read, the scanner
// vanishing.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "TestDialogFixture.h"
#include "device/commands/DeviceSession.h"
#include "device/model/CDoubleFeedSensor.h"
#include "dialogs/selftest/CUDlgDoubleFeedTest2.h"
#include "dialogs/selftest/TestResource.h"
#include "emulator/DeviceRuntime.h"
#include "emulator/TestPagesDoubleFeed.h"
#include "platform/ui/DialogTester.h"

namespace cu_dlg_double_feed_test2_test {
namespace {

using test_dlg::kVendorRead;
using test_dlg::kVendorWrite;
using test_dlg::kModePage;
constexpr BYTE kSettingsWritePage = 0x48;
constexpr BYTE kLevelPage = 0x49;
using test_dlg::kReserveUnit;
using test_dlg::kReleaseUnit;
constexpr BYTE kDoubleFeedTestStart = 0x89;  // mode 9, started
constexpr BYTE kDoubleFeedTestStop = 0x09;
using test_dlg::kHardwareFault;

const std::string kFrequencyError = "Double feed frequency error.";

using test_dlg::Bytes;
using test_dlg::Count;
using test_dlg::Writes;
using Dlg = CUDlgDoubleFeedTest2;

constexpr int Id(UINT id) { return static_cast<int>(id); }

// Left, LeftCenter, Center, RightCenter, Right as the dialog shows them.
constexpr std::array<int, 5> kEdits = {Id(IDC_EDIT_SENDLEVEL_LEFT), Id(IDC_EDIT_SENDLEVEL_LEFTCENTER2),
                                       Id(IDC_EDIT_SENDLEVEL_CENTER), Id(IDC_EDIT_SENDLEVEL_RIGHTCENTER2),
                                       Id(IDC_EDIT_SENDLEVEL_RIGHT)};
constexpr std::array<int, 5> kResponses = {Id(IDC_STATIC_FCISPEAK_LEFT), Id(IDC_STATIC_FCISPEAK_LEFTCENTER2),
                                           Id(IDC_STATIC_FCISPEAK_CENTER), Id(IDC_STATIC_FCISPEAK_RIGHTCENTER2),
                                           Id(IDC_STATIC_FCISPEAK_RIGHT)};

std::string Shot(const std::string& name) { return test_dlg::Shot("doublefeed", name); }

// The operation-mode bytes written, in order.
std::vector<BYTE> Modes() {
    std::vector<BYTE> modes;
    for (const Bytes& w : Writes(kModePage))
        if (!w.empty() && (w[0] & 0x3F) != 5) modes.push_back(w[0]);
    return modes;
}

// The detector settings block with send levels 40, 50, 60, 70, 80 from
// slot 1 and the frequency `code` where the model's detector keeps it: the
// one-setting detectors after their level, models 13, 28 and 29 after
// their three levels, the others nowhere.
Bytes Settings(int model, BYTE code) {
    Bytes block = {40, 50, 60, 70, 80, 0};
    const bool threeOrFive = (model >= 17 && model <= 23) || model == 13 || model == 28 || model == 29 ||
                             (model >= 39 && model <= 43) || model >= 45;
    if (!threeOrFive) block[1] = code;
    if (model == 13 || model == 28 || model == 29) block[3] = code;
    return block;
}

class DoubleFeedTest : public TestDialog {
protected:
    void TearDown() override {
        EXPECT_EQ(ScannerReserved, 0);
        EXPECT_EQ(DeviceSessionOpen, 0);
        TestDialog::TearDown();
    }
    // A scanner of `model` whose detector holds `settings` (five send
    // levels from slot 1 and the frequency code), sheets every second.
    void Open(int model, Bytes settings = {}, bool fiveChannels = false) {
        emu::ModelProfile profile = *emu::ModelProfile::FindByModelCode(model);
        profile.presetBlocks.push_back({"dfsettings", settings.empty() ? Settings(model, 0x00) : settings});
        ASSERT_NO_FATAL_FAILURE(OpenScanner(profile));
        if (fiveChannels) {
            info.DfeedNumFlag = 1;
            info.DfeedNum = 5;
        }
        scanner->WithRuntime([](emu::DeviceRuntime& r) {
            r.doubleFeedTest.sheetEveryMs = 1000;
            r.doubleFeedTest.sheetInDetectorMs = 500;
        });
    }
    INT_PTR Run(const std::function<void(Dlg&, DialogTester&)>& script) {
        sensor = CDoubleFeedSensor(&info);
        Dlg dlg;
        dlg.SetParam(1, 2, 3, 4, 5, 0xFF, &sensor);
        WireLog::Get().Clear();
        const INT_PTR result = DialogTester::RunModal(dlg, [&](DialogTester& t) {
            t.Pump();
            script(dlg, t);
        });
        EXPECT_EQ(dlg.m_bRunning, 0);
        EXPECT_EQ(dlg.m_bReserved, 0);
        if (scannerAnswers) {
            EXPECT_FALSE(scanner->ReservedBy().has_value());
        }
        EXPECT_EQ(Count(kReleaseUnit), Count(kReserveUnit));
        return result;
    }
    // Moves the scanner's clock to `ms` after the test mode's start and
    // lets the level timer tick.
    void TickAt(DialogTester& t, std::uint64_t ms) {
        std::uint64_t started = 0;
        scanner->WithRuntime([&](emu::DeviceRuntime& r) { started = r.doubleFeedTest.startedAt.value_or(0); });
        const std::uint64_t now = time->Now();
        if (started + ms > now) time->Advance(started + ms - now);
        EXPECT_TRUE(t.FireTimer(Dlg::kLevelTimerId));
    }

    CDoubleFeedSensor sensor;
    bool scannerAnswers = true;  // false once it has vanished: it keeps what it held
};

// ------------------------------------------------------------------ layout

struct LayoutCase {
    const char* name;
    int model;
    int codeShown;     // the model code the dialog is told (0: the scanner's own)
    bool fiveChannels;
    bool earlierBoard;  // model 13 without the fifth-generation board
    std::array<const char*, 5> edits;  // nullptr: hidden
    std::vector<std::string> frequencies;  // shown items; empty: hidden
};

const std::vector<std::string> kThree = {"210", "220", "230"};
const std::vector<std::string> kNine = {"200", "205", "210", "215", "220", "225", "230", "235", "240"};

const LayoutCase kLayouts[] = {
    {"m5_one_channel", 5, 0, false, false, {nullptr, nullptr, "40", nullptr, nullptr}, {}},
    {"m12_three_frequencies", 12, 0, false, false, {nullptr, nullptr, "40", nullptr, nullptr}, kThree},
    {"m13_board5_fixed_frequency", 13, 0, false, false, {nullptr, nullptr, "40", nullptr, nullptr}, {}},
    {"m13_nine_frequencies", 13, 0, false, true, {nullptr, nullptr, "40", nullptr, nullptr}, kNine},
    // Codes 19-21 show Left and Right too; told on a model 17 scanner.
    {"m19_three_channels", 17, 19, false, false, {"50", nullptr, "40", nullptr, "60"}, {}},
    {"m57_three_channels", 57, 0, false, false, {"50", nullptr, "40", nullptr, "60"}, {}},
    // Five channels: slots 1-5 hold Center, LeftCenter, RightCenter, Left, Right.
    {"m57_five_channels", 57, 0, true, false, {"70", "50", "40", "60", "80"}, {}},
};

class DoubleFeedTestLayout : public DoubleFeedTest, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(DoubleFeedTestLayout, ShowsTheModelsChannelsWithTheScannersLevels) {
    const LayoutCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(Open(c.model, {}, c.fiveChannels));
    if (c.earlierBoard) info.controlBoardVersion = 4;
    if (c.codeShown) info.modelCode = static_cast<BYTE>(c.codeShown);
    Run([&](Dlg& dlg, DialogTester& t) {
        EXPECT_EQ(t.Title(), "Double feed detector");
        for (std::size_t i = 0; i < kEdits.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(t.Visible(kEdits[i]), c.edits[i] != nullptr);
            EXPECT_EQ(t.Visible(kResponses[i]), c.edits[i] != nullptr);
            if (c.edits[i]) {
                EXPECT_EQ(t.Text(kEdits[i]), c.edits[i]);
                EXPECT_EQ(t.Text(kResponses[i]), "") << "no level before the run";
            }
        }
        EXPECT_EQ(t.Visible(Id(IDC_COMBO_FREQUENCY)), !c.frequencies.empty());
        if (!c.frequencies.empty()) {
            EXPECT_EQ(t.Items(Id(IDC_COMBO_FREQUENCY)), c.frequencies);
            // The scanner's code 0x00: 220 of three, 220 of nine.
            EXPECT_EQ(t.Items(Id(IDC_COMBO_FREQUENCY)).at(t.Selection(Id(IDC_COMBO_FREQUENCY))), "220");
        }
        EXPECT_EQ(dlg.m_bReserved, 1) << "held from the first read";
        EXPECT_TRUE(t.Enabled(Id(IDC_BUTTON_START)));
        EXPECT_FALSE(t.Enabled(Id(IDC_BUTTON_STOP)));
        EXPECT_TRUE(t.Enabled(IDCANCEL));
        EXPECT_TRUE(t.SaveScreenshot(Shot(c.name)));
        EXPECT_TRUE(t.Click(IDCANCEL));
    });
    EXPECT_TRUE(Modes().empty()) << "closing at once starts nothing";
}

INSTANTIATE_TEST_SUITE_P(Models, DoubleFeedTestLayout, ::testing::ValuesIn(kLayouts),
                         [](const auto& info) { return std::string(info.param.name); });

// --------------------------------------------------------------------- run

struct RunCase {
    const char* name;
    int model;
    bool fiveChannels;
    // Levels shown Left, LeftCenter, Center, RightCenter, Right (nullptr:
    // not shown) with nothing, one sheet and two sheets in the detector.
    std::array<const char*, 5> open, sheet, doubled;
};

// Send levels 40, 50, 60, 70, 80 in slots 1-5; a channel receives 200,
// 80 or 6 times its send level through air, one sheet or two.
const RunCase kRuns[] = {
    {"m5_one_level", 5, false, {nullptr, nullptr, "8000", nullptr, nullptr},
     {nullptr, nullptr, "3200", nullptr, nullptr}, {nullptr, nullptr, "240", nullptr, nullptr}},
    {"m57_three_levels", 57, false, {"10000", nullptr, "8000", nullptr, "12000"},
     {"4000", nullptr, "3200", nullptr, "4800"}, {"300", nullptr, "240", nullptr, "360"}},
    {"m57_five_levels", 57, true, {"14000", "10000", "8000", "12000", "16000"},
     {"5600", "4000", "3200", "4800", "6400"}, {"420", "300", "240", "360", "480"}},
    {"m22_three_levels", 22, false, {nullptr, nullptr, "8000", nullptr, nullptr},
     {nullptr, nullptr, "3200", nullptr, nullptr}, {nullptr, nullptr, "240", nullptr, nullptr}},
};

class DoubleFeedTestRun : public DoubleFeedTest, public ::testing::WithParamInterface<RunCase> {};

TEST_P(DoubleFeedTestRun, ShowsTheLevelsAsSheetsPassAndStopsIdle) {
    const RunCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(Open(c.model, {}, c.fiveChannels));
    scanner->WithRuntime([](emu::DeviceRuntime& r) { r.doubleFeedTest.doubledSheets = {2}; });
    auto expectShown = [&](DialogTester& t, const std::array<const char*, 5>& levels) {
        for (std::size_t i = 0; i < kResponses.size(); ++i)
            if (levels[i]) {
                EXPECT_EQ(t.Text(kResponses[i]), levels[i]) << "channel " << i;
            }
    };
    Run([&](Dlg& dlg, DialogTester& t) {
        EXPECT_TRUE(t.Click(Id(IDC_BUTTON_START)));
        EXPECT_EQ(dlg.m_bRunning, 1);
        EXPECT_EQ(Modes(), std::vector<BYTE>{kDoubleFeedTestStart});
        EXPECT_EQ(Writes(kSettingsWritePage).size(), 1u) << "the levels written before the start";
        EXPECT_FALSE(t.Enabled(Id(IDC_BUTTON_START)));
        EXPECT_TRUE(t.Enabled(Id(IDC_BUTTON_STOP)));
        EXPECT_FALSE(t.Enabled(IDCANCEL));
        EXPECT_FALSE(t.CloseEnabled());
        EXPECT_EQ(t.TimerInterval(Dlg::kLevelTimerId), Dlg::kLevelPeriodMs);

        TickAt(t, 250);  // before the first sheet
        expectShown(t, c.open);
        TickAt(t, 1250);  // the first sheet in the detector
        expectShown(t, c.sheet);
        TickAt(t, 2250);  // the second goes through as two
        expectShown(t, c.doubled);
        EXPECT_TRUE(t.SaveScreenshot(Shot(std::string("run_") + c.name)));
        TickAt(t, 2750);  // gone again
        expectShown(t, c.open);
        EXPECT_TRUE(t.IsTimerSet(Dlg::kLevelTimerId)) << "polled on";

        // A click posted mid-run is handled while the test goes on.
        t.Window().PostMessage(WM_COMMAND, MAKEWPARAM(IDC_BUTTON_STOP, BN_CLICKED), 0);
        t.Pump();
        EXPECT_EQ(dlg.m_bRunning, 0);
        EXPECT_EQ(Modes(), (std::vector<BYTE>{kDoubleFeedTestStart, kDoubleFeedTestStop}));
        EXPECT_FALSE(t.IsTimerSet(Dlg::kLevelTimerId));
        EXPECT_TRUE(t.Enabled(Id(IDC_BUTTON_START)));
        EXPECT_FALSE(t.Enabled(Id(IDC_BUTTON_STOP)));
        EXPECT_TRUE(t.Enabled(IDCANCEL));
        EXPECT_TRUE(t.CloseEnabled());
        EXPECT_EQ(dlg.m_bReserved, 0) << "STOP gives the scanner back";
        EXPECT_TRUE(t.Click(IDCANCEL));
    });
    bool stopped = false;
    scanner->WithRuntime([&](emu::DeviceRuntime& r) { stopped = !r.doubleFeedTest.startedAt.has_value(); });
    EXPECT_TRUE(stopped);
}

INSTANTIATE_TEST_SUITE_P(Models, DoubleFeedTestRun, ::testing::ValuesIn(kRuns),
                         [](const auto& info) { return std::string(info.param.name); });

// ------------------------------------------------------- frequency written

struct CodeCase {
    const char* name;
    int model;
    bool earlierBoard;
    const char* chosen;  // nullptr: the frequency list is hidden
    BYTE written;
    std::size_t codeByte;  // of the settings write
};

const CodeCase kCodes[] = {
    {"m5_no_frequency", 5, false, nullptr, 0x00, 1},
    {"m12_230", 12, false, "230", 0x01, 1},
    {"m13_board5_fixed", 13, false, nullptr, 0x00, 3},
    {"m13_nine_step_215", 13, true, "215", 0xFE, 3},
};

class DoubleFeedTestCode : public DoubleFeedTest, public ::testing::WithParamInterface<CodeCase> {};

TEST_P(DoubleFeedTestCode, StartWritesTheFrequencyOfTheModel) {
    const CodeCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(Open(c.model));
    if (c.earlierBoard) info.controlBoardVersion = 4;
    Run([&](Dlg&, DialogTester& t) {
        if (c.chosen) {
            EXPECT_TRUE(t.Choose(Id(IDC_COMBO_FREQUENCY), std::string(c.chosen)));
        }
        EXPECT_TRUE(t.Click(Id(IDC_BUTTON_START)));
        EXPECT_TRUE(t.Click(Id(IDC_BUTTON_STOP)));
        EXPECT_TRUE(t.Click(IDCANCEL));
    });
    const std::vector<Bytes> writes = Writes(kSettingsWritePage);
    ASSERT_FALSE(writes.empty());
    ASSERT_GT(writes[0].size(), c.codeByte);
    EXPECT_EQ(writes[0][c.codeByte], c.written);
    EXPECT_EQ(writes[0][0], 40) << "the centre level goes along";
}

INSTANTIATE_TEST_SUITE_P(Models, DoubleFeedTestCode, ::testing::ValuesIn(kCodes),
                         [](const auto& info) { return std::string(info.param.name); });

// ------------------------------------------------------- channels written

struct SlotCase {
    const char* name;
    int model;
    int codeShown;  // the model code the dialog is told (0: the scanner's own)
    bool fiveChannels;
    std::array<const char*, 5> typed;  // Left, LeftCenter, Center, RightCenter, Right; nullptr: hidden
    Bytes start;                       // the settings block START writes
    Bytes leftUp;                      // then Left one up while running; empty: no Left channel
};

// The scanner's block holds 40, 50, 60, 70, 80 from slot 1 (the models
// with fewer slots read only their first ones). Slots 1-5 are Center,
// Left, Right, LeftCenter, RightCenter, or with five channels Center,
// LeftCenter, RightCenter, Left, Right.
const SlotCase kSlots[] = {
    {"m57_five_channels", 57, 0, true, {"11", "12", "13", "14", "15"}, {13, 12, 14, 11, 15, 0},
     {13, 12, 14, 12, 15, 0}},
    {"m57_three_channels", 57, 0, false, {"11", nullptr, "13", nullptr, "15"}, {13, 11, 15, 70, 80, 0},
     {13, 12, 15, 70, 80, 0}},
    // The bytes past the levels go back as the scanner held them.
    {"m19_three_settings", 17, 19, false, {"11", nullptr, "13", nullptr, "15"}, {13, 11, 15, 70}, {13, 12, 15, 70}},
    {"m22_three_settings", 22, 0, false, {nullptr, nullptr, "13", nullptr, nullptr}, {13, 50, 60, 70, 80, 0}, {}},
    {"m5_one_setting", 5, 0, false, {nullptr, nullptr, "13", nullptr, nullptr}, {13, 0x00}, {}},
};

class DoubleFeedTestSlots : public DoubleFeedTest, public ::testing::WithParamInterface<SlotCase> {};

TEST_P(DoubleFeedTestSlots, EachChannelIsWrittenToItsSlot) {
    const SlotCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(Open(c.model, {}, c.fiveChannels));
    if (c.codeShown) info.modelCode = static_cast<BYTE>(c.codeShown);
    Run([&](Dlg&, DialogTester& t) {
        for (std::size_t i = 0; i < kEdits.size(); ++i)
            if (c.typed[i]) {
                EXPECT_TRUE(t.Type(kEdits[i], c.typed[i])) << "channel " << i;
            }
        EXPECT_TRUE(t.Click(Id(IDC_BUTTON_START)));
        EXPECT_EQ(Writes(kSettingsWritePage), std::vector<Bytes>{c.start});
        if (!c.leftUp.empty()) {
            EXPECT_TRUE(t.Spin(Id(IDC_SPIN_SENDLEVEL_LEFT), 1));
            EXPECT_EQ(Writes(kSettingsWritePage), (std::vector<Bytes>{c.start, c.leftUp}));
        }
        EXPECT_TRUE(t.Click(Id(IDC_BUTTON_STOP)));
        EXPECT_TRUE(t.Click(IDCANCEL));
    });
}

INSTANTIATE_TEST_SUITE_P(Models, DoubleFeedTestSlots, ::testing::ValuesIn(kSlots),
                         [](const auto& info) { return std::string(info.param.name); });

// While the test runs every change goes to the scanner at once: the arrows
// (250 stops at 255 however often they are pressed, each press at the top
// writing 255 again), a typed level when it loses the focus, and the
// frequency.
TEST_F(DoubleFeedTest, ChangesWhileRunningAreWrittenAtOnce) {
    ASSERT_NO_FATAL_FAILURE(Open(12, {250, 0x00, 0, 0, 0, 0}));
    Run([&](Dlg& dlg, DialogTester& t) {
        // Idle: the arrows change the dialog only.
        EXPECT_TRUE(t.Spin(Id(IDC_SPIN_SENDLEVEL_CENTER), -1));
        EXPECT_EQ(t.Text(Id(IDC_EDIT_SENDLEVEL_CENTER)), "249");
        EXPECT_TRUE(Writes(kSettingsWritePage).empty());
        EXPECT_TRUE(t.Spin(Id(IDC_SPIN_SENDLEVEL_CENTER), 1));

        EXPECT_TRUE(t.Click(Id(IDC_BUTTON_START)));
        EXPECT_TRUE(t.Spin(Id(IDC_SPIN_SENDLEVEL_CENTER), 10));
        EXPECT_EQ(t.Text(Id(IDC_EDIT_SENDLEVEL_CENTER)), "255");
        const std::vector<Bytes> writes = Writes(kSettingsWritePage);
        ASSERT_EQ(writes.size(), 11u) << "START, five steps up to the top and five presses at the top";
        for (size_t i = 6; i < writes.size(); ++i) EXPECT_EQ(writes[i], (Bytes{255, 0x00})) << i;
        EXPECT_EQ(writes[5], (Bytes{255, 0x00}));
        EXPECT_EQ(writes[4], (Bytes{254, 0x00}));

        EXPECT_TRUE(t.Type(Id(IDC_EDIT_SENDLEVEL_CENTER), "100"));
        EXPECT_TRUE(t.Focus(Id(IDC_BUTTON_STOP)));
        EXPECT_EQ(Writes(kSettingsWritePage).back(), (Bytes{100, 0x00}));

        EXPECT_TRUE(t.Choose(Id(IDC_COMBO_FREQUENCY), std::string("210")));
        EXPECT_EQ(Writes(kSettingsWritePage).back(), (Bytes{100, 0xFF}));
        EXPECT_EQ(dlg.m_bRunning, 1);
        EXPECT_TRUE(t.Click(Id(IDC_BUTTON_STOP)));
        EXPECT_TRUE(t.Click(IDCANCEL));
    });
    EXPECT_EQ(scanner->StoredBlock("dfsettings").value_or(Bytes{}).at(0), 100);
}

// ------------------------------------------------------------------ faults

struct FaultCase {
    const char* name;
    std::function<void(emu::ScannerEmulator&)> arm;  // before the first tick
    bool vanished;
};

const FaultCase kFaults[] = {
    {"level_read_fails",
     [](emu::ScannerEmulator& s) { s.Faults().CheckConditionOnPage(kVendorRead, kLevelPage, kHardwareFault, 1); },
     false},
    {"scanner_vanishes", [](emu::ScannerEmulator& s) { s.Faults().VanishAfter(0); }, true},
};

class DoubleFeedTestFault : public DoubleFeedTest, public ::testing::WithParamInterface<FaultCase> {};

// A level that cannot be read ends the test as STOP does: the stop command
// sent while the scanner answers, the timer gone, the scanner released. A
// scanner gone takes no stop: the dialog says so once, stops its timer,
// greys START and STOP and can be closed; the scanner may still run the
// test.
TEST_P(DoubleFeedTestFault, AFailedLevelReadStopsTheTest) {
    const FaultCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(Open(57));
    messages->AllowAny(IDOK);
    scannerAnswers = !c.vanished;
    Run([&](Dlg& dlg, DialogTester& t) {
        EXPECT_TRUE(t.Click(Id(IDC_BUTTON_START)));
        c.arm(*scanner);
        const std::size_t boxesBefore = messages->shown().size();
        EXPECT_TRUE(t.FireTimer(Dlg::kLevelTimerId));
        EXPECT_EQ(messages->shown().size() - boxesBefore, 1u);
        if (c.vanished) {
            EXPECT_NE(messages->shown().back().text.find("does not answer any more"), std::string::npos);
            EXPECT_FALSE(t.Enabled(Id(IDC_BUTTON_STOP)));
        }
        EXPECT_EQ(dlg.m_bRunning, 0);
        EXPECT_FALSE(t.IsTimerSet(Dlg::kLevelTimerId));
        EXPECT_EQ(t.Enabled(Id(IDC_BUTTON_START)), !c.vanished);
        EXPECT_TRUE(t.Enabled(IDCANCEL));
        EXPECT_EQ(dlg.m_bReserved, 0);
        EXPECT_TRUE(t.SaveScreenshot(Shot(std::string("fault_") + c.name)));
        EXPECT_TRUE(t.Click(IDCANCEL));
    });
    EXPECT_FALSE(messages->shown().empty()) << "the failure is reported";
    bool running = true;
    scanner->WithRuntime([&](emu::DeviceRuntime& r) { running = r.doubleFeedTest.startedAt.has_value(); });
    if (!c.vanished) {
        EXPECT_EQ(Modes(), (std::vector<BYTE>{kDoubleFeedTestStart, kDoubleFeedTestStop}));
        EXPECT_FALSE(running);
    } else {
        EXPECT_EQ(Modes(), (std::vector<BYTE>{kDoubleFeedTestStart})) << "a stop sent into nothing";
        EXPECT_TRUE(running) << "the scanner gone runs on as it was";
    }
    scanner->Faults().Clear();
}

INSTANTIATE_TEST_SUITE_P(Faults, DoubleFeedTestFault, ::testing::ValuesIn(kFaults),
                         [](const auto& info) { return std::string(info.param.name); });

// A settings write the scanner refuses at START starts nothing and gives
// the scanner back; START works again once the scanner takes it.
TEST_F(DoubleFeedTest, RefusedWriteAtStartStartsNothing) {
    ASSERT_NO_FATAL_FAILURE(Open(57));
    messages->AllowAny(IDOK);
    Run([&](Dlg& dlg, DialogTester& t) {
        scanner->Faults().CheckConditionOnPage(kVendorWrite, kSettingsWritePage, kHardwareFault, 1);
        EXPECT_TRUE(t.Click(Id(IDC_BUTTON_START)));
        EXPECT_EQ(dlg.m_bRunning, 0);
        EXPECT_EQ(dlg.m_bReserved, 0);
        EXPECT_TRUE(Modes().empty());
        EXPECT_FALSE(t.IsTimerSet(Dlg::kLevelTimerId));
        EXPECT_TRUE(t.Enabled(Id(IDC_BUTTON_START)));

        EXPECT_TRUE(t.Click(Id(IDC_BUTTON_START)));
        EXPECT_EQ(dlg.m_bRunning, 1);
        EXPECT_TRUE(t.Click(Id(IDC_BUTTON_STOP)));
        EXPECT_TRUE(t.Click(IDCANCEL));
    });
}

// A scanner that stays in use by another program: the first read cannot
// reserve it and START starts nothing.
TEST_F(DoubleFeedTest, ScannerInUseStartsNothing) {
    ASSERT_NO_FATAL_FAILURE(Open(57));
    scanner->Faults().Busy();
    messages->AllowAny(IDCANCEL);
    Run([&](Dlg& dlg, DialogTester& t) {
        EXPECT_EQ(dlg.m_bReserved, 0);
        EXPECT_TRUE(t.Click(Id(IDC_BUTTON_START)));
        EXPECT_EQ(dlg.m_bRunning, 0);
        EXPECT_TRUE(t.Click(IDCANCEL));
    });
    scanner->Faults().Clear();
    EXPECT_TRUE(Modes().empty());
}

// Escape while the test runs (Close itself is greyed) is ignored: the test
// goes on until STOP, and the dialog closes after it.
TEST_F(DoubleFeedTest, EscapeWhileRunningIsIgnoredUntilStop) {
    ASSERT_NO_FATAL_FAILURE(Open(57));
    const INT_PTR result = Run([&](Dlg& dlg, DialogTester& t) {
        EXPECT_TRUE(t.Click(Id(IDC_BUTTON_START)));
        EXPECT_FALSE(t.CloseBox()) << "the title bar's close is greyed";
        t.PressEscape();
        ASSERT_TRUE(t.IsOpen());
        EXPECT_EQ(dlg.m_bRunning, 1);
        EXPECT_EQ(Modes(), std::vector<BYTE>{kDoubleFeedTestStart});
        EXPECT_TRUE(t.Click(Id(IDC_BUTTON_STOP)));
        EXPECT_TRUE(t.Click(IDCANCEL));
    });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(Modes(), (std::vector<BYTE>{kDoubleFeedTestStart, kDoubleFeedTestStop}));
}

// A code the scanner's list lacks shows the frequency error and no item:
// START and the arrows send the scanner's code back unchanged, never an
// item's code nobody chose; a chosen item's code goes out from then on.
TEST_F(DoubleFeedTest, UnknownFrequencyCodeGoesBackUnchanged) {
    ASSERT_NO_FATAL_FAILURE(Open(12, {40, 0x05, 0, 0, 0, 0}));
    messages->Expect(kFrequencyError, IDOK);
    Run([&](Dlg& dlg, DialogTester& t) {
        EXPECT_EQ(dlg.m_nFrequency, -1);
        EXPECT_EQ(t.Selection(Id(IDC_COMBO_FREQUENCY)), -1);
        EXPECT_TRUE(t.SaveScreenshot(Shot("unknown_frequency")));
        EXPECT_TRUE(t.Click(Id(IDC_BUTTON_START)));
        EXPECT_TRUE(t.Spin(Id(IDC_SPIN_SENDLEVEL_CENTER), 1));
        EXPECT_TRUE(t.Choose(Id(IDC_COMBO_FREQUENCY), std::string("220")));
        EXPECT_TRUE(t.Click(Id(IDC_BUTTON_STOP)));
        EXPECT_TRUE(t.Click(IDCANCEL));
    });
    EXPECT_EQ(Writes(kSettingsWritePage), (std::vector<Bytes>{{40, 0x05}, {41, 0x05}, {41, 0x00}, {41, 0x00}}));
}

// The opener's code the list lacks, on a model without the frequency
// choice: no item chosen, and START and the arrows send the code byte back
// as the scanner holds it.
TEST_F(DoubleFeedTest, NoFrequencyChosenSendsNoCodeOutsideTheList) {
    ASSERT_NO_FATAL_FAILURE(Open(5, {40, 0x01, 0, 0, 0, 0}));
    sensor = CDoubleFeedSensor(&info);
    Dlg dlg;
    messages->Expect(kFrequencyError, IDOK);
    dlg.SetParam(0, 40, 0, 0, 0, 0x42, &sensor);
    EXPECT_EQ(dlg.m_nFrequency, -1);
    EXPECT_EQ(dlg.GetFrequencyCode(), 0xFF) << "the first item's code, never a look-up at -1";
    WireLog::Get().Clear();
    DialogTester::RunModal(dlg, [&](DialogTester& t) {
        t.Pump();
        EXPECT_TRUE(t.Click(Id(IDC_BUTTON_START)));
        EXPECT_TRUE(t.Spin(Id(IDC_SPIN_SENDLEVEL_CENTER), 1));
        EXPECT_TRUE(t.Click(Id(IDC_BUTTON_STOP)));
        EXPECT_TRUE(t.Click(IDCANCEL));
    });
    EXPECT_EQ(Writes(kSettingsWritePage), (std::vector<Bytes>{{40, 0x01}, {41, 0x01}}));
    EXPECT_EQ(dlg.m_bReserved, 0);
}

// ---------------------------------------------------------------- emulator

// The detector as the scanner measures it: nothing, one sheet, two sheets.
TEST(DoubleFeedTestPage, SheetsPassOnTheClock) {
    emu::DoubleFeedTestRun run;
    run.sheetEveryMs = 1000;
    run.sheetInDetectorMs = 300;
    run.doubledSheets = {3};
    const std::pair<std::uint64_t, int> at[] = {{0, 0},    {999, 0},  {1000, 1}, {1299, 1}, {1300, 0},
                                                 {2100, 1}, {3000, 2}, {3299, 2}, {3300, 0}, {4000, 1}};
    for (const auto& [ms, sheets] : at) EXPECT_EQ(run.SheetsAt(ms), sheets) << ms;
    run.sheetEveryMs = 0;
    EXPECT_EQ(run.SheetsAt(5000), 0) << "no sheets fed";
    EXPECT_EQ(emu::DoubleFeedResponse(255, 0), 51000);
    EXPECT_GT(emu::DoubleFeedResponse(40, 1), emu::DoubleFeedResponse(40, 2));
    EXPECT_LT(emu::DoubleFeedResponse(40, 1), emu::DoubleFeedResponse(40, 0));
}

}  // namespace

}  // namespace cu_dlg_double_feed_test2_test
