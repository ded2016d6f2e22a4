// The main window's Double feed button of the Test group against emulated
// scanners: the detector test opened on the scanner's settings (the
// five-channel order of models 57, 59 and 60 included), a run started and
// stopped inside it with the settings it writes on the way, a failed first
// read that opens nothing, and the poll and the reservation on every way
// out.
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "AdjustWindowFixture.h"
#include "app/FunctionButtons.h"
#include "device/commands/DeviceSession.h"
#include "dialogs/selftest/CUDlgDoubleFeedTest2.h"
#include "dialogs/selftest/TestResource.h"
#include "emulator/DeviceRuntime.h"

namespace test_double_feed_test {
namespace {

constexpr BYTE kVendorRead = 0xE0;
constexpr BYTE kVendorWrite = 0xE1;
constexpr BYTE kSettingsReadPage = 0x47;
constexpr BYTE kModePage = 0x45;
constexpr BYTE kSettingsWritePage = 0x48;
constexpr BYTE kReserveUnit = 0x16;
constexpr BYTE kReleaseUnit = 0x17;
constexpr BYTE kTestUnitReady = 0x00;
constexpr BYTE kRequestSense = 0x03;
const emu::SenseData kHardwareFault{.key = 0x04, .asc = 0x44};

using Bytes = std::vector<BYTE>;
using adjust_window::Click;
using adjust_window::Count;

constexpr int Id(UINT id) { return static_cast<int>(id); }

std::string Shot(const std::string& name) {
    return (TestOutputDir() / ("test_doublefeed_" + name + ".png")).string();
}

class TestDoubleFeed : public AdjustWindow {
protected:
    // `layout`, when given: the capability byte of the detector's channels
    // (bit 1 the five-channel flag, bits 4-2 the channel count).
    void Attach(int model, const Bytes& settings, std::optional<BYTE> layout = std::nullopt) {
        emu::ModelProfile profile = *emu::ModelProfile::FindByModelCode(model);
        profile.presetBlocks.push_back({"dfsettings", settings});
        if (layout) profile.capabilityPage[21] = *layout;
        // A partner's product opens under the partners' lists.
        WriteDorvik(DriverOf(profile).vendorDescription.empty() ? "" : "OEM=1\n");
        AdjustWindow::Attach(profile);
    }
    // Clicks the button; `dialog` drives the dialog that opens (none
    // expected when null).
    void ClickButton(const DialogTester::Script& dialog = nullptr) {
        Run([&](CHarrowfeldDlg& dlg, DialogTester& t) {
            ASSERT_EQ(dlg.m_scanner.valid, 1);
            t.Pump();
            if (dialog) DialogTester::OnNextModal(dialog);
            if (arm) arm();
            WireLog::Get().Clear();
            // Whether the scanner held a reservation as each command went out.
            WireLog::Get().SetTamper([this](WireReply& reply) {
                sentReserved.push_back({reply.command.cdb.empty() ? BYTE{0} : reply.command.cdb[0],
                                        scanner->ReservedBy().has_value()});
            });
            Click(dlg, IDC_BUTTON_DOUBLE_FEED_DETECTOR_TEST);
            WireLog::Get().SetTamper(nullptr);
            EXPECT_EQ(DialogTester::PendingScripts(), 0);
            wire = WireLog::Get().Commands();
            pollAfter = t.IsTimerSet(kPollTimerId) ? static_cast<int>(t.TimerInterval(kPollTimerId)) : -1;
            reservedAfter = dlg.m_bReserved;
            scanner->Faults().Clear();
            Close(t);
        });
    }
    // The detector test mode's writes (mode 9 on or off), in order.
    std::vector<BYTE> TestModeWrites() const {
        std::vector<BYTE> modes;
        for (const WireCommand& c : wire)
            if (c.cdb.size() > 2 && c.cdb[0] == kVendorWrite && c.cdb[2] == kModePage && !c.dataOut.empty() &&
                (c.dataOut[0] & 0x3F) == 9)
                modes.push_back(c.dataOut[0]);
        return modes;
    }
    // The detector settings written, in order.
    std::vector<Bytes> SettingsWrites() const {
        std::vector<Bytes> writes;
        for (const WireCommand& c : wire)
            if (c.cdb.size() > 2 && c.cdb[0] == kVendorWrite && c.cdb[2] == kSettingsWritePage)
                writes.push_back(c.dataOut);
        return writes;
    }
    // `refused`: reservations the scanner refused, which hold nothing to give back.
    void ExpectLeftClean(int refused = 0) {
        EXPECT_EQ(reservedAfter, 0);
        EXPECT_FALSE(scanner->ReservedBy().has_value());
        EXPECT_EQ(Count(wire, kReleaseUnit), Count(wire, kReserveUnit) - refused);
        EXPECT_EQ(ScannerReserved, 0);
        EXPECT_EQ(pollAfter, static_cast<int>(kPollRestartAtOnceMs));
    }

    // The opcodes sent from the dialog's first RESERVE on that went out
    // while the scanner held no reservation. Reserving itself is no such
    // command: RESERVE and RELEASE, the sense of a refused command, and the
    // readiness check right before a RESERVE.
    std::vector<BYTE> SentUnreserved() const {
        std::vector<BYTE> unreserved;
        bool reserving = false;
        for (std::size_t i = 0; i < sentReserved.size(); ++i) {
            const auto& [opcode, reserved] = sentReserved[i];
            reserving = reserving || opcode == kReserveUnit;
            const bool readyCheck = opcode == kTestUnitReady && i + 1 < sentReserved.size() &&
                                    sentReserved[i + 1].first == kReserveUnit;
            if (reserving && !reserved && opcode != kReserveUnit && opcode != kReleaseUnit &&
                opcode != kRequestSense && !readyCheck)
                unreserved.push_back(opcode);
        }
        return unreserved;
    }

    std::function<void()> arm;
    std::vector<std::pair<BYTE, bool>> sentReserved;  // opcode, reserved after it
    std::vector<WireCommand> wire;
    int pollAfter = -1;
    int reservedAfter = -1;
};

struct OpenCase {
    const char* name;
    int model;
    Bytes settings;
    std::vector<std::pair<int, std::string>> shown;
    // The settings block sent to the scanner, START's first.
    std::vector<Bytes> written;
    // While the test runs: Center's arrow pressed this often (up), then the
    // frequency item chosen (nullptr: none).
    int spin = 0;
    const char* chosen = nullptr;
};

const OpenCase kOpens[] = {
    {"m12_one_channel", 12, {90, 0x01, 0, 0, 0, 0}, {{Id(IDC_EDIT_SENDLEVEL_CENTER), "90"}}, {{90, 0x01}}},
    // Slots 1-5 of the family: Center, LeftCenter, RightCenter, Left, Right.
    {"m57_five_slots", 57, {10, 20, 30, 40, 50, 0},
     {{Id(IDC_EDIT_SENDLEVEL_LEFT), "20"}, {Id(IDC_EDIT_SENDLEVEL_CENTER), "10"},
      {Id(IDC_EDIT_SENDLEVEL_RIGHT), "30"}},
     {{10, 20, 30, 40, 50, 0}}},
    // No frequency choice on model 5: START and an arrow send the code byte
    // back as the scanner holds it.
    {"m5_220_stored_spin", 5, {90, 0x00, 0, 0, 0, 0}, {{Id(IDC_EDIT_SENDLEVEL_CENTER), "90"}},
     {{90, 0x00}, {91, 0x00}}, 1},
    {"m5_230_stored_spin", 5, {90, 0x01, 0, 0, 0, 0}, {{Id(IDC_EDIT_SENDLEVEL_CENTER), "90"}},
     {{90, 0x01}, {91, 0x01}}, 1},
    // A new frequency is written with the levels, then once more as the
    // dialog's whole settings.
    {"m12_frequency_change", 12, {90, 0x01, 0, 0, 0, 0}, {{Id(IDC_EDIT_SENDLEVEL_CENTER), "90"}},
     {{90, 0x01}, {90, 0xFF}, {90, 0xFF}}, 0, "210"},
};

class TestDoubleFeedOpen : public TestDoubleFeed, public ::testing::WithParamInterface<OpenCase> {};

TEST_P(TestDoubleFeedOpen, OpensTheTestOnTheScannersSettingsAndRunsIt) {
    const OpenCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(Attach(c.model, c.settings));
    bool ran = false;
    ClickButton([&](DialogTester& d) {
        auto* test = dynamic_cast<CUDlgDoubleFeedTest2*>(&d.Window());
        ASSERT_NE(test, nullptr);
        for (const auto& [id, text] : c.shown) EXPECT_EQ(d.Text(id), text) << id;
        EXPECT_TRUE(d.Click(Id(IDC_BUTTON_START)));
        ran = test->m_bRunning == 1;
        if (c.spin) {
            EXPECT_TRUE(d.Spin(Id(IDC_SPIN_SENDLEVEL_CENTER), c.spin));
        }
        if (c.chosen) {
            EXPECT_TRUE(d.Choose(Id(IDC_COMBO_FREQUENCY), std::string(c.chosen)));
        }
        EXPECT_TRUE(d.FireTimer(CUDlgDoubleFeedTest2::kLevelTimerId));
        EXPECT_NE(d.Text(Id(IDC_STATIC_FCISPEAK_CENTER)), "");
        EXPECT_TRUE(d.SaveScreenshot(Shot(c.name)));
        EXPECT_TRUE(d.Click(Id(IDC_BUTTON_STOP)));
        EXPECT_TRUE(d.Click(IDCANCEL));
    });
    EXPECT_TRUE(ran);
    EXPECT_EQ(SettingsWrites(), c.written);
    EXPECT_EQ(TestModeWrites(), (std::vector<BYTE>{0x89, 0x09})) << "the detector test on, then off";
    ExpectLeftClean();
}

INSTANTIATE_TEST_SUITE_P(Models, TestDoubleFeedOpen, ::testing::ValuesIn(kOpens),
                         [](const auto& info) { return std::string(info.param.name); });

// START writes the page whole: the bytes beside the send levels and the
// frequency go back as the scanner held them, on every page layout. A
// frequency byte the list lacks is shown as no choice and goes back
// unchanged until the technician chooses one.
struct HeldCase {
    const char* name;
    int model;
    Bytes held;          // the scanner's block; the model's page is its start
    const char* chosen;  // the frequency item chosen before START; nullptr: none
    Bytes written;       // START's write, Center typed as 99
    bool frequencyError;
};

const HeldCase kHeld[] = {
    {"m22_three_of_six", 22, {0x20, 0x21, 0x22, 0x23, 0x24, 0x25}, nullptr, {99, 0x21, 0x22, 0x23, 0x24, 0x25}, false},
    {"m41_three_of_six", 41, {0x20, 0x21, 0x22, 0x23, 0x24, 0x25}, nullptr, {99, 0x21, 0x22, 0x23, 0x24, 0x25}, false},
    {"m17_three_of_four", 17, {0x20, 0x21, 0x22, 0x23, 0x24, 0x25}, nullptr, {99, 0x21, 0x22, 0x23}, false},
    // The fixed frequency of the fifth-generation board is byte 3.
    {"m13_flag_of_six", 13, {0x20, 0x21, 0x22, 0x00, 0x24, 0x25}, nullptr, {99, 0x21, 0x22, 0x00, 0x24, 0x25}, false},
    {"m57_five_of_six", 57, {0x20, 0x21, 0x22, 0x23, 0x24, 0x25}, nullptr, {99, 0x21, 0x22, 0x23, 0x24, 0x25}, false},
    {"m12_unlisted_frequency_kept", 12, {0x20, 0x21, 0x22, 0x23, 0x24, 0x25}, nullptr, {99, 0x21}, true},
    {"m12_unlisted_frequency_chosen", 12, {0x20, 0x21, 0x22, 0x23, 0x24, 0x25}, "230", {99, 0x01}, true},
    {"m12_listed_frequency", 12, {0x20, 0x00, 0x22, 0x23, 0x24, 0x25}, nullptr, {99, 0x00}, false},
    // No frequency choice: the code byte is nobody's to set.
    {"m5_code_kept", 5, {0x20, 0x01, 0x22, 0x23, 0x24, 0x25}, nullptr, {99, 0x01}, false},
};

class TestDoubleFeedHeld : public TestDoubleFeed, public ::testing::WithParamInterface<HeldCase> {};

TEST_P(TestDoubleFeedHeld, StartWritesBackTheBytesItDoesNotEdit) {
    const HeldCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(Attach(c.model, c.held));
    messages->AllowAny(IDOK);
    const size_t boxesBefore = messages->shown().size();
    ClickButton([&](DialogTester& d) {
        auto* test = dynamic_cast<CUDlgDoubleFeedTest2*>(&d.Window());
        ASSERT_NE(test, nullptr);
        EXPECT_EQ(d.Text(Id(IDC_EDIT_SENDLEVEL_CENTER)), "32");
        if (c.frequencyError) {
            EXPECT_EQ(d.Selection(Id(IDC_COMBO_FREQUENCY)), -1) << "no item stands for the scanner's code";
        }
        EXPECT_TRUE(d.Type(Id(IDC_EDIT_SENDLEVEL_CENTER), "99"));
        if (c.chosen) {
            EXPECT_TRUE(d.Choose(Id(IDC_COMBO_FREQUENCY), std::string(c.chosen)));
        }
        EXPECT_TRUE(d.Click(Id(IDC_BUTTON_START)));
        EXPECT_EQ(test->m_bRunning, 1);
        EXPECT_TRUE(d.SaveScreenshot(Shot(std::string("held_") + c.name)));
        EXPECT_TRUE(d.Click(Id(IDC_BUTTON_STOP)));
        EXPECT_TRUE(d.Click(IDCANCEL));
    });
    EXPECT_EQ(SettingsWrites(), std::vector<Bytes>{c.written});
    int frequencyBoxes = 0;
    for (size_t i = boxesBefore; i < messages->shown().size(); ++i)
        frequencyBoxes += messages->shown()[i].text.find("frequency error") != std::string::npos;
    EXPECT_EQ(frequencyBoxes > 0, c.frequencyError);
    ExpectLeftClean();
}

INSTANTIATE_TEST_SUITE_P(Models, TestDoubleFeedHeld, ::testing::ValuesIn(kHeld),
                         [](const auto& info) { return std::string(info.param.name); });

// The dialog cannot read the settings again as it opens (its read fails
// once, or the scanner cannot be reserved yet): it shows the main window's
// read, placed by the layout the scanner keeps them in, and START writes
// back exactly what the scanner held. Models 57, 59 and 60 are not always
// five-channel, nor five-channel scanners always of them. Either fault
// leaves the scanner unreserved (a refused command gives the reservation
// back), and the dialog knows it: START reserves again before it writes,
// and no command goes out unreserved.
enum class OpeningFault { ReadFailsOnce, FirstReservationRefused };

struct OpeningFaultCase {
    const char* name;
    int model;
    std::optional<BYTE> layout;  // the detector's capability byte; none: the model's own
    Bytes held;   // the settings block the scanner holds
    std::vector<std::pair<int, std::string>> shown;
};

constexpr BYTE kThreeOfFive = 5 << 2;             // five channels counted, no flag: the three-channel layout
constexpr BYTE kFiveChannels = 0x02 | (5 << 2);   // flag and five channels
constexpr BYTE kThreeChannels = 3 << 2;

const OpeningFaultCase kOpeningFaults[] = {
    // Slots Center, Left, Right, LeftCenter, RightCenter.
    {"m57_no_flag", 57, kThreeOfFive, {0x28, 0x32, 0x3C, 0x46, 0x50, 0x00},
     {{Id(IDC_EDIT_SENDLEVEL_LEFT), "50"}, {Id(IDC_EDIT_SENDLEVEL_CENTER), "40"},
      {Id(IDC_EDIT_SENDLEVEL_RIGHT), "60"}}},
    // Slots Center, LeftCenter, RightCenter, Left, Right.
    {"m62_five", 62, kFiveChannels, {0x28, 0x32, 0x3C, 0x46, 0x50, 0x00},
     {{Id(IDC_EDIT_SENDLEVEL_LEFTCENTER2), "50"}, {Id(IDC_EDIT_SENDLEVEL_CENTER), "40"},
      {Id(IDC_EDIT_SENDLEVEL_RIGHTCENTER2), "60"}}},
    {"m58_five", 58, kFiveChannels, {0x28, 0x32, 0x3C, 0x46, 0x50, 0x00},
     {{Id(IDC_EDIT_SENDLEVEL_LEFT), "70"}, {Id(IDC_EDIT_SENDLEVEL_LEFTCENTER2), "50"},
      {Id(IDC_EDIT_SENDLEVEL_CENTER), "40"}, {Id(IDC_EDIT_SENDLEVEL_RIGHTCENTER2), "60"},
      {Id(IDC_EDIT_SENDLEVEL_RIGHT), "80"}}},
    {"m45_three", 45, kThreeChannels, {0x28, 0x32, 0x3C, 0x00, 0x00, 0x00}, {{Id(IDC_EDIT_SENDLEVEL_CENTER), "40"}}},
    // The one-setting page of 12 and 27 and the three-setting page of 28,
    // each with a frequency code of the three-step list that is not its
    // first item; the other bytes each a value of its own.
    {"m12_one_setting", 12, std::nullopt, {0x31, 0x01, 0x53, 0x41, 0x75, 0x16}, {{Id(IDC_EDIT_SENDLEVEL_CENTER), "49"}}},
    {"m27_one_setting", 27, std::nullopt, {0x31, 0x01, 0x53, 0x41, 0x75, 0x16}, {{Id(IDC_EDIT_SENDLEVEL_CENTER), "49"}}},
    {"m28_flagged", 28, std::nullopt, {0x31, 0x21, 0x53, 0x01, 0x75, 0x16}, {{Id(IDC_EDIT_SENDLEVEL_CENTER), "49"}}},
};

class TestDoubleFeedOpeningFault
    : public TestDoubleFeed,
      public ::testing::WithParamInterface<std::tuple<OpeningFaultCase, OpeningFault>> {};

TEST_P(TestDoubleFeedOpeningFault, StartReservesAgainAndWritesBackWhatTheScannerHeld) {
    const auto& [c, fault] = GetParam();
    ASSERT_NO_FATAL_FAILURE(Attach(c.model, c.held, c.layout));
    arm = [&] {
        if (fault == OpeningFault::ReadFailsOnce)  // the main window's read goes through
            scanner->Faults().CheckConditionOnPage(kVendorRead, kSettingsReadPage, kHardwareFault, 1, 1);
        else  // the main window's read reserves nothing
            scanner->Faults().CheckConditionOn(kReserveUnit, kHardwareFault, 1);
    };
    messages->AllowAny(IDOK);
    ClickButton([&](DialogTester& d) {
        auto* test = dynamic_cast<CUDlgDoubleFeedTest2*>(&d.Window());
        ASSERT_NE(test, nullptr);
        EXPECT_EQ(Count(WireLog::Get().Commands(), kVendorRead, kSettingsReadPage),
                  fault == OpeningFault::ReadFailsOnce ? 2 : 1);
        EXPECT_FALSE(scanner->ReservedBy().has_value());
        EXPECT_EQ(test->m_bReserved, 0) << "the dialog holds no reservation the scanner gave back";
        EXPECT_EQ(ScannerReserved, 0);
        for (const auto& [id, text] : c.shown) EXPECT_EQ(d.Text(id), text) << id;
        // Stopped: nothing runs that STOP could end.
        EXPECT_TRUE(d.Enabled(Id(IDC_BUTTON_START)));
        EXPECT_FALSE(d.Enabled(Id(IDC_BUTTON_STOP)));
        EXPECT_TRUE(d.Enabled(IDCANCEL));
        EXPECT_TRUE(d.Click(Id(IDC_BUTTON_START)));
        EXPECT_EQ(test->m_bRunning, 1);
        EXPECT_EQ(test->m_bReserved, 1);
        EXPECT_TRUE(scanner->ReservedBy().has_value()) << "the test runs on a reserved scanner";
        const char* faultName = fault == OpeningFault::ReadFailsOnce ? "_read_fails" : "_reservation_refused";
        EXPECT_TRUE(d.SaveScreenshot(Shot(std::string("opening_fault_") + c.name + faultName)));
        EXPECT_TRUE(d.Click(Id(IDC_BUTTON_STOP)));
        EXPECT_TRUE(d.Click(IDCANCEL));
    });
    // The page as the scanner held it, in the model's length.
    const std::vector<Bytes> writes = SettingsWrites();
    ASSERT_EQ(writes.size(), 1u);
    ASSERT_LE(writes[0].size(), c.held.size());
    EXPECT_EQ(writes[0], Bytes(c.held.begin(), c.held.begin() + static_cast<std::ptrdiff_t>(writes[0].size())));
    EXPECT_EQ(TestModeWrites(), (std::vector<BYTE>{0x89, 0x09})) << "the detector test on, then off";
    EXPECT_EQ(Count(wire, kReserveUnit), 2) << "at opening, and again at START";
    EXPECT_EQ(SentUnreserved(), std::vector<BYTE>{}) << "opcodes sent while the scanner was not reserved";
    ExpectLeftClean(fault == OpeningFault::FirstReservationRefused ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Models, TestDoubleFeedOpeningFault,
                         ::testing::Combine(::testing::ValuesIn(kOpeningFaults),
                                            ::testing::Values(OpeningFault::ReadFailsOnce,
                                                              OpeningFault::FirstReservationRefused)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) == OpeningFault::ReadFailsOnce ? "_read_fails"
                                                                                            : "_reservation_refused");
                         });

// A level read that fails mid-run, or a test-mode-off the scanner refuses
// once, still ends the detector test at the scanner before the dialog shows
// itself stopped, and the off goes out with the scanner reserved again;
// refused twice, the dialog stays running with STOP enabled and says the
// scanner may still be running, and STOP again ends it.
TEST_F(TestDoubleFeed, TheDetectorTestEndsAtTheScannerBeforeTheDialogShowsItStopped) {
    constexpr BYTE kLevelPage = 0x49;
    enum class RunFault { LevelReadRefused, StopRefusedOnce, StopRefusedTwice };
    const struct {
        const char* name;
        int model;
        RunFault fault;
        std::vector<BYTE> modeWrites;
    } rows[] = {
        {"m12 level read refused", 12, RunFault::LevelReadRefused, {0x89, 0x09}},
        {"m12 stop refused once", 12, RunFault::StopRefusedOnce, {0x89, 0x09, 0x09}},
        {"m12 stop refused twice", 12, RunFault::StopRefusedTwice, {0x89, 0x09, 0x09, 0x09}},
        {"m57 level read refused", 57, RunFault::LevelReadRefused, {0x89, 0x09}},
        {"m57 stop refused twice", 57, RunFault::StopRefusedTwice, {0x89, 0x09, 0x09, 0x09}},
    };
    auto running = [&] {
        bool on = false;
        scanner->WithRuntime([&](emu::DeviceRuntime& r) { on = r.doubleFeedTest.startedAt.has_value(); });
        return on;
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_NO_FATAL_FAILURE(Attach(row.model, {90, 0x01, 0, 0, 0, 0}));
        sentReserved.clear();
        messages->AllowAny(IDOK);
        const size_t boxesBefore = messages->shown().size();
        const bool refusedTwice = row.fault == RunFault::StopRefusedTwice;
        ClickButton([&](DialogTester& d) {
            EXPECT_TRUE(d.Click(Id(IDC_BUTTON_START)));
            ASSERT_TRUE(running());
            EXPECT_TRUE(d.FireTimer(CUDlgDoubleFeedTest2::kLevelTimerId));
            if (row.fault == RunFault::LevelReadRefused) {
                scanner->Faults().CheckConditionOnPage(kVendorRead, kLevelPage, kHardwareFault, 1);
                EXPECT_TRUE(d.FireTimer(CUDlgDoubleFeedTest2::kLevelTimerId));
            } else {
                scanner->Faults().CheckConditionOnPage(kVendorWrite, kModePage, kHardwareFault, refusedTwice ? 2 : 1);
                EXPECT_TRUE(d.Click(Id(IDC_BUTTON_STOP)));
            }
            EXPECT_EQ(running(), refusedTwice);
            EXPECT_EQ(d.Enabled(Id(IDC_BUTTON_STOP)), refusedTwice);
            EXPECT_EQ(d.Enabled(Id(IDC_BUTTON_START)), !refusedTwice);
            EXPECT_EQ(d.Enabled(IDCANCEL), !refusedTwice);
            if (refusedTwice) {
                EXPECT_FALSE(scanner->ReservedBy().has_value());
                EXPECT_TRUE(d.SaveScreenshot(Shot(std::string("stop_refused_twice_m") + std::to_string(row.model))));
                EXPECT_TRUE(d.Click(Id(IDC_BUTTON_STOP)));
                EXPECT_FALSE(running());
            }
            EXPECT_TRUE(d.Click(IDCANCEL));
        });
        EXPECT_FALSE(running());
        EXPECT_EQ(TestModeWrites(), row.modeWrites);
        EXPECT_EQ(SentUnreserved(), std::vector<BYTE>{}) << "opcodes sent while the scanner was not reserved";
        ExpectLeftClean();
        int stillRunningBoxes = 0;
        for (size_t i = boxesBefore; i < messages->shown().size(); ++i)
            stillRunningBoxes += messages->shown()[i].text.find("may still be running") != std::string::npos;
        EXPECT_EQ(stillRunningBoxes, refusedTwice ? 1 : 0);
    }
}

// Settings that cannot be read open nothing; the poll comes back at once.
TEST_F(TestDoubleFeed, AFailedReadOpensNothing) {
    ASSERT_NO_FATAL_FAILURE(Attach(57, {10, 20, 30, 40, 50, 0}));
    arm = [&] { scanner->Faults().CheckConditionOnPage(kVendorRead, kSettingsReadPage, kHardwareFault, 1); };
    messages->AllowAny(IDOK);
    ClickButton();
    EXPECT_EQ(Count(wire, kVendorRead, kSettingsReadPage), 1);
    EXPECT_TRUE(TestModeWrites().empty());
    ExpectLeftClean();
}

}  // namespace

}  // namespace test_double_feed_test
