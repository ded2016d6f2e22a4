/*
 * Judges the outcome of scanner commands and reduces it to the 1 or 0 that command functions
 * return. A read passes through two gates, first its status and then the number of bytes that
 * arrived, while a write is judged by status alone. The failure style decides whether a failure
 * goes through ReportCommandResult or stays silent. The pause hook is the only state kept here.
 */
#include "device/commands/CommandConventions.h"

#include <chrono>
#include <string>
#include <thread>

#include "device/commands/CmdExecute.h"
#include "device/commands/CommandBuilders.h"
#include "device/commands/DeviceSession.h"
#include "device/commands/OperationMode.h"
#include "device/commands/ReportCommandResult.h"
#include "platform/PrivateProfile.h"
#include "platform/ProgramFolder.h"
#include "platform/ui/MessageService.h"

namespace {

constexpr BYTE kMaintenanceMode = 5;

void RealPause(DWORD milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

// Never null: it starts at RealPause and the setter swaps null for RealPause, so CommandPause
// calls it unchecked.
CommandPauseFn g_pause = &RealPause;

}  // namespace

bool Failed(DWORD status) { return (status & 0xFFFF) != 0; }

int CommandSucceeded(DWORD status, FailureStyle style, int quiet) {
    switch (style) {
        case FailureStyle::Reported:
            return ReportCommandResult(status) ? 1 : 0;
        case FailureStyle::Quiet:
            if (quiet) return Failed(status) ? 0 : 1;
            return ReportCommandResult(status) ? 1 : 0;
        case FailureStyle::QuietStrict:
            if (quiet) return Failed(status) ? 0 : 1;
            // ReportCommandResult can pass a non-zero status, so the status is tested again
            // afterwards; Reported accepts that pass as success.
            if (!ReportCommandResult(status)) return 0;
            return Failed(status) ? 0 : 1;
        case FailureStyle::Silent:
            return Failed(status) ? 0 : 1;
        case FailureStyle::Unchecked:
            return 1;
    }
    return 0;
}

// The count belongs to the last command, so ask before sending another. With `needed` 4, four
// bytes pass and three fail.
bool ReplyComplete(DWORD needed) { return CmdGetTransferredLength() >= needed; }

int ReadSucceeded(DWORD status, DWORD needed, FailureStyle style, int quiet) {
    if (style == FailureStyle::Unchecked) return ReplyComplete(needed) ? 1 : 0;
    // Status comes before length, so a failed command is reported once, with its own status, and
    // not again as a short reply.
    if (!CommandSucceeded(status, style, quiet)) return 0;
    if (ReplyComplete(needed)) return 1;
    return RefuseShortReply(style, quiet);
}

int RefuseShortReply(FailureStyle style, int quiet) {
    switch (style) {
        case FailureStyle::Reported:
            ReportCommandResult(CMD_STATUS_FAILED);
            return 0;
        case FailureStyle::Quiet:
        case FailureStyle::QuietStrict:
            if (!quiet) ReportCommandResult(CMD_STATUS_FAILED);
            return 0;
        case FailureStyle::Silent:
            return 0;
        case FailureStyle::Unchecked:
            return 1;
    }
    return 0;
}

int WriteSucceeded(DWORD status, int endSession) {
    // The session ends even for a status the report then passes, so a result of 1 does not prove
    // it is still open.
    if (endSession && Failed(status)) EndDeviceSession();
    return ReportCommandResult(status) ? 1 : 0;
}

int RefuseUnwritableValue(const char* text) {
    // Released before the box opens, so the scanner is not held while the message waits for the
    // user.
    ReleaseScanner(0, 0);
    if (!ReportSilent) AfxMessageBox(text, MB_OK);
    return 0;
}

void TestUnitReadyFirst(BYTE host, BYTE target) { CmdTestUnitReady(host, target); }

void MaintenanceModeFirst(BYTE host, BYTE target) {
    CmdTestUnitReady(host, target);
    SetOperationMode(host, target, kMaintenanceMode, 0, 0, 0, 0);
}

int ReadDebugInt(const char* key, int defaultValue) {
    const std::string program = GetProgramFilePath();
    const std::size_t slash = program.find_last_of('/');
    // Without a program folder there is no configuration to read.
    if (slash == std::string::npos) return defaultValue;
    // For example, "/opt/app/prog" gives "/opt/app/Dorvik.ini".
    const std::string file = program.substr(0, slash) + "/Dorvik.ini";
    return static_cast<int>(GetPrivateProfileIntA("Debug", key, defaultValue, file.c_str()));
}

void CommandPause(DWORD milliseconds) { g_pause(milliseconds); }

void SetCommandPauseForTest(CommandPauseFn pause) { g_pause = pause != nullptr ? pause : &RealPause; }
