#pragma once
// The test dialogs against emulated scanners: the adjustment dialogs'
// fixture (a scanner on the model road, a clock the test moves, the
// window layer's problems failing the test, what the wire carried), with
// the pictures going to their own folder.
#include <filesystem>
#include <functional>
#include <string>

#include "AdjustDialogFixture.h"
#include "emulator/ScannerEmulator.h"
#include "emulator/ScsiTypes.h"
#include "emulator/VendorPages.h"

namespace test_dlg {

using adjust_test::Bytes;
using adjust_test::Count;
using adjust_test::Writes;

// The commands and pages the tests find on the wire.
inline constexpr BYTE kTestUnitReady = 0x00;
inline constexpr BYTE kReserveUnit = 0x16;
inline constexpr BYTE kReleaseUnit = 0x17;
inline constexpr BYTE kVendorRead = 0xE0;
inline constexpr BYTE kVendorWrite = 0xE1;
inline constexpr BYTE kStatusPage = 0x01;
inline constexpr BYTE kModePage = 0x45;
// A refusal the scanner answers a command with.
inline const emu::SenseData kHardwareFault{.key = 0x04, .asc = 0x44};

// Puts the status page's state byte at `state` (1 or 2: another program has
// the scanner; 3: becoming ready; 0: idle).
inline void SetScannerState(emu::ScannerEmulator& scanner, BYTE state) {
    emu::StatusPage page = scanner.Status();
    page.scannerState = state;
    scanner.SetStatus(page);
}

// Runs `script` in a modal `Dlg` on `info`, once its first messages are handled.
template <class Dlg>
INT_PTR RunOn(CScannerInfo& info, const std::function<void(Dlg&, DialogTester&)>& script) {
    Dlg dlg;
    dlg.m_pScanner = &info;
    return DialogTester::RunModal(dlg, [&](DialogTester& t) {
        t.Pump();
        script(dlg, t);
    });
}

// Where the picture `name` of the dialog family `family` goes.
inline std::string Shot(const std::string& family, const std::string& name) {
    const std::filesystem::path folder = TestOutputDir() / "dialogs" / "test";
    std::filesystem::create_directories(folder);
    return (folder / (family + "_" + name + ".png")).string();
}

}  // namespace test_dlg

// A test dialog on an emulated scanner (see AdjustDialog).
using TestDialog = AdjustDialog;
// The same with the runner's pauses and pumps doing nothing.
using TestRunnerDialog = AdjustRunnerDialog;

// A test dialog whose tests end, whatever way they end, with the scanner
// released and no session left open.
class ReleasingTestDialog : public TestDialog {
protected:
    void TearDown() override {
        time.reset();
        EXPECT_EQ(ScannerReserved, 0);
        EXPECT_EQ(DeviceSessionOpen, 0);
        TestDialog::TearDown();
    }
};
