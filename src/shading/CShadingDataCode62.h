#pragma once
// The shading data of the newest families: one object serves model codes
// 62-83, a second one codes 84 and 85 through the operations ending in 84.
// The scanner itself reports where its shading area lies and how large its
// two parts are (the memory map of identification: area address, factory
// size, user address, user size).
//
// The image is a factory part followed by a user part; each part is a
// 300-dpi plane followed by a 600-dpi plane:
//
//   layout        factory 300  factory 600  user 300   user 600   image
//   codes 62-83   0x000000     0x040000     0x0C0000   0x100000   0x180000
//   codes 84, 85  0x000000     0x030000     0x090000   0x0C0000   0x120000
//
// Each part holds 58 items at the same plane offsets in both layouts: runs
// of big-endian 16-bit values and tables of 256 bytes. The pixel runs of
// codes 84 and 85 are longer than their spacing, so a run also covers the
// start of the next item; the unpack gives each item every byte it covers
// and the pack lets the later item stand in shared bytes.
//
// The buffers exist only between an allocation call and FreeBuffers; every
// operation that needs them refuses with 0 when they are missing or short,
// and never touches memory outside them.
#include <array>
#include <span>
#include <string>
#include <vector>

#include "device/model/CScannerInfo.h"
#include "platform/WinTypes.h"

namespace shading_overlap {
struct Place;
}

class CShadingDataCode62 {
public:
    enum class Layout { Codes62to83, Codes84to85 };

    static constexpr int kItems = 58;  // per part
    static constexpr size_t kArrayCount = 2 * kItems;
    static constexpr size_t kArrayEntries = 16384;  // 32,768 bytes each
    static constexpr BYTE kFillByte = 0xFF;

    static constexpr DWORD kImageSize = 0x180000;
    static constexpr DWORD kImageSize84 = 0x120000;
    static constexpr DWORD kReadBlock = 256;
    // No shading area is larger: a memory map reporting more does not
    // describe one, and reading it would take hours.
    static constexpr DWORD kLargestArea = 0x1000000;

    // The CSV files. Decoded: 116 columns, the factory part's items 1-58 and
    // then the user part's, row r entry r of every array. Raw: the four
    // planes in image order, the 300-dpi columns (1 and 3) empty from the
    // end of their plane on.
    static constexpr int kCsvColumns = static_cast<int>(kArrayCount);
    static constexpr int kCsvRows = 5184;
    static constexpr int kCsvRows84 = 7344;
    static constexpr int kRawCsvColumns = 4;
    static constexpr int kRawCsvRows = 0x80000;
    static constexpr int kRawCsvRows84 = 0x60000;

    // The array of item `item` (1-58) of each part.
    static constexpr int FactoryItem(int item) { return item - 1; }
    static constexpr int UserItem(int item) { return kItems + item - 1; }

    // Image offset of plane `plane` of a layout: 0 factory 300 dpi,
    // 1 factory 600 dpi, 2 user 300 dpi, 3 user 600 dpi.
    static constexpr DWORD PlaneOffset(Layout layout, int plane) {
        constexpr DWORD kOffsets[2][4] = {{0x000000, 0x040000, 0x0C0000, 0x100000},
                                          {0x000000, 0x030000, 0x090000, 0x0C0000}};
        return kOffsets[layout == Layout::Codes62to83 ? 0 : 1][plane];
    }
    static constexpr DWORD LayoutImageSize(Layout layout) {
        return layout == Layout::Codes62to83 ? kImageSize : kImageSize84;
    }

    // Empty path, no buffers, address 0, flags and mean colours 0.
    CShadingDataCode62();
    CShadingDataCode62(const CShadingDataCode62&) = delete;
    CShadingDataCode62& operator=(const CShadingDataCode62&) = delete;

    // Binds the scanner (not owned) and takes the flash address: [Debug]
    // ShadingDataAddress unless it is -1, else the area address the scanner
    // reported. Forgets the buffers; debug flag 0, raw flag 1.
    void Init(CScannerInfo* scanner);
    DWORD GetAddress() const { return m_dwFlashAddress; }

    // The image (factory size + user size as the scanner reported them, and
    // never less than the layout needs), filled with 0xFF, and the 116
    // arrays of 16,384 entries, each 65,535: reused when held, allocated
    // when not. 0 when memory runs out: then nothing is held.
    BOOL AllocBuffers();
    BOOL AllocBuffers84();
    void FreeBuffers();

    // Decodes the 116 items of the layout into their arrays (runs into their
    // first entries, tables into entries 0-255); for model codes 71 and 74
    // the 600-dpi tables lie 0x10000 lower. 0, nothing changed, when the
    // buffers are not held.
    BOOL UnpackImage();
    BOOL UnpackImage84();
    // The inverse, over the image as it stands (allocation filled it with
    // 0xFF, so bytes no item reaches stay 0xFF). Items are written in item
    // order, so where a run covers the start of the next item the next
    // item's values stand; tables keep the low byte of their entries. 0,
    // nothing changed, when the buffers are not held.
    BOOL PackImage();
    BOOL PackImage84();
    // The revision's pack (codes 62-83): the user part filled with 0xFF for
    // the user size the scanner reported (no further than the image), then
    // the user part's 58 items packed as PackImage does.
    BOOL PackForRevise();

    // The factory part over the user part, in memory only. 0 when the image
    // is not held.
    BOOL CopyFactoryToUser();

    // The shading data dialog's Get: the area read in blocks of 256 bytes,
    // saved raw (raw flag set) or decoded; the buffers are freed after. The
    // save's result, or 0 when the scanner's area does not hold the layout,
    // memory ran out or a read failed (its message shown); a failed read
    // leaves the object as it was.
    BOOL GetShadingDataFile(const std::string& path);
    BOOL GetShadingDataFile84(const std::string& path);
    // The dialog's Put: refused, with a message, when the scanner's area
    // cannot hold the layout; else the layout's buffers allocated, the file
    // loaded whole (raw flag set: the raw loader; else the decoded loader
    // and the layout's pack), then in maintenance mode the four planes
    // written in image order by the 32-bit write, stopping at the first that
    // fails. The scanner is reserved for the writes (m_bReserved set
    // meanwhile) unless a reservation is held already; the buffers are
    // freed. A file the loader refuses writes nothing. 1 when every plane
    // was written.
    BOOL PutShadingDataFile(const std::string& path);
    BOOL PutShadingDataFile84(const std::string& path);
    // The revision's write-back (codes 62-83), in maintenance mode: the user
    // part's 300-dpi plane (0x40000 bytes from image offset 0xC0000), then,
    // only when that was written, its 600-dpi plane (0x80000 bytes from
    // 0x100000), each to the area's address + its image offset, where the
    // Get reads them. The last write's result; 0 when the image is not held.
    BOOL WriteShadingImage();
    // The revision's read (codes 62-83): the area, the factory part over the
    // user part when the scanner uses its factory shading, then UnpackImage.
    // The buffers stay held for the caller. 0 as for the Get.
    BOOL GetShadingData();

    // 1 when no held user array of the third group (items 17-22, entries
    // 0-2591; items 46-51, entries 0-5183) holds a zero.
    BOOL CheckReviseComplete() const;

    // The folder for the revision log: [Setup] ShadingDataPath of Dorvik.ini,
    // when set, becomes the remembered CSV path; that path's folder (with its
    // trailing '/') when it exists, else the ScanLog work folder. Always 1.
    BOOL GetShadingLogFolder(std::string& folder);

    // Gain revision (codes 62-83) of user set `set` (0: the 300-dpi set of
    // 2592 pixels, 1: the 600-dpi set of 5184) over the first `count`
    // pixels, from rows of three signed levels per pixel; a null list leaves
    // its side. The first step revises user items 1-6 (set 1: 30-35), the
    // second items 17-22 (set 1: 46-51), front red, green, blue then back.
    // d = coefficient x level x 1023 / 255, scaled by the code's gain over
    // the largest gain of its array; gain limited to 34100..102300; a code
    // outside 0..1023 stays as it was. A set whose front and back red codes
    // are all 1023 was never measured: 0 at once, nothing changed, no log.
    // Else every change goes to "SHRevice.log" when [Debug] Shipment is set,
    // and 1; `changed` (may be null) becomes 1 when a code changed, else 0.
    // Nothing is written: PackForRevise and WriteShadingImage follow.
    BOOL ReviseShadingGainByDif(const int* front, const int* back, int count, int coefficient, int set,
                                int* changed);
    BOOL ReviseShadingGainByDifPass2(const int* front, const int* back, int count, int coefficient, int set,
                                     int* changed);
    // The white sheet's colour means of set `set`: pixels [start1, end1) of
    // line1 and [start2, end2) of line2 (red, green, blue bytes per pixel;
    // ranges cut to the line, an empty range gives 0) into m_rgbMeans[2 x
    // set] and [2 x set + 1]. Nothing when a line is empty.
    void StoreRgbMeans(int set, int start1, int end1, int start2, int end2, std::span<const BYTE> line1,
                       std::span<const BYTE> line2);

    // Loaders: the whole file is checked before anything changes. A file
    // that cannot be opened (its system text shown when `showErrors`) or is
    // refused (wrong row or column count, a field that is not a number of
    // its range; in a decoded file of codes 84 and 85, two copies of the
    // same flash bytes that differ; the reason, with its row and column,
    // shown when `showErrors`) gives 0 with the arrays or the image
    // untouched. Decoded
    // fields are 0-65535, but 0-255 in the first 256 rows of a table column;
    // raw fields are 0-255, and empty in the 300-dpi columns past their
    // plane. LoadCsv needs the arrays held, LoadRawCsv the image.
    BOOL LoadCsv(const std::string& path, BOOL showErrors);
    BOOL LoadCsv84(const std::string& path, BOOL showErrors);
    BOOL LoadRawCsv(const std::string& path, BOOL showErrors);
    BOOL LoadRawCsv84(const std::string& path, BOOL showErrors);
    // Savers: written beside the target under a temporary name and renamed
    // over it only when complete. 1 when written. An open failure shows its
    // text when `showErrors`; a write or rename failure always does. 0
    // without a file when the buffers the file needs are not held.
    BOOL SaveCsv(const std::string& path, BOOL showErrors);
    BOOL SaveCsv84(const std::string& path, BOOL showErrors);
    BOOL SaveRawCsv(const std::string& path, BOOL showErrors);
    BOOL SaveRawCsv84(const std::string& path, BOOL showErrors);

    // One array, empty when it is not held.
    std::span<WORD> ArrayOf(int index) { return m_arrays[static_cast<size_t>(index)]; }
    std::span<const WORD> ArrayOf(int index) const { return m_arrays[static_cast<size_t>(index)]; }

    CScannerInfo* m_pScanner = nullptr;
    int m_bRawData = 0;        // non-zero: Get and Put move the undecoded image
    std::string m_strCsvPath;  // the CSV path the file chooser last gave
    DWORD m_dwFlashAddress = 0;
    std::vector<BYTE> m_image;  // the shading area; empty when not held
    BYTE m_rgbMeans[4][3] = {};  // the white sheet's means: [2 x set], [2 x set + 1] (StoreRgbMeans)
    int m_bDebug = 0;      // non-zero: GetShadingData says which data the scanner uses
    int m_bReserved = 0;   // 1 while the put holds the scanner reserved

    // The scanner's memory map: area address, factory size, user address,
    // user size.
    static constexpr size_t kMapAreaAddress = 0;
    static constexpr size_t kMapFactorySize = 1;
    static constexpr size_t kMapUserSize = 3;

private:
    BOOL Alloc(Layout layout);
    // Allocates (when empty) and fills one buffer; false when memory runs out.
    template <class T>
    bool AllocAndFill(std::vector<T>& buffer, size_t count);
    // The image and the 116 arrays are held, large enough for the layout.
    bool HoldsImage(Layout layout) const;
    bool HoldsArrays(size_t entries) const;
    // The image size the scanner's memory map asks for, at least the layout's.
    size_t ImageSizeFor(Layout layout) const;
    // The model codes whose 600-dpi tables lie 0x10000 lower.
    bool LowTables() const;
    BOOL Unpack(Layout layout);
    BOOL Pack(Layout layout, bool userPartOnly);
    // Refuses, with a message, a scanner whose memory map cannot hold the
    // layout; then reads (factory + user size) / 256 blocks into `image`.
    BOOL ReadArea(Layout layout, std::vector<BYTE>& image);
    BOOL GetFile(Layout layout, const std::string& path);
    // Where each of the 116 items of the codes 84-85 layout lies in the
    // image, in array order, from the item table the unpack and the pack
    // walk: a decoded file carries the bytes that two items share twice,
    // and LoadCsv84 refuses it when the copies differ.
    static std::vector<shading_overlap::Place> OverlapPlaces84();
    BOOL LoadDecoded(Layout layout, const std::string& path, BOOL showErrors);
    BOOL LoadRaw(Layout layout, const std::string& path, BOOL showErrors);
    BOOL SaveDecoded(Layout layout, const std::string& path, BOOL showErrors);
    BOOL SaveRaw(Layout layout, const std::string& path, BOOL showErrors);

    std::array<std::vector<WORD>, kArrayCount> m_arrays;
};
