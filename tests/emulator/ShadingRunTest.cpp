// The scanner's own timed runs: a shading run or the double-feed adjustment
// is busy on the status page for its time on the emulator's clock and then
// idle with the end its script gives; first on the wire, then through the
// program's start commands and status reads, polled the way the adjustment
// runner polls, with the clock moved by the command layer's pauses.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include "ModelRoadFixture.h"
#include "device/commands/CommandConventions.h"
#include "device/commands/OperationCommands.h"
#include "device/model/CDoubleFeedSensor.h"
#include "device/model/CScannerStatus.h"
#include "emulator/EmulatorClock.h"
#include "emulator/ScannerEmulator.h"
#include "platform/BigEndian.h"
#include "support/EmulatedTime.h"

namespace shading_run_test {
namespace {

using emu::RunEnd;
using emu::RunEnding;
using emu::ScannerEmulator;
using Bytes = std::vector<std::uint8_t>;

// ---- the clock -------------------------------------------------------------

// The clock reads the real steady clock, so this one test sleeps; it checks
// lower bounds only, which a slow or busy machine cannot break.
TEST(EmulatorClock, FollowsRealTimeUntilFrozenThenMovesOnlyByHand) {
    emu::EmulatorClock clock;
    const auto before = clock.Now();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_GE(clock.Now(), before + 20);
    clock.Advance(5000);  // a running clock skips ahead
    EXPECT_GE(clock.Now(), before + 5020);

    clock.Freeze();
    const auto frozen = clock.Now();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(clock.Now(), frozen);
    clock.Freeze();  // freezing again keeps the time
    EXPECT_EQ(clock.Now(), frozen);
    clock.Advance(40000);
    EXPECT_EQ(clock.Now(), frozen + 40000);
}

// ---- on the wire -------------------------------------------------------------

struct Page {
    std::uint8_t state = 0;
    std::uint8_t code = 0;
    std::uint32_t value = 0;
    bool operator==(const Page&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Page& p) {
    return out << "{state " << int(p.state) << ", code " << int(p.code) << ", value " << p.value << "}";
}

const Page kBusy{emu::kStateBusy, 0, 0};
const Page kDone{0, 0, 1};

// A scanner of model 62 on a frozen clock, driven by raw commands.
class TimedRuns : public ::testing::Test {
protected:
    void SetUp() override {
        Runtime([](emu::DeviceRuntime& r) {
            r.clock.Freeze();
            r.shadingRuns.shadingMs = 40000;
            r.shadingRuns.doubleFeedMs = 20000;
        });
    }
    void Runtime(const std::function<void(emu::DeviceRuntime&)>& use) { scanner->WithRuntime(use); }
    void Advance(std::uint64_t ms) {
        Runtime([ms](emu::DeviceRuntime& r) { r.clock.Advance(ms); });
    }

    static Bytes VendorCdb(std::uint8_t opcode, std::uint8_t code, std::uint32_t length) {
        Bytes cdb = {opcode, 0, code, 0, 0, 0, 0, 0, 0, 0};
        be::Put24(&cdb[6], length);
        return cdb;
    }
    void Start(std::uint8_t operation, std::uint8_t option) {
        Bytes data = {operation, option};
        const auto out = scanner->Execute(who, VendorCdb(0xE1, 0x40, 2), emu::DataDirection::Out, data);
        ASSERT_EQ(out.status, emu::kStatusGood);
    }
    Page Read() {
        Bytes page(12, 0xEE);
        const auto out = scanner->Execute(who, VendorCdb(0xE0, 0x01, 12), emu::DataDirection::In, page);
        EXPECT_EQ(out.transferred, 12u);
        return {page[0], page[4], be::Get32(page.data() + 8)};
    }

    std::shared_ptr<ScannerEmulator> scanner = ScannerEmulator::ForModel(62);
    ScannerEmulator::Initiator who = scanner->Connect();
};

TEST_F(TimedRuns, BusyForTheRunsTimeThenIdleWithValueOne) {
    struct Case {
        const char* name;
        std::uint8_t operation, option;
        std::uint32_t ms;
    };
    const Case cases[] = {
        {"shading 0x80", 0x80, 0x0C, 40000},
        {"simple shading 0x81", 0x81, 0x01, 40000},
        {"shading 0x80 option 0", 0x80, 0x00, 40000},
        {"shading line run 0x85", 0x85, 0x02, 40000},
        {"double-feed adjustment", 0x83, 0x00, 20000},
        {"platen position adjustment", 0x85, 0x00, 30000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start(c.operation, c.option);
        EXPECT_EQ(Read(), kBusy);
        for (int i = 0; i < 50; ++i) EXPECT_EQ(Read(), kBusy) << "commands alone never end it";
        Advance(c.ms - 1);
        EXPECT_EQ(Read(), kBusy);
        Advance(1);
        EXPECT_EQ(Read(), kDone);
        EXPECT_EQ(Read(), kDone) << "and stays idle";
        EXPECT_EQ(scanner->StoredBlock("operation"), (Bytes{c.operation, c.option}));
    }
    Runtime([&](emu::DeviceRuntime& r) {
        std::vector<emu::TimedRunStart> expected;
        for (const Case& c : cases) expected.push_back({c.operation, c.option});
        EXPECT_EQ(r.modes.TimedRunsStarted(), expected);
    });
}

// An operation the scanner has no timed procedure for keeps the short run
// counted in commands, whatever the clock does.
TEST_F(TimedRuns, OtherOperationsKeepTheRunCountedInCommands) {
    Runtime([](emu::DeviceRuntime& r) { r.modes.runCommands = 3; });
    for (const Bytes& op : {Bytes{0x86, 0}, Bytes{0xF0, 1}}) {
        SCOPED_TRACE(int(op[0]));
        Start(op[0], op[1]);
        int busy = 0;
        Page page;
        while ((page = Read()) == kBusy && busy < 10) ++busy;
        EXPECT_EQ(busy, 2);  // the start write counted as the first command
        EXPECT_EQ(page, kDone);
    }
    Runtime([](emu::DeviceRuntime& r) { EXPECT_TRUE(r.modes.TimedRunsStarted().empty()); });
}

TEST_F(TimedRuns, EachEndShowsItsCodeAtItsTime) {
    struct Case {
        const char* name;
        RunEnding ending;
        std::uint64_t busyUntil;  // ms the run is still busy; 0: ends at once
        Page end;
    };
    const Case cases[] = {
        {"finished, the hopper left empty", {RunEnd::FinishedHopperEmpty}, 40000, {0, emu::kEndCodeNoPaper, 1}},
        {"no paper, at once", {RunEnd::NoPaper}, 0, {0, emu::kEndCodeNoPaper, 0}},
        {"no paper, after the feed", {RunEnd::NoPaper, 3000}, 3000, {0, emu::kEndCodeNoPaper, 0}},
        {"cancelled at the scanner", {RunEnd::Cancelled}, 40000, {0, 10, 0}},
        {"cancelled early", {RunEnd::Cancelled, 12000}, 12000, {0, 10, 0}},
        {"system error", {RunEnd::HardwareError}, 40000, {0, emu::kEndCodeSystemError, 0}},
        {"lamp error", {RunEnd::HardwareError, std::nullopt, 0x45}, 40000, {0, 0x45, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Runtime([&](emu::DeviceRuntime& r) { r.shadingRuns.ending = c.ending; });
        Start(0x80, 0x04);
        if (c.busyUntil != 0) {
            EXPECT_EQ(Read(), kBusy);
            Advance(c.busyUntil - 1);
            EXPECT_EQ(Read(), kBusy);
            Advance(1);
        }
        EXPECT_EQ(Read(), c.end);
        Advance(100000);
        EXPECT_EQ(Read(), c.end) << "the end stays readable";
    }
}

// Reading or setting the page through the emulator itself, with no command
// in between, sees a run whose time is up as ended, shading written.
TEST_F(TimedRuns, TheEmulatorsOwnPageAgreesWithTheWire) {
    const emu::ReferenceDust dust{0, 700, 2, 5};
    Runtime([&](emu::DeviceRuntime& r) { r.shadingSensor.referenceDust = {dust}; });
    Start(0x80, 0x00);
    Advance(39999);
    EXPECT_EQ(scanner->Status().scannerState, emu::kStateBusy);
    Advance(1);
    const emu::StatusPage page = scanner->Status();
    EXPECT_EQ((Page{page.scannerState, page.errorCode[0], page.statusWord}), kDone);
    Runtime([](emu::DeviceRuntime& r) { EXPECT_EQ(r.shadingSensor.measuredDust.size(), 1u); });
    EXPECT_EQ(Read(), kDone);

    // A page set after the run's time is kept: the run does not end over it.
    Start(0x81, 0x00);
    Advance(40000);
    emu::StatusPage preset;
    preset.errorCode[0] = 0x45;
    scanner->SetStatus(preset);
    EXPECT_EQ(Read(), (Page{0, 0x45, 0}));
}

TEST_F(TimedRuns, NeverIdleStaysBusyUntilTheNextRunAndNeverBusyChangesNothing) {
    Runtime([](emu::DeviceRuntime& r) { r.shadingRuns.nextEndings = {{RunEnd::NeverIdle}, {RunEnd::NeverBusy}}; });
    Start(0x81, 0x00);
    Advance(3600 * 1000);
    EXPECT_EQ(Read(), kBusy);

    // Taken, and the page goes on showing the run before it.
    Start(0x81, 0x00);
    EXPECT_EQ(scanner->StoredBlock("operation"), (Bytes{0x81, 0x00}));
    EXPECT_EQ(Read(), kBusy);

    // The queue used up, the next run finishes; it ends the hung one.
    Start(0x80, 0x00);
    Advance(40000);
    EXPECT_EQ(Read(), kDone);

    // Never busy on an idle scanner: the page is left as it was.
    emu::StatusPage preset;
    preset.errorCode[0] = 0x10;
    preset.statusWord = 7;
    scanner->SetStatus(preset);
    Runtime([](emu::DeviceRuntime& r) { r.shadingRuns.ending = {RunEnd::NeverBusy}; });
    Start(0x80, 0x00);
    Advance(40000);
    EXPECT_EQ(Read(), (Page{0, 0x10, 7}));
    Runtime([](emu::DeviceRuntime& r) { EXPECT_EQ(r.modes.TimedRunsStarted().size(), 4u); });
}

TEST_F(TimedRuns, QueuedEndingsAreUsedOneARunBeforeTheStandingOne) {
    Runtime([](emu::DeviceRuntime& r) {
        r.shadingRuns.nextEndings = {{RunEnd::NoPaper}, {RunEnd::Cancelled}};
        r.shadingRuns.ending = {RunEnd::HardwareError};
    });
    const Page expected[] = {{0, emu::kEndCodeNoPaper, 0}, {0, 10, 0}, {0, emu::kEndCodeSystemError, 0},
                             {0, emu::kEndCodeSystemError, 0}};
    for (const Page& end : expected) {
        Start(0x80, 0x01);
        Advance(40000);
        EXPECT_EQ(Read(), end);
    }
}

// ---- through the program's commands ------------------------------------------

class ShadingRunRoad : public ModelRoad {
protected:
    // Polls the status page as the adjustment runner does, once a second
    // through CommandPause, until the state byte reads 0; the polls made.
    int PollUntilIdle(CScannerStatus& status, int limit = 200) {
        int polls = 0;
        while (polls < limit) {
            if (status.Read(0, 0) != 1) {
                ADD_FAILURE() << "status read failed";
                return polls;
            }
            if (status.scannerState == 0) return polls;
            EXPECT_EQ(status.scannerState, emu::kStateBusy);
            EXPECT_EQ(status.statusWord, 0u);
            ++polls;
            CommandPause(1000);
        }
        return polls;
    }
};

TEST_F(ShadingRunRoad, EachStartCommandRunsForItsTimeAndEndsIdle) {
    using Info = CScannerInfo;
    struct Case {
        const char* name;
        int model;
        std::function<int(CScannerInfo&)> start;
        Bytes operation;
        int seconds;
    };
    const std::vector<Case> cases = {
        {"StartShadingRun1, 47", 47, [](Info&) { return StartShadingRun1(0, 0, 0x80, 2); }, {0x80, 0x0E}, 40},
        {"StartShadingRun2, 54", 54, [](Info&) { return StartShadingRun2(0, 0, 0x80, 1); }, {0x80, 0x05}, 40},
        {"StartShadingRun3, 45", 45, [](Info&) { return StartShadingRun3(0, 0, 2, 3); }, {0x80, 0x03}, 40},
        {"StartShadingRun4, 57", 57, [](Info&) { return StartShadingRun4(0, 0, 0x80, 3); }, {0x80, 0x03}, 40},
        {"StartShadingRun5, 12", 12, [](Info&) { return StartShadingRun5(0, 0, 0, 1); }, {0x81, 0x01}, 40},
        {"StartShadingRun6, 42", 42, [](Info&) { return StartShadingRun6(0, 0, 0x07); }, {0x80, 0x07}, 40},
        {"StartShadingRun7, 67", 67, [](Info&) { return StartShadingRun7(0, 0, 0x80, 1, 1, 0); }, {0x80, 0x09}, 40},
        {"StartShadingRun1 line run, 47", 47, [](Info&) { return StartShadingRun1(0, 0, 0x85, 1); }, {0x85, 0x0D}, 40},
        {"double-feed adjustment, 62", 62,
         // The runner's own road to it: the sensor object of the scanner.
         [](CScannerInfo& info) { return CDoubleFeedSensor(&info).ExecuteAdjust(); },
         {0x83, 0x00}, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CScannerInfo info;
        auto scanner = OpenProfile(c.model, info);
        ASSERT_TRUE(scanner);
        EmulatedTime time(*scanner);
        scanner->WithRuntime([](emu::DeviceRuntime& r) { r.shadingSensor.referenceDust = {{-1, 900, 1, 5}}; });
        ASSERT_EQ(c.start(info), 1);
        CScannerStatus status(&info);
        const int polls = PollUntilIdle(status);
        EXPECT_EQ(polls, c.seconds);
        EXPECT_EQ(time.Pauses(), polls);
        EXPECT_EQ(time.PausedMs(), 1000u * polls);
        EXPECT_EQ(status.statusBytes[0], 0);
        EXPECT_EQ(status.statusWord, 1u);
        EXPECT_EQ(scanner->StoredBlock("operation"), c.operation);
        // A shading run that finished hands its measurement to the sensor;
        // the double-feed adjustment measures no shading.
        bool measured = false;
        scanner->WithRuntime([&](emu::DeviceRuntime& r) { measured = !r.shadingSensor.measuredDust.empty(); });
        EXPECT_EQ(measured, c.operation[0] != 0x83);
    }
}

// Every end a runner may meet finds its row in the model's own error table:
// missing paper and a cancel as rows without an error code text, a failed
// run as a system error.
TEST_F(ShadingRunRoad, EndCodesFindTheirRowsInEveryErrorTable) {
    struct Case {
        const char* name;
        RunEnding ending;
        BYTE code;
        bool errorText;
    };
    const Case ends[] = {
        {"no paper", {RunEnd::NoPaper}, 0x10, false},
        {"no paper after the feed", {RunEnd::NoPaper, 2500}, 0x10, false},
        {"cancelled", {RunEnd::Cancelled}, 0x0A, false},
        {"hardware error", {RunEnd::HardwareError}, 0x50, true},
    };
    for (int model : {62, 8, 37, 33}) {  // the default table and groups 2, 3 and 4
        CScannerInfo info;
        auto scanner = OpenProfile(model, info);
        ASSERT_TRUE(scanner) << model;
        EmulatedTime time(*scanner);
        scanner->WithRuntime([](emu::DeviceRuntime& r) { r.shadingSensor.referenceDust = {{-1, 900, 1, 5}}; });
        for (const Case& c : ends) {
            SCOPED_TRACE(std::string(c.name) + ", model " + std::to_string(model));
            scanner->WithRuntime([&](emu::DeviceRuntime& r) { r.shadingRuns.nextEndings = {c.ending}; });
            ASSERT_EQ(StartShadingRun5(0, 0, 1, 0), 1);
            CScannerStatus status(&info);
            PollUntilIdle(status);
            EXPECT_EQ(status.statusBytes[0], c.code);
            EXPECT_EQ(status.statusWord, 0u);
            const ErrorTableRow& row = status.FindErrorEntry();
            EXPECT_EQ(row.code, c.code) << "a row of its own, not the table's end";
            EXPECT_EQ(row.codeText[0] != '\0', c.errorText);
        }
        scanner->WithRuntime([](emu::DeviceRuntime& r) {
            EXPECT_TRUE(r.shadingSensor.measuredDust.empty()) << "a run that did not finish measures nothing";
        });
    }
}

}  // namespace

}  // namespace shading_run_test
