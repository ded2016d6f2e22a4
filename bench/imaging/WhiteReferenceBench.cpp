// The cost of one horizontal-position correction on line profiles already
// read (the three-colour 8-bit analysis, both sides, the back searched from
// the end of its line, a correction on each side), against the anchor: the
// four [Debug] settings read from Dorvik.ini, which every correction reads
// anew. The program prints both and their ratio after the table; the target
// is the correction within 1.5x of its settings reads, the search itself
// adding little.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "device/model/DebugSimulation.h"
#include "imaging/CAdjustValues.h"
#include "platform/PrivateProfile.h"
#include "platform/ProgramFolder.h"
#include "support/TimingReporter.h"

namespace {

// A line whose reference ends `end` samples from its start, or from the end
// of a 5184-sample line.
std::vector<WORD> Strip(int end, bool mirrored) {
    std::vector<WORD> line(10000, 10);
    for (int i = 2; i < end; ++i) line[mirrored ? 5184 - i : i] = 234;
    line[mirrored ? 5184 - end : end] = 76;
    return line;
}

// A program folder of the benchmark's own with a Dorvik.ini of the
// settings' defaults written out, as a person who tunes them has it.
class ProgramFolder {
public:
    ProgramFolder()
        : m_path(std::filesystem::temp_directory_path() /
                 ("hf_white_reference_bench." + std::to_string(getpid()))) {
        std::filesystem::create_directories(m_path);
        std::ofstream(m_path / "Dorvik.ini") << "[Setup]\nShadingDataPath=\n[Debug]\nbNotAutoCorrectHPosition=0\n"
                                                "bAdjustDebugMode=0\nnLowerWhiteRefDetectThresh=12\n"
                                                "nUpperWhiteRefDetectThresh=38\nnReqMinMargineFromWhiteRef=56\n";
        SetProgramFolderForTesting(m_path.string());
    }
    ~ProgramFolder() {
        SetProgramFolderForTesting("");
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }

private:
    std::filesystem::path m_path;
};

void BM_Correction(benchmark::State& state) {
    const ProgramFolder folder;
    const std::vector<WORD> front = Strip(40, false);
    const std::vector<WORD> back = Strip(50, true);
    for (auto _ : state) {
        CAdjustValues record;
        record.values[ADJUST_VALUE_SET::FrontH] = 0.5;
        record.values[ADJUST_VALUE_SET::BackH] = 0.5;
        record.CorrectHPosByWhiteRefRgb8(2, {front, front, front}, {back, back, back});
        if (record.values[ADJUST_VALUE_SET::FrontH] >= 0.5 || record.values[ADJUST_VALUE_SET::BackH] >= 0.5) {
            state.SkipWithError("no correction");
            break;
        }
        benchmark::DoNotOptimize(record.values[ADJUST_VALUE_SET::FrontH]);
    }
}

// The anchor: the four settings read as the correction reads them.
void BM_SettingsReads(benchmark::State& state) {
    const ProgramFolder folder;
    for (auto _ : state) {
        // The file's path is made anew for each key, as the correction does.
        auto read = [](const char* key, int value) {
            return GetPrivateProfileIntA("Debug", key, value, ProgramFolderFile("Dorvik.ini").c_str());
        };
        UINT sum = read("bAdjustDebugMode", 0);
        sum += read("nLowerWhiteRefDetectThresh", 12);
        sum += read("nUpperWhiteRefDetectThresh", 38);
        sum += read("nReqMinMargineFromWhiteRef", 56);
        benchmark::DoNotOptimize(sum);
    }
}

BENCHMARK(BM_Correction)->Unit(benchmark::kMicrosecond)->MinTime(0.5)->Repetitions(3);
BENCHMARK(BM_SettingsReads)->Unit(benchmark::kMicrosecond)->MinTime(0.5)->Repetitions(3);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    TimingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    if (reporter.Has("BM_Correction", "BM_SettingsReads")) {
        const double correction = reporter.Fastest("BM_Correction") * 1e6;
        const double anchor = reporter.Fastest("BM_SettingsReads") * 1e6;
        std::printf("White-reference correction, both sides: %8.2f us, its settings read %8.2f us, "
                    "ratio %.2f (target <= 1.5)\n",
                    correction, anchor, correction / anchor);
    }
    benchmark::Shutdown();
    return 0;
}
