/*
 * Manages the life of one flash image and its 112 value arrays. Init sets the address and drops
 * any buffers, so it comes before AllocBuffers, which fills every byte with 0xFF; FreeBuffers
 * gives the memory back. The buffers count as held only when the image and all arrays have their
 * size, which HoldsBuffers checks. The Get itself is left to the shared area routine.
 */
#include "shading/CShadingDataCode57.h"

#include <algorithm>
#include <new>

#include "foundation/DebugSettings.h"
#include "shading/ShadingAreaFile.h"
#include "shading/ShadingObjectKind.h"

namespace {

constexpr WORD kArrayFill = 0xFFFF;
constexpr BYTE kImageFill = 0xFF;

template <class T>
void Release(std::vector<T>& buffer) {
    // clear() would keep the capacity; swapping with an empty temporary gives the memory back.
    std::vector<T>().swap(buffer);
}

}  // namespace

CShadingDataCode57::CShadingDataCode57() = default;

void CShadingDataCode57::Init(CScannerInfo* scanner) {
    m_pScanner = scanner;
    DebugSettings settings{};
    settings.ReadDebugSettings();
    m_dwFlashAddress = ShadingAddressWithOverride(settings.ShadingDataAddress, kDefaultFlashAddress);
    FreeBuffers();
    m_bDebug = 0;
    m_bRawData = 1;
}

BOOL CShadingDataCode57::AllocAndFill(std::vector<WORD>& array, size_t entries) {
    try {
        array.assign(entries, kArrayFill);
        return 1;
    } catch (const std::bad_alloc&) {
        // The image and earlier arrays may be filled already; they go too, so a failure leaves no
        // partial set.
        FreeBuffers();
        return 0;
    }
}

BOOL CShadingDataCode57::AllocBuffers() {
    try {
        m_image.assign(kImageSize, kImageFill);
    } catch (const std::bad_alloc&) {
        FreeBuffers();
        return 0;
    }
    for (auto& array : m_arrays)
        if (!AllocAndFill(array, kArrayEntries)) return 0;
    return 1;
}

void CShadingDataCode57::FreeBuffers() {
    Release(m_image);
    for (auto& array : m_arrays) Release(array);
}

bool CShadingDataCode57::HoldsBuffers() const {
    if (m_image.size() != kImageSize) return false;
    return std::all_of(m_arrays.begin(), m_arrays.end(),
                       [](const std::vector<WORD>& array) { return array.size() >= kArrayEntries; });
}

BYTE* CShadingDataCode57::RegionOf(int region) {
    if (m_image.size() != kImageSize || region < REGION_A1 || region > REGION_B2) return nullptr;
    return m_image.data() + kRegionOffsets[region];
}

// The default address 0x80820000 reaches the flash by its low 24 bits.
BOOL CShadingDataCode57::GetShadingDataFile(const std::string& path) { return GetShadingAreaFile(*this, path); }
