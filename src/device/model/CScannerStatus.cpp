#include "device/model/CScannerStatus.h"

#include <cstring>
#include <string_view>

#include "platform/BigEndian.h"

namespace {
constexpr size_t OPTION_STATUS_USED_LEN = 8;
}

CScannerStatus::CScannerStatus(CScannerInfo* info) : m_pInfo(info) {}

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
