// The default family's two CSV files: the decoded arrays and the raw image.
// A loader reads the whole file into temporaries and takes it only when
// every row is good; a saver writes a temporary file beside the target and
// renames it over the target only when every row is written.
#include <string>

#include "shading/CShadingData.h"
#include "shading/ShadingCsvFile.h"

namespace {

using A = CShadingData;

// Decoded column -> array: the factory half's four triples, the user half's
// four triples (gain before second values, front before back), then the
// user tables and the factory tables.
constexpr int kColumnArrays[A::kCsvColumns] = {
    A::FACTORY_FRONT_GAIN,       A::FACTORY_FRONT_GAIN + 1,   A::FACTORY_FRONT_GAIN + 2,
    A::FACTORY_FRONT_SECOND,     A::FACTORY_FRONT_SECOND + 1, A::FACTORY_FRONT_SECOND + 2,
    A::FACTORY_BACK_GAIN,        A::FACTORY_BACK_GAIN + 1,    A::FACTORY_BACK_GAIN + 2,
    A::FACTORY_BACK_SECOND,      A::FACTORY_BACK_SECOND + 1,  A::FACTORY_BACK_SECOND + 2,
    A::USER_FRONT_GAIN,          A::USER_FRONT_GAIN + 1,      A::USER_FRONT_GAIN + 2,
    A::USER_FRONT_SECOND,        A::USER_FRONT_SECOND + 1,    A::USER_FRONT_SECOND + 2,
    A::USER_BACK_GAIN,           A::USER_BACK_GAIN + 1,       A::USER_BACK_GAIN + 2,
    A::USER_BACK_SECOND,         A::USER_BACK_SECOND + 1,     A::USER_BACK_SECOND + 2,
    A::USER_FRONT_TABLE,         A::USER_BACK_TABLE,          A::FACTORY_FRONT_TABLE,
    A::FACTORY_BACK_TABLE,
};

constexpr unsigned kTenBitMax = 1023;
constexpr unsigned kByteMax = 255;

// Whether the 28 arrays of the decoded file hold a full column each.
bool HoldsCsvArrays(const CShadingData& data) {
    for (const int array : kColumnArrays)
        if (data.ArrayOf(array).size() < static_cast<size_t>(A::kCsvRows)) return false;
    return true;
}

}  // namespace

int CShadingData::CsvColumnArray(int column) { return kColumnArrays[column]; }

BOOL CShadingData::LoadCsv(const std::string& path, BOOL showErrors) {
    if (!HoldsCsvArrays(*this)) return 0;
    WORD* columns[kCsvColumns];
    for (int column = 0; column < kCsvColumns; ++column)
        columns[column] = m_arrays[static_cast<size_t>(kColumnArrays[column])].data();
    return shading_csv::ReadColumns(
        path, showErrors, {.rows = kCsvRows, .columns = kCsvColumns, .share = CFile::shareDenyRead},
        [](int, int column) { return shading_csv::FieldRule{false, column < kCsvValueColumns ? kTenBitMax : kByteMax}; },
        columns);
}

BOOL CShadingData::LoadRawCsv(const std::string& path, BOOL showErrors) {
    BYTE* const planes[kRawCsvColumns] = {Plane(0), Plane(1), Plane(2), Plane(3)};
    return shading_csv::ReadColumns(path, showErrors,
                                    {.rows = kRawCsvRows, .columns = kRawCsvColumns, .share = CFile::shareDenyRead},
                                    shading_csv::NumbersUpTo(kByteMax), planes);
}

BOOL CShadingData::SaveCsv(const std::string& path, BOOL showErrors) {
    if (!HoldsCsvArrays(*this)) return 0;
    const WORD* columns[kCsvColumns];
    for (int column = 0; column < kCsvColumns; ++column)
        columns[column] = m_arrays[static_cast<size_t>(kColumnArrays[column])].data();
    return shading_csv::Write(path, showErrors, [&](CCsvFile& csv) { csv.WriteWordColumns28(columns, kCsvRows); });
}

BOOL CShadingData::SaveRawCsv(const std::string& path, BOOL showErrors) {
    return shading_csv::Write(path, showErrors, [&](CCsvFile& csv) {
        csv.WriteByteColumns4(Plane(0), Plane(1), Plane(2), Plane(3), kRawCsvRows);
    });
}
