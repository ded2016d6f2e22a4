#include "device/model/CScannerStatus.h"

#include <cstring>
#include <string_view>

#include "device/commands/DeviceSession.h"
#include "device/commands/OptionUnitCommands.h"
#include "device/commands/VendorReadCommands.h"
#include "platform/BigEndian.h"

namespace {
constexpr size_t OPTION_STATUS_USED_LEN = 8;
}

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
    lastStatus = static_cast<WORD>(status);
    if (!read) return 0;
    scannerState = state;
    std::memcpy(statusBytes, bytes, sizeof statusBytes);
    return 1;
}

BOOL CScannerStatus::ApplyStatusPage(std::span<const BYTE> page) {
    if (page.size() < STATUS_PAGE_LEN) return FALSE;
    scannerState = page[0];
    networkErrorFlag = page[1];
    networkErrorCode = page[2];
    std::memcpy(statusBytes, page.data() + 4, sizeof statusBytes);
    statusWord = be::Get32(page.data() + 8);
    return TRUE;
}

BOOL CScannerStatus::ApplyOptionUnitStatusPage(std::span<const BYTE> page, const BYTE* simulatedStatus) {
    if (page.size() < OPTION_STATUS_USED_LEN) return FALSE;
    scannerState = page[0];
    std::memcpy(statusBytes, page.data() + 4, sizeof statusBytes);
    if (simulatedStatus) {
        for (size_t i = 0; i < sizeof statusBytes; ++i) {
            if (statusBytes[i] == 0 && simulatedStatus[i] != 0) statusBytes[i] = simulatedStatus[i];
        }
    }
    return TRUE;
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
