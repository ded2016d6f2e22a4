#include "shading/CShadingDataCode40.h"

#include <algorithm>
#include <new>
#include <string_view>
#include <utility>

#include "device/commands/FlashCommands.h"
#include "device/commands/VendorReadCommands.h"
#include "device/model/ModelTable.h"
#include "foundation/DebugSettings.h"
#include "platform/ui/MessageService.h"
#include "shading/ShadingObjectKind.h"

namespace {

// What the scanner answers when it uses its factory shading.
constexpr BYTE kFactoryShadingSource = 0;

// Where the version words lie, from the flash address.
constexpr DWORD kVersionOffsets[2] = {0xF400, 0x1F400};

// The revision looks at this many entries of the 600-dpi lines (half of
// them for the 300-dpi lines).
constexpr size_t kReviseCheck40 = 5184;
constexpr size_t kReviseCheck45 = 7344;

// Sizes `block` to `size` copies of `fill`, reusing it. False when memory runs out.
template <class T>
bool Refill(std::vector<T>& block, size_t size, T fill) {
    try {
        block.assign(size, fill);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

template <class T>
void Release(std::vector<T>& block) {
    std::vector<T>().swap(block);
}

}  // namespace

CShadingDataCode40::CShadingDataCode40() = default;

void CShadingDataCode40::Init(CScannerInfo* scanner) {
    m_pScanner = scanner;
    DebugSettings settings{};
    settings.ReadDebugSettings();
    const DWORD defaultAddress = scanner ? DefaultShadingAddress(*scanner) : 0x1B0000;
    m_dwFlashAddress = ShadingAddressWithOverride(settings.ShadingDataAddress, defaultAddress);
    Release(m_image);
    for (auto& array : m_arrays) Release(array);
    for (auto& block : m_paramBlocks) Release(block);
    m_bDebug = 0;
    m_bRawData = 1;
}

bool CShadingDataCode40::IsLayout45() const {
    return m_pScanner && (m_pScanner->modelCode == 45 || m_pScanner->modelCode == 46);
}

BOOL CShadingDataCode40::AllocBuffers() { return AllocBuffersFor(HasShadingParamBlock() != 0); }

BOOL CShadingDataCode40::AllocBuffersFor(bool withParamBlocks) {
    bool ok = Refill<BYTE>(m_image, ImageSize(), 0xFF);
    for (size_t i = 0; ok && i < kArrayCount; ++i) ok = Refill<WORD>(m_arrays[i], kArrayEntries, 0);
    for (size_t i = 0; ok && i < kParamBlockCount; ++i) {
        if (withParamBlocks)
            ok = Refill<WORD>(m_paramBlocks[i], kParamWords, 0);
        else
            Release(m_paramBlocks[i]);  // blocks exist only where the scanner carries them
    }
    if (!ok) {
        FreeBuffers();
        return 0;
    }
    return 1;
}

void CShadingDataCode40::FreeBuffers() {
    Release(m_image);
    for (auto& array : m_arrays) Release(array);
    for (auto& block : m_paramBlocks) Release(block);
}

BOOL CShadingDataCode40::ReadShadingVersion(WORD& factory300, WORD& factory600) {
    if (!m_pScanner) return 0;
    WORD* const out[2] = {&factory300, &factory600};
    for (int i = 0; i < 2; ++i) {
        BYTE block[kReadBlock] = {};
        if (ReadFlashData(m_pScanner->hostAdapterId, m_pScanner->targetId, m_dwFlashAddress + kVersionOffsets[i],
                          kReadBlock, block) != 1)
            return 0;
        *out[i] = static_cast<WORD>(block[0] * 256 + block[1]);
    }
    return 1;
}

BOOL CShadingDataCode40::HasShadingParamBlock() {
    if (!m_pScanner) return 0;
    const std::string_view product(m_pScanner->productName);
    // The OEM products of codes 41 and 40 carry them whatever their flash says.
    for (const std::string_view name : OemNameListB)
        if (product.starts_with(name)) return 1;
    if (m_pScanner->modelCode != 40 && m_pScanner->modelCode != 41) return 0;
    WORD first = 0;
    WORD second = 0;
    if (!ReadShadingVersion(first, second)) return 0;
    return first >= kParamBlockVersion && second >= kParamBlockVersion ? 1 : 0;
}

void CShadingDataCode40::CopyFactoryToUser() {
    const DWORD size = ImageSize();
    if (m_image.size() != size) return;
    // The factory half is the lower half in both layouts (codes 45, 46: its
    // eight pieces, the extra sets included).
    const DWORD half = size / 2;
    std::copy_n(m_image.begin(), half, m_image.begin() + half);
}

BOOL CShadingDataCode40::CheckReviseComplete() const {
    const size_t n = IsLayout45() ? kReviseCheck45 : kReviseCheck40;
    const struct {
        int side;
        size_t entries;
    } examined[] = {{USER_300_FRONT, n / 2}, {USER_300_BACK, n / 2}, {USER_600_FRONT, n}, {USER_600_BACK, n}};
    for (const auto& e : examined) {
        for (int colour = RED; colour <= BLUE; ++colour) {
            const auto array = ArrayOf(SideArray(e.side, colour));
            const auto end = array.begin() + static_cast<std::ptrdiff_t>(std::min(e.entries, array.size()));
            if (std::find(array.begin(), end, WORD{0}) != end) return 0;
        }
    }
    return 1;
}

bool CShadingDataCode40::ReadWholeArea(std::vector<BYTE>& image) {
    for (DWORD offset = 0; offset < image.size(); offset += kReadBlock) {
        if (ReadFlashData(m_pScanner->hostAdapterId, m_pScanner->targetId, m_dwFlashAddress + offset, kReadBlock,
                          image.data() + offset) != 1)
            return false;
    }
    return true;
}

BOOL CShadingDataCode40::GetShadingDataFile(const std::string& path) {
    if (!m_pScanner) return 0;
    // The test goes first, as allocation makes it; the area is read into a
    // block of its own so that a failed read changes nothing.
    const bool withParamBlocks = HasShadingParamBlock() != 0;
    std::vector<BYTE> image(ImageSize(), 0);
    m_pScanner->EnterMaintenanceMode();
    if (!ReadWholeArea(image)) return 0;
    if (!AllocBuffersFor(withParamBlocks)) return 0;
    m_image = std::move(image);
    BOOL saved = 0;
    if (m_bRawData)
        saved = SaveRawCsv(path, 1);
    else if (IsLayout45())
        saved = UnpackImage45() && SaveCsv45(path, 1);
    else
        saved = UnpackImage() && SaveCsv(path, 1);
    FreeBuffers();
    return saved;
}

BOOL CShadingDataCode40::GetShadingData() {
    if (!m_pScanner) return 0;
    const bool withParamBlocks = HasShadingParamBlock() != 0;
    BYTE source = 0;
    m_pScanner->EnterMaintenanceMode();
    if (GetShadingSource(m_pScanner->hostAdapterId, m_pScanner->targetId, &source, 0) != 1) return 0;
    std::vector<BYTE> image(ImageSize(), 0);
    if (!ReadWholeArea(image)) return 0;
    if (!AllocBuffersFor(withParamBlocks)) return 0;
    m_image = std::move(image);
    if (source == kFactoryShadingSource) {
        if (m_bDebug) AfxMessageBox("工場シェーディングの設定になっている", MB_OK);
        // The revision starts from the factory data the scanner is using.
        CopyFactoryToUser();
    } else if (m_bDebug) {
        AfxMessageBox("ユーザーシェーディングの設定になっている", MB_OK);
    }
    return IsLayout45() ? UnpackForRevise45() : UnpackForRevise();
}

BOOL CShadingDataCode40::GetShadingDataForCheck() {
    if (!m_pScanner) return 0;
    const bool withParamBlocks = HasShadingParamBlock() != 0;
    std::vector<BYTE> image(ImageSize(), 0);
    // Cleared first: after a failed read the checker shows no earlier data.
    if (!AllocBuffersFor(withParamBlocks)) return 0;
    m_pScanner->EnterMaintenanceMode();
    if (!ReadWholeArea(image)) return 0;
    m_image = std::move(image);
    return IsLayout45() ? UnpackImage45() : UnpackImage();
}
