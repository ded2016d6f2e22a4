#include "device/commands/CmdExecute.h"

#include "device/commands/CmdExecuteTesting.h"

#include "device/connection/ConnectionLibrary.h"
#include "platform/BigEndian.h"

SRB_ExecSCSICmd CmdSrb{};
CMD_SENSE_INFO CmdSense{};
int SimulationMode = 0;

namespace {
// The bytes the last data-in command received, kept beside the block.
DWORD g_transferred = 0;
// The last command found no scanner (CmdScannerGone), kept beside the block.
bool g_gone = false;
// The scanner gone has been said since a command last reached it.
bool g_goneSaid = false;
ExecuteHookFn g_executeHook = nullptr;
}  // namespace

void SetExecuteHookForTest(ExecuteHookFn hook) { g_executeHook = hook; }

CMD_SENSE_INFO DecodeSense(const BYTE* sense) {
    CMD_SENSE_INFO info{};
    info.EOM = sense[2] & 0x40;
    info.ILI = sense[2] & 0x20;
    info.SenseKey = sense[2] & 0x0F;
    info.Information = be::Get32(sense + 3);
    info.ASC = sense[12];
    info.ASCQ = sense[13];
    return info;
}

DWORD CmdExecute() {
    if (g_executeHook != nullptr) g_executeHook();
    if (SimulationMode == 1) {
        // Nothing moves, and every command succeeds: its reply counts as
        // whole, so no caller refuses it as short.
        g_transferred = (CmdSrb.SRB_Flags & SRB_DIR_IN) ? CmdSrb.SRB_BufLen : 0;
        g_gone = false;
        g_goneSaid = false;
        return CMD_STATUS_GOOD;
    }

    // The information field keeps its last value until a new CHECK CONDITION.
    CmdSense.EOM = 0;
    CmdSense.ILI = 0;
    CmdSense.SenseKey = 0;
    CmdSense.ASC = 0;
    CmdSense.ASCQ = 0;

    CompletionEvent done;
    CmdSrb.SRB_Cmd = SC_EXEC_SCSI_CMD;
    CmdSrb.SRB_Flags |= SRB_EVENT_NOTIFY;
    CmdSrb.SRB_PostProc = &done;

    g_transferred = 0;
    CmdSrb.SRB_HaStat = HASTAT_OK;
    DevExecuteSrb(&CmdSrb, &g_transferred);
    // The library completes the block before it returns (also without a
    // device); the wait only follows the protocol, through the library.
    DevWaitSrb(&CmdSrb);
    CmdSrb.SRB_PostProc = nullptr;
    // A sense that came back came from a scanner that is there.
    g_gone = CmdSrb.SRB_Status != SS_COMP && CmdSrb.SRB_TargStat != STATUS_CHKCOND &&
             CmdSrb.SRB_HaStat == HASTAT_SEL_TO;
    if (!g_gone) g_goneSaid = false;

    if (CmdSrb.SRB_TargStat == STATUS_CHKCOND) {
        CmdSense = DecodeSense(CmdSrb.SenseArea);
        return CMD_STATUS_CHECK + CmdSrb.SRB_Status;
    }
    if (CmdSrb.SRB_Status == SS_COMP) return CmdSrb.SRB_TargStat;
    return CMD_STATUS_TRANSPORT + CmdSrb.SRB_Status;
}

void CmdGetSenseInfo(CMD_SENSE_INFO* info) {
    if (info != nullptr) *info = CmdSense;
}

DWORD CmdGetTransferredLength() { return g_transferred; }

bool CmdScannerGone() { return g_gone; }

bool CmdScannerGoneSaid() { return g_goneSaid; }

void CmdSetScannerGoneSaid() { g_goneSaid = true; }
