// Saving and loading the decoded shading file of the largest layout (codes
// 84 and 85: 7,344 rows of 116 fields) against the least any program does
// for the same file (the anchor): every value formatted with std::to_chars
// into one buffer with commas and CR LF, written to a file in one go, read
// back in one go and parsed with std::from_chars. The arrays hold what an
// image of varied bytes unpacks to, so the tables carry bytes and the short
// runs' unused rows 65535, as a real file does. The program prints the save,
// the load and their sum beside the anchor's parts after the table; the
// target is each within 3x.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "device/model/CScannerInfo.h"
#include "shading/CShadingDataCode62.h"
#include "support/TimingReporter.h"

namespace {

using C62 = CShadingDataCode62;

constexpr int kRows = C62::kCsvRows84;
constexpr int kColumns = C62::kCsvColumns;
constexpr int kRepetitions = 5;
constexpr double kTarget = 3.0;

// A folder of this run's own, removed at the end.
class Folder {
public:
    Folder() : m_path(std::filesystem::temp_directory_path() / ("hf-bench-csv-" + std::to_string(getpid()))) {
        std::filesystem::create_directories(m_path);
    }
    ~Folder() {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    std::string File(const char* name) const { return (m_path / name).string(); }

private:
    std::filesystem::path m_path;
};

Folder& Dir() {
    static Folder folder;
    return folder;
}

// An object of code 84 whose arrays hold what an image of varied bytes
// unpacks to.
struct Held {
    Held() {
        info.modelCode = 84;
        data.m_pScanner = &info;
        ok = data.AllocBuffers84() == 1;
        if (!ok) return;
        std::uint32_t x = 2024;
        for (BYTE& b : data.m_image) {
            x = x * 1664525u + 1013904223u;
            b = static_cast<BYTE>(x >> 24);
        }
        ok = data.UnpackImage84() == 1;
    }
    ~Held() { data.FreeBuffers(); }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;

    CScannerInfo info;
    C62 data;
    bool ok = false;
};

void BM_Save(benchmark::State& state) {
    Held held;
    if (!held.ok) return state.SkipWithError("buffers not held");
    const std::string path = Dir().File("save.csv");
    for (auto _ : state) {
        if (held.data.SaveCsv84(path, FALSE) != 1) return state.SkipWithError("save failed");
    }
}

void BM_Load(benchmark::State& state) {
    Held held;
    if (!held.ok) return state.SkipWithError("buffers not held");
    const std::string path = Dir().File("load.csv");
    if (held.data.SaveCsv84(path, FALSE) != 1) return state.SkipWithError("save failed");
    const std::vector<WORD> expected(held.data.ArrayOf(C62::UserItem(58)).begin(),
                                     held.data.ArrayOf(C62::UserItem(58)).end());
    for (auto _ : state) {
        if (held.data.LoadCsv84(path, FALSE) != 1) return state.SkipWithError("load refused its own file");
    }
    const auto loaded = held.data.ArrayOf(C62::UserItem(58));
    if (!std::equal(loaded.begin(), loaded.end(), expected.begin(), expected.end()))
        state.SkipWithError("the loaded values differ from the saved ones");
}

// The anchor's values, row after row, from the same arrays.
std::vector<WORD> RowMajorValues() {
    Held held;
    std::vector<WORD> values;
    if (!held.ok) return values;
    values.reserve(static_cast<size_t>(kRows) * kColumns);
    for (int row = 0; row < kRows; ++row)
        for (int column = 0; column < kColumns; ++column)
            values.push_back(held.data.ArrayOf(column)[static_cast<size_t>(row)]);
    return values;
}

// Into `text`, kept between calls so that the anchor pays for no allocation.
void Format(const std::vector<WORD>& values, std::string& text) {
    text.resize(values.size() * 6 + static_cast<size_t>(kRows) * 2);
    char* p = text.data();
    char* const end = text.data() + text.size();
    for (size_t i = 0; i < values.size(); ++i) {
        p = std::to_chars(p, end, values[i]).ptr;
        if ((i + 1) % kColumns != 0) {
            *p++ = ',';
        } else {
            *p++ = '\r';
            *p++ = '\n';
        }
    }
    text.resize(static_cast<size_t>(p - text.data()));
}

bool WriteAll(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    return static_cast<bool>(out.flush());
}

bool ReadAll(const std::string& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    text.resize(static_cast<size_t>(std::filesystem::file_size(path)));
    return static_cast<bool>(in.read(text.data(), static_cast<std::streamsize>(text.size())));
}

bool Parse(const std::string& text, std::vector<WORD>& values) {
    const char* p = text.data();
    const char* const end = p + text.size();
    for (WORD& value : values) {
        const auto result = std::from_chars(p, end, value);
        if (result.ec != std::errc()) return false;
        p = result.ptr;
        while (p < end && (*p == ',' || *p == '\r' || *p == '\n')) ++p;
    }
    return p == end;
}

void BM_AnchorWrite(benchmark::State& state) {
    const std::vector<WORD> values = RowMajorValues();
    if (values.empty()) return state.SkipWithError("buffers not held");
    const std::string path = Dir().File("anchor-write.csv");
    std::string text;
    for (auto _ : state) {
        Format(values, text);
        if (!WriteAll(path, text)) return state.SkipWithError("write failed");
    }
}

void BM_AnchorRead(benchmark::State& state) {
    const std::vector<WORD> values = RowMajorValues();
    if (values.empty()) return state.SkipWithError("buffers not held");
    const std::string path = Dir().File("anchor-read.csv");
    std::string text;
    Format(values, text);
    if (!WriteAll(path, text)) return state.SkipWithError("write failed");
    std::vector<WORD> parsed(values.size());
    for (auto _ : state) {
        if (!ReadAll(path, text) || !Parse(text, parsed)) return state.SkipWithError("read failed");
        benchmark::DoNotOptimize(parsed.data());
    }
    if (parsed != values) state.SkipWithError("the parsed values differ");
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    for (auto [name, fn] : {std::pair{"BM_Save", &BM_Save}, std::pair{"BM_Load", &BM_Load},
                            std::pair{"BM_AnchorWrite", &BM_AnchorWrite}, std::pair{"BM_AnchorRead", &BM_AnchorRead}})
        benchmark::RegisterBenchmark(name, fn)->Unit(benchmark::kMillisecond)->MinTime(0.3)->Repetitions(kRepetitions);
    TimingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    if (reporter.Has("BM_Save", "BM_Load") && reporter.Has("BM_AnchorWrite", "BM_AnchorRead")) {
        const double save = reporter.Fastest("BM_Save") * 1e3, load = reporter.Fastest("BM_Load") * 1e3;
        const double write = reporter.Fastest("BM_AnchorWrite") * 1e3, read = reporter.Fastest("BM_AnchorRead") * 1e3;
        std::printf("ShadingCsv of codes 84, 85 (%d x %d fields):\n", kRows, kColumns);
        std::printf("  save %8.2f ms; to_chars + write %8.2f ms; ratio %5.2f (target <= %.0f)\n", save, write,
                    save / write, kTarget);
        std::printf("  load %8.2f ms; read + from_chars %8.2f ms; ratio %5.2f (target <= %.0f)\n", load, read,
                    load / read, kTarget);
        std::printf("  both %8.2f ms; the anchor          %8.2f ms; ratio %5.2f (target <= %.0f)\n", save + load,
                    write + read, (save + load) / (write + read), kTarget);
    }
    benchmark::Shutdown();
    return 0;
}
