// The code-40 family's CSV files: the decoded arrays of either layout and
// the raw image. A loader reads the whole file into a block of its own and
// takes it only when every row is good; a saver writes a temporary file
// beside the target and renames it over the target only when complete.
#include <algorithm>
#include <string>
#include <vector>

#include "shading/CShadingDataCode40.h"
#include "shading/ShadingCsvFile.h"

namespace {

using C = CShadingDataCode40;

constexpr unsigned kTenBitMax = 1023;
constexpr unsigned kByteMax = 255;

// Codes 40, 41: the four value arrays of the eight sides, factory 300,
// factory 600, user 300, user 600, front before back; then their tables in
// the same order.
constexpr int kSides40[8] = {C::FACTORY_300_FRONT, C::FACTORY_300_BACK, C::FACTORY_600_FRONT, C::FACTORY_600_BACK,
                             C::USER_300_FRONT,    C::USER_300_BACK,    C::USER_600_FRONT,    C::USER_600_BACK};

int ColumnArray40(int column) {
    if (column < 32) return C::SideArray(kSides40[column / 4], column % 4);
    return C::SideArray(kSides40[column - 32], C::TABLE);
}

// Codes 45, 46: five columns per side, sides in their order.
bool IsTableColumn45(int column) { return column % C::kColoursPerSide == C::TABLE; }

// The arrays of a decoded file, one per column.
std::vector<int> ColumnArrays(bool layout45) {
    const int columns = layout45 ? C::kCsvColumns45 : C::kCsvColumns40;
    std::vector<int> arrays(static_cast<size_t>(columns));
    for (int c = 0; c < columns; ++c)
        arrays[static_cast<size_t>(c)] = layout45 ? C::CsvColumnArray45(c) : ColumnArray40(c);
    return arrays;
}

bool HoldsColumns(const C& data, const std::vector<int>& arrays, int rows) {
    return std::all_of(arrays.begin(), arrays.end(),
                       [&](int a) { return data.ArrayOf(a).size() >= static_cast<size_t>(rows); });
}

BOOL LoadDecoded(C& data, bool layout45, const std::string& path, BOOL showErrors) {
    const std::vector<int> arrays = ColumnArrays(layout45);
    const int rows = layout45 ? C::kCsvRows45 : C::kCsvRows40;
    const int columns = static_cast<int>(arrays.size());
    if (!HoldsColumns(data, arrays, rows)) return 0;
    std::vector<WORD*> to;
    for (const int a : arrays) to.push_back(data.ArrayOf(a).data());
    return shading_csv::ReadColumns(path, showErrors, {.rows = rows, .columns = columns},
                                    [&](int, int column) {
                                        const bool table = layout45 ? IsTableColumn45(column) : column >= 32;
                                        return shading_csv::FieldRule{false, table ? kByteMax : kTenBitMax};
                                    },
                                    to);
}

BOOL SaveDecoded(C& data, bool layout45, const std::string& path, BOOL showErrors) {
    const std::vector<int> arrays = ColumnArrays(layout45);
    const int rows = layout45 ? C::kCsvRows45 : C::kCsvRows40;
    if (!HoldsColumns(data, arrays, rows)) return 0;
    std::vector<const WORD*> columns;
    for (const int a : arrays) columns.push_back(data.ArrayOf(a).data());
    return shading_csv::Write(path, showErrors, [&](CCsvFile& csv) {
        csv.WriteWordTable(columns.data(), static_cast<int>(columns.size()), rows);
    }) ? 1 : 0;
}

}  // namespace

int CShadingDataCode40::CsvColumnArray40(int column) { return ColumnArray40(column); }

BOOL CShadingDataCode40::LoadCsv(const std::string& path, BOOL showErrors) {
    return LoadDecoded(*this, false, path, showErrors);
}

BOOL CShadingDataCode40::LoadCsv45(const std::string& path, BOOL showErrors) {
    return LoadDecoded(*this, true, path, showErrors);
}

BOOL CShadingDataCode40::SaveCsv(const std::string& path, BOOL showErrors) {
    return SaveDecoded(*this, false, path, showErrors);
}

BOOL CShadingDataCode40::SaveCsv45(const std::string& path, BOOL showErrors) {
    return SaveDecoded(*this, true, path, showErrors);
}

BOOL CShadingDataCode40::LoadRawCsv(const std::string& path, BOOL showErrors) {
    const DWORD size = ImageSize();
    if (m_image.size() != size) return 0;
    const int columns = static_cast<int>(size / kStripeSize);
    std::vector<BYTE*> stripes;
    for (int k = 0; k < columns; ++k) stripes.push_back(m_image.data() + static_cast<size_t>(k) * kStripeSize);
    return shading_csv::ReadColumns(path, showErrors, {.rows = kRawCsvRows, .columns = columns},
                                    shading_csv::NumbersUpTo(kByteMax), stripes);
}

BOOL CShadingDataCode40::SaveRawCsv(const std::string& path, BOOL showErrors) {
    const DWORD size = ImageSize();
    if (m_image.size() != size) return 0;
    const BYTE* stripes[12] = {};
    for (DWORD k = 0; k < size / kStripeSize; ++k) stripes[k] = m_image.data() + k * kStripeSize;
    const bool layout45 = size == kImageSize45;
    return shading_csv::Write(path, showErrors, [&](CCsvFile& csv) {
        if (layout45)
            csv.WriteByteColumns12(stripes, kRawCsvRows);
        else
            csv.WriteByteColumns4(stripes[0], stripes[1], stripes[2], stripes[3], kRawCsvRows);
    }) ? 1 : 0;
}
