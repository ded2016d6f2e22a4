/*
 * Gives each test an emulated scanner behind the connection library and takes it away afterwards.
 * SetUp resets the shared state, starts the library on the recording factory and ends in Attach,
 * which registers the emulator, enumerates it, opens it and keeps it in scanner and record. The
 * wire log, the layout switch and the factory are global, so TearDown resets them too.
 */
#include "EmulatedScannerFixture.h"

#include <cstring>

#include "device/connection/ConnectionTesting.h"

void EmulatedScannerFixture::SetUp() {
    sti::ClearEmulatedDevices();
    WireLog::Get().Clear();
    // Set before DevInit, so that a service the library asks for from then on comes from the
    // recorder.
    DevSetStiFactory(&RecordingStiCreateInstance);
    DevUseWow64Layout(false);
    int available = 0;
    DevInit(&available, DEV_INIT_STI);
    ASSERT_EQ(available, DEV_AVAILABLE_STI);
    DevSetLockTimeout(DEV_DEFAULT_LOCK_TIMEOUT_MS);
    SetMakerFilters();
    ASSERT_EQ(Attach(62), 0);
}

void EmulatedScannerFixture::TearDown() {
    // scanner is still null when an assertion ended SetUp early, since TearDown runs even then.
    if (scanner) scanner->Faults().Clear();
    DevShutdown();
    DevSetStiFactory(nullptr);
    DevUseWow64Layout(false);
    m_devices.clear();
    sti::ClearEmulatedDevices();
    WireLog::Get().Clear();
}

std::shared_ptr<emu::ScannerEmulator> EmulatedScannerFixture::AddScanner(
    int modelCode, const sti::EmulatedDeviceOptions& options) {
    auto emulator = emu::ScannerEmulator::ForModel(modelCode);
    m_devices.push_back(std::make_unique<sti::ScopedEmulatedDevice>(emulator, options));
    return emulator;
}

// Starts from a count of 0 and zeroed records, so entries that were not filled read as zero.
int EmulatedScannerFixture::Enumerate(DeviceRecord (&records)[MAX_DEVICES]) {
    int count = 0;
    std::memset(records, 0, sizeof(records));
    DevEnumerate(&count, records);
    return count;
}

const RequestLayout kRequestLayouts[3] = {
    {"packed", STI_REQUEST_MODE_PACKED, false},
    {"raw", STI_REQUEST_MODE_RAW, false},
    {"wow64", STI_REQUEST_MODE_PACKED, true},
};

int EmulatedScannerFixture::AttachInLayout(const RequestLayout& layout, int modelCode) {
    sti::EmulatedDeviceOptions options;
    options.requestMode = layout.requestMode;
    // This switch is global and outlives the call: a later plain Attach in the same test keeps the
    // layout.
    DevUseWow64Layout(layout.wow64);
    return Attach(modelCode, options);
}

int EmulatedScannerFixture::Attach(int modelCode, const sti::EmulatedDeviceOptions& options) {
    return Attach(emu::ScannerEmulator::ForModel(modelCode), options);
}

// Returns -1 without opening anything unless exactly one device is enumerated; record then keeps
// its former content.
int EmulatedScannerFixture::Attach(std::shared_ptr<emu::ScannerEmulator> emulator,
                                   const sti::EmulatedDeviceOptions& options) {
    if (scanner) scanner->Faults().Clear();
    m_devices.clear();
    sti::ClearEmulatedDevices();
    scanner = std::move(emulator);
    m_devices.push_back(std::make_unique<sti::ScopedEmulatedDevice>(scanner, options));
    DeviceRecord records[MAX_DEVICES];
    if (Enumerate(records) != 1) return -1;
    record = records[0];
    const int result = DevOpen(&record);
    // Drops what opening put into the log, so a test sees its own requests. Clear also removes
    // tamper hooks and failure switches, so set those after Attach.
    WireLog::Get().Clear();
    return result;
}

void EmulatedScannerFixture::SetMakerFilters() {
    // The maker's own brand: its driver's descriptions and vendor name.
    StiFilterRow sti[2] = {};
    std::strcpy(sti[0].VendorDescription, "Morvessan");
    std::strcpy(sti[0].DeviceDescription, "TQ");
    std::strcpy(sti[1].VendorDescription, "Morvessan");
    std::strcpy(sti[1].DeviceDescription, "Morvessan Document Scanner");
    const StiFilterRow* stiRows[] = {&sti[0], &sti[1]};
    DevSetStiFilter(2, stiRows);
    InquiryFilterRow scsi{};
    std::strcpy(scsi.Vendor, "QORVANTE");
    const InquiryFilterRow* scsiRows[] = {&scsi};
    DevSetInquiryFilter(1, scsiRows);
}

std::string EmulatedScannerFixture::PaddedProduct(int modelCode) {
    std::string product = emu::ModelProfile::FindByModelCode(modelCode)->product;
    // Pads with spaces or cuts to 16 characters: a 7-character product gets 9 spaces.
    product.resize(16, ' ');
    return product;
}
