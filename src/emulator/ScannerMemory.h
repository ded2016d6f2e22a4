#pragma once
// The scanner's image memory that the memory and DMA tests write and read
// back (operation codes 0xE3 and 0xE2): two banks, addressed by 32 bits
// within the bank's size. Volatile: it is lost with the emulator. Stored in
// 4 KiB pages made on first write, so a bank of hundreds of megabytes costs
// only what is written; never-written memory reads as zero.
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <unordered_map>

namespace emu {

class ScannerMemory {
public:
    static constexpr std::uint32_t kPageSize = 4096;
    static constexpr int kBanks = 2;

    // Bytes per bank; the capability page reports it in megabytes.
    std::uint64_t bankSize = std::uint64_t{512} << 20;

    // False (nothing moved) when the range leaves the bank.
    bool Read(int bank, std::uint32_t address, std::span<std::uint8_t> out) const;
    bool Write(int bank, std::uint32_t address, std::span<const std::uint8_t> bytes);

private:
    using Page = std::array<std::uint8_t, kPageSize>;
    bool InRange(std::uint32_t address, std::size_t length) const;
    std::unordered_map<std::uint32_t, std::unique_ptr<Page>> m_pages[kBanks];
};

}  // namespace emu
