/*
 * Reads and writes the operating sound byte of scanners that have SupReduceOperatingSound set,
 * with Attach binding the scanner and reading at once.
 */
#include "device/model/COperatingSoundSetting.h"

#include "device/commands/VendorReadCommands.h"
#include "device/commands/VendorWriteCommands.h"

BOOL COperatingSoundSetting::Supported() const { return m_pInfo && m_pInfo->SupReduceOperatingSound; }

BOOL COperatingSoundSetting::Attach(CScannerInfo* info, BOOL quiet) {
    m_pInfo = info;
    return Read(quiet);
}

BOOL COperatingSoundSetting::Read(BOOL quiet) {
    if (!m_pInfo) return 0;
    // Lack of support is reported as success, so 1 does not prove that operatingSound was read.
    if (!Supported()) return 1;
    const BYTE host = m_pInfo->hostAdapterId;
    const BYTE target = m_pInfo->targetId;
    // A local takes the reply, so a failed read leaves the member unchanged.
    BYTE operatingSoundRead = 0;
    if (!GetOperatingSoundSetting(host, target, &operatingSoundRead, quiet ? 1 : 0)) return 0;
    operatingSound = operatingSoundRead;
    return 1;
}

BOOL COperatingSoundSetting::Write() {
    if (!m_pInfo) return 0;
    if (!Supported()) return 1;
    const BYTE host = m_pInfo->hostAdapterId;
    const BYTE target = m_pInfo->targetId;
    return SetOperatingSoundSetting(host, target, operatingSound) ? 1 : 0;
}
