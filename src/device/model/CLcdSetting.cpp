/*
 * Reads and writes a scanner's LCD contrast and brightness as a pair, for scanners that offer at
 * least one of them. Read checks the reply before storing either level. An unbound object fails,
 * while a scanner with neither capability succeeds without a command.
 */
#include "device/model/CLcdSetting.h"

#include "device/commands/CommandConventions.h"
#include "device/commands/VendorReadCommands.h"
#include "device/commands/VendorWriteCommands.h"
#include "device/model/SettingLimits.h"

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
    // Each level the panel list offers is 0 to 4: another byte is a bad
    // reply, never shown as a level of the list and written back.
    const auto listed = [](BYTE level) { return level <= setting_limits::kHighestLcdLevel; };
    // Only a level the scanner offers is checked: with brightness alone, a reply of contrast 9 and
    // brightness 2 is accepted and both are stored.
    if (setting_limits::LcdLevelsListed(*m_pInfo) && ((m_pInfo->LCDContrastSetting && !listed(contrastRead)) ||
                                                      (m_pInfo->LCDBrightnessSetting && !listed(brightnessRead))))
        return RefuseShortReply(FailureStyle::Quiet, quiet ? 1 : 0);
    contrast = contrastRead;
    brightness = brightnessRead;
    return 1;
}

BOOL CLcdSetting::Write() {
    if (!m_pInfo) return 0;
    if (!Supported()) return 1;
    const BYTE host = m_pInfo->hostAdapterId;
    const BYTE target = m_pInfo->targetId;
    // One command carries both levels, so changing one also sends the other as the object holds
    // it.
    return SetLcdSettings(host, target, contrast, brightness) ? 1 : 0;
}
