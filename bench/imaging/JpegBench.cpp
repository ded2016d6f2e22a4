// DecodeJpegToDib of a 17-megapixel colour page (3600 × 4800, 4:2:0,
// quality 85: a letter page at 400 dpi with text, rules and a picture), into
// the work page made for it as a page scan decodes, against TurboJPEG's own
// decoding of the same stream to blue, green, red rows of the same stride
// (the anchor; the same library underneath, its fastest road). Target:
// within 1.1x. The program prints the ratio after the table, with the
// decoding into a bitmap made anew each time beside it.
//
// Every row runs several times; the ratio compares the fastest runs, since
// other work on the machine only ever adds time.
#include <benchmark/benchmark.h>
#include <turbojpeg.h>

#include <cstdio>
#include <vector>

#include "imaging/DecodeJpegToDib.h"
#include "imaging/JpegStreams.h"
#include "support/TimingReporter.h"

namespace {

constexpr int kWidth = 3600;
constexpr int kHeight = 4800;

// White paper, lines of dark glyph-like strokes, ruled lines, and a colour
// picture in the upper half.
Picture Page() {
    Picture page(kWidth, kHeight, 3);
    unsigned seed = 12345;
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7FFF; };
    for (int y = 0; y < kHeight; ++y) {
        const bool textLine = (y % 60) >= 12 && (y % 60) < 44 && (y < 600 || y > 2200);
        for (int x = 0; x < kWidth; ++x) {
            BYTE* p = page.At(x, y);
            int v = 245 + static_cast<int>(next() % 8);
            if (textLine && x > 300 && x < 3300 && (x / 18) % 7 != 0 && next() % 3 == 0) v = 20 + static_cast<int>(next() % 40);
            if (y % 400 == 0 || x == 300 || x == 3300) v = 60;
            p[0] = p[1] = p[2] = static_cast<BYTE>(v);
            if (y >= 700 && y < 2100 && x >= 500 && x < 3100) {
                p[0] = static_cast<BYTE>((x - 500) * 255 / 2600);
                p[1] = static_cast<BYTE>((y - 700) * 255 / 1400);
                p[2] = static_cast<BYTE>(128 + (((x / 40) + (y / 40)) % 2) * 60 + static_cast<int>(next() % 16));
            }
        }
    }
    return page;
}

const std::vector<BYTE>& PageStream() {
    static const std::vector<BYTE> stream = EncodeJpeg(Page(), {.quality = 85, .lumaH = 2, .lumaV = 2});
    return stream;
}

void BM_DecodeJpegToDibWorkPage(benchmark::State& state) {
    const std::vector<BYTE>& stream = PageStream();
    Dib page(kWidth, kHeight, 24);
    for (auto _ : state) {
        if (DecodeJpegToDib(stream.data(), stream.size(), page, kJpegFirstLineFirst, kWidth) != kJpegDecodeOk)
            return state.SkipWithError("decoding failed");
        benchmark::DoNotOptimize(page.Store().data());
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

void BM_DecodeJpegToDibNewBitmap(benchmark::State& state) {
    const std::vector<BYTE>& stream = PageStream();
    for (auto _ : state) {
        Dib page;
        if (DecodeJpegToDib(stream.data(), stream.size(), page, kJpegFirstLineFirst, kWidth) != kJpegDecodeOk)
            return state.SkipWithError("decoding failed");
        benchmark::DoNotOptimize(page.Store().data());
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

void BM_TurboJpegDecodeBgr(benchmark::State& state) {
    const std::vector<BYTE>& stream = PageStream();
    const int pitch = static_cast<int>(DibStride(kWidth, 24));
    std::vector<BYTE> rows(static_cast<std::size_t>(pitch) * kHeight);
    tjhandle handle = tjInitDecompress();
    if (!handle) return state.SkipWithError("no TurboJPEG decompressor");
    for (auto _ : state) {
        if (tjDecompress2(handle, stream.data(), static_cast<unsigned long>(stream.size()), rows.data(), kWidth, pitch,
                          kHeight, TJPF_BGR, 0) != 0) {
            state.SkipWithError(tjGetErrorStr2(handle));
            break;
        }
        benchmark::DoNotOptimize(rows.data());
    }
    tjDestroy(handle);
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

BENCHMARK(BM_TurboJpegDecodeBgr)->Unit(benchmark::kMillisecond)->MinTime(1.0)->Repetitions(5);
BENCHMARK(BM_DecodeJpegToDibWorkPage)->Unit(benchmark::kMillisecond)->MinTime(1.0)->Repetitions(5);
BENCHMARK(BM_DecodeJpegToDibNewBitmap)->Unit(benchmark::kMillisecond)->MinTime(1.0)->Repetitions(5);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    std::printf("page stream: %d x %d pixels, %zu bytes\n", kWidth, kHeight, PageStream().size());
    TimingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const char* anchor = "BM_TurboJpegDecodeBgr";
    const struct {
        const char* what;
        const char* name;
        const char* note;
    } rows[] = {{"into the work page", "BM_DecodeJpegToDibWorkPage", "target <= 1.1"},
                {"into a new bitmap", "BM_DecodeJpegToDibNewBitmap", "for comparison"}};
    for (const auto& r : rows) {
        if (!reporter.Has(anchor, r.name)) continue;
        const double ours = reporter.Fastest(r.name) * 1e3;
        const double turbo = reporter.Fastest(anchor) * 1e3;
        std::printf("17 MP page, DecodeJpegToDib %-18s: %8.2f ms, TurboJPEG to BGR %8.2f ms, ratio %.3f (%s)\n",
                    r.what, ours, turbo, ours / turbo, r.note);
    }
    benchmark::Shutdown();
    return 0;
}
