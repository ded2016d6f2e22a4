// Language-file costs: parsing a full-size language file (every dialog
// section and every message, about 1 MB) against reading its bytes, and
// applying the largest dialog section (128 rows) to an open dialog.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "platform/ui/Dialog.h"
#include "resources/CResIni.h"
#include "support/TimingReporter.h"

namespace fs = std::filesystem;

namespace {

// Builds one synthetic language file in the temporary folder and feeds it to CResIni in several
// timed ways. The generator writes these sections in order and the message section after them, and
// File() creates the result on first use and shares its path with the benchmarks. The main
// section's rows, the dialog template and the lookup keys must agree on control numbers, so they
// use the same row count and key pattern. After the run, main turns the fastest times into ratios
// and compares two of them with targets.
const char* const kSections[] = {
    "IDD_ABOUTBOX", "IDD_CIS_FOCUS", "IDD_DLG_ADJUSTING", "IDD_DLG_BLACKLEVELTEST", "IDD_DLG_CCD_LEVEL",
    "IDD_DLG_CISLEVEL", "IDD_DLG_CLEANINGMODE", "IDD_DLG_COMPATIBLE", "IDD_DLG_COUNTER_SETTING",
    "IDD_DLG_DMATEST", "IDD_DLG_DMA_TEST2", "IDD_DLG_DOUBLEFEED_ADJUST", "IDD_DLG_DOUBLEFEED_ADJUST2",
    "IDD_DLG_DOUBLEFEED_TEST", "IDD_DLG_DOUBLEFEED_TEST2", "IDD_DLG_ENCODER_TEST", "IDD_DLG_FB_BUTTON_TEST",
    "IDD_DLG_FB_CARRIAGE_TEST", "IDD_DLG_FB_STARTSTOP", "IDD_DLG_FEEDNAGING", "IDD_DLG_FEEDTEST",
    "IDD_DLG_FEEDTRAY_POSITION", "IDD_DLG_FEED_LENGTH", "IDD_DLG_FEED_ROLLER_PRESSURE", "IDD_DLG_FEED_SPEED",
    "IDD_DLG_FLATBEDTEST", "IDD_DLG_INDSPECIAL", "IDD_DLG_IONIZER_TEST", "IDD_DLG_KEYTEST", "IDD_DLG_KEYTEST_QE",
    "IDD_DLG_KEYTEST_QE_T4412R", "IDD_DLG_LANG_INIT", "IDD_DLG_LEDLEVELTEST", "IDD_DLG_LOADWRITE",
    "IDD_DLG_MANSETADJUST", "IDD_DLG_MEMORYTEST", "IDD_DLG_MICROPHONE_LEVEL_ADJUST", "IDD_DLG_PAPER_BENT_ADJUST",
    "IDD_DLG_PLATENADJUST", "IDD_DLG_ROLLER_MAITENANCE", "IDD_DLG_SCANNER_DATETIME_TEST", "IDD_DLG_SELECTSCANNER",
    "IDD_DLG_SETADJUST", "IDD_DLG_SETSLEEPMODE", "IDD_DLG_SETSLEEPMODE_72H", "IDD_DLG_SETSLEEPMODE_QE_T4412R",
    "IDD_DLG_SET_BUZZER_SETTING", "IDD_DLG_SET_DEFAULT", "IDD_DLG_SET_PAPER_SIZE", "IDD_DLG_SET_SERIALNO",
    "IDD_DLG_SET_SHIPMENT", "IDD_DLG_SHADINGSHEETINFO", "IDD_DLG_SHADING_CHECKER", "IDD_DLG_SHADING_CHECKER_3318R",
    "IDD_DLG_SHADING_DATA", "IDD_DLG_SHADING_RESOL", "IDD_DLG_SNSLEVTEST", "IDD_DLG_STARTSTOP",
    "IDD_DLG_STARTSTOP_NEW", "IDD_DLG_TOP_ADJUST", "IDD_DLG_TOP_TEST", "IDD_DLG_WARNIG", "IDD_DLG_WIFI_RSSI",
    "IDD_DLG_WIFI_RX", "IDD_DLG_WIFI_SEND", "IDD_GLG_FOCUS_REVICE_AREA", "IDD_USER_SHADING",
    "IDD_HARROWFELD_DIALOG",  // the largest, looked up last
};
constexpr int kMainRows = 128;
constexpr int kOtherRows = 60;

// The length counts bytes, not characters. Caption(0, 40) starts with the ten bytes of "Caption 0
// " and takes five six-byte groups to reach 40; a length that falls inside a group cuts it there.
std::string Caption(int n, size_t length) {
    std::string text = "Caption " + std::to_string(n) + " ";
    while (text.size() < length) text += "\xC3\xA4xyz ";  // multi-byte text as translations have
    return text.substr(0, length);
}

// A language file of the program's size: every dialog section with its
// title, font and control rows, then every message.
std::string MakeLanguageFile() {
    std::ostringstream out;
    out << "; language file\r\n";
    for (const char* section : kSections) {
        // Wrapping the pointer in std::string compares the text; == on two char pointers would
        // compare addresses.
        const bool main = std::string(section) == "IDD_HARROWFELD_DIALOG";
        out << "[" << section << "]\r\n";
        out << "ID_TITLE=" << Caption(0, 40) << ", 0, 0, 420, 300\r\n";
        out << "ID_FONT=\"DejaVu Sans\",-12,0,0,0,400,0,0,0,1,0,0,0,0\r\n";
        const int rows = main ? kMainRows : kOtherRows;
        // Controls are laid out four to a line, 100 units apart across and 9 down. Row 5 gets x =
        // 7 + 1 * 100 = 107 and y = 7 + 1 * 9 = 16, the same position MainTemplate gives control
        // 5.
        for (int i = 0; i < rows; ++i)
            out << "IDC_CONTROL_" << i << "=" << Caption(i, 150) << ", " << 7 + (i % 4) * 100 << ", "
                << 7 + (i / 4) * 9 << ", 95, 8\r\n";
        out << "\r\n";
    }
    out << "[Message]\r\n";
    // The doubled backslashes put a literal \r\n escape inside the value, followed by a dot; only
    // the last \r\n is a real line end. Each message therefore stays on one line of the file.
    for (const _res_def& row : MessageTable) out << row.key << "=" << Caption(static_cast<int>(row.id), 300) << "\\r\\n.\r\n";
    return out.str();
}

// Ties the file on disk to an object's lifetime. The random number in the name keeps runs from
// sharing a file.
struct LanguageFile {
    LanguageFile() {
        path = (fs::temp_directory_path() / ("hf-bench-lang-" + std::to_string(std::random_device{}()) + ".ini")).string();
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before a benchmark can open the path.
        std::ofstream(path, std::ios::binary) << MakeLanguageFile();
    }
    ~LanguageFile() {
        // With an error_code, remove reports a failure there instead of throwing, which inside a
        // destructor would end the program.
        std::error_code ec;
        fs::remove(path, ec);
    }
    std::string path;
};

// The static is built on the first call and destroyed at program exit, so the benchmarks and main
// see the same file and it is still there for the size printed at the end.
const LanguageFile& File() {
    static LanguageFile file;
    return file;
}

void BM_ReadFileBytes(benchmark::State& state) {
    const std::string& path = File().path;
    size_t bytes = 0;
    for (auto _ : state) {
        // Opening the file, asking its size and allocating the string are inside the loop, so the
        // baseline is the full cost of getting the bytes into memory.
        std::ifstream in(path, std::ios::binary);
        std::string data(fs::file_size(path), '\0');
        in.read(data.data(), static_cast<std::streamsize>(data.size()));
        bytes = data.size();
        benchmark::DoNotOptimize(data);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_ReadFileBytes);

void BM_ParseLanguageFile(benchmark::State& state) {
    // One object serves all iterations, which keeps its construction and destruction out of the
    // time.
    CResIni ini;
    for (auto _ : state) benchmark::DoNotOptimize(ini.InitIniFile(File().path.c_str()));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * fs::file_size(File().path)));
}
BENCHMARK(BM_ParseLanguageFile);

void BM_BuildMessageTable(benchmark::State& state) {
    CResIni ini;
    // The parse happens once, before the loop, so only building the table from the parsed file is
    // timed.
    ini.InitIniFile(File().path.c_str());
    for (auto _ : state) benchmark::DoNotOptimize(ini.InitStringTable(MessageTable.data(), MESSAGE_TABLE_COUNT));
}
BENCHMARK(BM_BuildMessageTable);

// The main dialog's 128 rows applied to a dialog of 128 controls.
DialogTemplate MainTemplate() {
    DialogTemplate t{"IDD_HARROWFELD_DIALOG", 102, 420, 300, "Harrowfeld", {"MS Shell Dlg", 8}, {}};
    // Ids run from 1000 to 1127 and must match those of the rows in BM_ApplyMainSection. The width
    // here is 90 while the file says 95, so the file's rows differ from the template.
    for (int i = 0; i < kMainRows; ++i)
        t.controls.push_back({static_cast<UINT>(1000 + i), i % 3 == 0 ? DlgCtl::PushButton : DlgCtl::Static, "x",
                              7 + (i % 4) * 100, 7 + (i / 4) * 9, 90, 8});
    return t;
}

void BM_ApplyMainSection(benchmark::State& state) {
    static const DialogTemplate tmpl = MainTemplate();
    static std::vector<std::string> keys;
    // The order matters below: row 0 is the title, row 1 the font, and the controls start at row
    // 2.
    std::vector<_res_def> rows{{0, "IDD_HARROWFELD_DIALOG", "ID_TITLE"}, {0, "IDD_HARROWFELD_DIALOG", "ID_FONT"}};
    // All keys are pushed before the next loop takes any c_str(), because growth of the vector can
    // move the strings and invalidate pointers taken earlier. The static vector also outlives the
    // rows.
    for (int i = 0; i < kMainRows; ++i) keys.push_back("IDC_CONTROL_" + std::to_string(i));
    for (int i = 0; i < kMainRows; ++i)
        rows.push_back({static_cast<UINT>(1000 + i), "IDD_HARROWFELD_DIALOG", keys[static_cast<size_t>(i)].c_str()});
    CResIni ini;
    ini.InitIniFile(File().path.c_str());
    CDialog dialog(tmpl);
    if (!dialog.Create()) {
        state.SkipWithError("the dialog could not be created");
        return;
    }
    CFont font;
    for (auto _ : state) {
        // The font comes first because its flag and the filled CFont are arguments of the title
        // and control calls that follow.
        const int flag = ini.GetDlgFont(rows[1], &font);
        ini.SetDlgMain(rows[0], &font, flag, &dialog);
        for (size_t i = 2; i < rows.size(); ++i) ini.SetDlgCtrl(rows[i], &font, flag, &dialog);
    }
    // The window goes while the font still exists; font is declared after dialog and so is
    // destroyed before it.
    dialog.DestroyWindow();
}
BENCHMARK(BM_ApplyMainSection)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // The final 0 keeps a value already set in the environment. Otherwise Qt uses its offscreen
    // platform, so the dialog needs no display; this has to be set before Qt starts.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    benchmark::Initialize(&argc, argv);
    TimingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nlanguage file: %.0f KB\n", static_cast<double>(fs::file_size(File().path)) / 1024.0);
    // A filter on the command line can leave benchmarks out, so each figure is printed only when
    // the times it needs were measured.
    if (reporter.Has("BM_ReadFileBytes", "BM_ParseLanguageFile"))
        std::printf("parse / read of its bytes: %.1fx (target: within 10x)\n",
                    reporter.Fastest("BM_ParseLanguageFile") / reporter.Fastest("BM_ReadFileBytes"));
    if (reporter.Has("BM_ReadFileBytes", "BM_BuildMessageTable"))
        std::printf("message table (724 lookups) / read: %.1fx\n",
                    reporter.Fastest("BM_BuildMessageTable") / reporter.Fastest("BM_ReadFileBytes"));
    // Fastest gives seconds, hence the factor 1e3 for milliseconds; in the ratios above the unit
    // cancels out.
    if (reporter.Has("BM_ApplyMainSection"))
        std::printf("apply a 128-row section: %.2f ms (target: under 5 ms)\n",
                    reporter.Fastest("BM_ApplyMainSection") * 1e3);
    benchmark::Shutdown();
    return 0;
}
