#include "device/model/CLedLevels.h"

#include <algorithm>

#include "device/commands/OperationMode.h"
#include "device/commands/SensorReadCommands.h"
#include "device/commands/VendorWriteCommands.h"
#include "device/model/GainPageCheck.h"
#include "platform/ui/MessageService.h"
#include "resources/CResIni.h"
#include "resources/StringIds.h"

namespace {
constexpr BYTE kLevelMode = 6;
constexpr BYTE kColourCodes[4] = {1, 2, 3, 255};

// 45 and 46 keep one front and one back level in bytes 0 and 4 of a
// 12-byte page; the others keep the eight levels in order in 8 bytes.
bool SharedPair(BYTE modelCode) { return modelCode == 45 || modelCode == 46; }

// The page bytes of the front and back level of slot `index`.
int FrontByte(BYTE modelCode, int index) { return SharedPair(modelCode) ? 0 : 2 * index; }
int BackByte(BYTE modelCode, int index) { return SharedPair(modelCode) ? 4 : 2 * index + 1; }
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
    m_known[i] = true;
}

void CLedLevels::GetLevel(BYTE colour, BYTE* front, BYTE* back) const {
    const int i = IndexOf(colour);
    if (i < 0) return;
    if (front) *front = levels[i][0];
    if (back) *back = levels[i][1];
}

BOOL CLedLevels::ReadPage() {
    if (!m_pInfo) return 0;
    const DWORD length = SharedPair(m_pInfo->modelCode) ? 12 : 8;
    BYTE page[12] = {};
    if (!ReadLedLevels(m_pInfo->hostAdapterId, m_pInfo->targetId, page, length)) return 0;
    // A garbled reply leaves the page as last read: nothing of it is
    // shown, measured or written.
    if (GainPageGarbled(page, length)) {
        AfxMessageBox(AppIni().LoadStringEX(IDS_FOCUS_REPLY_UNUSABLE), MB_OK | MB_ICONEXCLAMATION);
        return 0;
    }
    std::copy(page, page + length, m_page);
    m_pageLength = length;
    return 1;
}

void CLedLevels::TakeLevel(int index) {
    const BYTE code = m_pInfo->modelCode;
    levels[index][0] = m_page[FrontByte(code, index)];
    levels[index][1] = m_page[BackByte(code, index)];
    m_known[index] = true;
}

BOOL CLedLevels::Read() {
    if (!ReadPage()) return 0;
    for (int i = 0; i < 4; ++i) TakeLevel(i);
    return 1;
}

BOOL CLedLevels::ReadPeaks(WORD* peaks8) {
    if (!m_pInfo || !peaks8) return 0;
    return GetLedPeaks(m_pInfo->hostAdapterId, m_pInfo->targetId, peaks8) ? 1 : 0;
}

BOOL CLedLevels::SetLevelMode(BOOL start, BYTE parameter) {
    if (!m_pInfo) return 0;
    const BYTE host = m_pInfo->hostAdapterId;
    const BYTE target = m_pInfo->targetId;
    if (!start) return StopOperationMode(host, target, kLevelMode, parameter, 0, 0) ? 1 : 0;
    return SetOperationMode(host, target, kLevelMode, start, parameter, 0, 0) ? 1 : 0;
}

BOOL CLedLevels::Write() {
    if (!m_pInfo) return 0;
    // Without the page as the scanner holds it, the bytes beside the levels
    // set are not known: they are never written as zeros.
    if (m_pageLength == 0 && !ReadPage()) return 0;
    for (int i = 0; i < 4; ++i) {
        if (!m_known[i]) TakeLevel(i);
    }
    m_pInfo->EnterMaintenanceMode();
    BYTE page[12] = {};
    std::copy(m_page, m_page + m_pageLength, page);
    const BYTE code = m_pInfo->modelCode;
    // 45 and 46 carry the first pair only.
    const int slots = SharedPair(code) ? 1 : 4;
    for (int i = 0; i < slots; ++i) {
        page[FrontByte(code, i)] = levels[i][0];
        page[BackByte(code, i)] = levels[i][1];
    }
    if (!WriteGainLevels(m_pInfo->hostAdapterId, m_pInfo->targetId, page, m_pageLength)) return 0;
    std::copy(page, page + m_pageLength, m_page);
    return 1;
}
