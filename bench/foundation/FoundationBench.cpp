// The foundation's file readers against the plain reading of the same bytes:
// - Dorvik.ini of 1,000 keys read through ReadDebugSettings, 1,000 times,
//   next to reading the file's bytes 1,000 times (target: within 20x);
// - a CSV file of 1,000,000 numeric fields (50,000 rows of 20 16-bit values)
//   written and read back through CCsvFile, next to reading its bytes
//   (target: within 5x).
// The program prints each ratio after the table.
//
// Profile files that have not changed are kept parsed between reads (see
// ProfileFile::Read), which is what a program reading its settings sees; the
// rows BM_IniParseUncached and BM_IniReadDebugSettingsUncached show a file
// parsed afresh each time, and must meet the target as well.
//
// Every row runs several times; the ratios compare the best runs (and, for
// a view of the noise, the medians), since other work on the machine only
// ever adds time. The CSV file is removed, untimed, before it is written
// again: truncating a file the file system is still writing back waits for
// that writing, a cost of the file system that no writer of the bytes
// avoids. BM_CsvRawWriteRead writes and reads the same bytes with no
// formatting at all: the part of the ratio that is the system's.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "foundation/CCsvFile.h"
#include "foundation/DebugSettings.h"
#include "platform/ProfileFile.h"
#include "platform/ProgramFolder.h"
#include "support/TimingReporter.h"

namespace {

constexpr int kIniKeys = 1000;
constexpr int kCsvColumns = 20;
constexpr int kCsvRows = 50000;  // 1,000,000 fields

// A program folder of its own, removed at exit.
struct Folder {
    Folder() {
        char pattern[] = "/tmp/hf_bench_XXXXXX";
        path = mkdtemp(pattern) ? pattern : "";
        SetProgramFolderForTesting(path);
    }
    ~Folder() {
        SetProgramFolderForTesting("");
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    std::string path;
};

Folder& BenchFolder() {
    static Folder folder;
    return folder;
}

std::string IniPath() { return BenchFolder().path + "/Dorvik.ini"; }
std::string CsvPath() { return BenchFolder().path + "/shading.csv"; }

// Dorvik.ini as it grows in practice: the settings record's keys among many
// keys of other sections and of [Debug] itself.
void WriteIni() {
    const char* known[][2] = {
        {"Debug", "Shipment=1"}, {"Debug", "Aging=1"}, {"Debug", "Factory=A"},
        {"Debug", "CarriageTest=3"}, {"Debug", "TKZ=2"}, {"Debug", "MaxFeedSpeed=1500"},
        {"Debug", "PowerOffMinMinute=9"}, {"Debug", "QXPollingTimeValue=2500"},
        {"Setup", "DispOnly=0"}, {"Tarnwell", "ServiceMode=1"}, {"WiFi", "Channel=11"},
        {"WiFiRx", "Channel=3"}};
    const char* sections[] = {"Debug", "Setup", "SHRevise", "ShadingCheck", "Tarnwell", "WiFi", "WiFiRx",
                              "Chart"};
    std::string text = "; Dorvik.ini for the benchmark\r\n";
    int keys = 0;
    for (const char* section : sections) {
        text += std::string("[") + section + "]\r\n";
        for (const auto& k : known)
            if (std::string(k[0]) == section) {
                text += std::string(k[1]) + "\r\n";
                ++keys;
            }
        for (int i = 0; i < kIniKeys / 8 && keys < kIniKeys; ++i, ++keys)
            text += std::string(section) + "Value" + std::to_string(i) + " = " + std::to_string(i * 37) + "\r\n";
    }
    while (keys < kIniKeys) text += "Extra" + std::to_string(keys++) + "=1\r\n";
    FILE* f = std::fopen(IniPath().c_str(), "wb");
    if (!f) return;
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
}

// Reads all bytes of a file: the anchor.
size_t ReadBytes(const std::string& path, std::vector<char>& buffer) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    size_t total = 0;
    for (;;) {
        if (total == buffer.size()) buffer.resize(buffer.size() * 2 + 4096);
        const ssize_t n = ::read(fd, buffer.data() + total, buffer.size() - total);
        if (n <= 0) break;
        total += static_cast<size_t>(n);
    }
    ::close(fd);
    return total;
}

void BM_IniRawRead(benchmark::State& state) {
    std::vector<char> buffer;
    for (auto _ : state) benchmark::DoNotOptimize(ReadBytes(IniPath(), buffer));
}

void BM_IniParseUncached(benchmark::State& state) {
    for (auto _ : state) {
        ProfileFile file;
        file.Load(IniPath());
        benchmark::DoNotOptimize(file.GetInt("Debug", "QXPollingTimeValue", 0));
    }
}

void BM_IniReadDebugSettings(benchmark::State& state) {
    DebugSettings settings;
    for (auto _ : state) {
        settings.ReadDebugSettings();
        benchmark::DoNotOptimize(settings);
    }
    if (settings.QXPollingTimeValue != 2500 || settings.OEM != 2) state.SkipWithError("wrong values read");
}

void BM_IniReadDebugSettingsUncached(benchmark::State& state) {
    ProfileFile::SetSettleSecondsForTesting(INT_MAX);  // no file is ever old enough to be kept
    DebugSettings settings;
    for (auto _ : state) {
        settings.ReadDebugSettings();
        benchmark::DoNotOptimize(settings);
    }
    ProfileFile::SetSettleSecondsForTesting(3);
    if (settings.QXPollingTimeValue != 2500 || settings.OEM != 2) state.SkipWithError("wrong values read");
}

struct CsvData {
    CsvData() : columns(kCsvColumns, std::vector<WORD>(kCsvRows)) {
        for (int c = 0; c < kCsvColumns; ++c)
            for (int r = 0; r < kCsvRows; ++r) columns[c][r] = static_cast<WORD>((r * 131 + c * 977) & 0xFFFF);
        for (int c = 0; c < kCsvColumns; ++c) pointers.push_back(columns[c].data());
    }
    std::vector<std::vector<WORD>> columns;
    std::vector<WORD*> pointers;
};

CsvData& Data() {
    static CsvData data;
    return data;
}

// Removes the file written before, untimed (see the top).
void RemoveCsv(benchmark::State& state) {
    state.PauseTiming();
    ::unlink(CsvPath().c_str());
    state.ResumeTiming();
}

void WriteCsv(CCsvFile& csv) {
    CFile out(CsvPath().c_str(), CFile::modeCreate | CFile::modeWrite);
    csv.BeginLine(out);
    csv.WriteWordTable(Data().pointers.data(), kCsvColumns, kCsvRows);
    out.Close();
}

void ReadCsv(CCsvFile& csv, std::vector<WORD*>& pointers) {
    CFile in(CsvPath().c_str(), CFile::modeRead);
    try {
        csv.ReadLine(in);
        csv.ReadWordTable(pointers.data(), kCsvColumns, kCsvRows);
    } catch (const CUserException&) {
        // the end of the file after the last row
    }
}

void BM_CsvRawRead(benchmark::State& state) {
    CCsvFile csv;
    WriteCsv(csv);
    std::vector<char> buffer;
    for (auto _ : state) benchmark::DoNotOptimize(ReadBytes(CsvPath(), buffer));
}

// The CSV file's bytes written and read back with no formatting: the floor.
void BM_CsvRawWriteRead(benchmark::State& state) {
    CCsvFile csv;
    WriteCsv(csv);
    std::vector<char> bytes;
    bytes.resize(ReadBytes(CsvPath(), bytes));
    std::vector<char> buffer;
    for (auto _ : state) {
        RemoveCsv(state);
        const int fd = ::open(CsvPath().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        // In pieces of the file object's buffer size, as a writer of lines sends them.
        for (size_t done = 0; fd >= 0 && done < bytes.size();) {
            const ssize_t n = ::write(fd, bytes.data() + done, std::min<size_t>(bytes.size() - done, 256 * 1024));
            if (n <= 0) break;
            done += static_cast<size_t>(n);
        }
        if (fd >= 0) ::close(fd);
        benchmark::DoNotOptimize(ReadBytes(CsvPath(), buffer));
    }
}

void BM_CsvWriteAndRead(benchmark::State& state) {
    CCsvFile csv;
    std::vector<std::vector<WORD>> back(kCsvColumns, std::vector<WORD>(kCsvRows));
    std::vector<WORD*> pointers;
    for (auto& column : back) pointers.push_back(column.data());
    for (auto _ : state) {
        RemoveCsv(state);
        WriteCsv(csv);
        ReadCsv(csv, pointers);
        benchmark::ClobberMemory();
    }
    if (back != Data().columns) state.SkipWithError("values read back differ");
}

void BM_CsvWriteOnly(benchmark::State& state) {
    CCsvFile csv;
    for (auto _ : state) {
        RemoveCsv(state);
        WriteCsv(csv);
    }
}

void BM_CsvReadOnly(benchmark::State& state) {
    CCsvFile csv;
    WriteCsv(csv);
    std::vector<std::vector<WORD>> back(kCsvColumns, std::vector<WORD>(kCsvRows));
    std::vector<WORD*> pointers;
    for (auto& column : back) pointers.push_back(column.data());
    for (auto _ : state) {
        ReadCsv(csv, pointers);
        benchmark::ClobberMemory();
    }
    if (back != Data().columns) state.SkipWithError("values read back differ");
}

double Best(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

constexpr int kRepetitions = 7;
#define HF_ROW(name, iterations, unit)                                                              \
    BENCHMARK(name)->Iterations(iterations)->Repetitions(kRepetitions)->ComputeStatistics("best", Best) \
        ->Unit(benchmark::unit)

HF_ROW(BM_IniRawRead, 1000, kMicrosecond);
HF_ROW(BM_IniReadDebugSettings, 1000, kMicrosecond);
HF_ROW(BM_IniReadDebugSettingsUncached, 1000, kMicrosecond);
HF_ROW(BM_IniParseUncached, 1000, kMicrosecond);
HF_ROW(BM_CsvRawRead, 20, kMillisecond);
HF_ROW(BM_CsvRawWriteRead, 20, kMillisecond);
HF_ROW(BM_CsvWriteAndRead, 20, kMillisecond);
HF_ROW(BM_CsvWriteOnly, 20, kMillisecond);
HF_ROW(BM_CsvReadOnly, 20, kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    BenchFolder();
    WriteIni();
    // A settings file is written long before the program reads it; the
    // parsed copy is kept only for a file that has settled.
    std::this_thread::sleep_for(std::chrono::seconds(5));
    benchmark::Initialize(&argc, argv);
    TimingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const struct {
        const char* what;
        const char* anchor;
        const char* measured;
        double target;
    } pairs[] = {
        {"Dorvik.ini (1,000 keys) through ReadDebugSettings", "BM_IniRawRead", "BM_IniReadDebugSettings", 20},
        {"the same, the file parsed afresh each time", "BM_IniRawRead", "BM_IniReadDebugSettingsUncached", 20},
        {"Dorvik.ini (1,000 keys) parsed afresh, one key", "BM_IniRawRead", "BM_IniParseUncached", 20},
        {"CSV of 1,000,000 fields written and read back", "BM_CsvRawRead", "BM_CsvWriteAndRead", 5},
        {"CSV bytes written and read back, no formatting", "BM_CsvRawRead", "BM_CsvRawWriteRead", 0},
        {"CSV of 1,000,000 fields written only", "BM_CsvRawRead", "BM_CsvWriteOnly", 0},
        {"CSV of 1,000,000 fields read back only", "BM_CsvRawRead", "BM_CsvReadOnly", 0},
    };
    std::printf("\nRatios to the raw read of the same file (best of %d runs; medians in brackets):\n", kRepetitions);
    for (const auto& p : pairs) {
        if (!reporter.Has(p.anchor, p.measured)) continue;
        const double anchor = reporter.Fastest(p.anchor);
        const double measured = reporter.Fastest(p.measured);
        const double ratio = measured / anchor;
        const double medianRatio = reporter.Median(p.measured) / reporter.Median(p.anchor);
        std::printf("%-52s %10.1f us vs raw read %9.1f us: ratio %6.1f [%6.1f]", p.what, measured * 1e6,
                    anchor * 1e6, ratio, medianRatio);
        if (p.target > 0) std::printf(" (target %.0fx: %s)", p.target, ratio <= p.target ? "met" : "NOT met");
        std::printf("\n");
    }
    benchmark::Shutdown();
    return 0;
}
