/*
 * Maps byte ranges of the flash onto 4 KiB pages kept by name in the emulator's state. Reading and
 * writing both check the range first, then walk it in pieces that end at page boundaries. A page
 * that is absent or of the wrong size is filled from NewScannerFlashContent in either direction,
 * so a partial write leaves the bytes around it reading as before. The three functions that touch
 * the state must build names through FlashPageName, or they would miss each other's pages.
 */
#include "emulator/FlashArea.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "emulator/ShadingFlashContent.h"

namespace emu {

namespace {

// Three hex digits cover the 4096 pages (0 to 0xFFF). Flash offset 0x012345 lies in page 0x12,
// named "flash.012". Changing the form would orphan pages already stored.
std::string FlashPageName(std::uint32_t page) {
    static const char kHex[] = "0123456789abcdef";
    std::string name = "flash.";
    for (int shift = 8; shift >= 0; shift -= 4) name.push_back(kHex[(page >> shift) & 0xF]);
    return name;
}

// The sum is taken in 64 bits because in 32 bits offset 0xFFFFFFFF plus 1 would wrap to 0 and
// pass. An empty range right at the end of the flash is accepted.
bool InFlash(std::uint32_t offset, std::size_t length) {
    return std::uint64_t{offset} + length <= kFlashSize;
}

}  // namespace

bool ReadFlashArea(const EmulatorState& state, int modelCode, std::uint32_t offset, std::span<std::uint8_t> out) {
    if (!InFlash(offset, out.size())) return false;
    std::size_t done = 0;
    while (done < out.size()) {
        const std::uint32_t at = offset + static_cast<std::uint32_t>(done);
        const std::uint32_t inPage = at % kFlashPageSize;
        // A piece stops at the page's end or the range's end, whichever is nearer: 4 bytes from
        // 0x1FFE become 2 from page 1 at 0xFFE and 2 from page 2 at 0.
        const std::size_t n = std::min<std::size_t>(kFlashPageSize - inPage, out.size() - done);
        // Straight from the stored page; a page never written (or not a
        // whole page) reads as a new scanner's.
        if (!state.Read(FlashPageName(at / kFlashPageSize), inPage, out.subspan(done, n), kFlashPageSize))
            NewScannerFlashContent(modelCode, at, out.subspan(done, n));
        done += n;
    }
    return true;
}

// Each touched page is read, patched in a local copy and collected; the state changes only in the
// one Set at the end, which receives all pages together. The offsets only rise, so no page is
// collected twice.
bool WriteFlashArea(EmulatorState& state, int modelCode, std::uint32_t offset,
                    std::span<const std::uint8_t> bytes) {
    if (!InFlash(offset, bytes.size())) return false;
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> pages;
    std::size_t done = 0;
    while (done < bytes.size()) {
        const std::uint32_t at = offset + static_cast<std::uint32_t>(done);
        const std::uint32_t inPage = at % kFlashPageSize;
        const std::size_t n = std::min<std::size_t>(kFlashPageSize - inPage, bytes.size() - done);
        std::string name = FlashPageName(at / kFlashPageSize);
        auto page = state.Get(name);
        if (!page || page->size() != kFlashPageSize) {
            // The rest of the page keeps what a new scanner holds there.
            page.emplace(kFlashPageSize);
            // Filled from the page's first byte, not from `at`, since the whole page gets stored;
            // the new bytes are then laid over it.
            NewScannerFlashContent(modelCode, at - inPage, *page);
        }
        std::memcpy(page->data() + inPage, bytes.data() + done, n);
        pages.emplace_back(std::move(name), std::move(*page));
        done += n;
    }
    if (!pages.empty()) state.Set(std::move(pages));
    return true;
}

// Works by whole pages: a written page counts even when the bytes written in it lie outside the
// range. Offset 0x1800 with length 0x1000 probes pages 1 and 2. The probed byte's value is
// ignored; only the success of the read matters.
bool FlashRangeWritten(const EmulatorState& state, std::uint32_t offset, std::uint32_t length) {
    if (!InFlash(offset, length)) return false;
    const std::uint64_t end = std::uint64_t{offset} + length;
    std::uint8_t probe = 0;
    for (std::uint64_t page = offset / kFlashPageSize; page * kFlashPageSize < end; ++page) {
        // A stored block of another size reads as a new scanner's page.
        const std::string name = FlashPageName(static_cast<std::uint32_t>(page));
        if (state.Read(name, 0, std::span<std::uint8_t>(&probe, 1), kFlashPageSize)) return true;
    }
    return false;
}

// The top byte selects the window and the low 24 bits are the offset: 0x80012345 gives 0x012345,
// and 0x01000000 gives none. The mask relies on kFlashSize being a power of two.
std::optional<std::uint32_t> FlashOffsetOf32(std::uint32_t address) {
    const std::uint32_t base = address & 0xFF000000u;
    if (base != 0 && base != kFlashWindow32) return std::nullopt;
    return address & (kFlashSize - 1);
}

}  // namespace emu
