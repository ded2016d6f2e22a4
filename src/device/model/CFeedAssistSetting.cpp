/*
 * Reads and writes a scanner's one-byte feed-assist switch through the bound m_pInfo, treating a
 * scanner without the capability as a success that sends no command.
 */
#include "device/model/CFeedAssistSetting.h"

#include "device/commands/FeedSettingReads.h"
#include "device/commands/VendorWriteCommands.h"

BOOL CFeedAssistSetting::Supported() const { return m_pInfo && m_pInfo->FeedAssist; }

BOOL CFeedAssistSetting::Attach(CScannerInfo* info, BOOL quiet) {
    m_pInfo = info;
    return Read(quiet);
}

BOOL CFeedAssistSetting::Read(BOOL quiet) {
    // Supported is also false for a null pointer, so this test must come first for an unbound
    // object to fail instead of succeeding.
    if (!m_pInfo) return 0;
    if (!Supported()) return 1;
    const BYTE host = m_pInfo->hostAdapterId;
    const BYTE target = m_pInfo->targetId;
    BYTE feedAssistRead = 0;
    if (!GetFeedAssistMode(host, target, &feedAssistRead, quiet ? 1 : 0)) return 0;
    // The switch is 0 or 1: any other byte is a bad reply, neither shown
    // nor written back.
    if (feedAssistRead > 1) return 0;
    feedAssist = feedAssistRead;
    return 1;
}

BOOL CFeedAssistSetting::Write() {
    if (!m_pInfo) return 0;
    if (!Supported()) return 1;
    const BYTE host = m_pInfo->hostAdapterId;
    const BYTE target = m_pInfo->targetId;
    return SetFeedAssist(host, target, feedAssist) ? 1 : 0;
}
