// The cost of turning a JPEG model's decoded page into the 1-bit page the
// line searches take: a 51 MB 24-bit page (400 dpi, 3307 x 5145 pixels) cut
// to the chart's 3304 pixels around its centre and binarised, against the
// anchor: the same bytes copied once in memory. Restoring the page before
// each cut is not timed. The program prints both and their ratio after the
// table; the target is the cut and binarisation within 2x of the anchor.
// The two steps are timed alone as well: the cut moves every row (a pass
// as dear as the copy), the binarisation reads the page once more.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "device/model/CScannerInfo.h"
#include "imaging/ConvertToBinary.h"
#include "imaging/CUScanRead.h"
#include "imaging/CutOffColorImageByPosValue.h"
#include "support/TimingReporter.h"

namespace {

constexpr LONG kPixels = 3307;
constexpr LONG kLines = 5145;
constexpr DWORD kCutWidth = 3304;
constexpr std::size_t kPageBytes = DibStride(kPixels, 24) * kLines;

// Light and dark areas in the proportion of a chart, with some noise.
Dib ChartLikePage() {
    Dib page(kPixels, kLines, 24, 400, 80);
    for (LONG y = 0; y < kLines; ++y) {
        BYTE* row = page.Row(y);
        for (LONG x = 0; x < kPixels; ++x) {
            const bool dark = (x % 400) < 12 || (y % 600) < 12;
            const BYTE noise = static_cast<BYTE>((x * 7 + y * 13) & 15);
            std::memset(row + 3 * x, dark ? 20 + noise : 220 + noise, 3);
        }
    }
    return page;
}

// Restores the page, then times the steps asked for.
void TimeSteps(benchmark::State& state, bool cut, bool binarise) {
    CScannerInfo info;
    info.SideID = 1;
    CUScanRead scan(&info, nullptr);
    const Dib source = ChartLikePage();
    for (auto _ : state) {
        state.PauseTiming();
        scan.m_frontPage = source;
        state.ResumeTiming();
        if ((cut && CutOffColorImageByPosValue(scan, kPixels / 2, kPixels / 2, 0, kCutWidth, kLines, 1) != 1) ||
            (binarise && ConvertToBinary(scan) != 1)) {
            state.SkipWithError("cut or binarisation failed");
            break;
        }
        benchmark::DoNotOptimize(scan.m_frontPage.Row(0));
    }
}

void BM_CutAndBinarise(benchmark::State& state) {
    TimeSteps(state, true, true);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kPageBytes));
}

// The two steps alone, to show where the time goes.
void BM_CutOnly(benchmark::State& state) { TimeSteps(state, true, false); }
void BM_BinariseOnly(benchmark::State& state) { TimeSteps(state, false, true); }

// The anchor: the page's bytes copied once.
void BM_CopyPage(benchmark::State& state) {
    std::vector<BYTE> source(kPageBytes, 0xA5);
    std::vector<BYTE> page(kPageBytes);
    for (auto _ : state) {
        std::memcpy(page.data(), source.data(), kPageBytes);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kPageBytes));
}

BENCHMARK(BM_CutAndBinarise)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_CutOnly)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_BinariseOnly)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_CopyPage)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    TimingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    if (reporter.Has("BM_CutAndBinarise", "BM_CopyPage")) {
        const double cut = reporter.Fastest("BM_CutAndBinarise") * 1e3;
        const double anchor = reporter.Fastest("BM_CopyPage") * 1e3;
        std::printf("51 MB colour page: cut and binarised %9.3f ms, copied %9.3f ms, ratio %.2f (target <= 2)\n",
                    cut, anchor, cut / anchor);
    }
    benchmark::Shutdown();
    return 0;
}
