// The code-55 object's two CSV files: the decoded arrays and the raw image.
#include <string>

#include "shading/CShadingDataCode55.h"
#include "shading/ShadingCsvFile.h"

namespace {

using A = CShadingDataCode55;

constexpr unsigned kWordMax = 65535;
constexpr unsigned kByteMax = 255;

}  // namespace

BOOL CShadingDataCode55::LoadCsv(const std::string& path, BOOL showErrors) {
    if (!HoldsBuffers()) return 0;
    WORD* to[kCsvColumns];
    for (int column = 0; column < kCsvColumns; ++column)
        to[column] = m_arrays[static_cast<size_t>(CsvColumnArray(column))].data();
    return shading_csv::ReadColumns(
        path, showErrors, {.rows = kCsvRows, .columns = kCsvColumns},
        [](int, int column) { return shading_csv::FieldRule{false, A::IsTableColumn(column) ? kByteMax : kWordMax}; },
        to);
}

BOOL CShadingDataCode55::LoadRawCsv(const std::string& path, BOOL showErrors) {
    if (m_image.size() != kImageSize) return 0;
    BYTE* planes[kRawCsvColumns];
    for (int p = 0; p < kRawCsvColumns; ++p) planes[p] = Plane(p);
    return shading_csv::ReadColumns(path, showErrors, {.rows = kRawCsvRows, .columns = kRawCsvColumns},
                                    shading_csv::NumbersUpTo(kByteMax), planes);
}

BOOL CShadingDataCode55::SaveCsv(const std::string& path, BOOL showErrors) {
    if (!HoldsBuffers()) return 0;
    const WORD* columns[kCsvColumns];
    for (int column = 0; column < kCsvColumns; ++column)
        columns[column] = m_arrays[static_cast<size_t>(CsvColumnArray(column))].data();
    return shading_csv::Write(path, showErrors,
                              [&](CCsvFile& csv) { csv.WriteWordTable(columns, kCsvColumns, kCsvRows); });
}

BOOL CShadingDataCode55::SaveRawCsv(const std::string& path, BOOL showErrors) {
    if (m_image.size() != kImageSize) return 0;
    const BYTE* planes[kRawCsvColumns];
    for (int p = 0; p < kRawCsvColumns; ++p) planes[p] = Plane(p);
    return shading_csv::Write(path, showErrors,
                              [&](CCsvFile& csv) { csv.WriteByteColumns10(planes, kRawCsvRows); });
}
