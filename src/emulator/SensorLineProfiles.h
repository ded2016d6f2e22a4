#pragma once
// The sensor lines a technician watches while a line-read mode (11, 12, 13
// or 27) runs: the line profiles (vendor reads 0xA5 front, 0xA6 back) then
// show what the sensor sees instead of the fixed pattern.
//
// The glass carries a fine bar pattern across the whole line: white bars at
// the white level, black bars at a fifth of it, in periods of 8 samples (4
// at 300 dpi). The sensor is slightly tilted, so the bars are sharp at one
// place of the line (the focus peak) and blur towards a flat level away
// from it; a bar period averages to 60 % of the white level, sharp or
// blurred (before clipping). The peak drifts slowly along the line (between
// 15 % and 85 % of it), one step per line the sensor takes: reading the
// front's first colour (or the front focus line) takes a new line, the
// other colours and the back belong to the same one. The drift repeats
// every kDriftLines lines; front and back drift a quarter of that apart.
//
// White level, in per cent of full scale: 75 x gain / 128 on the white
// background, times 100 % red, 95 % green, 90 % blue (95 % for every
// colour in grey), times 97 % on the back; on the black background (mode
// 12 of the models whose line mode carries the background) 8 % of that.
// Values are clipped at full scale. Samples beyond the model's active line
// are 0. Where the white reference strip's picture lies (the line's first
// 100 samples; on the back of models 40 and 41 the last 100 of the 5184),
// it is shown unchanged (WhiteReferenceProfiles), so that the horizontal
// position check measures the same in a line-read mode as ever.
#include <cstddef>
#include <cstdint>
#include <span>

namespace emu {

class WhiteReferenceProfiles;

// What one profile read asks for, and the mode the scanner reads in.
struct SensorLineRead {
    int modelCode = 0;
    int side = 0;             // 0 front, 1 back
    unsigned colour = 0;      // 0 red, 1 green, 2 blue
    // An 8-bit read with qualifier 0xC0 or 0: the focus line, or the first
    // colour's 8-bit line, which asks alike (the strip's picture tells them
    // apart as it always has).
    bool focus = false;
    // Qualifier 0xC0: the focus line of the models that ask for it so; on
    // those, a read with qualifier 0 is a line read.
    bool qualifiedFocus = false;
    bool wide = false;        // 16-bit samples
    std::uint8_t mode = 11;   // the line-read mode
    bool highResolution = true;  // option A: 600 dpi (else 300 dpi)
    bool grey = false;        // option B: grey (else colour)
    std::uint8_t gain = 128;  // the gain byte of this side and colour
};

class SensorLineProfiles {
public:
    static constexpr std::uint32_t kDriftLines = 96;
    static constexpr unsigned kWhitePercentAtGain128 = 75;

    // Lines the sensor has taken since power-on; a test may set it to start
    // elsewhere in the drift.
    std::uint32_t lines = 0;

    // A read of the front's first colour takes a new line first.
    void TakeLineFor(const SensorLineRead& read);

    // Samples of the model's active line in this mode; beyond them the
    // sensor has no elements.
    static std::size_t ActiveSamples(const SensorLineRead& read);
    // Which gain byte (0-11) of the gain page a read follows.
    static std::size_t GainByte(const SensorLineRead& read);
    // The sample where the bars of a side are sharpest in the current line.
    std::size_t FocusPeak(const SensorLineRead& read) const;

    // Sample i on the 8-bit or 16-bit scale, in the current line.
    std::uint16_t Sample(const SensorLineRead& read, const WhiteReferenceProfiles& strip, std::size_t i) const;
    // The samples of one read, big-endian when 16 bits wide.
    void Render(const SensorLineRead& read, const WhiteReferenceProfiles& strip,
                std::span<std::uint8_t> reply) const;
};

}  // namespace emu
