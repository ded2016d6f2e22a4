#pragma once
// Reading and writing the shading CSV files of the code-54 and code-55
// objects: a table of decimal fields without a header line, one row a line.
//
// The reader takes the whole file into a table before the caller changes
// anything and refuses a file whose rows or fields are not exactly what the
// layout holds, naming the row and column. The writer writes beside the
// target under a temporary name and renames only a complete file over it.
#include <functional>
#include <string>
#include <vector>

#include "foundation/CCsvFile.h"
#include "platform/CFile.h"
#include "platform/WinTypes.h"

namespace shading54 {

// Reads `path` as `rows` rows of `columns` decimal fields, the field of
// column c no greater than maxOf(c), into `table` (row-major). False when
// the file cannot be opened (its system text shown when `showErrors`) or is
// refused (the reason shown when `showErrors`); `table` is then unchanged.
bool ReadCsvTable(const std::string& path, BOOL showErrors, int rows, int columns,
                  const std::function<unsigned(int column)>& maxOf, std::vector<WORD>& table);

// Writes `path` through the shared CSV object: `write` writes the rows.
// False when the file cannot be made (reported when `showErrors`), written
// or renamed (always reported); no file and no part of one is then left,
// and an earlier file at `path` stays as it was.
bool WriteCsvFile(const std::string& path, BOOL showErrors, const std::function<void(CCsvFile&)>& write);

}  // namespace shading54
