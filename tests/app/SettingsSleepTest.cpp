// The main window's "Sleep Mode..." and "Counter setting..." buttons
// against emulated scanners: the timers shown as the scanner holds them,
// the change confirmed with OK written and read back by the next run of the
// program on the same scanner, nothing written after a failed read or a
// Cancel, and the poll and the reservation left clean.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "AdjustWindowFixture.h"
#include "app/FunctionButtons.h"
#include "dialogs/settings/SettingsResource.h"
#include "emulator/ProfileEmulator.h"
#include "platform/sti/EmulatedDevices.h"

namespace {

using Bytes = std::vector<BYTE>;
using Wire = std::vector<WireCommand>;
using adjust_window::Click;

constexpr BYTE kVendorRead = 0xE0;
constexpr BYTE kVendorWrite = 0xE1;
constexpr BYTE kSleepReadPage = 0x9E;
constexpr BYTE kSleepWritePage = 0x9F;
const emu::SenseData kHardwareFault{.key = 0x04, .asc = 0x44};

constexpr int Id(UINT id) { return static_cast<int>(id); }

std::vector<Bytes> Writes(const Wire& wire, BYTE page) {
    std::vector<Bytes> writes;
    for (const WireCommand& c : wire)
        if (c.cdb.size() > 2 && c.cdb[0] == kVendorWrite && c.cdb[2] == page) writes.push_back(c.dataOut);
    return writes;
}

std::string Shot(const std::string& name) {
    const std::filesystem::path folder = TestOutputDir() / "dialogs" / "settings";
    std::filesystem::create_directories(folder);
    return (folder / ("window_" + name + ".png")).string();
}

class SettingsSleep : public MainWindow {
protected:
    void TearDown() override {
        device.reset();
        MainWindow::TearDown();
    }
    // The test's scanner of `model` on its own state file: the same scanner
    // (what it stored) on every power-on after the first.
    void PowerOn(int model, const std::vector<emu::PresetBlock>& blocks = {}) {
        device.reset();
        scanner.reset();
        RemoveScanners();
        emu::ModelProfile profile = *emu::ModelProfile::FindByModelCode(model);
        for (const auto& block : blocks) profile.presetBlocks.push_back(block);
        scanner = emu::MakeProfileEmulator(profile, (Dir().path() / "sleep.state").string());
        device = std::make_unique<sti::ScopedEmulatedDevice>(scanner, DriverOf(profile));
    }
    void ClickButton(UINT button, const DialogTester::Script& dialog, const std::function<void()>& arm = nullptr) {
        Run([&](CHarrowfeldDlg& dlg, DialogTester& t) {
            ASSERT_EQ(dlg.m_scanner.valid, 1);
            t.Pump();
            if (dialog) DialogTester::OnNextModal(dialog);
            if (arm) arm();
            WireLog::Get().Clear();
            Click(dlg, button);
            EXPECT_EQ(DialogTester::PendingScripts(), 0);
            wire = WireLog::Get().Commands();
            pollAfter = t.IsTimerSet(kPollTimerId) ? static_cast<int>(t.TimerInterval(kPollTimerId)) : -1;
            reservedAfter = dlg.m_bReserved;
            scanner->Faults().Clear();
            Close(t);
        });
        EXPECT_EQ(reservedAfter, 0);
        EXPECT_FALSE(scanner->ReservedBy().has_value());
    }
    Bytes Stored(const std::string& block) { return scanner->StoredBlock(block).value_or(Bytes{}); }

    std::unique_ptr<sti::ScopedEmulatedDevice> device;
    std::shared_ptr<emu::ScannerEmulator> scanner;
    Wire wire;
    int pollAfter = -2;
    int reservedAfter = -1;
};

TEST_F(SettingsSleep, TimersWrittenAndReadBackAfterARestart) {
    struct Case {
        int model;
        UINT sleepEdit;
        const char* shot;
    };
    // Sleep 30 minutes, power-off 45: shown the same with or without hours.
    const Case cases[] = {{5, IDC_EDIT_WAITINGTIME, "sleep_plain"}, {68, IDC_EDIT_WAITINGTIME_MIN, "sleep_72"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        std::filesystem::remove(Dir().path() / "sleep.state");
        PowerOn(c.model, {{"sleep", {0, 30, 0x00, 45}}});
        ClickButton(IDC_BUTTON_SETSLEEP, [&](DialogTester& t) {
            EXPECT_EQ(t.Title(), "Sleep Mode");
            EXPECT_EQ(t.Text(Id(c.sleepEdit)), "30");
            EXPECT_EQ(t.Text(Id(IDC_EDIT_WAITINGTIME_POFF)), "45");
            EXPECT_TRUE(t.SaveScreenshot(Shot(c.shot)));
            EXPECT_TRUE(t.Type(Id(c.sleepEdit), "20"));
            EXPECT_TRUE(t.Type(Id(IDC_EDIT_WAITINGTIME_POFF), "50"));
            EXPECT_TRUE(t.Click(IDOK));
        });
        EXPECT_EQ(pollAfter, static_cast<int>(kPollRestartAtOnceMs));
        const std::vector<Bytes> writes = Writes(wire, kSleepWritePage);
        ASSERT_EQ(writes.size(), 1u);
        ASSERT_GE(writes[0].size(), 2u);
        EXPECT_EQ(writes[0][1], 20);

        PowerOn(c.model);
        ClickButton(IDC_BUTTON_SETSLEEP, [&](DialogTester& t) {
            EXPECT_EQ(t.Text(Id(c.sleepEdit)), "20");
            EXPECT_EQ(t.Text(Id(IDC_EDIT_WAITINGTIME_POFF)), "50");
            EXPECT_TRUE(t.Click(IDCANCEL));
        });
        EXPECT_TRUE(Writes(wire, kSleepWritePage).empty());
    }
}

TEST_F(SettingsSleep, AFailedReadShowsNoDialogAndWritesNothing) {
    PowerOn(68, {{"sleep", {0, 30, 0x00, 45}}});
    messages->AllowAny(IDOK);
    ClickButton(IDC_BUTTON_SETSLEEP, nullptr,
                [&] { scanner->Faults().CheckConditionOnPage(kVendorRead, kSleepReadPage, kHardwareFault); });
    EXPECT_TRUE(Writes(wire, kSleepWritePage).empty());
    EXPECT_EQ(pollAfter, static_cast<int>(kPollRestartAfterRefreshMs));
    EXPECT_EQ(Stored("sleep"), (Bytes{0, 30, 0x00, 45}));
}

TEST_F(SettingsSleep, CounterSettingOpensOnTheWindowsCounters) {
    PowerOn(62);
    ClickButton(IDC_BUTTON_COUNTER_SETTING, [](DialogTester& t) {
        EXPECT_EQ(t.Title(), "Counter Setting");
        EXPECT_TRUE(t.Visible(Id(IDC_EDIT_FB)));
        EXPECT_TRUE(t.SaveScreenshot(Shot("counter_setting")));
        EXPECT_TRUE(t.Click(IDCANCEL));
    });
    EXPECT_EQ(pollAfter, static_cast<int>(kPollRestartAtOnceMs));
    // Opening and closing writes nothing.
    for (const WireCommand& c : wire) EXPECT_NE(c.cdb.empty() ? 0 : c.cdb[0], kVendorWrite);
}

}  // namespace
