#include "device/model/CLcdSetting.h"

#include "device/commands/VendorReadCommands.h"
#include "device/commands/VendorWriteCommands.h"

BOOL CLcdSetting::Supported() const { return m_pInfo && (m_pInfo->LCDContrastSetting || m_pInfo->LCDBrightnessSetting); }

BOOL CLcdSetting::Attach(CScannerInfo* info, BOOL quiet) {
    m_pInfo = info;
    return Read(quiet);
}

BOOL CLcdSetting::Read(BOOL quiet) {
    if (!m_pInfo) return 0;
    if (!Supported()) return 1;
    const BYTE host = m_pInfo->hostAdapterId;
    const BYTE target = m_pInfo->targetId;
    BYTE contrastRead = 0;
    BYTE brightnessRead = 0;
    if (!GetLcdSettings(host, target, &contrastRead, &brightnessRead, quiet ? 1 : 0)) return 0;
    contrast = contrastRead;
    brightness = brightnessRead;
    return 1;
}

BOOL CLcdSetting::Write() {
    if (!m_pInfo) return 0;
    if (!Supported()) return 1;
    const BYTE host = m_pInfo->hostAdapterId;
    const BYTE target = m_pInfo->targetId;
    return SetLcdSettings(host, target, contrast, brightness) ? 1 : 0;
}
