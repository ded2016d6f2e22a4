// The two CSV files of model codes 57-61: the decoded arrays and the raw
// image by region. A loader reads the whole file into temporaries and takes
// it only when every row is good; a saver writes a temporary file beside the
// target and renames it over the target only when every row is written.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include "foundation/CCsvFile.h"
#include "platform/CException.h"
#include "platform/CFile.h"
#include "platform/ui/MessageService.h"
#include "shading/CShadingDataCode57.h"

namespace {

using C = CShadingDataCode57;

constexpr unsigned kWordMax = 65535;
constexpr unsigned kByteMax = 255;

// What a field of the file may hold: a number from 0 to `max`, or nothing.
struct FieldRule {
    bool empty;
    unsigned max;
};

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

std::string Plural(int count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// Reads a file of `rows` rows of `columns` fields, row by row, refusing any
// row that is not exactly that or a field that breaks its rule. Empty lines
// are skipped.
class RuledRows {
public:
    RuledRows(CFile& file, CCsvFile& csv, int rows, int columns)
        : m_file(file), m_csv(csv), m_rows(rows), m_columns(columns), m_fields(static_cast<size_t>(columns)) {}

    // ruleOf(row, column) gives the rule of a field; store(row, column,
    // value) is called for each number once it is known to be good.
    template <class RuleOf, class Store>
    void ReadAll(RuleOf ruleOf, Store store) {
        int row = 0;
        while (NextLine()) {
            if (row == m_rows)
                throw Refusal{"The file holds more than " + Plural(m_rows, "row", "rows") + "; a shading file holds " +
                              std::to_string(m_rows) + "."};
            const int count = TakeFields();
            if (count != m_columns)
                throw Refusal{"Row " + std::to_string(row + 1) + " holds " +
                              (count > m_columns ? "more than " + std::to_string(m_columns) + " values"
                                                 : Plural(count, "value", "values")) +
                              "; a row holds " + std::to_string(m_columns) + "."};
            for (int column = 0; column < m_columns; ++column) {
                const FieldRule rule = ruleOf(row, column);
                const std::string& field = m_fields[static_cast<size_t>(column)];
                const std::string where =
                    "Row " + std::to_string(row + 1) + ", column " + std::to_string(column + 1) + ": \"" +
                    field.substr(0, 32) + "\" ";
                if (rule.empty) {
                    if (!field.empty()) throw Refusal{where + "stands where a shading file holds no value."};
                    continue;
                }
                unsigned value = 0;
                if (!Number(field, rule.max, value))
                    throw Refusal{where + "is not a number from 0 to " + std::to_string(rule.max) + "."};
                store(row, column, value);
            }
            ++row;
        }
        if (row != m_rows)
            throw Refusal{"The file holds " + Plural(row, "row", "rows") + "; a shading file holds " +
                          std::to_string(m_rows) + "."};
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
bool WriteShadingFile(const std::string& path, BOOL showErrors, const std::function<void(CCsvFile&)>& write) {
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
        write(g_csvShading);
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

}  // namespace

BOOL CShadingDataCode57::LoadCsv(const std::string& path, BOOL showErrors) {
    if (!HoldsBuffers()) return 0;
    // Column-major, as the arrays are.
    std::vector<WORD> loaded(static_cast<size_t>(kCsvRows) * kCsvColumns);
    const bool ok = ReadShadingFile(path, showErrors, [&](CFile& file) {
        RuledRows reader(file, g_csvShading, kCsvRows, kCsvColumns);
        reader.ReadAll(
            [](int row, int column) {
                // A table packs the low bytes of its first 256 entries:
                // larger values there would be cut silently.
                const bool tableByte = ItemOf(column).table && row < static_cast<int>(kTableEntries);
                return FieldRule{false, tableByte ? kByteMax : kWordMax};
            },
            [&](int row, int column, unsigned value) {
                loaded[static_cast<size_t>(column) * kCsvRows + static_cast<size_t>(row)] = static_cast<WORD>(value);
            });
    });
    if (!ok) return 0;
    for (size_t column = 0; column < kArrayCount; ++column) {
        const auto from = loaded.begin() + static_cast<std::ptrdiff_t>(column * kCsvRows);
        std::copy(from, from + kCsvRows, m_arrays[column].begin());
    }
    return 1;
}

BOOL CShadingDataCode57::LoadRawCsv(const std::string& path, BOOL showErrors) {
    if (!HoldsBuffers()) return 0;
    std::vector<BYTE> loaded(kImageSize);
    const bool ok = ReadShadingFile(path, showErrors, [&](CFile& file) {
        RuledRows reader(file, g_csvShading, kRawCsvRows, kRawCsvColumns);
        reader.ReadAll(
            [](int row, int column) {
                // The regions A end halfway down the file.
                const bool regionA = column == REGION_A1 || column == REGION_A2;
                return FieldRule{regionA && row >= kRawCsvFullRows, kByteMax};
            },
            [&](int row, int column, unsigned value) {
                loaded[kRegionOffsets[column] + static_cast<size_t>(row)] = static_cast<BYTE>(value);
            });
    });
    if (!ok) return 0;
    m_image.swap(loaded);
    return 1;
}

BOOL CShadingDataCode57::SaveCsv(const std::string& path, BOOL showErrors) {
    if (!HoldsBuffers()) return 0;
    const WORD* columns[kCsvColumns];
    for (size_t column = 0; column < kArrayCount; ++column) columns[column] = m_arrays[column].data();
    return WriteShadingFile(path, showErrors,
                            [&](CCsvFile& csv) { csv.WriteWordTable(columns, kCsvColumns, kCsvRows); });
}

BOOL CShadingDataCode57::SaveRawCsv(const std::string& path, BOOL showErrors) {
    if (!HoldsBuffers()) return 0;
    return WriteShadingFile(path, showErrors, [&](CCsvFile& csv) {
        csv.WriteByteColumns4Partial(RegionOf(REGION_A1), RegionOf(REGION_B1), RegionOf(REGION_A2),
                                     RegionOf(REGION_B2), kRawCsvFullRows, kRawCsvRows);
    });
}
