#pragma once
// What a new scanner holds in the shading area of its flash: the per-pixel
// corrections the factory measured, laid out as the model's family keeps
// them. Every family's area carries a factory and a user copy (for the
// families whose layout names no halves, the second half of the area is the
// copy), the user copy one step off the factory one at every fifth entry so
// that copying one over the other shows. The gain lines of the families
// whose codes have a known meaning hold the codes a shading of a clean
// reference writes from the sensor's white (ShadingSensor.h); one step off
// moves no pixel of a scan. Version words and bytes read as a current data
// set; bytes no field of the layout covers are erased (0xFF).
//
// Computed, never stored: a flash page that was never written reads as this
// content (FlashArea.cpp), so a state file holds only what was written. The
// content depends on the model code and the flash offset alone, so two new
// scanners of a model hold the same bytes.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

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

// ---- the gain lines the sensor reads (ShadingSensor.h) ----

// The families whose gain codes have a known meaning: the default family
// (codes 1-39, 44), 40/41, 45/46, 42/43, 47-53, 62-83 and 84/85.
struct GainFamily {
    std::uint32_t lead = 0;  // entry of the first pixel of a window at the left edge
    bool wide = false;       // 16-bit values (codes 42-53), else 10-bit codes
};
std::optional<GainFamily> GainFamilyOf(int modelCode);

// One line of gain codes in the shading area.
struct GainLine {
    std::uint8_t part = 0;        // 0 factory, 1 user
    std::uint8_t side = 0;        // 0 front, 1 back
    std::uint8_t colour = 0;      // 0 red, 1 green, 2 blue (the grey line: 1)
    std::uint16_t lineDpi = 600;  // 300 or 600
    bool grey = false;            // the grey set of codes 42, 43
    std::uint8_t group = 0;       // further sets of a resolution; scans use group 0
    std::uint32_t length = 0;     // entries

    bool SameLine(const GainLine& other) const {
        return part == other.part && side == other.side && colour == other.colour && lineDpi == other.lineDpi &&
               grey == other.grey && group == other.group;
    }
};

// Every gain line of the model's area, in the order a writer stores them
// (where lines share bytes, the later one stands); none for the families
// of unknown meaning.
std::vector<GainLine> GainLinesOf(int modelCode);

// The bytes of the area (offsets within it) that hold a line's values:
// [first, end).
struct AreaBytes {
    std::uint32_t first = 0;
    std::uint32_t end = 0;
};
AreaBytes GainLineBytes(int modelCode, const GainLine& line);

// The line's entries from `bytes`, which hold the area from offset `from`
// on (at least GainLineBytes); -1 for an entry whose bytes a later field of
// the area covers.
std::vector<std::int32_t> DecodeGainLine(int modelCode, const GainLine& line, std::uint32_t from,
                                         std::span<const std::uint8_t> bytes);
// Stores the line's entries into `bytes` (as above), leaving the other
// values of shared words and the bytes later fields cover as they are.
void EncodeGainLine(int modelCode, const GainLine& line, std::span<const std::uint32_t> values,
                    std::uint32_t from, std::span<std::uint8_t> bytes);

}  // namespace emu
