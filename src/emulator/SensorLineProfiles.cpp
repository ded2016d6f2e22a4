/*
 * Computes the line a sensor read returns, one sample at a time: Render fills the reply through
 * Sample, which shows either the white reference strip or a bar pattern blurred by its distance
 * from the focus peak. The peak depends only on the side and on `lines`, so repeated reads agree
 * until TakeLineFor moves on. GainByte names the byte of the gain page that belongs in a read's
 * `gain`.
 */
#include "emulator/SensorLineProfiles.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "device/model/ModelCodeSet.h"
#include "emulator/WhiteReferenceProfiles.h"
#include "platform/BigEndian.h"

namespace emu {

namespace {

// The sensors' lengths by family, in samples at 600 dpi.
constexpr ModelCodeSet kLineWide{45, 46, {57, 61}, 84, 85};
constexpr ModelCodeSet kLineNarrow{{40, 43}, {47, 54}, {62, 83}};
constexpr ModelCodeSet kShortFocusPair{17, 19};
constexpr ModelCodeSet kLongFocus{13, 18, 20, 21, 28, 29};
constexpr ModelCodeSet kWideFocus{22, 23};
// Gains kept per colour: even bytes the front, odd ones the back.
constexpr ModelCodeSet kGainPerColour{22, 23, 33, 34, {37, 39}};
// Gains kept per side, resolution and paper path; the line mode carries
// the background (11 white, 12 black).
constexpr ModelCodeSet kGainPerPath{54, {57, 85}};

constexpr std::uint8_t kModeBlackBackground = 12;
constexpr std::uint8_t kModeFlatbed = 13;

constexpr unsigned kBarPeriod = 8;        // samples at 600 dpi
constexpr double kBlackBar = 0.2;         // of the white level
constexpr double kBlackBackground = 0.08;  // of the white level
constexpr double kDriftAmplitude = 0.35;   // of the line, around its middle
constexpr double kPeakWidth = 0.12;        // of the line: contrast halves there
constexpr double kBackLevel = 0.97;
constexpr double kColourLevel[3] = {1.0, 0.95, 0.90};
constexpr double kGreyLevel = 0.95;

bool Halved(const SensorLineRead& read) {
    // Only these two families shorten their line at 300 dpi; other models keep the full sample
    // count and bar period.
    return !read.highResolution && (kLineWide.Contains(read.modelCode) || kLineNarrow.Contains(read.modelCode));
}

// Where along the line (0-1) the bars are sharpest.
double PeakFraction(int side, std::uint32_t lines) {
    const std::uint32_t shifted = lines + (side == 0 ? 0 : SensorLineProfiles::kDriftLines / 4);
    const double angle = 2 * std::numbers::pi * (shifted % SensorLineProfiles::kDriftLines) /
                         SensorLineProfiles::kDriftLines;
    return 0.5 + kDriftAmplitude * std::sin(angle);
}

}  // namespace

void SensorLineProfiles::TakeLineFor(const SensorLineRead& read) {
    if (read.side == 0 && read.colour == 0) ++lines;
}

std::size_t SensorLineProfiles::ActiveSamples(const SensorLineRead& read) {
    const int model = read.modelCode;
    // Stays for models that no branch below names.
    std::size_t samples = 7120;
    if (kLineWide.Contains(model)) samples = 7344;
    else if (kLineNarrow.Contains(model)) samples = 5184;
    else if (model == 14) samples = 5360;
    else if (kShortFocusPair.Contains(model)) samples = read.qualifiedFocus ? 5262 : 5616;
    else if (kLongFocus.Contains(model)) samples = read.qualifiedFocus ? 7134 : 7488;
    else if (kWideFocus.Contains(model)) samples = read.qualifiedFocus ? 7301 : 7488;
    else if (model >= 37 && model <= 39) samples = 5400;
    else if (model == 33 || model == 34) samples = 5000;
    else if (model == 55 || model == 56) samples = 7488;
    // A 5184-sample line becomes 2592 at 300 dpi.
    return Halved(read) ? samples / 2 : samples;
}

std::size_t SensorLineProfiles::GainByte(const SensorLineRead& read) {
    const std::size_t side = read.side == 0 ? 0 : 1;
    // Back green is 2 * 1 + 1 = byte 3. Colours above 2 count as blue, which keeps the index
    // within 0 to 5.
    if (kGainPerColour.Contains(read.modelCode)) return 2 * std::min(read.colour, 2u) + side;
    if (kGainPerPath.Contains(read.modelCode)) {
        const std::size_t resolution = read.highResolution ? 1 : 0;
        // Tested before the side, as the flatbed has one pair of bytes, 8 and 9, whichever side is
        // read; the feeder uses 0 and 1 for the front, 4 and 5 for the back.
        if (read.mode == kModeFlatbed) return 8 + resolution;
        return 4 * side + resolution;
    }
    return 4 * side;
}

std::size_t SensorLineProfiles::FocusPeak(const SensorLineRead& read) const {
    return static_cast<std::size_t>(PeakFraction(read.side, lines) * static_cast<double>(ActiveSamples(read)));
}

std::uint16_t SensorLineProfiles::Sample(const SensorLineRead& read, const WhiteReferenceProfiles& strip,
                                         std::size_t i) const {
    const std::size_t active = ActiveSamples(read);
    // Comes before the strip test, so the strip is never asked for a sample beyond the active
    // line.
    if (i >= active) return 0;
    if (WhiteReferenceProfiles::Covers(read.modelCode, read.side, i)) {
        // In grey every colour is the first colour's line, as read for it.
        if (read.grey) return strip.Sample(read.modelCode, read.side, 0, !read.wide, read.wide, i);
        return strip.Sample(read.modelCode, read.side, read.colour, read.focus, read.wide, i);
    }

    const double full = read.wide ? 65535.0 : 255.0;
    // At gain 128 an 8-bit white is 191.25; at gain 200 it is about 298.8. It is not clipped yet,
    // so the black bars go on following the gain after the white ones reach full scale.
    double white = full * kWhitePercentAtGain128 / 100.0 * read.gain / 128.0;
    white *= read.grey ? kGreyLevel : kColourLevel[std::min(read.colour, 2u)];
    if (read.side != 0) white *= kBackLevel;
    if (read.mode == kModeBlackBackground && kGainPerPath.Contains(read.modelCode)) white *= kBlackBackground;

    const unsigned period = Halved(read) ? kBarPeriod / 2 : kBarPeriod;
    // With a period of 8, samples 0 to 3 are white and 4 to 7 black.
    const double bar = i % period < period / 2 ? 1.0 : -1.0;
    const double mean = white * (1 + kBlackBar) / 2;
    // At full contrast mean plus swing is the white level (0.6 + 0.4) and mean minus swing is 0.2
    // of it.
    const double swing = white * (1 - kBlackBar) / 2;
    const double away = ((static_cast<double>(i) + 0.5) / static_cast<double>(active) -
                         PeakFraction(read.side, lines)) / kPeakWidth;
    // At 0.12 of the line from the peak `away` is 1 and contrast 0.5, so the bars lie at 0.8 and
    // 0.4 of white.
    const double contrast = 1 / (1 + away * away);
    const double value = std::clamp(mean + contrast * bar * swing, 0.0, full);
    return static_cast<std::uint16_t>(std::lround(value));
}

void SensorLineProfiles::Render(const SensorLineRead& read, const WhiteReferenceProfiles& strip,
                                std::span<std::uint8_t> reply) const {
    if (read.wide) {
        // An odd last byte of the reply is left as it was, because a sample needs two.
        for (std::size_t i = 0; i + 1 < reply.size(); i += 2) be::Put16(reply.data() + i, Sample(read, strip, i / 2));
        return;
    }
    for (std::size_t i = 0; i < reply.size(); ++i) reply[i] = static_cast<std::uint8_t>(Sample(read, strip, i));
}

}  // namespace emu
