// The cost of reading and of writing the adjustment values through the
// whole road (the record, the command layer, the connection library, the
// STI driver, the emulator), against the same commands replayed as they
// went out (same command blocks, directions, lengths and data) through the
// command road (the anchor): what the record and its page layout add to
// the commands themselves. The emulator keeps every write in its state
// file, which is most of a write's time, on both sides. The program records
// the commands of one read and one write first, prints both timings and
// their ratios after the table; the target is each within 1.5x of its
// commands.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "RecordingSti.h"
#include "device/commands/ReportCommandResult.h"
#include "device/model/CScannerInfo.h"
#include "imaging/CAdjustValues.h"
#include "support/IsolatedProfileRoad.h"
#include "support/TimingReporter.h"
#include "support/WireReplay.h"

namespace {

// The 24-byte layout.
constexpr int kModel = 62;
constexpr int kRepetitions = 3;

class Road : public IsolatedProfileRoad {
public:
    explicit Road(bool record) : IsolatedProfileRoad("adjust", kModel, record) {}

    static bool Open(CScannerInfo& info) {
        info.Open(1, 0, 0, 1, 0, 1);
        return info.valid == 1 && info.modelCode == kModel;
    }
};

std::vector<WireCommand> g_readWire;
std::vector<WireCommand> g_writeWire;

void Fill(CAdjustValues& record) {
    for (int i = 0; i < ADJUST_VALUE_SET::ValueCount; ++i) record.values[i] = (i - 5) * 0.7;
    for (int i = 0; i < ADJUST_VALUE_SET::OptionCount; ++i) record.options[i] = static_cast<BYTE>(i * 17);
}

bool CountCommands() {
    Road road(true);
    if (!road.ok()) return false;
    CScannerInfo info;
    if (!Road::Open(info)) return false;
    CAdjustValues record(&info);
    Fill(record);
    WireLog::Get().Clear();
    if (!record.Write()) return false;
    g_writeWire = WireLog::Get().Commands();
    WireLog::Get().Clear();
    if (!record.Read()) return false;
    g_readWire = WireLog::Get().Commands();
    return !g_readWire.empty() && !g_writeWire.empty();
}

void BM_Read(benchmark::State& state) {
    Road road(false);
    if (!road.ok()) return state.SkipWithError("no STI");
    CScannerInfo info;
    if (!Road::Open(info)) return state.SkipWithError("not opened");
    CAdjustValues record(&info);
    for (auto _ : state) {
        if (!record.Read()) return state.SkipWithError("read failed");
        benchmark::DoNotOptimize(record.values[0]);
    }
}

void BM_Write(benchmark::State& state) {
    Road road(false);
    if (!road.ok()) return state.SkipWithError("no STI");
    CScannerInfo info;
    if (!Road::Open(info)) return state.SkipWithError("not opened");
    CAdjustValues record(&info);
    Fill(record);
    for (auto _ : state) {
        if (!record.Write()) return state.SkipWithError("write failed");
    }
}

void Replay(benchmark::State& state, const std::vector<WireCommand>& wire) {
    Road road(false);
    if (!road.ok()) return state.SkipWithError("no STI");
    CScannerInfo info;
    if (!Road::Open(info)) return state.SkipWithError("not opened");
    std::vector<BYTE> buffer(256);
    for (auto _ : state) {
        for (const WireCommand& c : wire) {
            ReplayWireCommand(c, buffer);
        }
    }
    state.counters["commands"] = static_cast<double>(wire.size());
}
void BM_ReplayRead(benchmark::State& state) { Replay(state, g_readWire); }
void BM_ReplayWrite(benchmark::State& state) { Replay(state, g_writeWire); }

}  // namespace

int main(int argc, char** argv) {
    // No message box may wait for anyone.
    PollingInProgress = 1;
    if (!CountCommands()) {
        std::fprintf(stderr, "the emulated scanner could not be opened, read or written\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    for (auto [name, fn] : {std::pair{"BM_Read", &BM_Read}, std::pair{"BM_Write", &BM_Write},
                            std::pair{"BM_ReplayRead", &BM_ReplayRead}, std::pair{"BM_ReplayWrite", &BM_ReplayWrite}})
        benchmark::RegisterBenchmark(name, fn)->Unit(benchmark::kMicrosecond)->MinTime(0.3)->Repetitions(kRepetitions);
    TimingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const struct {
        const char* what;
        const char* timed;
        const char* anchor;
        size_t commands;
    } lines[] = {
        {"read", "BM_Read", "BM_ReplayRead", g_readWire.size()},
        {"write", "BM_Write", "BM_ReplayWrite", g_writeWire.size()},
    };
    for (const auto& line : lines) {
        if (!reporter.Has(line.timed, line.anchor)) continue;
        const double timed = reporter.Fastest(line.timed) * 1e6;
        const double anchor = reporter.Fastest(line.anchor) * 1e6;
        std::printf("Model %d, adjustment values %-5s: %zu commands %8.2f us; the same commands replayed %8.2f us; "
                    "ratio %5.2f (target <= 1.5)\n",
                    kModel, line.what, line.commands, timed, anchor, timed / anchor);
    }
    benchmark::Shutdown();
    return 0;
}
