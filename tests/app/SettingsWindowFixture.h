#pragma once
// The main window's settings buttons against an emulated scanner that keeps
// what it stores in a state file of the test: one run of the program per
// click, with the wire, the poll and the reservation it leaves behind.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "AdjustWindowFixture.h"
#include "emulator/ProfileEmulator.h"
#include "platform/sti/EmulatedDevices.h"

namespace settings_window {

using Bytes = std::vector<BYTE>;
using Wire = std::vector<WireCommand>;

constexpr BYTE kVendorRead = 0xE0;
constexpr BYTE kVendorWrite = 0xE1;
inline const emu::SenseData kHardwareFault{.key = 0x04, .asc = 0x44};

constexpr int Id(UINT id) { return static_cast<int>(id); }

// What the run wrote to `page`, one entry a write.
inline std::vector<Bytes> Writes(const Wire& wire, BYTE page) {
    std::vector<Bytes> writes;
    for (const WireCommand& c : wire)
        if (c.cdb.size() > 2 && c.cdb[0] == kVendorWrite && c.cdb[2] == page) writes.push_back(c.dataOut);
    return writes;
}

// The same with each write whole: its command block, then its data.
inline std::vector<Bytes> WritesWhole(const Wire& wire, BYTE page) {
    std::vector<Bytes> writes;
    for (const WireCommand& c : wire) {
        if (c.cdb.size() > 2 && c.cdb[0] == kVendorWrite && c.cdb[2] == page) {
            Bytes whole = c.cdb;
            whole.insert(whole.end(), c.dataOut.begin(), c.dataOut.end());
            writes.push_back(whole);
        }
    }
    return writes;
}

// A USB identifier as the scanner keeps it (blank-padded to 16
// characters) without the padding.
inline std::string Trimmed(std::string text) {
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

inline std::string Shot(const std::string& name) {
    const std::filesystem::path folder = TestOutputDir() / "dialogs" / "settings";
    std::filesystem::create_directories(folder);
    return (folder / ("window_" + name + ".png")).string();
}

}  // namespace settings_window

class SettingsWindow : public MainWindow {
protected:
    using Bytes = settings_window::Bytes;
    using Wire = settings_window::Wire;

    void TearDown() override {
        device.reset();
        MainWindow::TearDown();
    }
    // The test's scanner of `model` on its own state file: a new one with
    // `blocks` the first time (or after Forget), the same scanner (what it
    // stored) after.
    void PowerOn(int model, const std::vector<emu::PresetBlock>& blocks = {}) {
        PowerOn(*emu::ModelProfile::FindByModelCode(model), blocks);
    }
    // The same with a profile the test made (a model no built-in one answers as).
    void PowerOn(emu::ModelProfile profile, const std::vector<emu::PresetBlock>& blocks = {}) {
        device.reset();
        scanner.reset();
        RemoveScanners();
        for (const auto& block : blocks) profile.presetBlocks.push_back(block);
        scanner = emu::MakeProfileEmulator(profile, StatePath().string());
        device = std::make_unique<sti::ScopedEmulatedDevice>(scanner, DriverOf(profile));
    }
    // One run of the program: clicks `button` with `dialog` driving what
    // opens (none may open when null) and `arm` setting faults first;
    // `started` sets what the command line gives before the window opens.
    // The reservation must be given back whatever happened.
    void ClickButton(UINT button, const DialogTester::Script& dialog, const std::function<void()>& arm = nullptr,
                     const std::function<void(CHarrowfeldDlg&)>& started = nullptr) {
        Run(
            [&](CHarrowfeldDlg& dlg, DialogTester& t) {
                ASSERT_EQ(dlg.m_scanner.valid, 1);
                t.Pump();
                if (dialog) DialogTester::OnNextModal(dialog);
                if (arm) arm();
                WireLog::Get().Clear();
                adjust_window::Click(dlg, button);
                EXPECT_EQ(DialogTester::PendingScripts(), 0);
                wire = WireLog::Get().Commands();
                pollAfter = t.IsTimerSet(kPollTimerId) ? static_cast<int>(t.TimerInterval(kPollTimerId)) : -1;
                reservedAfter = dlg.m_bReserved;
                AfterClick(t);
                scanner->Faults().Clear();
                Close(t);
            },
            started);
        EXPECT_EQ(reservedAfter, 0);
        EXPECT_FALSE(scanner->ReservedBy().has_value());
    }
    // What a fixture reads off the window after the click, before it closes.
    virtual void AfterClick(DialogTester&) {}

    // The next PowerOn makes a new scanner.
    void Forget() {
        device.reset();
        scanner.reset();
        std::filesystem::remove(StatePath());
    }
    Bytes Stored(const std::string& block) { return scanner->StoredBlock(block).value_or(Bytes{}); }

    std::unique_ptr<sti::ScopedEmulatedDevice> device;
    std::shared_ptr<emu::ScannerEmulator> scanner;
    Wire wire;
    int pollAfter = -2;
    int reservedAfter = -1;

private:
    std::filesystem::path StatePath() { return Dir().path() / "settings.state"; }
};
