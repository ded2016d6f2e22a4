#pragma once
// The shading data of model codes 42, 43 and 47-53: two layouts of planes of
// 64 KiB, each plane one side of one set in one of three kinds (600-dpi
// colour, 300-dpi colour, 600-dpi grey) of 16-bit little-endian word runs
// and a table of 256 bytes.
//
// Codes 42 and 43 (the operations without a suffix): twelve planes, the
// factory half (planes 0-5: 600-dpi colour front and back, 300-dpi colour,
// grey) and the user half (planes 6-11, the same order). Codes 47-53 (the
// operations ending in 47): eight planes, a first half (0-3: 600-dpi colour,
// 300-dpi colour, front and back) and a second half (4-7, the same order).
//
// The image and the arrays exist only between an allocation call and the
// matching free call. The operations that need them refuse with 0 and change
// nothing when they are missing or too short, and never touch memory
// outside them. Bytes of the image that no array covers are carried along
// as they are: what the scanner gave, or 0xFF after an allocation.
#include <array>
#include <span>
#include <string>
#include <vector>

#include "device/model/CScannerInfo.h"
#include "platform/WinTypes.h"

class CShadingDataCode42 {
public:
    static constexpr DWORD kPlaneSize = 0x10000;
    static constexpr DWORD kImageSize = 0xC0000;    // codes 42, 43: twelve planes
    static constexpr DWORD kImageSize47 = 0x80000;  // codes 47-53: eight planes
    static constexpr DWORD kUserHalf = 0x60000;     // codes 42, 43: planes 6-11
    static constexpr DWORD kCheckReadSize = 0x80000;  // the checker reads planes 0-7 only
    static constexpr DWORD kReadBlock = 8192;       // every flash read moves this much

    static constexpr size_t kArrayEntries = 10000;  // every array: 20,000 bytes
    static constexpr size_t kPixels600 = 5184;
    static constexpr size_t kPixels300 = 2592;
    static constexpr size_t kTableEntries = 256;

    // The sets in their order. A set is a front side and a back side of five
    // arrays each: red, green, blue, fourth, table; a grey side holds its
    // grey values in the red place. The second sets belong to codes 47-53
    // only; the grey and user sets to codes 42 and 43 only, and the user grey
    // set has no green and blue arrays.
    enum Set : int {
        FACTORY_300 = 0,  // codes 47-53: the first half's
        FACTORY_600,
        SECOND_300,
        SECOND_600,
        FACTORY_GREY,
        USER_300,
        USER_600,
        USER_GREY,
        kSetCount
    };
    enum Side : int { FRONT = 0, BACK = 1 };
    enum Slot : int { RED = 0, GREEN = 1, BLUE = 2, FOURTH = 3, TABLE = 4, GREY = RED };
    static constexpr int kSlotsPerSide = 5;
    static constexpr int kSetArrays = 2 * kSlotsPerSide;
    // Codes 42 and 43 also hold three work blocks of twelve arrays for the
    // shading checker.
    static constexpr int kWorkArrayCount = 36;

    // The two CSV files of each layout: no header line, CR LF lines. Decoded
    // (ShadingCsv): 7,168 rows, one column per array (row r entry r), words
    // 0-65535 and table entries 0-255. Raw (ShadingRawCsv): 65,536 rows, one
    // column per plane, column k of row r the byte at plane k - 1, offset r.
    static constexpr int kCsvRows = 7168;
    static constexpr int kCsvColumns = 52;
    static constexpr int kCsvColumns47 = 40;
    static constexpr int kRawCsvRows = static_cast<int>(kPlaneSize);
    static constexpr int kRawCsvColumns = 12;
    static constexpr int kRawCsvColumns47 = 8;

    // A column of a decoded file: the array it holds.
    struct Column {
        int set;
        int side;
        int slot;
    };
    static Column CsvColumn(int column);    // codes 42, 43: column 0-51
    static Column CsvColumn47(int column);  // codes 47-53: column 0-39

    // Empty path, nothing held, address 0, both flags 0.
    CShadingDataCode42();
    CShadingDataCode42(const CShadingDataCode42&) = delete;
    CShadingDataCode42& operator=(const CShadingDataCode42&) = delete;

    // Binds the scanner (not owned), takes the flash address ([Debug]
    // ShadingDataAddress unless it is -1, else 0x740000 for codes 42 and 43
    // and 0x300000 for the others) and lets go of every buffer; debug flag 0,
    // raw flag 1.
    void Init(CScannerInfo* scanner);
    DWORD GetAddress() const { return m_dwFlashAddress; }

    // The image of the layout filled with 0xFF and its arrays (92 for codes
    // 42 and 43, 40 for 47-53) zero-filled; what is held already is reused.
    // 0 when memory runs out: then the layout holds nothing.
    BOOL AllocBuffers();
    BOOL AllocBuffers47();
    // Lets go of the image and the layout's arrays; a second call does nothing.
    void FreeBuffers();
    void FreeBuffers47();

    // Decode planes 0-11 (codes 42, 43), planes 0-7 (47-53), or only the user
    // half 6-11 into the user sets. 0, with nothing changed, when the image
    // or an array the planes fill is missing or too short.
    BOOL UnpackImage();
    BOOL UnpackImage47();
    BOOL UnpackForRevise();
    // The inverse: each array's used entries back at the place they are read
    // from, tables as the low byte of each entry. Bytes no array covers keep
    // what the image holds. PackForRevise places the user half only. 0, with
    // the image unchanged, when the image or an array is missing or too short.
    BOOL PackImage();
    BOOL PackImage47();
    BOOL PackForRevise();

    // Copies the factory half (planes 0-5) over the user half (in memory
    // only); nothing when the image of codes 42 and 43 is not held.
    void CopyFactoryToUser();
    // 1 when no entry of the revised user arrays (300-dpi red, green, blue
    // and 600-dpi red, green, blue and grey, front and back) is 0; arrays
    // not held are passed over.
    BOOL CheckReviseComplete() const;
    // The revision's debug dump: 2,592 lines of twenty user values (600-dpi
    // colour front and back, 300-dpi front and back: red, green, blue,
    // fourth; grey front and back: grey, fourth) into "DumpShading<n>.csv"
    // in the work-folder root. Silently nothing when the file cannot be
    // made or the user sets are not held.
    void DumpShadingCsv(int n);

    // The dialog's Get: reads the whole area, then allocates, saves it as a
    // raw file (raw flag set) or decoded and saved as a decoded file, and
    // frees. The save's result; 0 when the read failed (nothing allocated).
    BOOL GetShadingDataFile(const std::string& path);
    BOOL GetShadingDataFile47(const std::string& path);
    // The dialog's Put: the layout's buffers allocated, the file loaded
    // whole (raw flag set: the raw loader; else the decoded loader and the
    // layout's pack), the image written in chunks of 8192 bytes in
    // maintenance mode with the scanner reserved (unless a reservation is
    // held already), stopping at the first chunk that fails; the buffers
    // freed. A file the loader refuses writes nothing. 1 when all was written.
    BOOL PutShadingDataFile(const std::string& path);
    BOOL PutShadingDataFile47(const std::string& path);
    // The revision's write-back (codes 42, 43): the user half (planes 6-11)
    // in chunks of 8192 bytes, in maintenance mode. 0 when the image is not
    // held or a chunk failed.
    BOOL WriteShadingImage();
    // The revision's read: the whole area, the factory half over the user
    // half when the scanner uses its factory shading, then UnpackForRevise;
    // the buffers stay held for the caller.
    BOOL GetShadingData();
    // The checker's read: planes 0-7 into an image otherwise zero, all
    // planes decoded; the buffers stay held for the caller.
    // Both give 0 when a command failed (its message shown) or memory ran
    // out; the image and the arrays are then as they were.
    BOOL GetShadingDataForCheck();

    // Gain revision (codes 42, 43) of one user set over the first `count`
    // pixels of its line: pass 0 the 300-dpi colour set, a later pass the
    // 600-dpi colour set, or with `grey` the 600-dpi grey set (grey values
    // from the first level of each row). Rows hold three signed levels per
    // pixel; a null list leaves its side. gain = (134215680 / value) x 10,
    // plus (coefficient / 10) x level x 65535 / 255, limited to
    // 20480..655350, back to 1342156800 / gain; a level that makes no
    // change keeps the value. A set whose front and back first values are
    // all 0xFFFF was never measured: 0 at once, nothing changed, no log.
    // Else every change goes to "SHRevice.log" when [Debug] Shipment is set,
    // the user sets are dumped (DumpShadingCsv(2)) with the debug flag set,
    // and 1. `changed` (may be null) becomes 1 when a value changed, else 0.
    // Nothing is written: PackForRevise and WriteShadingImage follow.
    BOOL ReviseShadingGainByDif(const int* front, const int* back, int count, int coefficient, int pass,
                                int* changed, int grey);
    // The ratio variant of this family: nothing is revised; 1.
    BOOL ReviseStubTrue() const;

    // Shading checker filters (codes 42, 43). Work block b (CHECK_300,
    // CHECK_600, CHECK_GREY) is work arrays 12b to 12b + 11; side s of it
    // 12b + 6s to 12b + 6s + 5: three white coefficients, then their three
    // medians. The 300-dpi block is computed from FACTORY_300 (2,592
    // values), the 600-dpi block from FACTORY_600 (5,184), each colour from
    // its own array; the grey block holds the FACTORY_GREY grey values in
    // its first place (5,184) and 0 in the other two.
    enum CheckBlock : int { CHECK_300 = 0, CHECK_600, CHECK_GREY, kCheckBlockCount };
    static constexpr int CheckCoefficientWork(int block, int side, int place) { return 12 * block + 6 * side + place; }
    static constexpr int CheckMedianWork(int block, int side, int place) {
        return CheckCoefficientWork(block, side, place) + 3;
    }
    // c = min(134215680 / max(v, 1), 65535). 0, with nothing changed, when
    // an array involved is not held.
    BOOL ComputeWhiteCoefficients();
    // MedianFilterRgb of each side of each block into its medians. 0 when
    // a side could not be filtered (its medians then stay as they were).
    BOOL FilterWhiteCoefficients(int width);

    // Loaders: the whole file is checked before anything changes. A file
    // that cannot be opened (its system text shown when `showErrors`) or is
    // refused (wrong row or column count, a field that is not a number of
    // the column's range; the reason, with its row and column, shown when
    // `showErrors`) gives 0 with the arrays or the image untouched. They need
    // the layout's arrays or image held (the allocation call), else 0.
    BOOL LoadCsv(const std::string& path, BOOL showErrors);
    BOOL LoadCsv47(const std::string& path, BOOL showErrors);
    BOOL LoadRawCsv(const std::string& path, BOOL showErrors);
    BOOL LoadRawCsv47(const std::string& path, BOOL showErrors);
    // Savers: written beside the target under a temporary name and renamed
    // over it only when complete. 1 when written. An open failure shows its
    // text when `showErrors`; a write or rename failure always does. They
    // need what the loaders need, else 0 with no file.
    BOOL SaveCsv(const std::string& path, BOOL showErrors);
    BOOL SaveCsv47(const std::string& path, BOOL showErrors);
    BOOL SaveRawCsv(const std::string& path, BOOL showErrors);
    BOOL SaveRawCsv47(const std::string& path, BOOL showErrors);

    // The image as held: empty, kImageSize47 or kImageSize bytes.
    std::span<BYTE> Image() { return m_image; }
    std::span<const BYTE> Image() const { return m_image; }
    // One array, empty when it is not held.
    std::span<WORD> ArrayOf(int set, int side, int slot) { return m_sets[Index(set, side, slot)]; }
    std::span<const WORD> ArrayOf(int set, int side, int slot) const { return m_sets[Index(set, side, slot)]; }
    std::span<WORD> WorkArray(int index) { return m_work[static_cast<size_t>(index)]; }

    CScannerInfo* m_pScanner = nullptr;
    int m_bRawData = 0;  // non-zero: Get and Put move the undecoded image
    std::string m_strCsvPath;  // the CSV path the file chooser last gave
    DWORD m_dwFlashAddress = 0;
    int m_bDebug = 0;  // non-zero: the revision's read shows debug message boxes

private:
    static size_t Index(int set, int side, int slot) {
        return static_cast<size_t>(set * kSetArrays + side * kSlotsPerSide + slot);
    }
    // The arrays and the work blocks of a layout, by the layout's image size.
    BOOL Allocate(DWORD imageSize);
    void Release(DWORD imageSize);
    // Reads the first `length` bytes of the area in blocks into `out`; false
    // at the first block that fails.
    bool ReadArea(DWORD length, std::vector<BYTE>& out);
    BOOL GetFile(const std::string& path, DWORD imageSize);

    std::vector<BYTE> m_image;
    std::array<std::vector<WORD>, kSetCount * kSetArrays> m_sets;
    std::array<std::vector<WORD>, kWorkArrayCount> m_work;
};
