/*
 * Reads a status page from the scanner or its option unit into the object and looks up the
 * matching error-table row. Both reads work on local copies, so a failed command changes nothing
 * but lastStatus. They share statusBytes and scannerState, so a lookup must follow the read it
 * belongs to: FindFlatbedErrorEntry after ReadOptionUnitStatus, FindErrorEntry after Read.
 */
#include "device/model/CScannerStatus.h"

#include <cstring>

#include "device/commands/DeviceSession.h"
#include "device/commands/OptionUnitCommands.h"
#include "device/commands/VendorReadCommands.h"

CScannerStatus::CScannerStatus(CScannerInfo* info) : m_pInfo(info) {}

BOOL CScannerStatus::Read(BOOL silent, BOOL skipReadyCheck) {
    if (!m_pInfo) return 0;
    const BYTE host = m_pInfo->hostAdapterId;
    const BYTE target = m_pInfo->targetId;
    if (!skipReadyCheck && !CheckScannerReady(host, target)) return 0;
    BYTE flag = 0;
    BYTE code = 0;
    BYTE bytes[4] = {};
    DWORD word = 0;
    BYTE state = 0;
    WORD status = 0;
    const int read = GetScannerStatusPage(host, target, &flag, &code, bytes, &word, &state, &status, silent ? 1 : 0);
    // Stored before the failure check, so a caller can still see the status of a failed command.
    // Without an info or after a failed readiness check the old value stays.
    lastStatus = status;
    if (!read) return 0;
    networkErrorFlag = flag;
    networkErrorCode = code;
    std::memcpy(statusBytes, bytes, sizeof statusBytes);
    statusWord = word;
    scannerState = state;
    return 1;
}

BOOL CScannerStatus::ReadOptionUnitStatus(BOOL silent) {
    if (!m_pInfo) return 0;
    BYTE bytes[4] = {};
    BYTE state = 0;
    DWORD status = 0;
    const int read =
        GetOptionUnitStatus(m_pInfo->hostAdapterId, m_pInfo->targetId, bytes, &state, &status, silent ? 1 : 0);
    // This command reports a DWORD; only its low 16 bits are kept.
    lastStatus = static_cast<WORD>(status);
    if (!read) return 0;
    scannerState = state;
    std::memcpy(statusBytes, bytes, sizeof statusBytes);
    return 1;
}

const ErrorTableRow& CScannerStatus::FindErrorEntry() const {
    const ErrorTableKind kind = m_pInfo ? ErrorTableForModel(m_pInfo->modelCode, m_pInfo->productName)
                                        : ErrorTableKind::Default;
    return FindErrorRow(GetErrorTable(kind), statusBytes[0]);
}

const ErrorTableRow& CScannerStatus::FindFlatbedErrorEntry() const {
    return FindErrorRow(GetErrorTable(ErrorTableKind::Flatbed), statusBytes[0]);
}

const ErrorTableRow& CScannerStatus::FindLanErrorEntry() const {
    return FindErrorRow(GetErrorTable(ErrorTableKind::Network), networkErrorCode);
}

const ErrorTableRow& FindDefaultErrorEntry(const CScannerInfo* /*info*/, BYTE code) {
    return FindErrorRow(GetErrorTable(ErrorTableKind::Default), code);
}
