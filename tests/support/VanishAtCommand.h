#pragma once
// The scanner goes (unplugged, switched off) right after the nth command of
// one kind that a dialog sends: armed through the command executor's test
// hook as that command goes out, noting the boxes shown and the commands
// sent until then, so that a test can count what follows.
#include <cstddef>
#include <string>

#include "device/commands/CmdExecute.h"
#include "device/commands/CmdExecuteTesting.h"
#include "emulator/FaultInjector.h"
#include "emulator/ScannerEmulator.h"
#include "RecordingSti.h"
#include "support/ScriptedMessages.h"

struct VanishAtCommand {
    BYTE opcode = 0;
    int page = -1;  // the CDB's byte 2, when it names a page
    int nth = 1;
    emu::ScannerEmulator* scanner = nullptr;
    const ScriptedMessages* messages = nullptr;
    int seen = 0;
    bool met = false;
    std::size_t boxesAt = 0;  // the boxes shown before the scanner went
    std::size_t wireAt = 0;   // the commands sent, the one it went after included
};

// The hook takes no argument: the one armed lives here.
inline VanishAtCommand g_vanishAtCommand;

inline void VanishAtTheCommand() {
    VanishAtCommand& g = g_vanishAtCommand;
    if (g.scanner == nullptr || g.met) return;
    if (CmdSrb.CDBByte[0] != g.opcode || (g.page >= 0 && CmdSrb.CDBByte[2] != g.page)) return;
    if (++g.seen < g.nth) return;
    g.met = true;
    g.boxesAt = g.messages->shown().size();
    g.wireAt = WireLog::Get().Commands().size() + 1;
    g.scanner->Faults().VanishAfter(1);
}

// Arms it; the test sets the hook (SetExecuteHookForTest) where the
// commands it counts begin, and clears both after.
inline void ArmVanishAtCommand(BYTE opcode, int page, int nth, emu::ScannerEmulator* scanner,
                               const ScriptedMessages* messages) {
    g_vanishAtCommand = {opcode, page, nth, scanner, messages};
}

// The boxes shown since the scanner went, each by its first 60 characters,
// for a failure to name them.
inline std::string BoxesSinceVanish() {
    const VanishAtCommand& g = g_vanishAtCommand;
    std::string texts;
    for (std::size_t i = g.boxesAt; g.messages != nullptr && i < g.messages->shown().size(); ++i)
        texts += "\"" + g.messages->shown()[i].text.substr(0, 60) + "\" ";
    return texts;
}
