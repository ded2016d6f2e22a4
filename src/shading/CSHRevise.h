#pragma once
// The streak and dust engine: finds vertical streaks in the averaged scans
// of a white shading sheet, turns them into per-pixel revision rows for the
// shading-gain revision, decides whether the streaks are too wide or too
// many ("dust"), and writes its detection log and debug dumps.
//
// The automatic-adjustment runner fills the buffers (AverageSums, the
// average bytes, the ranges), then calls MedianFilterLines, one detection
// variant and the matching log writer. Everything runs on the user-interface
// thread.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/WinTypes.h"

class CSHRevise {
public:
    // The model code only chooses the default of ReviceCoff.
    explicit CSHRevise(int modelCode);
    ~CSHRevise();
    CSHRevise(const CSHRevise&) = delete;
    CSHRevise& operator=(const CSHRevise&) = delete;

    // Parameters, from [SHRevise] of Dorvik.ini in the program folder.
    // ReadCount and SubScanMag below 1, and MedianPixel below 0, are taken
    // as their defaults: the runner divides by the first and scans with the
    // second.
    std::int32_t ReadCount = 3;
    std::int32_t MedianPixel = 30;
    std::int32_t AdjustThreshold = 2;
    std::int32_t DustDetectionStop = 0;
    std::int32_t MaxNoiseWidth = 500;
    std::int32_t MaxLevel = 0;
    std::int32_t MaxNoiseNumbe = 1500;
    std::int32_t ReviceType = 2;
    std::int32_t DebugMode = 0;
    std::int32_t SubScanMag = 2;
    std::int32_t DpiMode = 0;
    std::int32_t ReviceCoff = 110;

    // Rows of a revision buffer before pixel 0's row in variant A.
    static constexpr int kRowOffsetA = 24;
    // Largest line AllocBuffers accepts.
    static constexpr std::uint32_t kMaxPixelCount = 1u << 20;

    // Working data; an empty vector is a buffer not allocated.
    std::uint32_t PixelCount = 0;
    // Front channels 1-3, back channels 1-3.
    std::array<std::vector<std::int32_t>, 6> AverageSums;
    // Byte triples, channels 1, 2, 3 of a pixel side by side.
    std::vector<BYTE> FrontAverageBytes;
    std::vector<BYTE> BackAverageBytes;
    std::vector<BYTE> MedianFront;
    std::vector<BYTE> MedianBack;
    // PixelCount + 24 rows of three values each.
    std::vector<std::int32_t> FrontRevision;
    std::vector<std::int32_t> BackRevision;

    std::int32_t HasBackSide = 1;
    std::int32_t FrontStart = 0;
    std::int32_t FrontEnd = 0;
    std::int32_t BackStart = 0;
    std::int32_t BackEnd = 0;

    // Verdict bits: 0x001 a pixel beyond MaxLevel, 0x002 a run beyond the
    // width limit, 0x004 too many streak rows; 0x100 front, 0x200 back.
    static constexpr std::uint16_t kOverLevel = 0x001;
    static constexpr std::uint16_t kOverWidth = 0x002;
    static constexpr std::uint16_t kOverNumber = 0x004;
    static constexpr std::uint16_t kFrontFinding = 0x100;
    static constexpr std::uint16_t kBackFinding = 0x200;
    std::uint16_t ResultFlags = 0;
    // The bits 0x001-0x004 of each side alone: which side's texts the log
    // shows, so that a finding of one side never speaks for the other.
    std::uint16_t FrontFlags = 0;
    std::uint16_t BackFlags = 0;

    // One list per channel: the pixels that failed the deviation test, in
    // ascending order, and their levels in whole per cent.
    std::array<std::vector<std::int32_t>, 3> FrontStreakPixels;
    std::array<std::vector<std::int32_t>, 3> FrontStreakLevels;
    std::array<std::vector<std::int32_t>, 3> BackStreakPixels;
    std::array<std::vector<std::int32_t>, 3> BackStreakLevels;

    // Allocates, zero-filled, each buffer not yet held. 0 when count is 0 or
    // above kMaxPixelCount, when an allocation fails (what is held is kept)
    // or when count is larger than the buffers already held (they are never
    // resized: free them first); 1 and PixelCount = count otherwise.
    int AllocBuffers(std::uint32_t count);
    void FreeBuffers();

    // The median lines of both sides, window MedianPixel / 2 * 2 + 1.
    void MedianFilterLines();
    // One side: `line` and `out` hold PixelCount byte triples. Positions of
    // the window beyond the line read 255 at even and 0 at odd positions.
    void MedianFilterLine(const BYTE* line, BYTE* out) const;
    // The window of pixel `pixel`, channel `channel` (0-2), into `window`
    // (2 * half + 1 bytes), padded as above.
    static void GatherWindow(const BYTE* line, std::uint32_t count, std::uint32_t pixel, int channel, int half,
                             BYTE* window);
    // Sorts the first `width` / 2 * 2 + 1 bytes and gives the middle one.
    static BYTE MedianOfWindow(BYTE* window, int width);

    // 1 when the pixel is a streak: its level (whole per cent of the median)
    // in `level`, and `overLevel` 1 when its departure exceeds MaxLevel
    // (100 - level below 100, level - 99 above).
    int CheckDeviation(BYTE value, BYTE median, int& level, int& overLevel) const;

    // Detection and revision rows: variant A (row offset 24, searches the
    // ranges of a side whose start and end are both 0) and variant B (row
    // offset 0, ranges as set). 1 when done; 0, with nothing changed, when
    // the buffers are missing or a range is empty, inverted or beyond the
    // line.
    int DetectAndReviseA();
    int DetectAndReviseB();

    // The verdict after variant A, or after variant B at `resolution` dpi:
    // 1 when the run must stop for dust, else 0. With [Debug] Shipment the
    // log SHDustDetect.log (UTF-8 text, Japanese lines) is written to the
    // ScanLog work folder and handed to the desktop to open.
    int WriteDustDetectLog();
    int WriteDustDetectLogB(int resolution);

    // The debug dumps into the ScanLog work folder (only with DebugMode).
    void DumpAverages() const;
    void DumpAverageBytes() const;
    void DumpMedians() const;
    void DumpRevision() const;

private:
    struct Side {
        const std::vector<BYTE>& average;
        const std::vector<BYTE>& median;
        std::vector<std::int32_t>& revision;
        std::array<std::vector<std::int32_t>, 3>& pixels;
        std::array<std::vector<std::int32_t>, 3>& levels;
        std::uint16_t marker;
        std::uint16_t& flags;
        std::int32_t start;
        std::int32_t end;
    };
    Side FrontSide();
    Side BackSide();

    void ReadParameters(int modelCode);
    bool BuffersHeld() const;
    bool RangeUsable(std::int32_t start, std::int32_t end) const;
    void SearchRanges();
    int Detect(bool variantB);
    void ReviseSide(Side& side, bool variantB);
    int WriteLog(bool variantB, int widthLimit);
};
