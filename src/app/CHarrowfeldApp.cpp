#include "app/CHarrowfeldApp.h"

#include <cstdio>
#include <optional>
#include <string>

#include "app/CHarrowfeldDlg.h"
#include "app/SystemEventFeed.h"
#include "device/connection/ConnectionLibrary.h"
#include "platform/RuntimeFolder.h"
#include "platform/power/UdevEventSource.h"
#include "platform/ui/MessageService.h"
#include "platform/ui/TypedCharacterFilter.h"
#include "platform/ui/WindowActivation.h"
#include "platform/ui/Wnd.h"
#include "resources/CResIni.h"
#include "resources/StringIds.h"
#include "resources/StringTable.h"

namespace {
// The run ends at once: it would have run without its locks.
constexpr int kNoLockExitCode = 3;
}  // namespace

int CHarrowfeldApp::Run(int argc, const char* const* argv) {
    // Before anything asks for it: a session that names no runtime folder
    // (cron, a root shell) gets the program's own, and standard error stays
    // the program's, for the scripts that read it.
    m_runtimeFolder.emplace();
    // Where none can be had, that is said after the command line's check.
    if (m_runtimeFolder->Found() && !m_runtimeFolder->Problem().empty())
        std::fprintf(stderr, "harrowfeld: %s\n", m_runtimeFolder->Problem().c_str());
    int exitCode = 0;
    InitInstance(argc, argv, &exitCode);
    if (exitCode != 0) return exitCode;  // ends before anything was started
    ExitInstance();
    return 0;
}

BOOL CHarrowfeldApp::InitInstance(int argc, const char* const* argv, int* exitCode) {
    AppIni().SetIniFile(MessageTable.data(), MESSAGE_TABLE_COUNT, "Lang\\Harrowfeld_");

    m_cmdInfo.ParseCommandLine(argc, argv);
    // Parameters without a keyword, or a report without a valid path: no
    // window, no message box; one line on standard error says why, for the
    // person or the script that typed the command.
    if (const int code = m_cmdInfo.StartUpExitCode(); code != 0) {
        std::fprintf(stderr, "harrowfeld: %s\n", m_cmdInfo.StartUpProblem().c_str());
        if (exitCode) *exitCode = code;
        return FALSE;
    }
    // The report shows no window: a display named but out of reach (a
    // closed forwarding, a variable a service inherited) must not end it.
    if (m_cmdInfo.m_bInf) UseNoDisplay();
    // Locks and the single-instance socket are made only in a private
    // runtime folder: without one, neither the window nor the report runs.
    if (m_runtimeFolder && !m_runtimeFolder->Found()) {
        std::fprintf(stderr, "harrowfeld: %s; nothing is done\n", m_runtimeFolder->Problem().c_str());
        if (exitCode) *exitCode = kNoLockExitCode;
        return FALSE;
    }
    // The unattended report runs also beside a running copy.
    if (!m_cmdInfo.m_bInf && !CheckSingleInstance(exitCode)) return FALSE;

    int availability = DEV_AVAILABLE_NONE;
    DevInit(&availability, DEV_INIT_STI);

    m_bIndicator = m_cmdInfo.m_bIndicator;
    SetAppTitle(AppIni().LoadStringEX(IDS_APP_NAME));

    CHarrowfeldDlg dlg;
    dlg.m_bFactorySwitch = m_cmdInfo.m_bFactorySwitch;
    dlg.m_bInspection = m_cmdInfo.m_bInspection;
    dlg.m_strInspection = m_cmdInfo.m_strInspection;
    dlg.m_nCaution = m_cmdInfo.m_nCaution;
    dlg.m_bCautionPost = m_cmdInfo.m_bCautionPost;
    dlg.m_nInterface = m_cmdInfo.m_nInterface;
    dlg.m_bInf = m_cmdInfo.m_bInf;
    dlg.m_strInf = m_cmdInfo.m_strInf;
    dlg.m_bIndicator = m_bIndicator;
    dlg.m_bServiceMode = 1;
    if (m_beforeMainWindow) m_beforeMainWindow(dlg);
    // While the main window runs (always in service mode), typed characters
    // reach only edit fields and combo boxes, in every dialog.
    const TypedCharacterFilter characterFilter;
    // The system's sleep, wake and device changes reach the window while it
    // runs: the system bus's login manager and the device manager, where
    // this machine has them. The unattended report needs none of them.
    std::optional<SystemEventFeed> systemEvents;
    if (!m_cmdInfo.m_bInf) systemEvents.emplace(GetPowerEvents(), std::string(), OpenUdevEventSource());
    dlg.DoModal();
    return FALSE;
}

int CHarrowfeldApp::ExitInstance() {
    DevShutdown();
    m_hMultiCheckMutex.Release();
    return 0;
}

int CHarrowfeldApp::CheckSingleInstance(int* exitCode) {
    switch (m_hMultiCheckMutex.Claim(kMultiCheckMutexName, kMainWindowProperty)) {
    case SingleInstance::Result::First: return 1;
    case SingleInstance::Result::Failed: {
        // Without the lock no later start would find this copy. Without a
        // lock file at all, the runtime folder is why; else the system's
        // reason the file could not be made.
        const std::string& lockFile = m_hMultiCheckMutex.LockFile();
        const std::string& why = m_hMultiCheckMutex.Problem();
        const std::string what = (lockFile.empty() ? "" : lockFile + " ") + "cannot be made: " + why;
        std::fprintf(stderr, "harrowfeld: the single-instance lock %s; nothing is done\n", what.c_str());
        if (exitCode) *exitCode = kNoLockExitCode;
        return 0;
    }
    case SingleInstance::Result::Other:
        // The running copy brings its window forward; this one ends quietly
        // whether it answered or not.
        m_hMultiCheckMutex.ActivateRunning();
        return 0;
    }
    return 0;
}

void CHarrowfeldApp::ReinitDeviceLayer() {
    DevShutdown();
    int availability = DEV_AVAILABLE_NONE;
    DevInit(&availability, DEV_INIT_STI);
}
