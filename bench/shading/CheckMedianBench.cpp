// The shading checker's medians of one read of the default family: width
// 15 over six lines of 16,384 white coefficients (the front and the back
// triple, two MedianFilterRgb calls), against the anchor: the same padded
// windows filled one by one and their medians taken with std::nth_element.
// Both must give the same medians. The program prints the ratio after the
// table; the target is at most 1.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <random>
#include <vector>

#include "platform/WinTypes.h"
#include "shading/MedianFilterRgb.h"
#include "support/TimingReporter.h"

namespace {

constexpr int kRepetitions = 5;
constexpr double kTarget = 1.0;
constexpr int kWidth = 15;
constexpr size_t kValues = 16384;
constexpr size_t kLines = 6;

using Lines = std::array<std::vector<WORD>, kLines>;

// Coefficients as a white sheet gives them: a level that drifts across the
// line, a little noise, and now and then a dust spike up or down.
Lines Coefficients() {
    std::mt19937 random(5400);
    std::uniform_int_distribution<int> noise(-12, 12);
    std::uniform_int_distribution<int> spike(0, 199);
    Lines lines;
    for (size_t k = 0; k < kLines; ++k) {
        lines[k].resize(kValues);
        for (size_t i = 0; i < kValues; ++i) {
            int v = 700 + static_cast<int>(k * 20) + static_cast<int>(i % 2048) / 32 + noise(random);
            const int s = spike(random);
            if (s == 0) v += 250;
            if (s == 1) v -= 300;
            lines[k][i] = static_cast<WORD>(std::clamp(v, 0, 1023));
        }
    }
    return lines;
}

void Filter(const Lines& in, Lines& out) {
    const int n = static_cast<int>(kValues);
    MedianFilterRgb(in[0], in[1], in[2], out[0], out[1], out[2], n, kWidth);
    MedianFilterRgb(in[3], in[4], in[5], out[3], out[4], out[5], n, kWidth);
}

// The anchor: every window filled afresh, padded 1023 / 0 past the ends,
// and its middle found by nth_element.
void Anchor(const Lines& in, Lines& out) {
    constexpr size_t half = kWidth / 2;
    constexpr size_t w = 2 * half + 1;
    std::array<WORD, w> window{};
    for (size_t k = 0; k < kLines; ++k) {
        const WORD* source = in[k].data();
        for (size_t i = 0; i < kValues; ++i) {
            if (i >= half && i + half < kValues) {
                std::copy(source + (i - half), source + (i + half + 1), window.begin());
            } else {
                for (size_t j = 0; j < w; ++j) {
                    const std::int64_t p = static_cast<std::int64_t>(i + j) - static_cast<std::int64_t>(half);
                    const bool inside = p >= 0 && p < static_cast<std::int64_t>(kValues);
                    window[j] = inside ? source[p] : (j % 2 == 0 ? WORD{1023} : WORD{0});
                }
            }
            std::nth_element(window.begin(), window.begin() + half, window.end());
            out[k][i] = window[half];
        }
    }
}

Lines Blank() {
    Lines lines;
    for (auto& line : lines) line.assign(kValues, 0);
    return lines;
}

bool SameMedians() {
    const Lines in = Coefficients();
    Lines a = Blank(), b = Blank();
    Filter(in, a);
    Anchor(in, b);
    return a == b;
}

void Run(benchmark::State& state, void (*filter)(const Lines&, Lines&)) {
    if (!SameMedians()) return state.SkipWithError("the filter's medians differ from the anchor's");
    const Lines in = Coefficients();
    Lines out = Blank();
    for (auto _ : state) {
        filter(in, out);
        benchmark::DoNotOptimize(out[5].data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kLines * kValues));
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RegisterBenchmark("MedianFilterRgb", [](benchmark::State& s) { Run(s, &Filter); })
        ->Unit(benchmark::kMicrosecond)
        ->MinTime(0.2)
        ->Repetitions(kRepetitions);
    benchmark::RegisterBenchmark("nth_element", [](benchmark::State& s) { Run(s, &Anchor); })
        ->Unit(benchmark::kMicrosecond)
        ->MinTime(0.2)
        ->Repetitions(kRepetitions);
    TimingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    if (reporter.Has("MedianFilterRgb", "nth_element")) {
        const double f = reporter.Fastest("MedianFilterRgb") * 1e6, a = reporter.Fastest("nth_element") * 1e6;
        std::printf("width %d, %zu x %zu coefficients: MedianFilterRgb %8.1f us, nth_element %8.1f us; "
                    "ratio %5.2f (target <= %.0f)\n",
                    kWidth, kLines, kValues, f, a, f / a, kTarget);
    }
    benchmark::Shutdown();
    return 0;
}
