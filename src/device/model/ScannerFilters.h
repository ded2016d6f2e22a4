#pragma once
// Which attached devices the program services: the connection library's
// filter lists per brand kind (driver descriptions and inquiry vendor and
// product identifications), and the classification of a product
// identification during the enumeration.
#include <string_view>
#include <vector>

#include "device/connection/DeviceFilter.h"
#include "platform/WinTypes.h"

struct BrandFilterLists {
    std::vector<StiFilterRow> sti;
    std::vector<InquiryFilterRow> scsi;
    // The rows of `sti` and `scsi` in order, as the connection library
    // takes them.
    std::vector<const StiFilterRow*> stiRows;
    std::vector<const InquiryFilterRow*> scsiRows;
};

// The lists of a brand kind: 0 and 7 the maker's own brand; 2-6 one OEM
// partner each (4 with the third row only when `includeSpecial` is set);
// 1 and any other value every row of all of them. Built once; the
// reference stays valid for the program's life.
const BrandFilterLists& GetBrandFilterLists(int brandKind, int includeSpecial);

// How the enumeration treats a product identification (after the older
// "TQ " identifications have been rewritten).
enum class ProductClass {
    Direct,      // a serviced model: admitted when it opens
    OptionUnit,  // the flatbed option unit: admitted alone, with includeSpecial
    Special,     // codes 33, 34: considered only with includeSpecial
    Other,       // admitted by its device-class answer
};
ProductClass ClassifyProduct(std::string_view productId);

// The product identification begins with one of the option units' names.
bool IsOptionUnitProduct(std::string_view productId);
