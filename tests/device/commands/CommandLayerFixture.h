#pragma once
// The emulated scanner fixture with the command layer's globals reset and a
// scripted message service; the pause between session tries is recorded
// instead of slept.
#include <vector>

#include "EmulatedScannerFixture.h"
#include "device/commands/AdjustPaperProgress.h"
#include "device/commands/CmdExecute.h"
#include "device/commands/DeviceSession.h"
#include "device/commands/DeviceSessionTesting.h"
#include "device/commands/ReportCommandResult.h"
#include "support/ScriptedMessages.h"

class CommandLayer : public EmulatedScannerFixture {
protected:
    void SetUp() override {
        ResetGlobals();
        Pauses().clear();
        SetSessionPauseForTest([](DWORD ms) { Pauses().push_back(ms); });
        EmulatedScannerFixture::SetUp();
    }
    void TearDown() override {
        ResetGlobals();
        SetSessionPauseForTest(nullptr);
        EmulatedScannerFixture::TearDown();
    }
    static void ResetGlobals() {
        SimulationMode = 0;
        PollingInProgress = 0;
        ReportSilent = 0;
        SenseTableModelCode = 0;
        DeviceSessionOpen = 0;
        ScannerReserved = 0;
        CmdSense = CMD_SENSE_INFO{};
        ClearAdjustPaperProgress();
    }
    static std::vector<DWORD>& Pauses() {
        static std::vector<DWORD> pauses;
        return pauses;
    }
    // The operation codes that reached the driver since the last Clear.
    static std::vector<BYTE> Opcodes() {
        std::vector<BYTE> ops;
        for (const WireCommand& c : WireLog::Get().Commands()) ops.push_back(c.cdb.empty() ? 0xFF : c.cdb[0]);
        return ops;
    }
};
