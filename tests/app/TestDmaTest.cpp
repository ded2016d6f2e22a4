// The main window's memory and wireless test buttons against emulated
// scanners: the DMA button opens the model's memory test or, on the
// wireless models, the transmitter test, leaving the poll running and
// setting it again to 10 ms; the receiver button opens its test only with
// the engineering keyword on a wireless model; the shading-check button
// searches the signal on the wireless models.
#include <functional>
#include <string>
#include <vector>

#include "AdjustWindowFixture.h"
#include "app/FunctionButtons.h"
#include "device/commands/DeviceSession.h"
#include "dialogs/selftest/CUDlgDmaTest.h"
#include "dialogs/selftest/CUDlgDmaTestT6630R.h"
#include "dialogs/selftest/CUDlgWifiRSSI.h"
#include "dialogs/selftest/CUDlgWifiRx.h"
#include "dialogs/selftest/CUDlgWifiTx.h"
#include "dialogs/selftest/TestResource.h"
#include "dialogs/selftest/WirelessTestSteps.h"
#include "emulator/DeviceRuntime.h"
#include "emulator/FaultInjector.h"

namespace test_dma_test {
namespace {

using adjust_window::Click;

// The operation-mode writes (vendor write 0x45) on the wire, in order.
std::vector<std::vector<BYTE>> ModeWrites() {
    std::vector<std::vector<BYTE>> writes;
    for (const WireCommand& c : WireLog::Get().Commands())
        if (c.cdb.size() > 2 && c.cdb[0] == 0xE1 && c.cdb[2] == 0x45) writes.push_back(c.dataOut);
    return writes;
}

class TestDma : public AdjustWindow {
protected:
    void Attach(int model) { AdjustWindow::Attach(*emu::ModelProfile::FindByModelCode(model)); }
};

TEST_F(TestDma, TheDmaButtonOpensTheModelsTestAndLeavesThePollRunning) {
    struct Case {
        int model;
        const char* kind;
        std::function<bool(CWnd&)> is;
        std::vector<std::vector<BYTE>> modes;  // the operation-mode writes before the test opens
    } cases[] = {
        {1, "block test", [](CWnd& w) { return dynamic_cast<CUDlgDmaTest*>(&w) != nullptr; }, {{0x05, 0x00}}},
        {45, "full test", [](CWnd& w) { return dynamic_cast<CUDlgDmaTestT6630R*>(&w) != nullptr; }, {{0x05, 0x00}}},
        {62, "full test", [](CWnd& w) { return dynamic_cast<CUDlgDmaTestT6630R*>(&w) != nullptr; }, {{0x05, 0x00}}},
        // Codes 67-85 keep no maintenance mode: nothing is sent for it.
        {74, "transmitter", [](CWnd& w) { return dynamic_cast<CUDlgWifiTx*>(&w) != nullptr; }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        Attach(c.model);
        bool opened = false;
        Run([&](CHarrowfeldDlg& dlg, DialogTester& t) {
            ASSERT_EQ(dlg.m_scanner.valid, 1);
            t.Pump();
            DialogTester::OnNextModal([&](DialogTester& d) {
                opened = c.is(d.Window());
                // The scanner is in maintenance mode before its test opens.
                EXPECT_EQ(ModeWrites(), c.modes);
                EXPECT_TRUE(t.IsTimerSet(kPollTimerId));  // the poll keeps running
                if (c.model == 45) {
                    EXPECT_EQ(d.Text(static_cast<int>(IDC_EDIT_DMA_START)), "24576");
                }
                if (c.model == 74) {
                    // Opened from the main window the test runs as from its own button.
                    EXPECT_TRUE(d.Click(static_cast<int>(IDC_BUTTON_START)));
                    EXPECT_TRUE(d.IsTimerSet(kWifiPollTimerId));
                    EXPECT_TRUE(d.SaveScreenshot((TestOutputDir() / "test_dma_wireless_tx.png").string()));
                    EXPECT_TRUE(d.Click(static_cast<int>(IDC_BUTTON_STOP)));
                }
                EXPECT_TRUE(d.Click(IDCANCEL));
            });
            WireLog::Get().Clear();
            Click(dlg, IDC_BUTTON_DMA_TEST);
            EXPECT_EQ(DialogTester::PendingScripts(), 0);
            EXPECT_EQ(t.TimerInterval(kPollTimerId), kPollRestartAtOnceMs);
            EXPECT_FALSE(scanner->ReservedBy().has_value());
            Close(t);
        });
        EXPECT_TRUE(opened) << c.kind;
    }
}

TEST_F(TestDma, TheReceiverButtonNeedsTheKeywordAndAWirelessModel) {
    struct Case {
        int model;
        bool engineering;
        bool opens;
    } cases[] = {{74, true, true}, {74, false, false}, {45, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        Attach(c.model);
        bool opened = false;
        Run(
            [&](CHarrowfeldDlg& dlg, DialogTester& t) {
                t.Pump();
                if (c.opens) {
                    DialogTester::OnNextModal([&](DialogTester& d) {
                        opened = dynamic_cast<CUDlgWifiRx*>(&d.Window()) != nullptr;
                        EXPECT_TRUE(d.Click(IDCANCEL));
                    });
                }
                Click(dlg, IDC_BUTTON_WIRELESS_RX);
                EXPECT_EQ(DialogTester::PendingScripts(), 0);
                Close(t);
            },
            [&](CHarrowfeldDlg& dlg) { dlg.m_bFactorySwitch = c.engineering ? 1 : 0; });
        EXPECT_EQ(opened, c.opens);
    }
}

TEST_F(TestDma, TheShadingCheckButtonSearchesTheSignalOnWirelessModels) {
    Attach(77);
    bool opened = false;
    Run([&](CHarrowfeldDlg& dlg, DialogTester& t) {
        t.Pump();
        DialogTester::OnNextModal([&](DialogTester& d) {
            opened = dynamic_cast<CUDlgWifiRSSI*>(&d.Window()) != nullptr;
            d.Pump();  // the search it starts by itself
            for (int i = 0; i < 30 && d.IsTimerSet(kWifiPollTimerId); ++i) {
                time->Advance(1000);
                d.FireTimer(kWifiPollTimerId);
            }
            EXPECT_EQ(d.Text(static_cast<int>(IDC_STATIC_DATA_RSSI)), "-48");
            EXPECT_TRUE(d.Click(IDCANCEL));
        });
        Click(dlg, IDC_BUTTON_CHADING_CHECK_TEST);
        EXPECT_EQ(t.TimerInterval(kPollTimerId), kPollRestartAtOnceMs);
        EXPECT_FALSE(scanner->ReservedBy().has_value());
        Close(t);
    });
    EXPECT_TRUE(opened);
}

// The signal search opened from the shading-check button. Closed at once,
// before the search it posts to itself at opening has been handled: the
// mode-off of Close goes out (reserved again after a refused reservation,
// sent again after a refusal) and the queued search starts nothing. A
// search run to its end, or closed after it, whose mode-off is refused
// twice: the dialog says the module may still search and stays open, and
// Close sends the mode-off again. Every mode write held whole.
TEST_F(TestDma, TheSignalSearchIsSwitchedOffBeforeTheDialogCloses) {
    constexpr BYTE kVendorWrite = 0xE1;
    constexpr BYTE kReserveUnit = 0x16;
    constexpr BYTE kModePage = 0x45;
    const emu::SenseData refused{.key = 0x04, .asc = 0x44};
    const std::vector<BYTE> on{0x80 | kWifiModeSearch, 0x00};
    const std::vector<BYTE> off{kWifiModeSearch, 0x00};
    const std::vector<BYTE> modeBlock{0xE1, 0x00, 0x45, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00};
    const std::string notEnded = "may still be in the search mode";
    const auto searching = [&] {
        int mode = 0;
        scanner->WithRuntime([&](emu::DeviceRuntime& r) { mode = r.wireless.runningMode; });
        return mode;
    };
    enum class When { AtOnce, SearchEnds, ClosedAfter };
    const struct Case {
        const char* name;
        When when;
        int reservationsRefused, offsRefused;
        std::vector<std::vector<BYTE>> writes;
        std::vector<std::string> boxes;
    } cases[] = {
        {"closed at once", When::AtOnce, 0, 0, {off}, {}},
        {"closed at once, first reservation refused", When::AtOnce, 1, 0, {off}, {""}},
        {"closed at once, mode-off refused once", When::AtOnce, 0, 1, {off, off}, {""}},
        {"search ended, mode-off refused twice", When::SearchEnds, 0, 2, {on, off, off, off}, {"", "", notEnded}},
        {"closed after the search, mode-off refused twice", When::ClosedAfter, 0, 2, {on, off, off, off, off},
         {"", "", notEnded}},
        // Refused twice as the search ends and twice again at Close: still open.
        {"search ended and closed, mode-off refused twice each", When::SearchEnds, 0, 4,
         {on, off, off, off, off, off}, {"", "", notEnded, "", "", notEnded}},
    };
    for (const int model : {74, 77}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << model << " " << c.name);
            Attach(model);
            bool opened = false;
            Run([&](CHarrowfeldDlg& dlg, DialogTester& t) {
                t.Pump();
                DialogTester::OnNextModal([&](DialogTester& d) {
                    opened = dynamic_cast<CUDlgWifiRSSI*>(&d.Window()) != nullptr;
                    WireLog::Get().Clear();
                    const auto arm = [&] {
                        if (c.reservationsRefused) scanner->Faults().CheckConditionOn(kReserveUnit, refused, 1);
                        if (c.offsRefused)
                            scanner->Faults().CheckConditionOnPage(kVendorWrite, kModePage, refused, c.offsRefused);
                        for (const std::string& box : c.boxes) messages->Expect(box);
                    };
                    if (c.when == When::AtOnce) {
                        arm();
                        ASSERT_TRUE(d.Click(IDCANCEL));
                        d.Pump();  // the queued search
                        EXPECT_FALSE(d.IsOpen());
                        return;
                    }
                    d.Pump();  // the search it starts by itself
                    EXPECT_EQ(searching(), kWifiModeSearch);
                    if (c.when == When::SearchEnds) arm();
                    for (int i = 0; i < 30 && d.IsTimerSet(kWifiPollTimerId); ++i) {
                        time->Advance(1000);
                        d.FireTimer(kWifiPollTimerId);
                    }
                    EXPECT_EQ(d.Text(static_cast<int>(IDC_STATIC_DATA_RSSI)), "-48");
                    if (c.when == When::ClosedAfter) {
                        arm();
                        EXPECT_TRUE(d.Click(IDCANCEL));
                    }
                    ASSERT_TRUE(d.IsOpen()) << "the mode-off was refused twice";
                    if (c.offsRefused == 4) {
                        EXPECT_TRUE(d.Click(IDCANCEL));
                        ASSERT_TRUE(d.IsOpen()) << "the mode-off was refused twice again at Close";
                    }
                    EXPECT_TRUE(d.Enabled(IDCANCEL));
                    EXPECT_TRUE(d.SaveScreenshot(
                        (TestOutputDir() / ("test_wireless_rssi_not_ended_" + std::to_string(model) + ".png")).string()));
                    scanner->Faults().Clear();
                    EXPECT_TRUE(d.Click(IDCANCEL));
                    EXPECT_FALSE(d.IsOpen());
                });
                Click(dlg, IDC_BUTTON_CHADING_CHECK_TEST);
                EXPECT_EQ(DialogTester::PendingScripts(), 0);
                EXPECT_FALSE(scanner->ReservedBy().has_value());
                Close(t);
            });
            scanner->Faults().Clear();
            EXPECT_TRUE(opened);
            EXPECT_EQ(searching(), 0) << "the search mode is off once the dialog has closed";
            EXPECT_EQ(messages->pending(), 0u);
            std::vector<std::vector<BYTE>> writes;
            for (const WireCommand& w : WireLog::Get().Commands()) {
                if (w.cdb.size() < 3 || w.cdb[0] != kVendorWrite || w.cdb[2] != kModePage) continue;
                EXPECT_EQ(w.cdb, modeBlock);
                writes.push_back(w.dataOut);
            }
            EXPECT_EQ(writes, c.writes);
        }
    }
}

// The transmitter test opened from the DMA button: a mode-off the scanner
// refuses at STOP is sent again once the scanner is reserved again, and
// the test ends; refused twice, the dialog stays running with STOP enabled
// and says the scanner may still be running, and STOP again ends it. The
// scanner ends released, out of the test mode.
TEST_F(TestDma, TheTransmitterTestIsSwitchedOffBeforeTheDialogShowsItStopped) {
    constexpr BYTE kVendorWrite = 0xE1;
    constexpr BYTE kReserveUnit = 0x16;
    constexpr BYTE kModePage = 0x45;
    constexpr int kStart = static_cast<int>(IDC_BUTTON_START);
    constexpr int kStop = static_cast<int>(IDC_BUTTON_STOP);
    const std::vector<BYTE> modeOff{kWifiModeTransmit, 0x00};
    const auto transmitting = [&] {
        bool on = false;
        scanner->WithRuntime([&](emu::DeviceRuntime& r) { on = r.modes.Mode() == kWifiModeTransmit && r.modes.Started(); });
        return on;
    };
    for (const int refusals : {1, 2}) {
        SCOPED_TRACE("refused " + std::to_string(refusals));
        Attach(74);
        messages->AllowAny(IDOK);
        const size_t boxesBefore = messages->shown().size();
        Run([&](CHarrowfeldDlg& dlg, DialogTester& t) {
            t.Pump();
            DialogTester::OnNextModal([&](DialogTester& d) {
                ASSERT_TRUE(dynamic_cast<CUDlgWifiTx*>(&d.Window()) != nullptr);
                ASSERT_TRUE(d.Click(kStart));
                ASSERT_TRUE(transmitting());
                WireLog::Get().Clear();
                scanner->Faults().CheckConditionOnPage(kVendorWrite, kModePage, {.key = 0x04, .asc = 0x44}, refusals);
                ASSERT_TRUE(d.Click(kStop));
                EXPECT_EQ(transmitting(), refusals == 2);
                EXPECT_EQ(d.Enabled(kStop), refusals == 2);
                EXPECT_EQ(d.Enabled(kStart), refusals == 1);
                // The first mode-off went out under the reservation of START,
                // the one after the refusal reserved again.
                bool reservedSinceLast = true;
                int offs = 0;
                for (const WireCommand& c : WireLog::Get().Commands()) {
                    if (c.cdb[0] == kReserveUnit) reservedSinceLast = true;
                    if (c.cdb[0] != kVendorWrite || c.cdb[2] != kModePage) continue;
                    EXPECT_EQ(c.dataOut, modeOff) << "mode-off " << offs;
                    EXPECT_TRUE(reservedSinceLast) << "mode-off " << offs << " went out unreserved";
                    reservedSinceLast = false;
                    ++offs;
                }
                EXPECT_EQ(offs, 2);
                if (refusals == 2) {
                    EXPECT_FALSE(scanner->ReservedBy().has_value());
                    EXPECT_TRUE(d.SaveScreenshot((TestOutputDir() / "test_wireless_tx_stop_refused.png").string()));
                    ASSERT_TRUE(d.Click(kStop));
                    EXPECT_FALSE(transmitting());
                    EXPECT_TRUE(d.Enabled(kStart));
                }
                EXPECT_TRUE(d.Click(IDCANCEL));
            });
            Click(dlg, IDC_BUTTON_DMA_TEST);
            EXPECT_EQ(DialogTester::PendingScripts(), 0);
            EXPECT_FALSE(scanner->ReservedBy().has_value());
            EXPECT_FALSE(transmitting());
            Close(t);
        });
        int stillRunningBoxes = 0;
        for (size_t i = boxesBefore; i < messages->shown().size(); ++i)
            stillRunningBoxes += messages->shown()[i].text.find("may still be running") != std::string::npos;
        EXPECT_EQ(stillRunningBoxes, refusals == 2 ? 1 : 0);
        scanner->Faults().Clear();
    }
}

// A status look that fails during a run gives the reservation back at the
// command layer: the stop that follows reserves again before it goes out.
TEST_F(TestDma, TheTransmitterStoppedAfterALostStatusLookIsStoppedReserved) {
    constexpr BYTE kVendorRead = 0xE0;
    constexpr BYTE kVendorWrite = 0xE1;
    constexpr BYTE kReserveUnit = 0x16;
    constexpr BYTE kStatusPage = 0x01;
    constexpr BYTE kModePage = 0x45;
    constexpr int kStart = static_cast<int>(IDC_BUTTON_START);
    const std::vector<BYTE> modeOff{kWifiModeTransmit, 0x00};
    const auto transmitting = [&] {
        bool on = false;
        scanner->WithRuntime([&](emu::DeviceRuntime& r) { on = r.modes.Mode() == kWifiModeTransmit && r.modes.Started(); });
        return on;
    };
    struct Row {
        int model;
        bool shortReply;
    };
    for (const Row row : {Row{74, false}, Row{77, false}, Row{74, true}}) {
        SCOPED_TRACE("model " + std::to_string(row.model) + (row.shortReply ? " short" : " fails"));
        Attach(row.model);
        messages->AllowAny(IDOK);
        Run([&](CHarrowfeldDlg& dlg, DialogTester& t) {
            t.Pump();
            DialogTester::OnNextModal([&](DialogTester& d) {
                ASSERT_TRUE(dynamic_cast<CUDlgWifiTx*>(&d.Window()) != nullptr);
                ASSERT_TRUE(d.Click(kStart));
                ASSERT_TRUE(transmitting());
                WireLog::Get().Clear();
                const std::size_t unreservedBefore = scanner->UnreservedCount();
                if (row.shortReply)
                    scanner->Faults().ReplaceReplyOnPage(kVendorRead, kStatusPage, {0x00, 0x00}, 1, 0);
                else
                    scanner->Faults().CheckConditionOnPage(kVendorRead, kStatusPage, {.key = 0x04, .asc = 0x44}, 1);
                ASSERT_TRUE(d.FireTimer(kWifiPollTimerId));
                EXPECT_FALSE(transmitting());
                EXPECT_EQ(scanner->UnreservedCount(), unreservedBefore) << "a command went out unreserved";
                bool reservedSinceLast = false;
                int offs = 0;
                for (const WireCommand& c : WireLog::Get().Commands()) {
                    if (c.cdb[0] == kReserveUnit) reservedSinceLast = true;
                    if (c.cdb[0] != kVendorWrite || c.cdb[2] != kModePage) continue;
                    EXPECT_EQ(c.cdb, (std::vector<BYTE>{kVendorWrite, 0x00, kModePage, 0, 0, 0, 0, 0, 0x02, 0x00}));
                    EXPECT_EQ(c.dataOut, modeOff);
                    EXPECT_TRUE(reservedSinceLast) << "the mode-off went out unreserved";
                    ++offs;
                }
                EXPECT_EQ(offs, 1);
                EXPECT_TRUE(d.Enabled(kStart));
                EXPECT_TRUE(d.Click(IDCANCEL));
            });
            Click(dlg, IDC_BUTTON_DMA_TEST);
            EXPECT_EQ(DialogTester::PendingScripts(), 0);
            EXPECT_FALSE(scanner->ReservedBy().has_value());
            Close(t);
        });
        scanner->Faults().Clear();
    }
}

}  // namespace

}  // namespace test_dma_test
