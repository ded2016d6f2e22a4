// The code-54 object's decoded CSV file; the raw one is the shared planes'.
#include <string>

#include "shading/CShadingDataCode54.h"

namespace {

unsigned ColumnMax(int column) { return CShadingDataCode54::IsTableColumn(column) ? 255 : 1023; }

}  // namespace

BOOL CShadingDataCode54::LoadCsv(const std::string& path, BOOL showErrors) {
    return LoadArrayCsv(path, showErrors, kCsvRows, &CsvColumnArray, &ColumnMax);
}

BOOL CShadingDataCode54::SaveCsv(const std::string& path, BOOL showErrors) {
    return SaveArrayCsv(path, showErrors, kCsvRows, &CsvColumnArray);
}
