#pragma once
// The steps the scanner-gone tests share: the scanner going (switched off,
// or unplugged after some commands), and the three ways a technician
// leaves a dialog.
#include "emulator/FaultInjector.h"
#include "emulator/ScannerEmulator.h"
#include "platform/WinTypes.h"
#include "platform/ui/DialogTester.h"

namespace scanner_gone_steps {

enum class Leave { Close, Escape, CloseBox };

inline void GoneNow(emu::ScannerEmulator& scanner, bool offline, int answeredFirst = 0) {
    if (offline)
        scanner.Faults().SetOffline(true);
    else
        scanner.Faults().VanishAfter(answeredFirst);
}

inline bool Leaving(DialogTester& d, Leave leave) {
    switch (leave) {
        case Leave::Close: return d.Click(IDCANCEL);
        case Leave::Escape: return d.PressEscape();
        case Leave::CloseBox: return d.CloseBox();
    }
    return false;
}

}  // namespace scanner_gone_steps
