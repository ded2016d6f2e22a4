// The two CSV files of model codes 57-61: the decoded arrays and the raw
// image by region. A loader reads the whole file into temporaries and takes
// it only when every row is good (and, decoded, the copies of the bytes two
// runs share agree); a saver writes a temporary file beside the
// target and renames it over the target only when every row is written.
#include <algorithm>
#include <string>
#include <vector>

#include "shading/CShadingDataCode57.h"
#include "shading/ShadingCsvFile.h"
#include "shading/ShadingOverlap.h"

namespace {

constexpr unsigned kWordMax = 65535;
constexpr unsigned kByteMax = 255;

}  // namespace

BOOL CShadingDataCode57::LoadCsv(const std::string& path, BOOL showErrors) {
    if (!HoldsBuffers()) return 0;
    std::vector<WORD> loaded;
    if (!shading_overlap::ReadAgreeingTable(
            path, showErrors, {.rows = kCsvRows, .columns = kCsvColumns, .share = CFile::shareDenyRead},
            [](int row, int column) {
                // A table packs the low bytes of its first 256 entries:
                // larger values there would be cut silently.
                const bool tableByte = ItemOf(column).table && row < static_cast<int>(kTableEntries);
                return shading_csv::FieldRule{false, tableByte ? kByteMax : kWordMax};
            },
            OverlapPlaces(), loaded))
        return 0;
    const size_t rows = static_cast<size_t>(kCsvRows);
    for (size_t column = 0; column < kArrayCount; ++column)
        std::copy_n(loaded.begin() + static_cast<std::ptrdiff_t>(column * rows), rows, m_arrays[column].begin());
    return 1;
}

BOOL CShadingDataCode57::LoadRawCsv(const std::string& path, BOOL showErrors) {
    if (!HoldsBuffers()) return 0;
    std::vector<BYTE> loaded(kImageSize);
    if (!shading_csv::ReadRows(
            path, showErrors, {.rows = kRawCsvRows, .columns = kRawCsvColumns, .share = CFile::shareDenyRead},
            [](int row, int column) {
                // The regions A end halfway down the file.
                const bool regionA = column == REGION_A1 || column == REGION_A2;
                return shading_csv::FieldRule{regionA && row >= kRawCsvFullRows, kByteMax};
            },
            [&](int row, int column, unsigned value) {
                loaded[kRegionOffsets[column] + static_cast<size_t>(row)] = static_cast<BYTE>(value);
            }))
        return 0;
    m_image.swap(loaded);
    return 1;
}

BOOL CShadingDataCode57::SaveCsv(const std::string& path, BOOL showErrors) {
    if (!HoldsBuffers()) return 0;
    const WORD* columns[kCsvColumns];
    for (size_t column = 0; column < kArrayCount; ++column) columns[column] = m_arrays[column].data();
    return shading_csv::Write(path, showErrors,
                              [&](CCsvFile& csv) { csv.WriteWordTable(columns, kCsvColumns, kCsvRows); });
}

BOOL CShadingDataCode57::SaveRawCsv(const std::string& path, BOOL showErrors) {
    if (!HoldsBuffers()) return 0;
    return shading_csv::Write(path, showErrors, [&](CCsvFile& csv) {
        csv.WriteByteColumns4Partial(RegionOf(REGION_A1), RegionOf(REGION_B1), RegionOf(REGION_A2),
                                     RegionOf(REGION_B2), kRawCsvFullRows, kRawCsvRows);
    });
}
