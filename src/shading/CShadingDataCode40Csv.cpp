// The code-40 family's CSV files: the decoded arrays of either layout and
// the raw image. A loader reads the whole file into a block of its own and
// takes it only when every row is good; a saver writes a temporary file
// beside the target and renames it over the target only when complete.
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
#include "shading/CShadingDataCode40.h"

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

void ShowFileError(const CException& e) {
    char text[256];
    if (!e.GetErrorMessage(text, sizeof(text))) std::snprintf(text, sizeof(text), "File error");
    AfxMessageBox(text, MB_OK);
}

// Why a loader refuses a file.
struct Refused {
    std::string reason;
};

std::string Plural(int count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// Decimal digits alone, no greater than `max`.
bool ParseField(const std::string& field, unsigned max, unsigned& value) {
    if (field.empty() || field.size() > 5) return false;
    value = 0;
    for (const char c : field) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    return value <= max;
}

// Reads every row of a file that must hold exactly `rows` rows of
// `columns` numbers; store(row, column, value) for each good field; raises
// Refused at the first fault. Blank lines are skipped.
void ReadRows(CFile& file, int rows, int columns, const std::function<unsigned(int)>& maxOf,
              const std::function<void(int, int, unsigned)>& store) {
    CCsvFile& csv = g_csvShading;
    std::string field;
    int row = 0;
    for (;; ++row) {
        try {
            csv.ReadLine(file);
        } catch (const CUserException&) {
            break;  // no further line
        }
        if (row == rows)
            throw Refused{"The file holds more than " + Plural(rows, "row", "rows") + "; a shading file holds " +
                          std::to_string(rows) + "."};
        int column = 0;
        for (; column < columns && csv.GetField(field); ++column) {
            unsigned value = 0;
            const unsigned max = maxOf(column);
            if (!ParseField(field, max, value))
                throw Refused{"Row " + std::to_string(row + 1) + ", column " + std::to_string(column + 1) + ": \"" +
                              field.substr(0, 32) + "\" is not a number from 0 to " + std::to_string(max) + "."};
            store(row, column, value);
        }
        if (column < columns)
            throw Refused{"Row " + std::to_string(row + 1) + " holds " + Plural(column, "value", "values") +
                          "; a row holds " + std::to_string(columns) + "."};
        if (csv.GetField(field))
            throw Refused{"Row " + std::to_string(row + 1) + " holds more than " + std::to_string(columns) +
                          " values; a row holds " + std::to_string(columns) + "."};
    }
    if (row != rows)
        throw Refused{"The file holds " + Plural(row, "row", "rows") + "; a shading file holds " +
                      std::to_string(rows) + "."};
}

// Opens the file and runs `read` over it. False when it cannot be opened
// or was refused; the reason shown when asked for.
bool ReadFile(const std::string& path, BOOL showErrors, const std::function<void(CFile&)>& read) {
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
    } catch (const Refused& refused) {
        reason = refused.reason;
    } catch (const CException& e) {
        reason = "The file cannot be read: " + e.GetMessage();
    }
    g_csvShading.ClearLine(file);
    if (showErrors) AfxMessageBox(path + "\n" + reason + " Nothing was loaded.", MB_OK);
    return false;
}

std::filesystem::path UnusedNameBeside(const std::filesystem::path& target) {
    std::random_device random;
    for (;;) {
        std::filesystem::path name = target;
        name += "." + std::to_string(random() % 1000000) + ".part";
        std::error_code error;
        if (!std::filesystem::exists(std::filesystem::symlink_status(name, error))) return name;
    }
}

// Writes through the shared CSV object into a temporary file, renamed over
// `path` only when complete; removed on every failure.
bool WriteFile(const std::string& path, BOOL showErrors, const std::function<void(CCsvFile&)>& write) {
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
    std::vector<WORD> loaded(static_cast<size_t>(rows) * static_cast<size_t>(columns));  // column-major
    const bool ok = ReadFile(path, showErrors, [&](CFile& file) {
        ReadRows(
            file, rows, columns,
            [&](int column) {
                const bool table = layout45 ? IsTableColumn45(column) : column >= 32;
                return table ? kByteMax : kTenBitMax;
            },
            [&](int row, int column, unsigned value) {
                loaded[static_cast<size_t>(column) * static_cast<size_t>(rows) + static_cast<size_t>(row)] =
                    static_cast<WORD>(value);
            });
    });
    if (!ok) return 0;
    for (int c = 0; c < columns; ++c) {
        const auto from = loaded.begin() + static_cast<std::ptrdiff_t>(c) * rows;
        std::copy(from, from + rows, data.ArrayOf(arrays[static_cast<size_t>(c)]).begin());
    }
    return 1;
}

BOOL SaveDecoded(C& data, bool layout45, const std::string& path, BOOL showErrors) {
    const std::vector<int> arrays = ColumnArrays(layout45);
    const int rows = layout45 ? C::kCsvRows45 : C::kCsvRows40;
    if (!HoldsColumns(data, arrays, rows)) return 0;
    std::vector<const WORD*> columns;
    for (const int a : arrays) columns.push_back(data.ArrayOf(a).data());
    return WriteFile(path, showErrors, [&](CCsvFile& csv) {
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
    std::vector<BYTE> loaded(size);
    const bool ok = ReadFile(path, showErrors, [&](CFile& file) {
        ReadRows(
            file, kRawCsvRows, columns, [](int) { return kByteMax; },
            [&](int row, int column, unsigned value) {
                loaded[static_cast<size_t>(column) * kStripeSize + static_cast<size_t>(row)] = static_cast<BYTE>(value);
            });
    });
    if (!ok) return 0;
    m_image = std::move(loaded);
    return 1;
}

BOOL CShadingDataCode40::SaveRawCsv(const std::string& path, BOOL showErrors) {
    const DWORD size = ImageSize();
    if (m_image.size() != size) return 0;
    const BYTE* stripes[12] = {};
    for (DWORD k = 0; k < size / kStripeSize; ++k) stripes[k] = m_image.data() + k * kStripeSize;
    const bool layout45 = size == kImageSize45;
    return WriteFile(path, showErrors, [&](CCsvFile& csv) {
        if (layout45)
            csv.WriteByteColumns12(stripes, kRawCsvRows);
        else
            csv.WriteByteColumns4(stripes[0], stripes[1], stripes[2], stripes[3], kRawCsvRows);
    }) ? 1 : 0;
}
