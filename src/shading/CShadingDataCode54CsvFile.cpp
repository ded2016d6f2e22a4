/*
 * Moves shading tables between CSV text and a row-major vector of WORDs through the shared
 * g_csvShading object. A read parses line by line into a private vector; a breach of the layout is
 * thrown as Refused and turned into a message in ReadCsvTable, and only a fully accepted table
 * reaches the caller. A write lets the caller's function produce the rows into a temporary file,
 * which must close without error before it is renamed to the target. Since both directions use the
 * one CSV object, calls must not overlap.
 */
#include "shading/CShadingDataCode54CsvFile.h"

#include <cstdio>
#include <filesystem>
#include <random>
#include <system_error>

#include "platform/CException.h"
#include "platform/ui/MessageService.h"

namespace shading54 {
namespace {

// The file error in the system's words, within a message box's limit.
void ShowFileError(const CException& e) {
    char text[256];
    if (!e.GetErrorMessage(text, sizeof(text))) std::snprintf(text, sizeof(text), "File error");
    AfxMessageBox(text, MB_OK);
}

// A file the reader will not take, and why.
struct Refused {
    // A complete sentence with its full stop, since ReadCsvTable puts the path before it and "
    // Nothing was loaded." after it.
    std::string reason;
};

std::string Plural(int n, const char* one, const char* many) { return std::to_string(n) + (n == 1 ? one : many); }

// Decimal digits only, at most `max`.
bool ParseField(const std::string& field, unsigned max, unsigned& value) {
    // Five digits reach at most 99999, so the sum below cannot overflow; leading zeros count, so
    // "000012" is refused. With a max of 1023, "1023" builds up as 1, 10, 102, 1023 and passes,
    // while "1024" fails the last test.
    if (field.empty() || field.size() > 5) return false;
    value = 0;
    for (const char c : field) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    return value <= max;
}

// The next line of the file as the current line; false at the end.
bool NextLine(CCsvFile& csv, CFile& file) {
    try {
        csv.ReadLine(file);
    } catch (const CUserException&) {
        // Only CUserException counts as the end of the file; another CException passes through to
        // ReadCsvTable, which reports it.
        return false;
    }
    return true;
}

void ReadRows(CCsvFile& csv, CFile& file, int rows, int columns, const std::function<unsigned(int)>& maxOf,
              std::vector<WORD>& table) {
    std::string field;
    int row = 0;
    while (NextLine(csv, file)) {
        // Tested before any field is parsed, so an extra line is refused before its index could
        // run past the table.
        if (row == rows)
            throw Refused{"The file holds more than " + std::to_string(rows) + " rows; a shading file holds " +
                          std::to_string(rows) + "."};
        int column = 0;
        while (csv.GetField(field)) {
            if (column == columns)
                throw Refused{"Row " + std::to_string(row + 1) + " holds more than " + std::to_string(columns) +
                              " values; a row holds " + std::to_string(columns) + "."};
            const unsigned max = maxOf(column);
            unsigned value = 0;
            if (!ParseField(field, max, value))
                throw Refused{"Row " + std::to_string(row + 1) + ", column " + std::to_string(column + 1) + ": \"" +
                              field.substr(0, 32) + "\" is not a number from 0 to " + std::to_string(max) + "."};
            // With 48 columns, row 1 and column 2 (both from 0) land at 1 * 48 + 2 = 50.
            table[static_cast<size_t>(row) * static_cast<size_t>(columns) + static_cast<size_t>(column)] =
                static_cast<WORD>(value);
            ++column;
        }
        if (column != columns)
            throw Refused{"Row " + std::to_string(row + 1) + " holds " + Plural(column, " value", " values") +
                          "; a row holds " + std::to_string(columns) + "."};
        ++row;
    }
    if (row != rows)
        throw Refused{"The file holds " + Plural(row, " row", " rows") + "; a shading file holds " +
                      std::to_string(rows) + "."};
}

// A name beside `target` that nothing uses yet.
std::filesystem::path FreeNameBeside(const std::filesystem::path& target) {
    std::random_device random;
    for (;;) {
        std::filesystem::path candidate = target;
        candidate += ".tmp" + std::to_string(random() % 1000000);
        std::error_code error;
        // symlink_status does not follow links, so a link whose target is missing still counts as
        // a used name.
        if (!std::filesystem::exists(std::filesystem::symlink_status(candidate, error))) return candidate;
    }
}

}  // namespace

bool ReadCsvTable(const std::string& path, BOOL showErrors, int rows, int columns,
                  const std::function<unsigned(int)>& maxOf, std::vector<WORD>& table) {
    CFile file;
    CFileException openError;
    if (!file.Open(path.c_str(), CFile::modeRead | CFile::shareDenyNone | CFile::typeBinary, &openError)) {
        if (showErrors) ShowFileError(openError);
        return false;
    }
    std::vector<WORD> read(static_cast<size_t>(rows) * static_cast<size_t>(columns));
    std::string reason;
    try {
        ReadRows(g_csvShading, file, rows, columns, maxOf, read);
        g_csvShading.ClearLine(file);
        // The caller's vector ends up with rows * columns entries, whatever size it had before.
        table.swap(read);
        return true;
    } catch (const Refused& refused) {
        reason = refused.reason;
    } catch (const CException& e) {
        // The file could not be read, or a line outgrew memory.
        reason = "The file cannot be read: " + e.GetMessage();
    }
    g_csvShading.ClearLine(file);
    if (showErrors) AfxMessageBox(path + "\n" + reason + " Nothing was loaded.", MB_OK);
    return false;
}

bool WriteCsvFile(const std::string& path, BOOL showErrors, const std::function<void(CCsvFile&)>& write) {
    const std::filesystem::path temporary = FreeNameBeside(path);
    std::error_code ignored;
    CFile file;
    CFileException openError;
    if (!file.Open(temporary.c_str(), CFile::modeCreate | CFile::modeWrite | CFile::shareDenyWrite | CFile::typeBinary,
                   &openError)) {
        // Reported for the file the person chose, not the temporary one.
        if (showErrors) ShowFileError(CFileException(openError.m_cause, openError.m_lOsError, path));
        std::filesystem::remove(temporary, ignored);
        return false;
    }
    try {
        g_csvShading.BeginLine(file);
        write(g_csvShading);
        // Closed inside the try because an error that shows only at closing must also keep the
        // file from being renamed.
        file.Close();
    } catch (const CFileException& e) {
        // Abort closes without throwing; the file has to be closed before Windows will delete it.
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
    // Replaces an earlier file at the target; the temporary name lies in the same folder, so the
    // rename stays on one volume.
    std::filesystem::rename(temporary, path, renameError);
    if (renameError) {
        std::filesystem::remove(temporary, ignored);
        ShowFileError(CFileException(CFileException::OsErrorToCause(renameError.value()), renameError.value(), path));
        return false;
    }
    return true;
}

}  // namespace shading54
