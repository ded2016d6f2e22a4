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
// The buffers, the raw CSV file and the Get and Put frame are those of
// ShadingAreaBuffers and ShadingAreaFile.
#include <string>

#include "device/model/CScannerInfo.h"
#include "platform/WinTypes.h"
#include "shading/ShadingAreaBuffers.h"

// 48 arrays of 16,384 entries (32,768 bytes each).
class CShadingDataCode54 : public ShadingAreaBuffers<0x50000, 0x10000, 48, 16384> {
public:
    static constexpr DWORD kDefaultAddress = 0x3A0000;
    // The area is read from the scanner in blocks of this many bytes.
    static constexpr DWORD kReadBlockSize = 256;

    static constexpr int kSetCount = 4;
    static constexpr int kMembersPerSet = 12;
    static_assert(kArrayCount == static_cast<size_t>(kSetCount * kMembersPerSet));
    static constexpr size_t kShortValues = 2592;    // sets 1 and 2
    static constexpr size_t kLongValues = 5184;     // sets 3 and 4
    static constexpr size_t kTableEntries = 256;    // members 11 and 12

    // The array of member `member` (1-12) of set `set` (1-4).
    static constexpr int ArrayIndex(int set, int member) { return (set - 1) * kMembersPerSet + (member - 1); }

    CShadingDataCode54();
    CShadingDataCode54(const CShadingDataCode54&) = delete;
    CShadingDataCode54& operator=(const CShadingDataCode54&) = delete;

    // InitShadingArea, with 0x3A0000 as the default address.
    void Init(CScannerInfo* scanner);
    DWORD GetAddress() const { return m_dwFlashAddress; }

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

    // The dialog's Get and Put (GetShadingAreaFile, PutShadingAreaFile).
    BOOL GetShadingDataFile(const std::string& path);
    BOOL PutShadingDataFile(const std::string& path);

    // The decoded file (ShadingCsv): 5184 rows of 48 columns, column c the
    // array CsvColumnArray(c), row r its entry r; slot columns hold 0-1023,
    // table columns 0-255. The raw file has 5 columns.
    static constexpr int kCsvRows = 5184;
    static constexpr int kCsvColumns = 48;
    static_assert(static_cast<size_t>(kCsvColumns) == kArrayCount);
    static int CsvColumnArray(int column);
    // Whether decoded column `column` (0-47) is a table of bytes.
    static bool IsTableColumn(int column);

    // Loaded and saved as the raw file is (ShadingAreaBuffers); they need
    // every buffer held.
    BOOL LoadCsv(const std::string& path, BOOL showErrors);
    BOOL SaveCsv(const std::string& path, BOOL showErrors);

    CScannerInfo* m_pScanner = nullptr;
    int m_bRawData = 0;  // non-zero: Get and Put move the undecoded image
    std::string m_strCsvPath;
    DWORD m_dwFlashAddress = 0;
    int m_bDebug = 0;  // kept for the common frame; nothing here shows debug boxes
};
