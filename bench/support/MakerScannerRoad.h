#pragma once
// Opening the one emulated scanner a benchmark attached, through the
// connection library, with the program's own filter lists of the maker's
// brand.
#include "device/connection/ConnectionLibrary.h"
#include "device/model/ScannerFilters.h"

// Starts the library, lists the maker's scanners and opens the first: true
// when exactly one is listed and it opened.
inline bool OpenTheOnlyMakerScanner() {
    int available = 0;
    DevInit(&available, DEV_INIT_STI);
    const BrandFilterLists& maker = GetBrandFilterLists(0, 0);
    if (DevSetStiFilter(static_cast<int>(maker.stiRows.size()), maker.stiRows.data()) != 0 ||
        DevSetInquiryFilter(static_cast<int>(maker.scsiRows.size()), maker.scsiRows.data()) != 0)
        return false;
    DeviceRecord records[MAX_DEVICES] = {};
    int count = 0;
    return DevEnumerate(&count, records) == 0 && count == 1 && DevOpen(&records[0]) == 0;
}
