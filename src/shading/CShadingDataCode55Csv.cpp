// The code-55 object's two CSV files: the decoded arrays and the raw image.
#include <algorithm>
#include <vector>

#include "shading/CShadingDataCode54CsvFile.h"
#include "shading/CShadingDataCode55.h"

namespace {

using A = CShadingDataCode55;

constexpr unsigned kWordMax = 65535;
constexpr unsigned kByteMax = 255;

}  // namespace

BOOL CShadingDataCode55::LoadCsv(const std::string& path, BOOL showErrors) {
    if (!HoldsBuffers()) return 0;
    std::vector<WORD> table;
    if (!shading54::ReadCsvTable(
            path, showErrors, kCsvRows, kCsvColumns,
            [](int column) { return A::IsTableColumn(column) ? kByteMax : kWordMax; }, table))
        return 0;
    for (int column = 0; column < kCsvColumns; ++column) {
        std::vector<WORD>& array = m_arrays[static_cast<size_t>(CsvColumnArray(column))];
        for (int row = 0; row < kCsvRows; ++row)
            array[static_cast<size_t>(row)] =
                table[static_cast<size_t>(row) * kCsvColumns + static_cast<size_t>(column)];
    }
    return 1;
}

BOOL CShadingDataCode55::LoadRawCsv(const std::string& path, BOOL showErrors) {
    if (m_image.size() != kImageSize) return 0;
    std::vector<WORD> table;
    if (!shading54::ReadCsvTable(path, showErrors, kRawCsvRows, kRawCsvColumns, [](int) { return kByteMax; }, table))
        return 0;
    for (int column = 0; column < kRawCsvColumns; ++column) {
        BYTE* plane = Plane(column);
        for (int row = 0; row < kRawCsvRows; ++row)
            plane[row] =
                static_cast<BYTE>(table[static_cast<size_t>(row) * kRawCsvColumns + static_cast<size_t>(column)]);
    }
    return 1;
}

BOOL CShadingDataCode55::SaveCsv(const std::string& path, BOOL showErrors) {
    if (!HoldsBuffers()) return 0;
    const WORD* columns[kCsvColumns];
    for (int column = 0; column < kCsvColumns; ++column)
        columns[column] = m_arrays[static_cast<size_t>(CsvColumnArray(column))].data();
    return shading54::WriteCsvFile(path, showErrors,
                                   [&](CCsvFile& csv) { csv.WriteWordTable(columns, kCsvColumns, kCsvRows); });
}

BOOL CShadingDataCode55::SaveRawCsv(const std::string& path, BOOL showErrors) {
    if (m_image.size() != kImageSize) return 0;
    const BYTE* planes[kRawCsvColumns];
    for (int p = 0; p < kRawCsvColumns; ++p) planes[p] = Plane(p);
    return shading54::WriteCsvFile(path, showErrors,
                                   [&](CCsvFile& csv) { csv.WriteByteColumns10(planes, kRawCsvRows); });
}
