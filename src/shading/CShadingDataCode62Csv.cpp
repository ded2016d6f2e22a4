// The CSV files of the newest families, for both layouts: the decoded
// arrays and the raw image. A loader reads the whole file into temporaries
// and takes it only when every row is good; a saver writes a temporary file
// beside the target and renames it over the target only when complete.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <new>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include "foundation/CCsvFile.h"
#include "platform/CException.h"
#include "platform/CFile.h"
#include "platform/ui/MessageService.h"
#include "shading/CShadingDataCode62.h"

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

[[noreturn]] void RefuseField(int row, int column, const std::string& field, const std::string& wanted) {
    throw Refusal{"Row " + std::to_string(row + 1) + ", column " + std::to_string(column + 1) + ": \"" +
                  field.substr(0, 32) + "\" " + wanted + "."};
}

// Decimal digits alone, no greater than `max`.
bool ParseNumber(const std::string& field, unsigned max, unsigned& value) {
    if (field.empty() || field.size() > 5) return false;
    value = 0;
    for (const char c : field) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    return value <= max;
}

unsigned NumberOrRefuse(int row, int column, const std::string& field, unsigned max) {
    unsigned value = 0;
    if (!ParseNumber(field, max, value)) RefuseField(row, column, field, "is not a number from 0 to " + std::to_string(max));
    return value;
}

// Walks the rows of a file that must hold exactly `rows` rows of exactly
// `columns` fields, handing every field's text to `take(row, column, text)`.
// Empty lines are skipped.
template <class Take>
void ReadRows(CFile& file, CCsvFile& csv, int rows, int columns, Take take) {
    std::vector<std::string> fields(static_cast<size_t>(columns) + 1);
    int row = 0;
    for (;;) {
        try {
            csv.ReadLine(file);
        } catch (const CUserException&) {
            break;  // no further line
        }
        if (row == rows)
            throw Refusal{"The file holds more than " + Plural(rows, "row", "rows") + "; a shading file holds " +
                          std::to_string(rows) + "."};
        int count = 0;
        while (count <= columns && csv.GetField(fields[static_cast<size_t>(count)])) ++count;
        if (count != columns)
            throw Refusal{"Row " + std::to_string(row + 1) + " holds " +
                          (count > columns ? "more than " + Plural(columns, "value", "values")
                                           : Plural(count, "value", "values")) +
                          "; a row holds " + std::to_string(columns) + "."};
        for (int column = 0; column < columns; ++column) take(row, column, fields[static_cast<size_t>(column)]);
        ++row;
    }
    if (row != rows)
        throw Refusal{"The file holds " + Plural(row, "row", "rows") + "; a shading file holds " +
                      std::to_string(rows) + "."};
}

// Opens the file to read and runs `read` over it through the shared CSV
// object. False when it cannot be opened or `read` refused it; the reason
// is shown when asked for.
bool ReadShadingFile(const std::string& path, BOOL showErrors, const std::function<void(CFile&)>& read) {
    CFile file;
    CFileException openError;
    if (!file.Open(path.c_str(), CFile::modeRead | CFile::shareDenyNone | CFile::typeBinary, &openError)) {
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
        reason = "The file cannot be read: " + e.GetMessage();
    } catch (const std::bad_alloc&) {
        reason = "There is not enough memory to read the file.";
    }
    g_csvShading.ClearLine(file);
    if (showErrors) AfxMessageBox(path + "\n" + reason + " Nothing was loaded.", MB_OK);
    return false;
}

// A name beside `target` that nothing uses yet.
std::filesystem::path UnusedNameBeside(const std::filesystem::path& target) {
    std::random_device random;
    for (;;) {
        std::filesystem::path candidate = target;
        candidate += "." + std::to_string(random() % 1000000) + ".part";
        std::error_code error;
        if (!std::filesystem::exists(std::filesystem::symlink_status(candidate, error))) return candidate;
    }
}

// Writes the file through the shared CSV object into a temporary file that
// is renamed over `path` only when complete and removed on every failure.
bool WriteShadingFile(const std::string& path, BOOL showErrors, const std::function<void(CCsvFile&)>& write) {
    const std::filesystem::path temporary = UnusedNameBeside(path);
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

BOOL CShadingDataCode62::LoadDecoded(Layout layout, const std::string& path, BOOL showErrors) {
    const int rows = CsvRowsOf(layout);
    if (!HoldsArrays(static_cast<size_t>(rows))) return 0;
    std::vector<WORD> loaded;  // column after column, as the arrays are
    try {
        loaded.resize(static_cast<size_t>(rows) * kCsvColumns);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    const bool ok = ReadShadingFile(path, showErrors, [&](CFile& file) {
        ReadRows(file, g_csvShading, rows, kCsvColumns, [&](int row, int column, const std::string& field) {
            // A table carries bytes; its rows past the table carry what the
            // array holds there.
            const unsigned max = IsTableColumn(column) && row < kTableEntries ? kByteMax : kWordMax;
            loaded[static_cast<size_t>(column) * static_cast<size_t>(rows) + static_cast<size_t>(row)] =
                static_cast<WORD>(NumberOrRefuse(row, column, field, max));
        });
    });
    if (!ok) return 0;
    for (int column = 0; column < kCsvColumns; ++column) {
        const auto from = loaded.begin() + static_cast<std::ptrdiff_t>(column) * rows;
        std::copy(from, from + rows, m_arrays[static_cast<size_t>(column)].begin());
    }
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
    const bool ok = ReadShadingFile(path, showErrors, [&](CFile& file) {
        ReadRows(file, g_csvShading, rows, kRawCsvColumns, [&](int row, int column, const std::string& field) {
            const bool shortColumn = column % 2 == 0;
            if (shortColumn && row >= shortRows) {
                if (!field.empty())
                    RefuseField(row, column, field,
                                "must be empty: the plane of this column ends at row " + std::to_string(shortRows));
                return;
            }
            loaded[PlaneOffset(layout, column) + static_cast<size_t>(row)] =
                static_cast<BYTE>(NumberOrRefuse(row, column, field, kByteMax));
        });
    });
    if (!ok) return 0;
    m_image.swap(loaded);
    return 1;
}

BOOL CShadingDataCode62::SaveDecoded(Layout layout, const std::string& path, BOOL showErrors) {
    const int rows = CsvRowsOf(layout);
    if (!HoldsArrays(static_cast<size_t>(rows))) return 0;
    const WORD* columns[kCsvColumns];
    for (int column = 0; column < kCsvColumns; ++column) columns[column] = m_arrays[static_cast<size_t>(column)].data();
    return WriteShadingFile(path, showErrors,
                            [&](CCsvFile& csv) { csv.WriteWordTable(columns, kCsvColumns, rows); });
}

BOOL CShadingDataCode62::SaveRaw(Layout layout, const std::string& path, BOOL showErrors) {
    if (!HoldsImage(layout)) return 0;
    const BYTE* image = m_image.data();
    return WriteShadingFile(path, showErrors, [&](CCsvFile& csv) {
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
