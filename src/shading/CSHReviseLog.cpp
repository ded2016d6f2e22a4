// The streak engine's verdict, its detection log SHDustDetect.log and the
// debug dumps. The log and the message boxes speak Japanese, as the service
// staff read them: this file is UTF-8 and so is the log it writes.
#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <memory>
#include <string>

#include "foundation/DebugSettings.h"
#include "foundation/WorkFolder.h"
#include "platform/FileIo.h"
#include "platform/ui/MessageService.h"
#include "platform/ui/UrlService.h"
#include "shading/CSHRevise.h"

namespace {

using File = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

// The result is cut to 511 bytes, since vsnprintf stays within the buffer and ends the text with a
// zero. The attribute on the separate declaration lets the compiler check the arguments against
// the format.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
}

// The file of that name in the ScanLog work folder, replacing an earlier
// one; null (and `path` empty) when the folder or the file cannot be made.
File OpenScanLogFile(const char* name, std::string* path = nullptr) {
    std::string folder;
    // Destroying a null File does not call fclose, as unique_ptr runs its deleter only on a
    // non-null pointer.
    if (!GetWorkFolder(folder, "ScanLog")) return File(nullptr, &std::fclose);
    const std::string full = folder + "/" + name;
    File file(OpenFileToWrite(full), &std::fclose);
    // The path is handed out only once the file is open, so WriteLog has a name to give the
    // desktop exactly when it has a file.
    if (file && path) *path = full;
    return file;
}

struct RowCount {
    int longest = 0;  // longest run of consecutive streak rows
    int number = 0;   // streak rows in all
};

// Rows first..last (both included, cut to the buffer) of three values each;
// a row with any non-zero value is a streak row.
RowCount CountStreakRows(const std::vector<std::int32_t>& rows, std::int64_t first, std::int64_t last) {
    RowCount count;
    // Only whole rows count. An empty buffer gives 0 here, which puts the loop's upper bound at -1
    // or below, so both counts stay 0.
    const std::int64_t held = static_cast<std::int64_t>(rows.size() / 3);
    int run = 0;
    for (std::int64_t r = std::max<std::int64_t>(first, 0); r <= std::min(last, held - 1); ++r) {
        const std::int32_t* row = &rows[static_cast<size_t>(3 * r)];
        // With streak rows 5, 6, 7 and 9 the run reaches 3, falls to 0 at row 8 and ends at 1:
        // longest is 3, number is 4.
        if (row[0] != 0 || row[1] != 0 || row[2] != 0) {
            ++count.number;
            count.longest = std::max(count.longest, ++run);
        } else {
            run = 0;
        }
    }
    return count;
}

}  // namespace

// Variant A takes the width key as it stands, with no scaling to a resolution.
int CSHRevise::WriteDustDetectLog() { return WriteLog(false, MaxNoiseWidth); }

int CSHRevise::WriteDustDetectLogB(int resolution) {
    // The width key is in 600-dpi pixels.
    const std::int64_t limit = std::int64_t{MaxNoiseWidth} * resolution / 600;
    // A key of 500 gives 250 at 300 dpi and 1000 at 1200 dpi. The product is formed in 64 bits and
    // clamped before the cast, so it cannot overflow. A result of 0, such as key 1 at 300 dpi,
    // switches the width test off in WriteLog.
    return WriteLog(true, static_cast<int>(std::clamp<std::int64_t>(limit, std::numeric_limits<int>::min(),
                                                                     std::numeric_limits<int>::max())));
}

// Judges the front, then the back, and returns the stop verdict whether or not a log can be
// written. Flags are only added here, so bits set before the call take part in the verdict and the
// texts; kOverLevel in particular is tested here but not set.
int CSHRevise::WriteLog(bool variantB, int widthLimit) {
    DebugSettings settings{};
    settings.ReadDebugSettings();
    std::string path;
    File file(nullptr, &std::fclose);
    // Without Shipment, or when the file cannot be made, `file` stays null: the judging still
    // runs, but the writing and the listing are skipped.
    if (settings.Shipment) file = OpenScanLogFile("SHDustDetect.log", &path);

    const auto show = [this](const std::string& text) {
        if (DebugMode) AfxMessageBox(text, MB_OK);
    };
    const auto showAndWrite = [&](const std::string& text) {
        show(text);
        if (file) std::fputs(text.c_str(), file.get());
    };
    // Each side is judged over its own rows: pixel i's row is i + 24 after
    // variant A and i after variant B.
    const auto judge = [&](const std::vector<std::int32_t>& rows, std::int32_t start, std::int32_t end,
                           std::uint16_t marker, std::uint16_t& sideFlags) {
        // `end` is exclusive, so the last row counted is that of pixel end - 1: for end 200, row
        // 199 in variant B and row 223 in variant A. The 64-bit sum cannot overflow.
        const RowCount count =
            CountStreakRows(rows, start, variantB ? std::int64_t{end} - 1 : std::int64_t{end} + kRowOffsetA - 1);
        // A limit of 0 or less turns the test off. A run exactly as long as the limit passes: with
        // 500, it takes 501 rows to make a finding.
        if (widthLimit > 0 && count.longest > widthLimit) {
            // The common flags take the side's marker along with the finding (0x102 for a wide
            // front run); the side's own flags take only 0x002.
            ResultFlags |= marker | kOverWidth;
            sideFlags |= kOverWidth;
        }
        if (MaxNoiseNumbe > 0 && count.number > MaxNoiseNumbe) {
            ResultFlags |= marker | kOverNumber;
            sideFlags |= kOverNumber;
        }
        return count;
    };

    // Judging has to come before the texts, because it sets the width and number bits that the
    // following tests read.
    const RowCount front = judge(FrontRevision, FrontStart, FrontEnd, kFrontFinding, FrontFlags);
    showAndWrite(Format("表面：連続した縦スジの最大幅[%d]\n縦スジの合計[%d]\n", front.longest, front.number));
    if (FrontFlags & kOverLevel) showAndWrite(Format("表面の縦スジが規定レベル(%d)を超えている。\n", MaxLevel));
    if (FrontFlags & kOverWidth)
        showAndWrite(Format("表面の連続した縦スジ最大幅が制限(%d)を超えている。\n", widthLimit));
    if (FrontFlags & kOverNumber)
        showAndWrite(Format("表面の縦スジ合計が規定レベル(%d)を超えている。\n", MaxNoiseNumbe));

    RowCount back;
    // Without a back side both counts stay 0 and BackFlags keeps what it held.
    if (HasBackSide) back = judge(BackRevision, BackStart, BackEnd, kBackFinding, BackFlags);

    int stop = 0;
    // One bit from either side is enough, but with DustDetectionStop at 0 the result stays 0
    // whatever was found.
    if (ResultFlags != 0 && DustDetectionStop != 0) {
        stop = 1;
        show(Format("裏面：連続した縦スジの最大幅(%d)\n　　　縦スジの合計(%d)", back.longest, back.number));
        if (BackFlags & kOverLevel) show(Format("裏面の縦スジが規定レベル(%d)を超えている。\n", MaxLevel));
        if (BackFlags & kOverWidth) show(Format("裏面の連続した縦スジ最大幅が制限(%d)を超えている。\n", widthLimit));
        if (BackFlags & kOverNumber) show(Format("裏面の縦スジ合計が規定レベル(%d)を超えている。\n", MaxNoiseNumbe));
    }

    if (!file) return stop;
    std::FILE* f = file.get();
    std::fprintf(f, "メディアンを取る画素幅(%d)\n", MedianPixel);
    std::fprintf(f, "スジと判定する割合下限(%d)\n", AdjustThreshold);
    std::fprintf(f, "指定の幅分縦スジが連続したらゴミありと判定(%d)\n", widthLimit);
    std::fprintf(f, "スジと判定する割合上限(%d)\n", MaxLevel);
    std::fprintf(f, "ゴミと判定するスジの画素数(%d)\n", MaxNoiseNumbe);
    std::fprintf(f, "シェーディングデータの画素位置はPix+%d\n", variantB ? 0 : kRowOffsetA);
    std::fprintf(f, "スジ軽減方式(%d)\n", ReviceType);
    std::fprintf(f, "読み取り枚数(%d)\n", ReadCount);
    const std::string rule = std::string(78, '-') + "\n";
    std::fputs(rule.c_str(), f);
    struct Listing {
        const std::array<std::vector<std::int32_t>, 3>& pixels;
        const std::array<std::vector<std::int32_t>, 3>& levels;
        const std::vector<BYTE>& average;
        const std::vector<BYTE>& median;
        // These are printf formats the compiler cannot check at the call: each must keep four int
        // conversions, in the order pixel, level, average, median.
        const char* labels[3];
    };
    // Each label names the colour of its channel: red, green, blue, as the
    // scan read delivers them.
    const Listing listings[] = {
        {FrontStreakPixels, FrontStreakLevels, FrontAverageBytes, MedianFront,
         {"[Front:Red   Pix:%04d Dust:%04d White:%04d Median:%04d]\n",
          "[Front:Green Pix:%04d Dust:%04d White:%04d Median:%04d]\n",
          "[Front:Blue  Pix:%04d Dust:%04d White:%04d Median:%04d]\n"}},
        {BackStreakPixels, BackStreakLevels, BackAverageBytes, MedianBack,
         {"[Back :Red   Pix:%04d Dust:%04d White:%04d Median:%04d]\n",
          "[Back :Green Pix:%04d Dust:%04d White:%04d Median:%04d]\n",
          "[Back :Blue  Pix:%04d Dust:%04d White:%04d Median:%04d]\n"}},
    };
    for (const Listing& listing : listings) {
        for (int c = 0; c < 3; ++c) {
            const auto& pixels = listing.pixels[c];
            // The two lists are read in step, so the shorter one ends the loop.
            for (size_t n = 0; n < pixels.size() && n < listing.levels[c].size(); ++n) {
                // Pixel 100 of channel 2 is byte 302. An index beyond either buffer is skipped, so
                // a list that outlived its buffers causes no read outside them.
                const size_t at = 3 * static_cast<size_t>(pixels[n]) + c;
                if (at >= listing.average.size() || at >= listing.median.size()) continue;
                // Pixels are printed counting from 1. The Dust column is the departure from the
                // median in per cent: level 96 prints 0004, and level 103, brighter than the
                // median, prints -003.
                std::fprintf(f, listing.labels[c], pixels[n] + 1, 100 - listing.levels[c][n], listing.average[at],
                             listing.median[at]);
            }
        }
    }
    std::fputs(rule.c_str(), f);
    // Closing flushes the log, so it must happen before the desktop opens the file, or the viewer
    // could find it incomplete.
    file.reset();
    GetUrlService().Open(path);
    return stop;
}

void CSHRevise::DumpAverages() const {
    if (!DebugMode) return;
    // Checked before the file is opened, so a refused dump leaves an earlier one in place. The
    // empty test also covers a PixelCount of 0.
    for (const auto& sums : AverageSums)
        if (sums.size() < PixelCount || sums.empty()) return;
    File file = OpenScanLogFile("DumpAve.csv");
    if (!file) return;
    for (size_t i = 0; i < PixelCount; ++i) {
        std::fprintf(file.get(), "%ld,%ld,%ld,%ld,%ld,%ld,%ld,%ld,\n", long{AverageSums[0][i]}, long{AverageSums[1][i]},
                     long{AverageSums[2][i]}, long{AverageSums[3][i]}, long{AverageSums[4][i]}, long{AverageSums[5][i]},
                     0L, 0L);
    }
}

namespace {

void DumpBytePairs(const char* name, const std::vector<BYTE>& front, const std::vector<BYTE>& back, size_t count) {
    // Both sides must hold `count` triples; otherwise an earlier dump is left untouched.
    if (count == 0 || front.size() < 3 * count || back.size() < 3 * count) return;
    File file = OpenScanLogFile(name);
    if (!file) return;
    for (size_t i = 0; i < count; ++i) {
        const BYTE* f = &front[3 * i];
        const BYTE* b = &back[3 * i];
        std::fprintf(file.get(), "%d,%d,%d,%d,%d,%d,%d,%d,\n", f[0], f[1], f[2], b[0], b[1], b[2], 0, 0);
    }
}

}  // namespace

void CSHRevise::DumpAverageBytes() const {
    if (DebugMode) DumpBytePairs("DumpAveByte.csv", FrontAverageBytes, BackAverageBytes, PixelCount);
}

void CSHRevise::DumpMedians() const {
    if (DebugMode) DumpBytePairs("DumpMedian.csv", MedianFront, MedianBack, PixelCount);
}

void CSHRevise::DumpRevision() const {
    const size_t rows = size_t{PixelCount} + kRowOffsetA;
    if (!DebugMode || PixelCount == 0 || FrontRevision.size() < 3 * rows || BackRevision.size() < 3 * rows) return;
    File file = OpenScanLogFile("DumpRevice.csv");
    if (!file) return;
    for (size_t r = 0; r < rows; ++r) {
        const std::int32_t* f = &FrontRevision[3 * r];
        const std::int32_t* b = &BackRevision[3 * r];
        std::fprintf(file.get(), "%d,%d,%d,%d,%d,%d,\n", int{f[0]}, int{f[1]}, int{f[2]}, int{b[0]}, int{b[1]},
                     int{b[2]});
    }
}
