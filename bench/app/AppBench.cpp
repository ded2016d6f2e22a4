// The main window against an emulated scanner (model 62, the scanner that
// run.sh emulates): start-up to a filled window (the dialog's creation and
// texts, the connection under the device-lock mutex, identification, the
// counters, the status refresh, the information panel and the layout) and
// one poll tick (the status refresh of a connected scanner). Each is
// printed with the commands it sends and next to its anchor: the opening
// and identification alone for start-up, the tick's own commands replayed
// for the tick. Targets: start-up under 300 ms of CPU; a tick under 5 ms of
// CPU besides its commands.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "RecordingSti.h"
#include "app/AppResource.h"
#include "app/CHarrowfeldDlg.h"
#include "device/commands/CommandBuilders.h"
#include "device/connection/ConnectionLibrary.h"
#include "device/model/CScannerCounters.h"
#include "device/model/CScannerInfo.h"
#include "platform/ui/DialogTester.h"
#include "resources/CResIni.h"
#include "resources/StringTable.h"
#include "support/IsolatedProfileRoad.h"
#include "support/TimingReporter.h"
#include "support/WireReplay.h"

namespace {

constexpr int kModel = 62;

// The model's scanner in a folder of its own; the runtime folder (the
// mutexes) points there too, and the built-in texts are loaded afresh.
class Road : public IsolatedProfileRoad {
public:
    explicit Road(bool record) : IsolatedProfileRoad("app", kModel, record) {
        std::filesystem::create_directories(folder() / "run");
        std::filesystem::permissions(folder() / "run", std::filesystem::perms::owner_all);
        setenv("XDG_RUNTIME_DIR", (folder() / "run").c_str(), 1);
        AppIni() = CResIni();
        AppIni().InitStringTable(MessageTable.data(), MESSAGE_TABLE_COUNT);
    }
};

// Runs the main window; `during` sees it right after start-up.
bool RunWindow(const std::function<void(CHarrowfeldDlg&, DialogTester&)>& during) {
    CHarrowfeldDlg dlg;
    dlg.m_bServiceMode = 1;
    bool connected = false;
    DialogTester::RunModal(dlg, [&](DialogTester& t) {
        t.Pump();  // the panel's second fill, posted by start-up
        connected = dlg.m_scanner.valid == 1;
        during(dlg, t);
        t.Click(IDCANCEL);
    });
    return connected;
}

size_t g_startUpCommands = 0;
size_t g_openCommands = 0;
std::vector<WireCommand> g_tickWire;

bool CountCommands() {
    Road road(true);
    if (!road.ok()) return false;
    WireLog::Get().Clear();
    bool ok = RunWindow([](CHarrowfeldDlg&, DialogTester& t) {
        g_startUpCommands = WireLog::Get().Commands().size();
        WireLog::Get().Clear();
        t.FireTimer(kPollTimerId);
        g_tickWire = WireLog::Get().Commands();
    });
    WireLog::Get().Clear();
    CScannerInfo info;
    info.Open(1, 0, 1, 0, 0, 1);
    CScannerCounters counters;
    counters.Attach(&info, 1);
    g_openCommands = WireLog::Get().Commands().size();
    return ok && info.valid == 1 && !g_tickWire.empty();
}

void BM_StartUpToFilledWindow(benchmark::State& state) {
    Road road(false);
    if (!road.ok()) return state.SkipWithError("no STI");
    for (auto _ : state) {
        const bool connected = RunWindow([&](CHarrowfeldDlg&, DialogTester&) { state.PauseTiming(); });
        state.ResumeTiming();
        if (!connected) return state.SkipWithError("not connected");
    }
    state.counters["commands"] = static_cast<double>(g_startUpCommands);
}

// The anchor of start-up: opening and identifying the scanner and reading
// its counters, as start-up does, without the window.
void BM_OpenScanner(benchmark::State& state) {
    Road road(false);
    if (!road.ok()) return state.SkipWithError("no STI");
    for (auto _ : state) {
        CScannerInfo info;
        info.Open(1, 0, 1, 0, 0, 1);
        CScannerCounters counters;
        counters.Attach(&info, 1);
        if (info.valid != 1) return state.SkipWithError("not identified");
    }
    state.counters["commands"] = static_cast<double>(g_openCommands);
}

void BM_PollTick(benchmark::State& state) {
    Road road(false);
    if (!road.ok()) return state.SkipWithError("no STI");
    const bool connected = RunWindow([&](CHarrowfeldDlg& dlg, DialogTester& t) {
        for (auto _ : state) {
            t.FireTimer(kPollTimerId);
            if (dlg.m_scanner.valid != 1) return state.SkipWithError("lost the scanner");
        }
    });
    if (!connected) state.SkipWithError("not connected");
    state.counters["commands"] = static_cast<double>(g_tickWire.size());
}

// The anchor of the tick: its commands replayed as they went out.
void BM_TickCommandsReplayed(benchmark::State& state) {
    Road road(false);
    if (!road.ok()) return state.SkipWithError("no STI");
    CScannerInfo info;
    info.Open(1, 0, 1, 0, 0, 1);
    if (info.valid != 1) return state.SkipWithError("not identified");
    std::vector<BYTE> buffer(4096);
    for (auto _ : state) {
        for (const WireCommand& c : g_tickWire) {
            ReplayWireCommand(c, buffer);
        }
    }
    state.counters["commands"] = static_cast<double>(g_tickWire.size());
}

}  // namespace

int main(int argc, char** argv) {
    if (!CountCommands()) {
        std::fprintf(stderr, "the main window did not connect to the emulated scanner\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RegisterBenchmark("BM_StartUpToFilledWindow", BM_StartUpToFilledWindow)
        ->Unit(benchmark::kMillisecond)->MinTime(1.0);
    benchmark::RegisterBenchmark("BM_OpenScanner", BM_OpenScanner)->Unit(benchmark::kMillisecond)->MinTime(0.5);
    benchmark::RegisterBenchmark("BM_PollTick", BM_PollTick)->Unit(benchmark::kMillisecond)->MinTime(0.5);
    benchmark::RegisterBenchmark("BM_TickCommandsReplayed", BM_TickCommandsReplayed)
        ->Unit(benchmark::kMillisecond)->MinTime(0.5);
    TimingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    // Milliseconds of CPU; -1 for a benchmark that did not run.
    auto find = [&](const char* name) { return reporter.Has(name) ? reporter.FastestCpu(name) * 1e3 : -1.0; };
    const double startUp = find("BM_StartUpToFilledWindow");
    const double open = find("BM_OpenScanner");
    const double tick = find("BM_PollTick");
    const double replay = find("BM_TickCommandsReplayed");
    if (startUp > 0 && open > 0)
        std::printf("Model %d, start-up to a filled window: %3zu commands %8.3f ms CPU (target < 300); "
                    "opening and identification alone: %3zu commands %8.3f ms; ratio %6.2f\n",
                    kModel, g_startUpCommands, startUp, g_openCommands, open, startUp / open);
    if (tick > 0 && replay > 0)
        std::printf("Model %d, one poll tick: %3zu commands %8.3f ms CPU; its commands replayed %8.3f ms; "
                    "ratio %6.2f; besides its commands %8.3f ms (target < 5)\n",
                    kModel, g_tickWire.size(), tick, replay, tick / replay, tick - replay);
    benchmark::Shutdown();
    return 0;
}
