#include "emulator/ShadingFlashContent.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "emulator/ShadingSensor.h"

namespace emu {

namespace {

// ---- the values ------------------------------------------------------------

enum class Kind : std::uint8_t { Gain, Second, Fourth, Table };

// One line of values: a gentle bow across the line (the sensor's edges need
// more gain) plus a little noise, both fixed by the seed. A gain line of the
// families whose codes the sensor reads (`gain` set) holds the clean codes of
// the sensor's white instead (ShadingSensor.h). The user copy of a line is
// the factory line one step higher at every fifth entry: too little to move
// a pixel of a scan (below half a level at 255).
struct Line {
    std::uint32_t seed = 0;
    std::uint32_t length = 1;  // entries of the whole line
    std::uint16_t base = 0;    // level at the centre
    bool table = false;
    bool user = false;
    bool gain = false;
    bool wide = false;         // a gain line of 16-bit values
    GainLine id;               // which gain line, when `gain`
    int model = 0;
};

std::uint64_t Mix(std::uint64_t x) {
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

constexpr std::uint32_t kMaxValue10 = 1023;

std::uint32_t ValueOf(const Line& line, std::uint32_t entry) {
    if (line.table) {
        // A tone curve over each 256 entries, bending upwards from 0 to 255.
        const std::uint32_t x = entry & 0xFF;
        return x * (510 - x) / 255;
    }
    if (line.gain) {
        const std::uint32_t clean = CleanGainCode(line.model, line.id, entry, line.wide);
        const std::uint32_t most = line.wide ? 0xFFFF : kMaxValue10;
        return std::min(clean + (line.user && entry % 5 == 0 ? 1u : 0u), most);
    }
    const std::int64_t t = 2 * std::int64_t{entry} + 1 - line.length;
    const std::int64_t span = line.length;
    const std::int64_t bow = std::int64_t{line.base} * t * t / (5 * span * span);
    const std::int64_t noise = static_cast<std::int64_t>(Mix((std::uint64_t{line.seed} << 32) | entry) % 9) - 4;
    const std::int64_t tweak = line.user && entry % 5 == 0 ? 1 : 0;
    return static_cast<std::uint32_t>(std::clamp<std::int64_t>(line.base + bow + noise + tweak, 0, kMaxValue10));
}

// Seeds differ by model, kind, colour, side and the family's own key (plane,
// resolution, set); not by half, so that the user copy follows the factory's.
Line MakeLine(int model, Kind kind, std::uint32_t key, int colour, int side, std::uint32_t length, bool user) {
    Line line;
    line.seed = static_cast<std::uint32_t>(
        Mix((std::uint64_t(model) << 40) ^ (std::uint64_t(kind) << 32) ^ (std::uint64_t(key) << 8) ^
            (std::uint64_t(colour) << 4) ^ std::uint64_t(side)));
    line.length = length;
    line.table = kind == Kind::Table;
    line.user = user;
    line.model = model;
    line.id.part = user ? 1 : 0;
    line.id.side = static_cast<std::uint8_t>(side);
    line.id.colour = static_cast<std::uint8_t>(colour);
    line.id.length = length;
    const auto variant = static_cast<std::uint16_t>(6 * (key % 4));
    switch (kind) {
    case Kind::Gain:
        line.base = static_cast<std::uint16_t>(440 + 30 * colour + 12 * side + variant);
        break;
    case Kind::Second:
        line.base = static_cast<std::uint16_t>(180 + 20 * colour + 8 * side + variant);
        break;
    case Kind::Fourth:
        line.base = static_cast<std::uint16_t>(300 + 10 * side + variant);
        break;
    case Kind::Table:
        break;
    }
    return line;
}

// The line as a gain line the sensor reads.
Line AsGain(Line line, std::uint16_t lineDpi, bool grey, std::uint32_t group) {
    line.gain = true;
    const auto family = GainFamilyOf(line.model);
    line.wide = family && family->wide;
    line.id.lineDpi = lineDpi;
    line.id.grey = grey;
    line.id.group = static_cast<std::uint8_t>(group);
    return line;
}

constexpr std::uint16_t kDpi300 = 300;
constexpr std::uint16_t kDpi600 = 600;

// ---- the encodings -----------------------------------------------------------

enum class Encoding : std::uint8_t {
    Byte,        // one value per byte (tables)
    Le16,        // one value per 16-bit little-endian word
    Be16,        // one value per 16-bit big-endian word
    Thirds10,    // 32-bit little-endian words: word j holds values j, w + j and 2w + j in 10 bits each
    Rgb10,       // 32-bit little-endian words: red, green and blue of one pixel in 10 bits each
    Spread10Be,  // 32-bit big-endian words: 24 values per group of 8 words, spread over the line
};

std::uint32_t WordBytes(Encoding encoding) {
    switch (encoding) {
    case Encoding::Byte:
        return 1;
    case Encoding::Le16:
    case Encoding::Be16:
        return 2;
    default:
        return 4;
    }
}

bool BigEndian(Encoding encoding) { return encoding == Encoding::Be16 || encoding == Encoding::Spread10Be; }

// One field of an area: `words` words from `offset`, whose first value is
// entry `first` of its line (Rgb10 has a line per colour).
struct Field {
    std::uint32_t offset = 0;
    std::uint32_t words = 0;
    std::uint32_t first = 0;
    Encoding encoding = Encoding::Byte;
    std::array<Line, 3> lines{};
};

std::uint32_t WordOf(const Field& f, std::uint32_t k) {
    switch (f.encoding) {
    case Encoding::Byte:
    case Encoding::Le16:
    case Encoding::Be16:
        return ValueOf(f.lines[0], f.first + k);
    case Encoding::Thirds10:
        return ValueOf(f.lines[0], f.first + k) | ValueOf(f.lines[0], f.first + f.words + k) << 10 |
               ValueOf(f.lines[0], f.first + 2 * f.words + k) << 20;
    case Encoding::Rgb10:
        return ValueOf(f.lines[0], f.first + k) | ValueOf(f.lines[1], f.first + k) << 10 |
               ValueOf(f.lines[2], f.first + k) << 20;
    case Encoding::Spread10Be: {
        // Slot s of group i is pixel i + 312 (s div 4) + 1872 (s mod 4).
        const std::uint32_t group = k / 8;
        std::uint32_t word = 0;
        for (std::uint32_t m = 0; m < 3; ++m) {
            const std::uint32_t slot = 3 * (k % 8) + m;
            word |= ValueOf(f.lines[0], group + 312 * (slot / 4) + 1872 * (slot % 4)) << (10 * m);
        }
        return word;
    }
    }
    return 0;
}

struct Patch {
    std::uint32_t offset = 0;
    std::vector<std::uint8_t> bytes;
};

// An area: its fields in the order a writer stores them (where fields
// share bytes, the later one stands), then the patches.
struct Layout {
    std::vector<Field> fields;
    std::vector<Patch> patches;

    void Add(std::uint32_t offset, std::uint32_t words, Encoding encoding, const Line& line, std::uint32_t first = 0) {
        fields.push_back({offset, words, first, encoding, {line, line, line}});
    }
    void AddTable(int model, std::uint32_t offset, std::uint32_t bytes, std::uint32_t key) {
        Add(offset, bytes, Encoding::Byte, MakeLine(model, Kind::Table, key, 0, 0, bytes, false));
    }
};

// ---- the families --------------------------------------------------------------

enum class Family : std::uint8_t { Default, Code40, Code45, Code42, Code47, Code54, Code55, Code57, Code62, Code84 };

Family FamilyOf(int model) {
    if (model == 40 || model == 41) return Family::Code40;
    if (model == 45 || model == 46) return Family::Code45;
    if (model == 42 || model == 43) return Family::Code42;
    if (model >= 47 && model <= 53) return Family::Code47;
    if (model == 54) return Family::Code54;
    if (model == 55 || model == 56) return Family::Code55;
    if (model >= 57 && model <= 61) return Family::Code57;
    if (model >= 62 && model <= 83) return Family::Code62;
    if (model == 84 || model == 85) return Family::Code84;
    return Family::Default;
}

constexpr std::uint32_t kPlane = 0x10000;
constexpr int kLastModelCode = 85;

// The version byte both halves of the default family carry at half offset
// 0xFF01, and the version words of codes 40 and 41 (300 and 600 dpi); from
// version 7 on those tables begin with a parameter block.
constexpr std::uint8_t kDefaultVersion = 5;
constexpr std::uint16_t kParamVersion300 = 8;
constexpr std::uint16_t kParamVersion600 = 9;

// Codes 1-39 and 44, packed encoding (37-39): per half, the pixels' red,
// green and blue in one word, runs and tables at fixed half offsets.
void BuildDefaultPacked(int model, Layout& layout) {
    constexpr std::uint32_t kLine = 6144;
    for (std::uint32_t half = 0; half < 2; ++half) {
        const bool user = half == 1;
        const std::uint32_t at = half * 0x20000;
        auto rgb = [&](std::uint32_t offset, std::uint32_t words, std::uint32_t first, Kind kind, int side) {
            Field f{at + offset, words, first, Encoding::Rgb10, {}};
            for (int c = 0; c < 3; ++c) {
                f.lines[c] = MakeLine(model, kind, 0, c, side, kLine, user);
                if (kind == Kind::Gain) f.lines[c] = AsGain(f.lines[c], kDpi600, false, 0);
            }
            layout.fields.push_back(f);
        };
        rgb(0x00000, 4096, 2048, Kind::Second, 0);
        rgb(0x04000, 2048, 4096, Kind::Gain, 0);
        rgb(0x06000, 2048, 0, Kind::Second, 0);
        rgb(0x08000, 4096, 0, Kind::Gain, 0);
        layout.AddTable(model, at + 0x0C000, 0x4000, 0);
        rgb(0x10000, 6144, 0, Kind::Gain, 1);
        rgb(0x16000, 6144, 0, Kind::Second, 1);
        layout.AddTable(model, at + 0x1C000, 0x4000, 1);
        layout.patches.push_back({at + 0xFF01, {kDefaultVersion}});
    }
}

// Codes 1-39 and 44, word encoding: four planes (factory front, back, user
// front, back) of six spread runs of 7488 values and a table.
void BuildDefaultWords(int model, Layout& layout) {
    constexpr std::uint32_t kLine = 7488;
    constexpr std::uint32_t kRunWords = 2496;
    for (std::uint32_t plane = 0; plane < 4; ++plane) {
        const bool user = plane >= 2;
        const int side = static_cast<int>(plane % 2);
        const std::uint32_t at = plane * kPlane;
        for (int c = 0; c < 3; ++c)
            layout.Add(at + 0x2800 * c, kRunWords, Encoding::Spread10Be,
                       MakeLine(model, Kind::Second, 0, c, side, kLine, user));
        for (int c = 0; c < 3; ++c)
            layout.Add(at + 0x7800 + 0x2800 * c, kRunWords, Encoding::Spread10Be,
                       AsGain(MakeLine(model, Kind::Gain, 0, c, side, kLine, user), kDpi600, false, 0));
        layout.AddTable(model, at + 0xF000, 0x1000, static_cast<std::uint32_t>(side));
    }
    layout.patches.push_back({0x0FF01, {kDefaultVersion}});
    layout.patches.push_back({0x2FF01, {kDefaultVersion}});
}

// The 92-byte parameter block at the start of a code 40/41 table: 46
// big-endian words, word 0 the version, 37-39 the red, green and blue levels.
std::vector<std::uint8_t> ParamBlock(std::uint16_t version) {
    static constexpr int kDecoded[] = {1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, 16, 17, 18, 20, 21, 24,
                                       28, 29, 30, 36, 40, 41, 42, 43, 44, 45};
    std::array<std::uint16_t, 46> words{};
    words[0] = version;
    for (int w : kDecoded) words[static_cast<std::size_t>(w)] = static_cast<std::uint16_t>(0x40 + 4 * w);
    words[37] = 200;
    words[38] = 208;
    words[39] = 192;
    std::vector<std::uint8_t> bytes;
    for (std::uint16_t w : words) {
        bytes.push_back(static_cast<std::uint8_t>(w >> 8));
        bytes.push_back(static_cast<std::uint8_t>(w));
    }
    return bytes;
}

// Codes 40, 41: planes factory 300, factory 600, user 300, user 600, each
// with both sides' red, green, blue and fourth runs and two tables.
void BuildCode40(int model, Layout& layout) {
    for (std::uint32_t plane = 0; plane < 4; ++plane) {
        const bool user = plane >= 2;
        const std::uint32_t res = plane % 2;
        const std::uint32_t words = res == 0 ? 864 : 1728;
        const std::uint32_t at = plane * kPlane;
        for (int side = 0; side < 2; ++side)
            for (int c = 0; c < 4; ++c) {
                Line line = MakeLine(model, c < 3 ? Kind::Gain : Kind::Fourth, res, c, side, 3 * words, user);
                if (c < 3) line = AsGain(line, res == 0 ? kDpi300 : kDpi600, false, 0);
                layout.Add(at + 0x7000 * side + 0x1C00 * c, words, Encoding::Thirds10, line);
            }
        for (std::uint32_t side = 0; side < 2; ++side) {
            const std::uint32_t table = at + 0xF400 + 0x200 * side;
            layout.AddTable(model, table, 0x200, res * 2 + side);
            layout.patches.push_back({table, ParamBlock(res == 0 ? kParamVersion300 : kParamVersion600)});
        }
    }
}

// Codes 45, 46: sixteen pieces of one side each; every colour as two runs
// that make up one line.
void BuildCode45(int model, Layout& layout) {
    static constexpr std::uint32_t kPieces[8] = {0x00000, 0x08000, 0x10000, 0x20000,
                                                 0x30000, 0x38000, 0x40000, 0x50000};
    for (std::uint32_t half = 0; half < 2; ++half) {
        for (std::uint32_t piece = 0; piece < 8; ++piece) {
            const bool user = half == 1;
            const std::uint32_t res = (piece / 2) % 2;
            const std::uint32_t extra = piece / 4;
            const int side = static_cast<int>(piece % 2);
            const std::uint32_t at = half * 0x60000 + kPieces[piece];
            const std::uint32_t runWords = res == 0 ? 648 : 1296;
            const std::uint32_t colourStep = res == 0 ? 0x1800 : 0x3000;
            const std::uint32_t key = extra * 2 + res;
            for (int c = 0; c < 4; ++c) {
                Line line = MakeLine(model, c < 3 ? Kind::Gain : Kind::Fourth, key, c, side, 6 * runWords, user);
                if (c < 3) line = AsGain(line, res == 0 ? kDpi300 : kDpi600, false, extra);
                const std::uint32_t run = at + colourStep * static_cast<std::uint32_t>(c);
                layout.Add(run, runWords, Encoding::Thirds10, line);
                layout.Add(run + 4 * runWords, runWords, Encoding::Thirds10, line, 3 * runWords);
            }
            layout.AddTable(model, at + (res == 0 ? 0x7000 : 0xF000), 0x200,
                            key * 2 + static_cast<std::uint32_t>(side));
        }
    }
}

// Codes 42, 43 and 47-53: planes of 600-dpi colour, 300-dpi colour and
// (42, 43) 600-dpi grey, front and back, per half; 16-bit words.
void BuildCode42(int model, bool grey, Layout& layout) {
    enum PlaneKind { Colour600, Colour300, Grey600 };
    std::vector<PlaneKind> kinds = {Colour600, Colour600, Colour300, Colour300};
    if (grey) kinds.insert(kinds.end(), {Grey600, Grey600});
    const auto perHalf = static_cast<std::uint32_t>(kinds.size());
    for (std::uint32_t plane = 0; plane < 2 * perHalf; ++plane) {
        const bool user = plane >= perHalf;
        const PlaneKind kind = kinds[plane % perHalf];
        const int side = static_cast<int>(plane % 2);
        const std::uint32_t at = plane * kPlane;
        const auto key = static_cast<std::uint32_t>(kind);
        switch (kind) {
        case Colour600:
        case Colour300: {
            const std::uint32_t values = kind == Colour600 ? 5184 : 2592;
            const std::uint32_t step = kind == Colour600 ? 0x2980 : 0x14C0;
            for (int c = 0; c < 4; ++c) {
                Line line = MakeLine(model, c < 3 ? Kind::Gain : Kind::Fourth, key, c, side, values, user);
                if (c < 3) line = AsGain(line, kind == Colour600 ? kDpi600 : kDpi300, false, 0);
                layout.Add(at + step * static_cast<std::uint32_t>(c), values, Encoding::Le16, line);
            }
            layout.AddTable(model, at + (kind == Colour600 ? 0xA600 : 0x5300), 0x100, key * 2 + plane % 2);
            break;
        }
        case Grey600:
            layout.Add(at, 5184, Encoding::Le16,
                       AsGain(MakeLine(model, Kind::Gain, key, 1, side, 5184, user), kDpi600, true, 0));
            layout.Add(at + 0x2980, 5184, Encoding::Le16, MakeLine(model, Kind::Fourth, key, 3, side, 5184, user));
            layout.AddTable(model, at + 0x5300, 0x100, key * 2 + plane % 2);
            break;
        }
    }
}

// Code 54: short and long slots of two packed runs each, and tables, in
// five planes; the layout names no halves: sets 2 and 4 are the copies of
// sets 1 and 3.
void BuildCode54(int model, Layout& layout) {
    struct Item {
        std::uint32_t offset;
        std::uint8_t set;     // 1-4; 0: the end of the list
        std::uint8_t member;  // 1-10 slots, 11-12 tables
    };
    static constexpr Item kItems[] = {
        {0x00000, 1, 1},  {0x01000, 1, 2},  {0x02000, 1, 3},  {0x03000, 2, 1},  {0x04000, 2, 2},
        {0x05000, 2, 3},  {0x06000, 1, 4},  {0x07000, 1, 5},  {0x08000, 1, 6},  {0x09000, 2, 4},
        {0x0A000, 2, 5},  {0x0B000, 2, 6},  {0x0F000, 1, 11}, {0x0F100, 2, 11}, {0x0F200, 1, 12},
        {0x0F300, 2, 12}, {0x10000, 1, 7},  {0x11000, 1, 8},  {0x12000, 1, 9},  {0x13000, 2, 7},
        {0x14000, 2, 8},  {0x15000, 2, 9},  {0x16000, 1, 10}, {0x17000, 2, 10}, {0x20000, 3, 1},
        {0x22000, 3, 2},  {0x24000, 3, 3},  {0x26000, 4, 1},  {0x28000, 4, 2},  {0x2A000, 4, 3},
        {0x2F000, 3, 11}, {0x2F100, 4, 11}, {0x30000, 3, 4},  {0x32000, 3, 5},  {0x34000, 3, 6},
        {0x36000, 4, 4},  {0x38000, 4, 5},  {0x3A000, 4, 6},  {0x3F000, 3, 12}, {0x3F100, 4, 12},
        {0x40000, 3, 7},  {0x42000, 3, 8},  {0x44000, 3, 9},  {0x46000, 4, 7},  {0x48000, 4, 8},
        {0x4A000, 4, 9},  {0x4C000, 3, 10}, {0x4E000, 4, 10},
    };
    for (const Item& item : kItems) {
        const bool longSlot = item.set >= 3;
        const bool user = item.set % 2 == 0;
        const std::uint32_t key = longSlot ? 1u : 0u;
        if (item.member > 10) {
            layout.AddTable(model, item.offset, 0x100, key * 2 + item.member - 11u);
            continue;
        }
        const int member = item.member - 1;
        const std::uint32_t runWords = longSlot ? 864 : 432;
        const Line line = MakeLine(model, item.member == 10 ? Kind::Fourth : Kind::Gain, key, member % 3, member / 3,
                                   6 * runWords, user);
        layout.Add(item.offset, runWords, Encoding::Thirds10, line);
        layout.Add(item.offset + 4 * runWords, runWords, Encoding::Thirds10, line, 3 * runWords);
    }
}

// Codes 55, 56: ten planes alike, three big-endian runs of 7488 values and
// two tables each; planes 5-9 are the copies of planes 0-4.
void BuildCode55(int model, Layout& layout) {
    for (std::uint32_t plane = 0; plane < 10; ++plane) {
        const bool user = plane >= 5;
        const std::uint32_t key = plane % 5;
        const std::uint32_t at = plane * kPlane;
        for (int c = 0; c < 3; ++c)
            layout.Add(at + 0x4000 * static_cast<std::uint32_t>(c), 7488, Encoding::Be16,
                       MakeLine(model, Kind::Gain, key, c, static_cast<int>(key % 2), 7488, user));
        layout.AddTable(model, at + 0xF000, 0x100, key * 2);
        layout.AddTable(model, at + 0xF100, 0x100, key * 2 + 1);
    }
}

// Codes 57-61: two halves of a region A (runs 0x1D00 apart, each reaching
// into the next) and a region B; big-endian runs of 7344 values.
void BuildCode57(int model, Layout& layout) {
    constexpr std::uint32_t kValues = 7344;
    for (std::uint32_t half = 0; half < 2; ++half) {
        const bool user = half == 1;
        const std::uint32_t a = half * 0xC0000;
        for (std::uint32_t g = 0; g < 3; ++g)
            for (std::uint32_t r = 0; r < 8; ++r)
                layout.Add(a + g * kPlane + r * 0x1D00, kValues, Encoding::Be16,
                           MakeLine(model, Kind::Gain, g, static_cast<int>(r % 3), static_cast<int>(r / 3), kValues,
                                    user));
        for (std::uint32_t t = 0; t < 4; ++t) layout.AddTable(model, a + 0x2F000 + 0x100 * t, 0x100, t);
        const std::uint32_t b = a + 0x40000;
        for (std::uint32_t g = 0; g < 6; ++g)
            for (std::uint32_t r = 0; r < 4; ++r)
                layout.Add(b + g * kPlane + r * 0x3A00, kValues, Encoding::Be16,
                           MakeLine(model, Kind::Gain, 3 + g, static_cast<int>(r % 3), static_cast<int>(r / 3), kValues,
                                    user));
        for (std::uint32_t t = 0; t < 4; ++t) layout.AddTable(model, b + 0x5F000 + 0x100 * t, 0x100, 4 + t);
    }
}

// Codes 62-85: factory part (300-dpi plane, 600-dpi plane) and user part
// alike; items in item order, big-endian runs.
void BuildCode62(int model, bool second, Layout& layout) {
    const std::uint32_t planes[4] = {0, second ? 0x30000u : 0x40000u, second ? 0x90000u : 0xC0000u,
                                     second ? 0xC0000u : 0x100000u};
    const std::uint32_t run300 = second ? 3672 : 2592;
    const std::uint32_t run600 = second ? 7344 : 5184;
    const std::uint32_t tables600 = !second && (model == 71 || model == 74) ? 0xFC00 : 0x1FC00;
    for (std::uint32_t part = 0; part < 2; ++part) {
        const bool user = part == 1;
        auto group = [&](std::uint32_t at, const std::uint32_t (&offsets)[6], std::uint32_t values, std::uint32_t key) {
            // Keys 0-2 are the 300-dpi groups, 5-7 the 600-dpi ones.
            for (int k = 0; k < 6; ++k)
                layout.Add(at + offsets[k], values, Encoding::Be16,
                           AsGain(MakeLine(model, Kind::Gain, key, k % 3, k / 3, values, user),
                                  key >= 5 ? kDpi600 : kDpi300, false, key % 5));
        };
        auto further = [&](std::uint32_t at, const std::uint32_t (&offsets)[6], std::uint32_t values,
                           std::uint32_t key) {
            for (int k = 0; k < 6; ++k) {
                const std::uint32_t n = k % 3 == 2 ? 12 : values;
                layout.Add(at + offsets[k], n, Encoding::Be16,
                           MakeLine(model, Kind::Fourth, key, k % 3, k / 3, n, user));
            }
        };
        const std::uint32_t p300 = planes[2 * part];
        static constexpr std::uint32_t kGroup1[6] = {0x0000, 0x1500, 0x2A00, 0x3F00, 0x5400, 0x6900};
        static constexpr std::uint32_t kGroup2[6] = {0x7E00, 0x9300, 0xA800, 0xBD00, 0xD200, 0xE700};
        static constexpr std::uint32_t kGroup3[6] = {0x10000, 0x11500, 0x12A00, 0x13F00, 0x15400, 0x16900};
        static constexpr std::uint32_t kFurther300[6] = {0x1F000, 0x1F100, 0x1F200, 0x1F300, 0x1F400, 0x1F500};
        group(p300, kGroup1, run300, 0);
        group(p300, kGroup2, run300, 1);
        for (std::uint32_t t = 0; t < 4; ++t) layout.AddTable(model, p300 + 0xFC00 + 0x100 * t, 0x100, t);
        group(p300, kGroup3, run300, 2);
        further(p300, kFurther300, 100, 3);
        layout.AddTable(model, p300 + 0x2FF00, 0x100, 4);

        const std::uint32_t p600 = planes[2 * part + 1];
        static constexpr std::uint32_t kGroup600a[6] = {0x0000, 0x2A00, 0x5400, 0x7E00, 0xA800, 0xD200};
        static constexpr std::uint32_t kGroup600b[6] = {0x10000, 0x12A00, 0x15400, 0x17E00, 0x1A800, 0x1D200};
        static constexpr std::uint32_t kGroup600c[6] = {0x20000, 0x22A00, 0x25400, 0x30000, 0x32A00, 0x35400};
        static constexpr std::uint32_t kFurther600[6] = {0x3F000, 0x3F200, 0x3F400, 0x3F500, 0x3F700, 0x3F900};
        group(p600, kGroup600a, run600, 5);
        group(p600, kGroup600b, run600, 6);
        for (std::uint32_t t = 0; t < 4; ++t) layout.AddTable(model, p600 + tables600 + 0x100 * t, 0x100, 5 + t);
        group(p600, kGroup600c, run600, 7);
        further(p600, kFurther600, 200, 8);
        layout.AddTable(model, p600 + 0x4FF00, 0x100, 9);
    }
}

Layout BuildLayoutOf(int model) {
    Layout layout;
    switch (FamilyOf(model)) {
    case Family::Default:
        if (model >= 37 && model <= 39)
            BuildDefaultPacked(model, layout);
        else
            BuildDefaultWords(model, layout);
        break;
    case Family::Code40:
        BuildCode40(model, layout);
        break;
    case Family::Code45:
        BuildCode45(model, layout);
        break;
    case Family::Code42:
        BuildCode42(model, true, layout);
        break;
    case Family::Code47:
        BuildCode42(model, false, layout);
        break;
    case Family::Code54:
        BuildCode54(model, layout);
        break;
    case Family::Code55:
        BuildCode55(model, layout);
        break;
    case Family::Code57:
        BuildCode57(model, layout);
        break;
    case Family::Code62:
        BuildCode62(model, false, layout);
        break;
    case Family::Code84:
        BuildCode62(model, true, layout);
        break;
    }
    return layout;
}

// The layouts never change: built once for every model code.
const Layout& BuildLayout(int model) {
    static const std::vector<Layout> layouts = [] {
        std::vector<Layout> built;
        for (int code = 0; code <= kLastModelCode; ++code) built.push_back(BuildLayoutOf(code));
        return built;
    }();
    return layouts[static_cast<std::size_t>(std::clamp(model, 0, kLastModelCode))];
}

// Writes the bytes of [from, from + out.size()) of the area (offsets within
// the area) that `layout` covers.
void Render(const Layout& layout, std::uint32_t from, std::span<std::uint8_t> out) {
    const std::uint64_t to = std::uint64_t{from} + out.size();
    for (const Field& f : layout.fields) {
        const std::uint32_t size = WordBytes(f.encoding);
        const std::uint64_t end = f.offset + std::uint64_t{f.words} * size;
        if (end <= from || f.offset >= to) continue;
        const std::uint32_t firstWord = f.offset >= from ? 0 : (from - f.offset) / size;
        const auto lastWord = static_cast<std::uint32_t>((std::min(end, to) - f.offset + size - 1) / size);
        for (std::uint32_t k = firstWord; k < lastWord; ++k) {
            const std::uint32_t word = WordOf(f, k);
            for (std::uint32_t b = 0; b < size; ++b) {
                const std::uint64_t at = f.offset + std::uint64_t{k} * size + b;
                if (at < from || at >= to) continue;
                const std::uint32_t shift = 8 * (BigEndian(f.encoding) ? size - 1 - b : b);
                out[static_cast<std::size_t>(at - from)] = static_cast<std::uint8_t>(word >> shift);
            }
        }
    }
    for (const Patch& p : layout.patches) {
        for (std::size_t i = 0; i < p.bytes.size(); ++i) {
            const std::uint64_t at = p.offset + std::uint64_t{i};
            if (at >= from && at < to) out[static_cast<std::size_t>(at - from)] = p.bytes[i];
        }
    }
}

// ---- the gain lines ---------------------------------------------------------

// One value of word k of a field: which of the field's lines, which entry
// of it, and its lowest bit in the word.
struct Slot {
    std::uint32_t line = 0;
    std::uint32_t entry = 0;
    std::uint32_t shift = 0;
};

// The values of word k, as WordOf packs them.
template <class Visit>
void ForEachSlot(const Field& f, std::uint32_t k, Visit&& visit) {
    switch (f.encoding) {
    case Encoding::Byte:
    case Encoding::Le16:
    case Encoding::Be16:
        visit(Slot{0, f.first + k, 0});
        return;
    case Encoding::Thirds10:
        for (std::uint32_t m = 0; m < 3; ++m) visit(Slot{0, f.first + m * f.words + k, 10 * m});
        return;
    case Encoding::Rgb10:
        for (std::uint32_t m = 0; m < 3; ++m) visit(Slot{m, f.first + k, 10 * m});
        return;
    case Encoding::Spread10Be:
        for (std::uint32_t m = 0; m < 3; ++m) {
            const std::uint32_t slot = 3 * (k % 8) + m;
            visit(Slot{0, k / 8 + 312 * (slot / 4) + 1872 * (slot % 4), 10 * m});
        }
        return;
    }
}

std::uint32_t ValueMask(Encoding encoding) {
    switch (encoding) {
    case Encoding::Byte:
        return 0xFF;
    case Encoding::Le16:
    case Encoding::Be16:
        return 0xFFFF;
    default:
        return kMaxValue10;
    }
}

// The lines a field holds: three for Rgb10, one for the others.
std::uint32_t LinesIn(const Field& f) { return f.encoding == Encoding::Rgb10 ? 3 : 1; }

bool HoldsLine(const Field& f, const GainLine& line) {
    for (std::uint32_t l = 0; l < LinesIn(f); ++l)
        if (f.lines[l].gain && f.lines[l].id.SameLine(line)) return true;
    return false;
}

std::uint64_t FieldEnd(const Field& f) { return f.offset + std::uint64_t{f.words} * WordBytes(f.encoding); }

// The byte ranges of later fields and of the patches that lie over field
// `index`: the writer stores them after it, so they stand there.
std::vector<std::pair<std::uint64_t, std::uint64_t>> Shadows(const Layout& layout, std::size_t index) {
    const Field& f = layout.fields[index];
    std::vector<std::pair<std::uint64_t, std::uint64_t>> over;
    auto note = [&](std::uint64_t begin, std::uint64_t end) {
        if (begin < FieldEnd(f) && end > f.offset) over.emplace_back(begin, end);
    };
    for (std::size_t j = index + 1; j < layout.fields.size(); ++j)
        note(layout.fields[j].offset, FieldEnd(layout.fields[j]));
    for (const Patch& p : layout.patches) note(p.offset, p.offset + std::uint64_t{p.bytes.size()});
    return over;
}

bool Shadowed(const std::vector<std::pair<std::uint64_t, std::uint64_t>>& over, std::uint64_t begin,
              std::uint64_t end) {
    return std::any_of(over.begin(), over.end(), [&](const auto& r) { return r.first < end && r.second > begin; });
}

// Calls visit(field, word k, word's area offset) for every word of the
// line's fields that no later field covers.
template <class Visit>
void ForEachLineWord(const Layout& layout, const GainLine& line, Visit&& visit) {
    for (std::size_t i = 0; i < layout.fields.size(); ++i) {
        const Field& f = layout.fields[i];
        if (!HoldsLine(f, line)) continue;
        const auto over = Shadows(layout, i);
        const std::uint32_t size = WordBytes(f.encoding);
        for (std::uint32_t k = 0; k < f.words; ++k) {
            const std::uint64_t at = f.offset + std::uint64_t{k} * size;
            if (!over.empty() && Shadowed(over, at, at + size)) continue;
            visit(f, k, at);
        }
    }
}

}  // namespace

std::optional<ShadingFlashArea> ShadingFlashAreaOf(int model) {
    if (model < 1 || model > 85) return std::nullopt;
    switch (FamilyOf(model)) {
    case Family::Default:
        if (model == 13 || (model >= 17 && model <= 23) || model == 28 || model == 29) return {{0x180000, 0x40000}};
        return {{0xC0000, 0x40000}};
    case Family::Code40:
        return {{0x1B0000, 0x40000}};
    case Family::Code45:
        return {{0x330000, 0xC0000}};
    case Family::Code42:
        return {{0x740000, 0xC0000}};
    case Family::Code47:
        return {{0x300000, 0x80000}};
    case Family::Code54:
        return {{0x3A0000, 0x50000}};
    case Family::Code55:
        return {{0x350000, 0xA0000}};
    case Family::Code57:
        // The program names it 0x80820000: the flash seen through the
        // processor's upper window (FlashArea.h).
        return {{0x820000, 0x180000}};
    case Family::Code62:
        return {{kReportedShadingArea, 0x180000}};
    case Family::Code84:
        return {{kReportedShadingArea, 0x120000}};
    }
    return std::nullopt;
}

void NewScannerFlashContent(int model, std::uint32_t offset, std::span<std::uint8_t> out) {
    std::memset(out.data(), 0xFF, out.size());
    const auto area = ShadingFlashAreaOf(model);
    if (!area) return;
    const std::uint64_t end = std::uint64_t{offset} + out.size();
    const std::uint64_t areaEnd = std::uint64_t{area->offset} + area->size;
    if (end <= area->offset || offset >= areaEnd) return;
    const std::uint32_t from = std::max(offset, area->offset);
    const auto to = static_cast<std::uint32_t>(std::min(end, areaEnd));
    Render(BuildLayout(model), from - area->offset, out.subspan(from - offset, to - from));
}

}  // namespace emu

namespace emu {

std::optional<GainFamily> GainFamilyOf(int model) {
    if (model < 1 || model > 85) return std::nullopt;
    switch (FamilyOf(model)) {
    case Family::Default:
        return GainFamily{24, false};
    case Family::Code40:
    case Family::Code45:
    case Family::Code62:
    case Family::Code84:
        return GainFamily{0, false};
    case Family::Code42:
    case Family::Code47:
        return GainFamily{0, true};
    default:
        return std::nullopt;
    }
}

std::vector<GainLine> GainLinesOf(int model) {
    std::vector<GainLine> lines;
    if (!GainFamilyOf(model)) return lines;
    for (const Field& f : BuildLayout(model).fields) {
        for (std::uint32_t l = 0; l < LinesIn(f); ++l) {
            const Line& line = f.lines[l];
            if (!line.gain) continue;
            const bool known = std::any_of(lines.begin(), lines.end(),
                                           [&](const GainLine& g) { return g.SameLine(line.id); });
            if (!known) lines.push_back(line.id);
        }
    }
    return lines;
}

AreaBytes GainLineBytes(int model, const GainLine& line) {
    AreaBytes range{0xFFFFFFFFu, 0};
    for (const Field& f : BuildLayout(model).fields) {
        if (!HoldsLine(f, line)) continue;
        range.first = std::min(range.first, f.offset);
        range.end = std::max(range.end, static_cast<std::uint32_t>(FieldEnd(f)));
    }
    if (range.end == 0) range.first = 0;
    return range;
}

std::vector<std::int32_t> DecodeGainLine(int model, const GainLine& line, std::uint32_t from,
                                         std::span<const std::uint8_t> bytes) {
    std::vector<std::int32_t> values(line.length, -1);
    const std::uint64_t to = std::uint64_t{from} + bytes.size();
    ForEachLineWord(BuildLayout(model), line, [&](const Field& f, std::uint32_t k, std::uint64_t at) {
        const std::uint32_t size = WordBytes(f.encoding);
        if (at < from || at + size > to) return;
        std::uint32_t word = 0;
        for (std::uint32_t b = 0; b < size; ++b) {
            const std::uint32_t shift = 8 * (BigEndian(f.encoding) ? size - 1 - b : b);
            word |= std::uint32_t{bytes[static_cast<std::size_t>(at - from + b)]} << shift;
        }
        ForEachSlot(f, k, [&](const Slot& slot) {
            if (slot.entry >= line.length || !f.lines[slot.line].gain || !f.lines[slot.line].id.SameLine(line))
                return;
            values[slot.entry] = static_cast<std::int32_t>((word >> slot.shift) & ValueMask(f.encoding));
        });
    });
    return values;
}

void EncodeGainLine(int model, const GainLine& line, std::span<const std::uint32_t> values, std::uint32_t from,
                    std::span<std::uint8_t> bytes) {
    const std::uint64_t to = std::uint64_t{from} + bytes.size();
    ForEachLineWord(BuildLayout(model), line, [&](const Field& f, std::uint32_t k, std::uint64_t at) {
        const std::uint32_t size = WordBytes(f.encoding);
        if (at < from || at + size > to) return;
        std::uint8_t* p = bytes.data() + (at - from);
        auto shiftOf = [&](std::uint32_t b) { return 8 * (BigEndian(f.encoding) ? size - 1 - b : b); };
        std::uint32_t word = 0;
        for (std::uint32_t b = 0; b < size; ++b) word |= std::uint32_t{p[b]} << shiftOf(b);
        ForEachSlot(f, k, [&](const Slot& slot) {
            if (slot.entry >= values.size() || !f.lines[slot.line].gain || !f.lines[slot.line].id.SameLine(line))
                return;
            const std::uint32_t mask = ValueMask(f.encoding);
            word = (word & ~(mask << slot.shift)) | (std::min(values[slot.entry], mask) << slot.shift);
        });
        for (std::uint32_t b = 0; b < size; ++b) p[b] = static_cast<std::uint8_t>(word >> shiftOf(b));
    });
}

}  // namespace emu
