/*
 * Fills the caller's buffer from front to back, so a failed command leaves the blocks before it
 * already overwritten.
 */
#include "shading/ShadingAreaFile.h"

#include <algorithm>

#include "device/commands/FlashCommands.h"

BOOL ReadShadingArea(CScannerInfo& scanner, DWORD address, DWORD blockSize, std::span<BYTE> area) {
    // A zero step would never advance the offset, and the loop would not end.
    if (blockSize == 0) return 0;
    scanner.EnterMaintenanceMode();
    for (size_t offset = 0; offset < area.size(); offset += blockSize) {
        // A short last block never reads past the buffer.
        const DWORD length = static_cast<DWORD>(std::min<size_t>(blockSize, area.size() - offset));
        if (ReadFlashData(scanner.hostAdapterId, scanner.targetId, address + static_cast<DWORD>(offset), length,
                          area.data() + offset) != 1)
            return 0;
    }
    // An empty area also ends here, with no read sent.
    return 1;
}
