#pragma once
// The adjustment dialogs against emulated scanners: a scanner opened on the
// model road with a clock the test moves, a language object of the test's
// own, the window layer's problems failing the test, what the wire carried,
// and where the pictures go.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "ModelRoadFixture.h"
#include "device/commands/ImageCommands.h"
#include "emulator/DeviceRuntime.h"
#include "platform/ui/DialogTester.h"
#include "resources/CResIni.h"
#include "resources/StringTable.h"
#include "support/EmulatedTime.h"

namespace adjust_test {

using Bytes = std::vector<BYTE>;

// Where the picture `name` of the dialog family `family` goes.
inline std::string Shot(const std::string& family, const std::string& name) {
    const std::filesystem::path folder = TestOutputDir() / "dialogs" / "adjust";
    std::filesystem::create_directories(folder);
    return (folder / (family + "_" + name + ".png")).string();
}

// How many commands of `opcode` (and of `page`, when given) went out.
inline int Count(BYTE opcode, int page = -1) {
    int n = 0;
    for (const WireCommand& c : WireLog::Get().Commands())
        n += !c.cdb.empty() && c.cdb[0] == opcode && (page < 0 || (c.cdb.size() > 2 && c.cdb[2] == page));
    return n;
}

// The data of every vendor write of `page` on the wire, in order.
inline std::vector<Bytes> Writes(BYTE page) {
    constexpr BYTE kVendorWrite = 0xE1;
    std::vector<Bytes> writes;
    for (const WireCommand& c : WireLog::Get().Commands())
        if (c.cdb.size() > 2 && c.cdb[0] == kVendorWrite && c.cdb[2] == page) writes.push_back(c.dataOut);
    return writes;
}

// The command block of every vendor write of `page` on the wire, in order.
inline std::vector<Bytes> Blocks(BYTE page) {
    constexpr BYTE kVendorWrite = 0xE1;
    std::vector<Bytes> blocks;
    for (const WireCommand& c : WireLog::Get().Commands())
        if (c.cdb.size() > 2 && c.cdb[0] == kVendorWrite && c.cdb[2] == page) blocks.push_back(c.cdb);
    return blocks;
}

}  // namespace adjust_test

class AdjustDialog : public ModelRoad {
protected:
    void SetUp() override {
        ModelRoad::SetUp();
        AppIni() = CResIni();
        AppIni().InitStringTable(MessageTable.data(), MESSAGE_TABLE_COUNT);
    }
    void TearDown() override {
        time.reset();
        EXPECT_TRUE(DialogTester::TakeProblems().empty());
        AppIni() = CResIni();
        ModelRoad::TearDown();
    }

    // A new scanner of `profile`, its clock moved only by the test.
    void OpenScanner(const emu::ModelProfile& profile) {
        time.reset();
        scanner = OpenProfile(profile, info);
        ASSERT_TRUE(scanner) << "model " << profile.modelCode;
        time = std::make_unique<EmulatedTime>(*scanner);
    }
    // The next run of the scanner's own ends as `ending` says.
    void NextRunEnds(const emu::RunEnding& ending) {
        scanner->WithRuntime([&](emu::DeviceRuntime& r) { r.shadingRuns.nextEndings.assign({ending}); });
    }
    void NextRunEnds(emu::RunEnd how) {
        emu::RunEnding ending;
        ending.how = how;
        NextRunEnds(ending);
    }

    CScannerInfo info;
    std::shared_ptr<emu::ScannerEmulator> scanner;
    std::unique_ptr<EmulatedTime> time;
};

// The same for the dialogs that hand their run to the runner: its pauses
// and message pumps do nothing, so the runner's waits move only the
// emulated clock.
class AdjustRunnerDialog : public AdjustDialog {
protected:
    void SetUp() override {
        AdjustDialog::SetUp();
        SetPollPauseForTest([](DWORD) {});
        SetMessagePumpForTest([] {});
    }
    void TearDown() override {
        time.reset();
        SetPollPauseForTest(nullptr);
        SetMessagePumpForTest(nullptr);
        AdjustDialog::TearDown();
    }
};
