#pragma once
// The command layer over an emulated scanner (CommandLayerFixture), with the
// scan wait's pauses and message dispatch recorded instead of slept, and
// helpers to set up the scanner's powered state and read what reached the
// wire.
#include <functional>
#include <vector>

#include "CommandLayerFixture.h"
#include "device/commands/ImageCommands.h"
#include "emulator/DeviceRuntime.h"

class TransferLayer : public CommandLayer {
protected:
    void SetUp() override {
        PollPauses().clear();
        Pumps() = 0;
        SetPollPauseForTest([](DWORD ms) { PollPauses().push_back(ms); });
        SetMessagePumpForTest([] { ++Pumps(); });
        CommandLayer::SetUp();
    }
    void TearDown() override {
        SetPollPauseForTest(nullptr);
        SetMessagePumpForTest(nullptr);
        SetScanWaitClockForTest(nullptr);
        CommandLayer::TearDown();
    }

    void Runtime(const std::function<void(emu::DeviceRuntime&)>& use) { scanner->WithRuntime(use); }

    static std::vector<WireCommand> Wire() { return WireLog::Get().Commands(); }
    static void ClearWire() { WireLog::Get().Clear(); }

    static std::vector<DWORD>& PollPauses() {
        static std::vector<DWORD> pauses;
        return pauses;
    }
    static int& Pumps() {
        static int pumps = 0;
        return pumps;
    }
};

// A window of `widthInches` x `lengthInches` at `dpi`, grey 8 bits.
inline SCAN_WINDOW GreyWindow(BYTE id, WORD dpi, double widthInches, double lengthInches) {
    SCAN_WINDOW w{};
    w.WindowId = id;
    w.XResolution = dpi;
    w.YResolution = dpi;
    w.Width = static_cast<DWORD>(widthInches * 1200);
    w.Length = static_cast<DWORD>(lengthInches * 1200);
    w.ImageComposition = 2;
    w.BitsPerPixel = 8;
    return w;
}
