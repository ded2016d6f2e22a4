// The CSV files of both layouts: the decoded arrays and the raw image. A
// loader reads the whole file into temporaries and takes it only when every
// row is good; a saver writes a temporary file beside the target and
// renames it over the target only when every row is written.
#include <array>
#include <span>
#include <string>
#include <vector>

#include "shading/CShadingDataCode42.h"
#include "shading/ShadingCsvFile.h"

namespace {

using A = CShadingDataCode42;
using Column = A::Column;

// Builds a column order side by side: a colour side is four word columns
// (red, green, blue, fourth), a grey side two (grey, fourth), a table one.
template <size_t N>
struct ColumnList {
    // Zero-initialised, so a list built one call short still compiles and its tail repeats {0, 0,
    // 0}, which is FACTORY_300 front red. The calls must fill all N places.
    std::array<Column, N> columns{};
    // The next free place. Running past N is a compile error, because the lists are evaluated as
    // constants.
    size_t count = 0;
    // Returns the list itself, so that the calls chain in column order.
    constexpr ColumnList& Colour(int set, int side) {
        for (const int slot : {A::RED, A::GREEN, A::BLUE, A::FOURTH}) columns[count++] = {set, side, slot};
        return *this;
    }
    // Grey values sit in the red slot, so GREEN and BLUE are left out; the user grey set has no
    // such arrays.
    constexpr ColumnList& Grey(int set, int side) {
        for (const int slot : {A::GREY, A::FOURTH}) columns[count++] = {set, side, slot};
        return *this;
    }
    constexpr ColumnList& Table(int set, int side) {
        columns[count++] = {set, side, A::TABLE};
        return *this;
    }
};

// Ten word groups give columns 0-39 (20 factory, then 20 user) and twelve tables give 40-51. This
// order is the file format: moving a call makes existing files load into the wrong arrays.
constexpr std::array<Column, A::kCsvColumns> kColumns42 =
    ColumnList<A::kCsvColumns>{}
        .Colour(A::FACTORY_300, A::FRONT).Colour(A::FACTORY_300, A::BACK)
        .Colour(A::FACTORY_600, A::FRONT).Grey(A::FACTORY_GREY, A::FRONT)
        .Colour(A::FACTORY_600, A::BACK).Grey(A::FACTORY_GREY, A::BACK)
        .Colour(A::USER_300, A::FRONT).Colour(A::USER_300, A::BACK)
        .Colour(A::USER_600, A::FRONT).Grey(A::USER_GREY, A::FRONT)
        .Colour(A::USER_600, A::BACK).Grey(A::USER_GREY, A::BACK)
        .Table(A::FACTORY_300, A::FRONT).Table(A::FACTORY_300, A::BACK)
        .Table(A::FACTORY_600, A::FRONT).Table(A::FACTORY_600, A::BACK)
        .Table(A::FACTORY_GREY, A::FRONT).Table(A::FACTORY_GREY, A::BACK)
        .Table(A::USER_300, A::FRONT).Table(A::USER_300, A::BACK)
        .Table(A::USER_600, A::FRONT).Table(A::USER_600, A::BACK)
        .Table(A::USER_GREY, A::FRONT).Table(A::USER_GREY, A::BACK)
        .columns;

// The first half's sets keep the factory sets' places.
constexpr std::array<Column, A::kCsvColumns47> kColumns47 =
    ColumnList<A::kCsvColumns47>{}
        .Colour(A::FACTORY_300, A::FRONT).Colour(A::FACTORY_300, A::BACK)
        .Colour(A::FACTORY_600, A::FRONT).Colour(A::FACTORY_600, A::BACK)
        .Colour(A::SECOND_300, A::FRONT).Colour(A::SECOND_300, A::BACK)
        .Colour(A::SECOND_600, A::FRONT).Colour(A::SECOND_600, A::BACK)
        .Table(A::FACTORY_300, A::FRONT).Table(A::FACTORY_300, A::BACK)
        .Table(A::FACTORY_600, A::FRONT).Table(A::FACTORY_600, A::BACK)
        .Table(A::SECOND_300, A::FRONT).Table(A::SECOND_300, A::BACK)
        .Table(A::SECOND_600, A::FRONT).Table(A::SECOND_600, A::BACK)
        .columns;

// These limits make a load refuse a number that its target could not hold.
constexpr unsigned kWordMax = 65535;
constexpr unsigned kByteMax = 255;

// How this model's refusals name its files.
constexpr const char* kFileKind = "a shading file of this model";

// The word columns come first, the tables after them.
unsigned MaxOf(std::span<const Column> columns, int column) {
    // With 52 columns, column 39 (USER_GREY back, fourth) may reach 65535 and column 40 (a table)
    // 255; with 40 columns the tables begin at column 32.
    return columns[static_cast<size_t>(column)].slot == A::TABLE ? kByteMax : kWordMax;
}

// The reader and the writer are handed bare pointers with no lengths, so this check is what keeps
// 7,168 rows inside every array. An array that is not held has size 0 and fails it.
bool HoldsColumns(const A& data, std::span<const Column> columns) {
    for (const Column& c : columns)
        if (data.ArrayOf(c.set, c.side, c.slot).size() < static_cast<size_t>(A::kCsvRows)) return false;
    return true;
}

// Fills the arrays only. The image keeps its old bytes until PackImage or PackImage47 runs, as the
// Put operations do before writing.
BOOL LoadDecoded(A& data, std::span<const Column> columns, const std::string& path, BOOL showErrors) {
    if (!HoldsColumns(data, columns)) return 0;
    const int count = static_cast<int>(columns.size());
    std::vector<WORD*> to;
    // Pointer k must belong to column k, since the rule below looks up its limit by the same
    // index.
    for (const Column& c : columns) to.push_back(data.ArrayOf(c.set, c.side, c.slot).data());
    return shading_csv::ReadColumns(
        path, showErrors, {.rows = A::kCsvRows, .columns = count, .kind = kFileKind},
        [&](int, int column) { return shading_csv::FieldRule{false, MaxOf(columns, column)}; }, to);
}

// The size must match exactly: an image of the other layout is refused rather than partly filled.
// The arrays are not refreshed; that takes an unpack.
BOOL LoadRaw(A& data, DWORD imageSize, const std::string& path, BOOL showErrors) {
    if (data.Image().size() != imageSize) return 0;
    std::vector<BYTE*> planes;
    // One pointer per 64 KiB plane: 0xC0000 gives twelve and 0x80000 eight, which also sets the
    // column count the file must have.
    for (DWORD offset = 0; offset < imageSize; offset += A::kPlaneSize) planes.push_back(data.Image().data() + offset);
    return shading_csv::ReadColumns(
        path, showErrors,
        {.rows = A::kRawCsvRows, .columns = static_cast<int>(planes.size()), .kind = kFileKind},
        shading_csv::NumbersUpTo(kByteMax), planes);
}

// Every column has 7,168 rows, though a plane fills only 5,184, 2,592 or 256 entries of an array.
// The rows after that show the array's tail, which packing ignores.
BOOL SaveDecoded(const A& data, std::span<const Column> columns, const std::string& path, BOOL showErrors) {
    if (!HoldsColumns(data, columns)) return 0;
    std::vector<const WORD*> arrays;
    for (const Column& c : columns) arrays.push_back(data.ArrayOf(c.set, c.side, c.slot).data());
    return shading_csv::Write(path, showErrors, [&](CCsvFile& csv) {
        csv.WriteWordTable(arrays.data(), static_cast<int>(arrays.size()), A::kCsvRows);
    });
}

// Row r is offset r in each plane: in the first column, row 10624 (0x2980) is the low byte of the
// first green value of FACTORY_600 front.
BOOL SaveRaw(const A& data, DWORD imageSize, const std::string& path, BOOL showErrors) {
    if (data.Image().size() != imageSize) return 0;
    std::vector<const BYTE*> planes;
    for (DWORD offset = 0; offset < imageSize; offset += A::kPlaneSize) planes.push_back(data.Image().data() + offset);
    return shading_csv::Write(path, showErrors, [&](CCsvFile& csv) {
        csv.WriteByteTable(planes.data(), static_cast<int>(planes.size()), A::kRawCsvRows);
    });
}

}  // namespace

// The index is not checked, so the caller keeps it within 0-51. Column 8 is FACTORY_600 front red,
// column 12 FACTORY_GREY front.
CShadingDataCode42::Column CShadingDataCode42::CsvColumn(int column) { return kColumns42[static_cast<size_t>(column)]; }
// Valid for 0-39. Column 12 is FACTORY_600 back red here, as this layout has no grey columns.
CShadingDataCode42::Column CShadingDataCode42::CsvColumn47(int column) { return kColumns47[static_cast<size_t>(column)]; }

BOOL CShadingDataCode42::LoadCsv(const std::string& path, BOOL showErrors) {
    return LoadDecoded(*this, kColumns42, path, showErrors);
}
// Gives 0 when only the arrays of codes 42 and 43 are held, because the SECOND sets are then
// empty.
BOOL CShadingDataCode42::LoadCsv47(const std::string& path, BOOL showErrors) {
    return LoadDecoded(*this, kColumns47, path, showErrors);
}
BOOL CShadingDataCode42::LoadRawCsv(const std::string& path, BOOL showErrors) {
    return LoadRaw(*this, kImageSize, path, showErrors);
}
BOOL CShadingDataCode42::LoadRawCsv47(const std::string& path, BOOL showErrors) {
    return LoadRaw(*this, kImageSize47, path, showErrors);
}
// Writes what the arrays hold, so an image just read must be unpacked first.
BOOL CShadingDataCode42::SaveCsv(const std::string& path, BOOL showErrors) {
    return SaveDecoded(*this, kColumns42, path, showErrors);
}
BOOL CShadingDataCode42::SaveCsv47(const std::string& path, BOOL showErrors) {
    return SaveDecoded(*this, kColumns47, path, showErrors);
}
// Writes the image, so changes made in the arrays appear only after a pack.
BOOL CShadingDataCode42::SaveRawCsv(const std::string& path, BOOL showErrors) {
    return SaveRaw(*this, kImageSize, path, showErrors);
}
BOOL CShadingDataCode42::SaveRawCsv47(const std::string& path, BOOL showErrors) {
    return SaveRaw(*this, kImageSize47, path, showErrors);
}
