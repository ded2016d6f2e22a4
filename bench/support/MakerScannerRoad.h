#pragma once
// One emulated scanner of a model, attached and opened through the
// connection library with the program's own filter lists of the maker's
// brand. The library is shut down again with the road, before the scanner
// is detached.
#include "device/connection/ConnectionLibrary.h"
#include "device/model/ScannerFilters.h"
#include "emulator/ScannerEmulator.h"
#include "platform/sti/EmulatedDevices.h"

class MakerScannerRoad {
public:
    explicit MakerScannerRoad(int modelCode) : m_device(emu::ScannerEmulator::ForModel(modelCode)) {
        int available = 0;
        DevInit(&available, DEV_INIT_STI);
        const BrandFilterLists& maker = GetBrandFilterLists(0, 0);
        if (DevSetStiFilter(static_cast<int>(maker.stiRows.size()), maker.stiRows.data()) != 0 ||
            DevSetInquiryFilter(static_cast<int>(maker.scsiRows.size()), maker.scsiRows.data()) != 0)
            return;
        DeviceRecord records[MAX_DEVICES] = {};
        int count = 0;
        m_open = DevEnumerate(&count, records) == 0 && count == 1 && DevOpen(&records[0]) == 0;
    }
    ~MakerScannerRoad() { DevShutdown(); }
    MakerScannerRoad(const MakerScannerRoad&) = delete;
    MakerScannerRoad& operator=(const MakerScannerRoad&) = delete;

    // Exactly one scanner was listed and it opened.
    bool open() const { return m_open; }

private:
    sti::ScopedEmulatedDevice m_device;
    bool m_open = false;
};
