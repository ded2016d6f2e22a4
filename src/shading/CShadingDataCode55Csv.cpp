// The code-55 object's decoded CSV file; the raw one is the shared planes'.
#include <string>

#include "shading/CShadingDataCode55.h"

namespace {

unsigned ColumnMax(int column) { return CShadingDataCode55::IsTableColumn(column) ? 255 : 65535; }

}  // namespace

BOOL CShadingDataCode55::LoadCsv(const std::string& path, BOOL showErrors) {
    return LoadArrayCsv(path, showErrors, kCsvRows, &CsvColumnArray, &ColumnMax);
}

BOOL CShadingDataCode55::SaveCsv(const std::string& path, BOOL showErrors) {
    return SaveArrayCsv(path, showErrors, kCsvRows, &CsvColumnArray);
}
