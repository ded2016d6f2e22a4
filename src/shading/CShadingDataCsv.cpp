// The default family's two CSV files: the decoded arrays and the raw image.
// A loader reads the whole file into temporaries and takes it only when
// every row is good; a saver writes a temporary file beside the target and
// renames it over the target only when every row is written.
#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include "foundation/CCsvFile.h"
#include "platform/CException.h"
#include "platform/CFile.h"
#include "platform/ui/MessageService.h"
#include "shading/CShadingData.h"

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

// The file error as the system words it, within a message box's limit.
void ShowFileError(const CException& e) {
    char text[256];
    if (!e.GetErrorMessage(text, sizeof(text))) std::snprintf(text, sizeof(text), "File error");
    AfxMessageBox(text, MB_OK);
}

// Raised inside a loader for a file it refuses; carries the reason.
struct Refusal {
    std::string reason;
};

// Reads the rows of a file of `columns` decimal fields per row, row by row,
// refusing any row that is not exactly that. Empty lines are skipped.
class RowReader {
public:
    RowReader(CFile& file, CCsvFile& csv, int rows, int columns)
        : m_file(file), m_csv(csv), m_rows(rows), m_columns(columns), m_fields(static_cast<size_t>(columns)) {}

    // Reads every row; store(row, column, value) for each field, once the
    // field is known to be a number no greater than maxOf(column).
    template <class MaxOf, class Store>
    void ReadAll(MaxOf maxOf, Store store) {
        int row = 0;
        while (NextLine()) {
            if (row == m_rows)
                throw Refusal{"The file holds more than " + std::to_string(m_rows) + " rows; a shading file holds " +
                              std::to_string(m_rows) + "."};
            const int count = TakeFields();
            if (count != m_columns)
                throw Refusal{"Row " + std::to_string(row + 1) + " holds " +
                              (count > m_columns ? "more than " + std::to_string(m_columns) : std::to_string(count)) +
                              (count == 1 ? " value" : " values") + "; a row holds " + std::to_string(m_columns) +
                              "."};
            for (int column = 0; column < m_columns; ++column) {
                const unsigned max = maxOf(column);
                const std::string& field = m_fields[static_cast<size_t>(column)];
                unsigned value = 0;
                if (!Number(field, max, value))
                    throw Refusal{"Row " + std::to_string(row + 1) + ", column " + std::to_string(column + 1) +
                                  ": \"" + field.substr(0, 32) + "\" is not a number from 0 to " +
                                  std::to_string(max) + "."};
                store(row, column, value);
            }
            ++row;
        }
        if (row != m_rows)
            throw Refusal{"The file holds " + std::to_string(row) + (row == 1 ? " row" : " rows") +
                          "; a shading file holds " + std::to_string(m_rows) + "."};
    }

private:
    bool NextLine() {
        try {
            m_csv.ReadLine(m_file);
        } catch (const CUserException&) {
            return false;
        }
        return true;
    }

    // The current line's fields into m_fields; returns how many it holds,
    // counting no further than one past the row's width.
    int TakeFields() {
        int count = 0;
        std::string extra;
        while (count <= m_columns &&
               m_csv.GetField(count < m_columns ? m_fields[static_cast<size_t>(count)] : extra))
            ++count;
        return count;
    }

    // Decimal digits alone, no greater than `max`.
    static bool Number(const std::string& field, unsigned max, unsigned& value) {
        if (field.empty() || field.size() > 5) return false;
        value = 0;
        for (const char c : field) {
            if (c < '0' || c > '9') return false;
            value = value * 10 + static_cast<unsigned>(c - '0');
        }
        return value <= max;
    }

    CFile& m_file;
    CCsvFile& m_csv;
    const int m_rows;
    const int m_columns;
    std::vector<std::string> m_fields;
};

// Opens the file to read and runs `read` over it through the shared CSV
// object. False when it cannot be opened or `read` refused it; the reason
// is shown when asked for.
template <class Read>
bool ReadShadingFile(const std::string& path, BOOL showErrors, Read read) {
    CFile file;
    CFileException openError;
    if (!file.Open(path.c_str(), CFile::modeRead | CFile::shareDenyRead | CFile::typeBinary, &openError)) {
        if (showErrors) ShowFileError(openError);
        return false;
    }
    std::string reason;
    try {
        read(file);
        g_csvShading.ClearLine(file);
        return true;
    } catch (const Refusal& refusal) {
        reason = refusal.reason;
    } catch (const CException& e) {
        // A read error of the file, or a line too long for memory.
        reason = "The file cannot be read: " + e.GetMessage();
    }
    g_csvShading.ClearLine(file);
    if (showErrors) AfxMessageBox(path + "\n" + reason + " Nothing was loaded.", MB_OK);
    return false;
}

// A name for the temporary file beside `target` that nothing uses yet.
std::filesystem::path TemporaryBeside(const std::filesystem::path& target) {
    std::random_device random;
    for (;;) {
        std::filesystem::path temporary = target;
        temporary += "." + std::to_string(random() % 1000000) + ".part";
        std::error_code error;
        if (!std::filesystem::exists(std::filesystem::symlink_status(temporary, error))) return temporary;
    }
}

// Writes the file through the shared CSV object: `write` fills it, the
// temporary file is renamed over `path` only when complete and is removed
// on every failure.
bool WriteShadingFile(const std::string& path, BOOL showErrors, const std::function<void(CCsvFile&, CFile&)>& write) {
    const std::filesystem::path temporary = TemporaryBeside(path);
    CFile file;
    CFileException openError;
    if (!file.Open(temporary.c_str(), CFile::modeCreate | CFile::modeWrite | CFile::shareDenyWrite | CFile::typeBinary,
                   &openError)) {
        // Said of the file the person chose, not of the temporary one.
        if (showErrors) ShowFileError(CFileException(openError.m_cause, openError.m_lOsError, path));
        return false;
    }
    std::error_code ignored;
    try {
        g_csvShading.BeginLine(file);
        write(g_csvShading, file);
        file.Close();
    } catch (const CFileException& e) {
        file.Abort();
        std::filesystem::remove(temporary, ignored);
        ShowFileError(CFileException(e.m_cause, e.m_lOsError, path));
        return false;
    } catch (const CException& e) {
        file.Abort();
        std::filesystem::remove(temporary, ignored);
        ShowFileError(e);
        return false;
    }
    std::error_code renameError;
    std::filesystem::rename(temporary, path, renameError);
    if (renameError) {
        std::filesystem::remove(temporary, ignored);
        ShowFileError(CFileException(CFileException::OsErrorToCause(renameError.value()), renameError.value(), path));
        return false;
    }
    return true;
}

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
    // Column-major, as the arrays are.
    std::vector<WORD> loaded(static_cast<size_t>(kCsvRows) * kCsvColumns);
    const bool ok = ReadShadingFile(path, showErrors, [&](CFile& file) {
        RowReader reader(file, g_csvShading, kCsvRows, kCsvColumns);
        reader.ReadAll([](int column) { return column < kCsvValueColumns ? kTenBitMax : kByteMax; },
                       [&](int row, int column, unsigned value) {
                           loaded[static_cast<size_t>(column) * kCsvRows + static_cast<size_t>(row)] =
                               static_cast<WORD>(value);
                       });
    });
    if (!ok) return 0;
    for (int column = 0; column < kCsvColumns; ++column) {
        const auto from = loaded.begin() + static_cast<std::ptrdiff_t>(column) * kCsvRows;
        std::copy(from, from + kCsvRows, m_arrays[static_cast<size_t>(kColumnArrays[column])].begin());
    }
    return 1;
}

BOOL CShadingData::LoadRawCsv(const std::string& path, BOOL showErrors) {
    auto loaded = std::make_unique<std::array<BYTE, kImageSize>>();
    const bool ok = ReadShadingFile(path, showErrors, [&](CFile& file) {
        RowReader reader(file, g_csvShading, kRawCsvRows, kRawCsvColumns);
        reader.ReadAll([](int) { return kByteMax; }, [&](int row, int column, unsigned value) {
            (*loaded)[static_cast<size_t>(column) * kPlaneSize + static_cast<size_t>(row)] = static_cast<BYTE>(value);
        });
    });
    if (!ok) return 0;
    m_image = *loaded;
    return 1;
}

BOOL CShadingData::SaveCsv(const std::string& path, BOOL showErrors) {
    if (!HoldsCsvArrays(*this)) return 0;
    const WORD* columns[kCsvColumns];
    for (int column = 0; column < kCsvColumns; ++column)
        columns[column] = m_arrays[static_cast<size_t>(kColumnArrays[column])].data();
    return WriteShadingFile(path, showErrors,
                            [&](CCsvFile& csv, CFile&) { csv.WriteWordColumns28(columns, kCsvRows); });
}

BOOL CShadingData::SaveRawCsv(const std::string& path, BOOL showErrors) {
    return WriteShadingFile(path, showErrors, [&](CCsvFile& csv, CFile&) {
        csv.WriteByteColumns4(Plane(0), Plane(1), Plane(2), Plane(3), kRawCsvRows);
    });
}
