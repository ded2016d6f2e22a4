#pragma once
// A dialog that runs timers against the scanner, when a command finds the
// scanner gone (offline, switched off, unplugged): it stops every timer
// that talks to the scanner, says so in one box and sends nothing more, so
// that Close and Escape close it; the main window, polling again, then
// finds the scanner gone or back as it does at any time. A refusal is not a
// scanner gone: a refused stop still keeps the dialog running with STOP.
//
// The dialog holds one for its life. While it lives the command layer
// shows no box of its own for a scanner gone: the one box is this one.
#include <initializer_list>
#include <vector>

#include "device/commands/ReportCommandResult.h"
#include "platform/WinTypes.h"
#include "platform/ui/Wnd.h"

class ScannerGoneWatch {
public:
    // `timers`: the ids of the dialog's timers that talk to the scanner.
    ScannerGoneWatch(CWnd& dialog, std::initializer_list<UINT_PTR> timers);
    ScannerGoneWatch(const ScannerGoneWatch&) = delete;
    ScannerGoneWatch& operator=(const ScannerGoneWatch&) = delete;

    // Asked after a failed command: true when it failed because the
    // scanner is gone, or the scanner was found gone before. The first
    // time, the timers are killed and the scanner given back at the
    // command layer before the box is shown (the timers would fire on in
    // its message loop).
    bool Gone();
    // The scanner has been found gone: the dialog sends nothing more.
    bool Found() const { return m_found; }

private:
    CWnd& m_dialog;
    std::vector<UINT_PTR> m_timers;
    ScannerGoneUnreported m_unreported;
    bool m_found = false;
};
