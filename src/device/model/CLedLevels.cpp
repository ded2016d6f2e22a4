#include "device/model/CLedLevels.h"

#include "device/commands/OperationMode.h"
#include "device/commands/SensorReadCommands.h"
#include "device/commands/VendorWriteCommands.h"

namespace {
constexpr BYTE kLevelMode = 6;
constexpr BYTE kColourCodes[4] = {1, 2, 3, 255};
}  // namespace

int CLedLevels::IndexOf(BYTE colour) {
    for (int i = 0; i < 4; ++i) {
        if (kColourCodes[i] == colour) return i;
    }
    return -1;
}

void CLedLevels::SetLevel(BYTE colour, BYTE front, BYTE back) {
    const int i = IndexOf(colour);
    if (i < 0) return;
    levels[i][0] = front;
    levels[i][1] = back;
}

void CLedLevels::GetLevel(BYTE colour, BYTE* front, BYTE* back) const {
    const int i = IndexOf(colour);
    if (i < 0) return;
    if (front) *front = levels[i][0];
    if (back) *back = levels[i][1];
}

BOOL CLedLevels::Read() {
    if (!m_pInfo) return 0;
    BYTE leds[8] = {};
    if (!GetLedLevels(m_pInfo->hostAdapterId, m_pInfo->targetId, m_pInfo->modelCode, leds)) return 0;
    for (int i = 0; i < 4; ++i) {
        levels[i][0] = leds[2 * i];
        levels[i][1] = leds[2 * i + 1];
    }
    return 1;
}

BOOL CLedLevels::ReadPeaks(WORD* peaks8) {
    if (!m_pInfo || !peaks8) return 0;
    return GetLedPeaks(m_pInfo->hostAdapterId, m_pInfo->targetId, peaks8) ? 1 : 0;
}

BOOL CLedLevels::SetLevelMode(BOOL start, BYTE parameter) {
    if (!m_pInfo) return 0;
    return SetOperationMode(m_pInfo->hostAdapterId, m_pInfo->targetId, kLevelMode, start, parameter, 0, 0) ? 1
                                                                                                          : 0;
}

BOOL CLedLevels::Write() {
    if (!m_pInfo) return 0;
    m_pInfo->EnterMaintenanceMode();
    BYTE leds[8] = {};
    for (int i = 0; i < 4; ++i) {
        leds[2 * i] = levels[i][0];
        leds[2 * i + 1] = levels[i][1];
    }
    return SetLedLevels(m_pInfo->hostAdapterId, m_pInfo->targetId, m_pInfo->modelCode, leds) ? 1 : 0;
}
