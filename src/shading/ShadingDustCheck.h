#pragma once
// The shading checker's dust test: per pixel, how far each channel's white
// coefficient stands from the median of its neighbours, in per cent of that
// median, and which pixels stand out by at least the threshold. Six
// channels, always in the order front red, green, blue, back red, green,
// blue. Pure: the dialog hands in the arrays and shows what comes out.
#include <array>
#include <span>
#include <string>
#include <vector>

#include "platform/WinTypes.h"

constexpr int kDustChannels = 6;

struct ShadingDustChannel {
    // Per pixel of the line (N entries): coefficient, median and the dust
    // graph's value d / 2 + 50 (d the deviation in per cent).
    std::vector<int> coefficient;
    std::vector<int> median;
    std::vector<int> dustGraph;
    int maxDeviation = 0;  // signed per cent; the first of equal size stays
    int maxPixel = 0;      // its pixel number from 1; 0 when every deviation is 0
    int dustCount = 0;
    std::vector<int> dustPixels;      // indices from 0, ascending
    std::vector<int> dustDeviations;  // the deviation of each
};

using ShadingDustResult = std::array<ShadingDustChannel, kDustChannels>;
using ShadingDustInput = std::array<std::span<const WORD>, kDustChannels>;

// (c - m) * 100 / m, truncated toward zero; 0 for a zero median.
int DustDeviation(int coefficient, int median);

// Checks `pixels` pixels of every channel. An array shorter than the line
// (or missing: a failed allocation) counts as zeros past its end, which
// gives deviation 0 there. A negative pixel count checks nothing.
void CheckShadingDust(const ShadingDustInput& coefficients, const ShadingDustInput& medians, int pixels,
                      int threshold, ShadingDustResult& result);

// The dust-information text: the median width and threshold, then one line
// per dust pixel, channel after channel, every line ending in CR LF.
std::string DustInfoText(const ShadingDustResult& result, int medianWidth, int threshold);

// Writes DustInfoText to `path` (created anew). FALSE when the file cannot
// be created or written: the system's text of the error has then been shown.
BOOL WriteDustInfoFile(const std::string& path, const ShadingDustResult& result, int medianWidth, int threshold);
