// The cost of averaging a shading sheet per column: a 54.5 MB colour page
// (400 dpi, 3584 x 5069 pixels, a white sheet inside a dark border) found
// and averaged over its rows, against the anchor: one plain read-only pass
// summing every byte of the same page. The program prints both and their
// ratio after the table; the target is the averaging within 1.5x of the
// anchor.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>

#include "device/model/CScannerInfo.h"
#include "imaging/CUScanRead.h"
#include "support/TimingReporter.h"

namespace {

constexpr int kDpi = 400;
constexpr LONG kPixels = 3584;
constexpr LONG kLines = 5069;
constexpr LONG kBorder = 126;  // 8 mm
constexpr std::int64_t kPageBytes = std::int64_t{kPixels} * 3 * kLines;

Dib SheetPage() {
    Dib page(kPixels, kLines, 24, kDpi);
    for (LONG row = 0; row < kLines; ++row) {
        BYTE* p = page.Row(row);
        for (LONG x = 0; x < kPixels; ++x) {
            const bool border = x < kBorder || x >= kPixels - kBorder;
            p[3 * x] = border ? 26 : static_cast<BYTE>(226 + (x + row) % 7);
            p[3 * x + 1] = border ? 24 : static_cast<BYTE>(229 + (x * 3 + row) % 5);
            p[3 * x + 2] = border ? 24 : static_cast<BYTE>(231 + (row * 5 + x) % 9);
        }
    }
    return page;
}

void BM_AverageShadingSheet(benchmark::State& state) {
    CScannerInfo info;
    CUScanRead scan(&info, nullptr);
    scan.m_frontPage = SheetPage();
    if (scan.AllocAverages(1) != 1) return state.SkipWithError("no arrays");
    for (auto _ : state) {
        if (scan.AverageShadingSheet(1, kDpi, kDpi, 0) != 1) {
            state.SkipWithError("sheet not found");
            break;
        }
        benchmark::DoNotOptimize(scan.m_colorAverages[0].data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * kPageBytes);
}

// The anchor: every byte of the page read once and summed.
void BM_ByteSum(benchmark::State& state) {
    const Dib page = SheetPage();
    const auto bits = page.Bits();
    for (auto _ : state) {
        std::uint64_t sum = 0;
        for (const BYTE b : bits) sum += b;
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(state.iterations() * kPageBytes);
}

BENCHMARK(BM_AverageShadingSheet)->Unit(benchmark::kMillisecond)->MinTime(1.0)->Repetitions(3);
BENCHMARK(BM_ByteSum)->Unit(benchmark::kMillisecond)->MinTime(1.0)->Repetitions(3);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    TimingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    if (reporter.Has("BM_AverageShadingSheet", "BM_ByteSum")) {
        const double average = reporter.Fastest("BM_AverageShadingSheet") * 1e3;
        const double anchor = reporter.Fastest("BM_ByteSum") * 1e3;
        std::printf("54.5 MB colour sheet: averaged per column %9.3f ms, bytes summed %9.3f ms, "
                    "ratio %.2f (target <= 1.5)\n",
                    average, anchor, average / anchor);
    }
    benchmark::Shutdown();
    return 0;
}
