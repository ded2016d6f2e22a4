// The main window's adjustment runs against emulated scanners, as a
// technician clicks them: "Shading" with the resolution choice where the
// model has one and the switch to the factory shading data meanwhile,
// "Simple Shading", "All position" and "Shading check...". Each run is
// finished, failed or cancelled, and the shading source is read back from
// the scanner afterwards; the reservation and the poll are checked on every
// way out.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "MainWindowFixture.h"
#include "app/FunctionButtons.h"
#include "device/commands/CmdExecute.h"
#include "device/commands/CmdExecuteTesting.h"
#include "device/commands/CommandConventions.h"
#include "device/commands/ImageCommands.h"
#include "emulator/DeviceRuntime.h"
#include "emulator/TestChartSource.h"
#include "platform/ui/PictureFile.h"
#include "resources/StringIds.h"
#include "shading/CDlgShadingChecker.h"
#include "shading/CUDlgAutoAdjust.h"
#include "shading/CUDlgShadingChecker_3318R.h"
#include "shading/CUDlgShadingResol.h"
#include "shading/CUDlgUserShading.h"
#include "shading/ShadingResource.h"
#include "support/EmulatedTime.h"
#include "support/VanishAtCommand.h"
#include "support/TempDir.h"

namespace shading_runs_test {
namespace {

constexpr BYTE kVendorRead = 0xE0;
constexpr BYTE kVendorWrite = 0xE1;
constexpr BYTE kExecutePage = 0x40;
constexpr BYTE kShadingSourcePage = 0xA4;
constexpr BYTE kReserveUnit = 0x16;
constexpr BYTE kReleaseUnit = 0x17;

const std::string kFinished = "Finished Adjusting.";
const std::string kFailed = "Failed to adjust!";
const std::string kWarning = "will be also overwritten";
const std::string kClean = "carefully clean";

using Bytes = std::vector<BYTE>;

void Click(CHarrowfeldDlg& dlg, UINT id) { dlg.SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }

std::string Shot(const std::string& name) { return (TestOutputDir() / ("shading_runs_" + name + ".png")).string(); }

using Wire = std::vector<WireCommand>;

int Count(const Wire& wire, BYTE opcode, int page = -1) {
    int n = 0;
    for (const WireCommand& c : wire)
        n += !c.cdb.empty() && c.cdb[0] == opcode && (page < 0 || (c.cdb.size() > 2 && c.cdb[2] == page));
    return n;
}

// The page's second byte as every scanner here holds it: no run edits it,
// so each source write carries it back unchanged.
constexpr BYTE kHeldSecond = 0x5B;

// The sources written to the scanner, in order. Each write is held whole:
// the two-byte page {source, held second byte} under its ten-byte command
// block.
Bytes SourceWrites(const Wire& wire) {
    const Bytes block{kVendorWrite, 0x00, kShadingSourcePage, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00};
    Bytes written;
    for (const WireCommand& c : wire)
        if (c.cdb.size() > 2 && c.cdb[0] == kVendorWrite && c.cdb[2] == kShadingSourcePage && !c.dataOut.empty()) {
            EXPECT_EQ(Bytes(c.cdb.begin(), c.cdb.end()), block);
            EXPECT_EQ(c.dataOut.size(), 2u);
            if (c.dataOut.size() > 1) {
                EXPECT_EQ(c.dataOut[1], kHeldSecond);
            }
            written.push_back(c.dataOut[0]);
        }
    return written;
}

// The {operation, option} of every shading start on the wire.
std::vector<Bytes> StartCommands(const Wire& wire) {
    std::vector<Bytes> starts;
    for (const WireCommand& c : wire)
        if (c.cdb.size() > 2 && c.cdb[0] == kVendorWrite && c.cdb[2] == kExecutePage) starts.push_back(c.dataOut);
    return starts;
}

emu::RunEnding Ending(emu::RunEnd how, BYTE code = emu::kEndCodeSystemError) {
    emu::RunEnding ending;
    ending.how = how;
    ending.errorCode = code;
    return ending;
}

// The runner's picture pasted over the main window's, centred, as the
// technician sees the run.
bool SaveRunOverWindow(const std::string& windowPng, const std::string& runnerPng, const std::string& out) {
    std::optional<RgbPicture> window = ReadPictureFile(windowPng);
    const std::optional<RgbPicture> runner = ReadPictureFile(runnerPng);
    if (!window || !runner) return false;
    const int left = std::max(0, (window->width - runner->width) / 2);
    const int top = std::max(0, (window->height - runner->height) / 2);
    for (int y = 0; y < runner->height && top + y < window->height; ++y)
        for (int x = 0; x < runner->width && left + x < window->width; ++x) {
            const auto p = runner->PixelAt(x, y);
            std::copy(p.begin(), p.end(), window->Pixel(left + x, top + y));
        }
    return WritePngFile(out, *window);
}

// What the chooser showed and how it was answered.
struct Chooser {
    bool shown = false;
    bool paperSource = false;
    bool gray = false;
    bool adf = false;
    bool flatbed = false;
};

// What the runner showed.
struct Runner {
    bool shown = false;
    std::string title;
    std::string endText;
    bool pollRunning = true;
    // Commands the scanner took unreserved, as the run started and as it ended.
    std::size_t unreservedBefore = 0;
    std::size_t unreservedAfter = 0;
};

class ShadingRuns : public MainWindow {
protected:
    void SetUp() override {
        MainWindow::SetUp();
        SetPollPauseForTest([](DWORD) {});
        SetMessagePumpForTest([] {});
    }
    void TearDown() override {
        time.reset();
        SetPollPauseForTest(nullptr);
        SetMessagePumpForTest(nullptr);
        MainWindow::TearDown();
    }

    // A new scanner of `model` reporting `source`, its runs on a clock the
    // runner's pauses move.
    // A code without a profile of its own runs on its family's pages; an
    // OEM partner's product is listed under every brand's lists.
    void Attach(int model, BYTE source = 1) {
        time.reset();
        RemoveScanners();
        emu::ModelProfile profile = FamilyProfile(model);
        // Codes 6 and 10 are listed under every brand's lists only.
        partner = !DriverOf(profile).vendorDescription.empty() || model == 6 || model == 10;
        profile.presetBlocks.push_back({"shadingsource", {source, kHeldSecond}});
        scanner = AddProfile(profile, DriverOf(profile));
        ASSERT_TRUE(scanner);
        time = std::make_unique<EmulatedTime>(*scanner);
    }
    void NextRunsEnd(std::vector<emu::RunEnding> endings) {
        scanner->WithRuntime(
            [&](emu::DeviceRuntime& r) { r.shadingRuns.nextEndings.assign(endings.begin(), endings.end()); });
    }
    // The source the scanner holds now.
    int SourceNow() const {
        const auto block = scanner->StoredBlock("shadingsource");
        return block && !block->empty() ? (*block)[0] : -1;
    }

    // Runs the main window (with the engineering keyword when asked),
    // clicks `button` and, when a dialog `opens`, answers the chooser with
    // OK (or Cancel), the runner's start with its timer and its end with
    // OK. `during` runs inside the runner after the procedure, before OK.
    void ClickRun(UINT button, int engineering = 0, bool opens = true, bool chooserOk = true,
                  const std::function<void(CHarrowfeldDlg&, DialogTester&, DialogTester&)>& during = nullptr) {
        chooser = {};
        runner = {};
        Run(
            [&](CHarrowfeldDlg& dlg, DialogTester& t) {
                ASSERT_EQ(dlg.m_scanner.valid, 1);
                t.Pump();
                if (opens) DialogTester::OnNextModal([&](DialogTester& d) {
                    if (dynamic_cast<CUDlgShadingResol*>(&d.Window())) {
                        chooser.shown = true;
                        chooser.paperSource = d.Visible(IDC_CHECK_ADF);
                        chooser.gray = d.Visible(IDC_CHECK_600DPI_GRAY);
                        auto& resol = static_cast<CUDlgShadingResol&>(d.Window());
                        chooser.adf = resol.m_bAdf != 0;
                        chooser.flatbed = resol.m_bFlatbed != 0;
                        if (chooserOk) {
                            for (int box : untick) EXPECT_TRUE(d.Click(box));
                            DialogTester::OnNextModal([&](DialogTester& r) { Drive(dlg, t, r, during); });
                        }
                        EXPECT_TRUE(d.Click(chooserOk ? IDOK : IDCANCEL));
                        return;
                    }
                    Drive(dlg, t, d, during);
                });
                WireLog::Get().Clear();
                if (beforeClick) beforeClick();
                Click(dlg, button);
                boxesAfterClick = messages->shown().size();
                EXPECT_EQ(DialogTester::PendingScripts(), 0);
                pollAfter = t.IsTimerSet(kPollTimerId) ? static_cast<int>(t.TimerInterval(kPollTimerId)) : -1;
                reservedAfter = dlg.m_bReserved;
                wire = WireLog::Get().Commands();
                Close(t);
            },
            [&](CHarrowfeldDlg& dlg) {
                dlg.m_bFactorySwitch = engineering;
                if (partner) dlg.m_settings.OEM = 1;
            });
    }

    void Drive(CHarrowfeldDlg& dlg, DialogTester& window, DialogTester& r,
               const std::function<void(CHarrowfeldDlg&, DialogTester&, DialogTester&)>& during) {
        runner.shown = dynamic_cast<CUDlgAutoAdjust*>(&r.Window()) != nullptr;
        ASSERT_TRUE(runner.shown);
        r.Pump();
        runner.title = r.Title();
        runner.pollRunning = window.IsTimerSet(kPollTimerId);
        runner.unreservedBefore = scanner->UnreservedCount();
        EXPECT_TRUE(r.FireTimer(CUDlgAutoAdjust::kStartTimerId));
        runner.unreservedAfter = scanner->UnreservedCount();
        runner.endText = r.Text(IDC_STATIC_ADJUST);
        if (during) during(dlg, window, r);
        EXPECT_TRUE(r.Click(IDOK));
    }

    // Whatever the run did: nothing left reserved, released as often as
    // reserved, the poll restarted at once.
    void ExpectLeftClean() {
        EXPECT_EQ(reservedAfter, 0);
        EXPECT_FALSE(scanner->ReservedBy().has_value());
        EXPECT_EQ(Count(wire, kReleaseUnit), Count(wire, kReserveUnit));
        EXPECT_EQ(pollAfter, static_cast<int>(kPollRestartAtOnceMs));
    }

    std::shared_ptr<emu::ScannerEmulator> scanner;
    // Runs right before ClickRun's click, once the window is up.
    std::function<void()> beforeClick;
    // The boxes shown up to the end of ClickRun's click.
    std::size_t boxesAfterClick = 0;
    std::unique_ptr<EmulatedTime> time;
    Chooser chooser;
    Runner runner;
    std::vector<int> untick;  // the chooser's boxes the user clicks off before OK
    bool partner = false;     // the scanner is an OEM partner's product
    int pollAfter = -1;
    int reservedAfter = -1;
    Wire wire;  // the commands from the click to the end of the handler
};

// ------------------------------------------------------------- Shading

struct ShadingCase {
    const char* name;
    int model;
    BYTE source;      // what the scanner reports before
    bool shipment;    // [Debug] Shipment
    bool chooser;     // the resolution choice is asked
    bool gray;        // with its 600 dpi grey box
    std::vector<std::pair<std::string, int>> boxes;  // in order, with their answers
    emu::RunEnd end;  // how the scanner's first run ends
    bool runner;      // the runner opened
    std::string endText;
    Bytes sourceReads;  // shading-source reads (count in [0])
    Bytes writes;       // sources written, in order
    int sourceAfter;
};

// The boxes of the runs below, by a part of their text.
const std::string kCleanPlates = "Reference Plate portions";
const std::string kCleanBackground = "clean the background plates";
const std::string kFlatbedPaper = "reference position on the flatbed";
const std::string kPaper = "Landscape orientation";
const std::string kPaperAdf = "test paper in the ADF.";
const std::string kReverse = "reverse the Reference Plate";
const std::string kSwitch = "switch the Reference Plate";

const ShadingCase kShading[] = {
    // The user's shading data in use: warned, switched for the run, back after it.
    {"m5_user_data_warned", 5, 1, false, false, false, {{kWarning, IDOK}, {kClean, IDOK}}, emu::RunEnd::Finished,
     true, kFinished, {1}, {0, 1}, 1},
    // With [Debug] Shipment: no warning, still switched and back.
    {"m5_shipment_not_warned", 5, 1, true, false, false, {{kClean, IDOK}}, emu::RunEnd::Finished, true, kFinished,
     {1}, {0, 1}, 1},
    {"m5_warning_cancelled", 5, 1, false, false, false, {{kWarning, IDCANCEL}}, emu::RunEnd::Finished, false, "",
     {1}, {}, 1},
    {"m5_factory_data_in_use", 5, 0, false, false, false, {{kClean, IDOK}}, emu::RunEnd::Finished, true, kFinished,
     {1}, {0}, 0},
    // A run that fails, is stopped at the scanner or is never started
    // still gives the user's data back.
    {"m5_run_fails", 5, 1, false, false, false,
     {{kWarning, IDOK}, {kClean, IDOK}, {"System error occurred!", IDOK}}, emu::RunEnd::HardwareError, true, kFailed,
     {1}, {0, 1}, 1},
    {"m5_run_cancelled_at_scanner", 5, 1, false, false, false,
     {{kWarning, IDOK}, {kClean, IDOK}, {"User canceled operation.", IDOK}}, emu::RunEnd::Cancelled, true, kFailed,
     {1}, {0, 1}, 1},
    {"m5_cleaning_cancelled", 5, 1, false, false, false, {{kWarning, IDOK}, {kClean, IDCANCEL}},
     emu::RunEnd::Finished, true, kFailed, {1}, {0, 1}, 1},
    // Models whose run keeps the user's data: no warning.
    {"m37_no_chooser", 37, 1, false, false, false, {{kClean, IDOK}}, emu::RunEnd::Finished, true, kFinished, {1},
     {0, 1}, 1},
    {"m45_chooser", 45, 1, false, true, false, {{"Reference Plate portions", IDOK}}, emu::RunEnd::Finished, true,
     kFinished, {1}, {0, 1}, 1},
    {"m42_chooser_with_gray", 42, 1, false, true, true, {{kClean, IDOK}}, emu::RunEnd::Finished, true, kFinished,
     {1}, {0, 1}, 1},
    // Code 54 and the 47-53 family: chosen, and the source left alone.
    {"m54_source_untouched", 54, 1, false, true, false, {{kClean, IDOK}}, emu::RunEnd::Finished, true, kFinished,
     {0}, {}, 1},
    {"m47_source_untouched", 47, 1, false, true, false, {{kClean, IDOK}}, emu::RunEnd::Finished, true, kFinished,
     {0}, {}, 1},
    // Both paper sources: the sheet feeder's pass, then the flatbed's.
    {"m62_chooser_with_paper_source", 62, 1, false, true, false,
     {{kClean, IDOK}, {"reference position on the flatbed", IDOK}}, emu::RunEnd::Finished, true, kFinished, {1},
     {0, 1}, 1},
    // Every other code whose shading run switches the source, most on their
    // family's pages (with [Debug] Shipment: no warning before the switch).
    // Where the run asks for the plates to be turned, the user cancels: the
    // source is given back all the same.
    {"m6_source_switched", 6, 1, true, false, false,
     {{kClean, IDOK}}, emu::RunEnd::Finished, true, kFinished, {1}, {0, 1}, 1},
    {"m8_source_switched", 8, 1, true, false, false,
     {{kClean, IDOK}}, emu::RunEnd::Finished, true, kFinished, {1}, {0, 1}, 1},
    {"m10_source_switched", 10, 1, true, false, false,
     {{kClean, IDOK}}, emu::RunEnd::Finished, true, kFinished, {1}, {0, 1}, 1},
    {"m12_source_switched", 12, 1, true, false, false,
     {{kCleanPlates, IDOK}, {kPaper, IDOK}, {kReverse, IDCANCEL}}, emu::RunEnd::Finished,
     true, kFailed, {1}, {0, 1}, 1},
    {"m13_source_switched", 13, 1, true, false, false,
     {{kCleanPlates, IDOK}, {kPaper, IDOK}, {kReverse, IDCANCEL}}, emu::RunEnd::Finished,
     true, kFailed, {1}, {0, 1}, 1},
    {"m14_source_switched", 14, 1, true, false, false,
     {{kCleanPlates, IDOK}, {kPaperAdf, IDOK}, {kSwitch, IDCANCEL}}, emu::RunEnd::Finished,
     true, kFailed, {1}, {0, 1}, 1},
    {"m16_source_switched", 16, 1, true, false, false,
     {{kCleanPlates, IDOK}, {kPaper, IDOK}, {kSwitch, IDCANCEL}}, emu::RunEnd::Finished, true, kFailed, {1}, {0, 1}, 1},
    {"m17_source_switched", 17, 1, true, false, false,
     {{kCleanPlates, IDOK}, {kPaper, IDOK}, {kSwitch, IDCANCEL}}, emu::RunEnd::Finished, true, kFailed, {1}, {0, 1}, 1},
    {"m18_source_switched", 18, 1, true, false, false,
     {{kCleanPlates, IDOK}, {kPaper, IDOK}, {kSwitch, IDCANCEL}}, emu::RunEnd::Finished, true, kFailed, {1}, {0, 1}, 1},
    {"m19_source_switched", 19, 1, true, false, false,
     {{kCleanPlates, IDOK}, {kPaper, IDOK}, {kSwitch, IDCANCEL}}, emu::RunEnd::Finished, true, kFailed, {1}, {0, 1}, 1},
    {"m20_source_switched", 20, 1, true, false, false,
     {{kCleanPlates, IDOK}, {kPaper, IDOK}, {kSwitch, IDCANCEL}}, emu::RunEnd::Finished, true, kFailed, {1}, {0, 1}, 1},
    {"m21_source_switched", 21, 1, true, false, false,
     {{kCleanPlates, IDOK}, {kPaper, IDOK}, {kSwitch, IDCANCEL}}, emu::RunEnd::Finished, true, kFailed, {1}, {0, 1}, 1},
    {"m22_source_switched", 22, 1, true, false, false,
     {{kCleanPlates, IDOK}, {kPaper, IDOK}, {kReverse, IDCANCEL}}, emu::RunEnd::Finished,
     true, kFailed, {1}, {0, 1}, 1},
    {"m23_source_switched", 23, 1, true, false, false,
     {{kCleanPlates, IDOK}, {kPaper, IDOK}, {kReverse, IDCANCEL}}, emu::RunEnd::Finished,
     true, kFailed, {1}, {0, 1}, 1},
    {"m25_source_switched", 25, 1, true, false, false,
     {{kCleanPlates, IDOK}, {kPaper, IDOK}, {kReverse, IDCANCEL}}, emu::RunEnd::Finished,
     true, kFailed, {1}, {0, 1}, 1},
    {"m26_source_switched", 26, 1, true, false, false,
     {{kCleanPlates, IDOK}, {kPaper, IDOK}, {kReverse, IDCANCEL}}, emu::RunEnd::Finished,
     true, kFailed, {1}, {0, 1}, 1},
    {"m27_source_switched", 27, 1, true, false, false,
     {{kCleanPlates, IDOK}, {kPaper, IDOK}, {kReverse, IDCANCEL}}, emu::RunEnd::Finished,
     true, kFailed, {1}, {0, 1}, 1},
    {"m28_source_switched", 28, 1, true, false, false,
     {{kCleanPlates, IDOK}, {kPaper, IDOK}, {kReverse, IDCANCEL}}, emu::RunEnd::Finished,
     true, kFailed, {1}, {0, 1}, 1},
    {"m29_source_switched", 29, 1, true, false, false,
     {{kCleanPlates, IDOK}, {kPaper, IDOK}, {kReverse, IDCANCEL}}, emu::RunEnd::Finished,
     true, kFailed, {1}, {0, 1}, 1},
    {"m32_source_switched", 32, 1, true, false, false,
     {{kCleanPlates, IDOK}, {kPaper, IDOK}, {kReverse, IDCANCEL}}, emu::RunEnd::Finished,
     true, kFailed, {1}, {0, 1}, 1},
    {"m38_source_switched", 38, 1, true, false, false,
     {{kClean, IDOK}}, emu::RunEnd::Finished, true, kFinished, {1}, {0, 1}, 1},
    {"m39_source_switched", 39, 1, true, false, false,
     {{kClean, IDOK}}, emu::RunEnd::Finished, true, kFinished, {1}, {0, 1}, 1},
    {"m40_source_switched", 40, 1, true, true, false,
     {{kClean, IDOK}}, emu::RunEnd::Finished, true, kFinished, {1}, {0, 1}, 1},
    {"m41_source_switched", 41, 1, true, true, false,
     {{kClean, IDOK}}, emu::RunEnd::Finished, true, kFinished, {1}, {0, 1}, 1},
    {"m42_source_switched", 42, 1, true, true, true,
     {{kClean, IDOK}}, emu::RunEnd::Finished, true, kFinished, {1}, {0, 1}, 1},
    {"m43_source_switched", 43, 1, true, true, true,
     {{kClean, IDOK}}, emu::RunEnd::Finished, true, kFinished, {1}, {0, 1}, 1},
    {"m46_source_switched", 46, 1, true, true, false,
     {{kCleanPlates, IDOK}}, emu::RunEnd::Finished, true, kFinished, {1}, {0, 1}, 1},
    {"m55_source_switched", 55, 1, true, false, false,
     {{kCleanPlates, IDOK}, {kPaper, IDOK}, {kReverse, IDCANCEL}}, emu::RunEnd::Finished,
     true, kFailed, {1}, {0, 1}, 1},
    {"m56_source_switched", 56, 1, true, false, false,
     {{kCleanPlates, IDOK}, {kPaper, IDOK}, {kReverse, IDCANCEL}}, emu::RunEnd::Finished,
     true, kFailed, {1}, {0, 1}, 1},
    {"m57_source_switched", 57, 1, true, true, false,
     {{kCleanBackground, IDOK}}, emu::RunEnd::Finished, true, kFinished, {1}, {0, 1}, 1},
    {"m58_source_switched", 58, 1, true, true, false,
     {{kCleanBackground, IDOK}}, emu::RunEnd::Finished, true, kFinished, {1}, {0, 1}, 1},
    {"m59_source_switched", 59, 1, true, true, false,
     {{kCleanBackground, IDOK}}, emu::RunEnd::Finished, true, kFinished, {1}, {0, 1}, 1},
    {"m60_source_switched", 60, 1, true, true, false,
     {{kCleanBackground, IDOK}}, emu::RunEnd::Finished, true, kFinished, {1}, {0, 1}, 1},
    {"m61_source_switched", 61, 1, true, true, false,
     {{kCleanBackground, IDOK}}, emu::RunEnd::Finished, true, kFinished, {1}, {0, 1}, 1},
    {"m63_source_switched", 63, 1, true, true, false,
     {{kClean, IDOK}, {kFlatbedPaper, IDOK}}, emu::RunEnd::Finished, true, kFinished, {1}, {0, 1}, 1},
    {"m64_source_switched", 64, 1, true, true, false,
     {{kClean, IDOK}, {kFlatbedPaper, IDOK}}, emu::RunEnd::Finished, true, kFinished, {1}, {0, 1}, 1},
    {"m65_source_switched", 65, 1, true, true, false,
     {{kClean, IDOK}, {kFlatbedPaper, IDOK}}, emu::RunEnd::Finished, true, kFinished, {1}, {0, 1}, 1},
    {"m66_source_switched", 66, 1, true, true, false,
     {{kClean, IDOK}, {kFlatbedPaper, IDOK}}, emu::RunEnd::Finished, true, kFinished, {1}, {0, 1}, 1},
    {"m67_source_switched", 67, 1, true, true, false,
     {{kClean, IDOK}}, emu::RunEnd::Finished, true, kFinished, {1}, {0, 1}, 1},
    {"m68_source_switched", 68, 1, true, true, false,
     {{kClean, IDOK}}, emu::RunEnd::Finished, true, kFinished, {1}, {0, 1}, 1},
    {"m69_source_switched", 69, 1, true, true, false,
     {{kClean, IDOK}}, emu::RunEnd::Finished, true, kFinished, {1}, {0, 1}, 1},
    {"m70_source_switched", 70, 1, true, true, false,
     {{kClean, IDOK}}, emu::RunEnd::Finished, true, kFinished, {1}, {0, 1}, 1},
    {"m71_source_switched", 71, 1, true, true, false,
     {{kClean, IDOK}}, emu::RunEnd::Finished, true, kFinished, {1}, {0, 1}, 1},
    {"m72_source_switched", 72, 1, true, true, false,
     {{kClean, IDOK}}, emu::RunEnd::Finished, true, kFinished, {1}, {0, 1}, 1},
    {"m73_source_switched", 73, 1, true, true, false,
     {{kClean, IDOK}}, emu::RunEnd::Finished, true, kFinished, {1}, {0, 1}, 1},
    {"m74_source_switched", 74, 1, true, true, false,
     {{kClean, IDOK}}, emu::RunEnd::Finished, true, kFinished, {1}, {0, 1}, 1},
    {"m75_source_switched", 75, 1, true, true, false,
     {{kClean, IDOK}}, emu::RunEnd::Finished, true, kFinished, {1}, {0, 1}, 1},
    {"m76_source_switched", 76, 1, true, true, false,
     {{kClean, IDOK}}, emu::RunEnd::Finished, true, kFinished, {1}, {0, 1}, 1},
    {"m77_source_switched", 77, 1, true, true, false,
     {{kClean, IDOK}}, emu::RunEnd::Finished, true, kFinished, {1}, {0, 1}, 1},
    {"m78_source_switched", 78, 1, true, true, false,
     {{kClean, IDOK}}, emu::RunEnd::Finished, true, kFinished, {1}, {0, 1}, 1},
    {"m79_source_switched", 79, 1, true, true, false,
     {{kClean, IDOK}}, emu::RunEnd::Finished, true, kFinished, {1}, {0, 1}, 1},
    {"m80_source_switched", 80, 1, true, true, false,
     {{kClean, IDOK}}, emu::RunEnd::Finished, true, kFinished, {1}, {0, 1}, 1},
    {"m81_source_switched", 81, 1, true, true, false,
     {{kClean, IDOK}}, emu::RunEnd::Finished, true, kFinished, {1}, {0, 1}, 1},
    {"m82_source_switched", 82, 1, true, true, false,
     {{kClean, IDOK}}, emu::RunEnd::Finished, true, kFinished, {1}, {0, 1}, 1},
    {"m83_source_switched", 83, 1, true, true, false,
     {{kClean, IDOK}}, emu::RunEnd::Finished, true, kFinished, {1}, {0, 1}, 1},
    {"m84_source_switched", 84, 1, true, true, false,
     {{kCleanPlates, IDOK}}, emu::RunEnd::Finished, true, kFinished, {1}, {0, 1}, 1},
    {"m85_source_switched", 85, 1, true, true, false,
     {{kCleanPlates, IDOK}}, emu::RunEnd::Finished, true, kFinished, {1}, {0, 1}, 1},
};

void PrintTo(const ShadingCase& c, std::ostream* os) { *os << c.name; }

class ShadingButton : public ShadingRuns, public ::testing::WithParamInterface<ShadingCase> {};

TEST_P(ShadingButton, RunsAndGivesTheSourceBack) {
    const ShadingCase& c = GetParam();
    WriteDorvik(c.shipment ? "Shipment=1\n" : "");
    Attach(c.model, c.source);
    for (const auto& [part, answer] : c.boxes) messages->Expect(part, answer);
    NextRunsEnd({Ending(c.end, 0x31)});
    ClickRun(IDC_BUTTON_SHADING, 0, c.chooser || c.runner);
    EXPECT_EQ(chooser.shown, c.chooser);
    if (c.chooser) {
        EXPECT_EQ(chooser.gray, c.gray);
        EXPECT_EQ(chooser.paperSource, c.model >= 62 && c.model <= 66);
    }
    EXPECT_EQ(runner.shown, c.runner);
    if (c.runner) {
        EXPECT_EQ(runner.title, "Shading");
        EXPECT_EQ(runner.endText, c.endText);
        EXPECT_FALSE(runner.pollRunning);
    }
    EXPECT_EQ(Count(wire, kVendorRead, kShadingSourcePage), c.sourceReads[0]);
    EXPECT_EQ(SourceWrites(wire), c.writes);
    EXPECT_EQ(SourceNow(), c.sourceAfter);
    for (const ScriptedMessages::Shown& box : messages->shown())
        if (box.text.find(kWarning) != std::string::npos) {
            EXPECT_EQ(box.type, static_cast<UINT>(MB_OKCANCEL | MB_ICONQUESTION));
        }
    ExpectLeftClean();
}

INSTANTIATE_TEST_SUITE_P(ModelGroups, ShadingButton, ::testing::ValuesIn(kShading),
                         [](const auto& info) { return std::string(info.param.name); });

// One status read lost while the scanner shades (refused, or answered
// short) does not lose the scanner: the runner reserves it again and watches
// the pass to its end, and the passes after it, on every family of shading
// start. Nothing is left running behind the box, no command goes out
// unreserved, and the user's shading data is switched back.
TEST_F(ShadingRuns, StatusReadLostDuringARunWatchesItToTheEnd) {
    constexpr BYTE kStatusPage = 0x01;
    const emu::SenseData kHardwareFault{.key = 0x04, .asc = 0x44};
    struct Case {
        const char* name;
        int model;
        bool shortReply;  // the status page answered with 4 bytes; else refused
        int passes;       // shading starts on the wire
    };
    const Case kCases[] = {
        {"m5_refused", 5, false, 1},    {"m5_short", 5, true, 1},       {"m42_refused", 42, false, 1},
        {"m45_refused", 45, false, 2},  {"m47_short", 47, true, 1},     {"m54_refused", 54, false, 1},
        {"m57_short", 57, true, 1},     {"m62_refused", 62, false, 2},  {"m67_refused", 67, false, 1},
        {"m84_short", 84, true, 2},
    };
    WriteDorvik("Shipment=1\n");
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Attach(c.model, 1);
        bool armed = false;
        time->OnPause([&] {
            bool busy = false;
            scanner->WithRuntime([&](emu::DeviceRuntime& r) { busy = r.modes.TimedRunBusy(); });
            if (armed || !busy) return;
            armed = true;
            if (c.shortReply)
                scanner->Faults().ReplaceReplyOnPage(kVendorRead, kStatusPage, Bytes(4, 0), 1);
            else
                scanner->Faults().CheckConditionOnPage(kVendorRead, kStatusPage, kHardwareFault, 1);
        });
        messages->AllowAny(IDOK);
        ClickRun(IDC_BUTTON_SHADING, 0, true, true, [&](CHarrowfeldDlg&, DialogTester&, DialogTester& r) {
            EXPECT_TRUE(r.SaveScreenshot(Shot(std::string("status_lost_") + c.name)));
        });
        EXPECT_TRUE(armed) << "the run went busy";
        bool runningAfter = true;
        scanner->WithRuntime([&](emu::DeviceRuntime& r) { runningAfter = r.modes.TimedRunBusy(); });
        EXPECT_FALSE(runningAfter) << "left running: timed run";
        EXPECT_EQ(runner.unreservedAfter, runner.unreservedBefore) << "the runner sent a command unreserved";
        EXPECT_EQ(runner.endText, kFinished);
        EXPECT_EQ(static_cast<int>(StartCommands(wire).size()), c.passes);
        EXPECT_EQ(SourceNow(), 1);
        ExpectLeftClean();
    }
}

// The resolutions left ticked in the chooser reach the runner's shading
// start: the bits of codes 42, 43 (300 dpi 1, 600 dpi 2, 600 dpi grey 4)
// and the selector of the later families (300 dpi 1, 600 dpi 2).
TEST_F(ShadingRuns, TheChosenResolutionsReachTheShadingStart) {
    struct Case {
        const char* name;
        int model;
        std::vector<int> untick;
        std::string prompt;
        std::vector<Bytes> starts;
    };
    const Case cases[] = {
        {"42, 300 dpi", 42, {IDC_CHECK_600DPI, IDC_CHECK_600DPI_GRAY}, kClean, {{0x80, 0x01}}},
        {"42, 600 dpi", 42, {IDC_CHECK_300DPI, IDC_CHECK_600DPI_GRAY}, kClean, {{0x80, 0x02}}},
        {"42, 600 dpi grey", 42, {IDC_CHECK_300DPI, IDC_CHECK_600DPI}, kClean, {{0x80, 0x04}}},
        {"45, 300 dpi", 45, {IDC_CHECK_600DPI}, "Reference Plate portions", {{0x80, 0x05}, {0x80, 0x01}}},
        {"47, 300 dpi", 47, {IDC_CHECK_600DPI}, kClean, {{0x80, 0x0D}}},
        {"57, 600 dpi", 57, {IDC_CHECK_300DPI}, "background plates", {{0x80, 0x02}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Attach(c.model);
        messages->Expect(c.prompt, IDOK);
        untick = c.untick;
        ClickRun(IDC_BUTTON_SHADING);
        untick.clear();
        EXPECT_TRUE(chooser.shown);
        EXPECT_EQ(runner.endText, kFinished);
        EXPECT_EQ(StartCommands(wire), c.starts);
        EXPECT_EQ(SourceNow(), 1);
        ExpectLeftClean();
    }
}

// Cancelling the choice ends the run before any command.
// Both resolutions chosen make two passes; the pass just finished gave the
// scanner back, and the next one starts reserved all the same.
TEST_F(ShadingRuns, EveryPassStartsReserved) {
    for (const int model : {40, 41, 45}) {
        SCOPED_TRACE(model);
        Attach(model);
        messages->AllowAny(IDOK);
        const std::size_t unreservedBefore = scanner->UnreservedCount();
        ClickRun(IDC_BUTTON_SHADING);
        EXPECT_TRUE(chooser.shown);
        EXPECT_EQ(runner.endText, kFinished);
        EXPECT_EQ(StartCommands(wire).size(), 2u);
        EXPECT_EQ(UnreservedSince(*scanner, unreservedBefore, 0xE1, kExecutePage), 0u)
            << "a shading pass started unreserved";
        ExpectLeftClean();
    }
}

TEST_F(ShadingRuns, CancellingTheChoiceSendsNothing) {
    for (int model : {45, 54, 62}) {
        SCOPED_TRACE(model);
        Attach(model);
        ClickRun(IDC_BUTTON_SHADING, 0, true, false);
        EXPECT_TRUE(chooser.shown);
        EXPECT_FALSE(runner.shown);
        EXPECT_TRUE(wire.empty());
        EXPECT_EQ(SourceNow(), 1);
        ExpectLeftClean();
    }
}

// Codes 62-66 in engineering mode: the button fixes the paper source (the
// sheet feeder for Shading, the flatbed for Simple Shading), the choice of
// it is hidden, and neither the cleaning nor the flatbed prompt is asked.
TEST_F(ShadingRuns, EngineeringModeOnCodes62to66FixesThePaperSourceByButton) {
    struct Case {
        UINT button;
        bool aging;  // engineering mode by [Debug] Aging, else by the keyword
        bool adf;
        bool flatbed;
        Bytes start;
    };
    for (const Case& c : {Case{IDC_BUTTON_SHADING, false, true, false, {0x80, 0x0B}},
                          Case{IDC_BUTTON_EASY_SHADING, true, false, true, {0x80, 0x13}}}) {
        SCOPED_TRACE(c.button);
        WriteDorvik(c.aging ? "Aging=1\n" : "");
        Attach(62);
        ClickRun(c.button, c.aging ? 0 : 1);
        EXPECT_TRUE(chooser.shown);
        EXPECT_FALSE(chooser.paperSource);
        EXPECT_EQ(chooser.adf, c.adf);
        EXPECT_EQ(chooser.flatbed, c.flatbed);
        EXPECT_EQ(runner.title, "Shading");
        EXPECT_EQ(runner.endText, kFinished);
        EXPECT_EQ(StartCommands(wire), std::vector<Bytes>{c.start});
        EXPECT_EQ(SourceWrites(wire), (Bytes{0, 1}));
        EXPECT_EQ(SourceNow(), 1);
        ExpectLeftClean();
    }
}

// A source that cannot be read or switched: "Failed to adjust!" and no run;
// one that cannot be written back after the run: the same message, and the
// reservation and the poll as on every other way out.
TEST_F(ShadingRuns, SourceCommandsThatFail) {
    const emu::SenseData refused{.key = 5, .asc = 0x24, .ascq = 0x00};
    const std::string notBack = AppIni().LoadStringEX(IDS_USER_SHADING_SOURCE_KEPT);
    struct Case {
        const char* name;
        UINT button;
        BYTE opcode;    // the command that fails, at once or after the run
        bool afterRun;
        int refusals;   // 0: every time
        Bytes writes;
        int sourceAfter;
        bool notBackBox;  // the put-back refused twice, said so; else "Failed to adjust!" or none
    };
    const Case cases[] = {
        {"read, Shading", IDC_BUTTON_SHADING, kVendorRead, false, 0, {}, 1, false},
        {"switch, Shading", IDC_BUTTON_SHADING, kVendorWrite, false, 0, {0}, 1, false},
        // The put-back is sent as a stop is: refused once, once more.
        {"write back refused once, Shading", IDC_BUTTON_SHADING, kVendorWrite, true, 1, {0, 1, 1}, 1, false},
        {"write back, Shading", IDC_BUTTON_SHADING, kVendorWrite, true, 0, {0, 1, 1}, 0, true},
        {"read, Simple Shading", IDC_BUTTON_EASY_SHADING, kVendorRead, false, 0, {}, 1, false},
        {"write back refused once, Simple Shading", IDC_BUTTON_EASY_SHADING, kVendorWrite, true, 1, {0, 1, 1}, 1,
         false},
        {"write back, Simple Shading", IDC_BUTTON_EASY_SHADING, kVendorWrite, true, 0, {0, 1, 1}, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Attach(37);
        const int count = c.refusals == 0 ? emu::FaultInjector::kAlways : c.refusals;
        if (!c.afterRun) scanner->Faults().CheckConditionOnPage(c.opcode, kShadingSourcePage, refused, count);
        if (c.button == IDC_BUTTON_SHADING && c.afterRun) messages->Expect(kClean, IDOK);
        messages->Expect("", IDOK);  // the command layer's message
        if (c.afterRun && c.refusals != 1) messages->Expect("", IDOK);  // the second refusal's
        if (!c.afterRun) messages->Expect(kFailed, IDOK);
        if (c.notBackBox) messages->Expect(notBack, IDOK);
        ClickRun(c.button, 0, c.afterRun, true, [&](CHarrowfeldDlg&, DialogTester&, DialogTester&) {
            scanner->Faults().CheckConditionOnPage(c.opcode, kShadingSourcePage, refused, count);
        });
        scanner->Faults().Clear();
        ASSERT_FALSE(messages->shown().empty());
        if (!c.afterRun) {
            EXPECT_EQ(messages->shown().back().type, static_cast<UINT>(MB_OK | MB_ICONSTOP));
        }
        if (c.notBackBox) {
            EXPECT_EQ(messages->shown().back().text, notBack);
        }
        EXPECT_EQ(runner.shown, c.afterRun);
        EXPECT_EQ(SourceWrites(wire), c.writes);
        EXPECT_EQ(SourceNow(), c.sourceAfter);
        ExpectLeftClean();
    }
}

// A source read outside 0 and 1 (a reply garbled on the way) is a bad
// reply, not the source to put back: "Failed to adjust!", no run, and
// nothing written over the source the scanner holds. So is a reply that
// brings the source without the page's second byte, which a write would
// have to send back. Codes 62-66 ask for the resolutions first.
TEST_F(ShadingRuns, ASourceReadOutsideItsRangeIsNeitherSwitchedNorPutBack) {
    struct Case {
        UINT button;
        int model;
        bool chooser;
        Bytes reply;
    };
    const Case cases[] = {
        {IDC_BUTTON_SHADING, 12, false, {0xFF, 0xFF}},
        {IDC_BUTTON_SHADING, 37, false, {0x02, 0x00}},
        {IDC_BUTTON_SHADING, 62, true, {0xFF, 0xFF}},
        {IDC_BUTTON_EASY_SHADING, 37, false, {0xFF, 0xFF}},
        {IDC_BUTTON_SHADING, 37, false, {0x01}},
        {IDC_BUTTON_EASY_SHADING, 37, false, {0x01}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("button " + std::to_string(c.button) + " model " + std::to_string(c.model) + " source " +
                     std::to_string(c.reply[0]));
        Attach(c.model);
        // A short reply, and a source outside its range, are the command
        // layer's error, reported before the run's.
        messages->Expect("Scanner request failed", IDOK);
        messages->Expect(kFailed, IDOK);
        Run(
            [&](CHarrowfeldDlg& dlg, DialogTester& t) {
                ASSERT_EQ(dlg.m_scanner.valid, 1);
                t.Pump();
                if (c.chooser) {
                    DialogTester::OnNextModal([](DialogTester& d) {
                        ASSERT_NE(dynamic_cast<CUDlgShadingResol*>(&d.Window()), nullptr);
                        EXPECT_TRUE(d.Click(IDOK));
                    });
                }
                scanner->Faults().ReplaceReplyOnPage(kVendorRead, kShadingSourcePage, c.reply, 1);
                WireLog::Get().Clear();
                // No run is scripted: one that started would be cancelled at
                // once, and what it left behind is what the rows hold.
                Click(dlg, c.button);
                EXPECT_EQ(DialogTester::PendingScripts(), 0);
                pollAfter = t.IsTimerSet(kPollTimerId) ? static_cast<int>(t.TimerInterval(kPollTimerId)) : -1;
                reservedAfter = dlg.m_bReserved;
                wire = WireLog::Get().Commands();
                Close(t);
            },
            [&](CHarrowfeldDlg& dlg) {
                if (partner) dlg.m_settings.OEM = 1;
            });
        scanner->Faults().Clear();
        EXPECT_EQ(SourceWrites(wire), Bytes{});
        EXPECT_EQ(SourceNow(), 1);
        ExpectLeftClean();
    }
}

// ------------------------------------------------------------- Simple Shading

struct SimpleCase {
    const char* name;
    int model;
    int engineering;
    std::vector<std::pair<std::string, int>> boxes;
    emu::RunEnd end;
    bool runner;
    std::string endText;
    Bytes writes;
};

const SimpleCase kSimple[] = {
    {"m22_finished", 22, 0, {}, emu::RunEnd::Finished, true, kFinished, {0, 1}},
    // The test paper asked for and refused: nothing ran to its end, the
    // user's data is back all the same.
    {"m22_no_paper_cancelled", 22, 0, {{"Landscape orientation", IDCANCEL}}, emu::RunEnd::NoPaper, true, kFailed,
     {0, 1}},
    {"m22_cancelled_at_scanner", 22, 0, {{"User canceled operation.", IDOK}}, emu::RunEnd::Cancelled, true, kFailed,
     {0, 1}},
    // No source of its own to switch.
    {"m5_no_source", 5, 0, {}, emu::RunEnd::Finished, true, kFinished, {}},
    // Codes 62-66 without engineering mode: nothing runs.
    {"m62_not_engineering", 62, 0, {}, emu::RunEnd::Finished, false, "", {}},
    // Every other code whose simple shading switches the source, most on
    // their family's pages, and some of the families that switch none.
    {"m12_source_switched", 12, 0, {}, emu::RunEnd::Finished, true, kFinished, {0, 1}},
    {"m13_source_switched", 13, 0, {}, emu::RunEnd::Finished, true, kFinished, {0, 1}},
    {"m14_source_switched", 14, 0, {}, emu::RunEnd::Finished, true, kFinished, {0, 1}},
    {"m16_source_switched", 16, 0, {}, emu::RunEnd::Finished, true, kFinished, {0, 1}},
    {"m17_source_switched", 17, 0, {}, emu::RunEnd::Finished, true, kFinished, {0, 1}},
    {"m18_source_switched", 18, 0, {}, emu::RunEnd::Finished, true, kFinished, {0, 1}},
    {"m19_source_switched", 19, 0, {}, emu::RunEnd::Finished, true, kFinished, {0, 1}},
    {"m20_source_switched", 20, 0, {}, emu::RunEnd::Finished, true, kFinished, {0, 1}},
    {"m21_source_switched", 21, 0, {}, emu::RunEnd::Finished, true, kFinished, {0, 1}},
    {"m23_source_switched", 23, 0, {}, emu::RunEnd::Finished, true, kFinished, {0, 1}},
    {"m25_source_switched", 25, 0, {}, emu::RunEnd::Finished, true, kFinished, {0, 1}},
    {"m26_source_switched", 26, 0, {}, emu::RunEnd::Finished, true, kFinished, {0, 1}},
    {"m27_source_switched", 27, 0, {}, emu::RunEnd::Finished, true, kFinished, {0, 1}},
    {"m28_source_switched", 28, 0, {}, emu::RunEnd::Finished, true, kFinished, {0, 1}},
    {"m29_source_switched", 29, 0, {}, emu::RunEnd::Finished, true, kFinished, {0, 1}},
    {"m32_source_switched", 32, 0, {}, emu::RunEnd::Finished, true, kFinished, {0, 1}},
    {"m37_source_switched", 37, 0, {}, emu::RunEnd::Finished, true, kFinished, {0, 1}},
    {"m38_source_switched", 38, 0, {}, emu::RunEnd::Finished, true, kFinished, {0, 1}},
    {"m39_source_switched", 39, 0, {}, emu::RunEnd::Finished, true, kFinished, {0, 1}},
    {"m40_source_switched", 40, 0, {}, emu::RunEnd::Finished, true, kFinished, {0, 1}},
    {"m41_source_switched", 41, 0, {}, emu::RunEnd::Finished, true, kFinished, {0, 1}},
    {"m42_source_switched", 42, 0, {}, emu::RunEnd::Finished, true, kFinished, {0, 1}},
    {"m43_source_switched", 43, 0, {}, emu::RunEnd::Finished, true, kFinished, {0, 1}},
    {"m45_source_switched", 45, 0, {}, emu::RunEnd::Finished, true, kFinished, {0, 1}},
    {"m46_source_switched", 46, 0, {}, emu::RunEnd::Finished, true, kFinished, {0, 1}},
    {"m47_no_source", 47, 0, {}, emu::RunEnd::Finished, true, kFinished, {}},
    {"m55_no_source", 55, 0, {}, emu::RunEnd::Finished, true, kFinished, {}},
    {"m57_no_source", 57, 0, {}, emu::RunEnd::Finished, true, kFinished, {}},
    {"m84_no_source", 84, 0, {}, emu::RunEnd::Finished, true, kFinished, {}},
};

void PrintTo(const SimpleCase& c, std::ostream* os) { *os << c.name; }

class SimpleShadingButton : public ShadingRuns, public ::testing::WithParamInterface<SimpleCase> {};

TEST_P(SimpleShadingButton, RunsAndGivesTheSourceBack) {
    const SimpleCase& c = GetParam();
    Attach(c.model);
    for (const auto& [part, answer] : c.boxes) messages->Expect(part, answer);
    NextRunsEnd({Ending(c.end)});
    ClickRun(IDC_BUTTON_EASY_SHADING, c.engineering, c.runner);
    EXPECT_FALSE(chooser.shown);
    EXPECT_EQ(runner.shown, c.runner);
    if (c.runner) {
        EXPECT_EQ(runner.title, "Simple Shading");
        EXPECT_EQ(runner.endText, c.endText);
        EXPECT_FALSE(runner.pollRunning);
    } else {
        EXPECT_TRUE(wire.empty());
    }
    EXPECT_EQ(SourceWrites(wire), c.writes);
    EXPECT_EQ(SourceNow(), 1);
    ExpectLeftClean();
}

INSTANTIATE_TEST_SUITE_P(ModelGroups, SimpleShadingButton, ::testing::ValuesIn(kSimple),
                         [](const auto& info) { return std::string(info.param.name); });

// ------------------------------------------------------------- All position

TEST_F(ShadingRuns, AllPositionRunsTheChartAdjustmentWithTheWindowsReservation) {
    Attach(22);
    auto chart = std::make_shared<emu::TestChartSource>();
    chart->front = {.offsetXmm = 0.8, .offsetYmm = -0.6};
    scanner->WithRuntime([&](emu::DeviceRuntime& r) { r.scan.source = chart; });
    bool reservedDuring = false;
    ClickRun(IDC_BUTTON_AUTOADJUST, 0, true, true, [&](CHarrowfeldDlg&, DialogTester&, DialogTester&) {
        // The runner ended its session itself.
        reservedDuring = scanner->ReservedBy().has_value();
    });
    EXPECT_EQ(runner.title, "All Position");
    EXPECT_EQ(runner.endText, kFinished);
    EXPECT_FALSE(reservedDuring);
    EXPECT_GT(Count(wire, kVendorWrite, 0x31), 0);  // the positions written
    ExpectLeftClean();

    // A scanner another program holds: no runner, the poll back at once.
    scanner->Faults().CheckConditionOn(kReserveUnit, {.key = 2, .asc = 0x04, .ascq = 0x00});
    messages->AllowAny(IDCANCEL);
    ClickRun(IDC_BUTTON_AUTOADJUST, 0, false);
    scanner->Faults().Clear();
    EXPECT_FALSE(runner.shown);
    EXPECT_EQ(Count(wire, kReleaseUnit), 0);
    EXPECT_EQ(reservedAfter, 0);
    EXPECT_EQ(pollAfter, static_cast<int>(kPollRestartAtOnceMs));
}

// ------------------------------------------------------------- picture

TEST_F(ShadingRuns, PictureOfTheRunOverTheMainWindow) {
    Attach(45);
    messages->Expect("Reference Plate portions", IDOK);
    const std::string windowPng = Shot("main_window_during_run");
    const std::string runnerPng = Shot("runner");
    ClickRun(IDC_BUTTON_SHADING, 0, true, true, [&](CHarrowfeldDlg&, DialogTester& window, DialogTester& r) {
        EXPECT_TRUE(window.SaveScreenshot(windowPng));
        EXPECT_TRUE(r.SaveScreenshot(runnerPng));
    });
    EXPECT_EQ(runner.endText, kFinished);
    EXPECT_TRUE(SaveRunOverWindow(windowPng, runnerPng, Shot("run_over_main_window")));
    std::filesystem::remove(windowPng);
    EXPECT_TRUE(std::filesystem::exists(Shot("run_over_main_window")));
}

// ------------------------------------------------------------- User Shading

// The dialog opens on the window's scanner, under its own name for the
// line-reduction models, with the poll stopped; the poll comes back at once.
TEST_F(ShadingRuns, UserShadingOpensOnTheWindowsScanner) {
    struct Case {
        int model;
        const char* title;
    };
    for (const Case& c : {Case{5, "User Shading"}, Case{37, "Vertical Line Reduction"}}) {
        SCOPED_TRACE(c.model);
        Attach(c.model);
        std::string title;
        CScannerInfo* handed = nullptr;
        Run([&](CHarrowfeldDlg& dlg, DialogTester& t) {
            ASSERT_EQ(dlg.m_scanner.valid, 1);
            t.Pump();
            bool pollDuring = true;
            DialogTester::OnNextModal([&](DialogTester& d) {
                auto* user = dynamic_cast<CUDlgUserShading*>(&d.Window());
                ASSERT_NE(user, nullptr);
                handed = user->m_pScannerInfo;
                title = d.Title();
                pollDuring = t.IsTimerSet(kPollTimerId);
                EXPECT_TRUE(d.SaveScreenshot(Shot("user_shading_" + std::to_string(c.model))));
                EXPECT_TRUE(d.PressEscape());
            });
            Click(dlg, IDC_BUTTON_USER_SHADING);
            EXPECT_EQ(DialogTester::PendingScripts(), 0);
            EXPECT_EQ(handed, &dlg.m_scanner);
            EXPECT_FALSE(pollDuring);
            EXPECT_EQ(t.TimerInterval(kPollTimerId), kPollRestartAtOnceMs);
            EXPECT_EQ(dlg.m_bReserved, 0);
            Close(t);
        });
        EXPECT_EQ(title, c.title);
        EXPECT_FALSE(scanner->ReservedBy().has_value());
    }
}

// ------------------------------------------------------------- Shading check

TEST_F(ShadingRuns, ShadingCheckOpensTheCheckerOfTheFamily) {
    using Family = CDlgShadingChecker::Family;
    enum class Opens { Line, Coefficients, Nothing };
    struct Case {
        int model;
        Opens opens;
        Family family;  // the coefficient checker's, bound to the window's scanner
    };
    for (const Case& c : {Case{5, Opens::Coefficients, Family::Default}, Case{45, Opens::Coefficients, Family::Code40},
                          Case{42, Opens::Coefficients, Family::Code42}, Case{47, Opens::Line, Family::None},
                          Case{54, Opens::Line, Family::None}}) {
        // The wireless models search the signal instead (TestDmaTest.cpp).
        SCOPED_TRACE(c.model);
        Attach(c.model);
        Opens seen = Opens::Nothing;
        Family family = Family::None;
        Run([&](CHarrowfeldDlg& dlg, DialogTester& t) {
            ASSERT_EQ(dlg.m_scanner.valid, 1);
            t.Pump();
            dlg.KillPollTimer(dlg.m_nTimerId);
            dlg.m_nTimerId = dlg.SetPollTimer(static_cast<int>(kPollTimerId), 777);
            if (c.opens != Opens::Nothing) {
                DialogTester::OnNextModal([&](DialogTester& d) {
                    EXPECT_FALSE(t.IsTimerSet(kPollTimerId));
                    if (dynamic_cast<CUDlgShadingChecker_3318R*>(&d.Window())) {
                        seen = Opens::Line;
                    } else if (auto* coefficients = dynamic_cast<CDlgShadingChecker*>(&d.Window())) {
                        seen = Opens::Coefficients;
                        family = coefficients->GetFamily();
                    }
                    EXPECT_TRUE(d.SaveScreenshot(Shot("checker_" + std::to_string(c.model))));
                    EXPECT_TRUE(d.PressEscape());
                });
            }
            WireLog::Get().Clear();
            Click(dlg, IDC_BUTTON_CHADING_CHECK_TEST);
            EXPECT_EQ(DialogTester::PendingScripts(), 0);
            EXPECT_EQ(seen, c.opens);
            EXPECT_EQ(family, c.family);
            // The wireless models' click leaves the poll as it was.
            EXPECT_EQ(t.TimerInterval(kPollTimerId), c.opens != Opens::Nothing ? kPollRestartAtOnceMs : 777u);
            if (c.opens == Opens::Nothing) {
                EXPECT_TRUE(WireLog::Get().Commands().empty());
            }
            EXPECT_EQ(dlg.m_bReserved, 0);
            Close(t);
        });
    }
}


// ------------------------------------------------------------- scanner gone

// The scanner goes (unplugged, switched off) right after the nth command
// of one kind that a run sends. The command layer says so once; the runner
// and its opener add no box of their own, reserve nothing again, stop
// polling, and end "Failed to adjust!" with OK to close.
TEST_F(ShadingRuns, TheScannerGoneDuringARunIsSaidOnce) {
    // As many commands as a last look and a stop take.
    constexpr std::size_t kSentAfterGone = 8;
    struct Case {
        const char* name;
        int model;
        UINT button;
        BYTE opcode;
        int page;
        int nth;
        bool runs;  // the runner opens
        // Questions asked after the scanner went and before a command
        // could find it gone (the paper prompt after the plates read).
        std::size_t asked = 0;
    };
    const Case kCases[] = {
        {"shading, first status read", 28, IDC_BUTTON_SHADING, kVendorRead, 0x01, 1, true},
        {"shading, the plates read", 28, IDC_BUTTON_SHADING, 0x28, 0x93, 1, true, 1},
        {"shading, the start", 28, IDC_BUTTON_SHADING, kVendorWrite, 0x40, 1, true},
        {"shading, mid-run", 28, IDC_BUTTON_SHADING, kVendorRead, 0x01, 4, true},
        {"shading, a reservation", 28, IDC_BUTTON_SHADING, kReserveUnit, -1, 2, false},
        // The release before the overwrite question finds it gone: no question.
        {"shading, the source read", 28, IDC_BUTTON_SHADING, kVendorRead, 0xA4, 1, false},
        {"simple shading, mid-run", 28, IDC_BUTTON_EASY_SHADING, kVendorRead, 0x01, 3, true},
        {"shading, code 57, mid-run", 57, IDC_BUTTON_SHADING, kVendorRead, 0x01, 3, true},
        {"all position, the values read", 28, IDC_BUTTON_AUTOADJUST, kVendorRead, 0x30, 1, true},
        {"all position, the values cleared", 28, IDC_BUTTON_AUTOADJUST, kVendorWrite, 0x31, 1, true},
        {"all position, the scan", 28, IDC_BUTTON_AUTOADJUST, 0x28, 0x00, 1, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Attach(c.model, 1);
        auto chart = std::make_shared<emu::TestChartSource>();
        scanner->WithRuntime([&](emu::DeviceRuntime& r) { r.scan.source = chart; });
        messages->AllowAny(IDOK);
        ArmVanishAtCommand(c.opcode, c.page, c.nth, scanner.get(), messages.get());
        beforeClick = [] { SetExecuteHookForTest(&VanishAtTheCommand); };
        bool reservedAfterRun = true;
        ClickRun(c.button, 0, c.runs, true, [&](CHarrowfeldDlg&, DialogTester&, DialogTester& r) {
            reservedAfterRun = ScannerReserved != 0;
            EXPECT_TRUE(r.Enabled(IDOK));
        });
        SetExecuteHookForTest(nullptr);
        beforeClick = nullptr;
        ASSERT_TRUE(g_vanishAtCommand.met) << "the run never sent that command";
        std::string texts;
        for (std::size_t i = g_vanishAtCommand.boxesAt; i < boxesAfterClick; ++i)
            texts += "\"" + messages->shown()[i].text.substr(0, 50) + "\" ";
        EXPECT_EQ(boxesAfterClick - g_vanishAtCommand.boxesAt, 1u + c.asked) << "boxes after the scanner went: " << texts;
        // The sense the driver fetches after a failed command is no command
        // of the program's.
        std::size_t sentAfter = 0;
        std::string sent;
        for (std::size_t i = g_vanishAtCommand.wireAt; i < wire.size(); ++i) {
            if (wire[i].cdb.empty() || wire[i].cdb[0] == 0x03) continue;
            ++sentAfter;
            char name[8];
            std::snprintf(name, sizeof name, "%02X/%02X ", wire[i].cdb[0], wire[i].cdb.size() > 2 ? wire[i].cdb[2] : 0);
            sent += name;
        }
        EXPECT_LE(sentAfter, kSentAfterGone) << sent;
        EXPECT_EQ(reservedAfter, 0);
        if (c.runs) {
            // The runner's box says that what was started may still run.
            EXPECT_NE(texts.find("does not answer any more"), std::string::npos) << texts;
            EXPECT_FALSE(reservedAfterRun);
            EXPECT_EQ(runner.endText, kFailed);
        }
        g_vanishAtCommand = {};
        scanner->Faults().Clear();
    }
}

}  // namespace

}  // namespace shading_runs_test
