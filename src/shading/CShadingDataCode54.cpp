#include "shading/CShadingDataCode54.h"

#include <algorithm>
#include <new>

#include "device/commands/FlashCommands.h"
#include "foundation/DebugSettings.h"
#include "shading/ShadingObjectKind.h"

CShadingDataCode54::CShadingDataCode54() = default;

void CShadingDataCode54::Init(CScannerInfo* scanner) {
    m_pScanner = scanner;
    DebugSettings settings{};
    settings.ReadDebugSettings();
    m_dwFlashAddress = ShadingAddressWithOverride(settings.ShadingDataAddress, kDefaultAddress);
    // Forgets the buffers: Init comes before any is allocated.
    std::vector<BYTE>().swap(m_image);
    for (auto& array : m_arrays) std::vector<WORD>().swap(array);
    m_bDebug = 0;
    m_bRawData = 1;
}

BOOL CShadingDataCode54::AllocAndFill(std::vector<WORD>& array, size_t entries) {
    try {
        array.assign(entries, 0);
        return 1;
    } catch (const std::bad_alloc&) {
        FreeBuffers();
        return 0;
    }
}

BOOL CShadingDataCode54::AllocBuffers() {
    try {
        m_image.assign(kImageSize, 0xFF);
    } catch (const std::bad_alloc&) {
        FreeBuffers();
        return 0;
    }
    for (auto& array : m_arrays)
        if (!AllocAndFill(array, kArrayEntries)) return 0;
    return 1;
}

void CShadingDataCode54::FreeBuffers() {
    std::vector<BYTE>().swap(m_image);
    for (auto& array : m_arrays) std::vector<WORD>().swap(array);
}

BYTE* CShadingDataCode54::Plane(int index) {
    if (m_image.size() < kImageSize) return nullptr;
    return m_image.data() + static_cast<size_t>(index) * kPlaneSize;
}

bool CShadingDataCode54::HoldsBuffers() const {
    if (m_image.size() != kImageSize) return false;
    return std::all_of(m_arrays.begin(), m_arrays.end(),
                       [](const std::vector<WORD>& array) { return array.size() >= kArrayEntries; });
}

BOOL CShadingDataCode54::GetShadingDataFile(std::string path) {
    if (!m_pScanner) return 0;
    // Read into a buffer of its own first, so that a failed read leaves
    // whatever the object holds as it was.
    std::vector<BYTE> area;
    try {
        area.resize(kImageSize);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    m_pScanner->EnterMaintenanceMode();
    for (DWORD offset = 0; offset < kImageSize; offset += kReadBlockSize) {
        if (ReadFlashData(m_pScanner->hostAdapterId, m_pScanner->targetId, m_dwFlashAddress + offset, kReadBlockSize,
                          area.data() + offset) != 1)
            return 0;
    }
    if (!AllocBuffers()) return 0;
    std::copy(area.begin(), area.end(), m_image.begin());
    BOOL saved = 0;
    if (m_bRawData) {
        saved = SaveRawCsv(path, 1);
    } else {
        UnpackImage();
        saved = SaveCsv(path, 1);
    }
    FreeBuffers();
    return saved;
}
