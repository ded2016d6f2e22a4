// The user shading dialog against emulated scanners: its face per model
// kind, Restore Default and its confirmation, and Start through the runner
// (line reduction or the scanner's own shading), with the scanner's shading
// source where it must be after every way a run can end.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "ModelRoadFixture.h"
#include "device/commands/CmdExecute.h"
#include "device/commands/CmdExecuteTesting.h"
#include "device/commands/CommandConventions.h"
#include "device/commands/DeviceSession.h"
#include "device/commands/ImageCommands.h"
#include "device/commands/VendorWriteCommands.h"
#include "emulator/DeviceRuntime.h"
#include "emulator/ShadingFlashContent.h"
#include "emulator/ShadingSheetSource.h"
#include "platform/BigEndian.h"
#include "platform/ui/DialogTester.h"
#include "shading/CUDlgAutoAdjust.h"
#include "shading/CUDlgUserShading.h"
#include "shading/ShadingResource.h"
#include "support/EmulatedTime.h"
#include "support/VanishAtCommand.h"

namespace user_shading_test {
namespace {

constexpr BYTE kVendorRead = 0xE0;
constexpr BYTE kVendorWrite = 0xE1;
constexpr BYTE kReserveUnit = 0x16;
constexpr BYTE kShadingSourcePage = 0xA4;
// The page's second byte as every scanner here holds it: the dialog never
// edits it, so each source write carries it back unchanged.
constexpr BYTE kHeldSecond = 0x5B;

// The shading-source write of `source` as it goes over the wire.
std::vector<BYTE> SourceWrite(BYTE source) {
    return {0xE1, 0, 0xA4, 0, 0, 0, 0, 0, 0x02, 0, source, kHeldSecond};
}
constexpr BYTE kFlashWritePage = 0xA9;
constexpr BYTE kFlashWrite32 = 0xF1;
const emu::SenseData kHardwareError{.key = 4, .asc = 0x44};
const std::string kHardwareErrorText = "Error Code(SenseKey,ASC,ASCQ) =(4,440)";

const std::string kFinished = "Finished Adjusting.";
const std::string kFailed = "Failed to adjust!";
const std::string kLineClean = "carefully clean the scanner's conveyor";
const std::string kSheets = "three clean sheets of white paper";
const std::string kPlatesClean = "clean the background plates";
const std::string kVerticalQuestion = "The data of \"Vertical Line Reduction\" will be deleted.";
const std::string kFactoryQuestion = "Shading data will be set back to the factory setting.";

std::string Shot(const std::string& name) {
    const std::filesystem::path folder = TestOutputDir() / "shading" / "user-shading";
    std::filesystem::create_directories(folder);
    return (folder / (name + ".png")).string();
}

class UserShadingRoad : public ModelRoad {
protected:
    void SetUp() override {
        ModelRoad::SetUp();
        SetPollPauseForTest([](DWORD) {});
        SetMessagePumpForTest([] {});
        // One read a pass and short pages: only the columns matter here.
        std::ofstream(Dir().path() / "program" / "Dorvik.ini") << "[SHRevise]\nSubScanMag=20\nReadCount=1\n";
    }
    void TearDown() override {
        m_time.reset();
        SetPollPauseForTest(nullptr);
        SetMessagePumpForTest(nullptr);
        EXPECT_TRUE(DialogTester::TakeProblems().empty());
        ModelRoad::TearDown();
    }

    // A new scanner of `model` using shading source `source`, reading a
    // white sheet with a mild streak.
    bool Open(int model, BYTE source) {
        m_time.reset();
        scanner = OpenProfile(model, info);
        if (!scanner) return false;
        m_time = std::make_unique<EmulatedTime>(*scanner);
        auto sheet = std::make_shared<emu::ShadingSheetSource>();
        sheet->streaks = {{-1, 1800, 2, -10}};
        scanner->WithRuntime([&](emu::DeviceRuntime& r) { r.scan.source = sheet; });
        if (SetShadingSourcePage(info.hostAdapterId, info.targetId, source, kHeldSecond) != 1) return false;
        WireLog::Get().Clear();
        return Source() == source;
    }
    int Source() const {
        const auto block = scanner->StoredBlock("shadingsource");
        return block && !block->empty() ? (*block)[0] : -1;
    }
    static int Count(BYTE opcode, int page = -1) {
        int n = 0;
        for (const WireCommand& c : WireLog::Get().Commands())
            n += !c.cdb.empty() && c.cdb[0] == opcode && (page < 0 || (c.cdb.size() > 2 && c.cdb[2] == page));
        return n;
    }
    static int FlashWrites() { return Count(kVendorWrite, kFlashWritePage) + Count(kFlashWrite32); }

    struct Outcome {
        bool runnerShown = false;
        std::string runnerTitle;
        std::string runnerEnd;
        bool defaultEnabledBefore = false;
        bool defaultEnabledAfter = false;
        int reserved = -1;
        std::size_t unreservedInRun = 0;  // commands the run sent with the scanner not held
    };
    // Opens the dialog and presses Start; `inRunner` acts while the runner
    // is open, before its start timer fires. Without `runner` no runner may
    // open (one that does is ended unscripted and reported); `beforeStart`
    // acts once the dialog is open.
    Outcome Start(const std::function<void()>& inRunner = nullptr, bool runner = true,
                  const std::function<void()>& beforeStart = nullptr) {
        Outcome out;
        CUDlgUserShading dlg;
        dlg.m_pScannerInfo = &info;
        DialogTester::RunModal(dlg, [&](DialogTester& t) {
            t.Pump();
            out.defaultEnabledBefore = t.Enabled(IDC_BUTTON_SHADING_DEFAULT);
            if (runner) DialogTester::OnNextModal([&](DialogTester& r) {
                r.Pump();
                out.runnerShown = true;
                out.runnerTitle = r.Title();
                if (inRunner) inRunner();
                const std::size_t unreserved = scanner->UnreservedCount();
                EXPECT_TRUE(r.FireTimer(CUDlgAutoAdjust::kStartTimerId));
                out.unreservedInRun = scanner->UnreservedCount() - unreserved;
                out.runnerEnd = r.Text(IDC_STATIC_ADJUST);
                EXPECT_TRUE(r.Click(IDOK));
            });
            if (beforeStart) beforeStart();
            EXPECT_TRUE(t.Click(IDC_BUTTON_SHADING_START));
            out.defaultEnabledAfter = t.Enabled(IDC_BUTTON_SHADING_DEFAULT);
            EXPECT_TRUE(t.Click(IDCANCEL));
        });
        out.reserved = dlg.m_bReserved;
        return out;
    }
    void ExpectReleased(const Outcome& out) {
        EXPECT_EQ(out.reserved, 0);
        EXPECT_FALSE(scanner->ReservedBy().has_value());
    }

    CScannerInfo info;
    std::shared_ptr<emu::ScannerEmulator> scanner;

private:
    std::unique_ptr<EmulatedTime> m_time;
};

// ---------------------------------------------------------------- faces

struct KindCase {
    const char* name;
    int model;
    bool lineReduction;
};

const KindCase kKinds[] = {
    {"m37_line_reduction", 37, true}, {"m41_line_reduction", 41, true}, {"m42_line_reduction", 42, true},
    {"m62_line_reduction", 62, true}, {"m77_line_reduction", 77, true}, {"m33_shading", 33, false},
    {"m57_shading", 57, false},       {"m71_shading", 71, false},       {"m85_shading", 85, false},
};

void PrintTo(const KindCase& c, std::ostream* os) { *os << c.name; }

class UserShadingKinds : public UserShadingRoad, public ::testing::WithParamInterface<KindCase> {};

// Title and Start text by kind; Restore Default follows the source, asks
// first (Cancel changes nothing), then sets the factory data and greys out.
TEST_P(UserShadingKinds, FaceAndRestoreDefault) {
    const KindCase& c = GetParam();
    ASSERT_TRUE(Open(c.model, 1));
    const std::string question = c.lineReduction ? kVerticalQuestion : kFactoryQuestion;
    messages->Expect(question, IDCANCEL);
    messages->Expect(question, IDOK).Expect("Complete", IDOK);
    CUDlgUserShading dlg;
    dlg.m_pScannerInfo = &info;
    DialogTester::RunModal(dlg, [&](DialogTester& t) {
        t.Pump();
        EXPECT_EQ(t.Title(), c.lineReduction ? "Vertical Line Reduction" : "User Shading");
        EXPECT_EQ(t.Text(IDC_BUTTON_SHADING_START),
                  c.lineReduction ? "&Start Vertical Line Reduction" : "&Start Shading");
        EXPECT_EQ(t.Text(IDC_BUTTON_SHADING_DEFAULT), "Restore &Default");
        EXPECT_EQ(t.Text(IDCANCEL), "&Close");
        EXPECT_TRUE(t.Enabled(IDC_BUTTON_SHADING_DEFAULT));
        EXPECT_TRUE(t.SaveScreenshot(Shot(c.name)));

        EXPECT_TRUE(t.Click(IDC_BUTTON_SHADING_DEFAULT));
        EXPECT_EQ(Source(), 1);
        EXPECT_TRUE(t.Enabled(IDC_BUTTON_SHADING_DEFAULT));
        WireLog::Get().Clear();
        EXPECT_TRUE(t.Click(IDC_BUTTON_SHADING_DEFAULT));
        EXPECT_EQ(Source(), 0);
        EXPECT_FALSE(t.Enabled(IDC_BUTTON_SHADING_DEFAULT));
        std::vector<std::vector<BYTE>> writes;
        for (const WireCommand& w : WireLog::Get().Commands())
            if (w.cdb.size() > 2 && w.cdb[0] == kVendorWrite && w.cdb[2] == kShadingSourcePage) {
                writes.push_back(w.cdb);
                writes.back().insert(writes.back().end(), w.dataOut.begin(), w.dataOut.end());
            }
        EXPECT_EQ(writes, std::vector<std::vector<BYTE>>{SourceWrite(0)});
        EXPECT_TRUE(t.Click(IDCANCEL));
    });
    EXPECT_EQ(scanner->StoredBlock("shadingsource"), (std::vector<BYTE>{0, kHeldSecond}));
    const auto& shown = messages->shown();
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[1].type & 0xF0, MB_ICONQUESTION);
    EXPECT_EQ(shown[2].type & 0xF0, MB_ICONINFORMATION);
    EXPECT_EQ(dlg.m_bReserved, 0);
    EXPECT_FALSE(scanner->ReservedBy().has_value());
}

INSTANTIATE_TEST_SUITE_P(Kinds, UserShadingKinds, ::testing::ValuesIn(kKinds),
                         [](const auto& info) { return std::string(info.param.name); });

// A scanner on its factory data opens with Restore Default greyed; a
// refused Restore Default says so and leaves the button as it was.
TEST_F(UserShadingRoad, RestoreDefaultFollowsTheSource) {
    ASSERT_TRUE(Open(62, 0));
    {
        CUDlgUserShading dlg;
        dlg.m_pScannerInfo = &info;
        DialogTester::RunModal(dlg, [&](DialogTester& t) {
            t.Pump();
            EXPECT_FALSE(t.Enabled(IDC_BUTTON_SHADING_DEFAULT));
            EXPECT_TRUE(t.SaveScreenshot(Shot("m62_factory_source")));
            EXPECT_TRUE(t.Click(IDCANCEL));
        });
    }
    ASSERT_TRUE(Open(33, 1));
    scanner->Faults().CheckConditionOnPage(kVendorWrite, kShadingSourcePage, kHardwareError, 1);
    messages->Expect(kFactoryQuestion, IDOK).Expect(kHardwareErrorText, IDOK).Expect("Failed to set default!", IDOK);
    CUDlgUserShading dlg;
    dlg.m_pScannerInfo = &info;
    DialogTester::RunModal(dlg, [&](DialogTester& t) {
        t.Pump();
        EXPECT_TRUE(t.Click(IDC_BUTTON_SHADING_DEFAULT));
        EXPECT_TRUE(t.Enabled(IDC_BUTTON_SHADING_DEFAULT));
        EXPECT_TRUE(t.Click(IDCANCEL));
    });
    EXPECT_EQ(messages->shown().back().type & 0xF0, MB_ICONSTOP);
    EXPECT_EQ(Source(), 1);
    EXPECT_EQ(dlg.m_bReserved, 0);
    EXPECT_FALSE(scanner->ReservedBy().has_value());
}

// Restore Default reads the page before it writes: a read refused, or
// answered without the page's second byte, writes nothing and says so.
TEST_F(UserShadingRoad, RestoreDefaultWritesNothingOverAPageItCouldNotRead) {
    struct Case {
        const char* name;
        bool refused;  // else answered with the source byte alone
    } cases[] = {
        {"read refused", true},
        {"read short", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Open(33, 1));
        // The command layer's own report of the read comes between.
        messages->Expect(kFactoryQuestion, IDOK);
        messages->AllowAny(IDOK);
        CUDlgUserShading dlg;
        dlg.m_pScannerInfo = &info;
        DialogTester::RunModal(dlg, [&](DialogTester& t) {
            t.Pump();
            if (c.refused)
                scanner->Faults().CheckConditionOnPage(kVendorRead, kShadingSourcePage, kHardwareError, 1);
            else
                scanner->Faults().ReplaceReplyOnPage(kVendorRead, kShadingSourcePage, {1}, 1);
            WireLog::Get().Clear();
            EXPECT_TRUE(t.Click(IDC_BUTTON_SHADING_DEFAULT));
            EXPECT_EQ(Count(kVendorWrite, kShadingSourcePage), 0);
            EXPECT_TRUE(t.Enabled(IDC_BUTTON_SHADING_DEFAULT));
            EXPECT_TRUE(t.Click(IDCANCEL));
        });
        scanner->Faults().Clear();
        EXPECT_EQ(messages->shown().back().text, "Failed to set default!");
        EXPECT_EQ(messages->shown().back().type & 0xF0, MB_ICONSTOP);
        EXPECT_EQ(scanner->StoredBlock("shadingsource"), (std::vector<BYTE>{1, kHeldSecond}));
        EXPECT_EQ(dlg.m_bReserved, 0);
        EXPECT_FALSE(scanner->ReservedBy().has_value());
    }
}

// ---------------------------------------------------------------- Start

// A source the scanner answers outside 0 and 1 (a reply garbled on the way,
// or one it cannot hold) is a bad reply: Start switches nothing, runs
// nothing and never writes that value back as "the source in use".
TEST_F(UserShadingRoad, StartAfterASourceOutsideItsRangeWritesNoSource) {
    for (const int model : {57, 62, 33}) {
        for (const BYTE garbled : {BYTE{0xFF}, BYTE{2}}) {
            SCOPED_TRACE("model " + std::to_string(model) + " source " + std::to_string(garbled));
            ASSERT_TRUE(Open(model, 1));
            messages->AllowAny(IDOK);
            // No runner is expected: one that opened would fail the run on
            // a modal dialog no script closes.
            const Outcome out = Start(nullptr, false, [&] {
                scanner->Faults().ReplaceReplyOnPage(kVendorRead, kShadingSourcePage, {garbled, kHeldSecond}, 1);
            });
            scanner->Faults().Clear();
            EXPECT_EQ(DialogTester::PendingScripts(), 0);
            EXPECT_TRUE(DialogTester::TakeProblems().empty());
            EXPECT_EQ(Count(kVendorWrite, kShadingSourcePage), 0);
            EXPECT_EQ(FlashWrites(), 0);
            EXPECT_EQ(scanner->StoredBlock("shadingsource"), (std::vector<BYTE>{1, kHeldSecond}));
            ExpectReleased(out);
        }
    }
}

struct StartCase {
    const char* name;
    int model;
    BYTE sourceBefore;
    std::vector<std::pair<std::string, int>> boxes;  // text part, answer
    // Acts while the runner is open (faults, the scanner's next runs).
    std::function<void(emu::ScannerEmulator&)> inRunner;
    std::string runnerEnd;
    int sourceAfter;
    bool flashWritten;  // the run sent flash writes (a refused one included)
    // Every shading-source write of the Start, command block and data.
    std::optional<std::vector<std::vector<BYTE>>> sourceWrites = std::nullopt;
};


emu::RunEnding Ending(emu::RunEnd how, BYTE code = emu::kEndCodeSystemError) {
    emu::RunEnding ending;
    ending.how = how;
    ending.errorCode = code;
    return ending;
}

const StartCase kStarts[] = {
    // Line reduction: finished switches to the user data; anything else
    // leaves the source that was in use.
    {"m37_reduced", 37, 0, {{kLineClean, IDOK}, {kSheets, IDOK}}, nullptr, kFinished, 1, true, {{SourceWrite(1)}}},
    {"m41_reduced", 41, 0, {{kLineClean, IDOK}, {kSheets, IDOK}, {kSheets, IDOK}}, nullptr, kFinished, 1, true,
     {{SourceWrite(1)}}},
    {"m42_reduced", 42, 0, {{kLineClean, IDOK}, {kSheets, IDOK}, {kSheets, IDOK}, {kSheets, IDOK}}, nullptr,
     kFinished, 1, true, {{SourceWrite(1)}}},
    {"m62_reduced", 62, 0, {{kLineClean, IDOK}, {kSheets, IDOK}, {kSheets, IDOK}}, nullptr, kFinished, 1, true,
     {{SourceWrite(1)}}},
    {"m62_reduced_on_user_data", 62, 1, {{kLineClean, IDOK}, {kSheets, IDOK}, {kSheets, IDOK}}, nullptr,
     kFinished, 1, true, {{SourceWrite(1)}}},
    {"m62_cancelled", 62, 0, {{kLineClean, IDCANCEL}}, nullptr, kFailed, 0, false, {{SourceWrite(0)}}},
    {"m37_failed_write", 37, 0, {{kLineClean, IDOK}, {kSheets, IDOK}, {kHardwareErrorText, IDOK}},
     [](emu::ScannerEmulator& s) {
         s.Faults().CheckConditionOnPage(kVendorWrite, kFlashWritePage, kHardwareError, 1);
     },
     kFailed, 0, true, {{SourceWrite(0)}}},
    // The scanner's own shading into the user set: switched to it for the
    // run, back to the factory data when the run does not finish.
    {"m33_shaded", 33, 0, {}, nullptr, kFinished, 1, false, {{SourceWrite(1)}}},
    {"m57_cancelled", 57, 0, {{kPlatesClean, IDCANCEL}}, nullptr, kFailed, 0, false,
     {{SourceWrite(1), SourceWrite(0)}}},
    {"m33_run_failed", 33, 0, {{"", IDOK}},
     [](emu::ScannerEmulator& s) {
         s.WithRuntime([](emu::DeviceRuntime& r) { r.shadingRuns.nextEndings = {Ending(emu::RunEnd::HardwareError)}; });
     },
     kFailed, 0, false, {{SourceWrite(1), SourceWrite(0)}}},
    // The source written back is refused once: the scanner is reserved
    // again and asked once more.
    {"m57_restore_refused_once", 57, 0, {{kPlatesClean, IDCANCEL}, {kHardwareErrorText, IDOK}},
     [](emu::ScannerEmulator& s) {
         s.Faults().CheckConditionOnPage(kVendorWrite, kShadingSourcePage, kHardwareError, 1);
     },
     kFailed, 0, false},
    {"m57_restore_refused", 57, 0,
     {{kPlatesClean, IDCANCEL}, {kHardwareErrorText, IDOK}, {kHardwareErrorText, IDOK},
      {"could not be switched back", IDOK}},
     [](emu::ScannerEmulator& s) {
         s.Faults().CheckConditionOnPage(kVendorWrite, kShadingSourcePage, kHardwareError, 2);
     },
     kFailed, 1, false},
};

void PrintTo(const StartCase& c, std::ostream* os) { *os << c.name; }

class UserShadingStarts : public UserShadingRoad, public ::testing::WithParamInterface<StartCase> {};

TEST_P(UserShadingStarts, SourceAfterTheRun) {
    const StartCase& c = GetParam();
    ASSERT_TRUE(Open(c.model, c.sourceBefore));
    for (const auto& [text, answer] : c.boxes) messages->Expect(text, answer);
    const Outcome out = Start([&] {
        if (c.inRunner) c.inRunner(*scanner);
    });
    EXPECT_TRUE(out.runnerShown);
    EXPECT_EQ(out.runnerEnd, c.runnerEnd);
    EXPECT_EQ(Source(), c.sourceAfter);
    EXPECT_EQ(out.defaultEnabledBefore, c.sourceBefore != 0);
    EXPECT_EQ(out.defaultEnabledAfter, c.sourceAfter != 0);
    EXPECT_EQ(FlashWrites() > 0, c.flashWritten);
    if (c.sourceWrites) {
        std::vector<std::vector<BYTE>> writes;
        for (const WireCommand& w : WireLog::Get().Commands())
            if (w.cdb.size() > 2 && w.cdb[0] == kVendorWrite && w.cdb[2] == kShadingSourcePage) {
                writes.push_back(w.cdb);
                writes.back().insert(writes.back().end(), w.dataOut.begin(), w.dataOut.end());
            }
        EXPECT_EQ(writes, *c.sourceWrites);
    }
    ExpectReleased(out);
}

INSTANTIATE_TEST_SUITE_P(Starts, UserShadingStarts, ::testing::ValuesIn(kStarts),
                         [](const auto& info) { return std::string(info.param.name); });

// The shading start commands of a Start: the models that shade their 300
// and 600 dpi sets together ask the runner for both, the others for
// neither; each start is {operation, option} of the model's own command.
TEST_F(UserShadingRoad, ShadingStartsAskForBothResolutionsByModel) {
    using Bytes = std::vector<BYTE>;
    struct Case {
        int model;
        std::string cleaning;  // the runner's cleaning prompt, answered OK; empty: none
        std::vector<Bytes> starts;
    };
    const std::string kPlatePortions = "Reference Plate portions";
    const Case cases[] = {
        // Neither resolution: selector 0.
        {33, "", {{0x80, 0x00}}},
        {47, kLineClean, {{0x80, 0x0C}}},
        {54, kLineClean, {{0x80, 0x04}}},
        // Both: selector 3 (300 dpi 1, 600 dpi 2).
        {45, kPlatePortions, {{0x80, 0x07}, {0x80, 0x03}}},
        {57, kPlatesClean, {{0x80, 0x03}}},
        {71, kLineClean, {{0x80, 0x0B}}},
        {74, kLineClean, {{0x80, 0x0B}}},
        {85, kPlatePortions, {{0x80, 0x07}, {0x80, 0x03}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("model " + std::to_string(c.model));
        ASSERT_TRUE(Open(c.model, 0));
        if (!c.cleaning.empty()) messages->Expect(c.cleaning, IDOK);
        const Outcome out = Start();
        EXPECT_EQ(out.runnerEnd, kFinished);
        std::vector<Bytes> starts;
        for (const WireCommand& w : WireLog::Get().Commands())
            if (w.cdb.size() > 2 && w.cdb[0] == kVendorWrite && w.cdb[2] == 0x40) starts.push_back(w.dataOut);
        EXPECT_EQ(starts, c.starts);
        EXPECT_EQ(Source(), 1);
        ExpectReleased(out);
    }
}

// Before any run: a source that cannot be read, or a switch to the user
// data that the scanner refuses, ends Start with "Failed to adjust!" and no
// runner; the source stays what it was.
TEST_F(UserShadingRoad, StartRefusedBeforeTheRun) {
    struct Case {
        const char* name;
        int model;
        BYTE opcode;
        std::vector<std::string> boxes;
    } cases[] = {
        {"source unread", 62, kVendorRead, {kHardwareErrorText, kFailed}},
        {"switch refused", 33, kVendorWrite, {kHardwareErrorText, kFailed}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Open(c.model, 0));
        for (const std::string& box : c.boxes) messages->Expect(box, IDOK);
        const Outcome out = Start(nullptr, false, [&] {
            scanner->Faults().CheckConditionOnPage(c.opcode, kShadingSourcePage, kHardwareError, 1);
        });
        EXPECT_FALSE(out.runnerShown);
        EXPECT_EQ(DialogTester::PendingScripts(), 0);
        EXPECT_EQ(messages->shown().back().type & 0xF0, MB_ICONSTOP);
        EXPECT_EQ(Source(), 0);
        ExpectReleased(out);
    }
}


// The line reduction of codes 62-83 finds the scanner's shading area in
// its memory layout. A layout the connection did not get (refused) or got
// garbled (every byte 0xFF) is read again by Start, reserved, before
// anything else: the run then writes the user part where a connection
// without the fault has it written. A read that fails again starts
// nothing, writes nothing and says so; the next Start reads once more.
TEST_F(UserShadingRoad, StartReadsAMemoryLayoutTheConnectionDidNotGet) {
    constexpr BYTE kMemoryLayoutPage = 0x97;
    using Bytes = std::vector<BYTE>;
    struct Case {
        const char* name;
        int model;
        // The connection's read of the layout: 0 sound, 1 refused, 2 garbled.
        int atConnection;
        // The first Start's own read of it: the same codes.
        int atFirstStart;
        std::size_t firstStartReads;  // layout reads the first Start sends
    };
    const Case cases[] = {
        {"m62, sound connection", 62, 0, 0, 0},
        {"m77, sound connection", 77, 0, 0, 0},
        {"m62, refused at connection", 62, 1, 0, 1},
        {"m62, garbled at connection", 62, 2, 0, 1},
        {"m77, refused at connection", 77, 1, 0, 1},
        {"m62, refused at connection and at Start", 62, 1, 1, 1},
        {"m77, garbled at connection and at Start", 77, 2, 2, 1},
    };
    const auto arm = [](emu::ScannerEmulator& s, int fault) {
        if (fault == 1) s.Faults().CheckConditionOnPage(kVendorRead, kMemoryLayoutPage, kHardwareError, 1);
        if (fault == 2) s.Faults().ReplaceReplyOnPage(kVendorRead, kMemoryLayoutPage, Bytes(64, 0xFF), 1);
    };
    // The user part goes in two writes of the 32-bit flash write: the
    // 300-dpi plane at the area + 0xC0000, then the 600-dpi plane after it.
    const auto expectedWrites = [](int model) {
        const DWORD area = emu::ShadingFlashAreaOf(model)->offset;
        const auto write = [](DWORD address, DWORD length) {
            Bytes cdb(10, 0);
            cdb[0] = kFlashWrite32;
            be::Put32(cdb.data() + 3, address);
            be::Put24(cdb.data() + 7, length);
            return cdb;
        };
        return std::vector<Bytes>{write(area + 0xC0000, 0x40000), write(area + 0x100000, 0x80000)};
    };
    const auto flashWrites = [](bool data = false) {
        std::vector<Bytes> sent;
        for (const WireCommand& w : WireLog::Get().Commands())
            if (!w.cdb.empty() && w.cdb[0] == kFlashWrite32) sent.push_back(data ? w.dataOut : w.cdb);
        return sent;
    };
    const auto pressStart = [&](bool runs) {
        if (runs)
            for (const std::string& box : {kLineClean, kSheets, kSheets}) messages->Expect(box, IDOK);
        const Outcome out = Start(nullptr, runs);
        EXPECT_EQ(out.runnerShown, runs);
        ExpectReleased(out);
        return out;
    };
    // What a fault-free connection's run leaves in the user part.
    std::map<int, std::vector<Bytes>> clean;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Open(c.model, 0));
        // The window's connection, on an object that knows nothing yet.
        const DeviceRecord record = info.deviceRecord;
        info = CScannerInfo{};
        arm(*scanner, c.atConnection);
        PollingInProgress = 1;
        ASSERT_EQ(info.Identify(record, 0), 1);
        PollingInProgress = 0;
        scanner->Faults().Clear();
        WireLog::Get().Clear();

        const bool firstRuns = c.atFirstStart == 0;
        if (!firstRuns) {
            // The command layer's report of the read, then the dialog's.
            messages->Expect("", IDOK).Expect(kFailed, IDOK);
            arm(*scanner, c.atFirstStart);
        }
        pressStart(firstRuns);
        scanner->Faults().Clear();
        EXPECT_EQ(Count(kVendorRead, kMemoryLayoutPage), c.firstStartReads);
        if (!firstRuns) {
            EXPECT_EQ(messages->shown().back().text, kFailed);
            EXPECT_EQ(messages->shown().back().type & 0xF0, MB_ICONSTOP);
            EXPECT_EQ(FlashWrites(), 0);
            EXPECT_EQ(Count(kVendorWrite, kShadingSourcePage), 0);
            EXPECT_EQ(Source(), 0);
            // Pressed again, the read comes and so does the run.
            WireLog::Get().Clear();
            pressStart(true);
            EXPECT_EQ(Count(kVendorRead, kMemoryLayoutPage), 1u);
        }
        EXPECT_EQ(flashWrites(), expectedWrites(c.model));
        EXPECT_EQ(Source(), 1);
        EXPECT_EQ(Count(kVendorWrite, kShadingSourcePage), 1);
        // The first run that finished wrote what a sound connection's did.
        const std::vector<Bytes> user = flashWrites(true);
        if (c.atConnection == 0)
            clean[c.model] = user;
        else
            EXPECT_TRUE(clean.contains(c.model) && user == clean[c.model]);
        // The layout now known, a further Start does not ask for it.
        WireLog::Get().Clear();
        pressStart(true);
        EXPECT_EQ(Count(kVendorRead, kMemoryLayoutPage), 0);
        EXPECT_EQ(flashWrites(), expectedWrites(c.model));
    }
}

// The line reduction's sheet scans switch the shading-correction mode on
// and off; the end is a stop like any other. Refused once, it is sent once
// more, reserved anew, and the run goes on reserved; refused twice, a box
// says the scanner may still be in that mode and the run fails.
TEST_F(UserShadingRoad, TheCorrectionModeEndIsSentAsAStop) {
    constexpr BYTE kCorrectionModePage = 0xB1;
    const std::string kModeKept = "may still be in shading-correction mode";
    struct Case {
        const char* name;
        int refusals;  // of the first scan's mode end
        std::vector<std::pair<std::string, int>> boxes;
        std::string runnerEnd;
    } cases[] = {
        {"refused once", 1, {{kLineClean, IDOK}, {kSheets, IDOK}, {kHardwareErrorText, IDOK}, {kSheets, IDOK}},
         kFinished},
        {"refused twice", 2,
         {{kLineClean, IDOK}, {kSheets, IDOK}, {kHardwareErrorText, IDOK}, {kHardwareErrorText, IDOK}, {kModeKept, IDOK}},
         kFailed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Open(62, 0));
        for (const auto& [text, answer] : c.boxes) messages->Expect(text, answer);
        messages->AllowAny(IDOK);
        const Outcome out = Start([&] {
            // The first mode write (on) is taken; its end is refused.
            scanner->Faults().CheckConditionOnPage(kVendorWrite, kCorrectionModePage, kHardwareError, c.refusals, 1);
        });
        scanner->Faults().Clear();
        EXPECT_EQ(out.runnerEnd, c.runnerEnd);
        EXPECT_EQ(out.unreservedInRun, 0u) << "a command went out with the scanner not held";
        EXPECT_EQ(Count(kVendorWrite, kCorrectionModePage), c.refusals == 1 ? 5 : 3);
        if (c.refusals == 1) {
            EXPECT_EQ(scanner->StoredBlock("shadingcorrection"), std::vector<BYTE>{0});
        }
        ExpectReleased(out);
    }
}

// ---------------------------------------------------------- scanner gone

// Start with the scanner gone at each step: one box says so (the command
// layer's before the run, the runner's during it), nothing is put back
// into nothing, the dialog is left with nothing reserved and closes.
TEST_F(UserShadingRoad, TheScannerGoneDuringStartIsSaidOnce) {
    // As many commands as a last look and a stop take.
    constexpr std::size_t kSentAfterGone = 8;
    struct Case {
        const char* name;
        int model;
        BYTE opcode;
        int page;
        int nth;
        bool runs;  // the runner opens
        // Questions asked after the scanner went and before a command could
        // find it gone (the line reduction's cleaning and sheets prompts).
        std::size_t asked = 0;
    };
    const Case kCases[] = {
        {"source read", 8, kVendorRead, kShadingSourcePage, 1, false},
        {"source switched", 8, kVendorWrite, kShadingSourcePage, 1, true},
        {"first status read", 8, kVendorRead, 0x01, 1, true},
        {"mid-run", 8, kVendorRead, 0x01, 3, true},
        {"the start", 8, kVendorWrite, 0x40, 1, true},
        {"code 57, mid-run", 57, kVendorRead, 0x01, 3, true},
        {"line reduction, first status read", 62, kVendorRead, 0x01, 1, true, 2},
        {"line reduction, a sheet read", 62, 0x28, 0x00, 1, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Open(c.model, 0));
        messages->AllowAny(IDOK);
        ArmVanishAtCommand(c.opcode, c.page, c.nth, scanner.get(), messages.get());
        const Outcome out = Start(nullptr, c.runs, [] { SetExecuteHookForTest(&VanishAtTheCommand); });
        SetExecuteHookForTest(nullptr);
        ASSERT_TRUE(g_vanishAtCommand.met) << "Start never sent that command";
        EXPECT_EQ(out.runnerShown, c.runs);
        if (c.runs) {
            EXPECT_EQ(out.runnerEnd, kFailed);
        }
        std::string texts;
        for (std::size_t i = g_vanishAtCommand.boxesAt; i < messages->shown().size(); ++i)
            texts += "\"" + messages->shown()[i].text.substr(0, 50) + "\" ";
        EXPECT_EQ(messages->shown().size() - g_vanishAtCommand.boxesAt, 1u + c.asked) << texts;
        // The sense the driver fetches after a failed command is no command
        // of the dialog's.
        std::size_t sent = 0;
        const auto& wire = WireLog::Get().Commands();
        for (std::size_t i = g_vanishAtCommand.wireAt; i < wire.size(); ++i) sent += !wire[i].cdb.empty() && wire[i].cdb[0] != 0x03;
        EXPECT_LE(sent, kSentAfterGone);
        EXPECT_EQ(out.reserved, 0);
        EXPECT_EQ(ScannerReserved, 0);
        g_vanishAtCommand = {};
        scanner->Faults().Clear();
    }
}

// Restore Default with the scanner gone: the command layer's box only.
TEST_F(UserShadingRoad, RestoreDefaultOnAScannerGoneIsSaidOnce) {
    for (const BYTE opcode : {kVendorRead, kVendorWrite}) {
        SCOPED_TRACE(opcode == kVendorRead ? "page read" : "source written");
        ASSERT_TRUE(Open(8, 1));
        messages->Expect(kFactoryQuestion, IDOK);
        messages->AllowAny(IDOK);
        // The write goes once the read was answered.
        if (opcode == kVendorWrite)
            ArmVanishAtCommand(kVendorRead, kShadingSourcePage, 1, scanner.get(), messages.get());
        else
            ArmVanishAtCommand(kReserveUnit, -1, 1, scanner.get(), messages.get());
        CUDlgUserShading dlg;
        dlg.m_pScannerInfo = &info;
        DialogTester::RunModal(dlg, [&](DialogTester& t) {
            t.Pump();
            SetExecuteHookForTest(&VanishAtTheCommand);
            EXPECT_TRUE(t.Click(IDC_BUTTON_SHADING_DEFAULT));
            SetExecuteHookForTest(nullptr);
            EXPECT_TRUE(t.Enabled(IDC_BUTTON_SHADING_DEFAULT));
            EXPECT_TRUE(t.Click(IDCANCEL));
        });
        ASSERT_TRUE(g_vanishAtCommand.met);
        EXPECT_EQ(messages->shown().size() - g_vanishAtCommand.boxesAt, 1u) << messages->shown().back().text;
        EXPECT_EQ(dlg.m_bReserved, 0);
        g_vanishAtCommand = {};
        scanner->Faults().Clear();
        EXPECT_EQ(Source(), 1);
    }
}


// A scanner gone when the dialog opens: the command layer's one box, Start
// and Restore Default greyed out, Close closes; nothing more is sent.
TEST_F(UserShadingRoad, OpenedOnAScannerGoneOffersOnlyClose) {
    ASSERT_TRUE(Open(8, 1));
    scanner->Faults().SetOffline(true);
    messages->AllowAny(IDOK);
    CUDlgUserShading dlg;
    dlg.m_pScannerInfo = &info;
    std::size_t sentAtClose = 0;
    DialogTester::RunModal(dlg, [&](DialogTester& t) {
        t.Pump();
        EXPECT_FALSE(t.Enabled(IDC_BUTTON_SHADING_START));
        EXPECT_FALSE(t.Enabled(IDC_BUTTON_SHADING_DEFAULT));
        EXPECT_TRUE(t.Enabled(IDCANCEL));
        sentAtClose = WireLog::Get().Commands().size();
        EXPECT_TRUE(t.PressEscape());
        EXPECT_FALSE(t.IsOpen());
    });
    EXPECT_EQ(messages->shown().size(), 1u);
    EXPECT_EQ(WireLog::Get().Commands().size(), sentAtClose);
    EXPECT_EQ(dlg.m_bReserved, 0);
    scanner->Faults().Clear();
}

}  // namespace

}  // namespace user_shading_test
