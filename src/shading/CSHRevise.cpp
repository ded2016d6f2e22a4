// The streak and dust engine: parameters, buffers, the median lines, the
// deviation test and the two detection variants. The log and the dumps are
// in CSHReviseLog.cpp. This file is UTF-8: the margin texts of DebugMode
// are Japanese, as the service staff read them.
#include "shading/CSHRevise.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <utility>

#include "foundation/ModuleDir.h"
#include "platform/PrivateProfile.h"
#include "platform/ui/MessageService.h"

namespace {

constexpr int kChannels = 3;

// Windows up to this half-width are sorted pixel by pixel; wider ones run
// through the sliding histogram, which gives the same bytes.
constexpr int kSortedHalfLimit = 4;

// A byte counts of one channel over the current window, with the running
// median: `median` and the number of counted bytes below it.
struct RunningMedian {
    std::array<std::int64_t, 256> counts{};
    int median = 0;
    std::int64_t below = 0;

    void Add(int value, std::int64_t n) {
        counts[value] += n;
        if (value < median) below += n;
    }
    // The byte of rank `rank` (from 0) of the window: the window always
    // holds more than `rank` bytes, so the walk stops inside 0..255.
    BYTE At(std::int64_t rank) {
        while (below > rank) {
            --median;
            below -= counts[median];
        }
        while (below + counts[median] <= rank) {
            below += counts[median];
            ++median;
        }
        return static_cast<BYTE>(median);
    }
};

// Window positions beyond the line alternate 255 (even position) and 0 (odd
// position). The left run starts at position 0 and the right run ends at
// position 2 * half, both even, so a run of n positions holds (n + 1) / 2
// whites and n / 2 blacks wherever it lies.
struct Padding {
    std::int64_t whites = 0;
    std::int64_t blacks = 0;
};

Padding PaddingAt(std::int64_t pixel, std::int64_t half, std::int64_t count) {
    const std::int64_t left = std::max<std::int64_t>(0, half - pixel);
    const std::int64_t right = std::max<std::int64_t>(0, pixel + half - (count - 1));
    return {(left + 1) / 2 + (right + 1) / 2, left / 2 + right / 2};
}

bool IsDark(const std::vector<BYTE>& line, std::int64_t pixel) {
    const BYTE* p = &line[static_cast<size_t>(3 * pixel)];
    return p[0] < 128 && p[1] < 128 && p[2] < 128;
}

std::string MarginText(const char* format, std::int32_t start, std::int64_t right) {
    char text[128];
    std::snprintf(text, sizeof text, format, static_cast<int>(start), static_cast<int>(right));
    return text;
}

}  // namespace

CSHRevise::CSHRevise(int modelCode) { ReadParameters(modelCode); }

CSHRevise::~CSHRevise() {
    FreeBuffers();
    PixelCount = 0;
}

void CSHRevise::ReadParameters(int modelCode) {
    const std::string ini = ModuleDirText(TRUE) + "Dorvik.ini";
    const auto read = [&ini](const char* key, std::int32_t value) {
        return static_cast<std::int32_t>(GetPrivateProfileIntA("SHRevise", key, value, ini.c_str()));
    };
    const bool plainCoefficient = (modelCode >= 37 && modelCode <= 39) || modelCode == 42 || modelCode == 43;
    ReadCount = read("ReadCount", 3);
    MedianPixel = read("MedianPixel", 30);
    AdjustThreshold = read("AdjustThreshold", 2);
    DustDetectionStop = read("DustDetectionStop", 0);
    MaxNoiseWidth = read("MaxNoiseWidth", 500);
    MaxLevel = read("MaxLevel", 0);
    MaxNoiseNumbe = read("MaxNoiseNumbe", 1500);
    ReviceType = read("ReviceType", 2);
    DebugMode = read("DebugMode", 0);
    SubScanMag = read("SubScanMag", 2);
    DpiMode = read("DpiMode", 0);
    ReviceCoff = read("ReviceCoff", plainCoefficient ? 100 : 110);
    // The runner divides the sums by ReadCount and scans with SubScanMag; a
    // negative window has no median.
    if (ReadCount <= 0) ReadCount = 3;
    if (SubScanMag <= 0) SubScanMag = 2;
    if (MedianPixel < 0) MedianPixel = 30;
}

int CSHRevise::AllocBuffers(std::uint32_t count) {
    if (count == 0 || count > kMaxPixelCount) return 0;
    // A held buffer is never resized: a longer line would run past it.
    const auto tooSmall = [count](const auto& buffer, size_t perPixel, size_t extra) {
        return !buffer.empty() && buffer.size() < perPixel * count + extra;
    };
    for (const auto& sums : AverageSums)
        if (tooSmall(sums, 1, 0)) return 0;
    for (const auto* bytes : {&FrontAverageBytes, &BackAverageBytes, &MedianFront, &MedianBack})
        if (tooSmall(*bytes, 3, 0)) return 0;
    for (const auto* rows : {&FrontRevision, &BackRevision})
        if (tooSmall(*rows, 3, 3 * kRowOffsetA)) return 0;
    try {
        for (auto& sums : AverageSums)
            if (sums.empty()) sums.assign(count, 0);
        for (auto* bytes : {&FrontAverageBytes, &BackAverageBytes, &MedianFront, &MedianBack})
            if (bytes->empty()) bytes->assign(3 * size_t{count}, 0);
        for (auto* rows : {&FrontRevision, &BackRevision})
            if (rows->empty()) rows->assign(3 * (size_t{count} + kRowOffsetA), 0);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    PixelCount = count;
    return 1;
}

void CSHRevise::FreeBuffers() {
    for (auto& sums : AverageSums) std::vector<std::int32_t>().swap(sums);
    for (auto* bytes : {&FrontAverageBytes, &BackAverageBytes, &MedianFront, &MedianBack})
        std::vector<BYTE>().swap(*bytes);
    for (auto* rows : {&FrontRevision, &BackRevision}) std::vector<std::int32_t>().swap(*rows);
}

bool CSHRevise::BuffersHeld() const {
    const size_t n = PixelCount;
    if (n == 0) return false;
    for (const auto* bytes : {&FrontAverageBytes, &BackAverageBytes, &MedianFront, &MedianBack})
        if (bytes->size() < 3 * n) return false;
    for (const auto* rows : {&FrontRevision, &BackRevision})
        if (rows->size() < 3 * (n + kRowOffsetA)) return false;
    return true;
}

void CSHRevise::MedianFilterLines() {
    if (!BuffersHeld()) return;
    MedianFilterLine(FrontAverageBytes.data(), MedianFront.data());
    MedianFilterLine(BackAverageBytes.data(), MedianBack.data());
}

void CSHRevise::GatherWindow(const BYTE* line, std::uint32_t count, std::uint32_t pixel, int channel, int half,
                             BYTE* window) {
    for (std::int64_t k = 0; k <= 2 * std::int64_t{half}; ++k) {
        const std::int64_t j = std::int64_t{pixel} - half + k;
        window[k] = (j >= 0 && j < count) ? line[3 * j + channel] : (k % 2 == 0 ? 255 : 0);
    }
}

BYTE CSHRevise::MedianOfWindow(BYTE* window, int width) {
    const int w = std::max(width, 0) / 2 * 2 + 1;
    for (int gap = w / 2; gap > 0; gap /= 2) {
        for (int i = gap; i < w; ++i) {
            for (int j = i - gap; j >= 0 && window[j + gap] < window[j]; j -= gap) std::swap(window[j], window[j + gap]);
        }
    }
    return window[w / 2];
}

void CSHRevise::MedianFilterLine(const BYTE* line, BYTE* out) const {
    const std::int64_t count = PixelCount;
    if (count == 0 || MedianPixel < 0) return;
    const int half = MedianPixel / 2;
    // The line is built aside and copied whole: a failed allocation leaves
    // the median line as it was.
    std::vector<BYTE> result;
    try {
        result.resize(static_cast<size_t>(3 * count));
    } catch (const std::bad_alloc&) {
        return;
    }

    if (half <= kSortedHalfLimit) {
        BYTE window[2 * kSortedHalfLimit + 1];
        for (std::int64_t i = 0; i < count; ++i) {
            for (int c = 0; c < kChannels; ++c) {
                GatherWindow(line, PixelCount, static_cast<std::uint32_t>(i), c, half, window);
                result[3 * i + c] = MedianOfWindow(window, 2 * half + 1);
            }
        }
    } else {
        // Each step drops the pixel leaving the window, adds the one
        // entering it and moves the padding counts; the median then walks
        // only as far as the window's contents moved it.
        RunningMedian running[kChannels];
        Padding padding = PaddingAt(0, half, count);
        for (int c = 0; c < kChannels; ++c) {
            for (std::int64_t j = 0; j <= std::min<std::int64_t>(half, count - 1); ++j) running[c].Add(line[3 * j + c], 1);
            running[c].Add(255, padding.whites);
            running[c].Add(0, padding.blacks);
        }
        for (std::int64_t i = 0;; ++i) {
            for (int c = 0; c < kChannels; ++c) result[3 * i + c] = running[c].At(half);
            if (i + 1 == count) break;
            const std::int64_t leaving = i - half;
            const std::int64_t entering = i + 1 + half;
            const Padding next = PaddingAt(i + 1, half, count);
            for (int c = 0; c < kChannels; ++c) {
                if (leaving >= 0) running[c].Add(line[3 * leaving + c], -1);
                if (entering < count) running[c].Add(line[3 * entering + c], 1);
                running[c].Add(255, next.whites - padding.whites);
                running[c].Add(0, next.blacks - padding.blacks);
            }
            padding = next;
        }
    }
    std::copy(result.begin(), result.end(), out);
}

int CSHRevise::CheckDeviation(BYTE value, BYTE median, int& level, int& overLevel) const {
    overLevel = 0;
    if (median == 0) return 0;
    const std::int64_t perMille = std::int64_t{value} * 1000 / median;
    const std::int64_t threshold = AdjustThreshold;
    if ((100 - threshold) * 10 < perMille && perMille < (100 + threshold) * 10) return 0;
    level = static_cast<int>(perMille / 10);
    // Whole per cent, truncated; above 100 the departure is counted from 99
    // (102 % departs by 3, 98 % by 2), as stored streak results count it.
    const int whole = level;
    const int departure = whole > 100 ? whole - 99 : 100 - whole;
    overLevel = (MaxLevel > 0 && departure > MaxLevel) ? 1 : 0;
    return 1;
}

bool CSHRevise::RangeUsable(std::int32_t start, std::int32_t end) const {
    return start >= 0 && start < end && static_cast<std::int64_t>(end) <= std::int64_t{PixelCount};
}

CSHRevise::Side CSHRevise::FrontSide() {
    return {FrontAverageBytes, MedianFront, FrontRevision, FrontStreakPixels, FrontStreakLevels,
            kFrontFinding, FrontFlags, FrontStart, FrontEnd};
}

CSHRevise::Side CSHRevise::BackSide() {
    return {BackAverageBytes, MedianBack, BackRevision, BackStreakPixels, BackStreakLevels,
            kBackFinding, BackFlags, BackStart, BackEnd};
}

int CSHRevise::DetectAndReviseA() { return Detect(false); }

int CSHRevise::DetectAndReviseB() { return Detect(true); }

void CSHRevise::SearchRanges() {
    const std::int64_t n = PixelCount;
    // The dark margins of the sheet's surroundings, 10 pixels in from the
    // last dark pixel near each edge.
    const auto searchStart = [n](const std::vector<BYTE>& median, std::int64_t from, std::int64_t to,
                                 std::int32_t start) {
        for (std::int64_t p = from; p <= std::min(to, n - 1); ++p)
            if (IsDark(median, p)) start = static_cast<std::int32_t>(p + 10);
        return start;
    };
    const auto searchEnd = [n](const std::vector<BYTE>& median, std::int32_t end) {
        for (std::int64_t p = n - 1; p >= std::max<std::int64_t>(0, n - 628); --p)
            if (IsDark(median, p)) end = static_cast<std::int32_t>(p - 10);
        return end;
    };
    if (FrontStart == 0 && FrontEnd == 0) {
        FrontStart = searchStart(MedianFront, 106, 733, 0);
        FrontEnd = searchEnd(MedianFront, static_cast<std::int32_t>(n));
    }
    if (DebugMode) AfxMessageBox(MarginText("表面左余白:%d 表面右余白：%d\n", FrontStart, n - FrontEnd), MB_OK);
    if (!HasBackSide) return;
    if (BackStart == 0 && BackEnd == 0) {
        BackStart = searchStart(MedianBack, 0, 627, FrontStart);
        BackEnd = searchEnd(MedianBack, FrontEnd);
    }
    if (DebugMode) AfxMessageBox(MarginText("裏面左余白:%d 裏面右余白：%d\n", BackStart, n - BackEnd), MB_OK);
}

int CSHRevise::Detect(bool variantB) {
    if (!BuffersHeld()) return 0;
    const std::int32_t kept[] = {FrontStart, FrontEnd, BackStart, BackEnd};
    if (!variantB) SearchRanges();
    // Every row a detection writes lies in its ranges: a range outside the
    // line, or without pixels (the line means divide by its width), is
    // refused before anything is touched.
    if (!RangeUsable(FrontStart, FrontEnd) || (HasBackSide && !RangeUsable(BackStart, BackEnd))) {
        FrontStart = kept[0];
        FrontEnd = kept[1];
        BackStart = kept[2];
        BackEnd = kept[3];
        return 0;
    }
    ResultFlags = 0;
    FrontFlags = 0;
    BackFlags = 0;
    for (auto* lists : {&FrontStreakPixels, &FrontStreakLevels, &BackStreakPixels, &BackStreakLevels})
        for (auto& list : *lists) list.clear();
    Side front = FrontSide();
    ReviseSide(front, variantB);
    if (HasBackSide) {
        Side back = BackSide();
        ReviseSide(back, variantB);
    }
    return 1;
}

void CSHRevise::ReviseSide(Side& side, bool variantB) {
    const std::int64_t start = side.start;
    const std::int64_t end = side.end;
    const std::int64_t offset = variantB ? 0 : kRowOffsetA;
    const auto average = [&side](std::int64_t pixel, int c) { return int{side.average[3 * pixel + c]}; };
    const auto median = [&side](std::int64_t pixel, int c) { return int{side.median[3 * pixel + c]}; };
    const auto row = [&side, offset](std::int64_t pixel) { return &side.revision[3 * (pixel + offset)]; };

    std::array<int, kChannels> mean{};
    if (ReviceType != 0) {
        for (int c = 0; c < kChannels; ++c) {
            std::int64_t sum = 0;
            for (std::int64_t i = start; i < end; ++i) sum += median(i, c);
            mean[c] = static_cast<int>(sum / (end - start));
        }
    }
    const auto writeFromMean = [&](std::int64_t pixel) {
        for (int c = 0; c < kChannels; ++c) row(pixel)[c] = average(pixel, c) - mean[c];
    };

    if (ReviceType != 0 && ReviceType != 1 && ReviceType != 2) {
        for (std::int64_t i = start; i < end; ++i) writeFromMean(i);
        return;
    }

    // The widening walks stop at a streak pixel of their own, or where the
    // pixel is back within 2 of the line mean in every channel.
    const auto walkStops = [&](std::int64_t pixel) {
        bool nearMean = true;
        for (int c = 0; c < kChannels; ++c) {
            int level = 0, over = 0;
            if (CheckDeviation(side.average[3 * pixel + c], side.median[3 * pixel + c], level, over)) return true;
            if (std::abs(average(pixel, c) - mean[c]) > 2) nearMean = false;
        }
        return nearMean;
    };

    bool previousStreak = false;
    for (std::int64_t i = start; i < end; ++i) {
        bool streak = false;
        for (int c = 0; c < kChannels; ++c) {
            int level = 0, over = 0;
            if (!CheckDeviation(side.average[3 * i + c], side.median[3 * i + c], level, over)) continue;
            streak = true;
            side.pixels[c].push_back(static_cast<std::int32_t>(i));
            side.levels[c].push_back(level);
            if (ReviceType == 0) row(i)[c] = average(i, c) - median(i, c);
            if (ReviceType == 1) row(i)[c] = average(i, c) * 100 / median(i, c);
            if (over && ReviceType != 2) {
                ResultFlags |= kOverLevel | side.marker;
                side.flags |= kOverLevel;
            }
        }
        if (ReviceType == 2) {
            if (streak) {
                writeFromMean(i);
                if (!previousStreak) {
                    for (std::int64_t j = i - 1; j >= start && !walkStops(j); --j) writeFromMean(j);
                }
            } else if (previousStreak) {
                for (std::int64_t j = variantB ? i + 1 : i; j < end && !walkStops(j); ++j) writeFromMean(j);
            }
        }
        previousStreak = streak;
    }
}
