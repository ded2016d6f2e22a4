// The cost of identifying a scanner through the whole road (the opening's
// enumeration and choice, the device's opening, identification with every
// page it reads, down through the connection library, in its worker's
// turn, and the STI driver to the emulator), against the same number of
// TEST UNIT READY commands on that road (the anchor). The program counts the commands of
// one identification first, prints both timings and their ratio after the
// table; the target is identification within 1.5x of its commands. For the
// breakdown it also prints identification of the device already open, the
// opening against all its escapes to the driver (the queries too), and the
// pieces of the opening.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "RecordingSti.h"
#include "device/commands/CmdExecute.h"
#include "device/commands/CommandBuilders.h"
#include "device/commands/ReportCommandResult.h"
#include "device/connection/ConnectionLibrary.h"
#include "device/model/CScannerInfo.h"
#include "support/IsolatedProfileRoad.h"
#include "support/TimingReporter.h"
#include "support/WireReplay.h"

namespace {

// The LAN model with a flatbed option: the longest identification.
constexpr int kModel = 84;
// Each timing is taken this often; the ratios use the fastest.
constexpr int kRepetitions = 3;

// The model's scanner in a folder of its own.
class Road : public IsolatedProfileRoad {
public:
    explicit Road(bool record) : IsolatedProfileRoad("model", kModel, record) {}

    // Opening as the main window does (no saved choice written).
    static bool Identify(CScannerInfo& info) {
        info.Open(1, 0, 0, 1, 0, 1);
        return info.valid == 1 && info.modelCode == kModel;
    }
};

size_t g_commands = 0;          // of the whole opening and identification
size_t g_escapes = 0;           // every driver request of it: commands and queries
size_t g_identifyCommands = 0;  // of identification on the open device
std::vector<WireCommand> g_identifyWire;  // identification's own commands, as sent

// The commands of one opening with identification, and of identification
// alone, counted on the recording driver.
bool CountCommands() {
    Road road(true);
    if (!road.ok()) return false;
    CScannerInfo info;
    WireLog::Get().Clear();
    if (!Road::Identify(info)) return false;
    g_commands = WireLog::Get().Commands().size();
    g_escapes = WireLog::Get().Escapes().size();
    WireLog::Get().Clear();
    if (!info.Identify(info.deviceRecord, 0)) return false;
    g_identifyWire = WireLog::Get().Commands();
    g_identifyCommands = g_identifyWire.size();
    return g_commands != 0 && g_identifyCommands != 0;
}

void BM_Identify(benchmark::State& state) {
    Road road(false);
    if (!road.ok()) return state.SkipWithError("no STI");
    for (auto _ : state) {
        CScannerInfo info;
        if (!Road::Identify(info)) return state.SkipWithError("not identified");
        benchmark::DoNotOptimize(info.modelCode);
    }
    state.counters["commands"] = static_cast<double>(g_commands);
}

// Pieces of the opening, for the breakdown.
void BM_Piece(benchmark::State& state, int piece) {
    Road road(false);
    if (!road.ok()) return state.SkipWithError("no STI");
    CScannerInfo info;
    if (!Road::Identify(info)) return state.SkipWithError("not identified");
    const DeviceRecord record = info.deviceRecord;
    for (auto _ : state) {
        DeviceRecord records[MAX_DEVICES];
        int count = 0;
        switch (piece) {
        case 0: DevEnumerate(&count, records); break;
        case 1: DevOpen(&record); break;
        case 2: DevStartEventThread(); break;
        case 3: info.Identify(record, 0); break;
        }
    }
}

void TestUnitReadies(benchmark::State& state, size_t count) {
    Road road(false);
    if (!road.ok()) return state.SkipWithError("no STI");
    CScannerInfo info;
    if (!Road::Identify(info)) return state.SkipWithError("not identified");
    for (auto _ : state) {
        for (size_t i = 0; i < count; ++i) {
            if (CmdTestUnitReady(0, 0) != 0) return state.SkipWithError("TEST UNIT READY failed");
        }
    }
    state.counters["commands"] = static_cast<double>(count);
}
void BM_TestUnitReady(benchmark::State& state) { TestUnitReadies(state, g_commands); }
void BM_TestUnitReadyEscapes(benchmark::State& state) { TestUnitReadies(state, g_escapes); }

// Identification's own commands replayed as they went out (same CDBs,
// directions and lengths) through the command road: what the commands
// themselves cost, without the decoding around them.
void BM_ReplayIdentifyCommands(benchmark::State& state) {
    Road road(false);
    if (!road.ok()) return state.SkipWithError("no STI");
    CScannerInfo info;
    if (!Road::Identify(info)) return state.SkipWithError("not identified");
    std::vector<BYTE> buffer(4096);
    for (auto _ : state) {
        for (const WireCommand& c : g_identifyWire) {
            ReplayWireCommand(c, buffer);
        }
    }
    state.counters["commands"] = static_cast<double>(g_identifyWire.size());
}
void BM_TestUnitReadyIdentify(benchmark::State& state) { TestUnitReadies(state, g_identifyCommands); }

}  // namespace

int main(int argc, char** argv) {
    // No message box may wait for anyone: the road reports every status as
    // good, as while the main window connects.
    PollingInProgress = 1;
    if (!CountCommands()) {
        std::fprintf(stderr, "the emulated scanner could not be identified\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RegisterBenchmark("BM_Identify", BM_Identify)
        ->Unit(benchmark::kMillisecond)->MinTime(0.5)->Repetitions(kRepetitions);
    benchmark::RegisterBenchmark("BM_TestUnitReady", BM_TestUnitReady)
        ->Unit(benchmark::kMillisecond)->MinTime(0.5)->Repetitions(kRepetitions);
    benchmark::RegisterBenchmark("BM_TestUnitReadyEscapes", BM_TestUnitReadyEscapes)
        ->Unit(benchmark::kMillisecond)->MinTime(0.5)->Repetitions(kRepetitions);
    benchmark::RegisterBenchmark("BM_TestUnitReadyIdentify", BM_TestUnitReadyIdentify)
        ->Unit(benchmark::kMillisecond)->MinTime(0.5)->Repetitions(kRepetitions);
    benchmark::RegisterBenchmark("BM_ReplayIdentifyCommands", BM_ReplayIdentifyCommands)
        ->Unit(benchmark::kMillisecond)->MinTime(0.5)->Repetitions(kRepetitions);
    for (int piece = 0; piece < 4; ++piece) {
        static const char* names[] = {"BM_Enumerate", "BM_DevOpen", "BM_EventThread", "BM_IdentifyOpenDevice"};
        benchmark::RegisterBenchmark(names[piece], [piece](benchmark::State& s) { BM_Piece(s, piece); })
            ->Unit(benchmark::kNanosecond)->MinTime(0.2)->Repetitions(kRepetitions);
    }
    TimingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const struct {
        const char* what;
        const char* timed;
        const char* anchor;
        size_t commands;
    } lines[] = {
        {"open and identify", "BM_Identify", "BM_TestUnitReady", g_commands},
        {"identify the open device", "BM_IdentifyOpenDevice", "BM_TestUnitReadyIdentify", g_identifyCommands},
    };
    for (const auto& line : lines) {
        if (!reporter.Has(line.timed, line.anchor)) continue;
        const double timed = reporter.Fastest(line.timed) * 1e6;
        const double anchor = reporter.Fastest(line.anchor) * 1e6;
        std::printf("Model %d, %-24s: %3zu commands %7.2f us; %3zu TEST UNIT READY %7.2f us; "
                    "ratio %6.2f (target <= 1.5)\n",
                    kModel, line.what, line.commands, timed, line.commands, anchor, timed / anchor);
    }
    // The opening's driver queries (request mode, session mode, connection
    // of every device opened) are escapes to the driver as the commands are.
    if (reporter.Has("BM_Identify", "BM_TestUnitReadyEscapes")) {
        const double timed = reporter.Fastest("BM_Identify") * 1e6;
        const double anchor = reporter.Fastest("BM_TestUnitReadyEscapes") * 1e6;
        std::printf("Model %d, %-24s: %3zu driver escapes (%zu commands, %zu queries) %7.2f us; "
                    "%3zu TEST UNIT READY %7.2f us; ratio %6.2f\n",
                    kModel, "open and identify", g_escapes, g_commands, g_escapes - g_commands, timed, g_escapes,
                    anchor, timed / anchor);
    }
    if (reporter.Has("BM_IdentifyOpenDevice", "BM_ReplayIdentifyCommands")) {
        const double identify = reporter.Fastest("BM_IdentifyOpenDevice") * 1e6;
        const double replay = reporter.Fastest("BM_ReplayIdentifyCommands") * 1e6;
        std::printf("Model %d, %-24s: %3zu commands %7.2f us; the same commands replayed %7.2f us; "
                    "ratio %6.2f\n",
                    kModel, "identify the open device", g_identifyCommands, identify, replay, identify / replay);
    }
    benchmark::Shutdown();
    return 0;
}
