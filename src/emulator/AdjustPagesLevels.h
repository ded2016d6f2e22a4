#pragma once
// The peaks of the level measurement (operation mode 6): while it runs, the
// peak page (vendor read 0x46) shows what the sensors give with the gains
// or LED levels the scanner holds at that moment; after it the last
// measured peaks stay readable, also after a restart of the emulator.
#include <array>
#include <cstdint>
#include <span>

#include "emulator/VendorPages.h"

namespace emu {

// 0x46 in: the measured peaks, or the page's stored or default bytes when
// the scanner has never measured.
PageResult ReadLevelPeakPage(VendorContext& context, const VendorRequest& request);

// The page (eight big-endian words) after a measurement of `parameter`
// (0 the gains, 1-3 an LED colour, 255 the black level) with the gain page
// `gainPage` (12 bytes; an 8-byte page padded with zeros). The words that
// measurement does not touch keep their value from `previous`.
std::array<std::uint8_t, 16> MeasureLevelPeaks(int modelCode, std::uint8_t parameter,
                                               std::span<const std::uint8_t, 12> gainPage,
                                               std::span<const std::uint8_t, 16> previous);

}  // namespace emu
