// The cost of the still-image driver layer over the emulator: the same
// TEST UNIT READY and 64 KiB flash read, once on the emulator directly (the
// anchor) and once through IStiDevice::Escape with a packed request. A
// row's time is that of one command; compare the Sti rows with their Direct
// anchors; the program prints the overhead per command and the ratio after
// the table.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "emulator/ScannerEmulator.h"
#include "platform/sti/EmulatedDevices.h"
#include "platform/sti/StillImage.h"
#include "support/TimingReporter.h"

namespace {

// Needs the three length bytes of the read command: 65536 is one more than two bytes can hold.
constexpr std::uint32_t kReadLength = 64 * 1024;

// The length goes into bytes 6 to 8, high byte first: 65536 gives 0x01, 0x00, 0x00. The casts cut
// each shifted value to its low byte; without them the braces would reject 256 and 65536 as
// narrowing.
std::vector<std::uint8_t> FlashReadCdb() {
    return {0xE0, 0, 0x96, 0, 0, 0, static_cast<std::uint8_t>(kReadLength >> 16),
            static_cast<std::uint8_t>(kReadLength >> 8), static_cast<std::uint8_t>(kReadLength), 0};
}

// A length of 0 means a command without data: the buffer is empty and the direction None.
// Otherwise the data comes in from the scanner.
void RunDirect(benchmark::State& state, const std::vector<std::uint8_t>& cdb, std::size_t length) {
    auto scanner = emu::ScannerEmulator::ForModel(62);
    const auto who = scanner->Connect();
    std::vector<std::uint8_t> data(length);
    const auto direction = length ? emu::DataDirection::In : emu::DataDirection::None;
    for (auto _ : state) {
        const auto outcome = scanner->Execute(who, cdb, direction, data);
        if (outcome.status != emu::kStatusGood) state.SkipWithError("command failed");
        benchmark::DoNotOptimize(data.data());
    }
    state.SetItemsProcessed(state.iterations());
}

void RunSti(benchmark::State& state, const std::vector<std::uint8_t>& cdb, std::size_t length) {
    // Declared first, so it is destroyed last, after the device and the still-image object have
    // been released below.
    sti::ScopedEmulatedDevice device(emu::ScannerEmulator::ForModel(62));
    IStillImage* sti = nullptr;
    IStiDevice* dev = nullptr;
    // The second call runs only if the first succeeded, so sti is not used before it is set. On
    // failure, an sti that was already created still has to be released.
    if (FAILED(StiCreateInstance(nullptr, STI_VERSION, &sti, nullptr)) ||
        FAILED(sti->CreateDevice(device.WideName().c_str(), STI_DEVICE_CREATE_STATUS, &dev, nullptr))) {
        state.SkipWithError("no device");
        if (sti) sti->Release();
        return;
    }
    std::vector<std::uint8_t> data(length);
    DWORD status = 0;
    // Filled once and reused by each iteration. It holds raw pointers to data and status, so both
    // must stay in place, and data must not be resized, until the loop ends.
    StiPackedRequest request{};
    request.direction = length ? STI_DIRECTION_IN : STI_DIRECTION_NONE;
    std::copy(cdb.begin(), cdb.end(), request.cdb);
    request.cdbLength = static_cast<WORD>(cdb.size());
    request.dataLength = static_cast<DWORD>(length);
    request.data = length ? data.data() : nullptr;
    request.status = &status;
    for (auto _ : state) {
        // Locking and unlocking belong to the timed part, so the printed overhead covers them as
        // well as the Escape call.
        if (FAILED(dev->LockDevice(1000)) ||
            FAILED(dev->Escape(STI_ESCAPE_EXECUTE, &request, sizeof(request), nullptr, 0, nullptr)))
            state.SkipWithError("escape failed");
        dev->UnLockDevice();
        benchmark::DoNotOptimize(data.data());
    }
    state.SetItemsProcessed(state.iterations());
    dev->Release();
    sti->Release();
}

// Six zero bytes: operation code 0 is TEST UNIT READY, which moves no data, hence the length 0 in
// its two rows.
const std::vector<std::uint8_t> kTur = {0, 0, 0, 0, 0, 0};

void BM_DirectTestUnitReady(benchmark::State& state) { RunDirect(state, kTur, 0); }
void BM_StiTestUnitReady(benchmark::State& state) { RunSti(state, kTur, 0); }
void BM_DirectRead64K(benchmark::State& state) { RunDirect(state, FlashReadCdb(), kReadLength); }
void BM_StiRead64K(benchmark::State& state) { RunSti(state, FlashReadCdb(), kReadLength); }

// Both rows of a pair run the same number of iterations; the reads get fewer because each moves 64
// KiB.
BENCHMARK(BM_DirectTestUnitReady)->Iterations(10000);
BENCHMARK(BM_StiTestUnitReady)->Iterations(10000);
BENCHMARK(BM_DirectRead64K)->Iterations(1000);
BENCHMARK(BM_StiRead64K)->Iterations(1000);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    TimingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The names must match the registered functions, since the reporter is asked for them by text.
    // A pair with a row left out by a filter is skipped.
    const struct {
        const char* what;
        const char* anchor;
        const char* measured;
    } pairs[] = {{"TEST UNIT READY", "BM_DirectTestUnitReady", "BM_StiTestUnitReady"},
                 {"64 KiB vendor read", "BM_DirectRead64K", "BM_StiRead64K"}};
    for (const auto& p : pairs) {
        if (!reporter.Has(p.anchor, p.measured)) continue;
        const double anchor = reporter.Fastest(p.anchor);
        const double measured = reporter.Fastest(p.measured);
        // Times are in seconds: an anchor of 1 us and a measured 4 us print an overhead of 3.000
        // us and a ratio of 4.00.
        std::printf("%-20s driver layer overhead %8.3f us per command, ratio %.2f to the emulator alone\n",
                    p.what, (measured - anchor) * 1e6, measured / anchor);
    }
    benchmark::Shutdown();
    return 0;
}
