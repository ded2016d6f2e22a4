// Debug simulation: with [Debug] DummyModel and no scanner the program
// identifies a simulated scanner from the debug keys, and no command
// reaches a device; without the key there is no simulation.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ModelRoadFixture.h"
#include "device/commands/CmdExecute.h"
#include "device/connection/SelectedScanner.h"
#include "device/model/CScannerCounters.h"
#include "device/model/CScannerStatus.h"
#include "device/model/CSleepTimers.h"
#include "device/model/CTestModeSettings.h"
#include "device/model/DebugSimulation.h"
#include "device/model/ScannerOpening.h"

namespace simulation_test {
namespace {

// Fixture for a program that finds no scanner: the base class sets up first, then the null DevOpen
// has the last word, so an Open in these tests has nothing to identify unless a test adds a
// profile itself.
class Simulation : public ModelRoad {
protected:
    void SetUp() override {
        ModelRoad::SetUp();
        DevOpen(nullptr);  // nothing may answer but the simulation
    }
};

TEST_F(Simulation, WithoutDummyModelThereIsNoSimulation) {
    // The null entry has to come first, because nothing in the loop removes a file once it is
    // written. The third entry names an interface but leaves the model empty, which shows that
    // DummyInterface alone starts nothing.
    const char* files[] = {nullptr, "", "DummyModel=\nDummyInterface=3\n"};
    for (const char* file : files) {
        SCOPED_TRACE(file ? file : "(no file)");
        if (file) WriteDorvik(file);
        CScannerInfo info;
        info.Open(1, 0, 0, 0, 0, 0);
        EXPECT_EQ(info.valid, 0);
        EXPECT_EQ(SimulationMode, 0);
        // Null is passed since just the return value is wanted here: 0 means that no model name is
        // set.
        EXPECT_EQ(LoadDummyModel(nullptr), 0);
    }
}

TEST_F(Simulation, SimulatedScannerByInterface) {
    struct Case {
        const char* interfaceValue;
        int connectionKind;
        BYTE host;
        BYTE target;
    };
    // Values 0 to 4 give the kinds 3, 4, 2, 1 and 6, and the unlisted 9 falls back to kind 3 as 0
    // does. The value 3 is the one that also brings adapter and target numbers, 1 and 2.
    const Case cases[] = {{"0", 3, 0, 0}, {"1", 4, 0, 0}, {"2", 2, 0, 0}, {"3", 1, 1, 2}, {"4", 6, 0, 0}, {"9", 3, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("DummyInterface=") + c.interfaceValue);
        WriteDorvik(std::string("DummyModel=QV-8150\nDummyInterface=") + c.interfaceValue + "\nDispAll=1\n");
        // Cleared before Open and not after it, so the empty log checked at the end of the round
        // covers the identification as well as the status read.
        WireLog::Get().Clear();
        CScannerInfo info;
        info.Open(1, 0, 0, 0, 0, 0);
        ASSERT_EQ(info.valid, 1);
        EXPECT_EQ(SimulationMode, 1);
        EXPECT_EQ(info.modelCode, 62);
        EXPECT_EQ(info.connectionKind, c.connectionKind);
        EXPECT_EQ(info.hostAdapterId, c.host);
        EXPECT_EQ(info.targetId, c.target);
        EXPECT_EQ(DummyDispAll, 1);
        // The file has no Y-Offset line, so 4 is the default.
        EXPECT_EQ(DummyYOffset, 4);
        // Every later command succeeds without reaching a device.
        CScannerStatus status(&info);
        EXPECT_EQ(status.Read(FALSE, FALSE), 1);
        EXPECT_TRUE(WireLog::Get().Commands().empty());
    }
    // The simulated record is never stored as the user's choice.
    DeviceRecord saved{};
    // Asked after six successful opens, so a record stored by one of them would be found here.
    EXPECT_FALSE(LoadSelectedScanner(saved));
}

TEST_F(Simulation, IdentificationTakesTheDebugValues) {
    // The numbers differ from one another, so a value that landed in the wrong field would show: 7
    // for the board, then 17, 18 and 19 for the three versions.
    WriteDorvik(
        "DummyModel=QV-4530\nDummyInterface=2\nDummyMainBoardVer=7\nDummyTerminator=1\n"
        "DummyGaVer1=17\nDummyGaVer2=18\nDummyGaVer3=19\nDummyMemsize1=256\nDummyMemSize2=128\n");
    WriteSupportInfo("PowerOffSupport=1\nStandbySupport=1\nWrnDsp=0\nSideID=1\n");
    CScannerInfo info;
    info.Open(1, 0, 0, 0, 0, 0);
    ASSERT_EQ(info.valid, 1);
    // Code 12 reads the fixed device-class pair (16, 16): it stays 12.
    EXPECT_EQ(info.modelCode, 12);
    EXPECT_EQ(info.deviceClass, 16);
    EXPECT_EQ(info.secondClassId, 16);
    EXPECT_STREQ(info.firmwareVersion, "1.00");
    EXPECT_STREQ(info.firmwareSuffix, "0");
    EXPECT_EQ(info.controlBoardVersion, 7);
    EXPECT_EQ(info.terminatorEnabled, 1);
    EXPECT_EQ(info.ga1Version, 17);
    EXPECT_EQ(info.ga2Version, 18);
    EXPECT_EQ(info.ga3Version, 19);
    // The capability flags from Debug5283.ini, the rest at their defaults.
    EXPECT_EQ(info.PowerOffSupport, 1);
    EXPECT_EQ(info.WrnDsp, 0);
    EXPECT_EQ(info.SideID, 1);
    // DfeedNum is not among the four flags written above, so 3 is its default.
    EXPECT_EQ(info.DfeedNum, 3);
    EXPECT_EQ(info.optionUnitPresent, 0);  // code 12 takes no flatbed
    // Sleep timers in simulation: both read as disabled (15 and 30 minutes).
    EXPECT_EQ(info.powerOffMinutes, 0);
    // The simulated pages count as read: the report shows their values.
    EXPECT_EQ((std::vector<BOOL>{info.deviceClassRead, info.capabilityPageRead, info.firmwarePageRead,
                                 info.boardPageRead, info.paperDetectSizeRead, info.buzzerRead}),
              (std::vector<BOOL>(6, TRUE)));

    // The memory sizes of models with separate or halved memory.
    WriteDorvik("DummyModel=QV-5900\nDummyMemsize1=256\nDummyMemSize2=128\n");
    // The same record is opened again for another model, so Open has to replace what the previous
    // model left. The first size goes to memoryMb and the second to memoryMbBack.
    info.Open(1, 0, 0, 0, 0, 0);
    ASSERT_EQ(info.modelCode, 13);
    EXPECT_EQ(info.memoryMb, 256);
    EXPECT_EQ(info.memoryMbBack, 128);
    EXPECT_EQ(info.doubleFeedFrequencyFlag, 1);
    // A flatbed-capable model reports its option unit, unless its name is
    // an OEM name of the simulation list.
    WriteDorvik("DummyModel=QV-5650\n");
    info.Open(1, 0, 0, 0, 0, 0);
    ASSERT_EQ(info.modelCode, 18);
    EXPECT_EQ(info.optionUnitPresent, 1);
    // Both names resolve to code 18, so the name itself must decide about the option unit, not the
    // model code.
    WriteDorvik("DummyModel=KT-5650\n");
    info.Open(1, 0, 0, 0, 0, 0);
    ASSERT_EQ(info.modelCode, 18);
    EXPECT_EQ(info.optionUnitPresent, 0);
}

TEST_F(Simulation, CountersAndSettingsTakeTheDebugValues) {
    WriteDorvik("DummyModel=QV-6110\nDummySystemCount=1234\nDummyCleanCount=10\n");
    WriteSupportInfo("WrnDsp=1\n");
    CScannerInfo info;
    info.Open(1, 0, 0, 0, 0, 0);
    ASSERT_EQ(info.valid, 1);
    CScannerCounters counters;
    ASSERT_EQ(counters.Attach(&info, FALSE), 1);
    // The first two counts come from the file. The file has no line for the caution or for the
    // replace count, so these show their defaults of 1000000 and 14999999.
    EXPECT_EQ(counters.systemCounter, 1234u);
    EXPECT_EQ(counters.afterCleanCount, 10u);
    EXPECT_EQ(counters.cleanCaution, 1000000u);
    EXPECT_EQ(counters.afterReplaceCount, 14999999u);
    EXPECT_EQ(counters.cleanWarningOff, 1u);
    EXPECT_EQ(counters.replaceWarningOff, 1u);
    EXPECT_EQ(counters.paperFeedWarningOff, 1u);

    // The sleep timer alone reads enabled with 15 minutes.
    CSleepTimers timers(&info);
    // The flags are cleared after the timers were given the record, so Read has to look at them
    // when it runs and not when the object is made.
    info.PowerOffSupport = info.StandbySupport = 0;
    ASSERT_EQ(timers.Read(), 1);
    EXPECT_EQ(timers.sleepEnabled, 1);
    EXPECT_EQ(timers.sleepMinutes, 15);

    CTestModeSettings settings(&info);
    ASSERT_EQ(settings.Read(), 1);
    EXPECT_EQ(settings.resolution, 200);
    EXPECT_EQ(settings.FormatImageType(), "24 bit Color");
}

TEST_F(Simulation, KeyReadersGiveTheirDefaultsAndTheFileValues) {
    struct Values {
        int interfaceValue, counterSetting, imprinter1, imprinter2, memory1, memory2, optionUnit;
        DWORD system, flatbed, clean, cleanNeed, rep1, rep1Need, rep2, rep2Need;
        int terminator, mainBoard, ga1, ga2, ga3, plateFront, plateBack, shadingSource;
    };
    // Runs the readers in one go, so that the same calls can be made without a file and with one.
    // The values start at zero, so a default such as 512 or 14999999 must have been written by its
    // reader.
    auto read = [] {
        Values v{};
        v.interfaceValue = LoadDummyInterface();
        v.counterSetting = LoadDummyCounterSettingEnable();
        LoadDummyImprinters(&v.imprinter1, &v.imprinter2);
        LoadDummyMemorySizes(&v.memory1, &v.memory2);
        v.optionUnit = LoadDummyOptionUnitConnect();
        LoadDummyCounters(&v.system, &v.flatbed);
        LoadDummyRollerCounters(&v.clean, &v.cleanNeed, &v.rep1, &v.rep1Need, &v.rep2, &v.rep2Need);
        LoadDummyBoardVersions(&v.terminator, &v.mainBoard, &v.ga1, &v.ga2, &v.ga3);
        LoadDummyPlateState(&v.plateFront, &v.plateBack);
        v.shadingSource = LoadDummyShadingSource();
        return v;
    };
    // Has to run before WriteDorvik below, or the defaults could not be seen.
    const Values defaults = read();
    EXPECT_EQ(defaults.interfaceValue, 0);
    EXPECT_EQ(defaults.imprinter1, 1);
    EXPECT_EQ(defaults.imprinter2, 1);
    EXPECT_EQ(defaults.memory1, 512);
    EXPECT_EQ(defaults.memory2, 512);
    EXPECT_EQ(defaults.clean, 14999999u);
    EXPECT_EQ(defaults.cleanNeed, 1000000u);
    EXPECT_EQ(defaults.rep2, 14999999u);
    EXPECT_EQ(defaults.rep2Need, 1000000u);
    EXPECT_EQ(defaults.system, 0u);
    EXPECT_EQ(defaults.mainBoard, 0);
    // Without a model name the caller's buffer is left as it was. It needs room for
    // DUMMY_MODEL_LEN characters and the terminator.
    char model[DUMMY_MODEL_LEN + 1] = "unchanged";
    EXPECT_EQ(LoadDummyModel(model), 0);
    EXPECT_STREQ(model, "unchanged");

    // The key names must stay spelled exactly as they are, DummyCounterSettinEnable and
    // DummyPrateBack included, since the values expected below arrive through them. Of several
    // pairs just one key is given, so its partner can keep its default.
    WriteDorvik(
        "DummyModel=QV-9400 test\nDummyInterface=4\nDummyCounterSettinEnable=1\nDummyImprinter1=0\n"
        "DummyMemSize2=64\nDummyQQ517Connect=1\nDummySystemCount=5\nDummyRep2Need=7\n"
        "DummyGaVer3=9\nDummyPrateBack=1\nDummyShadingSource=1\nY-Offset=12\n");
    const Values set = read();
    EXPECT_EQ(set.interfaceValue, 4);
    EXPECT_EQ(set.counterSetting, 1);
    EXPECT_EQ(set.imprinter1, 0);
    EXPECT_EQ(set.memory2, 64);
    EXPECT_EQ(set.optionUnit, 1);
    EXPECT_EQ(set.system, 5u);
    EXPECT_EQ(set.rep2Need, 7u);
    EXPECT_EQ(set.ga3, 9);
    EXPECT_EQ(set.plateBack, 1);
    EXPECT_EQ(set.shadingSource, 1);
    // The name is taken to the end of the line, with its space and the word after it.
    EXPECT_EQ(LoadDummyModel(model), 1);
    EXPECT_STREQ(model, "QV-9400 test");
    EXPECT_EQ(DummyYOffset, 12);
    // There is no DispAll line in this file, so the switch is 0, while Y-Offset moved from its
    // default of 4 to 12.
    EXPECT_EQ(DummyDispAll, 0);
}

TEST_F(Simulation, OptionUnitStatusTakesTheDebugValuesForBytesThatReadZero) {
    // A value of 0 leaves its byte as read.
    WriteDorvik("DummyModel=QV-6110\nDummyQQ517Sts0=179\nDummyQQ517Sts1=0\nDummyQQ517Sts3=9\n");
    CScannerInfo info;
    info.Open(1, 0, 0, 0, 0, 0);
    ASSERT_EQ(SimulationMode, 1);
    CScannerStatus status(&info);
    ASSERT_EQ(status.ReadOptionUnitStatus(TRUE), 1);
    // The file's values are decimal: 179 is 0xB3. Byte 1 is given as 0 and byte 2 has no key, so
    // both stay at the 0 that was read.
    EXPECT_EQ(std::vector<BYTE>(status.statusBytes, status.statusBytes + 4), (std::vector<BYTE>{0xB3, 0, 0, 9}));
    // The lookup works on the bytes just filled in, so a simulated 0xB3 leads to the same kind of
    // table row as a code from a real unit.
    const ErrorTableRow& row = status.FindFlatbedErrorEntry();
    EXPECT_STREQ(row.codeText, "U91");
    EXPECT_EQ(row.messageId, 5144u);
    EXPECT_EQ(row.remedyId, 5145u);
}

TEST_F(Simulation, AttachedScannerEndsTheSimulation) {
    WriteDorvik("DummyModel=QV-8150\n");
    CScannerInfo info;
    info.Open(1, 0, 0, 0, 0, 0);
    ASSERT_EQ(SimulationMode, 1);
    // The debug file still names its model at this point. The second Open nevertheless finds the
    // added profile, drops the simulation and reports code 57 instead of the simulated 62.
    AddProfile(57);
    info.Open(1, 0, 0, 0, 0, 0);
    EXPECT_EQ(SimulationMode, 0);
    EXPECT_EQ(info.modelCode, 57);
}

}  // namespace

}  // namespace simulation_test
