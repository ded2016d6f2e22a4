// The adjustment runner against emulated scanners: the start commands of
// each model group on the wire, the passes that follow one another, the
// prompts on the way, every way a run ends (with its result code and its
// status line), the bounds of the waits, and the reservation released once
// on every path.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "ModelRoadFixture.h"
#include "device/commands/CommandConventions.h"
#include "device/commands/ImageCommands.h"
#include "emulator/DeviceRuntime.h"
#include "emulator/TestChartSource.h"
#include "platform/ui/DialogTester.h"
#include "shading/CUDlgAutoAdjust.h"
#include "shading/ShadingResource.h"
#include "support/EmulatedTime.h"

namespace auto_adjust_test {
namespace {

constexpr BYTE kVendorRead = 0xE0;
constexpr BYTE kVendorWrite = 0xE1;
constexpr BYTE kStatusPage = 0x01;
constexpr BYTE kExecutePage = 0x40;
constexpr BYTE kOperationModePage = 0x45;
constexpr BYTE kReserveUnit = 0x16;
constexpr BYTE kReleaseUnit = 0x17;

const std::string kFinished = "Finished Adjusting.";
const std::string kFailed = "Failed to adjust!";
const std::string kAdjusting = "Now Adjusting.\r\nPlease Wait...";

using Bytes = std::vector<BYTE>;

// What each CommandPause of the runner does in a test: the scanner's clock
// moves on by the time paused (its runs take their time in no time), the
// pause is counted and handed to the test's hook.
struct PauseSeam {
    static EmulatedTime*& Time() {
        static EmulatedTime* time = nullptr;
        return time;
    }
    static std::vector<DWORD>& Pauses() {
        static std::vector<DWORD> pauses;
        return pauses;
    }
    static std::function<void(DWORD)>& Hook() {
        static std::function<void(DWORD)> hook;
        return hook;
    }
    static void Pause(DWORD ms) {
        Pauses().push_back(ms);
        if (Hook()) Hook()(ms);
        if (Time()) Time()->Advance(ms);
    }
};

emu::RunEnding Ending(emu::RunEnd how, BYTE code = emu::kEndCodeSystemError) {
    emu::RunEnding ending;
    ending.how = how;
    ending.errorCode = code;
    return ending;
}

std::string Shot(const std::string& name) {
    const std::filesystem::path folder = TestOutputDir() / "shading" / "runner";
    std::filesystem::create_directories(folder);
    return (folder / (name + ".png")).string();
}

// The scripted answers, with something the user does at the scanner after
// each box (handed the box's 0-based number).
class UserAtTheScanner final : public IMessageService {
public:
    UserAtTheScanner(IMessageService& answers, std::function<void(size_t)> act)
        : m_answers(answers), m_act(std::move(act)), m_previous(SetMessageService(this)) {}
    ~UserAtTheScanner() override { SetMessageService(m_previous); }
    int ShowMessage(const std::string& text, const std::string& caption, UINT type) override {
        const int answer = m_answers.ShowMessage(text, caption, type);
        m_act(m_boxes++);
        return answer;
    }
    bool ChooseFile(const FileDialogRequest& request, std::string& path) override {
        return m_answers.ChooseFile(request, path);
    }
    bool ChooseFolder(const std::string& title, const std::string& initialFolder, std::string& path) override {
        return m_answers.ChooseFolder(title, initialFolder, path);
    }

private:
    IMessageService& m_answers;
    std::function<void(size_t)> m_act;
    IMessageService* m_previous;
    size_t m_boxes = 0;
};

struct Seen {
    std::string title;
    std::string startText;
    bool okAtStart = true;
    bool closeAtStart = true;
    std::string endText;
    bool okAtEnd = false;
    bool closeAtEnd = false;
};

class AutoAdjustRoad : public ModelRoad {
protected:
    void SetUp() override {
        ModelRoad::SetUp();
        PauseSeam::Pauses().clear();
        PauseSeam::Hook() = nullptr;
        SetPollPauseForTest([](DWORD) {});
        SetMessagePumpForTest([] {});
    }
    void TearDown() override {
        WireLog::Get().SetTamper(nullptr);
        PauseSeam::Hook() = nullptr;
        PauseSeam::Time() = nullptr;
        m_time.reset();
        SetPollPauseForTest(nullptr);
        SetMessagePumpForTest(nullptr);
        EXPECT_TRUE(DialogTester::TakeProblems().empty());
        ModelRoad::TearDown();
    }

    // A new scanner of `model` (on the pages of `pagesOf` when given), its
    // clock moved by the runner's pauses.
    std::shared_ptr<emu::ScannerEmulator> Open(int model, int pagesOf = 0) {
        if (pagesOf) return Open(ProfileAs(model, pagesOf));
        const emu::ModelProfile* own = emu::ModelProfile::FindByModelCode(model);
        if (!own) ADD_FAILURE() << "no profile of model " << model;
        return own ? Open(*own) : nullptr;
    }
    // A new scanner of `profile`, its clock moved by the runner's pauses.
    std::shared_ptr<emu::ScannerEmulator> Open(const emu::ModelProfile& profile) {
        PauseSeam::Time() = nullptr;
        m_time.reset();
        scanner = OpenProfile(profile, info);
        EXPECT_TRUE(scanner) << "model " << profile.modelCode;
        if (!scanner) return nullptr;
        m_time = std::make_unique<EmulatedTime>(*scanner);
        PauseSeam::Time() = m_time.get();
        SetCommandPauseForTest(&PauseSeam::Pause);
        return scanner;
    }
    // How the scanner's next runs end, first first.
    void NextRunsEnd(std::vector<emu::RunEnding> endings) {
        scanner->WithRuntime([&](emu::DeviceRuntime& r) {
            r.shadingRuns.nextEndings.assign(endings.begin(), endings.end());
        });
    }
    // What the scanner reports before anything runs.
    void Reports(BYTE state, BYTE code, std::uint32_t value) {
        emu::StatusPage page;
        page.scannerState = state;
        page.errorCode[0] = code;
        page.statusWord = value;
        scanner->SetStatus(page);
    }

    // Opens the runner, fires its start timer and closes it with OK, noting
    // what the user saw; screenshots under `shot` when given.
    Seen Run(CUDlgAutoAdjust& dlg, const std::string& shot = {}) {
        Seen seen;
        WireLog::Get().Clear();
        DialogTester::RunModal(dlg, [&](DialogTester& t) {
            t.Pump();
            seen.title = t.Title();
            seen.startText = t.Text(IDC_STATIC_ADJUST);
            seen.okAtStart = t.Enabled(IDOK);
            seen.closeAtStart = t.CloseEnabled();
            if (!shot.empty()) {
                EXPECT_TRUE(t.SaveScreenshot(Shot(shot + "_start")));
            }
            EXPECT_EQ(t.TimerInterval(CUDlgAutoAdjust::kStartTimerId), CUDlgAutoAdjust::kStartDelayMs);
            EXPECT_TRUE(t.FireTimer(CUDlgAutoAdjust::kStartTimerId));
            seen.endText = t.Text(IDC_STATIC_ADJUST);
            seen.okAtEnd = t.Enabled(IDOK);
            seen.closeAtEnd = t.CloseEnabled();
            if (!shot.empty()) {
                EXPECT_TRUE(t.SaveScreenshot(Shot(shot + "_end")));
            }
            EXPECT_TRUE(t.Click(IDOK));
        });
        return seen;
    }

    // Runs mode `mode` with the opener's reservation flag.
    Seen RunMode(BYTE mode, int factory = 0, int with300 = 0, int with600 = 0,
                 const std::function<void(CUDlgAutoAdjust&)>& more = nullptr, const std::string& shot = {}) {
        CUDlgAutoAdjust dlg;
        dlg.SetParam(mode, &info, factory, with300, with600, &reserved);
        if (more) more(dlg);
        const Seen seen = Run(dlg, shot);
        result = dlg.m_nResult;
        return seen;
    }

    // The {operation, option} of every execute-operation write.
    static std::vector<Bytes> StartCommands() {
        std::vector<Bytes> starts;
        for (const WireCommand& c : WireLog::Get().Commands())
            if (c.cdb.size() > 2 && c.cdb[0] == kVendorWrite && c.cdb[2] == kExecutePage) starts.push_back(c.dataOut);
        return starts;
    }
    static int Count(BYTE opcode, int page = -1) {
        int n = 0;
        for (const WireCommand& c : WireLog::Get().Commands())
            n += !c.cdb.empty() && c.cdb[0] == opcode && (page < 0 || (c.cdb.size() > 2 && c.cdb[2] == page));
        return n;
    }
    // Whatever path the run took, the scanner is left free, released as
    // often as it was reserved, and the opener's flag says so.
    void ExpectReleased() {
        EXPECT_EQ(reserved, 0);
        EXPECT_FALSE(scanner->ReservedBy().has_value());
        EXPECT_EQ(Count(kReleaseUnit), Count(kReserveUnit));
    }
    CScannerInfo info;
    std::shared_ptr<emu::ScannerEmulator> scanner;
    int reserved = 0;
    int result = -1;

private:
    std::unique_ptr<EmulatedTime> m_time;
};

// ---------------------------------------------------------------- passes

struct PassCase {
    const char* name;
    int model;
    BYTE mode;
    int with300, with600, gray, adf, flatbed, factory;
    std::vector<std::string> prompts;  // parts of the boxes, in order (all answered OK)
    std::vector<Bytes> starts;         // the start commands on the wire
    int pagesOf = 0;                   // a model without a profile of its own: the pages of this one
};

const PassCase kPasses[] = {
    {"m1_simple", 1, 6, 0, 0, 0, 0, 0, 0, {}, {{0x81, 0x00}}},
    {"m22_simple_plates_white", 22, 6, 0, 0, 0, 0, 0, 0, {}, {{0x81, 0x00}}},
    {"m62_simple", 62, 6, 0, 0, 0, 0, 0, 0, {}, {{0x80, 0x00}}},
    {"m41_both_resolutions", 41, 7, 1, 1, 0, 0, 0, 0, {"carefully clean"}, {{0x80, 0x00}, {0x80, 0x01}}},
    {"m41_600_only", 41, 7, 0, 1, 0, 0, 0, 0, {"carefully clean"}, {{0x80, 0x01}}},
    {"m41_300_only", 41, 7, 1, 0, 0, 0, 0, 0, {"carefully clean"}, {{0x80, 0x00}}},
    {"m42_all_three", 42, 7, 1, 1, 1, 0, 0, 0, {"carefully clean"}, {{0x80, 0x07}}},
    // One bit per resolution box: 300 dpi 1, 600 dpi 2, 600 dpi gray 4.
    {"m42_300_only", 42, 7, 1, 0, 0, 0, 0, 0, {"carefully clean"}, {{0x80, 0x01}}},
    {"m42_600_only", 42, 7, 0, 1, 0, 0, 0, 0, {"carefully clean"}, {{0x80, 0x02}}},
    {"m43_600_gray_only", 43, 7, 0, 0, 1, 0, 0, 0, {"carefully clean"}, {{0x80, 0x04}}, 42},
    {"m43_300_and_gray", 43, 7, 1, 0, 1, 0, 0, 0, {"carefully clean"}, {{0x80, 0x05}}, 42},
    {"m45_two_passes", 45, 7, 1, 1, 0, 0, 0, 0, {"Reference Plate portions"}, {{0x80, 0x07}, {0x80, 0x03}}},
    {"m84_two_passes", 84, 7, 1, 0, 0, 0, 0, 0, {"Reference Plate portions"}, {{0x80, 0x05}, {0x80, 0x01}}},
    {"m47", 47, 7, 1, 1, 0, 0, 0, 0, {"carefully clean"}, {{0x80, 0x0F}}},
    {"m54", 54, 7, 0, 1, 0, 0, 0, 0, {"carefully clean"}, {{0x80, 0x06}}},
    {"m57", 57, 7, 1, 1, 0, 0, 0, 0, {"background plates"}, {{0x80, 0x03}}},
    {"m67", 67, 7, 1, 1, 0, 0, 0, 0, {"carefully clean"}, {{0x80, 0x0B}}},
    {"m33_other", 33, 7, 0, 0, 0, 0, 0, 0, {}, {{0x80, 0x00}}},
    // Sheet feeder first, then the flatbed after its prompt.
    {"m62_adf_then_flatbed", 62, 7, 1, 1, 0, 1, 1, 0, {"carefully clean", "reference position on the flatbed"},
     {{0x80, 0x0B}, {0x80, 0x13}}},
    // The factory switch skips the cleaning and the flatbed prompts.
    {"m62_flatbed_factory", 62, 7, 0, 1, 0, 0, 1, 1, {}, {{0x80, 0x12}}},
};

void PrintTo(const PassCase& c, std::ostream* os) { *os << c.name; }

class ShadingPasses : public AutoAdjustRoad, public ::testing::WithParamInterface<PassCase> {};

TEST_P(ShadingPasses, StartCommandsOnTheWireAndFinish) {
    const PassCase& c = GetParam();
    ASSERT_TRUE(Open(c.model, c.pagesOf));
    for (const std::string& part : c.prompts) messages->Expect(part, IDOK);
    const Seen seen = RunMode(c.mode, c.factory, c.with300, c.with600, [&](CUDlgAutoAdjust& d) {
        d.m_b600dpiGray = c.gray;
        d.m_bAdf = c.adf;
        d.m_bFlatbed = c.flatbed;
    });
    EXPECT_EQ(StartCommands(), c.starts);
    EXPECT_EQ(seen.title, c.mode == 6 ? "Simple Shading" : "Shading");
    EXPECT_EQ(seen.startText, kAdjusting);
    EXPECT_FALSE(seen.okAtStart);
    EXPECT_FALSE(seen.closeAtStart);
    EXPECT_EQ(seen.endText, kFinished);
    EXPECT_TRUE(seen.okAtEnd);
    EXPECT_TRUE(seen.closeAtEnd);
    EXPECT_EQ(result, 0);
    ExpectReleased();
}

INSTANTIATE_TEST_SUITE_P(ModelGroups, ShadingPasses, ::testing::ValuesIn(kPasses),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- every code

// The boxes of the runs below, whole, as the user reads them.
const std::string kCleanDoor =
    "Please open the door of the scanner.\r\nAnd clean the Conveyor, Rollers, and the surfaces of Image Sensor and "
    "Reference Plate portions (Front and Back).";
const std::string kCleanGlass =
    "Please open the scanner's door and carefully clean the scanner's conveyor, rollers, and scanning glass section.";
const std::string kCleanBackground =
    "Open the scanner's door, and clean the background plates, conveyor, and scanning glass section.";
const std::string kPaperAdf = "Please set the Shading Adjustment test paper in the ADF.";
const std::string kPaperLandscape = "Please set the Shading Adjustment test paper in the ADF in the Landscape orientation.";
const std::string kPaperTray = "Please set the Shading Adjustment test paper to the feed tray (hopper tray).";
const std::string kNoPaper = "No Paper! Please set the paper.";
const std::string kPaperPortrait = "Please set the Shading Adjustment test paper in the ADF in the Portrait orientation.";
const std::string kFlatbed =
    "Please set the Shading Adjustment test paper in the landscape orientation according to the reference position "
    "on the flatbed. \r\n";
const std::string kReverseToBlack = "Please reverse the Reference Plate.\r\n\r\nFront :  Black  Back : Black  ";
const std::string kSwitchToBlack = "Please switch the Reference Plate.\r\n\r\nFront :  Black  Back : Black  ";

// One model code: what its runs send and ask. The shading (mode 7) runs
// with every resolution box ticked and both paper sources chosen.
struct CodeCase {
    int code;
    Bytes simple;                    // the start command of the simple shading (mode 6)
    std::vector<Bytes> starts;       // the start commands of the shading, in order
    std::vector<std::string> boxes;  // the shading's boxes, in order, all answered OK
    std::string paper;               // the box for a test paper missing at the start
    bool keeps;                      // the scanner stays held while the user is asked
    int reads;                       // status reads before a busy scanner is refused
    std::string sensorPaper;         // the double-feed sensor adjustment's box for it
};

const CodeCase kCodes[] = {
    // The reference-plate models: operation 0x81 for the simple shading,
    // 0x80 for both passes (white plates, then black), option = selector & 1
    // with selector 0. The plates are reversed on 12, 13, 22, 23, 25-29, 32,
    // 55 and 56, switched on the others; 14 asks for the paper in the ADF.
    {12, {0x81, 0x00}, {{0x80, 0x00}, {0x80, 0x00}}, {kCleanDoor, kPaperLandscape, kReverseToBlack}, kPaperLandscape, false, 1, kNoPaper},
    {13, {0x81, 0x00}, {{0x80, 0x00}, {0x80, 0x00}}, {kCleanDoor, kPaperLandscape, kReverseToBlack}, kPaperLandscape, false, 1, kNoPaper},
    {14, {0x81, 0x00}, {{0x80, 0x00}, {0x80, 0x00}}, {kCleanDoor, kPaperAdf, kSwitchToBlack}, kPaperAdf, false, 1, kNoPaper},
    {16, {0x81, 0x00}, {{0x80, 0x00}, {0x80, 0x00}}, {kCleanDoor, kPaperLandscape, kSwitchToBlack}, kPaperLandscape, false, 1, kNoPaper},
    {17, {0x81, 0x00}, {{0x80, 0x00}, {0x80, 0x00}}, {kCleanDoor, kPaperLandscape, kSwitchToBlack}, kPaperLandscape, false, 1, kPaperPortrait},
    {18, {0x81, 0x00}, {{0x80, 0x00}, {0x80, 0x00}}, {kCleanDoor, kPaperLandscape, kSwitchToBlack}, kPaperLandscape, false, 1, kPaperPortrait},
    {19, {0x81, 0x00}, {{0x80, 0x00}, {0x80, 0x00}}, {kCleanDoor, kPaperLandscape, kSwitchToBlack}, kPaperLandscape, false, 1, kPaperPortrait},
    {20, {0x81, 0x00}, {{0x80, 0x00}, {0x80, 0x00}}, {kCleanDoor, kPaperLandscape, kSwitchToBlack}, kPaperLandscape, false, 1, kPaperPortrait},
    {21, {0x81, 0x00}, {{0x80, 0x00}, {0x80, 0x00}}, {kCleanDoor, kPaperLandscape, kSwitchToBlack}, kPaperLandscape, false, 1, kPaperPortrait},
    {22, {0x81, 0x00}, {{0x80, 0x00}, {0x80, 0x00}}, {kCleanDoor, kPaperLandscape, kReverseToBlack}, kPaperLandscape, false, 1, kPaperPortrait},
    {23, {0x81, 0x00}, {{0x80, 0x00}, {0x80, 0x00}}, {kCleanDoor, kPaperLandscape, kReverseToBlack}, kPaperLandscape, false, 1, kPaperPortrait},
    {25, {0x81, 0x00}, {{0x80, 0x00}, {0x80, 0x00}}, {kCleanDoor, kPaperLandscape, kReverseToBlack}, kPaperLandscape, false, 1, kNoPaper},
    {26, {0x81, 0x00}, {{0x80, 0x00}, {0x80, 0x00}}, {kCleanDoor, kPaperLandscape, kReverseToBlack}, kPaperLandscape, false, 1, kNoPaper},
    {27, {0x81, 0x00}, {{0x80, 0x00}, {0x80, 0x00}}, {kCleanDoor, kPaperLandscape, kReverseToBlack}, kPaperLandscape, false, 1, kNoPaper},
    {28, {0x81, 0x00}, {{0x80, 0x00}, {0x80, 0x00}}, {kCleanDoor, kPaperLandscape, kReverseToBlack}, kPaperLandscape, false, 1, kNoPaper},
    {29, {0x81, 0x00}, {{0x80, 0x00}, {0x80, 0x00}}, {kCleanDoor, kPaperLandscape, kReverseToBlack}, kPaperLandscape, false, 1, kNoPaper},
    {32, {0x81, 0x00}, {{0x80, 0x00}, {0x80, 0x00}}, {kCleanDoor, kPaperLandscape, kReverseToBlack}, kPaperLandscape, false, 1, kNoPaper},
    {55, {0x81, 0x00}, {{0x80, 0x00}, {0x80, 0x00}}, {kCleanDoor, kPaperLandscape, kReverseToBlack}, kPaperLandscape, false, 5, kNoPaper},
    {56, {0x81, 0x00}, {{0x80, 0x00}, {0x80, 0x00}}, {kCleanDoor, kPaperLandscape, kReverseToBlack}, kPaperLandscape, false, 5, kNoPaper},
    // 40 and 41: one pass per resolution, 300 dpi (selector 0) then 600 dpi
    // (selector 1), operation 0x80 and option = selector & 1.
    {40, {0x81, 0x00}, {{0x80, 0x00}, {0x80, 0x01}}, {kCleanGlass}, kPaperTray, false, 5, kNoPaper},
    {41, {0x81, 0x00}, {{0x80, 0x00}, {0x80, 0x01}}, {kCleanGlass}, kPaperTray, false, 5, kNoPaper},
    // 42 and 43: one pass, the option one bit per resolution box (300 1,
    // 600 2, 600 grey 4); none ticked for the simple shading.
    {42, {0x80, 0x00}, {{0x80, 0x07}}, {kCleanGlass}, kPaperTray, false, 5, kNoPaper},
    {43, {0x80, 0x00}, {{0x80, 0x07}}, {kCleanGlass}, kPaperTray, false, 5, kNoPaper},
    // 45, 46, 84 and 85: selector 3 (300 | 600); the first pass 0x80 with
    // option selector | 4, the second 0x80 with the selector; the simple
    // shading 0x81. 84 and 85 keep the scanner while asking.
    {45, {0x81, 0x00}, {{0x80, 0x07}, {0x80, 0x03}}, {kCleanDoor}, kPaperTray, false, 5, kPaperPortrait},
    {46, {0x81, 0x00}, {{0x80, 0x07}, {0x80, 0x03}}, {kCleanDoor}, kPaperTray, false, 5, kPaperPortrait},
    {84, {0x81, 0x00}, {{0x80, 0x07}, {0x80, 0x03}}, {kCleanDoor}, kPaperTray, true, 5, kPaperPortrait},
    {85, {0x81, 0x00}, {{0x80, 0x07}, {0x80, 0x03}}, {kCleanDoor}, kPaperTray, true, 5, kPaperPortrait},
    // 47-53: option (selector & 3) | 0x0C.
    {47, {0x80, 0x0C}, {{0x80, 0x0F}}, {kCleanGlass}, kPaperTray, false, 5, kNoPaper},
    {48, {0x80, 0x0C}, {{0x80, 0x0F}}, {kCleanGlass}, kPaperTray, false, 5, kNoPaper},
    {49, {0x80, 0x0C}, {{0x80, 0x0F}}, {kCleanGlass}, kPaperTray, false, 5, kNoPaper},
    {50, {0x80, 0x0C}, {{0x80, 0x0F}}, {kCleanGlass}, kPaperTray, false, 5, kNoPaper},
    {51, {0x80, 0x0C}, {{0x80, 0x0F}}, {kCleanGlass}, kPaperTray, false, 5, kNoPaper},
    {52, {0x80, 0x0C}, {{0x80, 0x0F}}, {kCleanGlass}, kPaperTray, false, 5, kNoPaper},
    {53, {0x80, 0x0C}, {{0x80, 0x0F}}, {kCleanGlass}, kPaperTray, false, 5, kNoPaper},
    // 54: option (selector & 3) | 0x04.
    {54, {0x80, 0x04}, {{0x80, 0x07}}, {kCleanGlass}, kPaperTray, false, 5, kNoPaper},
    // 57-61: option selector & 3; the background plates to clean.
    {57, {0x80, 0x00}, {{0x80, 0x03}}, {kCleanBackground}, kPaperTray, false, 5, kPaperTray},
    {58, {0x80, 0x00}, {{0x80, 0x03}}, {kCleanBackground}, kPaperTray, false, 5, kPaperTray},
    {59, {0x80, 0x00}, {{0x80, 0x03}}, {kCleanBackground}, kPaperTray, false, 5, kPaperTray},
    {60, {0x80, 0x00}, {{0x80, 0x03}}, {kCleanBackground}, kPaperTray, false, 5, kPaperTray},
    {61, {0x80, 0x00}, {{0x80, 0x03}}, {kCleanBackground}, kPaperTray, false, 5, kPaperTray},
    // 62-66: option ((feeder | flatbed << 1) << 3) | (selector & 3): the
    // sheet feeder's pass, then the flatbed's after its box; the simple
    // shading chooses neither.
    {62, {0x80, 0x00}, {{0x80, 0x0B}, {0x80, 0x13}}, {kCleanGlass, kFlatbed}, kPaperTray, false, 5, kNoPaper},
    {63, {0x80, 0x00}, {{0x80, 0x0B}, {0x80, 0x13}}, {kCleanGlass, kFlatbed}, kPaperTray, false, 5, kNoPaper},
    {64, {0x80, 0x00}, {{0x80, 0x0B}, {0x80, 0x13}}, {kCleanGlass, kFlatbed}, kPaperTray, false, 5, kNoPaper},
    {65, {0x80, 0x00}, {{0x80, 0x0B}, {0x80, 0x13}}, {kCleanGlass, kFlatbed}, kPaperTray, false, 5, kNoPaper},
    {66, {0x80, 0x00}, {{0x80, 0x0B}, {0x80, 0x13}}, {kCleanGlass, kFlatbed}, kPaperTray, false, 5, kNoPaper},
    // 67-83: the sheet feeder always (0x08), selector & 3; the scanner kept.
    {67, {0x80, 0x08}, {{0x80, 0x0B}}, {kCleanGlass}, kPaperTray, true, 5, kNoPaper},
    {68, {0x80, 0x08}, {{0x80, 0x0B}}, {kCleanGlass}, kPaperTray, true, 5, kNoPaper},
    {69, {0x80, 0x08}, {{0x80, 0x0B}}, {kCleanGlass}, kPaperTray, true, 5, kNoPaper},
    {70, {0x80, 0x08}, {{0x80, 0x0B}}, {kCleanGlass}, kPaperTray, true, 5, kNoPaper},
    {71, {0x80, 0x08}, {{0x80, 0x0B}}, {kCleanGlass}, kPaperTray, true, 5, kNoPaper},
    {72, {0x80, 0x08}, {{0x80, 0x0B}}, {kCleanGlass}, kPaperTray, true, 5, kNoPaper},
    {73, {0x80, 0x08}, {{0x80, 0x0B}}, {kCleanGlass}, kPaperTray, true, 5, kNoPaper},
    {74, {0x80, 0x08}, {{0x80, 0x0B}}, {kCleanGlass}, kPaperTray, true, 5, kNoPaper},
    {75, {0x80, 0x08}, {{0x80, 0x0B}}, {kCleanGlass}, kPaperTray, true, 5, kNoPaper},
    {76, {0x80, 0x08}, {{0x80, 0x0B}}, {kCleanGlass}, kPaperTray, true, 5, kNoPaper},
    {77, {0x80, 0x08}, {{0x80, 0x0B}}, {kCleanGlass}, kPaperTray, true, 5, kNoPaper},
    {78, {0x80, 0x08}, {{0x80, 0x0B}}, {kCleanGlass}, kPaperTray, true, 5, kNoPaper},
    {79, {0x80, 0x08}, {{0x80, 0x0B}}, {kCleanGlass}, kPaperTray, true, 5, kNoPaper},
    {80, {0x80, 0x08}, {{0x80, 0x0B}}, {kCleanGlass}, kPaperTray, true, 5, kNoPaper},
    {81, {0x80, 0x08}, {{0x80, 0x0B}}, {kCleanGlass}, kPaperTray, true, 5, kNoPaper},
    {82, {0x80, 0x08}, {{0x80, 0x0B}}, {kCleanGlass}, kPaperTray, true, 5, kNoPaper},
    {83, {0x80, 0x08}, {{0x80, 0x0B}}, {kCleanGlass}, kPaperTray, true, 5, kNoPaper},
    // All others: one pass, 0x81 simple and 0x80 shading, selector 0. The
    // cleaning box only on 5, 6, 8, 10 and 37-39; the test paper in the
    // tray only on 37-39.
    {1, {0x81, 0x00}, {{0x80, 0x00}}, {}, kNoPaper, false, 1, kNoPaper},
    {2, {0x81, 0x00}, {{0x80, 0x00}}, {}, kNoPaper, false, 1, kNoPaper},
    {3, {0x81, 0x00}, {{0x80, 0x00}}, {}, kNoPaper, false, 1, kNoPaper},
    {4, {0x81, 0x00}, {{0x80, 0x00}}, {}, kNoPaper, false, 1, kNoPaper},
    {5, {0x81, 0x00}, {{0x80, 0x00}}, {kCleanGlass}, kNoPaper, false, 1, kNoPaper},
    {6, {0x81, 0x00}, {{0x80, 0x00}}, {kCleanGlass}, kNoPaper, false, 1, kNoPaper},
    {7, {0x81, 0x00}, {{0x80, 0x00}}, {}, kNoPaper, false, 1, kNoPaper},
    {8, {0x81, 0x00}, {{0x80, 0x00}}, {kCleanGlass}, kNoPaper, false, 1, kNoPaper},
    {9, {0x81, 0x00}, {{0x80, 0x00}}, {}, kNoPaper, false, 1, kNoPaper},
    {10, {0x81, 0x00}, {{0x80, 0x00}}, {kCleanGlass}, kNoPaper, false, 1, kNoPaper},
    {30, {0x81, 0x00}, {{0x80, 0x00}}, {}, kNoPaper, false, 1, kNoPaper},
    {31, {0x81, 0x00}, {{0x80, 0x00}}, {}, kNoPaper, false, 1, kNoPaper},
    {33, {0x81, 0x00}, {{0x80, 0x00}}, {}, kNoPaper, false, 1, kNoPaper},
    {34, {0x81, 0x00}, {{0x80, 0x00}}, {}, kNoPaper, false, 1, kNoPaper},
    {37, {0x81, 0x00}, {{0x80, 0x00}}, {kCleanGlass}, kPaperTray, false, 1, kNoPaper},
    {38, {0x81, 0x00}, {{0x80, 0x00}}, {kCleanGlass}, kPaperTray, false, 1, kNoPaper},
    {39, {0x81, 0x00}, {{0x80, 0x00}}, {kCleanGlass}, kPaperTray, false, 1, kNoPaper},
    {44, {0x81, 0x00}, {{0x80, 0x00}}, {}, kNoPaper, false, 1, kNoPaper},
};

void PrintTo(const CodeCase& c, std::ostream* os) { *os << "code " << c.code; }

// The codes whose family profile does not open as the code itself here;
// their rows run on the family's scanner taken for the code (the runner
// goes by the code alone).
bool OpensAsItself(int code) { return code != 6 && code != 7 && code != 9 && code != 10 && code != 30 && code != 31; }

class EveryCode : public AutoAdjustRoad, public ::testing::WithParamInterface<CodeCase> {
protected:
    void SetUp() override {
        AutoAdjustRoad::SetUp();
        const int code = GetParam().code;
        if (OpensAsItself(code)) {
            ASSERT_TRUE(Open(FamilyProfile(code)));
        } else {
            ASSERT_TRUE(Open(FamilyBase(code)));
            info.modelCode = static_cast<BYTE>(code);
        }
        ASSERT_EQ(info.modelCode, code);
        // Short runs: a few polls each.
        scanner->WithRuntime([](emu::DeviceRuntime& r) {
            r.shadingRuns.shadingMs = 3000;
            r.shadingRuns.doubleFeedMs = 3000;
        });
    }
    // Scripts `boxes`, each answered `answer`; notes whether the scanner
    // was held while each was shown, and turns the plates where a box asks.
    void Answer(const std::vector<std::string>& boxes, int answer) {
        m_firstBox = messages->shown().size();
        held.clear();
        for (const std::string& box : boxes)
            messages->Expect(box, answer, [this, box] {
                held.push_back(scanner->ReservedBy().has_value());
                if (box.find("Black") != std::string::npos)
                    scanner->WithRuntime([](emu::DeviceRuntime& r) {
                        r.scan.frontPlateBlack = true;
                        r.scan.backPlateBlack = true;
                    });
            });
    }
    // The texts of the boxes shown since Answer, whole.
    std::vector<std::string> Shown() const {
        std::vector<std::string> texts;
        for (size_t i = m_firstBox; i < messages->shown().size(); ++i) texts.push_back(messages->shown()[i].text);
        return texts;
    }
    std::vector<bool> held;

private:
    size_t m_firstBox = 0;
};

// The simple shading: started with the code's command and finished; the
// test paper missing at the start asked for with the code's box (the
// scanner let go meanwhile unless the code keeps it), Cancel giving up; a
// system error at the end of the run (0x31: above 0x20 and outside the
// codes of a finished pass) said and failing the run, since no shading was
// left behind; a busy scanner refused after the code's status reads.
TEST_P(EveryCode, SimpleShading) {
    const CodeCase& c = GetParam();
    {
        SCOPED_TRACE("finished");
        const Seen seen = RunMode(6);
        EXPECT_EQ(StartCommands(), std::vector<Bytes>{c.simple});
        EXPECT_EQ(seen.endText, kFinished);
        EXPECT_EQ(result, 0);
        ExpectReleased();
    }
    {
        SCOPED_TRACE("no paper");
        NextRunsEnd({Ending(emu::RunEnd::NoPaper)});
        Answer({c.paper}, IDCANCEL);
        const Seen seen = RunMode(6);
        EXPECT_EQ(Shown(), std::vector<std::string>{c.paper});
        EXPECT_EQ(held, std::vector<bool>{c.keeps});
        EXPECT_EQ(StartCommands(), std::vector<Bytes>{c.simple});
        EXPECT_EQ(seen.endText, kFailed);
        EXPECT_EQ(result, 1);
        ExpectReleased();
    }
    {
        SCOPED_TRACE("system error");
        NextRunsEnd({Ending(emu::RunEnd::HardwareError, 0x31)});
        Answer({""}, IDOK);
        const Seen seen = RunMode(6);
        EXPECT_EQ(Shown().size(), 1u);
        EXPECT_EQ(StartCommands(), std::vector<Bytes>{c.simple});
        EXPECT_EQ(seen.endText, kFailed);
        EXPECT_EQ(result, 2);
        ExpectReleased();
    }
    {
        SCOPED_TRACE("busy");
        Reports(1, 0, 1);
        Answer({"being used by another program"}, IDOK);
        const Seen seen = RunMode(6);
        EXPECT_EQ(Count(kVendorRead, kStatusPage), c.reads);
        EXPECT_TRUE(StartCommands().empty());
        EXPECT_EQ(seen.endText, kFailed);
        EXPECT_EQ(result, 1);
        ExpectReleased();
    }
}

// The shading: the code's passes and boxes, and the scanner held or let go
// at each box; with the factory switch no cleaning box, and on 62-66 no
// flatbed box unless [Debug] MessageForFlatbedShading asks for it.
TEST_P(EveryCode, Shading) {
    const CodeCase& c = GetParam();
    for (const int factory : {0, 1}) {
        for (const int flatbedBox : {0, 1}) {
            if (!factory && flatbedBox) continue;
            SCOPED_TRACE(::testing::Message() << "factory " << factory << " flatbed box setting " << flatbedBox);
            std::vector<std::string> boxes;
            for (const std::string& box : c.boxes) {
                const bool cleaning = box == kCleanDoor || box == kCleanGlass || box == kCleanBackground;
                if (!factory || (!cleaning && (flatbedBox || box != kFlatbed))) boxes.push_back(box);
            }
            // The plates white again, as a first pass needs them.
            scanner->WithRuntime([](emu::DeviceRuntime& r) {
                r.scan.frontPlateBlack = false;
                r.scan.backPlateBlack = false;
            });
            Answer(boxes, IDOK);
            DebugSettings settings{};
            settings.MessageForFlatbedShading = flatbedBox;
            const Seen seen = RunMode(7, factory, 1, 1, [&](CUDlgAutoAdjust& d) {
                d.m_b600dpiGray = 1;
                d.m_bAdf = 1;
                d.m_bFlatbed = 1;
                d.m_pSettings = &settings;
            });
            EXPECT_EQ(StartCommands(), c.starts);
            EXPECT_EQ(Shown(), boxes);
            if (!factory) {
                EXPECT_EQ(held, std::vector<bool>(c.boxes.size(), c.keeps));
            }
            EXPECT_EQ(seen.endText, kFinished);
            EXPECT_EQ(result, 0);
            ExpectReleased();
        }
    }
}

// The double-feed sensor adjustment asks for a missing paper by a list of
// its own.
TEST_P(EveryCode, SensorAdjustmentMissingPaper) {
    const CodeCase& c = GetParam();
    NextRunsEnd({Ending(emu::RunEnd::NoPaper)});
    Answer({c.sensorPaper}, IDCANCEL);
    const Seen seen = RunMode(11);
    EXPECT_EQ(Shown(), std::vector<std::string>{c.sensorPaper});
    EXPECT_EQ(held, std::vector<bool>{c.keeps});
    EXPECT_EQ(StartCommands(), (std::vector<Bytes>{{0x83, 0x00}}));
    EXPECT_EQ(seen.endText, kFailed);
    ExpectReleased();
}

INSTANTIATE_TEST_SUITE_P(Lists, EveryCode, ::testing::ValuesIn(kCodes),
                         [](const auto& info) { return "m" + std::to_string(info.param.code); });

// A scanner that takes the start command and runs nothing, still reporting
// its last clean end (value 1) or the value 0 of a scanner that has run
// nothing since power-on, has finished nothing: every wait loop gives it up
// after its bound, mode 6's quick finish included.
TEST_F(AutoAdjustRoad, ARunTheScannerNeverTakesIsGivenUp) {
    for (const DWORD value : {DWORD{1}, DWORD{0}}) {
        for (const BYTE mode : {BYTE{6}, BYTE{7}, BYTE{11}}) {
            SCOPED_TRACE(std::to_string(mode) + " value " + std::to_string(value));
            ASSERT_TRUE(Open(33));
            Reports(0, 0, value);
            NextRunsEnd({Ending(emu::RunEnd::NeverBusy)});
            PauseSeam::Pauses().clear();
            messages->Expect("did not start the adjustment", IDOK);
            const Seen seen = RunMode(mode);
            EXPECT_EQ(seen.endText, kFailed);
            EXPECT_EQ(result, mode == 11 ? 0 : 2);
            EXPECT_EQ(static_cast<int>(PauseSeam::Pauses().size()), CUDlgAutoAdjust::kPollsToStart - 1);
            ExpectReleased();
        }
    }
}

// A run that never goes idle ends after its bound, in both wait loops.
TEST_F(AutoAdjustRoad, RunsThatNeverEndAreGivenUp) {
    for (BYTE mode : {BYTE{7}, BYTE{11}}) {
        SCOPED_TRACE(static_cast<int>(mode));
        ASSERT_TRUE(Open(22));
        NextRunsEnd({Ending(emu::RunEnd::NeverIdle)});
        PauseSeam::Pauses().clear();
        if (mode == 7) messages->Expect("clean the Conveyor", IDOK).Expect("Landscape orientation", IDOK);
        messages->Expect("did not finish the adjustment in time", IDOK);
        const Seen seen = RunMode(mode);
        EXPECT_EQ(seen.endText, kFailed);
        EXPECT_EQ(result, mode == 7 ? 2 : 0);
        EXPECT_EQ(static_cast<int>(PauseSeam::Pauses().size()), CUDlgAutoAdjust::kPollsToFinish - 1);
        EXPECT_EQ(StartCommands().size(), 1u);
        ExpectReleased();
    }
}

// Between the two passes of 45 and 46 the scanner is let go and reserved
// again; 84 and 85 keep it, and take no cleaning-prompt release either.
TEST_F(AutoAdjustRoad, ReservationAcrossTwoPasses) {
    for (const auto& [model, reserves] : {std::pair{45, 3}, std::pair{46, 3}, std::pair{84, 1}, std::pair{85, 1}}) {
        SCOPED_TRACE(model);
        ASSERT_TRUE(Open(FamilyProfile(model)));
        messages->Expect("Reference Plate portions", IDOK);
        const Seen seen = RunMode(7, 0, 1, 1);
        EXPECT_EQ(seen.endText, kFinished);
        EXPECT_EQ(StartCommands().size(), 2u);
        EXPECT_EQ(Count(kReserveUnit), reserves);
        ExpectReleased();
    }
}

// ---------------------------------------------------------------- end codes

struct EndCase {
    const char* name;
    int model;
    BYTE mode;
    int with600;
    emu::RunEnding ending;  // of the first run; later ones finish
    std::vector<std::pair<std::string, int>> boxes;
    std::string endText;
    int result;
    int starts;
};

const EndCase kEnds[] = {
    // The test paper asked for: OK starts the pass again, Cancel gives up.
    {"paper_ok_restarts", 41, 7, 1, Ending(emu::RunEnd::NoPaper), {{"carefully clean", IDOK}, {"feed tray (hopper tray)", IDOK}}, kFinished, 0, 2},
    {"paper_cancel", 41, 7, 1, Ending(emu::RunEnd::NoPaper), {{"carefully clean", IDOK}, {"feed tray (hopper tray)", IDCANCEL}}, kFailed, 1, 1},
    // Code 16 before the run was seen busy finishes no simple shading either.
    {"simple_no_paper", 1, 6, 0, Ending(emu::RunEnd::NoPaper), {{"No Paper! Please set the paper.", IDCANCEL}}, kFailed, 1, 1},
    // A run that went through and left the hopper empty (16, value 1)
    // finished: no paper asked for, no further pass.
    {"simple_hopper_emptied", 1, 6, 0, Ending(emu::RunEnd::FinishedHopperEmpty), {}, kFinished, 0, 1},
    {"shading_hopper_emptied", 41, 7, 1, Ending(emu::RunEnd::FinishedHopperEmpty), {{"carefully clean", IDOK}}, kFinished, 0, 1},
    // The second pass of 45 follows a first one that emptied the hopper.
    {"two_passes_hopper_emptied", 45, 7, 1, Ending(emu::RunEnd::FinishedHopperEmpty), {{"Reference Plate portions", IDOK}}, kFinished, 0, 2},
    // Once the run was seen busy, 16 finishes a simple shading whatever the
    // value; a shading still needs the value back at 1, so the paper that
    // ran out during its run is asked for.
    {"simple_no_paper_after_busy", 1, 6, 0, emu::RunEnding(emu::RunEnd::NoPaper, 3000), {}, kFinished, 0, 1},
    {"shading_no_paper_after_busy", 41, 7, 1, emu::RunEnding(emu::RunEnd::NoPaper, 3000),
     {{"carefully clean", IDOK}, {"feed tray (hopper tray)", IDOK}}, kFinished, 0, 2},
    {"cancelled_at_scanner", 41, 7, 1, Ending(emu::RunEnd::Cancelled), {{"carefully clean", IDOK}, {"User canceled operation.", IDOK}}, kFailed, 2, 1},
    // An error row is a failure with its texts, whatever its code.
    {"system_error", 41, 7, 1, Ending(emu::RunEnd::HardwareError, 0x31),
     {{"carefully clean", IDOK}, {"System error occurred! Please consult with a service representative.", IDOK}},
     kFailed, 2, 1},
    {"jam", 1, 6, 0, Ending(emu::RunEnd::HardwareError, 0x11), {{"A paper jam has occurred.", IDOK}}, kFailed, 2, 1},
};

void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }

class ShadingEnds : public AutoAdjustRoad, public ::testing::WithParamInterface<EndCase> {};

TEST_P(ShadingEnds, ResultAndStatusLine) {
    const EndCase& c = GetParam();
    ASSERT_TRUE(Open(c.model));
    for (const auto& [part, answer] : c.boxes) messages->Expect(part, answer);
    NextRunsEnd({c.ending});
    const Seen seen = RunMode(c.mode, 0, 0, c.with600);
    EXPECT_EQ(seen.endText, c.endText);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(static_cast<int>(StartCommands().size()), c.starts);
    ExpectReleased();
}

INSTANTIATE_TEST_SUITE_P(EndCodes, ShadingEnds, ::testing::ValuesIn(kEnds),
                         [](const auto& info) { return std::string(info.param.name); });

// A start command the scanner refuses: the command layer's message, the
// scanner released, and the pass counted as started but not finished.
TEST_F(AutoAdjustRoad, RefusedStartCommandFails) {
    ASSERT_TRUE(Open(47));
    scanner->Faults().CheckConditionOnPage(kVendorWrite, kExecutePage, {.key = 4, .asc = 0x80, .ascq = 0x04});
    messages->Expect("carefully clean", IDOK);
    messages->Expect("", IDOK);  // the command layer's message
    const Seen seen = RunMode(7, 0, 1, 1);
    EXPECT_EQ(seen.endText, kFailed);
    EXPECT_EQ(result, 2);
    ExpectReleased();
}

// ---------------------------------------------------------------- readiness

struct BusyCase {
    int model;
    int reads;
};

TEST_F(AutoAdjustRoad, BusyScannerIsRefusedAfterItsReads) {
    for (const BusyCase& c : {BusyCase{22, 1}, BusyCase{41, 5}}) {
        SCOPED_TRACE(c.model);
        ASSERT_TRUE(Open(c.model));
        emu::StatusPage busy;
        busy.scannerState = 1;
        scanner->SetStatus(busy);
        PauseSeam::Pauses().clear();
        messages->Expect("being used by another program", IDOK);
        const Seen seen = RunMode(6);
        EXPECT_EQ(seen.endText, kFailed);
        EXPECT_EQ(Count(kVendorRead, kStatusPage), c.reads);
        EXPECT_EQ(PauseSeam::Pauses(), std::vector<DWORD>(static_cast<size_t>(c.reads - 1), 500));
        EXPECT_TRUE(StartCommands().empty());
        EXPECT_EQ(result, 1);
        ExpectReleased();
    }
}

// A scanner becoming ready is woken into the maintenance mode for a
// shading, and refused for any other procedure.
TEST_F(AutoAdjustRoad, BecomingReadyWokenForShadingOnly) {
    ASSERT_TRUE(Open(41));
    emu::StatusPage waking;
    waking.scannerState = 3;
    scanner->SetStatus(waking);
    const Seen shading = RunMode(6);
    std::vector<Bytes> modes;
    for (const WireCommand& c : WireLog::Get().Commands())
        if (c.cdb.size() > 2 && c.cdb[0] == kVendorWrite && c.cdb[2] == kOperationModePage) modes.push_back(c.dataOut);
    EXPECT_EQ(modes, (std::vector<Bytes>{{0x85, 0x00}, {0x05, 0x00}}));
    EXPECT_EQ(shading.endText, kFinished);
    EXPECT_EQ(StartCommands().size(), 1u);
    ExpectReleased();

    scanner->SetStatus(waking);
    messages->Expect("Scanner is becoming ready.", IDOK);
    const Seen sensor = RunMode(11);
    EXPECT_EQ(sensor.endText, kFailed);
    EXPECT_TRUE(StartCommands().empty());
    ExpectReleased();
}

// ---------------------------------------------------------------- plates

// The models with reference plates: white for the first pass, with the
// test paper asked for, black for the second; the plates are read again
// after each box, as the user left them.
TEST_F(AutoAdjustRoad, ReferencePlatesBetweenPasses) {
    ASSERT_TRUE(Open(22));
    messages->Expect("clean the Conveyor", IDOK);
    messages->Expect("Please reverse the Reference Plate.\r\n\r\nFront :  White  ", IDOK);
    messages->Expect("Landscape orientation", IDOK);
    messages->Expect("Please reverse the Reference Plate.\r\n\r\nFront :  Black  Back : Black  ", IDOK);
    messages->Expect("Please reverse the Reference Plate.\r\n\r\nBack : Black  ", IDOK);
    // The user turns the plates as each box asks.
    const std::vector<std::pair<bool, bool>> afterBox = {
        {true, false}, {false, false}, {false, false}, {true, false}, {true, true}};
    scanner->WithRuntime([](emu::DeviceRuntime& r) { r.scan.frontPlateBlack = true; });
    UserAtTheScanner user(*messages, [&](size_t box) {
        if (box >= afterBox.size()) return;
        scanner->WithRuntime([&](emu::DeviceRuntime& r) {
            r.scan.frontPlateBlack = afterBox[box].first;
            r.scan.backPlateBlack = afterBox[box].second;
        });
    });
    const Seen seen = RunMode(7, 0, 0, 0, nullptr, "plates");
    EXPECT_EQ(seen.endText, kFinished);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(StartCommands(), (std::vector<Bytes>{{0x80, 0x00}, {0x80, 0x00}}));
    ExpectReleased();
}

// ---------------------------------------------------------------- other modes

// The chart adjustment on the emulator's chart, as the main window's
// All Position button runs it.
TEST_F(AutoAdjustRoad, ChartAdjustmentOnTheEmulatorsChart) {
    ASSERT_TRUE(Open(22));
    auto chart = std::make_shared<emu::TestChartSource>();
    chart->front = {.offsetXmm = 0.8, .offsetYmm = -0.6};
    chart->back = {.offsetXmm = -0.5, .offsetYmm = 0.4};
    scanner->WithRuntime([&](emu::DeviceRuntime& r) { r.scan.source = chart; });
    const Seen seen = RunMode(0, 0, 0, 0, nullptr, "chart");
    EXPECT_EQ(seen.title, "All Position");
    EXPECT_EQ(seen.endText, kFinished);
    EXPECT_EQ(result, 0);
    EXPECT_GT(Count(0x1B), 0);  // the chart was scanned
    EXPECT_GT(Count(kVendorWrite, 0x31), 0);  // and the values written
    ExpectReleased();

    // A scanner out of paper: the factory length run marks its title.
    scanner->WithRuntime([](emu::DeviceRuntime& r) { r.scan.pagesInFeeder = 0; });
    messages->AllowAny(IDCANCEL);
    CUDlgAutoAdjust dlg;
    dlg.SetParam(5, &info, 1, 0, 0, &reserved);
    std::string titleAfter;
    WireLog::Get().Clear();
    DialogTester::RunModal(dlg, [&](DialogTester& t) {
        t.Pump();
        EXPECT_TRUE(t.FireTimer(CUDlgAutoAdjust::kStartTimerId));
        titleAfter = t.Title();
        EXPECT_EQ(t.Text(IDC_STATIC_ADJUST), kFailed);
        t.Click(IDOK);
    });
    EXPECT_EQ(titleAfter, "Length(Fail)");
    ExpectReleased();
}

// The double-feed sensor adjustment: started with {0x83, 0}, finished on a
// clean end or on an end that left the hopper empty (16, value 1); a
// missing paper is asked for and the adjustment started again.
TEST_F(AutoAdjustRoad, SensorAdjustment) {
    ASSERT_TRUE(Open(22));
    const Seen seen = RunMode(11, 0, 0, 0, nullptr, "sensor");
    EXPECT_EQ(seen.title, "Sensor Adjust Automatically");
    EXPECT_EQ(seen.endText, kFinished);
    EXPECT_EQ(StartCommands(), (std::vector<Bytes>{{0x83, 0x00}}));
    EXPECT_EQ(result, 0);
    ExpectReleased();

    NextRunsEnd({Ending(emu::RunEnd::FinishedHopperEmpty)});
    const Seen emptied = RunMode(11);
    EXPECT_EQ(emptied.endText, kFinished);
    EXPECT_EQ(StartCommands(), (std::vector<Bytes>{{0x83, 0x00}}));
    ExpectReleased();

    NextRunsEnd({Ending(emu::RunEnd::NoPaper)});
    messages->Expect("Portrait orientation", IDOK);
    const Seen again = RunMode(11);
    EXPECT_EQ(again.endText, kFinished);
    EXPECT_EQ(StartCommands(), (std::vector<Bytes>{{0x83, 0x00}, {0x83, 0x00}}));
    ExpectReleased();

    NextRunsEnd({Ending(emu::RunEnd::NoPaper)});
    messages->Expect("Portrait orientation", IDCANCEL);
    const Seen cancelled = RunMode(11);
    EXPECT_EQ(cancelled.endText, kFailed);
    ExpectReleased();
}

// The sensor adjustment restarted after a missing paper is refused (the
// scanner in use elsewhere): the clean end the scanner reports afterwards
// belongs to no run of ours and finishes nothing.
TEST_F(AutoAdjustRoad, RefusedSensorRestartFinishesNothing) {
    ASSERT_TRUE(Open(22));
    // The paper runs out after the run was seen busy.
    NextRunsEnd({emu::RunEnding(emu::RunEnd::NoPaper, 3000)});
    messages->Expect("Portrait orientation", IDOK)
        .Expect("being used by another program", IDOK)
        .Expect("did not start the adjustment", IDOK);
    UserAtTheScanner user(*messages, [&](size_t box) {
        if (box == 0) Reports(1, 0, 0);  // another program takes the scanner
        if (box == 1) Reports(0, 0, 1);  // and ends its own run cleanly
    });
    const Seen seen = RunMode(11);
    EXPECT_EQ(seen.endText, kFailed);
    EXPECT_EQ(StartCommands(), (std::vector<Bytes>{{0x83, 0x00}}));
    ExpectReleased();
}

// The screenshots of one shading run: at the start, while the loop waits,
// and at the end.
TEST_F(AutoAdjustRoad, StatusLineWhileRunning) {
    ASSERT_TRUE(Open(1));
    CUDlgAutoAdjust dlg;
    dlg.SetParam(6, &info, 0, 0, 0, &reserved);
    std::string during;
    PauseSeam::Hook() = [&](DWORD ms) {
        if (ms != 1000 || !during.empty()) return;
        DialogTester t(dlg);
        during = t.Text(IDC_STATIC_ADJUST);
        EXPECT_FALSE(t.Enabled(IDOK));
        EXPECT_TRUE(t.SaveScreenshot(Shot("shading_during")));
    };
    const Seen seen = Run(dlg, "shading");
    EXPECT_EQ(during, kAdjusting);
    EXPECT_EQ(seen.endText, kFinished);

    ASSERT_TRUE(Open(1));
    NextRunsEnd({Ending(emu::RunEnd::HardwareError, 0x11)});
    messages->Expect("A paper jam has occurred.", IDOK);
    CUDlgAutoAdjust failed;
    failed.SetParam(6, &info, 0, 0, 0, &reserved);
    EXPECT_EQ(Run(failed, "shading_failed").endText, kFailed);
}

// A runner that ends without running its procedure (the line reduction
// cancelled at its first question, or a mode it does not know) holds the
// scanner no longer: closing it releases the scanner, once.
TEST_F(AutoAdjustRoad, ReleasedWhenClosedWithoutRunning) {
    ASSERT_TRUE(Open(22));
    for (BYTE mode : {BYTE{14}, BYTE{18}}) {
        SCOPED_TRACE(static_cast<int>(mode));
        CUDlgAutoAdjust dlg;
        dlg.SetParam(mode, &info, 0, 0, 0, &reserved);
        WireLog::Get().Clear();
        DialogTester::RunModal(dlg, [&](DialogTester& t) {
            t.Pump();
            EXPECT_EQ(reserved, 1);
            EXPECT_TRUE(scanner->ReservedBy().has_value());
            if (mode == 14) {
                messages->Expect("carefully clean", IDCANCEL);
                EXPECT_TRUE(t.FireTimer(CUDlgAutoAdjust::kStartTimerId));
                EXPECT_EQ(t.Text(IDC_STATIC_ADJUST), kFailed);
            } else {
                EXPECT_FALSE(t.IsTimerSet(CUDlgAutoAdjust::kStartTimerId));
            }
            t.Click(IDOK);
        });
        EXPECT_EQ(dlg.m_nResult, mode == 14 ? 5 : 0);
        ExpectReleased();
    }
}

// The line reduction's two questions: any answer but Cancel goes on, and
// neither touches the reservation.
TEST_F(AutoAdjustRoad, LineReductionPrompts) {
    ASSERT_TRUE(Open(37));
    CUDlgAutoAdjust dlg;
    reserved = 1;
    dlg.SetParam(14, &info, 0, 0, 0, &reserved);
    messages->Expect("carefully clean", IDOK).Expect("three clean sheets", IDOK);
    messages->Expect("carefully clean", IDCANCEL).Expect("three clean sheets", IDCANCEL);
    EXPECT_EQ(dlg.PromptLineReductionClean(), 1);
    EXPECT_EQ(dlg.PromptWhiteSheets(), 1);
    EXPECT_EQ(dlg.PromptLineReductionClean(), 0);
    EXPECT_EQ(dlg.PromptWhiteSheets(), 0);
    EXPECT_EQ(reserved, 1);
    EXPECT_EQ(Count(kReleaseUnit), 0);
    reserved = 0;
}

}  // namespace

}  // namespace auto_adjust_test
