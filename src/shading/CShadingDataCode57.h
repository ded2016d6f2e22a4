#pragma once
// The shading data of model codes 57-61: the 1.5 MiB shading area of the
// scanner's flash on the heap, and the 112 per-pixel arrays decoded from it.
//
// The area has two halves of 0xC0000 bytes built alike; a half is a region
// A of 0x40000 bytes and a region B of 0x80000. Every item is a run of 7344
// big-endian words or a table of 256 bytes, and has an array of its own:
// 56 per half, in address order (the 24 runs of region A, its 4 tables, the
// 24 runs of region B, its 4 tables). The runs of a region A start 0x1D00
// bytes apart but are 0x3960 bytes long, so a run also covers the start of
// the next one; packing writes only each run's own 0x1D00 bytes (the last
// run of a group up to the group's end, the last run of the region whole,
// under the tables), so in shared bytes the later item's values stand.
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

namespace shading_overlap {
struct Place;
}

class CShadingDataCode57 {
public:
    static constexpr DWORD kDefaultFlashAddress = 0x80820000;
    static constexpr DWORD kImageSize = 0x180000;
    static constexpr DWORD kHalfSize = 0xC0000;
    static constexpr DWORD kRegionASize = 0x40000;
    static constexpr DWORD kRegionBSize = 0x80000;
    // The Get reads the area in blocks of this size.
    static constexpr DWORD kReadBlockSize = 256;

    // Regions in the order of the raw file's columns.
    enum Region : int { REGION_A1, REGION_B1, REGION_A2, REGION_B2 };
    static constexpr DWORD kRegionOffsets[4] = {0x000000, 0x040000, 0x0C0000, 0x100000};

    static constexpr size_t kArrayCount = 112;
    static constexpr size_t kHalfArrayCount = 56;
    static constexpr size_t kArrayEntries = 16384;  // 32,768 bytes each
    static constexpr size_t kRunValues = 7344;      // 14,688 bytes a run
    static constexpr size_t kTableEntries = 256;

    // One item of the area: where it lies in the image, whether it is a
    // table, and how many of its values packing writes back.
    struct Item {
        DWORD offset;
        bool table;
        DWORD packedValues;
    };
    // The item of array `index` (0-111).
    static Item ItemOf(int index);

    // Empty path, no buffers, address 0, flags 0, not reserved.
    CShadingDataCode57();
    // The arrays are owned: no copies.
    CShadingDataCode57(const CShadingDataCode57&) = delete;
    CShadingDataCode57& operator=(const CShadingDataCode57&) = delete;

    // Binds the scanner (not owned), takes the flash address ([Debug]
    // ShadingDataAddress unless it is -1, else 0x80820000) and forgets the
    // buffers; debug flag 0, raw flag 1.
    void Init(CScannerInfo* scanner);
    DWORD GetAddress() const { return m_dwFlashAddress; }

    // The image (0xFF in every byte) and the 112 arrays (65,535 in every
    // entry); buffers held already are reused and refilled. 0 when memory
    // runs out: then nothing is held.
    BOOL AllocBuffers();
    void FreeBuffers();

    // Decodes every item into its array: entries 0-7343 of a run, 0-255 of
    // a table; the other entries keep what they hold. 0, with nothing
    // changed, when the buffers are not held.
    BOOL UnpackImage();
    // Encodes the arrays into the image in array order: each run's own
    // values high byte first, each table's first 256 entries as their low
    // bytes. Bytes that no item covers keep what they hold (0xFF after
    // AllocBuffers). 0, with nothing changed, when the buffers are not held.
    BOOL PackImage();

    // The shading data dialog's Get: reads the whole area in maintenance
    // mode, 256 bytes a command from the low 24 bits of the flash address,
    // then saves it as the raw file (raw flag set) or decoded (else), and
    // frees the buffers. The result of the save; 0 when memory ran out or a
    // read failed (its message shown), and then the buffers are as they were.
    BOOL GetShadingDataFile(const std::string& path);

    // The dialog's Put: AllocBuffers, the file loaded whole (raw flag set:
    // LoadRawCsv; else LoadCsv and PackImage), then in maintenance mode the
    // four regions written in the order A1, B1, A2, B2 by the 24-bit write,
    // stopping at the first that fails. The scanner is reserved for the
    // writes (m_bReserved set meanwhile) unless a reservation is held
    // already; FreeBuffers. A file the loader refuses writes nothing. 1 when
    // every region was written.
    BOOL PutShadingDataFile(const std::string& path);
    // The two CSV files of the family, no header line, CR LF lines.
    // Decoded (ShadingCsv): 7344 rows of 112 columns, column k array k - 1,
    // row r its entry r. Raw (ShadingRawCsv): 524,288 rows of 4 columns, one
    // per region (A1, B1, A2, B2), column k of row r the byte at offset r of
    // its region; the columns of the regions A are empty from row 262,145 on.
    static constexpr int kCsvRows = static_cast<int>(kRunValues);
    static constexpr int kCsvColumns = static_cast<int>(kArrayCount);
    static constexpr int kRawCsvRows = static_cast<int>(kRegionBSize);
    static constexpr int kRawCsvFullRows = static_cast<int>(kRegionASize);
    static constexpr int kRawCsvColumns = 4;

    // Loaders: the whole file is checked before anything changes. A file
    // that cannot be opened (its system text shown when `showErrors`) or is
    // refused (wrong row or field count, a field that is not a number of its
    // range: 0-65,535, 0-255 in the first 256 rows of a table column and in
    // the raw file; a value where the raw file must be empty; in the decoded
    // file, two copies of the same flash bytes that differ; the reason, with
    // its row and column, shown when `showErrors`) gives 0 with the arrays
    // or the image untouched. Both need the buffers held, else 0.
    BOOL LoadCsv(const std::string& path, BOOL showErrors);
    BOOL LoadRawCsv(const std::string& path, BOOL showErrors);
    // Savers: written beside the target under a temporary name and renamed
    // over it only when complete, so a failed save leaves no file and no
    // part of one and an earlier file stays as it was. 1 when written. An
    // open failure shows its text when `showErrors`; a write or rename
    // failure always does. Both need the buffers held, else 0.
    BOOL SaveCsv(const std::string& path, BOOL showErrors);
    BOOL SaveRawCsv(const std::string& path, BOOL showErrors);

    // The start of a region in the image; null when the image is not held.
    BYTE* RegionOf(int region);
    // One array, empty when it is not held.
    std::span<WORD> ArrayOf(int index) { return m_arrays[static_cast<size_t>(index)]; }
    std::span<const WORD> ArrayOf(int index) const { return m_arrays[static_cast<size_t>(index)]; }

    CScannerInfo* m_pScanner = nullptr;
    int m_bRawData = 0;        // non-zero: Get and Put move the undecoded image
    std::string m_strCsvPath;  // the CSV path the file chooser last gave
    DWORD m_dwFlashAddress = 0;
    std::vector<BYTE> m_image;  // the whole flash shading area; empty when not held
    int m_bDebug = 0;           // kept for the dialog; this family shows no debug boxes
    int m_bReserved = 0;        // 1 while a put holds the scanner reserved

private:
    // Fills `array` with 65,535 in `entries` entries, allocating it when it
    // is not held; on failure frees every buffer and returns 0.
    BOOL AllocAndFill(std::vector<WORD>& array, size_t entries);
    bool HoldsBuffers() const;
    // Where each of the 112 items lies in the image, in array order, as the
    // unpack reads it: a decoded file carries the bytes that two items share
    // twice, and LoadCsv refuses it when the copies differ.
    static std::vector<shading_overlap::Place> OverlapPlaces();

    std::array<std::vector<WORD>, kArrayCount> m_arrays;
};
