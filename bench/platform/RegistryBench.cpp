// The registry store's cost against the plain reading of the same file: a
// store of 40,000 values (one key, values of each stored type) read, parsed
// and asked for one value, next to reading the file's bytes; and a query of
// a store that has not changed since it was parsed, which only checks the
// file's version.
//
// The process keeps one parsed store; switching between two folders that
// hold the same store makes every read of BM_ParseAndQueryStore a fresh
// parse, as the first query after another process's change is.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/FileIo.h"
#include "platform/Registry.h"
#include "support/TimingReporter.h"

namespace {

constexpr int kValues = 40000;
constexpr const char* kKey = "Software\\Morvessan\\Scanner";

// The store as this program writes it.
std::string MakeStore() {
    std::string out = "; Registry values of the Morvessan programs for this user.\n\n[HKEY_CURRENT_USER\\";
    out.append(kKey).append("]\n");
    char line[128];
    for (int i = 0; i < kValues; ++i) {
        switch (i % 3) {
        case 0:
            std::snprintf(line, sizeof line, "\"Counter%d\"=dword:%08x\n", i, static_cast<unsigned>(i));
            break;
        case 1:
            std::snprintf(line, sizeof line, "\"Folder%d\"=\"/home/user/Documents/Scans/%d\"\n", i, i);
            break;
        default:
            std::snprintf(line, sizeof line, "\"Inquiry%d\"=hex:%02x,00,01,02,03,04,05,06,07,08,09,0a,0b,0c,0d,0e\n", i,
                          i & 0xFF);
            break;
        }
        out += line;
    }
    return out;
}

// Two folders holding the same store, removed at exit.
struct Stores {
    Stores() {
        char pattern[] = "/tmp/hf_bench_XXXXXX";
        root = mkdtemp(pattern) ? pattern : "";
        const std::string bytes = MakeStore();
        for (const char* name : {"a", "b"}) {
            const std::filesystem::path folder = std::filesystem::path(root) / name / "Morvessan";
            std::filesystem::create_directories(folder);
            WriteFileAtomically((folder / "Registry.reg").string(), bytes);
        }
        Use(0);
        file = RegKey::StoreFilePath();
    }
    ~Stores() {
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
    void Use(int which) const { setenv("XDG_CONFIG_HOME", (root + (which ? "/b" : "/a")).c_str(), 1); }

    std::string root;
    std::string file;
};

const Stores& TheStores() {
    static Stores stores;
    return stores;
}

// The last value written: a query cannot stop early.
constexpr const char* kLastName = "Counter39999";
constexpr DWORD kLastValue = 39999;

void BM_ReadStoreBytes(benchmark::State& state) {
    std::string bytes;
    for (auto _ : state) {
        ReadWholeFile(TheStores().file, bytes);
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}

void BM_ParseAndQueryStore(benchmark::State& state) {
    int which = 0;
    for (auto _ : state) {
        TheStores().Use(which ^= 1);
        RegKey key;
        DWORD value = 0;
        if (key.Open(HKEY_CURRENT_USER, kKey) != ERROR_SUCCESS || key.QueryDWORDValue(kLastName, value) != ERROR_SUCCESS ||
            value != kLastValue) {
            state.SkipWithError("the store's last value was not read");
            break;
        }
    }
    TheStores().Use(0);
}

void BM_QueryUnchangedStore(benchmark::State& state) {
    TheStores().Use(0);
    RegKey key;
    if (key.Open(HKEY_CURRENT_USER, kKey) != ERROR_SUCCESS) {
        state.SkipWithError("the store's key was not found");
        return;
    }
    for (auto _ : state) {
        DWORD value = 0;
        if (key.QueryDWORDValue(kLastName, value) != ERROR_SUCCESS || value != kLastValue) {
            state.SkipWithError("the store's last value was not read");
            break;
        }
    }
}

constexpr int kRepetitions = 5;
BENCHMARK(BM_ReadStoreBytes)->Repetitions(kRepetitions)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ParseAndQueryStore)->Repetitions(kRepetitions)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QueryUnchangedStore)->Repetitions(kRepetitions)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    TheStores();
    benchmark::Initialize(&argc, argv);
    TimingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const struct {
        const char* what;
        const char* measured;
    } rows[] = {
        {"store of 40,000 values read, parsed and queried", "BM_ParseAndQueryStore"},
        {"one query of the same store, unchanged", "BM_QueryUnchangedStore"},
    };
    std::printf("\nstore file: %.0f KB\n", static_cast<double>(std::filesystem::file_size(TheStores().file)) / 1024.0);
    std::printf("Ratios to reading the file's bytes (best of %d runs; medians in brackets):\n", kRepetitions);
    for (const auto& r : rows) {
        if (!reporter.Has("BM_ReadStoreBytes", r.measured)) continue;
        const double anchor = reporter.Fastest("BM_ReadStoreBytes");
        const double measured = reporter.Fastest(r.measured);
        std::printf("%-50s %10.1f us vs read %8.1f us: ratio %7.2f [%7.2f]\n", r.what, measured * 1e6, anchor * 1e6,
                    measured / anchor, reporter.Median(r.measured) / reporter.Median("BM_ReadStoreBytes"));
    }
    benchmark::Shutdown();
    return 0;
}
