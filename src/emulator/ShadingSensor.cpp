/*
 * Models a scanner's shading sensor: a formula gives the white level each sensor element sees, and
 * that level converts to the gain code a calibration stores in flash. Finishing a shading run
 * computes codes from this white, dimmed by dust on the reference, and writes them into the
 * selected copy of the shading area. A later scan reads that copy back and scales each pixel by
 * stored gain over clean gain, so dust present during a run shows up as brighter columns. The run
 * also leaves its resolution and dust in the runtime state, from which the resolution byte and the
 * rendered shading lines are taken.
 */
#include "emulator/ShadingSensor.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <utility>

#include "device/model/ModelCodeSet.h"
#include "emulator/FlashArea.h"
#include "emulator/SettingsPages.h"
#include "emulator/VendorPages.h"

namespace emu {

namespace {

constexpr std::uint32_t kSensorDpi = 600;
// The elements W's falloff spans: the longest line of any family.
constexpr double kSensorElements = 7488;
constexpr double kMaxLevel10 = 1023;
constexpr double kMaxLevel16 = 65535;
// Full white, 1023, needs no boost and so gives code 0: 523776 / 1023 = 512, and CodeFor subtracts
// that 512 again. The 16-bit form has no such offset, so full white gives 2048 there.
constexpr double kWhiteTimesBase = 523776;      // 1023 x 512
constexpr double kWhiteTimesBase16 = 134215680;  // 65535 x 2048
// The fourth plane of the shading lines: the sensor's dark level.
constexpr std::uint8_t kDarkLevel = 16;

// Factors in 8.24 fixed point.
constexpr int kFactorBits = 24;
constexpr std::uint64_t kUnity = std::uint64_t{1} << kFactorBits;
constexpr std::uint64_t kHalf = kUnity / 2;

// Families whose option byte names the sets a run measures.
constexpr ModelCodeSet kSelectorBit0{40, 41};     // bit 0: clear 300 dpi, set 600 dpi
constexpr ModelCodeSet kSelectorBits3{42, 43};    // bits 1, 2, 4: 300, 600, 600 grey
constexpr ModelCodeSet kSelectorBits2{{45, 53}, {62, 85}};  // bits 0-1: 1 300, 2 600
constexpr ModelCodeSet kGreySet{42, 43};
constexpr std::uint8_t kPlatenRun = 0x85;

// Both kept inline here: a scan window evaluates them for every pixel.
inline double White(int model, int side, int colour, std::uint32_t element) {
    // A gentle falloff toward both ends of the line, deeper for blue and on
    // the back; each model's sensor a little brighter or darker.
    const double u = std::min<double>(element, kSensorElements - 1) / (kSensorElements - 1);
    // t runs from -1 at the left end over 0 in the middle to 1 at the right. Elements past the
    // last one keep the level of the right edge.
    const double t = 2 * u - 1;
    const double peak = 972 - 10 * colour - 6 * side - 2 * (model % 5);
    const double fall = 170 + 12 * colour + 10 * side + 5 * (model % 3);
    return peak - fall * t * t;
}

// Rounds a positive value half up.
inline double Rounded(double x) { return static_cast<double>(static_cast<std::int64_t>(x + 0.5)); }

// White is on the 0-1023 scale in both forms. A white of 972 gives 523776 / 972 = 538.86, rounded
// to 539, so code 27; the wide form gives 2155. The floor of 1 keeps fully dimmed entries from
// dividing by zero, and the clamps saturate very dark ones at the highest code.
inline std::uint32_t CodeFor(double white, bool wide) {
    white = std::max(white, 1.0);
    if (wide) {
        const double v = Rounded(kWhiteTimesBase16 / (white * kMaxLevel16 / kMaxLevel10));
        return static_cast<std::uint32_t>(std::clamp(v, 1.0, kMaxLevel16));
    }
    const double g = Rounded(kWhiteTimesBase / white) - 512;
    return static_cast<std::uint32_t>(std::clamp(g, 0.0, kMaxLevel10));
}

// Any non-zero first byte selects the user copy. Scans and runs both choose their copy here, so a
// run changes what the next scan reads as long as the setting stays the same.
std::uint8_t ShadingSourcePart(const EmulatorState& state) {
    return StoredOr(state, "shadingsource", {1, 0})[0] != 0 ? 1 : 0;
}

// How much lower dirt makes the reference look at entry `entry` of a line:
// the entry covers 600 / lineDpi elements from element entry x 600 / lineDpi,
// which are columns element - lead.
double DustFactor(const std::vector<ReferenceDust>& dust, int side, std::uint32_t lead, std::uint32_t lineDpi,
                  std::uint32_t entry) {
    double factor = 1;
    // Signed, because entries before the lead lie left of column 0 and come out negative. At 300
    // dpi with lead 0, entry 10 covers columns 20 and 21.
    const std::int64_t first = std::int64_t{entry} * kSensorDpi / lineDpi - lead;
    const std::int64_t count = kSensorDpi / lineDpi;
    for (const ReferenceDust& d : dust) {
        if (d.side != -1 && d.side != side) continue;
        // Both ranges are half open, so dust that ends where the entry begins does not count.
        // Overlapping pieces multiply: two of 50 percent leave a quarter of the light.
        if (first < std::int64_t{d.column} + d.width && first + count > d.column)
            factor *= std::clamp(1 - d.percent / 100, 0.0, 1.0);
    }
    return factor;
}

// Which sets a run measures.
struct Sets {
    bool dpi300 = true;
    bool dpi600 = true;
    bool grey = true;
    bool Has(const GainLine& line) const { return line.grey ? grey : line.lineDpi == 300 ? dpi300 : dpi600; }
};

// Bits 1 keep only the 300 dpi set, bits 2 the 600 dpi and grey sets; 0 and 3 leave all three
// selected.
Sets ByResolutionBits(std::uint8_t bits) {
    Sets sets;
    if (bits == 1) sets.dpi600 = sets.grey = false;
    if (bits == 2) sets.dpi300 = false;
    return sets;
}

// The operation is tested before the model, so a 0x85 run takes its sets from the two low option
// bits on every model, including 42 and 43, whose other runs have a separate bit for grey.
Sets SetsOfRun(int model, std::uint8_t operation, std::uint8_t option) {
    if (operation == kPlatenRun) return ByResolutionBits(option & 3);
    if (kSelectorBit0.Contains(model)) return ByResolutionBits((option & 1) != 0 ? 2 : 1);
    if (kSelectorBits3.Contains(model)) {
        if ((option & 7) == 0) return Sets{};
        return Sets{(option & 1) != 0, (option & 2) != 0, (option & 4) != 0};
    }
    if (kSelectorBits2.Contains(model)) return ByResolutionBits(option & 3);
    return Sets{};
}

// The line's codes as the flash holds them (-1 where none).
std::vector<std::int32_t> ReadLine(const VendorContext& context, const GainLine& line) {
    const int model = context.profile.modelCode;
    // Only the line's own bytes are read, so range.first goes to the decoder as the offset where
    // the buffer starts. A failed read yields an empty vector, which the scan treats as having no
    // codes.
    const AreaBytes range = GainLineBytes(model, line);
    std::vector<std::uint8_t> bytes(range.end - range.first);
    if (!ReadFlashArea(context.state, model, ShadingFlashAreaOf(model)->offset + range.first, bytes)) return {};
    return DecodeGainLine(model, line, range.first, bytes);
}

// Returns a copy, since the list searched is a temporary. Lines of further groups are passed over
// because scans use group 0 alone.
std::optional<GainLine> ScanLine(int model, std::uint8_t part, int side, int colour, std::uint16_t lineDpi,
                                 bool grey) {
    for (const GainLine& line : GainLinesOf(model))
        if (line.part == part && line.side == side && line.colour == colour && line.lineDpi == lineDpi &&
            line.grey == grey && line.group == 0)
            return line;
    return std::nullopt;
}

// Each colour of a line passes through its own factor; only those other
// than 1 are kept.
class ShadedPage final : public PageRender {
public:
    ShadedPage(std::unique_ptr<PageRender> page, std::vector<std::pair<std::uint32_t, std::uint32_t>> factors)
        : m_page(std::move(page)), m_factors(std::move(factors)) {}
    std::uint32_t Lines() const override { return m_page->Lines(); }
    void RenderLine(std::uint32_t line, std::span<std::uint8_t> out) override {
        m_page->RenderLine(line, out);
        for (const auto& [at, factor] : m_factors) {
            // Stopping at the first position past the buffer is right only because the factors are
            // sorted by position.
            if (at >= out.size()) break;
            const std::uint64_t level = (std::uint64_t{out[at]} * factor + kHalf) >> kFactorBits;
            out[at] = static_cast<std::uint8_t>(std::min<std::uint64_t>(level, 255));
        }
    }

private:
    std::unique_ptr<PageRender> m_page;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> m_factors;  // byte of the line, factor
};

}  // namespace

double SensorWhite(int model, int side, int colour, std::uint32_t element) {
    return White(model, side, colour, element);
}

std::uint32_t GainCodeFor(double white, bool wide) { return CodeFor(white, wide); }

std::uint32_t CleanGainCode(int model, const GainLine& line, std::uint32_t entry, bool wide) {
    return CodeFor(White(model, line.side, line.colour, entry * kSensorDpi / line.lineDpi), wide);
}

// Takes ownership of the page and hands it back unwrapped when nothing would change: unknown gain
// family, zero resolution, a depth other than 8 or 24 bits, or no factor that matters.
std::unique_ptr<PageRender> ThroughShadingData(const VendorContext& context, std::unique_ptr<PageRender> page,
                                               const ScanWindow& window) {
    const int model = context.profile.modelCode;
    const auto family = GainFamilyOf(model);
    if (!family || window.xResolution == 0) return page;
    const std::uint32_t channels = window.bitsPerPixel == 24 ? 3 : window.bitsPerPixel == 8 ? 1 : 0;
    if (channels == 0) return page;

    const int side = window.windowId == 0x80 ? 1 : 0;
    const std::uint8_t part = ShadingSourcePart(context.state);
    const bool oneLine = family->lead != 0;
    // Families with a lead always use their 600 dpi line; the others switch to it above 300 dpi.
    const std::uint16_t lineDpi = oneLine || window.xResolution > 300 ? 600 : 300;
    const bool greySet = channels == 1 && lineDpi == 600 && kGreySet.Contains(model);

    const std::uint32_t pixels = window.PixelsPerLine();
    std::vector<std::pair<std::uint32_t, std::uint32_t>> factors;
    for (std::uint32_t c = 0; c < channels; ++c) {
        // A grey scan uses the colour 1 line, taken from the grey set only on models 42 and 43 at
        // 600 dpi and otherwise from the green line.
        const int colour = channels == 1 ? 1 : static_cast<int>(c);
        const auto line = ScanLine(model, part, side, colour, lineDpi, greySet);
        if (!line) continue;
        const AreaBytes bytes = GainLineBytes(model, *line);
        const std::uint32_t at = ShadingFlashAreaOf(model)->offset + bytes.first;
        // Lines never written hold a new scanner's codes, which move no pixel.
        if (!FlashRangeWritten(context.state, at, bytes.end - bytes.first)) continue;
        const std::vector<std::int32_t> codes = ReadLine(context, *line);
        for (std::uint32_t x = 0; x < pixels; ++x) {
            // Scales the pixel to the line's resolution: at 200 dpi on a 300 dpi line with lead 0,
            // pixel 100 reads entry 150. Above the line's resolution neighbouring pixels share an
            // entry.
            const std::uint64_t entry = family->lead + std::uint64_t{x} * lineDpi / window.xResolution;
            if (entry >= codes.size() || codes[entry] < 0) continue;
            const auto e = static_cast<std::uint32_t>(entry);
            const std::uint64_t held = static_cast<std::uint32_t>(codes[e]);
            const std::uint64_t clean =
                CodeFor(White(model, side, colour, e * kSensorDpi / lineDpi), family->wide);
            // c_clean / c_flash: (g_flash + 512) / (g_clean + 512), or
            // v_flash / v_clean for 16-bit values.
            const std::uint64_t num = family->wide ? std::max<std::uint64_t>(held, 1) : held + 512;
            const std::uint64_t den = family->wide ? std::max<std::uint64_t>(clean, 1) : clean + 512;
            // Half the divisor is added to round to nearest. A held code of 54 against a clean 27
            // gives 566 / 539, about 1.05, so level 200 becomes 210.
            const std::uint64_t factor = ((num << kFactorBits) + den / 2) / den;
            // A factor that moves no level of 0-255 by half a step is 1.
            const std::uint64_t off = factor > kUnity ? factor - kUnity : kUnity - factor;
            // The limit is 1/510. One step of a 10-bit code changes the factor by at most 1/512
            // and is dropped, which is why the user copy's offset entries leave a scan untouched.
            if (off * 255 < kHalf) continue;
            factors.emplace_back(x * channels + c,
                                 static_cast<std::uint32_t>(std::min<std::uint64_t>(factor, 0xFFFFFFFF)));
        }
    }
    if (factors.empty()) return page;
    // Factors were gathered colour by colour, while RenderLine needs them in byte order.
    std::sort(factors.begin(), factors.end());
    return std::make_unique<ShadedPage>(std::move(page), std::move(factors));
}

void ShadingRunFinished(VendorContext& context, std::uint8_t operation, std::uint8_t option) {
    const int model = context.profile.modelCode;
    const Sets sets = SetsOfRun(model, operation, option);
    ShadingSensorState& sensor = context.runtime.shadingSensor;
    sensor.lineDpi = sets.dpi600 ? 600 : 300;
    // Freezes the dust as it was during this run, so the rendered shading lines keep showing it
    // when the reference dust changes later. This happens before the early returns, so it holds
    // for models without known gain codes too.
    sensor.measuredDust = sensor.referenceDust;

    const auto family = GainFamilyOf(model);
    const auto area = ShadingFlashAreaOf(model);
    if (!family || !area) return;
    const std::uint8_t part = ShadingSourcePart(context.state);
    std::vector<GainLine> lines;
    // Starts inverted so that the first line sets both ends; the empty check below returns before
    // this range could be used as a size.
    AreaBytes range{area->size, 0};
    for (const GainLine& line : GainLinesOf(model)) {
        if (line.part != part || !sets.Has(line)) continue;
        const AreaBytes bytes = GainLineBytes(model, line);
        range.first = std::min(range.first, bytes.first);
        range.end = std::max(range.end, bytes.end);
        lines.push_back(line);
    }
    if (lines.empty()) return;

    std::vector<std::uint8_t> before(range.end - range.first);
    if (!ReadFlashArea(context.state, model, area->offset + range.first, before)) return;
    // Encoding goes into a copy of the current flash, so bytes between the lines and values
    // sharing words with them survive the write.
    std::vector<std::uint8_t> after = before;
    for (const GainLine& line : lines) {
        std::vector<std::uint32_t> codes(line.length);
        for (std::uint32_t e = 0; e < line.length; ++e) {
            const double white = SensorWhite(model, line.side, line.colour, e * kSensorDpi / line.lineDpi) *
                                 DustFactor(sensor.referenceDust, line.side, family->lead, line.lineDpi, e);
            codes[e] = GainCodeFor(white, family->wide);
        }
        EncodeGainLine(model, line, codes, range.first, after);
    }
    // Only the flash pages whose bytes changed are written.
    const std::uint32_t base = area->offset + range.first;
    const auto unchanged = [&](std::size_t from, std::size_t to) {
        return std::memcmp(after.data() + from, before.data() + from, to - from) == 0;
    };
    std::size_t at = 0;
    while (at < after.size()) {
        // The first step may be short, up to the next page boundary in flash; from there each step
        // starts on a boundary.
        const std::size_t pageEnd = std::min(after.size(), at + kFlashPageSize - (base + at) % kFlashPageSize);
        if (unchanged(at, pageEnd)) {
            at = pageEnd;
            continue;
        }
        std::size_t end = pageEnd;
        // Joins neighbouring changed pages into a single write, ending at the first unchanged
        // page.
        while (end < after.size()) {
            const std::size_t next = std::min(after.size(), end + kFlashPageSize);
            if (unchanged(end, next)) break;
            end = next;
        }
        WriteFlashArea(context.state, model, base + static_cast<std::uint32_t>(at),
                       std::span<const std::uint8_t>(after).subspan(at, end - at));
        at = end;
    }
}

std::uint8_t ShadingResolutionByte(const VendorContext& context) {
    return context.runtime.shadingSensor.lineDpi == 600 ? 1 : 0;
}

// Fills the buffer plane by plane: red, green, blue, then dark level, each a quarter of its size.
// Dust is placed with lead 0 here, so its columns count directly from the first element.
void RenderShadingLines(const VendorContext& context, int side, bool high, std::span<std::uint8_t> out) {
    const ShadingSensorState& sensor = context.runtime.shadingSensor;
    const int model = context.profile.modelCode;
    const std::size_t n = out.size() / 4;
    const std::uint32_t dpi = high ? 600 : 300;
    for (int c = 0; c < 3; ++c) {
        for (std::size_t e = 0; e < n; ++e) {
            const auto entry = static_cast<std::uint32_t>(e);
            const double white = SensorWhite(model, side, c, entry * kSensorDpi / dpi) *
                                 DustFactor(sensor.measuredDust, side, 0, dpi, entry);
            // Brings the 0-1023 white down to a byte: 972 becomes 242.
            out[static_cast<std::size_t>(c) * n + e] =
                static_cast<std::uint8_t>(std::clamp(std::lround(white * 255 / kMaxLevel10), 0L, 255L));
        }
    }
    // Filling to the end also covers the bytes left over when the size is not a multiple of four.
    std::fill(out.begin() + static_cast<std::ptrdiff_t>(3 * n), out.end(), kDarkLevel);
}

}  // namespace emu
