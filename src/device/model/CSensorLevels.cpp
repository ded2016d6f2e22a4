/*
 * Reads one sensor-level layout per class through a shared template. Each Read names its slot
 * count, its first slot and the command that fits the layout, and the template handles the null
 * info and the copy.
 */
#include "device/model/CSensorLevels.h"

#include "device/commands/SensorReadCommands.h"

namespace {

// Reads into a copy first: a failed read leaves the slots as they were.
template <size_t N, size_t First, class ReadFn>
BOOL ReadSlots(CScannerInfo* info, WORD (&slots)[N], ReadFn read) {
    if (!info) return 0;
    // Holds just the slots the command fills. With N 12 and First 8 that is four values, which go
    // to slots 8 to 11 while 0 to 7 stay untouched.
    WORD fresh[N - First] = {};
    if (!read(info->hostAdapterId, info->targetId, fresh)) return 0;
    for (size_t i = 0; i < N - First; ++i) slots[First + i] = fresh[i];
    return 1;
}

}  // namespace

BOOL CSensorLevels18::Read() { return ReadSlots<6, 0>(m_pInfo, levels, GetSensorLevels18); }

BOOL CSensorLevels10::Read() { return ReadSlots<4, 0>(m_pInfo, levels, GetSensorLevels10); }

BOOL CSensorLevels50::Read() { return ReadSlots<12, 8>(m_pInfo, levels, GetSensorLevels50); }

BOOL CSensorLevels54::Read() { return ReadSlots<24, 0>(m_pInfo, levels, GetSensorLevels54); }

BOOL CSensorLevels44::Read() { return ReadSlots<24, 0>(m_pInfo, levels, GetSensorLevels44); }

BOOL CSensorLevels36::Read() { return ReadSlots<16, 0>(m_pInfo, levels, GetSensorLevels36); }

BOOL CSensorLevels50B::Read() { return ReadSlots<6, 0>(m_pInfo, levels, GetSensorLevels50B); }

BOOL CSensorLevels36B::Read() { return ReadSlots<19, 0>(m_pInfo, levels, GetSensorLevels36B); }
