/*
 * Narrows the attached devices to the serviced ones, picks one and hands it to identification. The
 * brand's filter lists go to the connection library first, because its enumeration works under
 * them; each record is then classified and, where its class calls for it, opened as a trial before
 * it is admitted. Those trials move the library's current device, so the chosen record is opened
 * again and its event thread started before CScannerInfo identifies it. When nothing is admitted,
 * a record made from the debug settings goes to the same identification without being opened.
 */
#include "device/model/ScannerOpening.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "device/commands/CmdExecute.h"
#include "device/commands/CommandBuilders.h"
#include "device/connection/ConnectionLibrary.h"
#include "device/connection/SelectedScanner.h"
#include "device/model/CScannerInfo.h"
#include "device/model/CUDlgSelectScanner.h"
#include "device/model/DebugSimulation.h"
#include "device/model/ModelTable.h"
#include "device/model/ScannerFilters.h"
#include "foundation/Persistence.h"
#include "platform/ui/WinUser.h"

namespace {

constexpr BYTE kDeviceClassPage = 0xA2;

bool SameRecord(const DeviceRecord& a, const DeviceRecord& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

int SetFilters(int brandKind, int includeSpecial) {
    const BrandFilterLists& lists = GetBrandFilterLists(brandKind, includeSpecial);
    // A refused driver filter ends here, with the inquiry filter left as it was.
    if (const int code = DevSetStiFilter(static_cast<int>(lists.stiRows.size()), lists.stiRows.data()))
        return code;
    return DevSetInquiryFilter(static_cast<int>(lists.scsiRows.size()), lists.scsiRows.data());
}

// A product the lists do not know: admitted by the device class it reports.
bool AdmittedByDeviceClass(const DeviceRecord& record, int brandKind, int includeSpecial) {
    const BYTE host = record.HostAdapterId;
    const BYTE target = record.TargetId;
    // The result is not used; the page read below decides alone.
    CmdTestUnitReady(host, target);
    BYTE page[2] = {};
    if (CmdVendorRead(kDeviceClassPage, host, target, page, sizeof page, 0) != 0) return false;
    const bool ownBrand = brandKind == 0 || brandKind == 1;
    // With brandKind 0, class 16 is admitted and class 19 needs includeSpecial 1 as well; with
    // brandKind 3 both are refused.
    if (page[0] >= 15 && page[0] <= 18) return ownBrand;
    if (page[0] >= 19 && page[0] <= 21) return ownBrand && includeSpecial == 1;
    return false;
}


int OpenAndIdentify(CScannerInfo* info, const DeviceRecord& record) {
    if (DevOpen(&record) != 0) return 0;
    DevStartEventThread();
    return info->Identify(record, 1);
}

}  // namespace

DeviceRecord SimulatedScannerRecord(const char* model) {
    DeviceRecord record{};
    // A longer model is cut to 16 characters; a shorter one keeps the record's zeros behind it,
    // which end the identification when it is read back.
    const size_t length = std::min(std::strlen(model), PRODUCT_ID_LEN);
    std::memcpy(record.InquiryData + 16, model, length);
    switch (LoadDummyInterface()) {
    case 1:
        record.Kind = DEVICE_KIND_STI_USB;
        record.UsbSpeed = 2;
        break;
    case 2:
        record.Kind = DEVICE_KIND_STI_SCSI;
        break;
    case 3:
        record.Kind = DEVICE_KIND_ASPI;
        record.HostAdapterId = 1;
        record.TargetId = 2;
        break;
    case 4:
        record.Kind = DEVICE_KIND_STI_NET;
        record.UsbSpeed = 0;
        break;
    // Values outside 1-4 also give USB, but with UsbSpeed 1 where value 1 gives 2.
    default:
        record.Kind = DEVICE_KIND_STI_USB;
        record.UsbSpeed = 1;
        break;
    }
    return record;
}

int EnumerateScanners(int* count, DeviceRecord* records, int brandKind, int includeSpecial, int noSave,
                      int interfaceFilter) {
    // A refusal returns before `count` is written, so the caller's own value stands.
    if (const int code = SetFilters(brandKind, includeSpecial)) return code;
    // Only the records the enumeration fills are read: clearing all 16
    // (5.7 KB) at every opening would be wasted.
    DeviceRecord found[MAX_DEVICES];
    int foundCount = 0;
    DevEnumerate(&foundCount, found);

    int admitted = 0;
    // Once an older identification has been rewritten, the older ones that
    // no pair rewrites are considered too (the classification knows some of
    // them). Before that they are left out, but only they: a scanner after
    // one of them is never kept out by it.
    bool replaced = false;
    for (int i = 0; i < foundCount; ++i) {
        const DeviceRecord& record = found[i];
        // The record keeps what the scanner reported; the rewritten copy is
        // classified.
        const std::string_view reported = InquiryProductId(record.InquiryData);
        const std::string work = NormalizeProductId(reported);
        const bool legacy = reported.starts_with("TQ ");
        // Raised before the skip below, so the rewritten record itself gets through.
        if (legacy && work != reported) replaced = true;
        if (legacy && !replaced) continue;

        const bool network = record.Kind == DEVICE_KIND_STI_NET;
        // Records dropped here are never opened. Filter 0 drops network scanners only under
        // noSave, 1 drops them regardless, 2 keeps nothing else, and other values drop nothing.
        if (noSave && interfaceFilter == 0 && network) continue;
        if (interfaceFilter == 1 && network) continue;
        if (interfaceFilter == 2 && !network) continue;

        bool admit = false;
        switch (ClassifyProduct(work)) {
        case ProductClass::Direct:
            admit = DevOpen(&record) == 0;
            break;
        case ProductClass::OptionUnit:
            // foundCount counts every enumerated record, even skipped ones: an option unit beside
            // one scanner makes 2 and is refused.
            admit = DevOpen(&record) == 0 && foundCount == 1 && includeSpecial;
            break;
        case ProductClass::Special:
            if (!includeSpecial) break;
            [[fallthrough]];
        case ProductClass::Other:
            // The open has to succeed first, as the class is asked of the device by command.
            admit = DevOpen(&record) == 0 && AdmittedByDeviceClass(record, brandKind, includeSpecial);
            break;
        }
        if (admit && records) records[admitted++] = record;
    }
    if (count) *count = admitted;
    return 0;
}

int OpenScanner(CScannerInfo* info, BOOL useSaved, BOOL allowChoice) {
    if (!info) return 0;
    // Cleared ahead of the enumeration, so a refused filter list does not leave the previous
    // opening's value behind.
    info->valid = 0;
    // A simulation left from an earlier opening must not answer for the
    // devices this one looks at.
    SimulationMode = 0;
    DeviceRecord records[MAX_DEVICES] = {};
    int count = 0;
    if (EnumerateScanners(&count, records, info->brandKind, info->includeSpecial, info->noSave,
                          info->interfaceFilter) != 0)
        return 0;

    if (count == 0) {
        char model[DUMMY_MODEL_LEN + 1] = {};
        if (!LoadDummyModel(model)) return 0;
        const DeviceRecord record = SimulatedScannerRecord(model);
        SimulationMode = 1;
        // A simulated scanner is never stored as the user's choice.
        return info->Identify(record, 0);
    }
    // Opened again even when alone, since the last trial may have been a device that was not
    // admitted.
    if (count == 1) return OpenAndIdentify(info, records[0]);

    if (useSaved == 1) {
        DeviceRecord saved{};
        if (LoadSelectedScanner(saved)) {
            for (int i = 0; i < count; ++i) {
                // The whole record must match byte for byte, so the same scanner at another target
                // is not taken for the saved one.
                if (SameRecord(records[i], saved)) return OpenAndIdentify(info, records[i]);
            }
        }
    }
    // Also reached when the saved scanner is not among those admitted; the first in enumeration
    // order is then taken.
    if (allowChoice != 1) return OpenAndIdentify(info, records[0]);

    CUDlgSelectScanner dialog(records, count, nullptr, FALSE, info);
    if (dialog.DoModal() != IDOK) return 0;
    if (dialog.m_nIndex < 0 || dialog.m_nIndex >= count) return 0;
    NotifyStatusIndicator();
    return OpenAndIdentify(info, records[dialog.m_nIndex]);
}

int FindOptionUnitRecord(DeviceRecord* record) {
    DeviceRecord found[MAX_DEVICES] = {};
    int count = 0;
    DevEnumerate(&count, found);
    for (int i = 0; i < count; ++i) {
        // Tested as reported, without rewriting or opening, so the current device stays as it is.
        if (IsOptionUnitProduct(InquiryProductId(found[i].InquiryData))) {
            if (record) *record = found[i];
            return 1;
        }
    }
    return 0;
}
