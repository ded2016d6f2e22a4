#pragma once
// What a new scanner holds in the shading area of its flash: the per-pixel
// corrections the factory measured, laid out as the model's family keeps
// them. Every family's area carries a factory and a user copy (for the
// families whose layout names no halves, the second half of the area is the
// copy), the user copy one step off the factory one at every fifth entry so
// that copying one over the other shows. Version words and bytes read as a
// current data set; bytes no field of the layout covers are erased (0xFF).
//
// Computed, never stored: a flash page that was never written reads as this
// content (FlashArea.cpp), so a state file holds only what was written. The
// content depends on the model code and the flash offset alone, so two new
// scanners of a model hold the same bytes.
#include <cstdint>
#include <optional>
#include <span>

namespace emu {

struct ShadingFlashArea {
    std::uint32_t offset = 0;  // flash offset of the area's first byte
    std::uint32_t size = 0;    // bytes
};

// Flash offset of the area that the 62-85 families report in their memory
// layout page (entry 0): the families before them have fixed addresses.
constexpr std::uint32_t kReportedShadingArea = 0x00A00000;

// Where the family of the model keeps its shading area; none for a code
// outside 1-85.
std::optional<ShadingFlashArea> ShadingFlashAreaOf(int modelCode);

// Fills `out` with what a new scanner of the model holds from flash offset
// `offset` on: its shading data inside the area, 0xFF everywhere else.
void NewScannerFlashContent(int modelCode, std::uint32_t offset, std::span<std::uint8_t> out);

}  // namespace emu
