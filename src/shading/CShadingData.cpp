/*
 * Manages the memory behind the shading data and reads it from the scanner. Init binds the scanner
 * and settles the flash address, which both reads depend on. Each read clears m_image, enters
 * maintenance mode, fetches the whole flash area into the image and then decodes it into m_arrays.
 * The revision's read also asks which shading the scanner uses and may replace the user half
 * first; the checker's read takes both halves as they are.
 */
#include "shading/CShadingData.h"

#include <algorithm>
#include <cstdio>
#include <new>
#include <span>

#include "device/commands/FlashCommands.h"
#include "device/commands/VendorReadCommands.h"
#include "foundation/DebugSettings.h"
#include "platform/ui/MessageService.h"
#include "shading/ShadingObjectKind.h"

namespace {

// What the scanner answers when it uses its factory shading.
constexpr BYTE kFactoryShadingSource = 0;

// Sizes `array` to `entries` zeros, reusing its block. False when memory runs out.
bool Refill(std::vector<WORD>& array, size_t entries) {
    // The catch turns a failed allocation into a plain false, which lets the callers release what
    // they had already filled.
    try {
        array.assign(entries, 0);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

// Swapping with an empty temporary frees the block; clear() would keep the capacity.
void Release(std::vector<WORD>& array) { std::vector<WORD>().swap(array); }

}  // namespace

CShadingData::CShadingData() = default;

void CShadingData::Init(CScannerInfo* scanner) {
    m_pScanner = scanner;
    DebugSettings settings{};
    settings.ReadDebugSettings();
    // A null scanner is accepted here and gets a fixed address; the two reads then refuse with 0.
    const DWORD defaultAddress = scanner ? DefaultFamilyShadingAddress(scanner->modelCode) : 0xC0000;
    m_dwFlashAddress = ShadingAddressWithOverride(settings.ShadingDataAddress, defaultAddress);
    m_image.fill(0);
    for (auto& array : m_arrays) Release(array);
    m_bDebug = 0;
    m_bRawData = 1;
}

BOOL CShadingData::AllocBuffers() {
    for (auto& array : m_arrays) {
        if (!Refill(array, kArrayEntries)) {
            FreeBuffers();
            return 0;
        }
    }
    return 1;
}

BOOL CShadingData::AllocReviseBuffers() {
    for (size_t i = 0; i < kReviseArrayCount; ++i) {
        // After AllocBuffers this shrinks arrays 0-11 from 16,384 to 10,000 entries, so operations
        // that need the full length refuse until AllocBuffers runs again.
        if (!Refill(m_arrays[i], kReviseEntries)) {
            FreeReviseBuffers();
            return 0;
        }
    }
    return 1;
}

void CShadingData::FreeBuffers() {
    for (auto& array : m_arrays) Release(array);
}

void CShadingData::FreeReviseBuffers() {
    for (size_t i = 0; i < kReviseArrayCount; ++i) Release(m_arrays[i]);
}

void CShadingData::CopyFactoryToUser() {
    std::copy_n(m_image.begin(), kHalfSize, m_image.begin() + kHalfSize);
}

// Needs a bound scanner: the callers check m_pScanner and enter maintenance mode first.
BOOL CShadingData::ReadWholeArea() {
    return ReadFlashData(m_pScanner->hostAdapterId, m_pScanner->targetId, m_dwFlashAddress, kImageSize,
                         m_image.data()) == 1;
}

void CShadingData::DebugVersionMessage(DWORD imageOffset) const {
    if (!m_bDebug) return;
    char text[96];
    std::snprintf(text, sizeof(text), "GetShadingData シェーディングデータVersion[%d]\n", m_image[imageOffset]);
    AfxMessageBox(text, MB_OK);
}

BOOL CShadingData::GetShadingData() {
    if (!m_pScanner) return 0;
    m_image.fill(0);
    m_pScanner->EnterMaintenanceMode();
    BYTE source = 0;
    if (GetShadingSource(m_pScanner->hostAdapterId, m_pScanner->targetId, &source, 0) != 1) return 0;
    if (!ReadWholeArea()) return 0;
    if (source == kFactoryShadingSource) {
        if (m_bDebug) AfxMessageBox("工場シェーディングの設定になっている", MB_OK);
        // The revision starts from the factory data the scanner is using.
        CopyFactoryToUser();
    } else if (m_bDebug) {
        AfxMessageBox("ユーザーシェーディングの設定になっている", MB_OK);
    }
    // Flash where nothing was written holds 0xFF in every byte: such a set
    // is no measured shading, and a revision of it would become the user's.
    const auto revised = std::span<const BYTE>(m_image).subspan(kHalfSize);
    // Tested after the copy, so a blank factory half is refused as well. A single byte other than
    // 0xFF lets the set through.
    if (std::all_of(revised.begin(), revised.end(), [](BYTE b) { return b == 0xFF; })) return 0;
    DebugVersionMessage(kHalfSize + kVersionOffset);
    return UnpackForRevise();
}

BOOL CShadingData::GetShadingDataForCheck() {
    if (!m_pScanner) return 0;
    m_image.fill(0);
    m_pScanner->EnterMaintenanceMode();
    if (!ReadWholeArea()) return 0;
    DebugVersionMessage(kVersionOffset);
    // Allocated only after the read succeeded, so a failed command leaves the arrays as they were.
    if (!AllocBuffers()) return 0;
    return UnpackImagePacked10();
}
