// The cost of reading a 1.5 MiB flash area through the whole road (command
// functions, request block, connection library, STI driver,
// emulator): as the shading readers do it, 6,144 reads of 256 bytes (each
// with its TEST UNIT READY), against one read of the whole area (the
// anchor). The program prints both and their ratio after the table; the
// target is the chunked read within 3x of the single transfer. For the
// breakdown it also times the same two reads on the emulator alone, and the
// floor under any road: the bare copies with one lock per command.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "device/commands/CmdExecute.h"
#include "device/commands/FlashCommands.h"
#include "device/connection/ConnectionLibrary.h"
#include "emulator/ScannerEmulator.h"
#include "support/MakerScannerRoad.h"
#include "support/TimingReporter.h"

namespace {

constexpr DWORD kAreaSize = 0x180000;
constexpr DWORD kBlock = 256;
constexpr DWORD kAddress = 0x820000;
constexpr int kModel = 57;

// One emulated scanner opened through the connection library, its flash
// area written once.
class Road : public MakerScannerRoad {
public:
    Road() : MakerScannerRoad(kModel) {
        std::vector<BYTE> image(kAreaSize);
        for (DWORD i = 0; i < kAreaSize; ++i) image[i] = static_cast<BYTE>(i * 31 + 7);
        m_ok = open() && WriteFlashData(0, 0, kAddress, kAreaSize, image.data()) == 1;
    }
    bool ok() const { return m_ok; }

private:
    bool m_ok = false;
};

void BM_RoadSingleRead(benchmark::State& state) {
    Road road;
    if (!road.ok()) return state.SkipWithError("no scanner");
    std::vector<BYTE> area(kAreaSize);
    for (auto _ : state) {
        if (ReadFlashData(0, 0, kAddress, kAreaSize, area.data()) != 1) state.SkipWithError("read failed");
        benchmark::DoNotOptimize(area.data());
    }
    state.SetBytesProcessed(state.iterations() * kAreaSize);
}

void BM_RoadChunkedRead(benchmark::State& state) {
    Road road;
    if (!road.ok()) return state.SkipWithError("no scanner");
    std::vector<BYTE> area(kAreaSize);
    for (auto _ : state) {
        for (DWORD offset = 0; offset < kAreaSize; offset += kBlock)
            if (ReadFlashData(0, 0, kAddress + offset, kBlock, area.data() + offset) != 1) {
                state.SkipWithError("read failed");
                break;
            }
        benchmark::DoNotOptimize(area.data());
    }
    state.SetBytesProcessed(state.iterations() * kAreaSize);
}

// The emulator alone: the same commands handed to it directly, over the
// same written flash area.
void DirectReads(benchmark::State& state, DWORD block) {
    auto scanner = emu::ScannerEmulator::ForModel(kModel);
    const auto who = scanner->Connect();
    std::vector<BYTE> area(kAreaSize);
    for (DWORD i = 0; i < kAreaSize; ++i) area[i] = static_cast<BYTE>(i * 31 + 7);
    const std::uint8_t write[10] = {0xE1, 0, 0xA9, static_cast<BYTE>(kAddress >> 16),
                                    static_cast<BYTE>(kAddress >> 8), static_cast<BYTE>(kAddress),
                                    static_cast<BYTE>(kAreaSize >> 16), static_cast<BYTE>(kAreaSize >> 8),
                                    static_cast<BYTE>(kAreaSize), 0};
    if (scanner->Execute(who, write, emu::DataDirection::Out, area).status != emu::kStatusGood)
        return state.SkipWithError("flash write failed");
    const std::uint8_t tur[6] = {};
    for (auto _ : state) {
        for (DWORD offset = 0; offset < kAreaSize; offset += block) {
            const DWORD at = kAddress + offset;
            const std::uint8_t cdb[10] = {0xE0, 0, 0x96, static_cast<BYTE>(at >> 16), static_cast<BYTE>(at >> 8),
                                          static_cast<BYTE>(at), static_cast<BYTE>(block >> 16),
                                          static_cast<BYTE>(block >> 8), static_cast<BYTE>(block), 0};
            scanner->Execute(who, tur, emu::DataDirection::None, {});
            scanner->Execute(who, cdb, emu::DataDirection::In, std::span<std::uint8_t>(area.data() + offset, block));
        }
        benchmark::DoNotOptimize(area.data());
    }
}
// The floor under any road: the same bytes only copied, in one piece or in
// 256-byte pieces with one uncontended lock taken for each of the 12,288
// commands (the least a serialised command can cost), and nothing else.
void FloorCopies(benchmark::State& state, DWORD block) {
    // The program always has its connection worker beside the caller. Once
    // a process has started a second thread, every lock is an atomic
    // operation; before, the C library takes a cheaper path.
    std::thread([] {}).join();
    std::vector<BYTE> flash(kAreaSize);
    for (DWORD i = 0; i < kAreaSize; ++i) flash[i] = static_cast<BYTE>(i * 31 + 7);
    std::vector<BYTE> area(kAreaSize);
    std::mutex turn;
    for (auto _ : state) {
        for (DWORD offset = 0; offset < kAreaSize; offset += block) {
            if (block != kAreaSize) {
                std::lock_guard readiness(turn);
                benchmark::ClobberMemory();
            }
            std::lock_guard read(turn);
            std::memcpy(area.data() + offset, flash.data() + offset, block);
            benchmark::ClobberMemory();
        }
        benchmark::DoNotOptimize(area.data());
    }
}
void BM_FloorSingleCopy(benchmark::State& state) { FloorCopies(state, kAreaSize); }
void BM_FloorChunkedCopy(benchmark::State& state) { FloorCopies(state, kBlock); }

void BM_EmulatorSingleRead(benchmark::State& state) { DirectReads(state, kAreaSize); }
void BM_EmulatorChunkedRead(benchmark::State& state) { DirectReads(state, kBlock); }

BENCHMARK(BM_RoadSingleRead)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_RoadChunkedRead)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_EmulatorSingleRead)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_EmulatorChunkedRead)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_FloorSingleCopy)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_FloorChunkedCopy)->Unit(benchmark::kMillisecond)->MinTime(0.5);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    TimingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const struct {
        const char* what;
        const char* single;
        const char* chunked;
    } pairs[] = {{"whole road", "BM_RoadSingleRead", "BM_RoadChunkedRead"},
                 {"emulator alone", "BM_EmulatorSingleRead", "BM_EmulatorChunkedRead"},
                 {"copies + locks", "BM_FloorSingleCopy", "BM_FloorChunkedCopy"}};
    for (const auto& p : pairs) {
        if (!reporter.Has(p.single, p.chunked)) continue;
        const double single = reporter.Fastest(p.single) * 1e3;
        const double chunked = reporter.Fastest(p.chunked) * 1e3;
        std::printf("1.5 MiB flash read, %-14s: one transfer %9.3f ms, 6144 x 256 bytes %9.3f ms, "
                    "ratio %.2f (target <= 3)\n",
                    p.what, single, chunked, chunked / single);
    }
    // What the road adds to each of the chunked read's 12,288 commands (a
    // TEST UNIT READY before every read), over the emulator's own work.
    if (reporter.Has("BM_RoadChunkedRead", "BM_EmulatorChunkedRead"))
        std::printf("road cost per command: %.3f us (12288 commands)\n",
                    (reporter.Fastest("BM_RoadChunkedRead") - reporter.Fastest("BM_EmulatorChunkedRead")) * 1e6 /
                        (2.0 * kAreaSize / kBlock));
    benchmark::Shutdown();
    return 0;
}
