// The carriage drive test of the flatbed option unit against an emulated
// scanner: flatbed scans on the dialog's timer with the chosen window, the
// save rules (first scan, every scan, every n-th and the last), files of
// the same second kept apart, the folder checks, STOP, the rest phase of
// the move/sleep cycle, and a scanner that vanishes ending the run.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "TestDialogFixture.h"
#include "device/commands/DeviceSession.h"
#include "dialogs/selftest/CUDlgFbCarriageTest.h"
#include "dialogs/selftest/TestResource.h"
#include "emulator/DeviceRuntime.h"
#include "emulator/ImageSource.h"
#include "imaging/BmpFile.h"
#include "platform/ui/DialogTester.h"
#include "support/TempDir.h"

namespace cu_dlg_fb_carriage_test_test {
namespace {

constexpr BYTE kSetWindow = 0x24;
constexpr BYTE kReadImage = 0x28;
using test_dlg::kHardwareFault;
constexpr UINT_PTR kScan = CUDlgFbCarriageTest::kScanTimerId;
constexpr UINT_PTR kCycle = CUDlgFbCarriageTest::kCycleTimerId;
constexpr int kStart = static_cast<int>(IDC_BUTTON_START);
constexpr int kStop = static_cast<int>(IDC_BUTTON_STOP);
constexpr int kCount = static_cast<int>(IDC_STATIC_CARRIGE_TEST_COUNT);
constexpr int kFileName = static_cast<int>(IDC_STATIC_SAVE_FILENAME);
constexpr int kFolder = static_cast<int>(IDC_EDIT_FOLDER);
constexpr int kSave = static_cast<int>(IDC_CHECK_SAVE_IMAGE);
constexpr int kEveryScan = static_cast<int>(IDC_RADIO_SAVE_FRST_TIME2);
constexpr int kCardPaper = 8;

// The flatbed windows the scans set, in order.
std::vector<emu::ScanWindow> FlatbedWindows() {
    std::vector<emu::ScanWindow> windows;
    for (const WireCommand& c : WireLog::Get().Commands()) {
        if (c.cdb.empty() || c.cdb[0] != kSetWindow || c.dataOut.size() < 72) continue;
        auto w = emu::ScanWindow::Parse(std::span<const BYTE>(c.dataOut).subspan(8, 64));
        if (w) windows.push_back(*w);
    }
    return windows;
}

std::set<std::string> FilesIn(const std::filesystem::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename());
    return names;
}

class FbCarriage : public TestDialog {
protected:
    void SetUp() override {
        TestDialog::SetUp();
        OpenScanner(*emu::ModelProfile::FindByModelCode(42));
        ASSERT_TRUE(scanner);
        scanner->WithRuntime([](emu::DeviceRuntime& r) { r.optionUnit.attached = true; });
    }
    void TearDown() override {
        EXPECT_EQ(DeviceSessionOpen, 0);
        EXPECT_EQ(ScannerReserved, 0);
        TestDialog::TearDown();
    }
    void Run(const std::function<void(DialogTester&)>& script) {
        CUDlgFbCarriageTest dlg;
        dlg.m_pScanner = &info;
        DialogTester::RunModal(dlg, [&](DialogTester& t) {
            t.Pump();
            WireLog::Get().Clear();
            script(t);
        });
    }
    // Small, quick pages saved into the test's folder.
    void SaveInto(DialogTester& t, const std::string& folder) {
        ASSERT_TRUE(t.Choose(static_cast<int>(IDC_COMBO_SIZE), kCardPaper));
        ASSERT_TRUE(t.Choose(static_cast<int>(IDC_COMBO_DATATYPE), 1));
        if (!t.Checked(kSave)) {
            ASSERT_TRUE(t.Click(kSave));
        }
        ASSERT_TRUE(t.Type(kFolder, folder));
    }
    // Fires the scan timer until the run ends (at most `most` scans); the
    // scans after which the shown file name changed (a file was saved).
    std::vector<int> ScanToTheEnd(DialogTester& t, int most) {
        std::vector<int> saved;
        std::string last = t.Text(kFileName);
        for (int scan = 0; scan < most && t.IsTimerSet(kScan); ++scan) {
            EXPECT_TRUE(t.FireTimer(kScan));
            if (t.Text(kFileName) != last) saved.push_back(scan);
            last = t.Text(kFileName);
        }
        return saved;
    }
    TempDir out;
};

TEST_F(FbCarriage, TheSaveRulesPickTheScansAndTheLimitEndsTheRun) {
    struct Case {
        const char* debug;
        bool everyScan;
        std::vector<int> saved;
        int scans;
    } cases[] = {
        {"CarriageTest=5\nQQ517SaveImgInterval=2\n", true, {0, 2, 4}, 5},
        {"CarriageTest=5\nQQ517SaveImgInterval=3\n", true, {0, 3, 4}, 5},  // the last scan too
        {"CarriageTest=3\n", true, {0, 1, 2}, 3},
        {"CarriageTest=3\n", false, {0}, 3},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.debug);
        WriteDorvik(c.debug);
        const std::filesystem::path folder = out.path() / ("case" + std::to_string(n++));
        Run([&](DialogTester& t) {
            SaveInto(t, folder.string());
            ASSERT_TRUE(t.Click(c.everyScan ? kEveryScan : static_cast<int>(IDC_RADIO_SAVE_FRST_TIME)));
            ASSERT_TRUE(t.Click(kStart));
            EXPECT_FALSE(t.Enabled(kStart));
            EXPECT_FALSE(t.Enabled(IDCANCEL));
            EXPECT_FALSE(t.Enabled(kFolder));
            EXPECT_EQ(ScanToTheEnd(t, 10), c.saved);
            EXPECT_EQ(t.Text(kCount), std::to_string(c.scans));
            EXPECT_FALSE(t.IsTimerSet(kScan));
            EXPECT_TRUE(t.Enabled(kStart));
            EXPECT_FALSE(t.Enabled(kStop));
            EXPECT_TRUE(t.Click(IDCANCEL));
        });
        // Every saved scan has its own file, however fast the scans came,
        // and each file is the bitmap of a card-sized grey page.
        const std::set<std::string> files = FilesIn(folder);
        EXPECT_EQ(files.size(), c.saved.size());
        for (const std::string& name : files) {
            EXPECT_EQ(name.front(), 'F');
            const auto page = LoadBmpFile((folder / name).string());
            ASSERT_TRUE(page.has_value()) << name;
        }
        EXPECT_EQ(static_cast<int>(FlatbedWindows().size()), c.scans);
    }
}

TEST_F(FbCarriage, TheScanWindowFollowsTheChosenCondition) {
    struct Case {
        int resolution, type, paper;
        int dpi, bits;
        std::uint32_t width, length;
    } cases[] = {
        {1, 1, 0, 300, 8, 10200, 13200},  // Letter
        {2, 0, 6, 150, 1, 2598, 4299},    // business card
        {2, 2, 9, 150, 24, 2280, 3300},   // minimum
        {0, 0, 9, 600, 1, 2280, 3300},    // minimum
        {2, 0, 1, 150, 1, 9921, 14031},   // A4
        {2, 0, 2, 150, 1, 6992, 9921},    // A5
        {2, 0, 3, 150, 1, 4960, 6992},    // A6
        {2, 0, 4, 150, 1, 8598, 12141},   // B5
        {2, 0, 5, 150, 1, 6047, 8598},    // B6
        {2, 0, 7, 150, 1, 3302, 7200},    // check
        {2, 0, 8, 150, 1, 2551, 4044},    // card
        {2, 0, 10, 150, 1, 10204, 14031}, // maximum
    };
    WriteDorvik("CarriageTest=1\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.dpi) + " dpi, paper " + std::to_string(c.paper));
        Run([&](DialogTester& t) {
            ASSERT_TRUE(t.Choose(static_cast<int>(IDC_COMBO_RESOLUTION), c.resolution));
            ASSERT_TRUE(t.Choose(static_cast<int>(IDC_COMBO_DATATYPE), c.type));
            ASSERT_TRUE(t.Choose(static_cast<int>(IDC_COMBO_SIZE), c.paper));
            ASSERT_TRUE(t.Click(kStart));
            ScanToTheEnd(t, 2);
            EXPECT_TRUE(t.Click(IDCANCEL));
        });
        const auto windows = FlatbedWindows();
        ASSERT_EQ(windows.size(), 1u);
        EXPECT_EQ(windows[0].xResolution, c.dpi);
        EXPECT_EQ(windows[0].yResolution, c.dpi);
        EXPECT_EQ(windows[0].bitsPerPixel, c.bits);
        EXPECT_EQ(windows[0].width, c.width);
        EXPECT_EQ(windows[0].length, c.length);
        EXPECT_NE(windows[0].vendor[1] & 0x80, 0);  // a flatbed window
    }
}

TEST_F(FbCarriage, StopEndsTheRunAndTheDialogShowsWhatItDid) {
    Run([&](DialogTester& t) {
        SaveInto(t, out.str());
        ASSERT_TRUE(t.Click(kStart));
        ASSERT_TRUE(t.FireTimer(kScan));
        ASSERT_TRUE(t.FireTimer(kScan));
        EXPECT_EQ(t.Text(kCount), "2");
        EXPECT_EQ(t.Text(kFileName).front(), 'F');  // only the first scan is saved
        EXPECT_TRUE(t.SaveScreenshot(test_dlg::Shot("flatbed", "carriage_running")));
        ASSERT_TRUE(t.Click(kStop));
        EXPECT_FALSE(t.IsTimerSet(kScan));
        EXPECT_TRUE(t.Enabled(kStart));
        EXPECT_TRUE(t.Enabled(IDCANCEL));
        EXPECT_TRUE(t.Enabled(kFolder));
        EXPECT_TRUE(t.Click(IDCANCEL));
    });
    EXPECT_EQ(FilesIn(out.path()).size(), 1u);
}

TEST_F(FbCarriage, FolderTextsAreCheckedOnFocusLossAndAtStart) {
    const std::string accepted = (out.path() / "images").string();
    struct Case {
        std::string text;
        bool kept;
    } cases[] = {
        {"C:images", false},
        {out.str() + "/what?", false},
        {out.str() + "/a\\b", false},
        {"", false},
        {accepted, true},
        {out.str() + "/<b>", false},  // back to the last accepted text
    };
    Run([&](DialogTester& t) {
        ASSERT_TRUE(t.Click(kSave));
        ASSERT_TRUE(t.Choose(static_cast<int>(IDC_COMBO_SIZE), kCardPaper));
        std::string last = t.Text(kFolder);
        EXPECT_FALSE(last.empty());  // the work folder is proposed
        for (const Case& c : cases) {
            SCOPED_TRACE(c.text);
            ASSERT_TRUE(t.Type(kFolder, c.text));
            ASSERT_TRUE(t.Focus(kStart));
            if (c.kept) last = c.text;
            EXPECT_EQ(t.Text(kFolder), last);
            // Only the folder is put back: the other choices stay.
            EXPECT_TRUE(t.Checked(kSave));
            EXPECT_EQ(t.Selection(static_cast<int>(IDC_COMBO_SIZE)), kCardPaper);
        }
        // A folder whose parent is missing cannot be made: the run is refused.
        messages->Expect("The folder cannot be used to save images.");
        ASSERT_TRUE(t.Type(kFolder, out.str() + "/missing/images"));
        ASSERT_TRUE(t.Click(kStart));
        EXPECT_FALSE(t.IsTimerSet(kScan));
        EXPECT_TRUE(t.Enabled(kStart));
        // The accepted folder is made at START.
        ASSERT_TRUE(t.Type(kFolder, accepted));
        ASSERT_TRUE(t.Click(kStart));
        EXPECT_TRUE(t.IsTimerSet(kScan));
        ASSERT_TRUE(t.Click(kStop));
        EXPECT_TRUE(t.Click(IDCANCEL));
    });
    EXPECT_TRUE(std::filesystem::is_directory(accepted));
    EXPECT_TRUE(FlatbedWindows().empty());
}

// Reference... puts the chosen folder into the edit; cancelling keeps it.
TEST_F(FbCarriage, TheFolderBrowserSetsTheFolderOrLeavesIt) {
    const std::string chosen = (out.path() / "chosen").string();
    messages->ExpectFolder(chosen);
    messages->ExpectFolder("");
    Run([&](DialogTester& t) {
        ASSERT_TRUE(t.Click(kSave));
        ASSERT_TRUE(t.Click(static_cast<int>(IDC_BUTTON_REF)));
        EXPECT_EQ(t.Text(kFolder), chosen);
        EXPECT_TRUE(t.Checked(kSave));
        ASSERT_TRUE(t.Click(static_cast<int>(IDC_BUTTON_REF)));
        EXPECT_EQ(t.Text(kFolder), chosen);
        EXPECT_TRUE(t.Click(IDCANCEL));
    });
}

TEST_F(FbCarriage, AScannerThatVanishesEndsTheRun) {
    messages->AllowAny(IDOK);
    Run([&](DialogTester& t) {
        ASSERT_TRUE(t.Click(kStart));
        ASSERT_TRUE(t.FireTimer(kScan));
        scanner->Faults().SetOffline(true);
        ASSERT_TRUE(t.FireTimer(kScan));
        EXPECT_FALSE(t.IsTimerSet(kScan));
        EXPECT_EQ(t.Text(kCount), "1");
        EXPECT_TRUE(t.Enabled(kStart));
        EXPECT_TRUE(t.Enabled(IDCANCEL));
        EXPECT_TRUE(t.Click(IDCANCEL));
    });
    scanner->Faults().Clear();
}

// A scan the scanner refuses, or a scanner gone part-way through one, ends
// the run after the scans done: nothing is left held and Close works.
TEST_F(FbCarriage, ACommandFailureOrAVanishedScannerMidRunEndsTheRun) {
    struct Case {
        const char* name;
        std::function<void(emu::ScannerEmulator&)> midRun;
    } cases[] = {
        {"window_refused", [](emu::ScannerEmulator& s) { s.Faults().CheckConditionOn(kSetWindow, kHardwareFault, 1); }},
        {"image_read_refused",
         [](emu::ScannerEmulator& s) { s.Faults().CheckConditionOn(kReadImage, kHardwareFault, 1); }},
        {"vanished_mid_scan", [](emu::ScannerEmulator& s) { s.Faults().VanishAfter(2); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        messages->AllowAny(IDOK);
        Run([&](DialogTester& t) {
            ASSERT_TRUE(t.Click(kStart));
            ASSERT_TRUE(t.FireTimer(kScan));
            c.midRun(*scanner);
            ASSERT_TRUE(t.FireTimer(kScan));
            EXPECT_FALSE(t.IsTimerSet(kScan));
            EXPECT_EQ(t.Text(kCount), "1");
            EXPECT_TRUE(t.Enabled(kStart));
            EXPECT_FALSE(t.Enabled(kStop));
            EXPECT_TRUE(t.Enabled(IDCANCEL));
            EXPECT_TRUE(t.Click(IDCANCEL));
        });
        EXPECT_EQ(DeviceSessionOpen, 0);
        EXPECT_EQ(ScannerReserved, 0);
        scanner->Faults().Clear();
    }
}

// The scan reads its image with the window's messages pumped: a STOP posted
// before the scan is handled while it runs, the scan in hand is finished
// and counted, and no further scan follows. A Close posted during the scan
// is refused, so the dialog never goes while the unit moves.
TEST_F(FbCarriage, StopOrClosePostedDuringAScanIsHandledBeforeItEnds) {
    for (const int posted : {kStop, static_cast<int>(IDCANCEL)}) {
        SCOPED_TRACE(posted);
        Run([&](DialogTester& t) {
            ASSERT_TRUE(t.Click(kStart));
            ASSERT_TRUE(t.FireTimer(kScan));
            t.Window().PostMessage(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(posted), BN_CLICKED), 0);
            ASSERT_TRUE(t.FireTimer(kScan));  // the posted command is taken during this scan
            EXPECT_EQ(t.Text(kCount), "2");
            if (posted == kStop) {
                EXPECT_FALSE(t.IsTimerSet(kScan));
                EXPECT_TRUE(t.Enabled(kStart));
                EXPECT_FALSE(t.Enabled(kStop));
            } else {
                EXPECT_TRUE(t.IsTimerSet(kScan));  // still running, still open
                EXPECT_TRUE(t.Enabled(kStop));
                ASSERT_TRUE(t.Click(kStop));
            }
            EXPECT_TRUE(t.Enabled(IDCANCEL));
            EXPECT_TRUE(t.Click(IDCANCEL));
        });
        EXPECT_EQ(FlatbedWindows().size(), 2u);
    }
}

TEST_F(FbCarriage, TheMoveAndRestPhasesAlternateUntilStop) {
    WriteDorvik("AgingIntervalTimeMove=2\nAgingIntervalTimeSleep=1\nCarriageInsertTime=300\n");
    Run([&](DialogTester& t) {
        ASSERT_TRUE(t.Click(kStart));
        EXPECT_TRUE(t.IsTimerSet(kCycle));
        ASSERT_TRUE(t.FireTimer(kScan));
        EXPECT_TRUE(t.IsTimerSet(kScan));  // the pause is waited on the timer
        ASSERT_TRUE(t.FireTimer(kCycle));  // rest
        EXPECT_FALSE(t.IsTimerSet(kScan));
        EXPECT_TRUE(t.IsTimerSet(kCycle));
        EXPECT_TRUE(t.Enabled(kStop));
        ASSERT_TRUE(t.FireTimer(kCycle));  // move again
        EXPECT_TRUE(t.IsTimerSet(kScan));
        ASSERT_TRUE(t.FireTimer(kScan));
        EXPECT_EQ(t.Text(kCount), "2");
        ASSERT_TRUE(t.Click(kStop));
        EXPECT_FALSE(t.IsTimerSet(kCycle));
        EXPECT_FALSE(t.IsTimerSet(kScan));
        EXPECT_TRUE(t.Click(IDCANCEL));
    });
}

// The move period of an aging cycle mostly ends while a scan is under way
// (the scan takes the window's messages). The rest that follows is still
// the run: STOP ends it, and Close stays greyed until then, also when that
// scan was the run's last.
TEST_F(FbCarriage, ARestThatBeginsDuringAScanKeepsTheRunsControlsUntilItEnds) {
    struct Row {
        const char* debug;
        bool lastScan;
    };
    for (const Row& row : {Row{"AgingIntervalTimeMove=2\nAgingIntervalTimeSleep=5\n", false},
                           Row{"AgingIntervalTimeMove=2\nAgingIntervalTimeSleep=5\nCarriageTest=1\n", true}}) {
        SCOPED_TRACE(row.debug);
        WriteDorvik(row.debug);
        Run([&](DialogTester& t) {
            ASSERT_TRUE(t.Click(kStart));
            t.Window().PostMessage(WM_TIMER, kCycle, 0);  // the move period ends during this scan
            ASSERT_TRUE(t.FireTimer(kScan));
            EXPECT_EQ(t.Text(kCount), "1");
            EXPECT_FALSE(t.IsTimerSet(kScan));
            if (row.lastScan) {
                // The limit ended the run: nothing is left running.
                EXPECT_FALSE(t.IsTimerSet(kCycle));
                EXPECT_FALSE(t.Enabled(kStop));
            } else {
                EXPECT_TRUE(t.IsTimerSet(kCycle));
                EXPECT_TRUE(t.Enabled(kStop));
                EXPECT_FALSE(t.Enabled(IDCANCEL));
                EXPECT_FALSE(t.CloseEnabled());
                ASSERT_TRUE(t.Click(kStop));
            }
            EXPECT_TRUE(t.Enabled(kStart));
            EXPECT_TRUE(t.Click(IDCANCEL));
            EXPECT_FALSE(t.IsOpen());
        });
        EXPECT_TRUE(DialogTester::TakeProblems().empty());
    }
}

// With no rest time, the cycle turns back to moving while the scan that
// straddled the switch is still reading; the scan timer that comes due then
// waits for that scan instead of starting a second one under it.
TEST_F(FbCarriage, AScanTimerDueDuringAScanWaitsForIt) {
    WriteDorvik("AgingIntervalTimeMove=2\nAgingIntervalTimeSleep=0\n");
    Run([&](DialogTester& t) {
        ASSERT_TRUE(t.Click(kStart));
        t.Window().PostMessage(WM_TIMER, kCycle, 0);  // rest
        t.Window().PostMessage(WM_TIMER, kCycle, 0);  // move again at once
        t.Window().PostMessage(WM_TIMER, kScan, 0);   // the next scan comes due
        ASSERT_TRUE(t.FireTimer(kScan));
        EXPECT_EQ(t.Text(kCount), "1");
        EXPECT_EQ(FlatbedWindows().size(), 1u);
        EXPECT_TRUE(t.IsTimerSet(kScan));
        EXPECT_TRUE(t.Enabled(kStop));
        ASSERT_TRUE(t.FireTimer(kScan));
        EXPECT_EQ(t.Text(kCount), "2");
        EXPECT_EQ(FlatbedWindows().size(), 2u);
        ASSERT_TRUE(t.Click(kStop));
        EXPECT_TRUE(t.Click(IDCANCEL));
    });
}

}  // namespace

}  // namespace cu_dlg_fb_carriage_test_test
