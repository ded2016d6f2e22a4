#pragma once
// What the sweep's scanners hold before a button is pressed: the settings a
// dialog reads and writes back, each field inside its model's own limits
// and away from what a new scanner holds, so that a default, a zero or a
// byte of another field written over it shows. The limits are the ones the
// dialogs' input checks and the pages' value lists give per model; a reply
// one step outside them is a bad reply that nothing may be written from.
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace fault_sweep_test {

// A field of a page's reply: `width` bytes big-endian at `at`, inside
// [lo, hi], or, with `list`, one of those values. A signed byte's lower
// limit may lie below zero; its upper never does.
struct SeedField {
    const char* name;
    std::size_t at;
    std::size_t width;
    int lo;
    unsigned hi;
    std::vector<unsigned> list;  // a code: only these values
};

// The block a model's scanner holds, the page a dialog reads it by
// (operation code, CDB byte 2) and the fields it writes back.
struct SeedBlock {
    const char* block;
    std::vector<std::pair<int, int>> models;  // code ranges, both ends in
    std::uint8_t readOpcode;
    std::uint8_t readCode;
    std::vector<std::uint8_t> bytes;
    std::vector<SeedField> fields;

    bool For(int code) const {
        for (const auto& [first, last] : models)
            if (code >= first && code <= last) return true;
        return false;
    }
};

using Ranges = std::vector<std::pair<int, int>>;
inline const Ranges kEveryModel = {{1, 85}};
// The models whose buzzer has a volume (on: 2 low, 3 middle, 4 high).
inline const Ranges kBuzzerVolume = {{57, 61}, {75, 78}, {84, 85}};
// The other models of the buzzer dialog (1 on, 0 off).
inline const Ranges kBuzzerOnOff = {{13, 13}, {17, 23}, {28, 29}, {45, 46}, {55, 56}};
// The models of the paper-mode dialog: their buzzer byte is 0 on, 1 off.
inline const Ranges kPaperMode = {{1, 12}, {14, 16}, {24, 27}, {30, 44}, {47, 54}, {62, 74}, {79, 83}};
// Feed speed limits: in PPS (500-1750 and 300-800), or in percent (10-100).
inline const Ranges kSpeedPps300 = {{12, 12}, {14, 14}, {16, 16}, {25, 27}, {32, 32}};
inline const Ranges kSpeedPercent = {{13, 13}, {17, 23}, {28, 29}, {45, 46}, {54, 66}, {84, 85}};
inline const Ranges kSpeedPps500 = {{1, 11}, {15, 15}, {24, 24}, {30, 31}, {33, 44}, {47, 53}, {67, 83}};
// Sleep minutes: 1-60; 15-60 on 37-39; up to 240 on 42, 43 and the
// families 47-83 (with the 72-hour power-off), 120 on 84 and 85.
inline const Ranges kSleep60 = {{1, 36}, {40, 41}, {44, 46}};
inline const Ranges kSleep15To60 = {{37, 39}};
inline const Ranges kSleep240 = {{42, 43}, {47, 83}};
inline const Ranges kSleep120 = {{84, 85}};
// Power-off minutes: 0 (off) to 60, or to 72 hours where the dialog shows
// hours (the 72-hour dialog's families, and those of its smaller sibling:
// 21, 23, 32 and the 40/41 partner products).
inline const Ranges kPowerOff72h = {{21, 21}, {23, 23}, {32, 32}, {40, 41}, {45, 85}};

// The adjustment page's frequency code (byte 11): three steps on the
// family of codes 12-32, nine on codes 13, 28 and 29.
inline const Ranges kFrequencyThree = {{12, 12}, {14, 14}, {16, 16}, {25, 27}, {32, 32}};
inline const Ranges kFrequencyNine = {{28, 29}};
inline const Ranges kOtherAdjustPages = {{1, 11}, {15, 15}, {17, 24}, {30, 31}, {33, 44}, {47, 53}};
// LCD contrast and brightness: list rows 0-4, except on 75-78, whose
// panel values the program never writes.
inline const Ranges kLcdList = {{1, 74}, {79, 85}};
inline const Ranges kLcdRaw = {{75, 78}};
// The adjustment page: the values in signed tenths of a millimetre or
// percent (bytes 0-9 and 12 by family), the double-feed levels and the
// frequency code among the option bytes, and the bytes a family does not
// list, which go back as held as well. One layout of 24 bytes serves
// every family: each reads its own prefix. The values stay within -0.7 and
// 0.5, inside every model's limits (horizontal -4 to 7 or -10 to 10, the
// rest -10 to 10); the bytes that are a paper width on some family (5 and
// 6 on 37-43 and 47-53, 8 and 9 on 22, 23, 45, 46 and 54-85) within the
// widths' -3 to 0.
inline std::vector<std::uint8_t> AdjustSeed() {
    return {0x03, 0xFD, 0x05, 0xFB, 0x02, 0xFC, 0xFE, 0x01, 0xFA, 0xF9, 0x5A, 0x01,
            0x04, 0x6B, 0x7C, 0x21, 0x8D, 0x9E, 0x32, 0x43, 0x54, 0x65, 0x76, 0x87};
}
// The sweep's 13 carries a control board of the fifth generation or later,
// whose detector has the one frequency code 0: the double-feed dialog
// writes it whatever the scanner held, so the page may hold a code of
// either list.
inline const Ranges kFrequencyFixed = {{13, 13}};
inline const Ranges kNotFrequencyFixed = {{1, 12}, {14, 85}};
inline std::vector<std::uint8_t> AdjustSeedFixedFrequency() {
    std::vector<std::uint8_t> bytes = AdjustSeed();
    bytes[11] = 0x00;
    return bytes;
}
// On 45 and 46 bytes 16, 19, 21 and 23 (and 17 and 18 on 45) are LED
// currents of the sensor-level page (its bytes 36-43, which a write of the
// adjustment page sends back): they hold what that page holds.
inline std::vector<std::uint8_t> AdjustSeedSharedLevels(int code) {
    std::vector<std::uint8_t> bytes = AdjustSeed();
    constexpr std::uint8_t kSensorPageByte36 = 0x64;  // the emulator's sensor-level page
    for (std::size_t at : {16u, 19u, 21u, 23u}) bytes[at] = static_cast<std::uint8_t>(kSensorPageByte36 + at - 16);
    if (code == 45)
        for (std::size_t at : {17u, 18u}) bytes[at] = static_cast<std::uint8_t>(kSensorPageByte36 + at - 16);
    return bytes;
}

// The models whose black offset has a back value of its own; on the
// others the back offset is the front one.
inline const Ranges kSeparateBlackBack = {{3, 5}, {9, 10}, {45, 46}};
inline const Ranges kOneBlackOffset = {{1, 2}, {6, 8}, {11, 44}, {47, 85}};
inline std::vector<std::uint8_t> GainsSeed(std::uint8_t blackBack) {
    return {0x71, 0x62, 0x93, 0x54, 0xA5, 0x46, 0xB7, blackBack, 0x29, 0x1A, 0x0B, 0x3C};
}

// Roller cautions, counted in pages, as the caution dialog takes them: the
// clean and the replace caution, and the paper-feed roller's on 37 and 38.
inline const Ranges kCautions37 = {{37, 38}};
inline const Ranges kCautions39 = {{39, 43}};
inline const Ranges kCautions5000 = {{12, 14}, {16, 23}, {25, 29}, {32, 32}};
inline const Ranges kCautions57 = {{57, 61}};
inline const Ranges kCautions1000 = {{1, 11}, {15, 15}, {24, 24}, {30, 31}, {33, 36}, {44, 56}, {62, 85}};
// The block: clean, replace and paper-feed cautions (BE32 each), then the
// warning-off switches (clean bit 0 and paper feed bit 1, replace bit 0)
// that the 18-byte roller page answers in its bytes 16 and 17.
inline std::vector<std::uint8_t> RollersSeed(std::uint32_t paperFeed) {
    std::vector<std::uint8_t> bytes;
    for (std::uint32_t v : {60000u, 450000u, paperFeed})
        for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(static_cast<std::uint8_t>(v >> shift));
    bytes.push_back(0x02);
    bytes.push_back(0x01);
    return bytes;
}
// Fields of the roller page (E0/9C): the cautions at 8, 12 and 20.
inline SeedField CleanCaution(int lo) { return {"clean caution", 8, 4, lo, 1000000, {}}; }
inline SeedField ReplaceCaution(int lo, unsigned hi) { return {"replace caution", 12, 4, lo, hi, {}}; }

// The values of the 24-byte adjustment page (codes 45, 46 and 54-85), in
// tenths: the horizontal positions and the rest -10 to 10 mm or %, the
// paper widths -3 to 0 %.
inline const Ranges kAdjustPage24 = {{54, 85}};
inline std::vector<SeedField> AdjustValueFields24() {
    return {{"front horizontal position", 0, 1, -100, 100, {}}, {"front vertical position", 1, 1, -100, 100, {}},
            {"back horizontal position", 2, 1, -100, 100, {}},  {"back vertical position", 3, 1, -100, 100, {}},
            {"paper length", 4, 1, -100, 100, {}},              {"flatbed paper length", 5, 1, -100, 100, {}},
            {"flatbed horizontal position", 6, 1, -100, 100, {}}, {"flatbed vertical position", 7, 1, -100, 100, {}},
            {"front paper width", 8, 1, -30, 0, {}},            {"back paper width", 9, 1, -30, 0, {}},
            {"paper end position", 12, 1, -100, 100, {}}};
}

// Bent-paper sensor levels, Right 3 first (bytes 0-5), bytes 6 and 7 zero.
// The lower limit is 153, 1 on code 45, 0 on 84 and the families 57-61
// (which leave nothing outside); the four-sensor models 22, 23, 45 and 84
// hold 0 for Right 3 and Left 3. The values are neither a new scanner's
// nor what an adjustment measures.
inline const Ranges kBentPaper153 = {{1, 21}, {24, 44}, {46, 56}, {62, 83}, {85, 85}};
inline const Ranges kBentPaperFour153 = {{22, 23}};
inline const Ranges kBentPaperFourOne = {{45, 45}};
inline const Ranges kBentPaperFourZero = {{84, 84}};
inline const Ranges kBentPaperZero = {{57, 61}};
inline SeedField BentPaperLevel(const char* name, std::size_t at, int lo) { return {name, at, 1, lo, 255, {}}; }
inline std::vector<SeedField> BentPaperSixFields(int lo) {
    return {BentPaperLevel("Right 3 level", 0, lo), BentPaperLevel("Right 2 level", 1, lo),
            BentPaperLevel("Right 1 level", 2, lo), BentPaperLevel("Left 3 level", 3, lo),
            BentPaperLevel("Left 2 level", 4, lo),  BentPaperLevel("Left 1 level", 5, lo)};
}
inline std::vector<SeedField> BentPaperFourFields(int lo) {
    return {BentPaperLevel("Right 2 level", 1, lo), BentPaperLevel("Right 1 level", 2, lo),
            BentPaperLevel("Left 2 level", 4, lo), BentPaperLevel("Left 1 level", 5, lo)};
}

// The feed test's conditions (E0/41): test mode, resolution (BE16, 100 to
// 600 dpi), image type code, feeding speed, paper size code, length
// control, the double-feed byte (on the long page the flags: double feed
// bits 0-1, stapled documents 2-3, output control 4, thin paper 5,
// mechanical deskew off 6, white background 7), side, LED colour,
// imprinter flags, start/stop mode, distance (10-100 mm) and time (BE16,
// 0-10000 ms), and on the 18-byte page the multi-stream rate (17-20) and
// the jam-sound byte. Seeded as an imitation feed test at 300 dpi in
// 256-level gray (24-bit colour where the model has no gray), A5, length
// control off, duplex, green LED, start/stop off at 25 mm and 250 ms, the
// binary image at 1/3; the imprinter and the jam sound stay off, as the
// dialog clears them outside the engineering mode.
inline const Ranges kTestModeShort = {{1, 11}, {15, 15}, {24, 24}, {30, 31}, {33, 36}, {44, 44}};
// Long-page models by their image types and feeding speeds.
inline const Ranges kTestModeGraySlow = {{12, 14}, {16, 23}, {25, 29}, {32, 32}, {40, 41}, {45, 46}, {54, 85}};
inline const Ranges kTestModeGrayFast = {{37, 39}};
inline const Ranges kTestModeColourNormal = {{42, 43}};
inline const Ranges kTestModeColourSlow = {{47, 53}};
inline std::vector<std::uint8_t> TestModeSeed(std::uint8_t image, std::uint8_t speed, std::uint8_t flags,
                                              bool longPage) {
    std::vector<std::uint8_t> bytes{0, 2, 0x01, 0x2C, image, speed, 5, 0, flags, 1, 2, 0, 0, 25, 0x00, 0xFA};
    if (longPage) bytes.insert(bytes.end(), {19, 0});
    return bytes;
}
// The flag byte of the long page by model: double feed on with Stop where
// the dialog offers Stop and no stapled-document detection turns it off,
// stapled documents standard where the record keeps them, output control
// on 54, thin paper on 55 and 56, mechanical deskew off on 45, 57, 59 and
// 60, and the white background on the background models.
inline std::uint8_t TestModeFlags(int code) {
    const auto in = [code](const Ranges& ranges) {
        for (const auto& [first, last] : ranges)
            if (code >= first && code <= last) return true;
        return false;
    };
    std::uint8_t flags = 0;
    if (in({{13, 13}, {22, 23}, {28, 29}, {45, 45}, {55, 61}, {75, 78}, {84, 84}})) flags |= 0x02;
    if (in({{17, 23}, {45, 45}, {57, 61}, {84, 84}})) flags |= 0x04;
    if (code == 54) flags |= 0x10;
    if (code == 55 || code == 56) flags |= 0x20;
    if (in({{45, 45}, {57, 57}, {59, 60}})) flags |= 0x40;
    if (in({{45, 54}, {57, 70}, {75, 85}})) flags |= 0x80;
    return flags;
}
// The fields the dialog shows from the read and writes back. The paper
// size codes: the nine-entry list on the short page and on 37-43, 47-54
// and 62-83, the eleven-entry list (with A3 and B4) on the other long-page
// models. The test modes: Flatbed on the flatbed models, no Aging on 84
// and 85.
inline std::vector<SeedField> TestModeFields(int code, std::vector<unsigned> images, std::vector<unsigned> speeds) {
    const auto in = [code](const Ranges& ranges) {
        for (const auto& [first, last] : ranges)
            if (code >= first && code <= last) return true;
        return false;
    };
    const bool longPage = !in(kTestModeShort);
    std::vector<unsigned> modes{0, 1, 2, 3};
    if (in({{12, 13}, {25, 25}, {28, 28}, {55, 56}, {62, 66}})) modes.push_back(5);
    if (code == 84 || code == 85) modes = {0, 1, 2};
    std::vector<unsigned> papers{7, 15, 4, 5, 6, 13, 14, 1, 16};
    if (longPage && !in({{37, 43}, {47, 54}, {62, 83}})) papers = {7, 15, 3, 4, 5, 6, 12, 13, 14, 1, 16};
    std::vector<SeedField> fields{{"test mode", 1, 1, 0, 5, modes},
                                  {"resolution", 2, 2, 100, 600, {}},
                                  {"image type", 4, 1, 0, 255, std::move(images)},
                                  {"feeding speed", 5, 1, 0, 255, std::move(speeds)},
                                  {"paper size", 6, 1, 0, 255, papers},
                                  {"length control", 7, 1, 0, 1, {0, 1}},
                                  {"side", 9, 1, 0, 1, {0, 1}},
                                  {"LED colour", 10, 1, 0, 3, {0, 1, 2, 3}},
                                  {"start/stop mode", 12, 1, 0, 1, {0, 1}},
                                  {"start/stop distance", 13, 1, 10, 100, {}},
                                  {"start/stop time", 14, 2, 0, 10000, {}}};
    if (longPage) fields.push_back({"multi-stream rate", 16, 1, 17, 20, {17, 18, 19, 20}});
    else fields.push_back({"double feed", 8, 1, 0, 255, {0, 1, 2}});
    return fields;
}
// The test-mode blocks of every model, each a model of its own (the flag
// byte and the lists differ by code).
inline std::vector<SeedBlock> TestModeSeeds() {
    std::vector<SeedBlock> blocks;
    const auto add = [&blocks](const Ranges& ranges, std::uint8_t image, std::uint8_t speed,
                               std::vector<unsigned> images, std::vector<unsigned> speeds, bool longPage) {
        for (const auto& [first, last] : ranges)
            for (int code = first; code <= last; ++code) {
                auto bytes = TestModeSeed(image, speed, longPage ? TestModeFlags(code) : 0, longPage);
                // The one-sided 1 scans one side only.
                if (code == 1) bytes[9] = 0;
                blocks.push_back({"testmode", {{code, code}}, 0xE0, 0x41, std::move(bytes),
                                  TestModeFields(code, images, speeds)});
            }
    };
    // The short page: four image types; Fast is 1 below code 12 and goes
    // as 16 above.
    add({{1, 11}}, 8, 1, {1, 4, 8, 24}, {0, 1}, false);
    add({{15, 15}, {24, 24}, {30, 31}, {33, 36}, {44, 44}}, 8, 16, {1, 4, 8, 24}, {0, 1, 16}, false);
    add(kTestModeGraySlow, 8, 16, {1, 8, 24, 136, 152}, {0, 16}, true);
    add(kTestModeGrayFast, 8, 16, {1, 8, 24, 136, 152}, {0, 1, 16}, true);
    add(kTestModeColourNormal, 24, 0, {8, 24}, {0}, true);
    add(kTestModeColourSlow, 24, 16, {24}, {0, 16}, true);
    return blocks;
}

inline std::vector<SeedBlock> SweepSeeds() {
    std::vector<SeedBlock> seeds{
        // Sleep timers: byte 1 sleep minutes, BE16(2) power-off minutes.
        {"sleep", kSleep60, 0xE0, 0x9E, {0x00, 37, 0x00, 45},
         {{"sleep minutes", 1, 1, 1, 60, {}}}},
        {"sleep", kSleep15To60, 0xE0, 0x9E, {0x00, 37, 0x00, 45},
         {{"sleep minutes", 1, 1, 15, 60, {}}}},
        {"sleep", kSleep240, 0xE0, 0x9E, {0x00, 37, 0x00, 45},
         {{"sleep minutes", 1, 1, 1, 240, {}}}},
        {"sleep", kSleep120, 0xE0, 0x9E, {0x00, 37, 0x00, 45},
         {{"sleep minutes", 1, 1, 1, 120, {}}}},
        // Buzzer byte, then a zero the write sends.
        {"buzzer", kBuzzerVolume, 0xE0, 0xA1, {4, 0}, {{"buzzer", 0, 1, 0, 4, {0, 2, 3, 4}}}},
        {"buzzer", kBuzzerOnOff, 0xE0, 0xA1, {0, 0}, {{"buzzer", 0, 1, 0, 1, {0, 1}}}},
        {"buzzer", kPaperMode, 0xE0, 0xA1, {0, 0}, {{"buzzer", 0, 1, 0, 1, {0, 1}}}},
        // Detected paper size: 1 A4, 0 Letter.
        {"detectpaper", kPaperMode, 0xE0, 0x8A, {1, 0}, {{"paper size", 0, 1, 0, 1, {0, 1}}}},
        // Feed speed (BE16) and the platen cleaning information after it.
        {"feedspeed", kSpeedPps500, 0xE0, 0xA7, {0x04, 0xB0, 0x00, 0x01, 0x00, 0x00, 0x23, 0x45},
         {{"feed speed", 0, 2, 500, 1750, {}}}},
        {"feedspeed", kSpeedPps300, 0xE0, 0xA7, {0x02, 0x8A, 0x00, 0x01, 0x00, 0x00, 0x23, 0x45},
         {{"feed speed", 0, 2, 300, 800, {}}}},
        {"feedspeed", kSpeedPercent, 0xE0, 0xA7, {0x00, 70, 0x00, 0x01, 0x00, 0x00, 0x23, 0x45},
         {{"feed speed", 0, 2, 10, 100, {}}}},
        // Hopper position: 0 low, 1 middle, 2 high.
        {"hopper", kEveryModel, 0xE0, 0x94, {2, 0}, {{"hopper position", 0, 1, 0, 2, {0, 1, 2}}}},
        // Reduced operating sound (bit 0).
        {"sound", kEveryModel, 0xE0, 0x95, {1, 0}, {}},
        // Destination flags: bit 1 the replace-roller warning's default.
        {"destination", kEveryModel, 0xE0, 0x7C, {0x02, 0}, {}},
        // Special settings: the double-feed page, MTF and imprinter width
        // flags, and which of them the scanner supports.
        {"special", kEveryModel, 0xE0, 0xAA, {0x48, 0x00, 0x58, 0x00}, {}},
        // The flatbed option unit's sleep and power-off minutes (0: off),
        // answered in byte 1 of their 2-byte pages.
        {"optionunit.sleep", kEveryModel, 0xE8, 0x01, {25}, {{"flatbed sleep minutes", 1, 1, 1, 60, {}}}},
        {"optionunit.poweroff", kEveryModel, 0xE8, 0x08, {50}, {{"flatbed power-off minutes", 1, 1, 0, 60, {}}}},
        {"adjust", kFrequencyThree, 0xE0, 0x30, AdjustSeed(),
         {{"double-feed frequency", 11, 1, 0, 255, {0xFF, 0x00, 0x01}}}},
        {"adjust", kFrequencyNine, 0xE0, 0x30, AdjustSeed(),
         {{"double-feed frequency", 11, 1, 0, 255, {0xFC, 0xFD, 0xFF, 0xFE, 0x00, 0x02, 0x01, 0x03, 0x04}}}},
        {"adjust", kFrequencyFixed, 0xE0, 0x30, AdjustSeedFixedFrequency(),
         {{"double-feed frequency", 11, 1, 0, 255, {0xFC, 0xFD, 0xFF, 0xFE, 0x00, 0x02, 0x01, 0x03, 0x04}}}},
        {"adjust", kAdjustPage24, 0xE0, 0x30, AdjustSeed(), AdjustValueFields24()},
        {"adjust", {{45, 45}}, 0xE0, 0x30, AdjustSeedSharedLevels(45), AdjustValueFields24()},
        {"adjust", {{46, 46}}, 0xE0, 0x30, AdjustSeedSharedLevels(46), AdjustValueFields24()},
        {"adjust", kOtherAdjustPages, 0xE0, 0x30, AdjustSeed(), {}},
        // Gains and LED levels, 0-255 each; bytes 6 and 7 the black offset
        // of the front and the back, one offset for both sides where the
        // model has no back offset of its own.
        {"gains", kSeparateBlackBack, 0xE0, 0x43, GainsSeed(0x38), {}},
        {"gains", kOneBlackOffset, 0xE0, 0x43, GainsSeed(0xB7), {}},
        {"lcd", kLcdList, 0xE0, 0xB3, {4, 1},
         {{"LCD contrast", 0, 1, 0, 4, {0, 1, 2, 3, 4}}, {"LCD brightness", 1, 1, 0, 4, {0, 1, 2, 3, 4}}}},
        {"lcd", kLcdRaw, 0xE0, 0xB3, {4, 1}, {}},
        // Feeding assist: non-zero on.
        {"feedassist", kEveryModel, 0xE0, 0x9D, {1, 0}, {}},
        {"rollers", kCautions37, 0xE0, 0x9C, RollersSeed(350000),
         {CleanCaution(1), ReplaceCaution(5000, 1000000), {"paper-feed caution", 20, 4, 5000, 1000000, {}}}},
        {"rollers", kCautions39, 0xE0, 0x9C, RollersSeed(0), {CleanCaution(1), ReplaceCaution(5000, 1000000)}},
        {"rollers", kCautions5000, 0xE0, 0x9C, RollersSeed(0), {CleanCaution(5000), ReplaceCaution(5000, 1000000)}},
        {"rollers", kCautions57, 0xE0, 0x9C, RollersSeed(0), {CleanCaution(1000), ReplaceCaution(1000, 2000000)}},
        {"rollers", kCautions1000, 0xE0, 0x9C, RollersSeed(0), {CleanCaution(1000), ReplaceCaution(1000, 1000000)}},
        // Double-feed settings: the sensor levels, and the flag byte of the
        // one- and three-setting pages; byte 5 unused.
        // Byte 3 is the detector's frequency code on 13, 28 and 29: on the
        // sweep's 13 its one code, 0.
        {"dfsettings", kNotFrequencyFixed, 0xE0, 0x47, {0x31, 0x01, 0x53, 0x01, 0x75, 0x16}, {}},
        {"dfsettings", kFrequencyFixed, 0xE0, 0x47, {0x31, 0x01, 0x53, 0x00, 0x75, 0x16}, {}},
        // The model the scanner answers as (byte 1 of the page after its
        // device class): one of its class's list, not itself. Class 16 (12)
        // lists 5, 9 and 16; class 17 (14) 2, 6, 16 and 17.
        {"compatible", {{12, 12}}, 0xE0, 0xA2, {9}, {{"emulated model", 1, 1, 0, 255, {5, 9, 16}}}},
        {"compatible", {{14, 14}}, 0xE0, 0xA2, {6}, {{"emulated model", 1, 1, 0, 255, {2, 6, 16, 17}}}},
        // Shading source: 0 the factory data, 1 the user's (so that the
        // user shading's Restore Default is offered); its second byte held.
        {"shadingsource", kEveryModel, 0xE0, 0xA4, {1, 0x01}, {{"shading source", 0, 1, 0, 1, {0, 1}}}},
        // Platen positions, front and back, signed; bytes 2-3 go as 0.
        {"platen", kEveryModel, 0xE0, 0xBC, {0x05, 0xFB, 0x00, 0x00}, {}},
        // The wireless channel range and adaptivity (0 or 1 each) that the
        // shipping destination sets.
        {"wlanchannel", kEveryModel, 0xE0, 0xC9, {0x01, 0x01, 0, 0, 0, 0, 0, 0}, {}},
        {"bentpaper", kBentPaper153, 0xE0, 0x4C, {0xC9, 0xC8, 0xC7, 0xCA, 0xCB, 0xCC, 0, 0}, BentPaperSixFields(153)},
        {"bentpaper", kBentPaperFour153, 0xE0, 0x4C, {0, 0xC8, 0xC7, 0, 0xCB, 0xCC, 0, 0}, BentPaperFourFields(153)},
        {"bentpaper", kBentPaperFourOne, 0xE0, 0x4C, {0, 0xC8, 0xC7, 0, 0xCB, 0xCC, 0, 0}, BentPaperFourFields(1)},
        {"bentpaper", kBentPaperFourZero, 0xE0, 0x4C, {0, 0xC8, 0xC7, 0, 0xCB, 0xCC, 0, 0}, {}},
        {"bentpaper", kBentPaperZero, 0xE0, 0x4C, {0xC9, 0xC8, 0xC7, 0xCA, 0xCB, 0xCC, 0, 0}, {}},
        // The slip-detect sensor's roller counters (bytes 0 and 1) and the
        // four bytes after them.
        {"slipcounters", kEveryModel, 0xE0, 0x4A, {41, 17, 0x0C, 0x22, 0x05, 0x30}, {}},
    };
    for (SeedBlock& block : TestModeSeeds()) seeds.push_back(std::move(block));
    return seeds;
}

// The power-off minutes field, where the 4-byte timer page carries it.
inline SeedField PowerOffField(int code) {
    for (const auto& [first, last] : kPowerOff72h)
        if (code >= first && code <= last) return {"power-off minutes", 2, 2, 0, 72 * 60, {}};
    return {"power-off minutes", 2, 2, 0, 60, {}};
}

// The seeds of one model, each block once.
inline std::vector<SeedBlock> SeedsOf(int code) {
    std::vector<SeedBlock> seeds;
    for (SeedBlock& seed : SweepSeeds()) {
        if (!seed.For(code)) continue;
        if (std::string(seed.block) == "sleep") seed.fields.push_back(PowerOffField(code));
        seeds.push_back(std::move(seed));
    }
    return seeds;
}

// One step outside a field's limits: above the upper, or below the lower
// when the upper is the field's top; for a list, the first value in none.
inline unsigned OutsideOf(const SeedField& field) {
    if (!field.list.empty()) {
        for (unsigned v = 0;; ++v) {
            bool listed = false;
            for (unsigned l : field.list) listed = listed || l == v;
            if (!listed) return v;
        }
    }
    const unsigned top = field.width >= 4 ? 0xFFFFFFFFu : (1u << (8 * field.width)) - 1;
    return field.hi < top ? field.hi + 1 : static_cast<unsigned>(field.lo - 1);
}

}  // namespace fault_sweep_test
