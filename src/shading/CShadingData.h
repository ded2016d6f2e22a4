#pragma once
// The shading data of the default family (model codes 1-39 and 44): the
// 256 KiB shading area of the scanner's flash held inside the object, and
// the per-pixel arrays decoded from it.
//
// The image has a factory half (offset 0) and a user half (0x20000), each a
// front plane and a back plane of 64 KiB. Codes 37-39 store the values as
// packed 10-bit words (little-endian, red, green, blue in bits 0-9, 10-19,
// 20-29); every other code as big-endian words of three 10-bit values whose
// pixels are interleaved in groups of 312. Each side has gain codes and a
// second set of values per pixel, and a table of bytes; the program
// carries the second values and the tables unchanged.
//
// The arrays exist only between an allocation call and FreeBuffers; the
// operations that need them refuse with 0 when they are missing or too
// short, and never touch memory outside them.
#include <array>
#include <span>
#include <string>
#include <vector>

#include "device/model/CScannerInfo.h"
#include "platform/WinTypes.h"

class CShadingData {
public:
    static constexpr DWORD kImageSize = 0x40000;
    static constexpr DWORD kHalfSize = 0x20000;
    static constexpr DWORD kPlaneSize = 0x10000;
    // Offset of the version byte within a half (inside the front table).
    static constexpr DWORD kVersionOffset = 0xFF01;

    static constexpr size_t kArrayCount = 40;
    static constexpr size_t kReviseArrayCount = 12;
    static constexpr size_t kArrayEntries = 16384;   // AllocBuffers: 32,768 bytes each
    static constexpr size_t kReviseEntries = 10000;  // AllocReviseBuffers: 20,000 bytes each

    // Entries used by each encoding.
    static constexpr size_t kPackedPixels = 6144;
    static constexpr size_t kPackedTableEntries = 16384;
    static constexpr size_t kWordPixels = 7488;
    static constexpr size_t kWordTableEntries = 4096;

    // The forty arrays in their order; a triple is red, green, blue from
    // the index given. The first twelve are the revision set.
    enum Array : int {
        USER_FRONT_GAIN = 0,
        USER_BACK_GAIN = 3,
        USER_FRONT_SECOND = 6,
        USER_BACK_SECOND = 9,
        USER_FRONT_TABLE = 12,
        USER_BACK_TABLE = 13,
        FACTORY_FRONT_TABLE = 14,
        FACTORY_BACK_TABLE = 15,
        FACTORY_FRONT_GAIN = 16,
        FACTORY_BACK_GAIN = 19,
        CHECK_WORK = 22,  // 22-27: two triples the shading checker fills
        FACTORY_FRONT_SECOND = 28,
        FACTORY_BACK_SECOND = 31,
        CHECK_MEDIAN = 34,  // 34-39: median-filtered copies of 22-27
    };

    // Empty path, no arrays, image and address 0, both flags 0.
    CShadingData();
    // The image is large and the arrays are owned: no copies.
    CShadingData(const CShadingData&) = delete;
    CShadingData& operator=(const CShadingData&) = delete;

    // Binds the scanner (not owned), takes the flash address ([Debug]
    // ShadingDataAddress unless it is -1, else the family's default for the
    // model code), clears the image and forgets the arrays; debug flag 0,
    // raw flag 1.
    void Init(CScannerInfo* scanner);
    DWORD GetAddress() const { return m_dwFlashAddress; }

    // All forty arrays of 16,384 entries, zero-filled; arrays held already
    // are reused (whatever size they had). 0 when memory runs out: then
    // nothing is held.
    BOOL AllocBuffers();
    // The revision set only (arrays 0-11), 10,000 entries each, zero-filled.
    // 0 when memory runs out: then none of the revision set is held.
    BOOL AllocReviseBuffers();
    void FreeBuffers();
    void FreeReviseBuffers();

    // Decodes both halves into arrays 0-21 and 28-33: the packed encoding
    // (6,144 pixels, tables of 16,384) or the word encoding (7,488 pixels,
    // tables of 4,096). 0, with nothing changed, when an array is missing
    // or too short.
    BOOL UnpackImagePacked10();
    BOOL UnpackImageBE32();
    // The revision's decoding: a fresh revision set filled from the user
    // half in the packed encoding, whatever the model code; no tables.
    BOOL UnpackForRevise();

    // The inverse of the unpackers: each array entry back at the place it
    // is read from. The packed pack covers every byte of the image (bits 30
    // and 31 of its words become 0); the word pack first sets the whole
    // image to 0xFF, so the 256 bytes after each run are 0xFF, and writes a
    // word whose three values are all 1023 as 0xFFFFFFFF. Values keep their
    // low 10 bits, table entries their low byte. 0, with the image
    // unchanged, when an array is missing or too short.
    BOOL PackImagePacked10();
    BOOL PackImageBE32();

    // Copies the factory half over the user half (in memory only).
    void CopyFactoryToUser();

    // The folder for the revision log: [Setup] ShadingDataPath of Dorvik.ini,
    // when set, becomes the remembered CSV path; that path's folder (with its
    // trailing '/') when it exists, else the ScanLog work folder. Always 0.
    BOOL GetShadingLogFolder(std::string& folder);
    // The revision's debug dump: 6,144 lines of the revision set's twelve
    // values (user front gain, front second, back gain, back second; red,
    // green, blue each) into "DumpShading<n>.csv" in the work-folder root.
    // Silently nothing when the file cannot be made or the set is not held.
    void DumpShadingCsv(int n);

    // The revision's read: the whole area, the factory half over the user
    // half when the scanner uses its factory shading, then UnpackForRevise.
    // The revision set stays held for the caller. 0 when a command failed
    // (its message shown) or memory ran out; the arrays are then as they were.
    BOOL GetShadingData();
    // The shading checker's read: the whole area, decoded in the packed
    // encoding whatever the model code, into freshly allocated arrays that
    // stay held for the caller. 0 as above.
    BOOL GetShadingDataForCheck();

    // Shading checker filters. The coefficients of the factory gain arrays
    // FACTORY_FRONT_GAIN (16-18) and FACTORY_BACK_GAIN (19-21) go to
    // CHECK_WORK (22-24 front, 25-27 back, red, green, blue), their medians
    // to CHECK_MEDIAN (34-36 front, 37-39 back).
    // All 16,384 entries: c = min(523776 / (v + 512), 1023). 0, with nothing
    // changed, when an array involved is not held with 16,384 entries.
    BOOL ComputeWhiteCoefficients();
    // MedianFilterRgb of the front and the back coefficient triples over
    // `count` values. 0 when a side could not be filtered (its medians then
    // stay as they were): arrays not held, `count` beyond them, no memory.
    BOOL FilterWhiteCoefficients(int count, int width);
    // The shading data dialog's Get: the whole area read in maintenance mode
    // and saved raw (SaveRawCsv) or decoded (SaveCsv, the arrays held only
    // for it) by the raw flag. 0 when the read, the arrays or the save
    // failed (its message shown).
    BOOL GetShadingDataFile(const std::string& path);

    // The shading file chooser of the shading data dialog: a save picker
    // (`open` 0) or an open picker (`open` 1) for a CSV file, proposing
    // "SH<nnnn>.csv" numbered on from the last chosen file ([Setup]
    // ShadingDataPath of Dorvik.ini, else the remembered path) in its folder,
    // else SH0000.csv in the ScanLog work folder. With `check` the file
    // must pass CheckShadingFile. 1 with `path` set and the choice remembered
    // in both places; 0 when cancelled or refused, nothing stored.
    BOOL ChooseShadingCsvFile(std::string& path, BOOL check, BOOL open);

    // The two CSV files of the family, no header line, CR LF lines.
    // Decoded (ShadingCsv): 16,384 rows of 28 columns, row r entry r of the
    // arrays in CsvColumnArray order; columns 1-24 are 10-bit values (0-1023),
    // 25-28 table bytes (0-255). Raw (ShadingRawCsv): 65,536 rows of 4
    // columns, column k of row r the image byte at plane k - 1, offset r.
    static constexpr int kCsvRows = 16384;
    static constexpr int kCsvColumns = 28;
    static constexpr int kCsvValueColumns = 24;  // the first 24 hold 10-bit values
    static constexpr int kRawCsvRows = static_cast<int>(kPlaneSize);
    static constexpr int kRawCsvColumns = 4;
    // The array of decoded column `column` (0-27).
    static int CsvColumnArray(int column);

    // Loaders: the whole file is checked before anything changes. A file
    // that cannot be opened (its system text shown when `showErrors`) or is
    // refused (wrong row or column count, a field that is not a number of
    // the column's range; the reason, with its row and column, shown when
    // `showErrors`) gives 0 with the arrays or the image untouched. LoadCsv
    // needs the 28 arrays held with 16,384 entries (AllocBuffers), else 0.
    BOOL LoadCsv(const std::string& path, BOOL showErrors);
    BOOL LoadRawCsv(const std::string& path, BOOL showErrors);
    // Savers: written beside the target under a temporary name and renamed
    // over it only when complete, so a failed save leaves no file and no
    // part of one and an earlier file stays as it was. 1 when written. An
    // open failure shows its text when `showErrors`; a write or rename
    // failure always does. SaveCsv needs the arrays as LoadCsv does.
    BOOL SaveCsv(const std::string& path, BOOL showErrors);
    BOOL SaveRawCsv(const std::string& path, BOOL showErrors);

    // The dialog's Put: the image cleared to 0, then the file loaded whole
    // (raw flag set: LoadRawCsv into the image; else AllocBuffers, LoadCsv
    // and the model's pack), then the image written in one command in
    // maintenance mode, the scanner reserved for it unless a reservation is
    // held already. A file the loader refuses writes nothing. The arrays
    // stay held for the owner. 1 when the area was written.
    BOOL PutShadingDataFile(const std::string& path);
    // length / 8192 chunks of 8192 bytes (a remainder is not written), chunk
    // k from data + 8192k to address + 8192k in ascending order; stops at the
    // first that fails. A range the 24-bit write cannot reach is refused
    // whole, with a message, before any chunk is sent. 1 when all were written.
    static BOOL WriteFlashChunked(const CScannerInfo& scanner, DWORD address, DWORD length, const BYTE* data);
    // The revision's write-back: the revision set (arrays 0-11) encoded
    // packed into the user half (its tables keep what the image holds),
    // then the user half written in maintenance mode. With the debug flag
    // set, the user version byte is shown before and a completion box after
    // the write. 0 when the revision set is not held or the write failed.
    BOOL SetFlashRomData();

    // Gain revision of the user front and back gains (red, green, blue) over
    // the first `count` pixels (no more than the user half holds), from rows
    // of three signed levels per pixel; a null list leaves its side. Every
    // change goes to "SHRevice.log" in GetShadingLogFolder when [Debug]
    // Shipment is set; with the debug flag set the set is dumped
    // (DumpShadingCsv(2)). Then, unless `noWrite`, SetFlashRomData.
    // ReviseShadingGain: gain = (level x 100 / target) x 523776 / (code +
    // 512), limited to 34100..102300, the code limited to 0..1023; a target
    // of 0 or less revises nothing and gives 0.
    // ReviseShadingGainByDif: gain + (coefficient x level x 1023 + 128) / 255.
    // 1 with `noWrite`, else the write's result; 0 when the revision set is
    // not held (nothing revised or written).
    BOOL ReviseShadingGain(const int* front, const int* back, int count, int target, BOOL noWrite);
    BOOL ReviseShadingGainByDif(const int* front, const int* back, int count, int coefficient, BOOL noWrite);

    // The planes: 0 factory front, 1 factory back, 2 user front, 3 user back.
    BYTE* Plane(int index) { return m_image.data() + static_cast<size_t>(index) * kPlaneSize; }
    // One array, empty when it is not held.
    std::span<WORD> ArrayOf(int index) { return m_arrays[static_cast<size_t>(index)]; }
    std::span<const WORD> ArrayOf(int index) const { return m_arrays[static_cast<size_t>(index)]; }

    CScannerInfo* m_pScanner = nullptr;
    std::string m_strCsvPath;  // the CSV path the file chooser last gave
    DWORD m_dwFlashAddress = 0;
    std::array<BYTE, kImageSize> m_image{};  // the whole flash shading area
    int m_bDebug = 0;    // non-zero: the reads show debug message boxes
    int m_bRawData = 0;  // non-zero: Get and Put move the undecoded image

private:
    // Reads the whole area into the image after clearing it and entering
    // maintenance mode; 0 when the read failed.
    BOOL ReadWholeArea();
    void DecodePackedHalf(int half, bool withTables);
    void DebugVersionMessage(DWORD imageOffset) const;

    std::array<std::vector<WORD>, kArrayCount> m_arrays;
};
