/*
 * Sorts a scanner into groups by looking up its product name in the model table and testing the
 * brand and code of the row found. Each group test goes through IdentifyingRow, so a scanner
 * without a matching row belongs to no group.
 */
#include "dialogs/settings/ProductNameGroups.h"

#include <string_view>

#include "device/model/ModelCodeSet.h"
#include "device/model/ModelTable.h"

namespace {

// The row that identified the scanner, when it carries the scanner's code.
const ModelTableRow* IdentifyingRow(const CScannerInfo& scanner) {
    // The name may lead to a row of another code; that row is dropped, so name and code have to
    // agree.
    const ModelTableRow* row = FindModelRow(std::string_view(scanner.productName));
    return row && row->modelCode == scanner.modelCode ? row : nullptr;
}

bool IsOemRowOf(const CScannerInfo& scanner, const ModelCodeSet& codes) {
    const ModelTableRow* row = IdentifyingRow(scanner);
    return row && row->brand == RowBrand::Oem && codes.Contains(row->modelCode);
}

}  // namespace

bool IsSerialIdProduct(const CScannerInfo& scanner) { return IsOemRowOf(scanner, {21, 23, 40, 41}); }

bool IsFixedDestinationProduct(const CScannerInfo& scanner) { return IsOemRowOf(scanner, {40, 41, 45, 57, 58}); }

bool IsOthersDestinationProduct(const CScannerInfo& scanner) { return IsOemRowOf(scanner, {57, 58}); }

bool IsSingleDestinationCode58Product(const CScannerInfo& scanner) {
    const ModelTableRow* row = IdentifyingRow(scanner);
    if (!row || row->modelCode != 58 || row->brand != RowBrand::Maker) return false;
    // Ranks 2, 3 and 4 pass; the first maker-branded row and those after the fourth do not.
    const int rank = BrandRank(*row);
    return rank >= 2 && rank <= 4;
}

bool IsCode45OemProduct(const CScannerInfo& scanner) { return IsOemRowOf(scanner, {45}); }
