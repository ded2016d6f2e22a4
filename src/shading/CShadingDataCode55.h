#pragma once
// The shading data of model codes 55 and 56: a shading area of ten 64 KiB
// planes in the scanner's flash, all built alike, and the 50 per-pixel
// arrays decoded from it.
//
// Each plane holds five items: three runs of 7488 big-endian 16-bit values
// at plane offsets 0x0000, 0x4000 and 0x8000, and two tables of 256 bytes
// at 0xF000 and 0xF100. Each item has an array of its own; the arrays are
// kept planes 5-9 first, then planes 0-4 (ArrayIndex).
//
// The image and the arrays exist only between AllocBuffers and FreeBuffers;
// the operations that need them refuse with 0 when they are missing, and
// never touch memory outside them.
#include <array>
#include <span>
#include <string>
#include <vector>

#include "device/model/CScannerInfo.h"
#include "platform/WinTypes.h"

class CShadingDataCode55 {
public:
    static constexpr DWORD kImageSize = 0xA0000;
    static constexpr DWORD kPlaneSize = 0x10000;
    static constexpr int kPlaneCount = 10;
    static constexpr DWORD kDefaultAddress = 0x350000;
    // The area is read from the scanner in blocks of this many bytes.
    static constexpr DWORD kReadBlockSize = 256;

    static constexpr int kItemsPerPlane = 5;
    static constexpr size_t kArrayCount = kPlaneCount * kItemsPerPlane;
    static constexpr size_t kArrayEntries = 16384;  // 32,768 bytes each
    static constexpr size_t kRunValues = 7488;      // items 1-3
    static constexpr size_t kTableEntries = 256;    // items 4 and 5
    static constexpr DWORD kRunOffsets[3] = {0x0000, 0x4000, 0x8000};
    static constexpr DWORD kTableOffsets[2] = {0xF000, 0xF100};

    // The array of item `item` (1-5) of plane `plane` (0-9).
    static constexpr int ArrayIndex(int plane, int item) {
        return ((plane + 5) % kPlaneCount) * kItemsPerPlane + (item - 1);
    }

    CShadingDataCode55();
    CShadingDataCode55(const CShadingDataCode55&) = delete;
    CShadingDataCode55& operator=(const CShadingDataCode55&) = delete;

    // Binds the scanner (not owned) and takes the flash address ([Debug]
    // ShadingDataAddress unless it is -1, else 0x350000); forgets the
    // buffers; debug flag 0, raw flag 1.
    void Init(CScannerInfo* scanner);
    DWORD GetAddress() const { return m_dwFlashAddress; }

    // The image (all 0xFF) and the 50 arrays of 16,384 entries (all 0);
    // buffers held already are reused. 0 when memory runs out: then nothing
    // is held.
    BOOL AllocBuffers();
    void FreeBuffers();

    // Decodes every item into its array: the runs' 7488 values (all 16 bits)
    // and entries 0-255 of the tables; other entries stay as they are.
    BOOL UnpackImage();
    // The inverse, into the image: each run value high byte first, each
    // table entry's low byte. Item 5 is not written: in its place the area
    // keeps a second copy of the plane's item-4 table. Bytes that no item
    // covers are left as they are.
    BOOL PackImage();

    // The dialog's Get: reads the whole area in maintenance mode, in blocks
    // of 256 bytes, and saves it as a raw CSV file when the raw flag is set,
    // else decoded. The buffers are held only for the save. 0 when a
    // command failed (the device layer has shown why), memory ran out or the
    // save failed; a failed read changes nothing in the object.
    BOOL GetShadingDataFile(std::string path);

    // The dialog's Put: AllocBuffers, the file loaded whole (raw flag set:
    // LoadRawCsv; else LoadCsv and PackImage), the area written in one
    // command in maintenance mode with the scanner reserved (unless a
    // reservation is held already), FreeBuffers. A file the loader refuses
    // writes nothing. 1 when written.
    BOOL PutShadingDataFile(std::string path);
    // The two CSV files, no header line, CR LF lines. Decoded (ShadingCsv):
    // 7488 rows of 50 columns, column 5p + k - 1 (0-based) item k of plane p,
    // row r its entry r; run columns hold 0-65535, table columns 0-255. Raw
    // (ShadingRawCsv): 65,536 rows of 10 columns, column k of row r the image
    // byte at plane k - 1, offset r.
    static constexpr int kCsvRows = 7488;
    static constexpr int kCsvColumns = 50;
    static constexpr int kRawCsvRows = static_cast<int>(kPlaneSize);
    static constexpr int kRawCsvColumns = kPlaneCount;
    static int CsvColumnArray(int column) { return ArrayIndex(column / kItemsPerPlane, column % kItemsPerPlane + 1); }
    static bool IsTableColumn(int column) { return column % kItemsPerPlane >= 3; }

    // Loaders: the whole file is checked before anything changes. A file
    // that cannot be opened (its system text shown when `showErrors`) or is
    // refused (wrong row or column count, a field that is not a number of
    // the column's range; the reason, with its row and column, shown when
    // `showErrors`) gives 0 with the arrays or the image untouched. They
    // need the buffers held (the raw ones only the image).
    BOOL LoadCsv(const std::string& path, BOOL showErrors);
    BOOL LoadRawCsv(const std::string& path, BOOL showErrors);
    // Savers: written beside the target under a temporary name and renamed
    // over it only when complete. An open failure shows its text when
    // `showErrors`; a write or rename failure always does. They need the
    // buffers as the loaders do.
    BOOL SaveCsv(const std::string& path, BOOL showErrors);
    BOOL SaveRawCsv(const std::string& path, BOOL showErrors);

    // Plane p (0-9) of the image; null when the image is not held.
    BYTE* Plane(int index);
    // One array, empty when it is not held.
    std::span<WORD> ArrayOf(int index) { return m_arrays[static_cast<size_t>(index)]; }
    std::span<const WORD> ArrayOf(int index) const { return m_arrays[static_cast<size_t>(index)]; }

    CScannerInfo* m_pScanner = nullptr;
    int m_bRawData = 0;  // non-zero: Get and Put move the undecoded image
    std::string m_strCsvPath;
    DWORD m_dwFlashAddress = 0;
    std::vector<BYTE> m_image;  // the shading area; empty when not held
    int m_bDebug = 0;           // kept for the common frame; not used by this class

private:
    // Sizes `array` to `entries` zeros, reusing its block; on failure frees
    // every buffer and returns 0.
    BOOL AllocAndFill(std::vector<WORD>& array, size_t entries);
    // The image and every array held at full size.
    bool HoldsBuffers() const;

    std::array<std::vector<WORD>, kArrayCount> m_arrays;
};
