#include "device/commands/ImageCommands.h"

#include <chrono>
#include <cstdlib>
#include <thread>

#include "device/commands/CmdExecute.h"
#include "device/commands/CommandConventions.h"
#include "device/commands/ReportCommandResult.h"
#include "platform/ui/MessageService.h"
#include "platform/ui/Wnd.h"
#include "resources/CResIni.h"
#include "resources/StringIds.h"

namespace {

constexpr DWORD kCapabilityPageLength = 32;
// GET DATA BUFFER STATUS answers 12 bytes, the filled-data count in the last three.
constexpr DWORD kBufferStatusLength = 12;
// READ(10) of the pixel size: three 32-bit values.
constexpr DWORD kPixelSizeDecoded = 12;

void RealPause(DWORD milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

// The scan wait keeps its dialog painted and clickable, but the messages a
// dialog posts to itself (numbered above 0x380) wait until the scan is over.
constexpr UINT kLastScanWaitMessage = 0x380;
void PumpScanWaitMessages() { PumpMessagesUpTo(kLastScanWaitMessage); }

PollPauseFn g_pollPause = &RealPause;
MessagePumpFn g_pump = &PumpScanWaitMessages;

ScanWaitClockFn g_clock = &std::chrono::steady_clock::now;

// The bounds of one scan wait: it lasts at most SCAN_DATA_WAIT_LIMIT_MS by
// the clock, the time its commands take included (a scanner that answers
// every poll slowly must not keep it going for hours), and SCAN is not sent
// again without the user more than SCAN_RESTART_LIMIT times in a row.
class ScanWaitBudget {
public:
    DWORD Pause() {
        const DWORD ms = 20 - static_cast<DWORD>(std::rand() % 10);
        const auto before = g_clock();
        g_pollPause(ms);
        // A pause counts at least the time it asked for, so that a pause
        // that returns early cannot stretch the wait.
        const auto slept = g_clock() - before;
        const auto asked = std::chrono::milliseconds(ms);
        if (slept < asked) m_shortfall += asked - slept;
        return ms;
    }
    bool PollsLeft() const {
        return g_clock() - m_start + m_shortfall < std::chrono::milliseconds(SCAN_DATA_WAIT_LIMIT_MS);
    }
    bool Restart() { return ++m_restarts <= SCAN_RESTART_LIMIT; }
    void UserAnswered() { m_restarts = 0; }

private:
    std::chrono::steady_clock::time_point m_start = g_clock();
    std::chrono::steady_clock::duration m_shortfall{};
    int m_restarts = 0;
};

// The scanner never got its data ready: as a failed command, the scanner is
// released first, then the time-out is told (unless the report runs).
int ScanTimedOut(BYTE host, BYTE target) {
    ReleaseScanner(host, target);
    if (!ReportSilent) AfxMessageBox(AppIni().LoadStringEX(IDS_ERR_COMMAND_TIMEOUT).c_str(), MB_OK);
    return 0;
}

}  // namespace

void PollPause() {
    ScanWaitBudget budget;
    budget.Pause();
}

void SetPollPauseForTest(PollPauseFn pause) { g_pollPause = pause != nullptr ? pause : &RealPause; }

void SetMessagePumpForTest(MessagePumpFn pump) { g_pump = pump != nullptr ? pump : &PumpScanWaitMessages; }

void SetScanWaitClockForTest(ScanWaitClockFn clock) {
    g_clock = clock != nullptr ? clock : &std::chrono::steady_clock::now;
}

int SetScanWindow(BYTE host, BYTE target, const SCAN_WINDOW* window) {
    return CommandSucceeded(CmdSetWindow(host, target, window), FailureStyle::Reported);
}

int ScanAndWaitForDataWith(BYTE host, BYTE target, const std::function<int()>& reserve, int* retry,
                           int& reserved) {
    int ignoredRetry = 0;
    if (retry == nullptr) retry = &ignoredRetry;
    *retry = 0;
    int answer = 1;
    ScanWaitBudget budget;

    // A failed command is reported before the caller's reservation is let
    // go: the report reads the sense of the last command, which a RELEASE
    // UNIT sent first would replace by its own good one, so that a real
    // failure (no paper, a jam) would pass as good. A reported failure has
    // released the scanner before its message; one passed as good is scanned
    // again under a new reservation, which the caller then holds.
    const auto passedAsGood = [&](DWORD status) {
        const int passed = ReportCommandResult(status, &answer);
        if (reserved) {
            ReleaseScanner(host, target);
            reserved = 0;
        }
        if (!passed) {
            *retry = answer;
            return false;
        }
        return true;
    };
    const auto reserveAgain = [&] {
        if (!reserve()) {
            *retry = 0;
            return false;
        }
        reserved = 1;
        return true;
    };

    for (;;) {
        const DWORD status = CmdScan(host, target);
        if (!Failed(status)) break;
        if (!passedAsGood(status)) return 0;
        if (!budget.Restart()) return ScanTimedOut(host, target);
        if (!reserveAgain()) return 0;
        CmdTestUnitReady(host, target);
    }

    answer = 0;
    for (;;) {
        g_pump();
        DATA_BUFFER_STATUS buffer{};
        const DWORD status = CmdGetDataBufferStatus(host, target, &buffer);
        if (Failed(status)) {
            if (!passedAsGood(status) || !reserveAgain()) return 0;
        } else if (buffer.FilledData != 0 && ReplyComplete(kBufferStatusLength)) {
            // A reply cut before its count ends reads as no data yet.
            return 1;
        }
        if (!budget.PollsLeft()) {
            reserved = 0;
            return ScanTimedOut(host, target);
        }
        budget.Pause();
    }
}

int ScanAndWaitForDataNoPump(BYTE host, BYTE target) {
    ScanWaitBudget budget;
    for (;;) {
        // Only the user's OK sets the answer: a failure passed as good (while
        // the main window polls, every status is) counts toward the restarts.
        int answer = 0;
        const DWORD status = CmdScan(host, target);
        const int good = ReportCommandResult(status, &answer);
        if (!good && !answer) return 0;
        if (Failed(status)) {
            // Passed as good, or the user answered OK to the paper question.
            if (answer) budget.UserAnswered();
            else if (!budget.Restart()) return ScanTimedOut(host, target);
            CmdTestUnitReady(host, target);
            continue;
        }

        bool rescan = false;
        while (!rescan) {
            DATA_BUFFER_STATUS buffer{};
            const DWORD pollStatus = CmdGetDataBufferStatus(host, target, &buffer);
            if (!Failed(pollStatus)) {
                if (buffer.FilledData != 0 && ReplyComplete(kBufferStatusLength)) return 1;
            } else {
                answer = 0;
                if (!ReportCommandResult(pollStatus, &answer)) {
                    if (!answer) return 0;
                    budget.UserAnswered();
                    rescan = true;
                    continue;
                }
            }
            if (!budget.PollsLeft()) return ScanTimedOut(host, target);
            budget.Pause();
        }
    }
}

int ReadImageBlock(BYTE host, BYTE target, DWORD length, BYTE* buffer, BYTE byte4, BYTE byte5) {
    const DWORD status = CmdReadImage(host, target, length, buffer, byte4, byte5);
    if (!CommandSucceeded(status, FailureStyle::Reported)) return 0;
    // The end of a page comes as CHECK CONDITION (EOM or ILI) with fewer
    // bytes and the rest in the sense information; a GOOD read that brought
    // less than it asked for lost data on the way.
    if (!Failed(status) && !ReplyComplete(length))
        return RefuseShortReply(FailureStyle::Reported);
    return 1;
}

int ReadPixelSize(BYTE host, BYTE target, PIXEL_SIZE* size, BYTE qualifier) {
    // Decoded into a copy, so that a short reply leaves the caller's record.
    PIXEL_SIZE read{};
    if (size != nullptr) read = *size;
    const DWORD status =
        CmdReadPixelSize(host, target, size != nullptr ? &read : nullptr, qualifier);
    if (!ReadSucceeded(status, kPixelSizeDecoded, FailureStyle::Reported)) return 0;
    if (size != nullptr) *size = read;
    return 1;
}

int GetPlateState(BYTE host, BYTE target, int* front, int* back) {
    BYTE page[kCapabilityPageLength] = {};
    if (!ReadSucceeded(CmdReadConfigPage(host, target, page), 1, FailureStyle::Reported)) return 0;
    StoreOutput(front, (page[0] >> 7) & 1);
    StoreOutput(back, (page[0] >> 6) & 1);
    if (SimulationMode == 1) {
        StoreOutput(front, ReadDebugInt("DummyPrateFront", 0));
        StoreOutput(back, ReadDebugInt("DummyPrateBack", 0));
    }
    return 1;
}

int ReadDeskewInfo(BYTE host, BYTE target, DWORD length, BYTE* buffer, BYTE byte4) {
    return ReadSucceeded(CmdReadDeskewInfo(host, target, length, buffer, byte4), length,
                         FailureStyle::Reported);
}
