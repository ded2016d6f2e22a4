/*
 * Turns mode writes and started procedures into a busy or idle status page that later calls move
 * along. A run sits in one of two places: m_run for the test run and the command-counted run,
 * m_timed for a run with an end on the clock. Whichever starts clears the other, so two runs
 * cannot both write the status page. Tick moves the command-counted ones, AdvanceTestRun and
 * AdvanceTimedRun the ones on the clock. Finish frees m_run and shows the end, but leaves m_timed
 * to its caller.
 */
#include "emulator/OperationModes.h"

#include <algorithm>
#include <iterator>

#include "emulator/AdjustPagesBentPaper.h"
#include "emulator/AdjustPagesDoubleFeed.h"
#include "emulator/AdjustPagesSensorLevel.h"
#include "emulator/VendorPages.h"

namespace emu {

namespace {

constexpr std::uint8_t kModeTest = 4;
constexpr std::uint8_t kModeLevelMeasurement = 6;

bool IsLineReadMode(std::uint8_t mode) { return mode == 11 || mode == 12 || mode == 13 || mode == 27; }

}  // namespace

void ShowRunStarted(StatusPage& status) {
    // Clears the whole error code, not only its first byte as StartRun does, because a test run on
    // the clock may have left its end detail in bytes 1-3.
    status.scannerState = kStateBusy;
    std::fill(std::begin(status.errorCode), std::end(status.errorCode), std::uint8_t{0});
    status.statusWord = 0;
}

void OperationModes::Apply(std::uint8_t byte0, std::uint8_t parameter, StatusPage& status) {
    ++m_writes;
    // Byte 0xAB, for example, gives m_mode 43, started, option B set and option A clear, while the
    // line mode below comes out as 11.
    m_mode = byte0 & 0x3F;
    m_started = (byte0 & 0x80) != 0;
    m_optionA = (byte0 & 0x40) != 0;
    m_optionB = (byte0 & 0x20) != 0;
    m_parameter = parameter;

    // Option B shares bit 5 with the mode; the line-read modes are all
    // below 32, so with it set they still read as themselves in bits 0-4.
    // The maintenance mode is entered before every command of a line-read
    // session and leaves the line reading as it is.
    const std::uint8_t lineMode = byte0 & 0x1F;
    // Stopping any line-read mode ends the reading, whichever one was started. Stopping some other
    // mode leaves it alone.
    if (IsLineReadMode(lineMode))
        m_lineRead = m_started ? LineRead{lineMode, parameter, m_optionA, m_optionB} : LineRead{};
    else if (m_started && m_mode != kModeMaintenance)
        m_lineRead = LineRead{};

    switch (m_mode) {
        case kModeMaintenance:
            m_maintenance = true;
            break;
        case kModeTest:
            if (m_started) {
                // Without this an earlier timed run would still reach its end later and write its
                // result over the test's status.
                m_timed.reset();
                m_run = Run::Test;
                m_pagesFed = 0;
                m_commandsLeft = commandsPerPage;
                // The clock is not known here, so the start time stays empty and the next
                // AdvanceTestRun sets it.
                m_testStartedAt.reset();
                ++m_testStarts;
                ShowRunStarted(status);
            } else if (m_run == Run::Test) {
                // Stopped by the program: idle, the count stays readable.
                Finish(status, 0, m_pagesFed);
            }
            break;
        case kModeLevelMeasurement:
            // The measuring flag outlasts the run started below: the status page goes idle after
            // runCommands ticks, but the flag holds until mode 6 is stopped. A stop that comes
            // after the run has ended leaves the status page as it is.
            m_levelMeasuring = m_started;
            m_levelParameter = m_started ? parameter : 0;
            if (m_started) StartRun(status);
            else if (m_run == Run::Own) Finish(status, 0, 1);
            break;
        default:
            // Other modes only switch what the scanner does with its next
            // commands; stopping one ends a run it started.
            if (!m_started && m_run == Run::Own) Finish(status, 0, 1);
            break;
    }
}

void OperationModes::StartRun(StatusPage& status) {
    m_timed.reset();
    m_run = Run::Own;
    // At least one command, so a runCommands of 0 or less still shows busy until the next Tick.
    m_commandsLeft = std::max(runCommands, 1);
    status.scannerState = kStateBusy;
    status.errorCode[0] = 0;
    status.statusWord = 0;
}

// Timed runs keep m_run at None, so commands do not move them. With runCommands 3 the first two
// ticks leave 2 and 1, and the third ends the run.
void OperationModes::Tick(StatusPage& status) {
    if (m_run == Run::None) return;
    if (m_run == Run::Test && commandsPerPage <= 0) return;  // paced on the clock
    if (--m_commandsLeft > 0) return;
    if (m_run == Run::Own) {
        Finish(status, 0, 1);
        return;
    }
    // With commandsPerPage 2 and pagesPerTest 10, every second tick feeds a page and the 20th ends
    // the run.
    ++m_pagesFed;
    status.statusWord = m_pagesFed;
    if (m_pagesFed >= pagesPerTest) {
        Finish(status, kEndCodeTestFinished, m_pagesFed);
        return;
    }
    m_commandsLeft = std::max(commandsPerPage, 1);
}

// Works out the pages due since the start, not since the last call, so uneven calls lose no time.
// At 1500 ms a page, 4000 ms after the start 2 pages are due; if 1 was counted before, 1 is
// returned.
std::uint32_t OperationModes::AdvanceTestRun(std::uint64_t now, std::uint8_t recordMode, StatusPage& status) {
    constexpr std::uint8_t kRecordAging = 3;
    constexpr std::uint8_t kRecordFlatbed = 5;
    if (m_run != Run::Test || commandsPerPage > 0) return 0;
    if (!m_testStartedAt) {
        m_testStartedAt = now;
        // Decided once, at the first call after the start: a later change of recordMode does not
        // turn a running test endless or finite.
        m_testEndless = (recordMode == kRecordAging || recordMode == kRecordFlatbed) && !testRun.endlessRunsEnd;
    }
    // A pageMs of 0 would divide by zero.
    const std::uint64_t pageMs = std::max<std::uint32_t>(testRun.pageMs, 1);
    std::uint64_t due = (now - *m_testStartedAt) / pageMs;
    if (!m_testEndless) due = std::min<std::uint64_t>(due, testRun.pages);
    due = std::min<std::uint64_t>(due, UINT32_MAX);
    // The inner minimum keeps the subtraction from wrapping when fewer pages are due than already
    // counted, as after the script was changed during the run; then 0 are fed.
    const std::uint32_t fed = static_cast<std::uint32_t>(due) - std::min(m_pagesFed, static_cast<std::uint32_t>(due));
    m_pagesFed += fed;
    status.statusWord = m_pagesFed;
    if (!m_testEndless && m_pagesFed >= testRun.pages) {
        Finish(status, testRun.endCode, m_pagesFed);
        // Set after Finish, which writes only the first error byte. A detail of 0x123456 becomes
        // 0x12, 0x34, 0x56.
        status.errorCode[1] = static_cast<std::uint8_t>(testRun.endDetail >> 16);
        status.errorCode[2] = static_cast<std::uint8_t>(testRun.endDetail >> 8);
        status.errorCode[3] = static_cast<std::uint8_t>(testRun.endDetail);
    }
    return fed;
}

bool OperationModes::IsShadingRun(std::uint8_t operation, std::uint8_t option) {
    // Operation 0x85 is split by its option: {0x85, 1} is a shading run, {0x85, 0} the platen
    // adjustment, so the two tests never both hold.
    return operation == 0x80 || operation == 0x81 || (operation == 0x85 && option != 0);
}

bool OperationModes::IsPlatenRun(std::uint8_t operation, std::uint8_t option) {
    return operation == 0x85 && option == 0;
}

bool OperationModes::IsTimedRun(std::uint8_t operation, std::uint8_t option) {
    return IsShadingRun(operation, option) || IsPlatenRun(operation, option) ||
           IsDoubleFeedAdjustRun(operation, option) || IsBentPaperAdjustRun(operation, option) ||
           IsSensorLevelAdjustRun(operation, option);
}

void OperationModes::StartTimedRun(std::uint8_t operation, std::uint8_t option, ShadingRunScript& script,
                                   std::uint64_t now, StatusPage& status) {
    const TimedRunStart start{operation, option};
    // The start is recorded and a queued ending used up before the NeverBusy check, so such a
    // start counts too, yet leaves a run already going untouched.
    m_timedStarts.push_back(start);
    RunEnding ending = script.ending;
    if (!script.nextEndings.empty()) {
        ending = script.nextEndings.front();
        script.nextEndings.pop_front();
    }
    if (ending.how == RunEnd::NeverBusy) return;

    // A new run takes the place of whatever the scanner was running.
    m_run = Run::None;
    m_commandsLeft = 0;
    TimedRun run{start, ending, std::nullopt};
    if (ending.how != RunEnd::NeverIdle) {
        // The double-feed time is the fallback for what is not shading; the checks that follow
        // replace it for the other adjustments.
        std::uint32_t whole = IsShadingRun(operation, option) ? script.shadingMs : script.doubleFeedMs;
        if (IsPlatenRun(operation, option)) whole = script.platenMs;
        if (IsBentPaperAdjustRun(operation, option)) whole = script.bentPaperMs;
        if (IsSensorLevelAdjustRun(operation, option)) whole = script.sensorLevelMs;
        // An afterMs in the ending wins over the whole time. Missing paper without one ends at
        // `now`, so the next AdvanceTimedRun call already finishes it.
        const std::uint32_t after = ending.afterMs.value_or(ending.how == RunEnd::NoPaper ? 0 : whole);
        run.endsAt = now + after;
    }
    m_timed = run;
    status.scannerState = kStateBusy;
    status.errorCode[0] = 0;
    status.statusWord = 0;
}

// Returns a start only when the work was done, so the caller does not take measurements from a run
// that failed. A NeverIdle run has no end time and stops at the first check.
std::optional<TimedRunStart> OperationModes::AdvanceTimedRun(std::uint64_t now, StatusPage& status) {
    if (!m_timed || !m_timed->endsAt || now < *m_timed->endsAt) return std::nullopt;
    // Copied because the reset on the next line destroys the stored run.
    const TimedRun run = *m_timed;
    m_timed.reset();
    switch (run.ending.how) {
        case RunEnd::NoPaper:
            Finish(status, kEndCodeNoPaper, 0);
            return std::nullopt;
        case RunEnd::Cancelled:
            Finish(status, kEndCodeCancelled, 0);
            return std::nullopt;
        case RunEnd::HardwareError:
            Finish(status, run.ending.errorCode, 0);
            return std::nullopt;
        case RunEnd::FinishedHopperEmpty:
            Finish(status, kEndCodeNoPaper, 1);
            return run.start;
        default:
            // Only IsTimedRun starts reach here, each with work to finish.
            Finish(status, 0, 1);
            return run.start;
    }
}

// m_pagesFed is kept, and the value to show is passed in, so a stopped test can still report its
// count.
void OperationModes::Finish(StatusPage& status, std::uint8_t endCode, std::uint32_t value) {
    m_run = Run::None;
    m_commandsLeft = 0;
    m_testStartedAt.reset();
    status.scannerState = 0;
    status.errorCode[0] = endCode;
    status.statusWord = value;
}

}  // namespace emu
