#include "shading/ShadingCsvFile.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <new>
#include <random>
#include <string_view>
#include <system_error>
#include <vector>

#include "foundation/ModuleDir.h"
#include "platform/PrivateProfile.h"
#include "platform/ui/MessageService.h"

namespace shading_csv {
namespace {

// A file the reader will not take, and why.
struct Refusal {
    std::string reason;
};

std::string Plural(int count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// The value of a field of 1 to 7 decimal digits alone, as the CSV object
// gives it for a plain field, else CCsvFile::kNoNumber.
UINT NumberOf(std::string_view field) {
    if (field.empty() || field.size() > 7) return CCsvFile::kNoNumber;
    UINT value = 0;
    for (const char c : field) {
        if (c < '0' || c > '9') return CCsvFile::kNoNumber;
        value = value * 10 + static_cast<UINT>(c - '0');
    }
    return value;
}

// Reads and checks every row, storing each value once it keeps its rule.
// Lines are read in place: only a quoted field is copied.
template <class Store>
void ReadAll(CFile& file, const Layout& layout, const RuleOf& ruleOf, Store store) {
    const int rows = layout.rows;
    const int columns = layout.columns;
    // One more than a row holds, to tell a long row from a full one. A view
    // of a quoted field shows its unquoted text, kept beside it.
    const size_t slots = static_cast<size_t>(columns) + 1;
    std::vector<std::string_view> fields(slots);
    std::vector<UINT> numbers(slots);
    std::vector<std::string> unquoted(slots);
    int row = 0;
    g_csvShading.ReadEachLine(file, [&] {
        if (row == rows)
            throw Refusal{"The file holds more than " + Plural(rows, "row", "rows") + "; " + layout.kind + " holds " +
                          std::to_string(rows) + "."};
        int count = 0;
        while (count <= columns) {
            count += g_csvShading.GetPlainFields(fields.data() + count, columns + 1 - count, numbers.data() + count);
            if (count > columns) break;
            // Stopped before a quoted field, or at the line's end.
            const size_t at = static_cast<size_t>(count);
            if (!g_csvShading.GetField(unquoted[at])) break;
            fields[at] = unquoted[at];
            numbers[at] = NumberOf(fields[at]);
            ++count;
        }
        if (count != columns)
            throw Refusal{"Row " + std::to_string(row + 1) + " holds " +
                          (count > columns ? "more than " + Plural(columns, "value", "values")
                                           : Plural(count, "value", "values")) +
                          "; a row holds " + std::to_string(columns) + "."};
        for (int column = 0; column < columns; ++column) {
            const std::string_view field = fields[static_cast<size_t>(column)];
            const FieldRule rule = ruleOf(row, column);
            // A number: one to five digits alone, no greater than the rule's maximum.
            const UINT value = numbers[static_cast<size_t>(column)];
            if (rule.empty ? field.empty()
                           : value != CCsvFile::kNoNumber && field.size() <= 5 && value <= rule.max) {
                if (!rule.empty) store(row, column, value);
                continue;
            }
            const std::string where = "Row " + std::to_string(row + 1) + ", column " + std::to_string(column + 1) +
                                      ": \"" + std::string(field.substr(0, 32)) + "\" ";
            if (rule.empty) throw Refusal{where + layout.notEmpty + "."};
            throw Refusal{where + "is not a number from 0 to " + std::to_string(rule.max) + "."};
        }
        ++row;
        return true;
    });
    if (row != rows)
        throw Refusal{"The file holds " + Plural(row, "row", "rows") + "; " + layout.kind + " holds " +
                      std::to_string(rows) + "."};
}

// Opens `path` and reads it through ReadAll, reporting as ReadRows does.
template <class Store>
bool ReadFile(const std::string& path, BOOL showErrors, const Layout& layout, const RuleOf& ruleOf, Store store) {
    CFile file;
    CFileException openError;
    if (!file.Open(path.c_str(), CFile::modeRead | layout.share | CFile::typeBinary, &openError)) {
        if (showErrors) ShowFileError(openError);
        return false;
    }
    std::string reason;
    try {
        ReadAll(file, layout, ruleOf, store);
        g_csvShading.ClearLine(file);
        return true;
    } catch (const Refusal& refusal) {
        reason = refusal.reason;
    } catch (const CException& e) {
        // The file could not be read, or a line outgrew memory.
        reason = "The file cannot be read: " + e.GetMessage();
    } catch (const std::bad_alloc&) {
        reason = "There is not enough memory to read the file.";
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
        std::string suffix(1, '.');
        suffix += std::to_string(random() % 1000000);
        suffix += ".part";
        temporary += suffix;
        std::error_code error;
        if (!std::filesystem::exists(std::filesystem::symlink_status(temporary, error))) return temporary;
    }
}

// ReadRows into a table of its own, column after column, spread over the
// columns `to` only when the file is taken.
template <class Value>
bool ReadInto(const std::string& path, BOOL showErrors, const Layout& layout, const RuleOf& ruleOf,
              std::span<Value* const> to) {
    std::vector<Value> table;
    try {
        table.resize(static_cast<size_t>(layout.rows) * static_cast<size_t>(layout.columns));
    } catch (const std::bad_alloc&) {
        if (showErrors) AfxMessageBox(path + "\nThere is not enough memory to read the file. Nothing was loaded.", MB_OK);
        return false;
    }
    const size_t rows = static_cast<size_t>(layout.rows);
    if (!ReadFile(path, showErrors, layout, ruleOf, [&](int row, int column, unsigned value) {
            table[static_cast<size_t>(column) * rows + static_cast<size_t>(row)] = static_cast<Value>(value);
        }))
        return false;
    for (size_t column = 0; column < std::min(to.size(), static_cast<size_t>(layout.columns)); ++column)
        std::copy_n(table.begin() + static_cast<std::ptrdiff_t>(column * rows), rows, to[column]);
    return true;
}

}  // namespace

RuleOf NumbersUpTo(unsigned max) {
    return [max](int, int) { return FieldRule{false, max}; };
}

bool ReadRows(const std::string& path, BOOL showErrors, const Layout& layout, const RuleOf& ruleOf,
              const Store& store) {
    return ReadFile(path, showErrors, layout, ruleOf, store);
}

bool ReadColumns(const std::string& path, BOOL showErrors, const Layout& layout, const RuleOf& ruleOf,
                 std::span<WORD* const> to) {
    return ReadInto(path, showErrors, layout, ruleOf, to);
}

bool ReadColumns(const std::string& path, BOOL showErrors, const Layout& layout, const RuleOf& ruleOf,
                 std::span<BYTE* const> to) {
    return ReadInto(path, showErrors, layout, ruleOf, to);
}

bool Write(const std::string& path, BOOL showErrors, const std::function<void(CCsvFile&)>& write) {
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

void ShowFileError(const CException& e) {
    char text[256];
    if (!e.GetErrorMessage(text, sizeof(text))) std::snprintf(text, sizeof(text), "File error");
    AfxMessageBox(text, MB_OK);
}

std::string RememberedCsvFolder(std::string& csvPath) {
    char remembered[260] = {};
    const std::string ini = ModuleDirText(TRUE) + "Dorvik.ini";
    GetPrivateProfileStringA("Setup", "ShadingDataPath", "", remembered, sizeof(remembered), ini.c_str());
    if (remembered[0] != '\0') csvPath = remembered;

    const size_t slash = csvPath.rfind('/');
    if (slash == std::string::npos) return {};
    std::string folder = csvPath.substr(0, slash + 1);
    std::error_code error;
    return std::filesystem::is_directory(folder, error) ? folder : std::string();
}

}  // namespace shading_csv
