#pragma once
// The scanner's operation modes (vendor write 0x45) and the runs they start,
// as the status page shows them:
//  - maintenance mode (5): a flag; the scanner stays idle;
//  - the test run (4 started): the scanner is busy (state byte 4) and its
//    fed-page count (status bytes 8-11) grows by one a page time on the
//    emulator's clock (TestRunScript) until the run has fed its pages; then
//    it stops by itself with the script's end code (status byte 4, 0x10 for
//    a finished feed test) and keeps the count. An aging or flatbed run
//    (test mode 3 or 5 on the test-condition page) goes on until stopped.
//    Mode 4 stopped ends the run. With commandsPerPage set the pages come
//    one every so many commands instead, clock or not;
//  - a run of the scanner's own (an adjustment procedure, or the level
//    measurement, mode 6 started): busy with the status value 0 for a
//    number of commands, then idle with status code 0 and value 1.
//  - a timed run (a shading run, the adjustments IsTimedRun names): busy
//    with the status value 0 for its time on the emulator's clock, then idle
//    with the end its ShadingRunScript gives (finished: status code 0,
//    value 1).
//  - a line-read mode (11, 12, 13 or 27 started): the sensor lines show
//    what the sensor sees, read with the options of that start, until a
//    line-read mode is stopped or another mode than maintenance starts.
// The command-counted runs advance by Tick, once per command answered; the
// timed runs by AdvanceTimedRun, before each command and each look at the
// status page, on a clock tests can freeze (EmulatorClock), so that tests
// never wait.
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

namespace emu {

struct StatusPage;

// Status page state byte while the scanner runs something of its own.
constexpr std::uint8_t kStateBusy = 4;
// Operation mode 5, the maintenance mode: a flag only, its start takes no
// run from the scanner.
constexpr std::uint8_t kModeMaintenance = 5;
// Whether operation-mode byte 0 starts a run, which ends any other run the
// scanner has going.
constexpr bool StartsAnotherRun(std::uint8_t byte0) {
    return (byte0 & 0x80) != 0 && (byte0 & 0x3F) != kModeMaintenance;
}
// The status page of a run just started: busy, no end code, no count.
void ShowRunStarted(StatusPage& status);
// Status page byte 4 when the test run has fed all its pages.
constexpr std::uint8_t kEndCodeTestFinished = 0x10;
// Status page byte 4 at the end of a timed run: no paper to feed (the
// error tables' paper-missing row), stopped at the scanner's panel, and
// the system error a failing run reports unless told another.
constexpr std::uint8_t kEndCodeNoPaper = 0x10;
constexpr std::uint8_t kEndCodeCancelled = 0x0A;
constexpr std::uint8_t kEndCodeSystemError = 0x50;

// How a timed run ends.
enum class RunEnd {
    Finished,       // idle, status code 0, value 1
    // idle, status code kEndCodeNoPaper, value 1: the work done, and the
    // last sheet fed left the hopper empty
    FinishedHopperEmpty,
    NoPaper,        // idle, status code kEndCodeNoPaper, value 0
    Cancelled,      // idle, status code kEndCodeCancelled, value 0
    HardwareError,  // idle, status code RunEnding::errorCode, value 0
    NeverIdle,      // busy until another run starts
    NeverBusy,      // the start is taken and nothing happens
};

struct RunEnding {
    // Implicit, so that a plain RunEnd or {how, afterMs} reads as an ending.
    RunEnding(RunEnd how = RunEnd::Finished, std::optional<std::uint32_t> afterMs = std::nullopt,
              std::uint8_t errorCode = kEndCodeSystemError)
        : how(how), afterMs(afterMs), errorCode(errorCode) {}

    RunEnd how = RunEnd::Finished;
    // Milliseconds from the start to the end. Unset: the run's whole time,
    // except that missing paper is noticed at once.
    std::optional<std::uint32_t> afterMs;
    std::uint8_t errorCode = kEndCodeSystemError;  // HardwareError only
};

// What the timed runs take and how they end (DeviceRuntime::shadingRuns).
struct ShadingRunScript {
    std::uint32_t shadingMs = 40000;     // a shading run, start to idle
    std::uint32_t doubleFeedMs = 20000;  // the double-feed adjustment
    std::uint32_t bentPaperMs = 8000;    // the bent-paper sensor adjustment
    std::uint32_t sensorLevelMs = 12000; // the sensor-level adjustment ({0x82, 0})
    // The platen position adjustment ({0x85, 0}): its time, and the front
    // and back values (signed bytes) it leaves on the platen page when it
    // finishes well.
    std::uint32_t platenMs = 30000;
    std::uint8_t platenFront = 0x03;
    std::uint8_t platenBack = 0xFE;
    // The ending of every run that finds no queued one.
    RunEnding ending;
    // The endings of the next runs, one used up by each start, first first.
    std::deque<RunEnding> nextEndings;
};

// How the test run (mode 4) goes on the emulator's clock
// (OperationModes::testRun): a page fed every pageMs, `pages` in all for a
// feed test, then idle with endCode in status byte 4 and endDetail in bytes
// 5-7. A feed test of 0 pages ends at once: no paper. Examples: a paper jam
// is an error table's jam code after a few pages, a cancel at the scanner
// 0x0A, a code no table knows any other value.
struct TestRunScript {
    std::uint32_t pageMs = 1500;
    std::uint32_t pages = 10;
    std::uint8_t endCode = kEndCodeTestFinished;
    std::uint32_t endDetail = 0;  // low 24 bits
    // An aging or flatbed run ends after `pages` too, instead of going on.
    bool endlessRunsEnd = false;
};

// The operation bytes of a vendor write 0x40 that started a timed run.
struct TimedRunStart {
    std::uint8_t operation = 0;
    std::uint8_t option = 0;
    bool operator==(const TimedRunStart&) const = default;
};

class OperationModes {
public:
    // Commands a run stays busy. A test run with commandsPerPage above 0
    // feeds one page per commandsPerPage commands, pagesPerTest pages in
    // all; at 0 (the default) it follows testRun on the clock.
    int runCommands = 3;
    int commandsPerPage = 0;
    std::uint32_t pagesPerTest = 10;
    TestRunScript testRun;

    // Vendor write 0x45: byte 0 = mode (bits 0-5) | start 0x80 | option A
    // 0x40 | option B 0x20; byte 1 = parameter.
    void Apply(std::uint8_t byte0, std::uint8_t parameter, StatusPage& status);
    // Starts a run of the scanner's own (also for the execute-operation
    // page): busy for runCommands commands, then idle with value 1.
    void StartRun(StatusPage& status);
    // One command answered: advances a run.
    void Tick(StatusPage& status);

    // Vendor write 0x40 {operation, option}: true when it starts a timed
    // run (operation 0x80 or 0x81, 0x85 with a non-zero option: a shading
    // run; {0x83, 0}: the double-feed adjustment; {0x85, 0}: the platen
    // position adjustment; {0x84, 0}: the bent-paper sensor adjustment;
    // {0x82, 0}: the sensor-level adjustment).
    static bool IsShadingRun(std::uint8_t operation, std::uint8_t option);
    static bool IsPlatenRun(std::uint8_t operation, std::uint8_t option);
    static bool IsTimedRun(std::uint8_t operation, std::uint8_t option);
    // Starts a timed run at `now` (ms on the emulator's clock) with the
    // script's next ending; one that ends at once ends before the next
    // command is answered.
    void StartTimedRun(std::uint8_t operation, std::uint8_t option, ShadingRunScript& script,
                       std::uint64_t now, StatusPage& status);
    // Brings a timed run up to `now`; the start of a run that has just
    // finished well, for the scanner to take what it measured (shading
    // data, platen values, send levels or sensor levels).
    std::optional<TimedRunStart> AdvanceTimedRun(std::uint64_t now, StatusPage& status);
    bool TimedRunBusy() const { return m_timed.has_value(); }
    // Brings a test run paced on the clock up to `now`; `recordMode` is the
    // test mode of the test-condition page (3 aging, 5 flatbed). The pages
    // fed since the last call.
    std::uint32_t AdvanceTestRun(std::uint64_t now, std::uint8_t recordMode, StatusPage& status);
    bool TestRunning() const { return m_run == Run::Test; }
    // Test runs started since power-on.
    int TestRunsStarted() const { return m_testStarts; }
    // Every timed run started since power-on, NeverBusy ones too.
    const std::vector<TimedRunStart>& TimedRunsStarted() const { return m_timedStarts; }

    std::uint8_t Mode() const { return m_mode; }
    bool Started() const { return m_started; }
    std::uint8_t Parameter() const { return m_parameter; }
    bool OptionA() const { return m_optionA; }
    bool OptionB() const { return m_optionB; }
    bool Maintenance() const { return m_maintenance; }
    bool Running() const { return m_run != Run::None; }
    // The level measurement (mode 6) runs from its start until it is
    // stopped, whatever maintenance-mode writes come meanwhile; its
    // parameter tells what it measures (0 the gains, 1-3 an LED colour,
    // 255 the black level).
    bool LevelMeasuring() const { return m_levelMeasuring; }
    std::uint8_t LevelParameter() const { return m_levelParameter; }
    // Mode writes received since power-on.
    int Writes() const { return m_writes; }

    // The line-read mode the scanner reads its lines in, 0 for none, and
    // the parameter and options it was started with (option A: 600 dpi,
    // option B: grey).
    struct LineRead {
        std::uint8_t mode = 0;
        std::uint8_t parameter = 0;
        bool optionA = false;
        bool optionB = false;
    };
    const LineRead& LineReading() const { return m_lineRead; }

private:
    enum class Run { None, Test, Own };
    void Finish(StatusPage& status, std::uint8_t endCode, std::uint32_t value);

    std::uint8_t m_mode = 0;
    bool m_started = false;
    std::uint8_t m_parameter = 0;
    bool m_optionA = false;
    bool m_optionB = false;
    bool m_maintenance = false;
    int m_writes = 0;
    LineRead m_lineRead;
    bool m_levelMeasuring = false;
    std::uint8_t m_levelParameter = 0;
    Run m_run = Run::None;
    int m_commandsLeft = 0;  // Own: until idle; Test: until the next page
    std::uint32_t m_pagesFed = 0;
    // A clock-paced test run: anchored at the first look after its start.
    std::optional<std::uint64_t> m_testStartedAt;
    bool m_testEndless = false;
    int m_testStarts = 0;

    struct TimedRun {
        TimedRunStart start;
        RunEnding ending;
        std::optional<std::uint64_t> endsAt;  // none: never
    };
    std::optional<TimedRun> m_timed;
    std::vector<TimedRunStart> m_timedStarts;
};

struct VendorContext;
// Before every command and status look: brings the timed run up to the
// emulator's clock and lets a shading run that finished well rewrite the
// shading data.
void AdvanceTimedRuns(VendorContext& context);
// The same for the test run: pages fed on the clock, counted on the
// scanner's counters too (flatbed scans in a flatbed run).
void AdvanceTestRun(VendorContext& context);

}  // namespace emu
