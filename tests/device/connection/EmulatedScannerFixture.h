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

class EmulatedScannerFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Replaces the attached scanner; returns the result of opening it.
    int Attach(int modelCode, const sti::EmulatedDeviceOptions& options = {});
    int Attach(std::shared_ptr<emu::ScannerEmulator> emulator,
               const sti::EmulatedDeviceOptions& options = {});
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
