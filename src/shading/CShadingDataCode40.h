#pragma once
// The shading data of model codes 40 and 41 and, in a second layout, of
// codes 45 and 46: the scanner's flash shading area held on the heap, and
// the per-pixel arrays decoded from it.
//
// Values are 10-bit numbers packed three to a little-endian 32-bit word: a
// run of w words holds value j in bits 0-9 of word j, value w + j in bits
// 10-19 and value 2w + j in bits 20-29. Each side of the scanner has red,
// green, blue and a fourth value per pixel and a table of 512 bytes.
//
// Codes 40, 41: 256 KiB, four planes (factory 300 dpi, factory 600 dpi,
// user 300 dpi, user 600 dpi), each holding the front and the back side.
// Codes 45, 46: 768 KiB, sixteen pieces of one side each, the factory half
// first; besides the 300-dpi and 600-dpi sets each half has an extra set of
// each resolution, and every line is stored as two runs.
//
// The arrays exist only between AllocBuffers and FreeBuffers; operations
// that need them refuse with 0 and change nothing when they are missing,
// and never touch memory outside them or the image.
#include <array>
#include <span>
#include <string>
#include <vector>

#include "device/model/CScannerInfo.h"
#include "platform/WinTypes.h"

class CShadingDataCode40 {
public:
    static constexpr DWORD kImageSize40 = 0x40000;
    static constexpr DWORD kImageSize45 = 0xC0000;
    static constexpr DWORD kStripeSize = 0x10000;  // one column of the raw file
    static constexpr DWORD kReadBlock = 256;       // bytes per flash read command
    static constexpr DWORD kTableBytes = 512;

    // Line lengths of the two layouts.
    static constexpr size_t kLine300 = 2592;
    static constexpr size_t kLine600 = 5184;
    static constexpr size_t kLine300Of45 = 3888;
    static constexpr size_t kLine600Of45 = 7776;

    // The arrays of a side, in this order.
    enum Colour : int { RED = 0, GREEN, BLUE, FOURTH, TABLE, kColoursPerSide };

    // The sixteen sides: the factory half, then the user half; within a
    // half the 300-dpi set, the 600-dpi set, then the extra sets of codes
    // 45 and 46; front before back. Side k is piece k of the 45/46 image.
    enum Side : int {
        FACTORY_300_FRONT = 0,
        FACTORY_300_BACK,
        FACTORY_600_FRONT,
        FACTORY_600_BACK,
        FACTORY_EXTRA_300_FRONT,
        FACTORY_EXTRA_300_BACK,
        FACTORY_EXTRA_600_FRONT,
        FACTORY_EXTRA_600_BACK,
        USER_300_FRONT,
        USER_300_BACK,
        USER_600_FRONT,
        USER_600_BACK,
        USER_EXTRA_300_FRONT,
        USER_EXTRA_300_BACK,
        USER_EXTRA_600_FRONT,
        USER_EXTRA_600_BACK,
        kSideCount,
    };
    static constexpr int SideArray(int side, int colour) { return side * kColoursPerSide + colour; }

    // After the sides: the shading checker's four work groups of six arrays
    // (300-dpi front, 300-dpi back, 600-dpi front, 600-dpi back).
    static constexpr int CHECK_WORK = int{kSideCount} * int{kColoursPerSide};  // 80
    static constexpr int kCheckWorkArrays = 24;
    static constexpr size_t kArrayCount = CHECK_WORK + kCheckWorkArrays;  // 104
    static constexpr size_t kArrayEntries = 16384;  // 32,768 bytes each

    // Parameter blocks of the four user sides of codes 40, 41 (user 300
    // front, back, user 600 front, back), carried in the first 92 bytes of
    // the side's table as big-endian words.
    static constexpr size_t kParamBlockCount = 4;
    static constexpr size_t kParamWords = 46;
    static constexpr int kParamBlockSides[kParamBlockCount] = {USER_300_FRONT, USER_300_BACK, USER_600_FRONT,
                                                                USER_600_BACK};
    // The lowest version word from which a scanner carries parameter blocks.
    static constexpr WORD kParamBlockVersion = 7;

    // Empty path, no image or arrays, address 0, both flags 0, means zero.
    CShadingDataCode40();
    CShadingDataCode40(const CShadingDataCode40&) = delete;
    CShadingDataCode40& operator=(const CShadingDataCode40&) = delete;

    // Binds the scanner (not owned), takes the flash address ([Debug]
    // ShadingDataAddress unless it is -1, else 0x1B0000 for codes 40, 41 and
    // 0x330000 for 45, 46) and forgets the image and the arrays; debug flag
    // 0, raw flag 1.
    void Init(CScannerInfo* scanner);
    DWORD GetAddress() const { return m_dwFlashAddress; }
    // Codes 45 and 46 take the second layout.
    bool IsLayout45() const;
    DWORD ImageSize() const { return IsLayout45() ? kImageSize45 : kImageSize40; }

    // The image of the model's layout filled with 0xFF, the 104 arrays of
    // 16,384 zeros, and the four parameter blocks zeroed when
    // HasShadingParamBlock holds (else none); what is held already is
    // reused. 0 when memory runs out: then nothing is held.
    BOOL AllocBuffers();
    void FreeBuffers();

    // Whether the scanner carries parameter blocks in its user tables: yes
    // for the two OEM products of codes 41 and 40 without asking it; no for
    // codes other than 40, 41; else both version words read from the scanner
    // are at least 7 (a failed read counts as no).
    BOOL HasShadingParamBlock();
    // The version words: the first two bytes (big-endian) of the 256 read at
    // flash address + 0xF400 and of those at + 0x1F400. 0 as soon as a read
    // fails (its message shown).
    BOOL ReadShadingVersion(WORD& factory300, WORD& factory600);

    // Decodes a run of byteLength / 4 words holding three stretches of
    // valueCount / 3 values, `bits` (1-10) of each field kept. 0, with
    // nothing written, when the values would not fit `destination`.
    static BOOL UnpackBitFields(size_t valueCount, std::span<const BYTE> source, std::span<WORD> destination,
                                int bits);
    // The inverse for n values (n a multiple of 3) into 4n/3 bytes, low 10
    // bits each, bits 30-31 zero. When every one of the 4n/3 entries from
    // the first is 0 or 1023 the field is left erased: all its bytes 0xFF.
    // 0, with nothing written, when `values` holds fewer than 4n/3 entries
    // or `destination` fewer than 4n/3 bytes.
    static BOOL PackBitFields(size_t valueCount, std::span<const WORD> values, std::span<BYTE> destination);

    // Codes 40, 41: all four planes into the factory and user sets.
    BOOL UnpackImage();
    // Codes 45, 46: all sixteen pieces into the sixteen sides.
    BOOL UnpackImage45();
    // The user half only; codes 40, 41 then fill each held parameter block
    // from its side's table.
    BOOL UnpackForRevise();
    BOOL UnpackForRevise45();
    // Fills the decoded words of `block` from the first 92 entries of
    // `table` (word k = entry 2k × 256 + low byte of entry 2k + 1); the
    // words the scanner does not use keep their values. Nothing when either
    // is missing or short.
    static void UnpackParamBlock(std::span<WORD> block, std::span<const WORD> table);

    // The inverse of UnpackImage and UnpackImage45: every value and table
    // entry back where it is read from (values keep their low 10 bits, table
    // entries their low byte). Bytes no field covers keep what they hold.
    // 0, with the image unchanged, when the image of the layout or an array
    // is missing.
    BOOL PackImage();
    BOOL PackImage45();

    // Copies the factory half over the user half, in memory: codes 40, 41
    // 0x20000 bytes, codes 45, 46 0x60000 (all eight factory pieces).
    // Nothing when the image is not held.
    void CopyFactoryToUser();
    // 1 when none of the user 300-dpi and 600-dpi red, green and blue arrays
    // that are held has a zero in the part the revision looks at.
    BOOL CheckReviseComplete() const;
    // The revision's debug dump: the user 300-dpi and 600-dpi red, green,
    // blue and fourth arrays of both sides, one line per entry (5,184 lines
    // for codes 40, 41, 7,776 for 45, 46), into "DumpShading<n>.csv" in the
    // work-folder root. Silently nothing when the file cannot be made or the
    // arrays are not held.
    void DumpShadingCsv(int n) const;

    // The dialog's Get: reads the area in maintenance mode and saves it,
    // raw when m_bRawData is set, else decoded in the model's layout; the
    // buffers are freed afterwards. The save's result; 0 when the read
    // failed (nothing is then allocated or changed).
    BOOL GetShadingDataFile(const std::string& path);
    // The dialog's Put: AllocBuffers, the file loaded whole (raw flag set:
    // LoadRawCsv; else LoadCsv and PackImage, or LoadCsv45 and PackImage45
    // for codes 45, 46), the image written in one command in maintenance
    // mode with the scanner reserved (unless a reservation is held already),
    // FreeBuffers. A file the loader refuses writes nothing. 1 when written.
    BOOL PutShadingDataFile(const std::string& path);
    // The revision's write-back in maintenance mode: codes 40, 41 the user
    // half (0x20000 bytes from image offset 0x20000). Codes 45, 46 are
    // refused with a message and nothing written: the revision has no pack
    // of their layout. 0 when the image is not held or the write failed.
    BOOL WriteShadingImage();
    // The revision's read: the area in maintenance mode, the factory part
    // over the user part when the scanner uses its factory shading, the user
    // half decoded. The buffers stay held for the caller. 0 when a command
    // failed (its message shown) or memory ran out; the arrays are then as
    // they were.
    BOOL GetShadingData();
    // The shading checker's read: the area into a zeroed image, all of it
    // decoded; the buffers stay held. 0 as above.
    BOOL GetShadingDataForCheck();

    // Gain revision of the user set `set` (0: the 300-dpi set, 1: the
    // 600-dpi set) over the first `count` pixels of its line, from rows of
    // three signed levels per pixel; a null list leaves its side. A set
    // whose front and back red codes are all 1023 was never measured: 0 at
    // once, nothing changed, no log. Else every change goes to
    // "SHRevice.log" when [Debug] Shipment is set, the arrays are dumped
    // (DumpShadingCsv(2)) with the debug flag set, and 1. `changed` (may be
    // null) becomes 1 when a code changed, else 0. Nothing is written:
    // PackForRevise and WriteShadingImage follow.
    // ReviseShadingGain: gain = (level x 100 / target) x 523776 / (code +
    // 512), limited to 34100..102300; a code outside 0..1023 stays as it
    // was; a target of 0 or less revises nothing and gives 0.
    // ReviseShadingGainByDif: d = coefficient x level x 1023 / 255, scaled
    // by the code's gain over the largest gain of its array.
    BOOL ReviseShadingGain(const int* front, const int* back, int count, int target, int set, int* changed);
    BOOL ReviseShadingGainByDif(const int* front, const int* back, int count, int coefficient, int set,
                                int* changed);
    // The white sheet's colour means of set `set`: pixels [start1, end1) of
    // line1 and [start2, end2) of line2 (red, green, blue bytes per pixel;
    // ranges cut to the line, an empty range gives 0) into m_rgbMeans[2 x
    // set] and [2 x set + 1]. Nothing when a line is empty.
    void StoreRgbMeans(int set, int start1, int end1, int start2, int end2, std::span<const BYTE> line1,
                       std::span<const BYTE> line2);
    // Levels 37-39 of a parameter block of set `set` follow the means: word
    // x second mean x 1000 / first mean, rounded (64-bit, at most 0xFFFF).
    // Only for block version 6 or later with all three levels non-zero; a
    // colour whose means hold a 0 keeps its level.
    void ScaleLevels(std::span<WORD> block, int set) const;
    // Codes 40, 41: the user half filled with 0xFF and packed again from the
    // user arrays, each parameter block of a set (levels scaled) first put
    // into its set's front table. 0, nothing changed, when the buffers are
    // not held, and for codes 45, 46, whose user half this does not lay out.
    BOOL PackForRevise();

    // Shading checker filters. Work group g (0 300-dpi front, 1 300-dpi
    // back, 2 600-dpi front, 3 600-dpi back) is arrays CHECK_WORK + 6g to
    // CHECK_WORK + 6g + 5: the red, green and blue white coefficients of the
    // factory side g (FACTORY_300_FRONT + g), then their medians.
    static constexpr int CheckCoefficientArray(int group, int colour) { return CHECK_WORK + 6 * group + colour; }
    static constexpr int CheckMedianArray(int group, int colour) { return CheckCoefficientArray(group, colour) + 3; }
    // Values per line of a group: 2,592 / 5,184 (300 / 600 dpi), 3,888 /
    // 7,776 for codes 45 and 46.
    size_t CheckLineLength(int group) const;
    // c = min(523776 / (v + 512), 1023) of each group's line. 0, with
    // nothing changed, when an array involved is not held.
    BOOL ComputeWhiteCoefficients();
    // MedianFilterRgb of every group's coefficients into its medians. 0 when
    // a group could not be filtered (its medians then stay as they were).
    BOOL FilterWhiteCoefficients(int width);

    // Decoded files (ShadingCsv), no header line, CR LF lines, row r entry
    // r of every column's array. Codes 40, 41: 7,168 rows of 40 columns;
    // codes 45, 46: 7,776 rows of 80. Values are 0-1023, table entries 0-255.
    static constexpr int kCsvRows40 = 7168;
    static constexpr int kCsvColumns40 = 40;
    static constexpr int kCsvRows45 = 7776;
    static constexpr int kCsvColumns45 = 80;
    // Raw files (ShadingRawCsv): 65,536 rows; column k of row r the image
    // byte at 0x10000 × k + r; 4 columns for codes 40, 41, 12 for 45, 46.
    static constexpr int kRawCsvRows = static_cast<int>(kStripeSize);
    // The array of decoded column `column` (0-39 / 0-79).
    static int CsvColumnArray40(int column);
    static int CsvColumnArray45(int column) { return column; }

    // Loaders: the whole file is checked before anything changes. A file
    // that cannot be opened (its system text shown when `showErrors`) or is
    // refused (wrong row or column count, a field that is not a number of
    // its column's range; the reason, with row and column, shown when
    // `showErrors`) gives 0 with the arrays or the image untouched. The
    // decoded loaders need the arrays held, the raw loader the image of the
    // model's layout (AllocBuffers).
    BOOL LoadCsv(const std::string& path, BOOL showErrors);
    BOOL LoadCsv45(const std::string& path, BOOL showErrors);
    BOOL LoadRawCsv(const std::string& path, BOOL showErrors);
    // Savers: written beside the target under a temporary name and renamed
    // over it only when complete. 1 when written. An open failure shows its
    // text when `showErrors`; a write or rename failure always does. They
    // need what the loaders need, else 0 and no file.
    BOOL SaveCsv(const std::string& path, BOOL showErrors);
    BOOL SaveCsv45(const std::string& path, BOOL showErrors);
    BOOL SaveRawCsv(const std::string& path, BOOL showErrors);

    // The image, empty when not held.
    std::span<BYTE> Image() { return m_image; }
    std::span<const BYTE> Image() const { return m_image; }
    // One array or parameter block, empty when not held.
    std::span<WORD> ArrayOf(int index) { return m_arrays[static_cast<size_t>(index)]; }
    std::span<const WORD> ArrayOf(int index) const { return m_arrays[static_cast<size_t>(index)]; }
    std::span<WORD> ParamBlockOf(int index) { return m_paramBlocks[static_cast<size_t>(index)]; }
    std::span<const WORD> ParamBlockOf(int index) const { return m_paramBlocks[static_cast<size_t>(index)]; }

    CScannerInfo* m_pScanner = nullptr;
    int m_bRawData = 0;        // non-zero: Get and Put move the undecoded image
    std::string m_strCsvPath;  // the CSV path the file chooser last gave
    DWORD m_dwFlashAddress = 0;
    // Red, green and blue means of the white sheet the revision measures:
    // [2 x set] the first range, [2 x set + 1] the second (StoreRgbMeans).
    std::array<std::array<BYTE, 3>, 4> m_rgbMeans{};
    int m_bDebug = 0;  // non-zero: the revision's read shows debug message boxes

private:
    // AllocBuffers with the parameter-block test already made.
    BOOL AllocBuffersFor(bool withParamBlocks);
    // The whole area of the model's layout into
    // `image` in blocks of 256 bytes; false at the first failed block.
    bool ReadWholeArea(std::vector<BYTE>& image);
    BOOL Unpack(bool layout45, bool userHalfOnly);
    BOOL Pack(bool layout45);

    std::vector<BYTE> m_image;  // the flash shading area; empty when not allocated
    std::array<std::vector<WORD>, kArrayCount> m_arrays;
    std::array<std::vector<WORD>, kParamBlockCount> m_paramBlocks;
};
