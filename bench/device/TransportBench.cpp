// The whole command road (builder, executor, connection library, device
// worker, STI driver stand-in, emulated scanner) next to the same commands
// given to the emulator directly: the difference is the road's cost per
// command. Target: under 50 microseconds of overhead per command.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "device/commands/CmdExecute.h"
#include "device/commands/CommandBuilders.h"
#include "device/connection/ConnectionLibrary.h"
#include "emulator/ScannerEmulator.h"
#include "support/MakerScannerRoad.h"
#include "support/TimingReporter.h"

namespace {

constexpr int kModel = 62;
// This is 65536 bytes, or 0x010000, the same length that the direct read spells out by hand in its
// command block. Change both together, or the two reads move different amounts of data and their
// difference no longer measures the road.
constexpr DWORD kReadLength = 64 * 1024;
// Passed to CmdReadFlash on the road side; the direct command carries the same address as the
// bytes 0x10, 0x00, 0x00.
constexpr DWORD kFlashAddress = 0x100000;

// Returns void so that a benchmark can report the error and leave in one statement, `return
// ReportFailure(...)`.
void ReportFailure(benchmark::State& state, const char* what) {
    state.SkipWithError(what);
}

// The anchor for both TEST UNIT READY rows. The scanner is created and connected before the loop,
// so the timed part is the Execute call on the calling thread.
void BM_Direct_TestUnitReady(benchmark::State& state) {
    auto scanner = emu::ScannerEmulator::ForModel(kModel);
    const auto initiator = scanner->Connect();
    const std::uint8_t cdb[6] = {0, 0, 0, 0, 0, 0};
    for (auto _ : state) {
        const auto outcome = scanner->Execute(initiator, cdb, emu::DataDirection::None, {});
        benchmark::DoNotOptimize(outcome.status);
    }
}

void BM_Road_TestUnitReady(benchmark::State& state) {
    MakerScannerRoad road(kModel);
    if (!road.open()) return ReportFailure(state, "no emulated scanner");
    // A function dialog's commands run inside a session.
    DevLock();
    for (auto _ : state) {
        const DWORD status = CmdTestUnitReady(0, 0);
        if (status != 0) return ReportFailure(state, "TEST UNIT READY failed");
        benchmark::DoNotOptimize(status);
    }
    DevUnlock();
}

// The same loop without the surrounding DevLock and DevUnlock. Compared with the row above, it
// shows what holding one session over many commands saves.
void BM_Road_TestUnitReady_LockPerCommand(benchmark::State& state) {
    MakerScannerRoad road(kModel);
    if (!road.open()) return ReportFailure(state, "no emulated scanner");
    for (auto _ : state) {
        const DWORD status = CmdTestUnitReady(0, 0);
        if (status != 0) return ReportFailure(state, "TEST UNIT READY failed");
        benchmark::DoNotOptimize(status);
    }
}

void BM_Direct_VendorRead64K(benchmark::State& state) {
    auto scanner = emu::ScannerEmulator::ForModel(kModel);
    const auto initiator = scanner->Connect();
    std::vector<std::uint8_t> buffer(kReadLength);
    // Bytes 3 to 5 hold the address, high byte first (0x10, 0x00, 0x00 is kFlashAddress), and
    // bytes 6 to 8 the length (0x01, 0x00, 0x00 is 65536, kReadLength).
    std::uint8_t cdb[10] = {0xE0, 0, 0x96, 0x10, 0x00, 0x00, 0x01, 0x00, 0x00, 0};
    for (auto _ : state) {
        const auto outcome = scanner->Execute(initiator, cdb, emu::DataDirection::In, buffer);
        benchmark::DoNotOptimize(buffer.data());
        benchmark::DoNotOptimize(outcome.transferred);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kReadLength);
}

void BM_Road_VendorRead64K(benchmark::State& state) {
    MakerScannerRoad road(kModel);
    if (!road.open()) return ReportFailure(state, "no emulated scanner");
    DevLock();
    // Allocated once before the loop, as on the direct side, so that neither row times the
    // allocation.
    std::vector<BYTE> buffer(kReadLength);
    for (auto _ : state) {
        const DWORD status = CmdReadFlash(0, 0, kFlashAddress, buffer.data(), kReadLength);
        if (status != 0) return ReportFailure(state, "vendor read failed");
        benchmark::DoNotOptimize(buffer.data());
    }
    DevUnlock();
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kReadLength);
}

// Each direct row has the same fixed iteration count as its road rows. The road rows use real time
// because work done on the device worker's thread would be absent from the benchmark thread's CPU
// time.
BENCHMARK(BM_Direct_TestUnitReady)->Iterations(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Road_TestUnitReady)->Iterations(10000)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_Road_TestUnitReady_LockPerCommand)->Iterations(10000)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_Direct_VendorRead64K)->Iterations(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Road_VendorRead64K)->Iterations(1000)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Scales seconds to microseconds and prints the difference. With direct 2 us and road 12 us, the
// overhead is 10 us and the ratio 6.00, within the target; an overhead of exactly 50 us prints as
// above it. If a filter left out either row, the line says "not measured".
void PrintComparison(const TimingReporter& reporter, const char* label, const std::string& direct,
                     const std::string& road) {
    if (!reporter.Has(direct, road)) {
        std::printf("%-34s  not measured\n", label);
        return;
    }
    const double d = reporter.Fastest(direct) * 1e6;
    const double r = reporter.Fastest(road) * 1e6;
    const double overhead = r - d;
    std::printf("%-34s  direct %9.2f us  road %9.2f us  overhead %8.2f us  ratio %6.2f  %s\n", label, d,
                r, overhead, d > 0 ? r / d : 0.0, overhead < 50.0 ? "(< 50 us target)" : "(ABOVE 50 us target)");
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Initialize removes the flags it knows, so what is left is a mistyped or foreign argument;
    // the program then ends with 1 before measuring.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    TimingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nPer-command overhead of the whole road against the emulator called directly:\n");
    PrintComparison(reporter, "TEST UNIT READY (session held)", "BM_Direct_TestUnitReady",
                    "BM_Road_TestUnitReady");
    PrintComparison(reporter, "TEST UNIT READY (lock per command)", "BM_Direct_TestUnitReady",
                    "BM_Road_TestUnitReady_LockPerCommand");
    PrintComparison(reporter, "64 KiB vendor read (session held)", "BM_Direct_VendorRead64K",
                    "BM_Road_VendorRead64K");
    benchmark::Shutdown();
    return 0;
}
