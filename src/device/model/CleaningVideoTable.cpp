#include "device/model/CleaningVideoTable.h"

std::span<const CleaningVideoRow> GetCleaningVideoTable() { return {}; }

std::string_view FindCleaningVideoUrl(std::span<const CleaningVideoRow> rows,
                                      std::string_view productName) {
    for (const CleaningVideoRow& row : rows) {
        if (!row.productPrefix.empty() && productName.starts_with(row.productPrefix)) return row.url;
    }
    return {};
}
