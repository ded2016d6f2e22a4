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
// The buffers, the raw CSV file and the Get and Put frame are those of
// ShadingAreaBuffers and ShadingAreaFile.
#include <string>

#include "device/model/CScannerInfo.h"
#include "platform/WinTypes.h"
#include "shading/ShadingAreaBuffers.h"

// 50 arrays of 16,384 entries.
class CShadingDataCode55 : public ShadingAreaBuffers<0xA0000, 0x10000, 50, 16384> {
public:
    static constexpr DWORD kDefaultAddress = 0x350000;
    // The area is read from the scanner in blocks of this many bytes.
    static constexpr DWORD kReadBlockSize = 256;

    static constexpr int kItemsPerPlane = 5;
    static_assert(kArrayCount == static_cast<size_t>(kPlaneCount * kItemsPerPlane));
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

    // InitShadingArea, with 0x350000 as the default address.
    void Init(CScannerInfo* scanner);
    DWORD GetAddress() const { return m_dwFlashAddress; }

    // Decodes every item into its array: the runs' 7488 values (all 16 bits)
    // and entries 0-255 of the tables; other entries stay as they are.
    BOOL UnpackImage();
    // The inverse, into the image: each run value high byte first, each
    // table entry's low byte. Item 5 is not written: in its place the area
    // keeps a second copy of the plane's item-4 table. Bytes that no item
    // covers are left as they are.
    BOOL PackImage();

    // The dialog's Get and Put (GetShadingAreaFile, PutShadingAreaFile).
    BOOL GetShadingDataFile(const std::string& path);
    BOOL PutShadingDataFile(const std::string& path);

    // The decoded file (ShadingCsv): 7488 rows of 50 columns, column
    // 5p + k - 1 (0-based) item k of plane p, row r its entry r; run columns
    // hold 0-65535, table columns 0-255. The raw file has 10 columns.
    static constexpr int kCsvRows = 7488;
    static constexpr int kCsvColumns = 50;
    static_assert(static_cast<size_t>(kCsvColumns) == kArrayCount);
    static int CsvColumnArray(int column) { return ArrayIndex(column / kItemsPerPlane, column % kItemsPerPlane + 1); }
    static bool IsTableColumn(int column) { return column % kItemsPerPlane >= 3; }

    // Loaded and saved as the raw file is (ShadingAreaBuffers); they need
    // every buffer held.
    BOOL LoadCsv(const std::string& path, BOOL showErrors);
    BOOL SaveCsv(const std::string& path, BOOL showErrors);

    CScannerInfo* m_pScanner = nullptr;
    int m_bRawData = 0;  // non-zero: Get and Put move the undecoded image
    std::string m_strCsvPath;
    DWORD m_dwFlashAddress = 0;
    int m_bDebug = 0;  // kept for the common frame; not used by this class
};
