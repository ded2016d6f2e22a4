// The feed and aging test's status tick (its progress timer) over an aging
// run of 10,000 pages on an emulated scanner (model 22), its clock moved
// one timer period, one page, before each tick. Every tick makes the same
// commands (test unit ready, the status page); the anchor is those
// commands, as they went out, replayed through the command road against the
// same kind of run, the clock moved the same way. Both are timed in process
// CPU time, the emulator's included; the difference is what the tick adds
// to its commands (target under 50 us). The tick's run also reads the
// process's resident memory after its first 100 pages and at the end; the
// target is a difference within 1 MB. The program records the commands of
// one tick first; nothing here judges the timings.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "device/commands/ReportCommandResult.h"
#include "device/model/CScannerInfo.h"
#include "device/model/CTestModeSettings.h"
#include "dialogs/selftest/CUDlgAging.h"
#include "dialogs/selftest/TestResource.h"
#include "emulator/DeviceRuntime.h"
#include "emulator/ScannerEmulator.h"
#include "platform/ui/DialogTester.h"
#include "resources/CResIni.h"
#include "resources/StringTable.h"
#include "support/IsolatedProfileRoad.h"
#include "support/TimingReporter.h"
#include "support/WireReplay.h"

namespace {

constexpr int kModel = 22;
constexpr int kAgingIndex = 3;  // None, Feed, Imitation Feed, Aging
constexpr std::uint32_t kPages = 10000;
constexpr std::uint32_t kEarlyPages = 100;
constexpr double kTargetUs = 50.0;
constexpr double kTargetGrowthKb = 1024.0;

int Id(UINT id) { return static_cast<int>(id); }

// The process's resident memory in KB (/proc/self/statm: size, resident,
// in pages); -1 when it cannot be read.
long long ResidentKb() {
    std::ifstream statm("/proc/self/statm");
    long long size = 0;
    long long resident = 0;
    if (!(statm >> size >> resident)) return -1;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// A new scanner of the model in a folder of its own, its state in memory
// (a state file rewritten at every fed page would swamp both sides with
// file work), a page a tick on a clock only the benchmark moves.
class Road {
public:
    explicit Road(bool record) : m_road("aging", kModel, record, /*stateInMemory=*/true) {
        m_road.scanner().WithRuntime([](emu::DeviceRuntime& r) {
            r.clock.Freeze();
            r.modes.testRun.pageMs = CUDlgAging::kProgressIntervalMs;
        });
        m_info.Open(1, 0, 1, 0, 0, 1);
        m_ok = m_road.ok() && m_info.valid == 1 && m_info.modelCode == kModel;
    }

    bool ok() const { return m_ok; }
    CScannerInfo& info() { return m_info; }
    void Advance(std::uint64_t ms) {
        m_road.scanner().WithRuntime([ms](emu::DeviceRuntime& r) { r.clock.Advance(ms); });
    }
    std::uint32_t FedPages() { return m_road.scanner().Status().statusWord; }

private:
    IsolatedProfileRoad m_road;
    CScannerInfo m_info;
    bool m_ok = false;
};

// Opens the dialog on the road's scanner, starts an aging run and gives
// `during` the dialog's tester once the run has its first look (the run's
// pages count from there); stops the run and closes. False when the run
// did not start or stopped before the end.
bool DuringAgingRun(Road& road, const std::function<bool(DialogTester&)>& during) {
    CTestModeSettings settings(&road.info());
    CUDlgAging dlg;
    dlg.m_pTestMode = &settings;
    dlg.m_bEngineering = 1;
    bool ran = false;
    DialogTester::RunModal(dlg, [&](DialogTester& t) {
        t.Pump();
        if (t.Choose(Id(IDC_COMBO_TESTMODE), kAgingIndex) && t.Click(Id(IDC_BUTTON_TESTSTART)) && dlg.IsRunning() &&
            t.FireTimer(CUDlgAging::kProgressTimerId)) {
            ran = during(t) && dlg.IsRunning();
            t.Click(Id(IDC_BUTTON_TESTEND));
        }
        t.Click(IDCANCEL);
    });
    return ran;
}

std::vector<WireCommand> g_tickWire;
long long g_earlyKb = -1;
long long g_endKb = -1;
std::uint32_t g_pages = 0;

// Records the commands of one tick in the middle of an aging run.
bool RecordOneTick() {
    Road road(true);
    if (!road.ok()) return false;
    const bool ran = DuringAgingRun(road, [&](DialogTester& t) {
        road.Advance(CUDlgAging::kProgressIntervalMs);
        WireLog::Get().Clear();
        const bool fired = t.FireTimer(CUDlgAging::kProgressTimerId);
        g_tickWire = WireLog::Get().Commands();
        return fired && road.FedPages() == 1;
    });
    return ran && !g_tickWire.empty();
}

void BM_AgingTick(benchmark::State& state) {
    Road road(false);
    if (!road.ok()) return state.SkipWithError("the emulated scanner did not open");
    const bool ran = DuringAgingRun(road, [&](DialogTester& t) {
        std::uint32_t ticks = 0;
        for (auto _ : state) {
            road.Advance(CUDlgAging::kProgressIntervalMs);
            if (!t.FireTimer(CUDlgAging::kProgressTimerId)) {
                state.SkipWithError("the run stopped watching");
                return false;
            }
            if (++ticks == kEarlyPages) {
                state.PauseTiming();
                g_earlyKb = ResidentKb();
                state.ResumeTiming();
            }
        }
        g_endKb = ResidentKb();
        g_pages = road.FedPages();
        return true;
    });
    if (!ran && !state.error_occurred()) state.SkipWithError("the aging run did not start or went idle");
    state.counters["pages"] = g_pages;
}

// The anchor: the tick's commands alone, on the same kind of run.
void BM_TickCommands(benchmark::State& state) {
    Road road(false);
    if (!road.ok()) return state.SkipWithError("the emulated scanner did not open");
    std::vector<BYTE> buffer(4096);
    std::uint32_t pages = 0;
    const bool ran = DuringAgingRun(road, [&](DialogTester&) {
        for (auto _ : state) {
            road.Advance(CUDlgAging::kProgressIntervalMs);
            for (const WireCommand& c : g_tickWire) ReplayWireCommand(c, buffer);
        }
        pages = road.FedPages();
        return true;
    });
    if (!ran) state.SkipWithError("the aging run did not start or went idle");
    state.counters["pages"] = pages;
    state.counters["commands"] = static_cast<double>(g_tickWire.size());
}

}  // namespace

int main(int argc, char** argv) {
    // No message box may wait for anyone.
    PollingInProgress = 1;
    AppIni() = CResIni();
    AppIni().InitStringTable(MessageTable.data(), MESSAGE_TABLE_COUNT);
    if (!RecordOneTick()) {
        std::fprintf(stderr, "the emulated scanner could not be opened or its aging run watched\n");
        return 1;
    }
    for (const WireCommand& c : g_tickWire) {
        if (c.dataLength > 4096) {
            std::fprintf(stderr, "a tick's command moves %u bytes, more than the replay buffer\n",
                         static_cast<unsigned>(c.dataLength));
            return 1;
        }
    }
    benchmark::Initialize(&argc, argv);
    // One run each of exactly the pages asked for: the memory is compared
    // within one run.
    for (auto [name, fn] : {std::pair{"BM_AgingTick", &BM_AgingTick}, std::pair{"BM_TickCommands", &BM_TickCommands}})
        benchmark::RegisterBenchmark(name, fn)
            ->Unit(benchmark::kMicrosecond)
            ->MeasureProcessCPUTime()
            ->Iterations(kPages);
    TimingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    if (reporter.Has("BM_AgingTick", "BM_TickCommands")) {
        const double tick = reporter.FastestCpu("BM_AgingTick") * 1e6;
        const double commands = reporter.FastestCpu("BM_TickCommands") * 1e6;
        std::printf("Model %d aging run, %u pages: one status tick (%zu commands) %7.2f us CPU; its commands alone "
                    "%7.2f us; the tick adds %7.2f us (target < %.0f us), ratio %5.2f\n",
                    kModel, g_pages, g_tickWire.size(), tick, commands, tick - commands, kTargetUs,
                    tick / commands);
    }
    if (g_earlyKb >= 0 && g_endKb >= 0) {
        std::printf("  resident memory after %u pages %lld KB, at the end %lld KB: %+lld KB (target within %.0f KB)\n",
                    kEarlyPages, g_earlyKb, g_endKb, g_endKb - g_earlyKb, kTargetGrowthKb);
    }
    benchmark::Shutdown();
    return 0;
}
