/*
 * Reads the shading area out of the scanner's flash into an image buffer and manages the arrays it
 * is decoded into, for two layouts told apart by image size alone. Init picks the flash address
 * and empties everything, so it has to run before the reads. Each read fills a local block first
 * and swaps it into m_image after the allocation. The file path then saves a CSV and releases the
 * buffers, while the revision and checker paths unpack the image and leave the buffers held for
 * their caller.
 */
#include "shading/CShadingDataCode42.h"

#include <algorithm>
#include <new>

#include "device/commands/FlashCommands.h"
#include "device/commands/VendorReadCommands.h"
#include "foundation/DebugSettings.h"
#include "platform/ui/MessageService.h"
#include "shading/ShadingObjectKind.h"

namespace {

using A = CShadingDataCode42;

constexpr DWORD kAddress42 = 0x740000;
constexpr DWORD kAddress47 = 0x300000;

// What the scanner answers when it uses its factory shading.
constexpr BYTE kFactoryShadingSource = 0;

// The sets each layout holds whole; codes 42 and 43 hold the user grey set
// without its green and blue arrays as well.
constexpr int kWholeSets42[] = {A::FACTORY_300, A::FACTORY_600, A::FACTORY_GREY, A::USER_300, A::USER_600};
constexpr int kWholeSets47[] = {A::FACTORY_300, A::FACTORY_600, A::SECOND_300, A::SECOND_600};
constexpr int kUserGreySlots[] = {A::GREY, A::FOURTH, A::TABLE};

// Sizes `array` to `entries` of `fill`, reusing its block. False when memory runs out.
template <class T>
bool Refill(std::vector<T>& array, size_t entries, T fill) {
    try {
        array.assign(entries, fill);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

// Swapping with an empty temporary gives the memory back; clear() would leave the capacity
// allocated.
template <class T>
void Drop(std::vector<T>& array) {
    std::vector<T>().swap(array);
}

}  // namespace

CShadingDataCode42::CShadingDataCode42() = default;

void CShadingDataCode42::Init(CScannerInfo* scanner) {
    m_pScanner = scanner;
    DebugSettings settings{};
    settings.ReadDebugSettings();
    const bool first = !scanner || scanner->modelCode == 42 || scanner->modelCode == 43;
    // A null scanner counts as code 42 here; any code other than 42 and 43 takes the second
    // address.
    m_dwFlashAddress = ShadingAddressWithOverride(settings.ShadingDataAddress, first ? kAddress42 : kAddress47);
    Drop(m_image);
    for (auto& array : m_sets) Drop(array);
    for (auto& array : m_work) Drop(array);
    m_bDebug = 0;
    // Raw is the default, so GetFile saves the image undecoded until this flag is cleared.
    m_bRawData = 1;
}

// Any size other than kImageSize selects the second layout. Arrays already held are refilled too,
// so a call wipes earlier data: the image to 0xFF, the values to 0. Once one fill fails, ok stops
// the remaining ones.
BOOL CShadingDataCode42::Allocate(DWORD imageSize) {
    const bool first = imageSize == kImageSize;
    bool ok = Refill(m_image, imageSize, BYTE{0xFF});
    const std::span<const int> whole = first ? std::span<const int>(kWholeSets42) : std::span<const int>(kWholeSets47);
    for (const int set : whole)
        for (int side = FRONT; ok && side <= BACK; ++side)
            for (int slot = 0; ok && slot < kSlotsPerSide; ++slot)
                ok = Refill(m_sets[Index(set, side, slot)], kArrayEntries, WORD{0});
    if (first) {
        for (int side = FRONT; ok && side <= BACK; ++side)
            for (const int slot : kUserGreySlots)
                if (ok) ok = Refill(m_sets[Index(USER_GREY, side, slot)], kArrayEntries, WORD{0});
        for (auto& array : m_work)
            if (ok) ok = Refill(array, kArrayEntries, WORD{0});
    }
    if (ok) return 1;
    // Drops the arrays that did succeed, so a failure leaves nothing of this layout half
    // allocated.
    Release(imageSize);
    return 0;
}

void CShadingDataCode42::Release(DWORD imageSize) {
    const bool first = imageSize == kImageSize;
    Drop(m_image);
    const std::span<const int> whole = first ? std::span<const int>(kWholeSets42) : std::span<const int>(kWholeSets47);
    for (const int set : whole)
        for (int i = 0; i < kSetArrays; ++i) Drop(m_sets[static_cast<size_t>(set * kSetArrays + i)]);
    if (!first) return;
    // Takes in the grey set's unallocated slots as well; dropping an empty vector does nothing.
    for (int i = 0; i < kSetArrays; ++i) Drop(m_sets[static_cast<size_t>(USER_GREY * kSetArrays + i)]);
    for (auto& array : m_work) Drop(array);
}

BOOL CShadingDataCode42::AllocBuffers() { return Allocate(kImageSize); }
BOOL CShadingDataCode42::AllocBuffers47() { return Allocate(kImageSize47); }
void CShadingDataCode42::FreeBuffers() { Release(kImageSize); }
void CShadingDataCode42::FreeBuffers47() { Release(kImageSize47); }

// Changes only the image in memory, neither the flash nor the decoded arrays, so it has to come
// before the unpacking, as in GetShadingData.
void CShadingDataCode42::CopyFactoryToUser() {
    if (m_image.size() < kImageSize) return;
    std::copy_n(m_image.begin(), kUserHalf, m_image.begin() + kUserHalf);
}

// Zero is the value Allocate fills with, so a single 0 within the line length of an examined user
// array gives 0.
BOOL CShadingDataCode42::CheckReviseComplete() const {
    const struct {
        int set;
        int slots;  // red, green, blue, or the grey alone
        size_t entries;
    } examined[] = {{USER_300, 3, kPixels300}, {USER_600, 3, kPixels600}, {USER_GREY, 1, kPixels600}};
    for (const auto& e : examined)
        for (int side = FRONT; side <= BACK; ++side)
            for (int slot = 0; slot < e.slots; ++slot) {
                const std::span<const WORD> array = ArrayOf(e.set, side, slot);
                // Entries past the line length are ignored, and a shorter array is checked only as
                // far as it goes; an empty one therefore passes.
                const auto used = array.first(std::min(array.size(), e.entries));
                if (std::find(used.begin(), used.end(), WORD{0}) != used.end()) return 0;
            }
    return 1;
}

// Needs a non-null m_pScanner. Reads go in whole blocks, so out must hold length rounded up to a
// multiple of kReadBlock. The first failed block ends the loop with out partly filled, which is
// why callers pass a local block and not m_image.
bool CShadingDataCode42::ReadArea(DWORD length, std::vector<BYTE>& out) {
    for (DWORD offset = 0; offset < length; offset += kReadBlock) {
        if (ReadFlashData(m_pScanner->hostAdapterId, m_pScanner->targetId, m_dwFlashAddress + offset, kReadBlock,
                          out.data() + offset) != 1)
            return false;
    }
    return true;
}

BOOL CShadingDataCode42::GetFile(const std::string& path, DWORD imageSize) {
    if (!m_pScanner) return 0;
    const bool first = imageSize == kImageSize;
    std::vector<BYTE> read;
    try {
        read.assign(imageSize, 0);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    m_pScanner->EnterMaintenanceMode();
    if (!ReadArea(imageSize, read)) return 0;
    if (!Allocate(imageSize)) return 0;
    // Must follow Allocate, which would overwrite the data with 0xFF; the swap hands that filler
    // to the local, which frees it on return.
    m_image.swap(read);
    BOOL saved = 0;
    // Raw mode skips decoding; otherwise a failed unpack leaves saved at 0 and no CSV is written.
    if (m_bRawData)
        saved = first ? SaveRawCsv(path, 1) : SaveRawCsv47(path, 1);
    else if (first ? UnpackImage() : UnpackImage47())
        saved = first ? SaveCsv(path, 1) : SaveCsv47(path, 1);
    // Reached whether or not the save worked, so no buffers of this layout outlive the call.
    Release(imageSize);
    return saved;
}

BOOL CShadingDataCode42::GetShadingDataFile(const std::string& path) { return GetFile(path, kImageSize); }
BOOL CShadingDataCode42::GetShadingDataFile47(const std::string& path) { return GetFile(path, kImageSize47); }

// A failure up to and including the flash read leaves the buffers as they were. After that they
// stay allocated even when the unpack fails, until FreeBuffers or Init drops them.
BOOL CShadingDataCode42::GetShadingData() {
    if (!m_pScanner) return 0;
    std::vector<BYTE> read;
    try {
        read.assign(kImageSize, 0);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    m_pScanner->EnterMaintenanceMode();
    BYTE source = 0;
    if (GetShadingSource(m_pScanner->hostAdapterId, m_pScanner->targetId, &source, 0) != 1) return 0;
    if (!ReadArea(kImageSize, read)) return 0;
    // Only now that the whole area is here are the buffers reset.
    if (!AllocBuffers()) return 0;
    m_image.swap(read);
    // Only the answer 0 means factory; any other value keeps the user half as read.
    if (source == kFactoryShadingSource) {
        if (m_bDebug) AfxMessageBox("工場シェーディングの設定になっている", MB_OK);
        // The revision starts from the factory data the scanner is using.
        CopyFactoryToUser();
    } else if (m_bDebug) {
        AfxMessageBox("ユーザーシェーディングの設定になっている", MB_OK);
    }
    return UnpackForRevise();
}

BOOL CShadingDataCode42::GetShadingDataForCheck() {
    if (!m_pScanner) return 0;
    std::vector<BYTE> read;
    try {
        // The user half past the read stays zero: the checker works on the factory sets.
        read.assign(kImageSize, 0);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    // Cleared first: after a failed read the checker shows no earlier data.
    if (!AllocBuffers()) return 0;
    m_pScanner->EnterMaintenanceMode();
    // A failure here returns with the buffers allocated and blank: image at 0xFF, arrays at 0.
    if (!ReadArea(kCheckReadSize, read)) return 0;
    m_image.swap(read);
    return UnpackImage();
}
