#pragma once
// Reading and writing the shading CSV files of every family: a table of
// decimal fields without a header line, one row a line, through the shared
// CSV object.
//
// The reader takes the whole file before the caller changes anything and
// refuses a file whose rows or fields are not exactly what the layout
// holds, naming the row and column. The writer writes beside the target
// under a temporary name and renames only a complete file over it; on a
// failure neither the temporary file nor any part of one is left, and an
// earlier file at the target stays as it was.
#include <functional>
#include <span>
#include <string>

#include "foundation/CCsvFile.h"
#include "platform/CException.h"
#include "platform/CFile.h"
#include "platform/WinTypes.h"

namespace shading_csv {

// What a field may hold: a number from 0 to `max`, or, when `empty`,
// nothing at all.
struct FieldRule {
    bool empty;
    unsigned max;
};

// The shape of a file and how a refusal words it.
struct Layout {
    int rows;
    int columns;
    // How the file is shared while it is read.
    UINT share = CFile::shareDenyNone;
    // The file kind in "...; a shading file holds 5184.".
    const char* kind = "a shading file";
    // Follows the field's text when a field that must be empty is not.
    std::string notEmpty = "stands where a shading file holds no value";
};

using RuleOf = std::function<FieldRule(int row, int column)>;
using Store = std::function<void(int row, int column, unsigned value)>;

// The rule of a column of numbers up to `max` wherever it stands.
RuleOf NumbersUpTo(unsigned max);

// Reads `path` row by row, empty lines skipped: store(row, column, value)
// for each number once it is known to keep its rule. False when the file
// cannot be opened (its system text shown when `showErrors`) or is refused
// (the reason shown when `showErrors`); what was stored is then to be
// thrown away.
bool ReadRows(const std::string& path, BOOL showErrors, const Layout& layout, const RuleOf& ruleOf,
              const Store& store);

// ReadRows into the columns `to`: to[c] takes the `layout.rows` values of
// the file's column c, and none of them is changed unless the whole file
// is taken. For files whose rules leave no field empty.
bool ReadColumns(const std::string& path, BOOL showErrors, const Layout& layout, const RuleOf& ruleOf,
                 std::span<WORD* const> to);
// The same for columns of bytes: every rule's maximum is at most 255.
bool ReadColumns(const std::string& path, BOOL showErrors, const Layout& layout, const RuleOf& ruleOf,
                 std::span<BYTE* const> to);

// Writes `path` through the shared CSV object: `write` writes the rows.
// False when the file cannot be made (reported when `showErrors`), written
// or renamed (always reported).
bool Write(const std::string& path, BOOL showErrors, const std::function<void(CCsvFile&)>& write);

// The file error in the system's words, within a message box's limit.
void ShowFileError(const CException& e);

// The remembered CSV file: [Setup] ShadingDataPath of Dorvik.ini, when set,
// replaces `csvPath`. The folder of `csvPath` (with its trailing '/') when
// that folder exists, else empty.
std::string RememberedCsvFolder(std::string& csvPath);

}  // namespace shading_csv
