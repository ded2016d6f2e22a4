/*
 * Turns the last command's sense into a byte count, with ok set only after the checks pass.
 */
#include "imaging/ImageReadResult.h"

#include "device/commands/CmdExecute.h"

ImageReadResult TakeImageRead(DWORD asked) {
    ImageReadResult r;
    CMD_SENSE_INFO sense{};
    CmdGetSenseInfo(&sense);
    r.endOfMedium = sense.EOM != 0;
    r.pageEvent = sense.EOM != 0 || sense.ILI != 0;
    r.bytes = asked;
    if (r.pageEvent) {
        // Must precede the subtraction, whose unsigned result would otherwise wrap.
        if (sense.Information > asked) return r;
        r.bytes = asked - sense.Information;
        if (r.bytes > CmdGetTransferredLength()) return r;
    }
    r.ok = true;
    return r;
}
