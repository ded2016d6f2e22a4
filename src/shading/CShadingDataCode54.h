#pragma once
// The shading data of model code 54: a shading area of five 64 KiB planes
// in the scanner's flash, and the 48 per-pixel arrays decoded from it.
//
// The arrays form four sets of twelve members. Members 1-10 of a set are
// slots of 10-bit values kept as two packed runs (three values to a
// little-endian word: bits 0-9, 10-19 and 20-29 hold values j, n/3 + j and
// 2n/3 + j of a run of n); sets 1 and 2 hold 2592 values an array in slots
// of 0x1000 bytes, sets 3 and 4 hold 5184 in slots of 0x2000. Members 11
// and 12 are tables of 256 bytes. The items lie in the area in the order of
// the decoded CSV file's columns (CsvColumnArray).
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

class CShadingDataCode54 {
public:
    static constexpr DWORD kImageSize = 0x50000;
    static constexpr DWORD kPlaneSize = 0x10000;
    static constexpr int kPlaneCount = 5;
    static constexpr DWORD kDefaultAddress = 0x3A0000;
    // The area is read from the scanner in blocks of this many bytes.
    static constexpr DWORD kReadBlockSize = 256;

    static constexpr int kSetCount = 4;
    static constexpr int kMembersPerSet = 12;
    static constexpr size_t kArrayCount = kSetCount * kMembersPerSet;
    static constexpr size_t kArrayEntries = 16384;  // 32,768 bytes each
    static constexpr size_t kShortValues = 2592;    // sets 1 and 2
    static constexpr size_t kLongValues = 5184;     // sets 3 and 4
    static constexpr size_t kTableEntries = 256;    // members 11 and 12

    // The array of member `member` (1-12) of set `set` (1-4).
    static constexpr int ArrayIndex(int set, int member) { return (set - 1) * kMembersPerSet + (member - 1); }

    CShadingDataCode54();
    CShadingDataCode54(const CShadingDataCode54&) = delete;
    CShadingDataCode54& operator=(const CShadingDataCode54&) = delete;

    // Binds the scanner (not owned) and takes the flash address ([Debug]
    // ShadingDataAddress unless it is -1, else 0x3A0000); forgets the
    // buffers; debug flag 0, raw flag 1.
    void Init(CScannerInfo* scanner);
    DWORD GetAddress() const { return m_dwFlashAddress; }

    // The image (all 0xFF) and the 48 arrays of 16,384 entries (all 0);
    // buffers held already are reused. 0 when memory runs out: then nothing
    // is held.
    BOOL AllocBuffers();
    void FreeBuffers();

    // Decodes every item of the image into its array: the slots' values and
    // entries 0-255 of the tables; other entries stay as they are.
    BOOL UnpackImage();
    // The inverse, into the image: each slot value's low 10 bits (bits 30
    // and 31 of every word 0), each table entry's low byte. A run whose
    // 4n/3 values counted from its first (reaching into the values after
    // it) are all 0 or 1023 is written as 0xFF bytes, as an erased run.
    // The member-12 tables of sets 1 and 2 are not written: in their place
    // the area keeps a second copy of the member-11 tables of those sets.
    // Bytes that no item covers are left as they are.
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
    // 5184 rows of 48 columns, column c the array CsvColumnArray(c), row r
    // its entry r; slot columns hold 0-1023, table columns 0-255. Raw
    // (ShadingRawCsv): 65,536 rows of 5 columns, column k of row r the image
    // byte at plane k - 1, offset r.
    static constexpr int kCsvRows = 5184;
    static constexpr int kCsvColumns = 48;
    static constexpr int kRawCsvRows = static_cast<int>(kPlaneSize);
    static constexpr int kRawCsvColumns = kPlaneCount;
    static int CsvColumnArray(int column);
    // Whether decoded column `column` (0-47) is a table of bytes.
    static bool IsTableColumn(int column);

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

    // Plane k (0-4) of the image; null when the image is not held.
    BYTE* Plane(int index);
    // One array, empty when it is not held.
    std::span<WORD> ArrayOf(int index) { return m_arrays[static_cast<size_t>(index)]; }
    std::span<const WORD> ArrayOf(int index) const { return m_arrays[static_cast<size_t>(index)]; }

    CScannerInfo* m_pScanner = nullptr;
    int m_bRawData = 0;  // non-zero: Get and Put move the undecoded image
    std::string m_strCsvPath;
    DWORD m_dwFlashAddress = 0;
    std::vector<BYTE> m_image;  // the shading area; empty when not held
    int m_bDebug = 0;           // kept for the common frame; nothing here shows debug boxes

private:
    // Sizes `array` to `entries` zeros, reusing its block; on failure frees
    // every buffer and returns 0.
    BOOL AllocAndFill(std::vector<WORD>& array, size_t entries);
    // The image and every array held at full size.
    bool HoldsBuffers() const;

    std::array<std::vector<WORD>, kArrayCount> m_arrays;
};
