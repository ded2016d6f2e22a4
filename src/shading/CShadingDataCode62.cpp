/*
 * Holds the shading image and its decoded arrays in memory and fills them from the scanner's
 * flash. Init has to come first, since it sets the scanner and the flash address the reads use.
 * Both read paths check the reported area, enter maintenance mode, read into a local buffer, then
 * allocate the members and swap the image in. GetFile saves the result as CSV and frees the
 * buffers, while GetShadingData decodes it and leaves them held. The Layout argument lets one set
 * of functions serve both image sizes.
 */
#include "shading/CShadingDataCode62.h"

#include <algorithm>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <new>

#include "device/commands/FlashCommands.h"
#include "device/commands/VendorReadCommands.h"
#include "foundation/DebugSettings.h"
#include "foundation/WorkFolder.h"
#include "platform/ui/MessageService.h"
#include "shading/ShadingCsvFile.h"
#include "shading/ShadingObjectKind.h"

namespace {

using C = CShadingDataCode62;

// What the scanner answers when it uses its factory shading.
constexpr BYTE kFactoryShadingSource = 0;

// Kept in 64 bits, because 2^32 does not fit a DWORD and the end of an area may equal it.
constexpr std::uint64_t kAddressSpace = std::uint64_t{1} << 32;

// The first size is widened before the addition, so two large 32-bit sizes add up without wrapping
// to a small total that would pass the range checks.
std::uint64_t ReportedAreaSize(const CScannerInfo& scanner) {
    return std::uint64_t{scanner.memoryMap[C::kMapFactorySize]} + scanner.memoryMap[C::kMapUserSize];
}

}  // namespace

CShadingDataCode62::CShadingDataCode62() = default;

// A null scanner is accepted: the default address is then 0, and the read operations refuse until
// a scanner is bound.
void CShadingDataCode62::Init(CScannerInfo* scanner) {
    m_pScanner = scanner;
    DebugSettings settings{};
    settings.ReadDebugSettings();
    const DWORD defaultAddress = scanner ? scanner->memoryMap[kMapAreaAddress] : 0;
    m_dwFlashAddress = ShadingAddressWithOverride(settings.ShadingDataAddress, defaultAddress);
    FreeBuffers();
    m_bDebug = 0;
    m_bRawData = 1;
}

template <class T>
bool CShadingDataCode62::AllocAndFill(std::vector<T>& buffer, size_t count) {
    try {
        // A buffer of the right size is reused. Otherwise a new vector is swapped in, so the old
        // memory is released and not kept as spare capacity.
        if (buffer.size() != count) std::vector<T>(count).swap(buffer);
    } catch (const std::bad_alloc&) {
        // Drops the buffers already prepared as well, so a failed allocation never leaves a partly
        // held set.
        FreeBuffers();
        return false;
    }
    // Every byte 0xFF: a word entry reads 65,535.
    static_assert(kFillByte == 0xFF);
    // ~ works on an int and gives -1; the cast cuts that back to 0xFF for a byte and 0xFFFF for a
    // word.
    std::fill(buffer.begin(), buffer.end(), static_cast<T>(~T{0}));
    return true;
}

// A reported size is used only between the layout's need and kLargestArea. For codes 84-85 a
// report of 0x180000 gives an image of 0x180000 bytes, while 0x100000 falls back to 0x120000.
size_t CShadingDataCode62::ImageSizeFor(Layout layout) const {
    const size_t needed = LayoutImageSize(layout);
    if (!m_pScanner) return needed;
    const std::uint64_t reported = ReportedAreaSize(*m_pScanner);
    if (reported < needed || reported > kLargestArea) return needed;
    return static_cast<size_t>(reported);
}

BOOL CShadingDataCode62::Alloc(Layout layout) {
    if (!AllocAndFill(m_image, ImageSizeFor(layout))) return 0;
    for (auto& array : m_arrays)
        if (!AllocAndFill(array, kArrayEntries)) return 0;
    return 1;
}

BOOL CShadingDataCode62::AllocBuffers() { return Alloc(Layout::Codes62to83); }
BOOL CShadingDataCode62::AllocBuffers84() { return Alloc(Layout::Codes84to85); }

void CShadingDataCode62::FreeBuffers() {
    // Swapping with an empty temporary gives the memory back; clear() would keep the capacity.
    std::vector<BYTE>().swap(m_image);
    for (auto& array : m_arrays) std::vector<WORD>().swap(array);
}

bool CShadingDataCode62::HoldsImage(Layout layout) const { return m_image.size() >= LayoutImageSize(layout); }

bool CShadingDataCode62::HoldsArrays(size_t entries) const {
    return std::all_of(m_arrays.begin(), m_arrays.end(), [&](const auto& a) { return a.size() >= entries; });
}

bool CShadingDataCode62::LowTables() const {
    return m_pScanner && (m_pScanner->modelCode == 71 || m_pScanner->modelCode == 74);
}

BOOL CShadingDataCode62::CopyFactoryToUser() {
    if (!HoldsImage(Layout::Codes62to83)) return 0;
    // The layout's factory part: on the scanners it serves the reported
    // factory size is the same, and a larger one would run past the image.
    const DWORD user = PlaneOffset(Layout::Codes62to83, 2);
    // Copies 0xC0000 bytes to offset 0xC0000. The copy ends at 0x180000, the smallest size
    // HoldsImage accepts, and source and target do not overlap.
    std::copy_n(m_image.begin(), user, m_image.begin() + user);
    return 1;
}

// Relies on the caller having passed AreaHoldsLayout: the scanner is then not null, the image is
// exactly as large as the area, and no block address wraps.
BOOL CShadingDataCode62::ReadArea(Layout layout, std::vector<BYTE>& image) {
    const std::uint64_t area = ReportedAreaSize(*m_pScanner);
    // 0x180000 bytes make 6144 blocks. A remainder below 256 bytes is not read and keeps the 0xFF
    // fill.
    const std::uint64_t blocks = area / kReadBlock;
    try {
        image.assign(ImageSizeFor(layout), kFillByte);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    for (std::uint64_t i = 0; i < blocks; ++i) {
        const DWORD address = static_cast<DWORD>(m_dwFlashAddress + i * kReadBlock);
        if (ReadFlashData32(m_pScanner->hostAdapterId, m_pScanner->targetId, address, kReadBlock,
                            image.data() + i * kReadBlock) != 1)
            return 0;
    }
    return 1;
}

namespace {

// Whether the area the scanner reports can hold the layout and be read
// without running past the 32-bit addresses; when not, says so.
bool AreaHoldsLayout(const CScannerInfo& scanner, DWORD address, DWORD layoutSize) {
    const std::uint64_t area = ReportedAreaSize(scanner);
    // The sum is 64-bit, so it cannot wrap. An area of 0x1000000 at 0xFF000000 ends exactly at
    // 2^32 and is still accepted.
    if (area >= layoutSize && area <= C::kLargestArea && address + area <= kAddressSpace)
        return true;
    char text[320];
    std::snprintf(text, sizeof(text),
                  "The scanner reports a shading area of 0x%" PRIX64
                  " bytes at address 0x%08X (factory part 0x%X, user part 0x%X bytes). The shading data of "
                  "this model needs 0x%X bytes, and an area holds at most 0x%X. Nothing was read.",
                  area, static_cast<unsigned>(address), static_cast<unsigned>(scanner.memoryMap[C::kMapFactorySize]),
                  static_cast<unsigned>(scanner.memoryMap[C::kMapUserSize]), static_cast<unsigned>(layoutSize),
                  static_cast<unsigned>(C::kLargestArea));
    AfxMessageBox(text, MB_OK);
    return false;
}

}  // namespace

BOOL CShadingDataCode62::GetFile(Layout layout, const std::string& path) {
    if (!m_pScanner || !AreaHoldsLayout(*m_pScanner, m_dwFlashAddress, LayoutImageSize(layout))) return 0;
    m_pScanner->EnterMaintenanceMode();
    // Read aside first, so that a failed read leaves the object as it was.
    std::vector<BYTE> image;
    if (!ReadArea(layout, image)) return 0;
    // Resets the arrays to 65,535 and gives m_image the size of the local image, whose contents
    // the swap then brings in. If memory runs out here, the buffers held before are gone too.
    if (!Alloc(layout)) return 0;
    m_image.swap(image);
    const bool codes62 = layout == Layout::Codes62to83;
    BOOL saved = 0;
    if (m_bRawData) {
        saved = codes62 ? SaveRawCsv(path, 1) : SaveRawCsv84(path, 1);
    } else {
        Unpack(layout);
        saved = codes62 ? SaveCsv(path, 1) : SaveCsv84(path, 1);
    }
    FreeBuffers();
    return saved;
}

BOOL CShadingDataCode62::GetShadingDataFile(const std::string& path) { return GetFile(Layout::Codes62to83, path); }
BOOL CShadingDataCode62::GetShadingDataFile84(const std::string& path) { return GetFile(Layout::Codes84to85, path); }

BOOL CShadingDataCode62::GetShadingData() {
    const Layout layout = Layout::Codes62to83;
    if (!m_pScanner || !AreaHoldsLayout(*m_pScanner, m_dwFlashAddress, LayoutImageSize(layout))) return 0;
    m_pScanner->EnterMaintenanceMode();
    BYTE source = 0;
    // Asked before the long read, so a failure here costs little and leaves the buffers untouched.
    if (GetShadingSource(m_pScanner->hostAdapterId, m_pScanner->targetId, &source, 0) != 1) return 0;
    std::vector<BYTE> image;
    if (!ReadArea(layout, image)) return 0;
    if (!Alloc(layout)) return 0;
    m_image.swap(image);
    if (source == kFactoryShadingSource) {
        // The message says that factory shading is set; the one in the other branch says user
        // shading.
        if (m_bDebug) AfxMessageBox("工場シェーディングの設定になっている", MB_OK);
        // The revision starts from the data the scanner is using.
        CopyFactoryToUser();
    } else if (m_bDebug) {
        AfxMessageBox("ユーザーシェーディングの設定になっている", MB_OK);
    }
    // The buffers are not freed here, because the revision goes on to work on the arrays.
    return Unpack(layout);
}

BOOL CShadingDataCode62::CheckReviseComplete() const {
    // The third group of each user plane: front red, green, blue, back red,
    // green, blue; 2592 pixels at 300 dpi, 5184 at 600 dpi.
    const struct {
        int firstItem;
        size_t pixels;
    } groups[] = {{17, 2592}, {46, 5184}};
    for (const auto& group : groups) {
        for (int item = group.firstItem; item < group.firstItem + 6; ++item) {
            const auto& array = m_arrays[static_cast<size_t>(UserItem(item))];
            // The range is cut to the array's size, so an array that is not held counts as having
            // no zero; with no buffers at all the result is 1.
            const auto end = array.begin() + static_cast<std::ptrdiff_t>(std::min(array.size(), group.pixels));
            if (std::find(array.begin(), end, WORD{0}) != end) return 0;
        }
    }
    return 1;
}

BOOL CShadingDataCode62::GetShadingLogFolder(std::string& folder) {
    folder = shading_csv::RememberedCsvFolder(m_strCsvPath);
    if (folder.empty()) GetWorkFolder(folder, "ScanLog");
    return 1;
}
