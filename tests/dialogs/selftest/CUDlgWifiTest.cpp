// The wireless tests against emulated wireless scanners: the parameters
// each sends, the test mode switched on at START and off at STOP, Close or
// an end the scanner reports as an error (a finished burst waits for STOP),
// the receive test's packet count and the search's
// channel and signal as the scanner reports them on its clock, the end
// codes, a busy scanner, and a stop that cannot reserve the scanner.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "TestDialogFixture.h"
#include "device/commands/DeviceSession.h"
#include "dialogs/selftest/CUDlgWifiRSSI.h"
#include "dialogs/selftest/CUDlgWifiRx.h"
#include "dialogs/selftest/CUDlgWifiTx.h"
#include "dialogs/selftest/TestResource.h"
#include "dialogs/selftest/WirelessTestSteps.h"
#include "emulator/DeviceRuntime.h"
#include "foundation/ModuleDir.h"
#include "platform/PrivateProfile.h"
#include "platform/ui/DialogTester.h"

namespace cu_dlg_wifi_test {
namespace {

using test_dlg::kModePage;
constexpr BYTE kWirelessParams = 0xC8;
using test_dlg::kReserveUnit;
using test_dlg::kReleaseUnit;
using test_dlg::kVendorRead;
using test_dlg::kStatusPage;
using test_dlg::kHardwareFault;
constexpr int kStart = static_cast<int>(IDC_BUTTON_START);
constexpr int kStop = static_cast<int>(IDC_BUTTON_STOP);
constexpr int kPackets = static_cast<int>(IDC_EDIT_RECIEVEPACKET);

using test_dlg::Count;
using test_dlg::Writes;
using Bytes = std::vector<BYTE>;

std::string Shot(const std::string& name) { return test_dlg::Shot("wireless", name); }

// The operation-mode writes: {mode | 0x80 when started, parameter}.
const Bytes kTxOn{0x80 | 24, 0}, kTxOff{24, 0};
const Bytes kRxOn{0x80 | 25, 0}, kRxOff{25, 0};
const Bytes kSearchOn{0x80 | 26, 0}, kSearchOff{26, 0};

// Runs dialog D with its test started (the search starts by itself once
// the dialog is up), then `script`.
template <class D>
INT_PTR RunStarted(CScannerInfo& info, const std::function<void(DialogTester&)>& script) {
    D dlg;
    dlg.m_pScanner = &info;
    if constexpr (std::is_same_v<D, CUDlgWifiRSSI>) dlg.m_bSuppressWaitBox = TRUE;
    return DialogTester::RunModal(dlg, [&](DialogTester& t) {
        if constexpr (std::is_same_v<D, CUDlgWifiRSSI>) {
            t.Pump();  // the posted SEARCH
        } else {
            EXPECT_TRUE(t.Click(kStart));
        }
        script(t);
    });
}

class WifiDialog : public ReleasingTestDialog {
protected:
    void Open(int model = 74) {
        OpenScanner(*emu::ModelProfile::FindByModelCode(model));
        WireLog::Get().Clear();
    }
    void Ini(const char* section, const char* key, const char* value) {
        WritePrivateProfileStringA(section, key, value, (ModuleDirText(TRUE) + "Dorvik.ini").c_str());
    }
    void Script(const std::function<void(emu::WirelessTestScript&)>& change) {
        scanner->WithRuntime([&](emu::DeviceRuntime& r) { change(r.wireless); });
    }
    // Fires the status watch a second at a time while it runs; the ticks.
    int Tick(DialogTester& t, int most) {
        int ticks = 0;
        while (t.IsTimerSet(kWifiPollTimerId) && ticks < most) {
            time->Advance(1000);
            EXPECT_TRUE(t.FireTimer(kWifiPollTimerId));
            ++ticks;
        }
        return ticks;
    }
};

TEST_F(WifiDialog, TransmitterSendsTheFormsParametersAndEndsWithTheBurst) {
    struct Case {
        const char* name;
        bool engineering;
        Bytes params;
        int items;
    } cases[] = {
        {"short form", false, {11, 2, 2, 0, 0, 0, 0, 0}, 11},
        {"full form", true, {13, 5, 2, 1, 1, 0, 0, 0}, 13},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Open();
        Ini("WiFi", "Channel", "12");
        Ini("WiFi", "Rate", "5");
        Ini("WiFi", "BandWidth", "1");
        Ini("WiFi", "ShortGI", "1");
        CUDlgWifiTx dlg;
        dlg.m_pScanner = &info;
        dlg.m_bEngineering = c.engineering;
        DialogTester::RunModal(dlg, [&](DialogTester& t) {
            EXPECT_EQ(t.Title(), "Wireless (Tx)");
            EXPECT_EQ(static_cast<int>(t.Items(static_cast<int>(IDC_COMBO_CHANNEL)).size()), c.items);
            EXPECT_EQ(t.Enabled(static_cast<int>(IDC_COMBO_RATE)), c.engineering);
            EXPECT_TRUE(t.Click(kStart));
            EXPECT_EQ(Writes(kWirelessParams), std::vector<Bytes>{c.params});
            EXPECT_EQ(Writes(kModePage), std::vector<Bytes>{kTxOn});
            EXPECT_EQ(t.TimerInterval(kWifiPollTimerId), 1000u);
            EXPECT_FALSE(t.Enabled(kStart));
            EXPECT_FALSE(t.Enabled(IDCANCEL));
            EXPECT_TRUE(t.Enabled(kStop));
            if (c.engineering) {
                EXPECT_TRUE(t.SaveScreenshot(Shot("tx_running")));
            }
            // The burst lasts ten seconds on the scanner's clock; then the
            // watch ends and the test stays on until STOP.
            EXPECT_EQ(Tick(t, 30), 10);
            EXPECT_EQ(Writes(kModePage), std::vector<Bytes>{kTxOn});
            EXPECT_EQ(dlg.m_bRunning, 1);
            EXPECT_FALSE(t.Enabled(kStart));
            EXPECT_FALSE(t.Enabled(IDCANCEL));
            EXPECT_TRUE(t.Enabled(kStop));
            EXPECT_TRUE(t.Click(kStop));
            EXPECT_EQ(Writes(kModePage), (std::vector<Bytes>{kTxOn, kTxOff}));
            EXPECT_TRUE(t.Enabled(kStart));
            EXPECT_FALSE(t.Enabled(kStop));
            EXPECT_TRUE(t.Click(IDCANCEL));
        });
        EXPECT_EQ(Count(kReleaseUnit), 2);  // after the start, after the stop
    }
}

// A burst the scanner ends with a code that reports no error, or with one
// no table holds, leaves the transmit test on, silently, until STOP
// switches it off.
TEST_F(WifiDialog, AFinishedBurstWaitsForStop) {
    struct Case {
        const char* name;
        std::optional<BYTE> code;  // none: 0
    } cases[] = {
        {"code_0", std::nullopt},
        {"no_error_row", 0x0B},
        {"unknown_code", 0xEE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Open();
        if (c.code) Script([&](emu::WirelessTestScript& w) { w.nextEndCode = *c.code; });
        CUDlgWifiTx dlg;
        dlg.m_pScanner = &info;
        const INT_PTR result = DialogTester::RunModal(dlg, [&](DialogTester& t) {
            EXPECT_TRUE(t.Click(kStart));
            EXPECT_EQ(Tick(t, 30), 10);
            EXPECT_FALSE(t.IsTimerSet(kWifiPollTimerId));
            EXPECT_EQ(dlg.m_bRunning, 1);
            EXPECT_EQ(dlg.m_bReserved, 1) << "the session is kept for the stop";
            EXPECT_EQ(Writes(kModePage), std::vector<Bytes>{kTxOn});
            EXPECT_FALSE(t.Enabled(IDCANCEL));
            EXPECT_TRUE(t.Click(kStop));
            EXPECT_EQ(Writes(kModePage), (std::vector<Bytes>{kTxOn, kTxOff}));
            EXPECT_EQ(dlg.m_bRunning, 0);
            EXPECT_EQ(dlg.m_bReserved, 0);
            EXPECT_TRUE(t.Enabled(kStart));
            EXPECT_TRUE(t.Click(IDCANCEL));
        });
        EXPECT_EQ(result, IDCANCEL);
    }
}

// [Debug] Aging opens the full form as the keyword does; each choice made
// on the form goes into its own byte of the parameter block.
TEST_F(WifiDialog, TransmitterPutsEachChoiceOfTheFullFormInItsOwnByte) {
    Open();
    Ini("Debug", "Aging", "1");
    CUDlgWifiTx dlg;
    dlg.m_pScanner = &info;
    DialogTester::RunModal(dlg, [&](DialogTester& t) {
        EXPECT_EQ(static_cast<int>(t.Items(static_cast<int>(IDC_COMBO_CHANNEL)).size()), 13);
        EXPECT_TRUE(t.Choose(static_cast<int>(IDC_COMBO_CHANNEL), std::string("1")));
        EXPECT_TRUE(t.Choose(static_cast<int>(IDC_COMBO_RATE), std::string("54 Mbps")));
        EXPECT_TRUE(t.Click(static_cast<int>(IDC_RADIO_BANDWIDTH_40)));
        EXPECT_TRUE(t.Click(static_cast<int>(IDC_RADIO_SHORTGI_MODE_OFF)));
        EXPECT_TRUE(t.Click(static_cast<int>(IDC_RADIO_MODE_CONTINUOUS)));
        EXPECT_TRUE(t.Click(kStart));
        EXPECT_EQ(Writes(kWirelessParams), (std::vector<Bytes>{{1, 3, 2, 1, 0, 1, 0, 0}}));
        EXPECT_TRUE(t.Click(kStop));
        EXPECT_EQ(Writes(kModePage), (std::vector<Bytes>{kTxOn, kTxOff}));
        EXPECT_TRUE(t.Click(IDCANCEL));
    });
}

TEST_F(WifiDialog, ReceiverCountsPacketsUntilStop) {
    struct Case {
        const char* channelSetting;  // null: the default
        BYTE channel;
    } cases[] = {{nullptr, 7}, {"0", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.channel);
        Open(77);
        if (c.channelSetting) Ini("WiFiRx", "Channel", c.channelSetting);
        Ini("WiFiRx", "Antenna", "2");
        Script([](emu::WirelessTestScript& w) { w.packetsPerSecond = 150; });
        CUDlgWifiRx dlg;
        dlg.m_pScanner = &info;
        DialogTester::RunModal(dlg, [&](DialogTester& t) {
            EXPECT_EQ(t.Text(kPackets), "0");
            EXPECT_TRUE(t.Click(kStart));
            EXPECT_EQ(Writes(kWirelessParams), (std::vector<Bytes>{{c.channel, 0, 2, 0, 0, 0, 0, 0}}));
            EXPECT_EQ(Tick(t, 3), 3);
            EXPECT_EQ(t.Text(kPackets), "450");
            EXPECT_FALSE(t.Enabled(static_cast<int>(IDC_COMBO_CHANNEL)));
            if (c.channelSetting == nullptr) {
                EXPECT_TRUE(t.SaveScreenshot(Shot("rx_running")));
            }
            EXPECT_TRUE(t.Click(kStop));
            EXPECT_FALSE(t.IsTimerSet(kWifiPollTimerId));
            EXPECT_EQ(Writes(kModePage), (std::vector<Bytes>{kRxOn, kRxOff}));
            EXPECT_TRUE(t.Click(IDCANCEL));
        });
    }
}

// A packet count the scanner refuses has given the reservation back: the
// test goes on counting, its next looks reserved again, and STOP ends it
// as ever.
TEST_F(WifiDialog, ACountReadRefusedMidRunIsFollowedReservedAgain) {
    Open(77);
    messages->AllowAny(IDOK);
    Script([](emu::WirelessTestScript& w) { w.packetsPerSecond = 150; });
    RunStarted<CUDlgWifiRx>(info, [&](DialogTester& t) {
        EXPECT_EQ(Tick(t, 1), 1);
        scanner->Faults().CheckConditionOnPage(kVendorRead, kWirelessParams, kHardwareFault, 1);
        EXPECT_EQ(Tick(t, 1), 1);
        const std::size_t unreservedBefore = scanner->UnreservedCount();
        EXPECT_EQ(Tick(t, 2), 2);
        EXPECT_EQ(scanner->UnreservedCount(), unreservedBefore) << "a look went out unreserved";
        EXPECT_EQ(t.Text(kPackets), "600");
        EXPECT_TRUE(t.Click(kStop));
        EXPECT_EQ(Writes(kModePage), (std::vector<Bytes>{kRxOn, kRxOff}));
        EXPECT_TRUE(t.Click(IDCANCEL));
    });
    EXPECT_EQ(ScannerReserved, 0);
}

// The antenna and band width chosen on the form go into bytes 2 and 3.
TEST_F(WifiDialog, ReceiverSendsTheChosenAntennaAndBandWidth) {
    Open(77);
    CUDlgWifiRx dlg;
    dlg.m_pScanner = &info;
    DialogTester::RunModal(dlg, [&](DialogTester& t) {
        EXPECT_TRUE(t.Choose(static_cast<int>(IDC_COMBO_CHANNEL), std::string("13")));
        EXPECT_TRUE(t.Click(static_cast<int>(IDC_RADIO_ANTENNA_B)));
        EXPECT_TRUE(t.Click(static_cast<int>(IDC_RADIO_BANDWIDTH_40)));
        EXPECT_TRUE(t.Click(kStart));
        EXPECT_EQ(Writes(kWirelessParams), (std::vector<Bytes>{{13, 0, 1, 1, 0, 0, 0, 0}}));
        EXPECT_TRUE(t.Click(kStop));
        EXPECT_EQ(Writes(kModePage), (std::vector<Bytes>{kRxOn, kRxOff}));
        EXPECT_TRUE(t.Click(IDCANCEL));
    });
}

// A STOP posted while the receive test runs is handled at the next pump and
// ends it; a scanner that vanishes mid-run is said gone once, takes no stop,
// and leaves the dialog closable at once and nothing held.
TEST_F(WifiDialog, AReceiveTestEndsOnAPostedStopOrAVanishedScanner) {
    for (const bool vanish : {false, true}) {
        SCOPED_TRACE(vanish ? "vanished" : "posted STOP");
        Open(77);
        Script([](emu::WirelessTestScript& w) { w.packetsPerSecond = 150; });
        if (vanish) messages->Expect("does not answer any more");
        CUDlgWifiRx dlg;
        dlg.m_pScanner = &info;
        DialogTester::RunModal(dlg, [&](DialogTester& t) {
            EXPECT_TRUE(t.Click(kStart));
            EXPECT_EQ(Tick(t, 1), 1);
            if (vanish) {
                scanner->Faults().VanishAfter(0);
                time->Advance(1000);
                EXPECT_TRUE(t.FireTimer(kWifiPollTimerId));
                EXPECT_FALSE(t.IsTimerSet(kWifiPollTimerId));
                EXPECT_FALSE(t.Enabled(kStart)) << "nothing starts on a scanner gone";
                EXPECT_EQ(Writes(kModePage), std::vector<Bytes>{kRxOn});
            } else {
                dlg.PostMessage(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(kStop), BN_CLICKED), 0);
                t.Pump();
                EXPECT_FALSE(t.IsTimerSet(kWifiPollTimerId));
                EXPECT_TRUE(t.Enabled(kStart));
                EXPECT_EQ(Writes(kModePage), (std::vector<Bytes>{kRxOn, kRxOff}));
            }
            EXPECT_TRUE(t.Enabled(IDCANCEL));
            EXPECT_TRUE(t.Click(IDCANCEL));
            EXPECT_FALSE(t.IsOpen());
        });
        // Nothing more went to the scanner gone.
        if (vanish) {
            EXPECT_EQ(Writes(kModePage), std::vector<Bytes>{kRxOn});
        }
        EXPECT_EQ(messages->pending(), 0u);
        scanner->Faults().Clear();
        EXPECT_EQ(ScannerReserved, 0);
        EXPECT_EQ(DeviceSessionOpen, 0);
        if (!vanish) {
            EXPECT_FALSE(scanner->ReservedBy().has_value());
        }
    }
}

// The transmitter test with its scanner gone, at START or while it is
// watched: said once, no stop sent into nothing, nothing more started, and
// Close closes at once.
TEST_F(WifiDialog, ATransmitTestWithItsScannerGoneIsSaidOnceAndCloses) {
    for (const bool atStart : {true, false}) {
        SCOPED_TRACE(atStart ? "gone during START" : "gone while watched");
        Open(74);
        messages->Expect("does not answer any more");
        CUDlgWifiTx dlg;
        dlg.m_pScanner = &info;
        DialogTester::RunModal(dlg, [&](DialogTester& t) {
            if (atStart) scanner->Faults().VanishAfter(2);
            EXPECT_TRUE(t.Click(kStart));
            if (!atStart) {
                EXPECT_EQ(Tick(t, 1), 1);
                scanner->Faults().VanishAfter(0);
                time->Advance(1000);
                EXPECT_TRUE(t.FireTimer(kWifiPollTimerId));
            }
            EXPECT_FALSE(t.IsTimerSet(kWifiPollTimerId));
            EXPECT_FALSE(t.Enabled(kStart)) << "nothing starts on a scanner gone";
            EXPECT_TRUE(t.Enabled(IDCANCEL));
            if (!atStart) {
                EXPECT_TRUE(t.SaveScreenshot(Shot("tx_scanner_gone")));
            }
            EXPECT_TRUE(t.Click(IDCANCEL));
            EXPECT_FALSE(t.IsOpen());
        });
        // No stop went to the scanner gone.
        for (const Bytes& write : Writes(kModePage)) EXPECT_EQ(write, kTxOn);
        EXPECT_EQ(messages->pending(), 0u);
        scanner->Faults().Clear();
        EXPECT_EQ(ScannerReserved, 0);
        EXPECT_EQ(DeviceSessionOpen, 0);
    }
}

// A status read the scanner refuses part-way through any of the three
// tests ends it as the scanner's own end does: the test mode is switched
// off, the scanner released and the dialog left idle and closable.
TEST_F(WifiDialog, AStatusReadRefusedMidRunEndsEachTest) {
    struct Case {
        const char* name;
        Bytes on, off;
        INT_PTR (*run)(CScannerInfo&, const std::function<void(DialogTester&)>&);
    } cases[] = {
        {"transmitter", kTxOn, kTxOff, &RunStarted<CUDlgWifiTx>},
        {"receiver", kRxOn, kRxOff, &RunStarted<CUDlgWifiRx>},
        {"search", kSearchOn, kSearchOff, &RunStarted<CUDlgWifiRSSI>},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Open(74);
        Script([](emu::WirelessTestScript& w) { w.searchMs = 10000; });
        messages->AllowAny(IDOK);
        const INT_PTR result = c.run(info, [&](DialogTester& t) {
            EXPECT_EQ(Tick(t, 2), 2);
            scanner->Faults().CheckConditionOnPage(kVendorRead, kStatusPage, kHardwareFault, 1);
            EXPECT_EQ(Tick(t, 5), 1);
            EXPECT_FALSE(t.IsTimerSet(kWifiPollTimerId));
            EXPECT_EQ(Writes(kModePage), (std::vector<Bytes>{c.on, c.off}));
            EXPECT_TRUE(t.Enabled(kStart));
            EXPECT_TRUE(t.Enabled(IDCANCEL));
            EXPECT_TRUE(t.Click(IDCANCEL));
        });
        EXPECT_EQ(result, IDCANCEL);
        EXPECT_EQ(ScannerReserved, 0);
        EXPECT_EQ(DeviceSessionOpen, 0);
        EXPECT_FALSE(scanner->ReservedBy().has_value());
        scanner->Faults().Clear();
    }
}

// The scanner's panel stop ends the receive test: the test mode goes off,
// the scanner is released and the dialog says why. A code whose row reports
// no error, or one no table holds, ends nothing: the packets are counted on.
TEST_F(WifiDialog, EndCodesEndTheReceiveTestWithTheirMessage) {
    struct Case {
        BYTE code;
        std::string message;  // empty: the test goes on
    } cases[] = {
        {0x0A, "User canceled operation."},
        {0xEE, ""},
        {0x0B, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.code));
        Open(74);
        CUDlgWifiRx dlg;
        dlg.m_pScanner = &info;
        if (!c.message.empty()) messages->Expect(c.message);
        DialogTester::RunModal(dlg, [&](DialogTester& t) {
            EXPECT_TRUE(t.Click(kStart));
            EXPECT_EQ(Tick(t, 2), 2);
            Script([&](emu::WirelessTestScript& w) { w.nextEndCode = c.code; });
            if (c.message.empty()) {
                EXPECT_EQ(Tick(t, 5), 5);
                std::uint32_t heard = 0;
                Script([&](emu::WirelessTestScript& w) { heard = w.packets; });
                EXPECT_GT(heard, 0u);
                EXPECT_EQ(t.Text(kPackets), std::to_string(heard)) << "the count is still read";
                EXPECT_EQ(Writes(kModePage), (std::vector<Bytes>{kRxOn}));
                EXPECT_TRUE(t.Click(kStop));
            } else {
                EXPECT_EQ(Tick(t, 5), 1);
            }
            EXPECT_EQ(Writes(kModePage), (std::vector<Bytes>{kRxOn, kRxOff}));
            EXPECT_TRUE(t.Enabled(kStart));
            EXPECT_TRUE(t.Click(IDCANCEL));
        });
        EXPECT_EQ(messages->pending(), 0u);
    }
}

TEST_F(WifiDialog, SearchStartsByItselfAndShowsChannelAndSignedSignal) {
    struct Case {
        bool suppressWaitBox;
        signed char channel, signal;
        const char* channelText;
        const char* signalText;
        std::optional<BYTE> endCode;  // none: 0
    } cases[] = {
        {false, 6, -48, " 6", "-48", std::nullopt},
        {true, 11, 12, "11", "12", std::nullopt},
        // An end code no table holds is no error: the result is shown.
        {true, 3, -7, " 3", "-7", 0xEE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.signalText);
        Open(74);
        Script([&](emu::WirelessTestScript& w) {
            w.foundChannel = c.channel;
            w.strongestSignal = c.signal;
            w.searchMs = 4000;
            w.nextEndCode = c.endCode;
        });
        CUDlgWifiRSSI dlg;
        dlg.m_pScanner = &info;
        dlg.m_bSuppressWaitBox = c.suppressWaitBox;
        DialogTester::RunModal(dlg, [&](DialogTester& t) {
            t.Pump();  // the posted SEARCH
            EXPECT_EQ(Writes(kModePage), std::vector<Bytes>{kSearchOn});
            EXPECT_EQ(dlg.IsWindowEnabled() != FALSE, c.suppressWaitBox);
            EXPECT_FALSE(t.Enabled(IDCANCEL));
            if (!c.endCode) {
                EXPECT_TRUE(t.SaveScreenshot(Shot(c.suppressWaitBox ? "rssi_searching_no_box" : "rssi_searching")));
            }
            EXPECT_EQ(Tick(t, 30), 4);
            EXPECT_EQ(t.Text(static_cast<int>(IDC_STATIC_DATA_CHANNEL)), c.channelText);
            EXPECT_EQ(t.Text(static_cast<int>(IDC_STATIC_DATA_RSSI)), c.signalText);
            EXPECT_TRUE(dlg.IsWindowEnabled());
            EXPECT_TRUE(t.Enabled(kStart));
            EXPECT_EQ(Writes(kModePage), (std::vector<Bytes>{kSearchOn, kSearchOff}));
            if (!c.suppressWaitBox) {
                EXPECT_TRUE(t.SaveScreenshot(Shot("rssi_found")));
            }
            EXPECT_TRUE(t.Click(IDCANCEL));
        });
    }
}

TEST_F(WifiDialog, ASearchThatNeverEndsIsGivenUp) {
    Open(74);
    Script([](emu::WirelessTestScript& w) { w.searchMs = 1u << 30; });
    CUDlgWifiRSSI dlg;
    dlg.m_pScanner = &info;
    dlg.m_bSuppressWaitBox = TRUE;
    messages->Expect("did not finish the wireless test in time");
    DialogTester::RunModal(dlg, [&](DialogTester& t) {
        t.Pump();
        EXPECT_EQ(Tick(t, 1000), CUDlgWifiRSSI::kPollsToFinish);
        EXPECT_EQ(Writes(kModePage), (std::vector<Bytes>{kSearchOn, kSearchOff}));
        EXPECT_TRUE(t.Click(IDCANCEL));
    });
}

TEST_F(WifiDialog, ABusyScannerIsSaidSoAndTheModeSwitchedOff) {
    Open(74);
    emu::StatusPage busy;
    busy.scannerState = 2;
    scanner->SetStatus(busy);
    messages->Expect("being used by another program");
    CUDlgWifiTx dlg;
    dlg.m_pScanner = &info;
    DialogTester::RunModal(dlg, [&](DialogTester& t) {
        EXPECT_TRUE(t.Click(kStart));
        EXPECT_TRUE(Writes(kWirelessParams).empty());
        EXPECT_EQ(Writes(kModePage), std::vector<Bytes>{kTxOff});
        EXPECT_TRUE(t.Enabled(kStart));
        EXPECT_TRUE(t.Click(IDCANCEL));
    });
}

// The dialog holds the scanner while its test runs. When that hold is lost
// (the scanner was reset) and the scanner cannot be reserved again for the
// stop, the transmitter stays on: the dialog stays open and running, and
// the next STOP switches it off.
TEST_F(WifiDialog, AStopThatCannotReserveKeepsTheDialogAndIsRetried) {
    Open(74);
    Ini("WiFi", "Mode", "1");
    CUDlgWifiTx dlg;
    dlg.m_pScanner = &info;
    dlg.m_bEngineering = TRUE;  // continuous: only a stop ends it
    const INT_PTR result = DialogTester::RunModal(dlg, [&](DialogTester& t) {
        EXPECT_TRUE(t.Click(kStart));
        EXPECT_EQ(Tick(t, 20), 20);
        ReleaseScanner(info.hostAdapterId, info.targetId);
        dlg.m_bReserved = 0;
        scanner->Faults().CheckConditionOn(kReserveUnit, {.key = 4, .asc = 0x44});
        // The reservation refused, tried once more, then the stop not sent.
        messages->Expect("");
        messages->Expect("");
        messages->Expect("may still be running");
        EXPECT_TRUE(t.Click(kStop));
        EXPECT_EQ(dlg.m_bRunning, 1);
        EXPECT_TRUE(t.Enabled(kStop));
        EXPECT_EQ(Writes(kModePage), std::vector<Bytes>{kTxOn});
        scanner->Faults().Clear();
        EXPECT_TRUE(t.Click(kStop));
        EXPECT_EQ(dlg.m_bRunning, 0);
        EXPECT_EQ(Writes(kModePage), (std::vector<Bytes>{kTxOn, kTxOff}));
        EXPECT_TRUE(t.Click(IDCANCEL));
    });
    EXPECT_EQ(result, IDCANCEL);
}

// Once a STOP has been refused, Close is offered again, and Close, Escape
// and the close box each switch the test mode off and close the dialog, of
// the transmit test and of the receive test alike.
// Closing after a refused STOP tries the stop once more: it ends the test
// and closes when the scanner takes it. Refused again, the dialog stays open
// and running and says the scanner may still be running; once the scanner
// takes the stop, closing ends the test and the dialog.
TEST_F(WifiDialog, AfterARefusedStopEachWayOfClosingEndsTheTest) {
    struct Way {
        const char* name;
        bool (*close)(DialogTester&);
    } ways[] = {
        {"Close", [](DialogTester& t) { return t.Click(IDCANCEL); }},
        {"Escape", [](DialogTester& t) { return t.PressEscape(); }},
        {"close box", [](DialogTester& t) { return t.CloseBox(); }},
    };
    const auto refuseStopThenClose = [&]<typename D>(std::type_identity<D>, const Way& way, bool refusedAgain) {
        Open(74);
        const INT_PTR result = test_dlg::RunOn<D>(info, [&](D& dlg, DialogTester& t) {
            EXPECT_TRUE(t.Click(kStart));
            ReleaseScanner(info.hostAdapterId, info.targetId);
            dlg.m_bReserved = 0;
            scanner->Faults().CheckConditionOn(kReserveUnit, {.key = 4, .asc = 0x44});
            messages->Expect("");
            messages->Expect("");
            messages->Expect("may still be running");
            EXPECT_TRUE(t.Click(kStop));
            EXPECT_TRUE(t.Enabled(IDCANCEL));
            EXPECT_TRUE(t.CloseEnabled());
            if (refusedAgain) {
                messages->Expect("");
                messages->Expect("");
                messages->Expect("may still be running");
            } else
                scanner->Faults().Clear();
            EXPECT_TRUE(way.close(t));
            EXPECT_EQ(t.IsOpen(), refusedAgain);
            if (refusedAgain) {
                EXPECT_EQ(dlg.m_bRunning, 1);
                EXPECT_FALSE(t.Enabled(kStart));
                EXPECT_TRUE(t.Enabled(kStop));
                scanner->Faults().Clear();
                EXPECT_TRUE(way.close(t));
                EXPECT_FALSE(t.IsOpen());
            }
        });
        scanner->Faults().Clear();
        EXPECT_EQ(messages->pending(), 0u);
        EXPECT_EQ(ScannerReserved, 0);
        EXPECT_FALSE(scanner->ReservedBy().has_value());
        return result;
    };
    const struct {
        const char* name;
        std::function<INT_PTR(const Way&, bool)> run;
        Bytes on, off;
    } dialogs[] = {
        {"transmitter",
         [&](const Way& w, bool again) { return refuseStopThenClose(std::type_identity<CUDlgWifiTx>{}, w, again); },
         kTxOn, kTxOff},
        {"receiver",
         [&](const Way& w, bool again) { return refuseStopThenClose(std::type_identity<CUDlgWifiRx>{}, w, again); },
         kRxOn, kRxOff},
    };
    for (const auto& d : dialogs) {
        for (const Way& way : ways) {
            for (const bool refusedAgain : {false, true}) {
                SCOPED_TRACE(testing::Message()
                             << d.name << ", " << way.name << (refusedAgain ? ", refused again" : ""));
                EXPECT_EQ(d.run(way, refusedAgain), IDCANCEL);
                // A stop refused again never reached the mode page; the one
                // after it did.
                EXPECT_EQ(Writes(kModePage), (std::vector<Bytes>{d.on, d.off}));
            }
        }
    }
}

}  // namespace

}  // namespace cu_dlg_wifi_test
