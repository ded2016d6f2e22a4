/*
 * Copies byte ranges to and from sparse banks. Read and Write check the whole range first and then
 * walk it page by page, so nothing moves on a refusal; only Write adds pages.
 */
#include "emulator/ScannerMemory.h"

#include <algorithm>
#include <cstring>

namespace emu {

bool ScannerMemory::InRange(std::uint32_t address, std::size_t length) const {
    // Summed in 64 bits: in 32 bits, address 0xFFFFFFFF plus 1 would wrap to 0 and pass. A range
    // may end exactly at bankSize.
    return std::uint64_t{address} + length <= bankSize;
}

bool ScannerMemory::Read(int bank, std::uint32_t address, std::span<std::uint8_t> out) const {
    if (bank < 0 || bank >= kBanks || !InRange(address, out.size())) return false;
    std::size_t done = 0;
    while (done < out.size()) {
        const std::uint64_t at = std::uint64_t{address} + done;
        const auto offset = static_cast<std::size_t>(at % kPageSize);
        // Stops at the page's end: 10 bytes from address 4090 are read as 6 and then 4.
        const std::size_t n = std::min<std::size_t>(kPageSize - offset, out.size() - done);
        const auto it = m_pages[bank].find(static_cast<std::uint32_t>(at / kPageSize));
        if (it == m_pages[bank].end())
            std::memset(out.data() + done, 0, n);
        else
            std::memcpy(out.data() + done, it->second->data() + offset, n);
        done += n;
    }
    return true;
}

bool ScannerMemory::Write(int bank, std::uint32_t address, std::span<const std::uint8_t> bytes) {
    if (bank < 0 || bank >= kBanks || !InRange(address, bytes.size())) return false;
    std::size_t done = 0;
    while (done < bytes.size()) {
        const std::uint64_t at = std::uint64_t{address} + done;
        const auto offset = static_cast<std::size_t>(at % kPageSize);
        const std::size_t n = std::min<std::size_t>(kPageSize - offset, bytes.size() - done);
        auto& page = m_pages[bank][static_cast<std::uint32_t>(at / kPageSize)];
        // Zero-filled, so the bytes around a first short write still read as zero.
        if (!page) page = std::make_unique<Page>(Page{});
        std::memcpy(page->data() + offset, bytes.data() + done, n);
        done += n;
    }
    return true;
}

}  // namespace emu
