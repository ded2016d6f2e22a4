// The code-54 object's two CSV files: the decoded arrays and the raw image.
#include <string>

#include "shading/CShadingDataCode54.h"
#include "shading/ShadingCsvFile.h"

namespace {

using A = CShadingDataCode54;

constexpr unsigned kTenBitMax = 1023;
constexpr unsigned kByteMax = 255;

}  // namespace

BOOL CShadingDataCode54::LoadCsv(const std::string& path, BOOL showErrors) {
    if (!HoldsBuffers()) return 0;
    WORD* to[kCsvColumns];
    for (int column = 0; column < kCsvColumns; ++column)
        to[column] = m_arrays[static_cast<size_t>(CsvColumnArray(column))].data();
    return shading_csv::ReadColumns(
        path, showErrors, {.rows = kCsvRows, .columns = kCsvColumns},
        [](int, int column) { return shading_csv::FieldRule{false, A::IsTableColumn(column) ? kByteMax : kTenBitMax}; },
        to);
}

BOOL CShadingDataCode54::LoadRawCsv(const std::string& path, BOOL showErrors) {
    if (m_image.size() != kImageSize) return 0;
    BYTE* planes[kRawCsvColumns];
    for (int p = 0; p < kRawCsvColumns; ++p) planes[p] = Plane(p);
    return shading_csv::ReadColumns(path, showErrors, {.rows = kRawCsvRows, .columns = kRawCsvColumns},
                                    shading_csv::NumbersUpTo(kByteMax), planes);
}

BOOL CShadingDataCode54::SaveCsv(const std::string& path, BOOL showErrors) {
    if (!HoldsBuffers()) return 0;
    const WORD* columns[kCsvColumns];
    for (int column = 0; column < kCsvColumns; ++column)
        columns[column] = m_arrays[static_cast<size_t>(CsvColumnArray(column))].data();
    return shading_csv::Write(path, showErrors,
                              [&](CCsvFile& csv) { csv.WriteWordTable(columns, kCsvColumns, kCsvRows); });
}

BOOL CShadingDataCode54::SaveRawCsv(const std::string& path, BOOL showErrors) {
    if (m_image.size() != kImageSize) return 0;
    return shading_csv::Write(path, showErrors, [&](CCsvFile& csv) {
        csv.WriteByteColumns5(Plane(0), Plane(1), Plane(2), Plane(3), Plane(4), kRawCsvRows);
    });
}
