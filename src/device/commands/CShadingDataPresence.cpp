/*
 * Asks the scanner given to Init whether it holds shading data; without one, Read returns 0 and
 * leaves `present` alone.
 */
#include "device/commands/CShadingDataPresence.h"

#include "device/commands/SensorReadCommands.h"
#include "device/model/CScannerInfo.h"

void CShadingDataPresence::Init(CScannerInfo* info) {
    m_pInfo = info;
    present = 0;
    reserved = 0;
}

int CShadingDataPresence::Read() {
    if (m_pInfo == nullptr) return 0;
    return GetShadingDataPresent(m_pInfo->hostAdapterId, m_pInfo->targetId, &present);
}
