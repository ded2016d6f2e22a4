// The unattended report of the real program, from process start to exit:
// "harrowfeld INF <path>" against one emulated scanner, next to the start-up
// of the program alone (a parameter without a keyword, which ends it with
// exit code 1) and the INF run without a scanner. What the report adds is
// the difference to the program alone; the target is under 100 ms.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "diagnostics/ProgramRun.h"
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

}  // namespace

int main(int argc, char** argv) {
    Folder folder;
    g_folder = &folder;
    benchmark::Initialize(&argc, argv);
    for (const auto& [name, function] : {std::pair{"BM_StartUpAlone", &BM_StartUpAlone},
                                         std::pair{"BM_InfNoScanner", &BM_InfNoScanner},
                                         std::pair{"BM_InfReport", &BM_InfReport}})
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
    benchmark::Shutdown();
    return 0;
}
