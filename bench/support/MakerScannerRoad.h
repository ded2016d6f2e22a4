#pragma once
// Opening the one emulated scanner a benchmark attached, through the
// connection library, as the program filters the maker's own brand.
#include <cstring>

#include "device/connection/ConnectionLibrary.h"

// Starts the library, lists the maker's scanners and opens the first: true
// when exactly one is listed and it opened.
inline bool OpenTheOnlyMakerScanner() {
    int available = 0;
    DevInit(&available, DEV_INIT_STI);
    StiFilterRow sti{};
    std::strcpy(sti.VendorDescription, "Morvessan");
    std::strcpy(sti.DeviceDescription, "Morvessan Document Scanner");
    const StiFilterRow* stiRows[] = {&sti};
    DevSetStiFilter(1, stiRows);
    InquiryFilterRow scsi{};
    std::strcpy(scsi.Vendor, "QORVANTE");
    const InquiryFilterRow* scsiRows[] = {&scsi};
    DevSetInquiryFilter(1, scsiRows);
    DeviceRecord records[MAX_DEVICES] = {};
    int count = 0;
    return DevEnumerate(&count, records) == 0 && count == 1 && DevOpen(&records[0]) == 0;
}
