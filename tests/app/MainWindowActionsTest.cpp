// The main window's program-wide buttons against emulated scanners: the
// scanner-information report, the error-log export and the choice of
// another connected scanner, each with the poll running again afterwards.
#include <cstring>
#include <filesystem>

#include "MainWindowFixture.h"
#include "app/FileErrorMessage.h"
#include "device/commands/CmdExecute.h"
#include "device/connection/SelectedScanner.h"
#include "device/model/ModelResource.h"
#include "platform/StatusIndicator.h"
#include "platform/ui/WaitCursor.h"
#include "resources/StringIds.h"

namespace main_window_actions_test {
namespace {

// Counts the notices to the status-indicator tool while it is installed.
struct CountingIndicator : IStatusIndicator {
    CountingIndicator() { SetStatusIndicator(this); }
    ~CountingIndicator() override { SetStatusIndicator(nullptr); }
    void ScannerChoiceChanged() override { ++notices; }
    int notices = 0;
};

// The poll stopped by a handler is running again with the handler's interval.
void ExpectPollRestarted(const CHarrowfeldDlg& dlg, DialogTester& t, UINT interval) {
    EXPECT_TRUE(t.IsTimerSet(kPollTimerId));
    EXPECT_EQ(t.TimerInterval(kPollTimerId), interval);
    EXPECT_EQ(dlg.m_nTimerId, static_cast<int>(kPollTimerId));
}

bool SameRecord(const DeviceRecord& a, const DeviceRecord& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

class MainWindowActions : public MainWindow {
protected:
    void TearDown() override {
        SimulationMode = 0;
        MainWindow::TearDown();
    }
    std::string Path(const char* name) const { return (Dir().path() / name).string(); }
    // Makes the poll's interval something the handlers do not use, so that
    // a restart with the handler's own interval can be told apart.
    static void ShortenPoll(CHarrowfeldDlg& dlg, DialogTester& t) {
        dlg.KillPollTimer(dlg.m_nTimerId);
        dlg.m_nTimerId = dlg.SetPollTimer(static_cast<int>(kPollTimerId), 777);
        ASSERT_EQ(t.TimerInterval(kPollTimerId), 777u);
    }
};

// ---- System Log -----------------------------------------------------------

TEST_F(MainWindowActions, SystemLogWritesTheReportIntoTheChosenFile) {
    AddProfile(62);
    const std::string path = Path("report.txt");
    messages->ExpectFile(path);
    Run([&](CHarrowfeldDlg& dlg, DialogTester& t) {
        ASSERT_EQ(dlg.m_scanner.valid, 1);
        const std::string model = dlg.m_scanner.productName;
        ShortenPoll(dlg, t);
        ASSERT_TRUE(t.Click(IDC_BUTTON_SAVE));
        ASSERT_TRUE(std::filesystem::exists(path));
        const std::string report = Dir().Read("report.txt");
        for (const char* title : {"<< Date >>", "<< CPU", "<< Memory", "<< Scanner >>"})
            EXPECT_NE(report.find(title), std::string::npos) << title;
        EXPECT_NE(report.find(model), std::string::npos) << model;
        // The PC comes before the scanners.
        EXPECT_LT(report.find("<< Memory"), report.find("<< Scanner >>"));
        EXPECT_FALSE(IsWaitCursorShown());
        ExpectPollRestarted(dlg, t, kPollIntervalMs);
        // The scanner is still the window's, its status shown again.
        EXPECT_EQ(dlg.m_scanner.valid, 1);
        EXPECT_EQ(t.Text(IDC_MAIN_EDIT_STATUS), Text(IDS_ERR_NONE));
        Close(t);
    });
}

TEST_F(MainWindowActions, SystemLogCancelledOrUnwritable) {
    struct Case {
        const char* name;
        std::string chosen;         // the Save As answer, "" cancels
        bool failureMessage;        // the file-error message is shown
    };
    const std::vector<Case> cases = {
        {"cancelled", "", false},
        {"folder missing", Path("missing/report.txt"), true},
        {"a folder as file", Dir().path().string(), true},
    };
    AddProfile(62);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        messages->ExpectFile(c.chosen);
        if (c.failureMessage) messages->Expect(Text(IDS_LOGERR_FILE_WRITE).substr(0, 12));
        const auto entries = [&] {
            return std::distance(std::filesystem::directory_iterator(Dir().path()),
                                 std::filesystem::directory_iterator());
        };
        Run([&](CHarrowfeldDlg& dlg, DialogTester& t) {
            ShortenPoll(dlg, t);
            const auto before = entries();
            ASSERT_TRUE(t.Click(IDC_BUTTON_SAVE));
            EXPECT_EQ(entries(), before) << "nothing written";
            EXPECT_FALSE(IsWaitCursorShown());
            ExpectPollRestarted(dlg, t, kPollIntervalMs);
            Close(t);
        });
        EXPECT_FALSE(std::filesystem::exists(Path("missing")));
        if (c.failureMessage) {
            bool named = false;
            for (const auto& shown : messages->shown()) named = named || shown.text.find(c.chosen) != std::string::npos;
            EXPECT_TRUE(named) << "the message names the file";
        }
    }
}

// A scanner whose identifier cannot be read stops the report where its
// section begins (result 3). The window tells the technician once that the
// file is incomplete and names it; the file keeps what was written. (The
// unattended run at result 3 shows no box and ends with the code: the
// command-line report's table in MainWindowTest.)
TEST_F(MainWindowActions, AReportStoppedAtAnUnreadableScannerIsToldOnce) {
    const emu::SenseData hardwareError{.key = 0x4, .asc = 0x44};
    auto scanner = AddProfile(62);
    const std::string path = Path("full.txt");
    messages->ExpectFile(path);
    messages->AllowAny(IDOK);  // the failed command's own message
    Run([&](CHarrowfeldDlg& dlg, DialogTester& t) {
        ASSERT_EQ(dlg.m_scanner.valid, 1);
        scanner->Faults().CheckConditionOnPage(0xE0, 0x92, hardwareError);
        ASSERT_TRUE(t.Click(IDC_BUTTON_SAVE));
        scanner->Faults().Clear();
        ExpectPollRestarted(dlg, t, kPollIntervalMs);
        Close(t);
    });
    const std::string message = FormatWithTexts(Text(IDS_REPORT_SCANNER_UNREAD), {path});
    size_t told = 0;
    for (const auto& shown : messages->shown()) told += shown.text == message ? 1 : 0;
    EXPECT_EQ(told, 1u);
    const std::string file = Dir().Read("full.txt");
    EXPECT_NE(file.find("Product, "), std::string::npos) << file;
    EXPECT_EQ(file.find("USB ID #"), std::string::npos) << file;
    EXPECT_EQ(file.find("<< Counter >>"), std::string::npos) << file;
}

TEST_F(MainWindowActions, TheCommandLineReportIsForgottenAfterAFullReport) {
    // "INF" without a path gives no unattended run; the click writes the
    // full report and clears the keyword.
    AddProfile(62);
    const std::string path = Path("full.txt");
    messages->ExpectFile(path);
    int exits = 0;
    Run(
        [&](CHarrowfeldDlg& dlg, DialogTester& t) {
            // Start-up already sent the command once: its Save As answered.
            EXPECT_EQ(dlg.m_bInf, 0);
            EXPECT_TRUE(dlg.m_strInf.empty());
            EXPECT_NE(Dir().Read("full.txt").find("<< Scanner >>"), std::string::npos);
            ExpectPollRestarted(dlg, t, kPollIntervalMs);
            Close(t);
        },
        [&](CHarrowfeldDlg& dlg) {
            dlg.m_bInf = 1;
            dlg.m_exitProcess = [&](int) { ++exits; };
        });
    EXPECT_EQ(exits, 0);
}

// ---- Error Log ------------------------------------------------------------

TEST_F(MainWindowActions, ErrorLogExportCopiesTheLogIntoTheChosenFile) {
    AddProfile(62);
    const std::string line = "2024/01/02,10:11:12,fi-test,0001,skip\r\n";
    Dir().Write("program/ScannerErr.log", line);
    const std::string target = Path("export.log");
    messages->ExpectFile(target);
    messages->ExpectFile("");  // the second export is cancelled
    Run([&](CHarrowfeldDlg& dlg, DialogTester& t) {
        ShortenPoll(dlg, t);
        ASSERT_TRUE(t.Click(IDC_BUTTON_LOG_SAVE));
        const std::string exported = Dir().Read("export.log");
        EXPECT_EQ(exported.rfind("<< Date >>\r\n", 0), 0u);
        EXPECT_NE(exported.find("path = " + (Dir().path() / "program" / "ScannerErr.log").string()), std::string::npos);
        EXPECT_NE(exported.find(line), std::string::npos);
        EXPECT_FALSE(IsWaitCursorShown());
        ExpectPollRestarted(dlg, t, kPollIntervalMs);
        EXPECT_EQ(t.Text(IDC_MAIN_EDIT_STATUS), Text(IDS_ERR_NONE));

        ShortenPoll(dlg, t);
        std::filesystem::remove(target);
        ASSERT_TRUE(t.Click(IDC_BUTTON_LOG_SAVE));
        EXPECT_FALSE(std::filesystem::exists(target));
        ExpectPollRestarted(dlg, t, kPollIntervalMs);
        Close(t);
    });
}

// ---- Select Scanner -------------------------------------------------------

TEST_F(MainWindowActions, SelectScannerMakesTheChosenScannerTheWindowsScanner) {
    AddProfile(62);
    CountingIndicator indicator;
    Run([&](CHarrowfeldDlg& dlg, DialogTester& t) {
        ASSERT_EQ(dlg.m_scanner.modelCode, 62);
        const DeviceRecord first = dlg.m_scanner.deviceRecord;
        const std::string firstModel = t.Text(IDC_MODEL);
        AddProfile(84);  // a second scanner is plugged in

        std::vector<std::string> lines;
        DialogTester::OnNextModal([&](DialogTester& s) {
            lines = s.Items(IDC_COMBO_SELSCAN);
            EXPECT_EQ(s.Selection(IDC_COMBO_SELSCAN), 0);  // the window's scanner
            EXPECT_TRUE(s.Choose(IDC_COMBO_SELSCAN, 1));
            EXPECT_TRUE(s.Click(IDOK));
        });
        ShortenPoll(dlg, t);
        ASSERT_TRUE(t.Click(IDC_BUTTON_SELECT_SCANNER));
        ASSERT_EQ(lines.size(), 2u);

        EXPECT_EQ(dlg.m_scanner.valid, 1);
        EXPECT_EQ(dlg.m_scanner.modelCode, 84);
        EXPECT_FALSE(SameRecord(dlg.m_scanner.deviceRecord, first));
        EXPECT_NE(t.Text(IDC_MODEL), firstModel);
        EXPECT_NE(t.Text(IDC_MODEL).find(dlg.m_scanner.productName), std::string::npos) << t.Text(IDC_MODEL);
        EXPECT_EQ(t.Text(IDC_MAIN_EDIT_STATUS), Text(IDS_ERR_NONE));
        EXPECT_EQ(indicator.notices, 1);
        // Kept for the next start.
        DeviceRecord saved{};
        ASSERT_TRUE(LoadSelectedScanner(saved));
        EXPECT_TRUE(SameRecord(saved, dlg.m_scanner.deviceRecord));
        EXPECT_FALSE(IsWaitCursorShown());
        ExpectPollRestarted(dlg, t, kPollIntervalMs);

        // The poll keeps talking to the chosen scanner.
        ASSERT_TRUE(t.FireTimer(kPollTimerId));
        EXPECT_EQ(dlg.m_scanner.modelCode, 84);
        EXPECT_EQ(t.Text(IDC_MAIN_EDIT_STATUS), Text(IDS_ERR_NONE));
        Close(t);
    });
}

TEST_F(MainWindowActions, SelectScannerCancelledKeepsThePreviousScanner) {
    AddProfile(62);
    CountingIndicator indicator;
    Run([&](CHarrowfeldDlg& dlg, DialogTester& t) {
        const DeviceRecord first = dlg.m_scanner.deviceRecord;
        AddProfile(84);
        DialogTester::OnNextModal([&](DialogTester& s) {
            EXPECT_TRUE(s.Choose(IDC_COMBO_SELSCAN, 1));
            EXPECT_TRUE(s.Click(IDCANCEL));
        });
        ShortenPoll(dlg, t);
        ASSERT_TRUE(t.Click(IDC_BUTTON_SELECT_SCANNER));
        EXPECT_EQ(dlg.m_scanner.valid, 1);
        EXPECT_EQ(dlg.m_scanner.modelCode, 62);
        EXPECT_TRUE(SameRecord(dlg.m_scanner.deviceRecord, first));
        EXPECT_EQ(indicator.notices, 0);
        // The choice kept by the start-up's opening is still the first scanner.
        DeviceRecord saved{};
        ASSERT_TRUE(LoadSelectedScanner(saved));
        EXPECT_TRUE(SameRecord(saved, first));
        ExpectPollRestarted(dlg, t, kPollIntervalMs);
        // The previous scanner is the current device again: the poll reads it.
        ASSERT_TRUE(t.FireTimer(kPollTimerId));
        EXPECT_EQ(dlg.m_scanner.valid, 1);
        EXPECT_EQ(t.Text(IDC_MAIN_EDIT_STATUS), Text(IDS_ERR_NONE));
        Close(t);
    });
}

TEST_F(MainWindowActions, SelectScannerWithOneScannerOffersIt) {
    AddProfile(62);
    CountingIndicator indicator;
    Run([&](CHarrowfeldDlg& dlg, DialogTester& t) {
        const DeviceRecord first = dlg.m_scanner.deviceRecord;
        std::vector<std::string> lines;
        DialogTester::OnNextModal([&](DialogTester& s) {
            lines = s.Items(IDC_COMBO_SELSCAN);
            EXPECT_TRUE(s.Click(IDOK));
        });
        ShortenPoll(dlg, t);
        ASSERT_TRUE(t.Click(IDC_BUTTON_SELECT_SCANNER));
        EXPECT_EQ(lines.size(), 1u);
        EXPECT_EQ(dlg.m_scanner.valid, 1);
        EXPECT_EQ(dlg.m_scanner.modelCode, 62);
        EXPECT_TRUE(SameRecord(dlg.m_scanner.deviceRecord, first));
        EXPECT_EQ(indicator.notices, 1);  // chosen again: the choice is stored
        ExpectPollRestarted(dlg, t, kPollIntervalMs);
        Close(t);
    });
}

TEST_F(MainWindowActions, SelectScannerWithoutAScanner) {
    struct Case {
        const char* name;
        std::string dorvik;
        bool offersSimulated;
    };
    const std::vector<Case> cases = {
        {"nothing attached", "", false},
        {"simulated model", "DummyModel=fi-7160\nDummyInterface=1\n", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteDorvik(c.dorvik);
        SimulationMode = 0;
        if (!c.offersSimulated) messages->Expect(Text(IDS_ERR_NoTarget));
        // In simulation the close reads an identifier of zeros and asks for one.
        if (c.offersSimulated) messages->Expect(Text(IDS_ERR_USBID));
        RemoveScanners();
        AddProfile(62);
        Run([&](CHarrowfeldDlg& dlg, DialogTester& t) {
            ASSERT_EQ(dlg.m_scanner.valid, 1);
            RemoveScanners();  // unplugged between two ticks
            SimulationMode = 0;
            std::vector<std::string> lines;
            if (c.offersSimulated) {
                DialogTester::OnNextModal([&](DialogTester& s) {
                    lines = s.Items(IDC_COMBO_SELSCAN);
                    EXPECT_TRUE(s.Click(IDCANCEL));
                });
            }
            ShortenPoll(dlg, t);
            ASSERT_TRUE(t.Click(IDC_BUTTON_SELECT_SCANNER));
            EXPECT_EQ(DialogTester::PendingScripts(), 0);
            if (c.offersSimulated) {
                EXPECT_EQ(lines.size(), 1u);
                // Offered is enough: no command reaches a device any more.
                EXPECT_EQ(SimulationMode, 1);
                ExpectPollRestarted(dlg, t, kPollIntervalMs);
            } else {
                EXPECT_EQ(SimulationMode, 0);
                // The next tick tries to connect at once.
                ExpectPollRestarted(dlg, t, 10);
            }
            // ... and opens the USB ID dialog, closed unchanged here.
            if (c.offersSimulated) {
                DialogTester::OnNextModal([](DialogTester& d) { EXPECT_TRUE(d.Click(IDCANCEL)); });
            }
            Close(t);
        });
        SimulationMode = 0;
    }
}

TEST_F(MainWindowActions, SelectScannerTakesTheSimulatedScannerWithoutKeepingIt) {
    AddProfile(62);
    CountingIndicator indicator;
    messages->Expect(Text(IDS_ERR_USBID));  // the simulated identifier is zeros on close
    Run([&](CHarrowfeldDlg& dlg, DialogTester& t) {
        ASSERT_EQ(dlg.m_scanner.valid, 1);
        std::string model = dlg.m_scanner.productName;
        model.erase(model.find_last_not_of(' ') + 1);  // the inquiry's padding
        DeviceRecord saved{};
        ASSERT_TRUE(LoadSelectedScanner(saved));
        RemoveScanners();
        // The settings are read at the click, as a technician edits them.
        WriteDorvik("DummyModel=" + model + "\nDummyInterface=3\n");
        DialogTester::OnNextModal([&](DialogTester& s) { EXPECT_TRUE(s.Click(IDOK)); });
        ASSERT_TRUE(t.Click(IDC_BUTTON_SELECT_SCANNER));
        EXPECT_EQ(SimulationMode, 1);
        EXPECT_EQ(dlg.m_scanner.valid, 1);
        EXPECT_EQ(std::string(dlg.m_scanner.productName).rfind(model, 0), 0u) << dlg.m_scanner.productName;
        EXPECT_EQ(dlg.m_scanner.deviceRecord.Kind, DEVICE_KIND_ASPI);
        EXPECT_EQ(dlg.m_scanner.hostAdapterId, 1);
        EXPECT_EQ(dlg.m_scanner.targetId, 2);
        EXPECT_EQ(indicator.notices, 0);
        DeviceRecord after{};
        ASSERT_TRUE(LoadSelectedScanner(after));
        EXPECT_TRUE(SameRecord(after, saved)) << "a simulated scanner is never the saved choice";
        ExpectPollRestarted(dlg, t, kPollIntervalMs);
        DialogTester::OnNextModal([](DialogTester& d) { EXPECT_TRUE(d.Click(IDCANCEL)); });  // USB ID
        Close(t);
    });
}

}  // namespace main_window_actions_test
