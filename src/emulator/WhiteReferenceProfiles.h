#pragma once
// The line profiles the scanner reads from its sensor lines (vendor reads
// 0xA5 front, 0xA6 back): one sample per sensor element at 600 dpi, 10,000
// samples of 8 or 16 bits, a fixed pattern that differs by colour and side
// (outside a line-read mode; in one, SensorLineProfiles shows what the
// sensor sees and keeps the strip's picture from here).
// Given where it ends, a side shows the white reference strip in its first
// samples (on the back of models 40 and 41: in the last of a 5184-sample
// line): dark, bright, one sample part-lit at its end, then dark. Where the
// strip ends decides how far left the paper may be placed, so a strip that
// ends late makes the program pull the horizontal position back.
#include <cstdint>
#include <span>

namespace emu {

class WhiteReferenceProfiles {
public:
    // Samples of the strip counted from the line's edge to its part-lit end
    // sample (at most 92); 0: no strip, the pattern alone. At least 8 for
    // the strip to be found.
    int frontReferenceEnd = 0;
    int backReferenceEnd = 0;

    // The samples of one read, big-endian when 16 bits wide; a reply
    // shorter than the profile gets its start.
    void Render(int modelCode, int side, unsigned colour, bool focus, bool wide,
                std::span<std::uint8_t> reply) const;

    // Sample i of a profile, on the 8-bit (0-255) or 16-bit (0-65535) scale.
    std::uint16_t Sample(int modelCode, int side, unsigned colour, bool focus, bool wide,
                         std::size_t i) const;

    // Whether sample i lies where the strip's picture is (its 100 samples
    // at the line's edge), strip or not.
    static bool Covers(int modelCode, int side, std::size_t i);
};

}  // namespace emu
