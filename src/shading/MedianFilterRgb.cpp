// The shading checker's windowed median. Indices whose window reaches past
// either end of the line are filled (with padding) and sorted one by one;
// the windows wholly inside the line are kept sorted while they slide, one
// value leaving and one coming per index, which gives the same medians as
// sorting every window afresh at a fraction of the cost.
#include "shading/MedianFilterRgb.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <new>
#include <vector>

namespace {

constexpr WORD kPadEven = 1023;
constexpr WORD kPadOdd = 0;

size_t HalfOf(int width) { return width > 0 ? static_cast<size_t>(width) / 2 : 0; }
size_t WindowOf(int width) { return 2 * HalfOf(width) + 1; }

bool Allocate(std::vector<WORD>& window, size_t entries) {
    try {
        window.assign(entries, WORD{0});
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

// Whether the first n entries of a source and of an output share memory.
bool Overlaps(std::span<const WORD> source, std::span<WORD> out, size_t n) {
    const std::less<const WORD*> before;
    const WORD* s = source.data();
    const WORD* o = out.data();
    return before(s, o + n) && before(o, s + n);
}

// Medians of the indices [begin, end) of one line, every one of whose
// windows lies inside the line: the first window is sorted, then each step
// takes out the value that leaves and puts the new one in its place,
// keeping the window sorted.
void SlideMedians(const WORD* source, WORD* out, size_t begin, size_t end, size_t half, WORD* window) {
    const size_t w = 2 * half + 1;
    std::copy(source + (begin - half), source + (begin + half + 1), window);
    out[begin] = MedianOfWindow(window, static_cast<int>(w));
    for (size_t i = begin + 1; i < end; ++i) {
        const WORD gone = source[i - half - 1];
        const WORD come = source[i + half];
        if (gone != come) {
            size_t at = static_cast<size_t>(std::lower_bound(window, window + w, gone) - window);
            if (come > gone) {
                for (; at + 1 < w && window[at + 1] < come; ++at) window[at] = window[at + 1];
            } else {
                for (; at > 0 && window[at - 1] > come; --at) window[at] = window[at - 1];
            }
            window[at] = come;
        }
        out[i] = window[half];
    }
}

}  // namespace

WORD MedianOfWindow(WORD* window, int w) {
    if (!window || w < 1) return 0;
    // Shell sort: each gap's pass is an insertion sort, the last one (gap 1)
    // leaves the window in ascending order.
    for (int gap = w / 2; gap > 0; gap /= 2) {
        for (int k = gap; k < w; ++k) {
            const WORD value = window[k];
            int at = k;
            for (; at >= gap && window[at - gap] > value; at -= gap) window[at] = window[at - gap];
            window[at] = value;
        }
    }
    return window[w / 2];
}

BOOL FillMedianWindows(int i, std::span<WORD> windowR, std::span<WORD> windowG, std::span<WORD> windowB,
                       std::span<const WORD> sourceR, std::span<const WORD> sourceG, std::span<const WORD> sourceB,
                       int width, int count) {
    if (count < 0) return 0;
    const size_t n = static_cast<size_t>(count);
    const size_t w = WindowOf(width);
    if (windowR.size() < w || windowG.size() < w || windowB.size() < w) return 0;
    if (sourceR.size() < n || sourceG.size() < n || sourceB.size() < n) return 0;
    const std::int64_t first = std::int64_t{i} - static_cast<std::int64_t>(HalfOf(width));
    for (size_t j = 0; j < w; ++j) {
        const std::int64_t p = first + static_cast<std::int64_t>(j);
        if (p >= 0 && p < std::int64_t{count}) {
            const size_t at = static_cast<size_t>(p);
            windowR[j] = sourceR[at];
            windowG[j] = sourceG[at];
            windowB[j] = sourceB[at];
        } else {
            const WORD pad = j % 2 == 0 ? kPadEven : kPadOdd;
            windowR[j] = pad;
            windowG[j] = pad;
            windowB[j] = pad;
        }
    }
    return 1;
}

BOOL MedianFilterRgb(std::span<const WORD> sourceR, std::span<const WORD> sourceG, std::span<const WORD> sourceB,
                     std::span<WORD> outR, std::span<WORD> outG, std::span<WORD> outB, int count, int width) {
    if (count < 0) return 0;
    const size_t n = static_cast<size_t>(count);
    for (const auto& source : {sourceR, sourceG, sourceB})
        if (source.size() < n) return 0;
    for (const auto& out : {outR, outG, outB})
        if (out.size() < n) return 0;
    if (n == 0) return 1;
    for (const auto& source : {sourceR, sourceG, sourceB})
        for (const auto& out : {outR, outG, outB})
            if (Overlaps(source, out, n)) return 0;

    const size_t half = HalfOf(width);
    const size_t w = 2 * half + 1;
    std::vector<WORD> windowR, windowG, windowB;
    if (!Allocate(windowR, w) || !Allocate(windowG, w) || !Allocate(windowB, w)) return 0;

    // Indices [0, leftEnd) and [rightBegin, n) have padding in their windows.
    const size_t leftEnd = std::min(half, n);
    const size_t rightBegin = std::max(leftEnd, n > half ? n - half : 0);
    const auto padded = [&](size_t i) {
        FillMedianWindows(static_cast<int>(i), windowR, windowG, windowB, sourceR, sourceG, sourceB, width, count);
        outR[i] = MedianOfWindow(windowR.data(), static_cast<int>(w));
        outG[i] = MedianOfWindow(windowG.data(), static_cast<int>(w));
        outB[i] = MedianOfWindow(windowB.data(), static_cast<int>(w));
    };
    for (size_t i = 0; i < leftEnd; ++i) padded(i);
    if (leftEnd < rightBegin) {
        SlideMedians(sourceR.data(), outR.data(), leftEnd, rightBegin, half, windowR.data());
        SlideMedians(sourceG.data(), outG.data(), leftEnd, rightBegin, half, windowG.data());
        SlideMedians(sourceB.data(), outB.data(), leftEnd, rightBegin, half, windowB.data());
    }
    for (size_t i = rightBegin; i < n; ++i) padded(i);
    return 1;
}
