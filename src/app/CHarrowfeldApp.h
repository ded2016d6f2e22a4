#pragma once
// The application object: it loads the language file, reads the command
// line, makes sure that only one copy of the program runs, starts the
// scanner connection library and runs the main window, and shuts the
// library down when the window has closed.
#include <functional>
#include <optional>

#include "app/CUCommandLineInfo.h"
#include "platform/RuntimeFolder.h"
#include "platform/WinTypes.h"
#include "platform/ui/SingleInstance.h"

class CHarrowfeldDlg;

// The mutex the running copy holds.
constexpr char kMultiCheckMutexName[] = "TavrSUtilityMultiCheckMutex";

class CHarrowfeldApp {
public:
    CHarrowfeldApp() = default;
    virtual ~CHarrowfeldApp() = default;
    CHarrowfeldApp(const CHarrowfeldApp&) = delete;
    CHarrowfeldApp& operator=(const CHarrowfeldApp&) = delete;

    // The runtime folder the program named itself, where the session named
    // none; from the start of Run until the process ends. First, so that it
    // outlives the single-instance lock and socket made in it.
    std::optional<RuntimeFolder> m_runtimeFolder;
    SingleInstance m_hMultiCheckMutex;  // held while the program runs
    int m_bIndicator = 0;               // the "Indicator" keyword, copied at start-up
    CUCommandLineInfo m_cmdInfo;

    // The whole run: InitInstance, then ExitInstance. Returns the process's
    // exit code: 1 for a command line the program refuses, 3 where no
    // private runtime folder can be had or the single-instance lock cannot
    // be made (nothing runs unlocked), else 0. The unattended report ends
    // the process itself with its own code.
    int Run(int argc, const char* const* argv);

    // Start-up up to the end of the main window; 0 always (the program has
    // no message loop of its own). Sets `exitCode` when start-up must end
    // the process at once.
    BOOL InitInstance(int argc, const char* const* argv, int* exitCode);
    int ExitInstance();

    // 1 when this is the only copy (the mutex is now held); 0 when another
    // copy runs (asked to bring its window forward) or the mutex cannot be
    // made, which is said on standard error and sets `exitCode` to 3.
    int CheckSingleInstance(int* exitCode = nullptr);

    // Shuts the connection library down and starts it again for the STI
    // transport alone.
    static void ReinitDeviceLayer();

    // Called with the main window before it runs (tests script it).
    std::function<void(CHarrowfeldDlg&)> m_beforeMainWindow;
};
