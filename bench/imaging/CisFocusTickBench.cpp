// One measurement tick of the CIS focus view against an emulated scanner
// (model 62, its line stretched to 10,000 pixels by [Debug] CISFocusWidth):
// the six line reads (three colours, both sides) through the whole road and
// the paint of three 10,000-point curves. Its CPU time, the emulator's
// included, is printed beside the timer's period of 100 ms; the target is
// under 5% of it. The six reads alone are timed too, to show the paint's
// share.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "device/model/CLineProfiles.h"
#include "device/model/CScannerInfo.h"
#include "foundation/DebugSettings.h"
#include "imaging/CDlgCisFocus.h"
#include "imaging/ImagingResource.h"
#include "platform/ui/DialogTester.h"
#include "resources/CResIni.h"
#include "resources/StringTable.h"
#include "support/IsolatedProfileRoad.h"
#include "support/TimingReporter.h"

namespace {

constexpr int kModel = 62;
constexpr double kTimerPeriodMs = 100.0;

class Road : public IsolatedProfileRoad {
public:
    Road() : IsolatedProfileRoad("cisfocus", kModel, false) {
        std::ofstream(folder() / "program" / "Dorvik.ini") << "[Debug]\nCISFocusWidth=10000\n";
        AppIni() = CResIni();
        AppIni().InitStringTable(MessageTable.data(), MESSAGE_TABLE_COUNT);
    }
};

bool Open(CScannerInfo& info) {
    info.Open(1, 0, 1, 0, 0, 1);
    return info.valid == 1 && info.modelCode == kModel;
}

void BM_MeasurementTick(benchmark::State& state) {
    Road road;
    if (!road.ok()) return state.SkipWithError("no STI");
    CScannerInfo info;
    if (!Open(info)) return state.SkipWithError("not identified");
    DebugSettings settings;
    settings.ReadDebugSettings();

    // As the image-sensor button opens it.
    CDlgCisFocus dlg;
    dlg.m_focusProfiles.m_pInfo = &info;
    dlg.m_lineProfiles.m_pInfo = &info;
    dlg.m_pFocusProfiles = &dlg.m_focusProfiles;
    dlg.m_pLineProfiles = &dlg.m_lineProfiles;
    dlg.m_pSettings = &settings;
    dlg.m_bFocusMode = FALSE;
    DialogTester::RunModal(dlg, [&](DialogTester& t) {
        if (!t.Click(IDC_BUTTON_FOCUS_START) || !t.IsTimerSet(CDlgCisFocus::kMeasureTimerId)) {
            state.SkipWithError("the measurement did not start");
        } else {
            for (auto _ : state) {
                if (!t.FireTimer(CDlgCisFocus::kMeasureTimerId)) {
                    state.SkipWithError("the measurement stopped");
                    break;
                }
            }
            t.Click(IDC_BUTTON_FOCUS_STOP);
        }
        t.Click(IDCANCEL);
    });
    state.counters["points"] = dlg.GraphPointCount();
}

// The tick's reads alone: the same six line reads in the same line mode.
void BM_SixLineReads(benchmark::State& state) {
    Road road;
    if (!road.ok()) return state.SkipWithError("no STI");
    CScannerInfo info;
    if (!Open(info)) return state.SkipWithError("not identified");
    CLineProfiles profiles(&info);
    if (!profiles.SelectLineMode(TRUE, 0, FALSE, 1, 0, 1, FALSE)) return state.SkipWithError("no line mode");
    for (auto _ : state) {
        if (!profiles.Read(FALSE, FALSE)) {
            state.SkipWithError("read failed");
            break;
        }
    }
    profiles.SelectLineMode(FALSE, 0, FALSE, 1, 0, 1, FALSE);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RegisterBenchmark("BM_MeasurementTick", BM_MeasurementTick)
        ->Unit(benchmark::kMillisecond)
        ->MeasureProcessCPUTime()
        ->MinTime(1.0);
    benchmark::RegisterBenchmark("BM_SixLineReads", BM_SixLineReads)
        ->Unit(benchmark::kMillisecond)
        ->MeasureProcessCPUTime()
        ->MinTime(1.0);
    TimingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    if (reporter.Has("BM_MeasurementTick", "BM_SixLineReads")) {
        const double tick = reporter.FastestCpu("BM_MeasurementTick") * 1e3;
        const double reads = reporter.FastestCpu("BM_SixLineReads") * 1e3;
        std::printf("Model %d, one CIS focus tick (6 line reads, 3 curves of 10000 points): %8.3f ms CPU, "
                    "%5.2f%% of the %.0f ms period (target < 5%%); the reads alone %8.3f ms\n",
                    kModel, tick, 100.0 * tick / kTimerPeriodMs, kTimerPeriodMs, reads);
    }
    benchmark::Shutdown();
    return 0;
}
