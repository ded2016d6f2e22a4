// The CSV files of both layouts: the decoded arrays and the raw image. A
// loader reads the whole file into temporaries and takes it only when every
// row is good; a saver writes a temporary file beside the target and
// renames it over the target only when every row is written.
#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <random>
#include <span>
#include <string>
#include <system_error>
#include <vector>

#include "foundation/CCsvFile.h"
#include "platform/CException.h"
#include "platform/CFile.h"
#include "platform/ui/MessageService.h"
#include "shading/CShadingDataCode42.h"

namespace {

using A = CShadingDataCode42;
using Column = A::Column;

// Builds a column order side by side: a colour side is four word columns
// (red, green, blue, fourth), a grey side two (grey, fourth), a table one.
template <size_t N>
struct ColumnList {
    std::array<Column, N> columns{};
    size_t count = 0;
    constexpr ColumnList& Colour(int set, int side) {
        for (const int slot : {A::RED, A::GREEN, A::BLUE, A::FOURTH}) columns[count++] = {set, side, slot};
        return *this;
    }
    constexpr ColumnList& Grey(int set, int side) {
        for (const int slot : {A::GREY, A::FOURTH}) columns[count++] = {set, side, slot};
        return *this;
    }
    constexpr ColumnList& Table(int set, int side) {
        columns[count++] = {set, side, A::TABLE};
        return *this;
    }
};

constexpr std::array<Column, A::kCsvColumns> kColumns42 =
    ColumnList<A::kCsvColumns>{}
        .Colour(A::FACTORY_300, A::FRONT).Colour(A::FACTORY_300, A::BACK)
        .Colour(A::FACTORY_600, A::FRONT).Grey(A::FACTORY_GREY, A::FRONT)
        .Colour(A::FACTORY_600, A::BACK).Grey(A::FACTORY_GREY, A::BACK)
        .Colour(A::USER_300, A::FRONT).Colour(A::USER_300, A::BACK)
        .Colour(A::USER_600, A::FRONT).Grey(A::USER_GREY, A::FRONT)
        .Colour(A::USER_600, A::BACK).Grey(A::USER_GREY, A::BACK)
        .Table(A::FACTORY_300, A::FRONT).Table(A::FACTORY_300, A::BACK)
        .Table(A::FACTORY_600, A::FRONT).Table(A::FACTORY_600, A::BACK)
        .Table(A::FACTORY_GREY, A::FRONT).Table(A::FACTORY_GREY, A::BACK)
        .Table(A::USER_300, A::FRONT).Table(A::USER_300, A::BACK)
        .Table(A::USER_600, A::FRONT).Table(A::USER_600, A::BACK)
        .Table(A::USER_GREY, A::FRONT).Table(A::USER_GREY, A::BACK)
        .columns;

// The first half's sets keep the factory sets' places.
constexpr std::array<Column, A::kCsvColumns47> kColumns47 =
    ColumnList<A::kCsvColumns47>{}
        .Colour(A::FACTORY_300, A::FRONT).Colour(A::FACTORY_300, A::BACK)
        .Colour(A::FACTORY_600, A::FRONT).Colour(A::FACTORY_600, A::BACK)
        .Colour(A::SECOND_300, A::FRONT).Colour(A::SECOND_300, A::BACK)
        .Colour(A::SECOND_600, A::FRONT).Colour(A::SECOND_600, A::BACK)
        .Table(A::FACTORY_300, A::FRONT).Table(A::FACTORY_300, A::BACK)
        .Table(A::FACTORY_600, A::FRONT).Table(A::FACTORY_600, A::BACK)
        .Table(A::SECOND_300, A::FRONT).Table(A::SECOND_300, A::BACK)
        .Table(A::SECOND_600, A::FRONT).Table(A::SECOND_600, A::BACK)
        .columns;

constexpr unsigned kWordMax = 65535;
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

std::string Count(int n, const char* one, const char* many) { return std::to_string(n) + " " + (n == 1 ? one : many); }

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

// Reads every line of the file as a row of exactly `columns` decimal fields
// (empty lines skipped), exactly `rows` of them: store(row, column, value)
// for each field, once it is known to be a number no greater than
// maxOf(column). Raises Refusal for anything else.
template <class MaxOf, class Store>
void ReadRows(CFile& file, int rows, int columns, MaxOf maxOf, Store store) {
    std::vector<std::string> fields(static_cast<size_t>(columns) + 1);
    int row = 0;
    for (;;) {
        try {
            g_csvShading.ReadLine(file);
        } catch (const CUserException&) {
            break;
        }
        if (row == rows)
            throw Refusal{"The file holds more than " + Count(rows, "row", "rows") + "; a shading file of this model holds " +
                          std::to_string(rows) + "."};
        int count = 0;
        while (count <= columns && g_csvShading.GetField(fields[static_cast<size_t>(count)])) ++count;
        if (count != columns)
            throw Refusal{"Row " + std::to_string(row + 1) + " holds " +
                          (count > columns ? "more than " + Count(columns, "value", "values") : Count(count, "value", "values")) +
                          "; a row holds " + std::to_string(columns) + "."};
        for (int column = 0; column < columns; ++column) {
            const std::string& field = fields[static_cast<size_t>(column)];
            const unsigned max = maxOf(column);
            unsigned value = 0;
            if (!ParseField(field, max, value))
                throw Refusal{"Row " + std::to_string(row + 1) + ", column " + std::to_string(column + 1) + ": \"" +
                              field.substr(0, 32) + "\" is not a number from 0 to " + std::to_string(max) + "."};
            store(row, column, value);
        }
        ++row;
    }
    if (row != rows)
        throw Refusal{"The file holds " + Count(row, "row", "rows") + "; a shading file of this model holds " +
                      std::to_string(rows) + "."};
}

// Opens the file to read, shared with everybody, and runs `read` over it.
// False when it cannot be opened or `read` refused it; the reason is shown
// when asked for.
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

// A name beside `target` that nothing uses yet.
std::filesystem::path TemporaryBeside(const std::filesystem::path& target) {
    std::random_device random;
    for (;;) {
        std::filesystem::path temporary = target;
        temporary += "." + std::to_string(random() % 1000000) + ".part";
        std::error_code error;
        if (!std::filesystem::exists(std::filesystem::symlink_status(temporary, error))) return temporary;
    }
}

// Writes the file through the shared CSV object: `write` fills it, and the
// temporary file is renamed over `path` only when complete; it is removed
// on every failure.
bool WriteFile(const std::string& path, BOOL showErrors, const std::function<void(CCsvFile&)>& write) {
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

// The word columns come first, the tables after them.
unsigned MaxOf(std::span<const Column> columns, int column) {
    return columns[static_cast<size_t>(column)].slot == A::TABLE ? kByteMax : kWordMax;
}

bool HoldsColumns(const A& data, std::span<const Column> columns) {
    for (const Column& c : columns)
        if (data.ArrayOf(c.set, c.side, c.slot).size() < static_cast<size_t>(A::kCsvRows)) return false;
    return true;
}

BOOL LoadDecoded(A& data, std::span<const Column> columns, const std::string& path, BOOL showErrors) {
    if (!HoldsColumns(data, columns)) return 0;
    const int count = static_cast<int>(columns.size());
    // Column-major, as the arrays are.
    std::vector<WORD> loaded(static_cast<size_t>(A::kCsvRows) * columns.size());
    const bool ok = ReadFile(path, showErrors, [&](CFile& file) {
        ReadRows(
            file, A::kCsvRows, count, [&](int column) { return MaxOf(columns, column); },
            [&](int row, int column, unsigned value) {
                loaded[static_cast<size_t>(column) * A::kCsvRows + static_cast<size_t>(row)] = static_cast<WORD>(value);
            });
    });
    if (!ok) return 0;
    for (size_t column = 0; column < columns.size(); ++column) {
        const Column& c = columns[column];
        const auto from = loaded.begin() + static_cast<std::ptrdiff_t>(column * A::kCsvRows);
        std::copy(from, from + A::kCsvRows, data.ArrayOf(c.set, c.side, c.slot).begin());
    }
    return 1;
}

BOOL LoadRaw(A& data, DWORD imageSize, const std::string& path, BOOL showErrors) {
    if (data.Image().size() != imageSize) return 0;
    std::vector<BYTE> loaded(imageSize);
    const bool ok = ReadFile(path, showErrors, [&](CFile& file) {
        ReadRows(
            file, A::kRawCsvRows, static_cast<int>(imageSize / A::kPlaneSize), [](int) { return kByteMax; },
            [&](int row, int column, unsigned value) {
                loaded[static_cast<size_t>(column) * A::kPlaneSize + static_cast<size_t>(row)] = static_cast<BYTE>(value);
            });
    });
    if (!ok) return 0;
    std::copy(loaded.begin(), loaded.end(), data.Image().begin());
    return 1;
}

BOOL SaveDecoded(const A& data, std::span<const Column> columns, const std::string& path, BOOL showErrors) {
    if (!HoldsColumns(data, columns)) return 0;
    std::vector<const WORD*> arrays;
    for (const Column& c : columns) arrays.push_back(data.ArrayOf(c.set, c.side, c.slot).data());
    return WriteFile(path, showErrors, [&](CCsvFile& csv) {
        csv.WriteWordTable(arrays.data(), static_cast<int>(arrays.size()), A::kCsvRows);
    });
}

BOOL SaveRaw(const A& data, DWORD imageSize, const std::string& path, BOOL showErrors) {
    if (data.Image().size() != imageSize) return 0;
    std::vector<const BYTE*> planes;
    for (DWORD offset = 0; offset < imageSize; offset += A::kPlaneSize) planes.push_back(data.Image().data() + offset);
    return WriteFile(path, showErrors, [&](CCsvFile& csv) {
        csv.WriteByteTable(planes.data(), static_cast<int>(planes.size()), A::kRawCsvRows);
    });
}

}  // namespace

CShadingDataCode42::Column CShadingDataCode42::CsvColumn(int column) { return kColumns42[static_cast<size_t>(column)]; }
CShadingDataCode42::Column CShadingDataCode42::CsvColumn47(int column) { return kColumns47[static_cast<size_t>(column)]; }

BOOL CShadingDataCode42::LoadCsv(const std::string& path, BOOL showErrors) {
    return LoadDecoded(*this, kColumns42, path, showErrors);
}
BOOL CShadingDataCode42::LoadCsv47(const std::string& path, BOOL showErrors) {
    return LoadDecoded(*this, kColumns47, path, showErrors);
}
BOOL CShadingDataCode42::LoadRawCsv(const std::string& path, BOOL showErrors) {
    return LoadRaw(*this, kImageSize, path, showErrors);
}
BOOL CShadingDataCode42::LoadRawCsv47(const std::string& path, BOOL showErrors) {
    return LoadRaw(*this, kImageSize47, path, showErrors);
}
BOOL CShadingDataCode42::SaveCsv(const std::string& path, BOOL showErrors) {
    return SaveDecoded(*this, kColumns42, path, showErrors);
}
BOOL CShadingDataCode42::SaveCsv47(const std::string& path, BOOL showErrors) {
    return SaveDecoded(*this, kColumns47, path, showErrors);
}
BOOL CShadingDataCode42::SaveRawCsv(const std::string& path, BOOL showErrors) {
    return SaveRaw(*this, kImageSize, path, showErrors);
}
BOOL CShadingDataCode42::SaveRawCsv47(const std::string& path, BOOL showErrors) {
    return SaveRaw(*this, kImageSize47, path, showErrors);
}
