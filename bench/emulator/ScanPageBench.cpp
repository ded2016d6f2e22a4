// What a scanned page costs the emulated scanner: one A4 page at 400 dpi,
// SET WINDOW, SCAN and READ(10) in 256 KiB reads to the page's end. The
// anchor is the blank page in line art; the chart in line art, grey and
// colour, the chart as a JPEG stream (encoded when the scan starts) and the
// shading sheet in colour are printed as ratios to it after the table.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "emulator/ScannerEmulator.h"
#include "emulator/ShadingSheetSource.h"
#include "emulator/TestChartSource.h"
#include "support/TimingReporter.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
// 262144 bytes, or 0x040000, which goes into the READ(10) command as the bytes 0x04, 0x00, 0x00.
constexpr std::uint32_t kRead = 256 * 1024;

// Builds the SET WINDOW data: an 8-byte header, whose last byte gives the descriptor's length of
// 64, then the descriptor itself, at d.
Bytes WindowList(std::uint8_t bits, std::uint8_t compression) {
    Bytes list(8 + 64, 0);
    list[7] = 64;
    std::uint8_t* d = list.data() + 8;
    // Both resolutions are two bytes, high byte first: 400 is 0x0190, so 0x01 and then 0x90.
    d[2] = d[4] = 400 >> 8;
    d[3] = d[5] = 400 & 0xFF;
    const std::uint32_t width = 9921, length = 15435;
    // Writes width and length as four bytes each, high byte first. The shifts run 24, 16, 8, 0, so
    // 9921 (0x26C1) becomes 00 00 26 C1 and 15435 (0x3C4B) becomes 00 00 3C 4B.
    for (int i = 0; i < 4; ++i) {
        d[14 + i] = static_cast<std::uint8_t>(width >> (24 - 8 * i));
        d[18 + i] = static_cast<std::uint8_t>(length >> (24 - 8 * i));
    }
    // The image composition follows from the depth: 24 bits gives 5 (colour), 8 bits gives 2
    // (grey), and other depths give 0 (line art).
    d[25] = bits == 24 ? 5 : bits == 8 ? 2 : 0;
    d[26] = bits;
    d[32] = compression;
    return list;
}

// One iteration is one whole page: window, scan, then reads to the end. The source is put into the
// emulator's runtime before the loop and serves all iterations, so creating it is not timed.
void ScanPages(benchmark::State& state, int model, std::shared_ptr<emu::ImageSource> source, std::uint8_t bits,
               std::uint8_t compression) {
    auto scanner = emu::ScannerEmulator::ForModel(model);
    scanner->WithRuntime([&](emu::DeviceRuntime& r) { r.scan.source = source; });
    const auto who = scanner->Connect();
    Bytes list = WindowList(bits, compression);
    // The list is 72 bytes long, which fits the low length byte alone; a list over 255 bytes would
    // need the byte before it too.
    const Bytes setWindow = {0x24, 0, 0, 0, 0, 0, 0, 0, static_cast<std::uint8_t>(list.size()), 0};
    const Bytes scan = {0x1B, 0, 0, 0, 0, 0};
    const Bytes read = {0x28, 0, 0, 0, 0, 0, kRead >> 16, (kRead >> 8) & 0xFF, kRead & 0xFF, 0};
    Bytes block(kRead);
    std::size_t bytes = 0;
    for (auto _ : state) {
        scanner->Execute(who, setWindow, emu::DataDirection::Out, list);
        if (scanner->Execute(who, scan, emu::DataDirection::None, {}).status != emu::kStatusGood) {
            state.SkipWithError("scan refused");
            return;
        }
        // The page's length is not computed here: reading goes on until a status other than good.
        // The bytes are added before that test, so a last, partly filled block still counts.
        for (;;) {
            const auto out = scanner->Execute(who, read, emu::DataDirection::In, block);
            bytes += out.transferred;
            benchmark::DoNotOptimize(block.data());
            if (out.status != emu::kStatusGood) break;
        }
    }
    // The sum of what was really transferred over all iterations, not of the block sizes asked
    // for.
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}

void BM_BlankLineArt(benchmark::State& s) { ScanPages(s, 62, std::make_shared<emu::BlankPageSource>(), 1, 0); }
void BM_ChartLineArt(benchmark::State& s) { ScanPages(s, 62, std::make_shared<emu::TestChartSource>(), 1, 0); }
void BM_ChartGrey(benchmark::State& s) { ScanPages(s, 62, std::make_shared<emu::TestChartSource>(), 8, 0); }
void BM_ChartColour(benchmark::State& s) { ScanPages(s, 62, std::make_shared<emu::TestChartSource>(), 24, 0); }
// The JPEG row runs on model 42 while the others, the anchor included, run on model 62, so its
// ratio also compares two models.
void BM_ChartJpeg(benchmark::State& s) { ScanPages(s, 42, std::make_shared<emu::TestChartSource>(), 24, 0x81); }
void BM_SheetColour(benchmark::State& s) {
    ScanPages(s, 62, std::make_shared<emu::ShadingSheetSource>(), 24, 0);
}

// No iteration count is fixed here, so the library chooses one; the three repetitions give the
// reporter several runs of each row.
BENCHMARK(BM_BlankLineArt)->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(BM_ChartLineArt)->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(BM_ChartGrey)->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(BM_ChartColour)->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(BM_ChartJpeg)->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(BM_SheetColour)->Unit(benchmark::kMillisecond)->Repetitions(3);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    TimingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const char* anchor = "BM_BlankLineArt";
    // The ratios need the blank page as their base, so nothing is printed when a filter leaves it
    // out. With a base of 20 ms, a row of 50 ms prints a ratio of 2.50.
    if (reporter.Has(anchor)) {
        const double base = reporter.Fastest(anchor);
        std::printf("anchor: blank line-art page %.2f ms\n", base * 1e3);
        for (const char* name :
             {"BM_ChartLineArt", "BM_ChartGrey", "BM_ChartColour", "BM_ChartJpeg", "BM_SheetColour"}) {
            if (!reporter.Has(name)) continue;
            std::printf("%-16s %8.2f ms  ratio %6.2f to the anchor\n", name, reporter.Fastest(name) * 1e3,
                        reporter.Fastest(name) / base);
        }
    }
    benchmark::Shutdown();
    return 0;
}
