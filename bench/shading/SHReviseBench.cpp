// The streak engine's median lines: both sides of a 7,344-pixel line, three
// channels, windows of 31, against the anchor that gathers the same padded
// window per pixel and channel and takes its middle with std::nth_element.
// The outputs are compared before the timing; the target is the engine at
// or below the anchor's time.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <random>
#include <vector>

#include "shading/CSHRevise.h"
#include "support/TimingReporter.h"

namespace {

constexpr std::uint32_t kPixels = 7344;
constexpr int kMedianPixel = 30;
constexpr int kRepetitions = 5;
constexpr double kTarget = 1.0;

// A white sheet's averages: levels near 200 with noise, a few streaks and
// dark margins at both ends, as the averaged scans look.
std::vector<BYTE> SheetLine(unsigned seed) {
    std::mt19937 random(seed);
    std::vector<BYTE> line(3 * kPixels);
    for (std::uint32_t i = 0; i < kPixels; ++i) {
        for (int c = 0; c < 3; ++c) {
            int level = 195 + static_cast<int>(random() % 11);
            if (i < 120 || i >= kPixels - 120) level = 20 + static_cast<int>(random() % 20);
            if (i % 577 == 0) level -= 40;
            line[3 * i + c] = static_cast<BYTE>(level);
        }
    }
    return line;
}

void AnchorLine(const std::vector<BYTE>& line, std::vector<BYTE>& out) {
    const int half = kMedianPixel / 2;
    BYTE window[2 * half + 1];
    // The signed 64-bit index lets i - half go below zero at the left end and still compare
    // correctly with the unsigned kPixels.
    for (std::int64_t i = 0; i < kPixels; ++i) {
        for (int c = 0; c < 3; ++c) {
            for (int k = 0; k <= 2 * half; ++k) {
                const std::int64_t j = i - half + k;
                // Past the ends, even window places get 255 and odd ones 0, so the padding nearly
                // cancels out. At pixel 0, places 0 to 14 are padding, eight times 255 and seven
                // times 0, and the middle of the 31 is the ninth smallest of the 16 real values.
                window[k] = (j >= 0 && j < kPixels) ? line[3 * j + c] : (k % 2 == 0 ? 255 : 0);
            }
            // nth_element only puts the middle value in its place and shuffles the rest, which is
            // harmless because the window is refilled for each channel.
            std::nth_element(window, window + half, window + 2 * half + 1);
            out[3 * i + c] = window[half];
        }
    }
}

struct Lines {
    std::vector<BYTE> front = SheetLine(1);
    std::vector<BYTE> back = SheetLine(2);
};

const Lines& Input() {
    static const Lines lines;
    return lines;
}

// Gives the engine the same input and window setting for the check and for the timing. It returns
// false when AllocBuffers does not report 1, and the averages are then left unset.
bool PrepareEngine(CSHRevise& engine) {
    engine.MedianPixel = kMedianPixel;
    if (engine.AllocBuffers(kPixels) != 1) return false;
    engine.FrontAverageBytes = Input().front;
    engine.BackAverageBytes = Input().back;
    return true;
}

void Engine(benchmark::State& state) {
    CSHRevise engine(1);
    if (!PrepareEngine(engine)) return state.SkipWithError("no buffers");
    for (auto _ : state) {
        // One call fills both sides, matching the two AnchorLine calls in an iteration of Anchor.
        engine.MedianFilterLines();
        benchmark::DoNotOptimize(engine.MedianFront.data());
        benchmark::DoNotOptimize(engine.MedianBack.data());
        benchmark::ClobberMemory();
    }
}

void Anchor(benchmark::State& state) {
    std::vector<BYTE> front(3 * kPixels), back(3 * kPixels);
    for (auto _ : state) {
        // OutputsAgree has already built the input by now, so the loop does not pay for generating
        // it.
        AnchorLine(Input().front, front);
        AnchorLine(Input().back, back);
        benchmark::DoNotOptimize(front.data());
        benchmark::DoNotOptimize(back.data());
        benchmark::ClobberMemory();
    }
}

bool OutputsAgree() {
    CSHRevise engine(1);
    if (!PrepareEngine(engine)) return false;
    engine.MedianFilterLines();
    std::vector<BYTE> front(3 * kPixels), back(3 * kPixels);
    AnchorLine(Input().front, front);
    AnchorLine(Input().back, back);
    // Comparing whole vectors covers their lengths as well as the padded pixels at both ends. It
    // also confirms that a MedianPixel of 30 means the 31-wide window of the reference.
    return engine.MedianFront == front && engine.MedianBack == back;
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (!OutputsAgree()) {
        std::printf("MedianFilterLines differs from the nth_element medians\n");
        return 1;
    }
    benchmark::RegisterBenchmark("MedianFilterLines", Engine)
        ->Unit(benchmark::kMicrosecond)
        ->MinTime(0.2)
        ->Repetitions(kRepetitions);
    benchmark::RegisterBenchmark("NthElementMedians", Anchor)
        ->Unit(benchmark::kMicrosecond)
        ->MinTime(0.2)
        ->Repetitions(kRepetitions);
    TimingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    if (reporter.Has("MedianFilterLines", "NthElementMedians")) {
        const double ratio = reporter.Fastest("MedianFilterLines") / reporter.Fastest("NthElementMedians");
        // A missed target only adds a word to the output; the exit code stays 0.
        std::printf("MedianFilterLines / nth_element medians: %.3f (target <= %.1f)%s\n", ratio, kTarget,
                    ratio <= kTarget ? "" : "  MISSED");
    }
    benchmark::Shutdown();
    return 0;
}
