#pragma once
// The emulated scanner's image sensor against its shading data: the white
// level each sensor element sees, the gain codes a shading of a clean
// reference writes from it, and the scan pixels corrected with the codes
// the flash holds, so that a wrong code draws a line on the next page and a
// corrected one removes it.
//
// White level W(side, colour, element): a 10-bit level (about 700 to 980),
// smooth along the line, a little lower toward the ends and slightly
// different per colour, side and model. A clean gain code is the code a
// shading of a clean reference writes: g = round(523776 / W) - 512 (0..1023);
// the 16-bit lines of codes 42-53 hold v = round(134215680 / W16), W16 being
// W on a 16-bit scale. Their white coefficients c = 523776 / (g + 512) and
// c16 = 134215680 / max(v, 1) are the level the element saw.
//
// Scan pixels. A page of 8-bit grey or 24-bit colour passes through the
// gain lines of the part the shading source selects (setting 0xA4: 0 the
// factory part, else the user part): each colour of pixel x is multiplied by
// c_clean(e) / c_flash(e) of its gain entry e, rounded and clipped to 0..255,
// so the pages of a new scanner are exactly what the image source paints.
// Pixel x of a window at R dpi has the entry
//     e = lead + x * lineDpi / R     (x counted from the window's left edge)
// - codes 1-39 and 44: one 600-dpi line, lead 24;
// - codes 40, 41, 45, 46, 42, 43, 47-53, 62-85: lead 0, the 300-dpi set for
//   windows up to 300 dpi and the 600-dpi set above; grey windows of codes
//   42 and 43 at more than 300 dpi use the grey set, other grey windows the
//   green line.
// Pixels beyond the line, line art and the other families keep their level.
//
// Sensor columns. Dirt is placed by sensor column: 600-dpi elements counted
// from the window's left edge, as the shading sheet's streaks are. Column c
// is entry lead + c of a 600-dpi line and entry c / 2 of a 300-dpi line, so
// a 600-dpi window shows it at pixel c and a 300-dpi window of lead 0 at
// pixel c / 2 (of lead 24: at pixel c / 2 when c is even, as that line has
// every second element only).
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "emulator/ImageSource.h"
#include "emulator/ShadingFlashContent.h"

namespace emu {

struct VendorContext;

// Dirt on the white reference: a shading run measures the columns darker.
struct ReferenceDust {
    int side = -1;        // 0 front, 1 back, -1 both
    int column = 0;       // first sensor column (600 dpi, from the window's left edge)
    int width = 1;        // columns
    double percent = 5;   // how much lower the run measures them
};

// The sensor's knobs and what its last shading run measured (the scanner's
// runtime, DeviceRuntime::shadingSensor).
struct ShadingSensorState {
    std::vector<ReferenceDust> referenceDust;

    // The last shading run since power-on: the resolution of its lines (600
    // or 300; a scanner holds 600-dpi lines until a run measures fewer) and
    // the dirt it saw. Before any run the scanner holds the lines of its
    // factory shading, taken on a clean reference.
    std::uint16_t lineDpi = 600;
    std::vector<ReferenceDust> measuredDust;
};

// W of the model's sensor at 600-dpi element `element` of its line.
double SensorWhite(int modelCode, int side, int colour, std::uint32_t element);
// The code a shading writes for a white level W (10-bit scale): a 10-bit
// code, or a 16-bit value when `wide`.
std::uint32_t GainCodeFor(double white, bool wide);
// The code a shading of a clean reference writes at entry `entry` of a line
// (entry e of a 300-dpi line is element 2e); `wide` as the family's.
std::uint32_t CleanGainCode(int modelCode, const GainLine& line, std::uint32_t entry, bool wide);

// A shading run of `operation` (0x80, 0x81, or 0x85 with a non-zero option)
// ended successfully: the gain lines it measures are rewritten, in the part
// the shading source selects, from W with the reference dust applied,
// through the flash (so a state file keeps them); the lines' resolution is
// recorded for the shading resolution page (0xBF) and the lines, dust
// included, for the shading plane read (0xBE). Which lines: by the option's
// resolution bits where the family keeps 300- and 600-dpi sets (codes 40,
// 41: bit 0 clear 300, set 600; 42, 43: bits 1 300, 2 600, 4 600 grey; 45,
// 46, 47-53, 62-85 and every 0x85 run: bits 0-1, 1 300, 2 600); a family
// of one line, or no bit, measures every line of both sides. The families
// whose codes have no known meaning (54-61) keep their data.
void ShadingRunFinished(VendorContext& context, std::uint8_t operation, std::uint8_t option);

// The page of `window` as the scanner corrects it with its shading data;
// `page` itself when every factor of the window is 1.
std::unique_ptr<PageRender> ThroughShadingData(const VendorContext& context, std::unique_ptr<PageRender> page,
                                               const ScanWindow& window);

// The shading resolution page's byte: 1 when the scanner holds 600-dpi lines.
std::uint8_t ShadingResolutionByte(const VendorContext& context);

// The shading lines of one side as the shading plane read sends them: red,
// green, blue and a fourth plane (the dark level), each out.size() / 4 bytes
// at 600 dpi when `high`, else 300 dpi, W on the byte scale with the dirt
// the last shading run saw (none before any run: the factory's clean lines).
void RenderShadingLines(const VendorContext& context, int side, bool high, std::span<std::uint8_t> out);

}  // namespace emu
