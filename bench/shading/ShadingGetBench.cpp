// The shading data dialog's Get of a code-62 scanner: 1.5 MB read as 6,144
// flash reads of 256 bytes through the whole road (the command layer, the
// connection library, the STI driver, the emulator), then decoded and saved.
// The anchor is the emulator's own work: the same commands, as they went
// out, replayed straight to an emulator of the same profile. The file work
// (decoding the image and saving the decoded file) is timed on its own, so
// that what is left is the road's cost per command. The program records the
// commands of one Get first and prints the overhead per command after the
// table; the target is under 1 us.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <span>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "RecordingSti.h"
#include "device/commands/ReportCommandResult.h"
#include "device/model/CScannerInfo.h"
#include "emulator/ModelProfile.h"
#include "emulator/ProfileEmulator.h"
#include "emulator/ScannerEmulator.h"
#include "shading/CShadingDataCode62.h"
#include "support/IsolatedProfileRoad.h"
#include "support/TimingReporter.h"

namespace {

using C62 = CShadingDataCode62;

constexpr int kModel = 62;
constexpr int kRepetitions = 3;
constexpr double kTargetUs = 1.0;

class Road : public IsolatedProfileRoad {
public:
    explicit Road(bool record) : IsolatedProfileRoad("shading-get", kModel, record) {}

    bool Open(CScannerInfo& info) const {
        info.Open(1, 0, 0, 1, 0, 1);
        return ok() && info.valid == 1 && info.modelCode == kModel;
    }
    std::string File(const char* name) const { return (folder() / name).string(); }
};

std::vector<WireCommand> g_getWire;
size_t g_flashReads = 0;
CScannerInfo g_scanner;            // as identification left it
std::vector<BYTE> g_image;         // the area the Get reads

// Records the commands of one Get and keeps the image it reads.
bool RecordOneGet() {
    Road road(true);
    CScannerInfo info;
    if (!road.Open(info)) return false;
    g_scanner = info;
    C62 data;
    data.Init(&info);
    data.m_bRawData = 0;
    WireLog::Get().Clear();
    if (data.GetShadingDataFile(road.File("get.csv")) != 1) return false;
    g_getWire = WireLog::Get().Commands();
    for (const WireCommand& c : g_getWire)
        if (c.direction == STI_DIRECTION_IN && c.dataLength == C62::kReadBlock) ++g_flashReads;
    // The revision's read keeps the image it read.
    if (data.GetShadingData() != 1) return false;
    g_image = data.m_image;
    data.FreeBuffers();
    return g_flashReads == C62::kImageSize / C62::kReadBlock;
}

void BM_Get(benchmark::State& state) {
    Road road(false);
    CScannerInfo info;
    if (!road.Open(info)) return state.SkipWithError("not opened");
    C62 data;
    data.Init(&info);
    data.m_bRawData = 0;
    const std::string path = road.File("get.csv");
    for (auto _ : state) {
        if (data.GetShadingDataFile(path) != 1) return state.SkipWithError("get failed");
    }
    state.counters["commands"] = static_cast<double>(g_getWire.size());
}

// What the Get does besides its commands: the image held, decoded, saved.
void BM_FileWork(benchmark::State& state) {
    Road road(false);  // the same folder for the file as the Get's
    CScannerInfo info = g_scanner;
    C62 data;
    data.m_pScanner = &info;
    data.m_bRawData = 0;
    const std::string path = road.File("work.csv");
    for (auto _ : state) {
        std::vector<BYTE> image(g_image);
        if (data.AllocBuffers() != 1) return state.SkipWithError("out of memory");
        data.m_image.swap(image);
        if (data.UnpackImage() != 1 || data.SaveCsv(path, 1) != 1) return state.SkipWithError("save failed");
        data.FreeBuffers();
    }
}

// The Get's commands straight to an emulator of the same profile.
void BM_Replay(benchmark::State& state) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("hf-bench-shading-replay-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    {
        const auto scanner =
            emu::MakeProfileEmulator(*emu::ModelProfile::FindByModelCode(kModel), (folder / "scanner.state").string());
        const auto who = scanner->Connect();
        std::vector<std::uint8_t> buffer(64 * 1024);
        for (auto _ : state) {
            for (const WireCommand& c : g_getWire) {
                const auto direction = c.direction == STI_DIRECTION_IN    ? emu::DataDirection::In
                                       : c.direction == STI_DIRECTION_OUT ? emu::DataDirection::Out
                                                                          : emu::DataDirection::None;
                if (!c.dataOut.empty()) std::copy(c.dataOut.begin(), c.dataOut.end(), buffer.begin());
                const auto outcome = scanner->Execute(
                    who, c.cdb, direction, std::span<std::uint8_t>(buffer.data(), std::min<size_t>(c.dataLength, buffer.size())));
                benchmark::DoNotOptimize(outcome);
            }
        }
        scanner->Disconnect(who);
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    state.counters["commands"] = static_cast<double>(g_getWire.size());
}

}  // namespace

int main(int argc, char** argv) {
    // No message box may wait for anyone.
    PollingInProgress = 1;
    if (!RecordOneGet()) {
        std::fprintf(stderr, "the emulated scanner could not be opened or its shading area read in %u blocks\n",
                     static_cast<unsigned>(C62::kImageSize / C62::kReadBlock));
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    for (auto [name, fn] : {std::pair{"BM_Get", &BM_Get}, std::pair{"BM_FileWork", &BM_FileWork},
                            std::pair{"BM_Replay", &BM_Replay}})
        benchmark::RegisterBenchmark(name, fn)->Unit(benchmark::kMillisecond)->MinTime(0.5)->Repetitions(kRepetitions);
    TimingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    if (reporter.Has("BM_Get", "BM_FileWork") && reporter.Has("BM_Replay")) {
        const double get = reporter.Fastest("BM_Get") * 1e3, work = reporter.Fastest("BM_FileWork") * 1e3,
                     replay = reporter.Fastest("BM_Replay") * 1e3;
        const double commands = static_cast<double>(g_getWire.size());
        const double overheadUs = (get - work - replay) * 1e3 / commands;
        std::printf("Model %d Get: %zu commands (%zu flash reads of %u bytes) %8.2f ms; file work %7.2f ms; "
                    "the commands on the emulator %8.2f ms (%.2f us each)\n",
                    kModel, g_getWire.size(), g_flashReads, static_cast<unsigned>(C62::kReadBlock), get, work, replay,
                    replay * 1e3 / commands);
        std::printf("  road overhead %.3f us per command (target < %.0f us); %.3f us per flash read with the "
                    "command before it\n",
                    overheadUs, kTargetUs, (get - work - replay) * 1e3 / static_cast<double>(g_flashReads));
    }
    benchmark::Shutdown();
    return 0;
}
