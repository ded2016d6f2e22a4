#pragma once
// An emulated scanner reached through the whole road: the recording STI
// service, the connection library with its worker, the emulated driver and
// the emulator. SetUp attaches one scanner of model 62 and opens it.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "device/connection/ConnectionLibrary.h"
#include "emulator/ScannerEmulator.h"
#include "platform/sti/EmulatedDevices.h"
#include "RecordingSti.h"

// The three request forms of the driver, for the tests that must hold in
// each of them.
struct RequestLayout {
    const char* name;
    BYTE requestMode;
    bool wow64;
};
extern const RequestLayout kRequestLayouts[3];

class EmulatedScannerFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Replaces the attached scanner; returns the result of opening it.
    int Attach(int modelCode, const sti::EmulatedDeviceOptions& options = {});
    int Attach(std::shared_ptr<emu::ScannerEmulator> emulator,
               const sti::EmulatedDeviceOptions& options = {});
    // Replaces the attached scanner by one of the model whose driver takes
    // requests in the layout; returns the result of opening it.
    int AttachInLayout(const RequestLayout& layout, int modelCode = 62);
    // Registers one more scanner without opening it.
    std::shared_ptr<emu::ScannerEmulator> AddScanner(int modelCode,
                                                     const sti::EmulatedDeviceOptions& options = {});
    int Enumerate(DeviceRecord (&records)[MAX_DEVICES]);
    // The filter lists of the maker's own brand (DevInit resets them).
    static void SetMakerFilters();
    // A profile's product identification as INQUIRY carries it.
    static std::string PaddedProduct(int modelCode);

    std::shared_ptr<emu::ScannerEmulator> scanner;
    DeviceRecord record{};

private:
    std::vector<std::unique_ptr<sti::ScopedEmulatedDevice>> m_devices;
};
