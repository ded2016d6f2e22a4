#pragma once
// The main window's adjustment buttons against an emulated scanner of a
// model profile: the window's only scanner, its clock moved only by the
// test, and what the wire carried.
#include <memory>
#include <vector>

#include "MainWindowFixture.h"
#include "emulator/DeviceRuntime.h"
#include "support/EmulatedTime.h"

namespace adjust_window {

// Presses the window's button `id` as a click does.
inline void Click(CHarrowfeldDlg& dlg, UINT id) { dlg.SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }

// How many commands of `opcode` (and of `page`, when given) `wire` holds.
inline int Count(const std::vector<WireCommand>& wire, BYTE opcode, int page = -1) {
    int n = 0;
    for (const WireCommand& c : wire)
        n += !c.cdb.empty() && c.cdb[0] == opcode && (page < 0 || (c.cdb.size() > 2 && c.cdb[2] == page));
    return n;
}
inline int Count(BYTE opcode) { return Count(WireLog::Get().Commands(), opcode); }

}  // namespace adjust_window

class AdjustWindow : public MainWindow {
protected:
    void TearDown() override {
        time.reset();
        MainWindow::TearDown();
    }
    // Makes a new scanner of `profile` the window's only one.
    void Attach(const emu::ModelProfile& profile) {
        time.reset();
        RemoveScanners();
        scanner = AddProfile(profile, DriverOf(profile));
        ASSERT_TRUE(scanner);
        time = std::make_unique<EmulatedTime>(*scanner);
    }

    std::shared_ptr<emu::ScannerEmulator> scanner;
    std::unique_ptr<EmulatedTime> time;
};
