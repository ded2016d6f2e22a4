#pragma once
// Sends a recorded command again through the command road, as it went out:
// the same command block, direction, length and outgoing data. The anchor
// of the benchmarks that weigh what a function adds to its commands.
#include <cstring>
#include <vector>

#include "RecordingSti.h"
#include "device/commands/CmdExecute.h"
#include "platform/sti/StiEscape.h"

// `buffer` must hold the longest transfer of the commands replayed.
inline void ReplayWireCommand(const WireCommand& c, std::vector<BYTE>& buffer) {
    std::memset(&CmdSrb, 0, sizeof CmdSrb);
    CmdSrb.SRB_Flags = c.direction == STI_DIRECTION_IN ? SRB_DIR_IN : SRB_DIR_OUT;
    CmdSrb.SRB_BufLen = c.dataLength;
    CmdSrb.SRB_BufPointer = c.dataLength ? buffer.data() : nullptr;
    if (!c.dataOut.empty()) std::memcpy(buffer.data(), c.dataOut.data(), c.dataOut.size());
    CmdSrb.SRB_SenseLen = SENSE_LEN;
    CmdSrb.SRB_CDBLen = static_cast<BYTE>(c.cdb.size());
    std::memcpy(CmdSrb.CDBByte, c.cdb.data(), c.cdb.size());
    CmdExecute();
}
