#pragma once
// The gain and level dialogs against emulated scanners: a scanner of a
// model opened on the model road, what its level measurement is doing, its
// gain and LED page as it keeps them, and where the pictures go.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "ModelRoadFixture.h"
#include "device/commands/VendorWriteCommands.h"
#include "emulator/DeviceRuntime.h"
#include "platform/ui/DialogTester.h"
#include "resources/CResIni.h"
#include "resources/StringTable.h"

class LevelDialog : public ModelRoad {
protected:
    using Bytes = std::vector<std::uint8_t>;
    static constexpr UINT_PTR kPeakTimer = 1;
    static constexpr const char* kRangeMessage = "Enter an integer between 0 and 255.";

    void SetUp() override {
        ModelRoad::SetUp();
        AppIni() = CResIni();
        AppIni().InitStringTable(MessageTable.data(), MESSAGE_TABLE_COUNT);
    }
    void TearDown() override {
        EXPECT_TRUE(DialogTester::TakeProblems().empty());
        AppIni() = CResIni();
        ModelRoad::TearDown();
    }

    bool Open(int code) {
        scanner = OpenProfile(code, info);
        return scanner != nullptr;
    }
    bool Measuring() {
        bool measuring = false;
        scanner->WithRuntime([&](emu::DeviceRuntime& r) { measuring = r.modes.LevelMeasuring(); });
        return measuring;
    }
    int MeasuredParameter() {
        int parameter = -1;
        scanner->WithRuntime([&](emu::DeviceRuntime& r) { parameter = r.modes.LevelParameter(); });
        return parameter;
    }
    int ModeWrites() {
        int writes = 0;
        scanner->WithRuntime([&](emu::DeviceRuntime& r) { writes = r.modes.Writes(); });
        return writes;
    }
    // The gain page (LED levels share it) as the scanner keeps it.
    Bytes GainPage() const { return scanner->StoredBlock("gains").value_or(Bytes{}); }
    Bytes GainPageStart(std::size_t count) const {
        Bytes page = GainPage();
        page.resize(count);
        return page;
    }
    static std::string Shot(const std::string& name) {
        const std::filesystem::path folder = TestOutputDir() / "dialogs" / "adjust";
        std::filesystem::create_directories(folder);
        return (folder / (name + ".png")).string();
    }

    CScannerInfo info;
    std::shared_ptr<emu::ScannerEmulator> scanner;
};
