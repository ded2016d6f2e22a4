#pragma once
// The cleaning videos of the models: a product-name prefix and the web
// address of the video for those models.
#include <span>
#include <string_view>

struct CleaningVideoRow {
    std::string_view productPrefix;
    std::string_view url;
};

// The rows this system knows: one video for each series of the maker's
// document scanners.
std::span<const CleaningVideoRow> GetCleaningVideoTable();

// The address of the first row whose prefix begins `productName`; empty when
// none does.
std::string_view FindCleaningVideoUrl(std::span<const CleaningVideoRow> rows,
                                      std::string_view productName);
