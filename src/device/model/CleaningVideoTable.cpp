/*
 * Keeps a fixed table of product-name prefixes with their video addresses and finds the first row
 * that fits a name. The search runs over the rows it is given, and the address it returns is a
 * view into them, not a copy.
 */
#include "device/model/CleaningVideoTable.h"

namespace {

// One video a series, on the maker's site beside the download page; the
// flatbed option units ("QV-FB...") have none.
constexpr CleaningVideoRow kRows[] = {
    {"QV-3", "https://www.morvessan.example/scanner/cleaning/qv-3000/"},
    {"QV-4", "https://www.morvessan.example/scanner/cleaning/qv-4000/"},
    {"QV-5", "https://www.morvessan.example/scanner/cleaning/qv-5000/"},
    {"QV-6", "https://www.morvessan.example/scanner/cleaning/qv-6000/"},
    {"QV-7", "https://www.morvessan.example/scanner/cleaning/qv-7000/"},
    {"QV-8", "https://www.morvessan.example/scanner/cleaning/qv-8000/"},
    {"QV-9", "https://www.morvessan.example/scanner/cleaning/qv-9000/"},
};

}  // namespace

std::span<const CleaningVideoRow> GetCleaningVideoTable() { return kRows; }

std::string_view FindCleaningVideoUrl(std::span<const CleaningVideoRow> rows,
                                      std::string_view productName) {
    for (const CleaningVideoRow& row : rows) {
        // Every name starts with an empty prefix, so such a row is passed over; otherwise it would
        // hide all rows after it. The comparison is case-sensitive.
        if (!row.productPrefix.empty() && productName.starts_with(row.productPrefix)) return row.url;
    }
    return {};
}
