#include "emulator/WhiteReferenceProfiles.h"

#include <algorithm>

#include "platform/BigEndian.h"

namespace emu {

namespace {

// The samples at the line's edge that the strip's picture covers.
constexpr std::size_t kStripZone = 100;
// The back line of models 40 and 41: 5184 elements, the strip at its end.
constexpr std::size_t kMirroredLine = 5184;

// Levels in per cent of full scale: below every lower threshold the
// analysis uses, between its thresholds, above every upper one.
constexpr unsigned kDarkPercent = 4;
constexpr unsigned kPartLitPercent = 30;
constexpr unsigned kBrightPercent = 92;

bool MirroredBack(int modelCode, int side) { return side == 1 && (modelCode == 40 || modelCode == 41); }

// Distance of sample i from the edge the strip lies at; kStripZone and more
// outside the strip's picture.
std::size_t FromEdge(int modelCode, int side, std::size_t i) {
    if (MirroredBack(modelCode, side))
        return i < kMirroredLine && i >= kMirroredLine - kStripZone ? kMirroredLine - i : kStripZone;
    return i < kStripZone ? i : kStripZone;
}

}  // namespace

std::uint16_t WhiteReferenceProfiles::Sample(int modelCode, int side, unsigned colour, bool focus, bool wide,
                                             std::size_t i) const {
    const unsigned full = wide ? 65535 : 255;
    const std::size_t fromEdge = FromEdge(modelCode, side, i);
    const int end = std::min(side == 0 ? frontReferenceEnd : backReferenceEnd, int{kStripZone} - 8);
    if (end > 0 && fromEdge < kStripZone) {
        unsigned percent = kDarkPercent;
        if (fromEdge >= 2 && fromEdge < static_cast<std::size_t>(end)) percent = kBrightPercent;
        if (end > 2 && fromEdge == static_cast<std::size_t>(end)) percent = kPartLitPercent;
        // The dark level differs a little by side, as two sensors do.
        return static_cast<std::uint16_t>(full * percent / 100 + (percent == kDarkPercent ? side * 2 * (full / 255) : 0));
    }
    if (wide) return static_cast<std::uint16_t>(i * 6 + colour * 4000 + side * 1000);
    const unsigned base = focus ? 200 - (i % 100) : static_cast<unsigned>(i / 40) + colour * 50;
    return static_cast<std::uint8_t>(base + side * 20);
}

bool WhiteReferenceProfiles::Covers(int modelCode, int side, std::size_t i) {
    return FromEdge(modelCode, side, i) < kStripZone;
}

void WhiteReferenceProfiles::Render(int modelCode, int side, unsigned colour, bool focus, bool wide,
                                    std::span<std::uint8_t> reply) const {
    if (wide) {
        for (std::size_t i = 0; i + 1 < reply.size(); i += 2)
            be::Put16(reply.data() + i, Sample(modelCode, side, colour, focus, true, i / 2));
        return;
    }
    for (std::size_t i = 0; i < reply.size(); ++i)
        reply[i] = static_cast<std::uint8_t>(Sample(modelCode, side, colour, focus, false, i));
}

}  // namespace emu
