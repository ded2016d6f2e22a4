// The unattended report of the real program, from process start to exit:
// "harrowfeld INF <path>" against one emulated scanner, next to the start-up
// of the program alone (a parameter without a keyword, which ends it with
// exit code 1) and the INF run without a scanner. What the report adds is
// the difference to the program alone; the target is under 100 ms.
// Beside them the full report of model 84 (the largest), written in-process
// through the whole road to an emulated scanner into a given path: PC
// sections from this machine, every section of the scanner, its internal
// error log. Its time is set beside the program's start-up; the target is
// again under 100 ms.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "device/model/CScannerInfo.h"
#include "diagnostics/ProgramRun.h"
#include "diagnostics/ScannerInfoReport.h"
#include "support/IsolatedProfileRoad.h"
#include "support/TimingReporter.h"

namespace {

namespace fs = std::filesystem;

const std::string kProgram = std::string(HF_PROGRAM_DIR) + "/harrowfeld";

struct Folder {
    Folder() {
        path = fs::temp_directory_path() / ("hf-bench-report-" + std::to_string(getpid()));
        fs::create_directories(path / "config");
        fs::create_directories(path / "runtime");
        fs::permissions(path / "runtime", fs::perms::owner_all, fs::perm_options::replace);
        std::ofstream(path / "Emulator.ini") << "[Scanner1]\nModel=62\nStateFile=scanner1.state\n";
    }
    ~Folder() {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
    fs::path path;
};

Folder* g_folder = nullptr;

// Runs the program with the bench's own configuration and runtime folders.
int Run(const std::vector<std::string>& args, bool withScanner) {
    const fs::path& p = g_folder->path;
    const ProgramRun run = RunProgram(
        kProgram, args,
        {{"HARROWFELD_EMULATOR", (p / (withScanner ? "Emulator.ini" : "none.ini")).string()},
         {"QT_QPA_PLATFORM", "offscreen"},
         {"XDG_CONFIG_HOME", (p / "config").string()},
         {"XDG_DATA_HOME", (p / "data").string()},
         {"XDG_RUNTIME_DIR", (p / "runtime").string()}},
        {"DISPLAY", "WAYLAND_DISPLAY"});
    return run.exitCode.value_or(-1);
}

void Measure(benchmark::State& state, const std::vector<std::string>& args, bool withScanner, int expected) {
    for (auto _ : state) {
        const int code = Run(args, withScanner);
        if (code != expected) {
            state.SkipWithError(("exit code " + std::to_string(code)).c_str());
            break;
        }
    }
}

void BM_StartUpAlone(benchmark::State& state) { Measure(state, {"no-keyword"}, true, 1); }
void BM_InfNoScanner(benchmark::State& state) {
    Measure(state, {"INF", (g_folder->path / "none.txt").string()}, false, 2);
}
void BM_InfReport(benchmark::State& state) {
    Measure(state, {"INF", (g_folder->path / "report.txt").string()}, true, 0);
}

// The full report as the main window writes it, with the path given (no
// Save As dialog): the window's scanner opened and identified first, once.
void BM_FullReport84(benchmark::State& state) {
    IsolatedProfileRoad road("report-full", 84, false);
    if (!road.ok()) return state.SkipWithError("no STI");
    CScannerInfo window;
    window.Open(1, 0, 0, 1, 0, 1);
    if (window.valid != 1 || window.modelCode != 84) return state.SkipWithError("model 84 not identified");
    ScannerInfoReport report;
    report.m_pScanner = &window;
    const std::string path = (road.folder() / "full.txt").string();
    int failure = 0;
    for (auto _ : state) {
        if (!report.WriteScannerReport([&failure](int code, const std::string&) { failure = code; }, path)) {
            state.SkipWithError(("report failed, code " + std::to_string(failure)).c_str());
            break;
        }
    }
    std::error_code ignored;
    state.counters["bytes"] = static_cast<double>(fs::file_size(path, ignored));
}

}  // namespace

int main(int argc, char** argv) {
    Folder folder;
    g_folder = &folder;
    benchmark::Initialize(&argc, argv);
    for (const auto& [name, function] : {std::pair{"BM_StartUpAlone", &BM_StartUpAlone},
                                         std::pair{"BM_InfNoScanner", &BM_InfNoScanner},
                                         std::pair{"BM_InfReport", &BM_InfReport},
                                         std::pair{"BM_FullReport84", &BM_FullReport84}})
        benchmark::RegisterBenchmark(name, function)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
    TimingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double alone = reporter.Fastest("BM_StartUpAlone") * 1e3;
    const double none = reporter.Fastest("BM_InfNoScanner") * 1e3;
    const double report = reporter.Fastest("BM_InfReport") * 1e3;
    if (reporter.Has("BM_StartUpAlone", "BM_InfReport")) {
        std::printf("program alone %8.2f ms; INF short report %8.2f ms; the report adds %7.2f ms "
                    "(target < 100); ratio %5.2f\n",
                    alone, report, report - alone, report / alone);
    }
    if (reporter.Has("BM_InfNoScanner", "BM_InfReport")) {
        std::printf("INF without a scanner %8.2f ms; with the emulated scanner %8.2f ms; the scanner's part %7.2f ms\n",
                    none, report, report - none);
    }
    if (reporter.Has("BM_StartUpAlone", "BM_FullReport84")) {
        const double full = reporter.Fastest("BM_FullReport84") * 1e3;
        std::printf("program alone %8.2f ms; full report of model 84 in-process %8.2f ms (target < 100); "
                    "ratio %5.2f\n",
                    alone, full, full / alone);
    }
    benchmark::Shutdown();
    return 0;
}
