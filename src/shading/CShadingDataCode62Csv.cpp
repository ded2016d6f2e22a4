// The CSV files of the newest families, for both layouts: the decoded
// arrays and the raw image. A loader reads the whole file into temporaries
// and takes it only when every row is good (and, decoded, the copies of the
// bytes two items share agree); a saver writes a temporary file
// beside the target and renames it over the target only when complete.
#include <algorithm>
#include <new>
#include <string>
#include <vector>

#include "shading/CShadingDataCode62.h"
#include "shading/ShadingCsvFile.h"
#include "shading/ShadingOverlap.h"

namespace {

using C = CShadingDataCode62;
using Layout = C::Layout;

constexpr unsigned kWordMax = 0xFFFF;
constexpr unsigned kByteMax = 0xFF;
constexpr int kTableEntries = 256;

int CsvRowsOf(Layout layout) { return layout == Layout::Codes62to83 ? C::kCsvRows : C::kCsvRows84; }
int RawRowsOf(Layout layout) { return layout == Layout::Codes62to83 ? C::kRawCsvRows : C::kRawCsvRows84; }
// Rows of the 300-dpi columns of the raw file: the plane's size.
int ShortRowsOf(Layout layout) { return static_cast<int>(C::PlaneOffset(layout, 1)); }

// Items 13-16, 29, 42-45 and 58 of each part are tables of bytes.
bool IsTableColumn(int column) {
    const int item = column % C::kItems + 1;
    return (item >= 13 && item <= 16) || item == 29 || (item >= 42 && item <= 45) || item == 58;
}

}  // namespace

BOOL CShadingDataCode62::LoadDecoded(Layout layout, const std::string& path, BOOL showErrors) {
    const int rows = CsvRowsOf(layout);
    if (!HoldsArrays(static_cast<size_t>(rows))) return 0;
    // Only the runs of codes 84 and 85 share bytes with the next item.
    std::vector<shading_overlap::Place> places;
    if (layout == Layout::Codes84to85) places = OverlapPlaces84();
    std::vector<WORD> loaded;
    if (!shading_overlap::ReadAgreeingTable(path, showErrors, {.rows = rows, .columns = kCsvColumns},
                                            [](int row, int column) {
                                                // A table carries bytes; its rows past the table carry
                                                // what the array holds there.
                                                const bool tableByte = IsTableColumn(column) && row < kTableEntries;
                                                return shading_csv::FieldRule{false, tableByte ? kByteMax : kWordMax};
                                            },
                                            places, loaded))
        return 0;
    for (size_t column = 0; column < kArrayCount; ++column)
        std::copy_n(loaded.begin() + static_cast<std::ptrdiff_t>(column * static_cast<size_t>(rows)), rows,
                    m_arrays[column].begin());
    return 1;
}

BOOL CShadingDataCode62::LoadRaw(Layout layout, const std::string& path, BOOL showErrors) {
    if (!HoldsImage(layout)) return 0;
    const int rows = RawRowsOf(layout);
    const int shortRows = ShortRowsOf(layout);
    std::vector<BYTE> loaded;
    try {
        loaded.assign(m_image.begin(), m_image.end());
    } catch (const std::bad_alloc&) {
        return 0;
    }
    const shading_csv::Layout file{
        .rows = rows,
        .columns = kRawCsvColumns,
        .notEmpty = "must be empty: the plane of this column ends at row " + std::to_string(shortRows)};
    if (!shading_csv::ReadRows(
            path, showErrors, file,
            [shortRows](int row, int column) {
                const bool shortColumn = column % 2 == 0;
                return shading_csv::FieldRule{shortColumn && row >= shortRows, kByteMax};
            },
            [&](int row, int column, unsigned value) {
                loaded[PlaneOffset(layout, column) + static_cast<size_t>(row)] = static_cast<BYTE>(value);
            }))
        return 0;
    m_image.swap(loaded);
    return 1;
}

BOOL CShadingDataCode62::SaveDecoded(Layout layout, const std::string& path, BOOL showErrors) {
    const int rows = CsvRowsOf(layout);
    if (!HoldsArrays(static_cast<size_t>(rows))) return 0;
    const WORD* columns[kCsvColumns];
    for (int column = 0; column < kCsvColumns; ++column) columns[column] = m_arrays[static_cast<size_t>(column)].data();
    return shading_csv::Write(path, showErrors,
                              [&](CCsvFile& csv) { csv.WriteWordTable(columns, kCsvColumns, rows); });
}

BOOL CShadingDataCode62::SaveRaw(Layout layout, const std::string& path, BOOL showErrors) {
    if (!HoldsImage(layout)) return 0;
    const BYTE* image = m_image.data();
    return shading_csv::Write(path, showErrors, [&](CCsvFile& csv) {
        csv.WriteByteColumns4Partial(image + PlaneOffset(layout, 0), image + PlaneOffset(layout, 1),
                                     image + PlaneOffset(layout, 2), image + PlaneOffset(layout, 3),
                                     ShortRowsOf(layout), RawRowsOf(layout));
    });
}

BOOL CShadingDataCode62::LoadCsv(const std::string& path, BOOL showErrors) {
    return LoadDecoded(Layout::Codes62to83, path, showErrors);
}
BOOL CShadingDataCode62::LoadCsv84(const std::string& path, BOOL showErrors) {
    return LoadDecoded(Layout::Codes84to85, path, showErrors);
}
BOOL CShadingDataCode62::LoadRawCsv(const std::string& path, BOOL showErrors) {
    return LoadRaw(Layout::Codes62to83, path, showErrors);
}
BOOL CShadingDataCode62::LoadRawCsv84(const std::string& path, BOOL showErrors) {
    return LoadRaw(Layout::Codes84to85, path, showErrors);
}
BOOL CShadingDataCode62::SaveCsv(const std::string& path, BOOL showErrors) {
    return SaveDecoded(Layout::Codes62to83, path, showErrors);
}
BOOL CShadingDataCode62::SaveCsv84(const std::string& path, BOOL showErrors) {
    return SaveDecoded(Layout::Codes84to85, path, showErrors);
}
BOOL CShadingDataCode62::SaveRawCsv(const std::string& path, BOOL showErrors) {
    return SaveRaw(Layout::Codes62to83, path, showErrors);
}
BOOL CShadingDataCode62::SaveRawCsv84(const std::string& path, BOOL showErrors) {
    return SaveRaw(Layout::Codes84to85, path, showErrors);
}
