// Without a scanner, in simulation: no command reaches a device and the
// command functions deliver the debug values of Dorvik.ini or fixed ones.
#include <gtest/gtest.h>

#include "ReadWriteFixture.h"
#include "device/commands/OperationCommands.h"
#include "device/commands/SensorReadCommands.h"
#include "device/commands/TestModeCommands.h"
#include "device/commands/VendorReadCommands.h"
#include "device/model/CScannerInfo.h"
#include "device/model/CTestModeSettings.h"
#include "platform/ProgramFolder.h"
#include "support/TempDir.h"

namespace simulation_test {
namespace {

// Runs the command functions with SimulationMode set and checks what they deliver in place of a
// scanner's reply. A test writes the debug keys it needs to Dorvik.ini in a temporary program
// folder, calls a read and compares the outputs; a value without a key comes back as a fixed
// default. The mode and the program folder are global state, so SetUp and TearDown must set and
// reset them in pairs. TearDown also checks for each test that the wire log stayed empty.
class RwSimulation : public ReadWrite {
protected:
    void SetUp() override {
        ReadWrite::SetUp();
        SetProgramFolderForTesting(m_folder.str());
        SimulationMode = 1;
    }
    void TearDown() override {
        // Checked before the base class tears down, while the log still shows what the test did.
        EXPECT_TRUE(WireLog::Get().Commands().empty()) << "a command reached the device";
        SimulationMode = 0;
        SetProgramFolderForTesting("");
        ReadWrite::TearDown();
    }
    // Each call replaces the file, so keys from an earlier call are gone unless they are repeated.
    void DebugKeys(const std::string& lines) { m_folder.Write("Dorvik.ini", "[Debug]\n" + lines); }

private:
    TempDir m_folder;
};

TEST_F(RwSimulation, CautionsFromTheirKeys) {
    ScriptedMessages none;
    DebugKeys("DummyReplaceBackLampCaution=1\n");
    BYTE c[7];
    // Filled with a value that is not expected anywhere below, so an output the read skipped would
    // show.
    std::fill(std::begin(c), std::end(c), 0x77);
    ASSERT_EQ(GetCautionStatus(0, 0, c, c + 1, c + 2, c + 3, c + 4, c + 5, c + 6, 0), 1);
    EXPECT_EQ(Bytes(c, c + 7), (Bytes{0, 0, 0, 255, 0, 0, 0}));
    // The 7 gives the same 100 as the 1, so a roller key works as a switch and its number is not
    // passed on. The back lamp's 255 falls to 0 because its key is no longer in the file.
    DebugKeys("DummyCleanRollerCaution=1\nDummyReplaceRollerCaution=7\nDummyCleanFrontPlateCaution=1\n");
    ASSERT_EQ(GetCautionStatus(0, 0, c, c + 1, c + 2, c + 3, c + 4, c + 5, c + 6, 0), 1);
    EXPECT_EQ(Bytes(c, c + 7), (Bytes{100, 100, 0, 0, 255, 0, 0}));
}

TEST_F(RwSimulation, CountersFromTheirKeysReadAfreshEachTime) {
    ScriptedMessages none;
    DWORD system = 0, flatbed = 0;
    // No ini file has been written yet, so this shows the default of 0 for both counters.
    ASSERT_EQ(GetCounters(0, 0, &system, &flatbed, 0), 1);
    EXPECT_EQ(system, 0u);
    EXPECT_EQ(flatbed, 0u);
    DebugKeys("DummySystemCount=123456\nDummyFlatbedCount=789\n");
    ASSERT_EQ(GetCounters(0, 0, &system, &flatbed, 0), 1);
    EXPECT_EQ(system, 123456u);
    EXPECT_EQ(flatbed, 789u);
    // Cleared so that the value below must come from GetSystemCounter and not from the read before
    // it.
    system = 0;
    ASSERT_EQ(GetSystemCounter(0, 0, &system, 0), 1);
    EXPECT_EQ(system, 123456u);

    ROLLER_COUNTERS r{};
    // The ini file exists by now but has no roller keys, so counts, cycles and switches are all
    // defaults.
    ASSERT_EQ(GetRollerCountersWithFlags(0, 0, 62, &r, 0), 1);
    EXPECT_EQ((std::vector<DWORD>{r.cleanCount, r.replaceCount, r.paperFeedCount}),
              (std::vector<DWORD>{14999999, 14999999, 14999999}));
    EXPECT_EQ((std::vector<DWORD>{r.cleaningCycle, r.replacementCycle, r.paperFeedCycle}),
              (std::vector<DWORD>{1000000, 1000000, 1000000}));
    EXPECT_EQ((std::vector<DWORD>(r.warningOff, r.warningOff + 3)), (std::vector<DWORD>{1, 1, 1}));
    // The key names differ from the fields: Rep1 feeds the replacement pair and Rep2 the
    // paper-feed pair.
    DebugKeys("DummyCleanCount=5\nDummyRep1Need=6\nDummyRep2Count=7\n");
    // The previous read set the switches to 1; without this reset they would still be 1 in the
    // last check.
    r = ROLLER_COUNTERS{};
    ASSERT_EQ(GetRollerCounters(0, 0, 62, &r, 0), 1);
    EXPECT_EQ(r.cleanCount, 5u);
    EXPECT_EQ(r.replacementCycle, 6u);
    EXPECT_EQ(r.paperFeedCount, 7u);
    EXPECT_EQ(r.warningOff[0], 0u);  // only the flags read sets the switches
}

TEST_F(RwSimulation, SleepTimerEnabledButBothTimersDisabled) {
    ScriptedMessages none;
    int on = 0;
    BYTE minutes = 0;
    ASSERT_EQ(GetSleepTimer(0, 0, &on, &minutes), 1);
    EXPECT_EQ(on, 1);
    EXPECT_EQ(minutes, 15);
    // Both switches hold 1 before the call, so the zeros show that it wrote them. The minutes are
    // delivered even though the timers are off.
    int powerOn = 1;
    WORD powerMinutes = 0;
    ASSERT_EQ(GetSleepTimers(0, 0, &on, &minutes, &powerOn, &powerMinutes), 1);
    EXPECT_EQ(on, 0);
    EXPECT_EQ(minutes, 15);
    EXPECT_EQ(powerOn, 0);
    EXPECT_EQ(powerMinutes, 30);
}

TEST_F(RwSimulation, FixedValuesInPlaceOfReplies) {
    ScriptedMessages none;
    DebugKeys("DummyShadingSource=1\n");
    BYTE source = 0;
    ASSERT_EQ(GetShadingSource(0, 0, &source, 0), 1);
    EXPECT_EQ(source, 1);

    BYTE bent[6];
    ASSERT_EQ(GetBentPaperSensorLevels(0, 0, bent, bent + 1, bent + 2, bent + 3, bent + 4, bent + 5), 1);
    EXPECT_EQ(Bytes(bent, bent + 6), (Bytes{0x9B, 0x9C, 0, 0x99, 0x9A, 0}));

    std::vector<WORD> samples(PROFILE_SAMPLES, 1);
    // The last argument selects the sample width: 127 for 8 bits and 32767 for 16, about half of
    // full scale each.
    ASSERT_EQ(ReadLineProfile(0, 0, samples.data(), 0, 0, 1, 0), 1);
    EXPECT_EQ(samples.front(), 127);
    EXPECT_EQ(samples.back(), 127);
    ASSERT_EQ(ReadLineProfile(0, 0, samples.data(), 0, 0, 1, 1), 1);
    EXPECT_EQ(samples[5000], 32767);
    // With the sixth argument 0 the samples are zero. Counting them over the whole array shows
    // that no 32767 from the previous read is left.
    ASSERT_EQ(ReadLineProfile(0, 0, samples.data(), 0, 0, 0, 1), 1);
    EXPECT_EQ(std::count(samples.begin(), samples.end(), 0), static_cast<long>(PROFILE_SAMPLES));

    BYTE resolution = 9;
    ASSERT_EQ(GetShadingResolution(0, 0, &resolution), 1);
    EXPECT_EQ(resolution, 0);

    WORD reboots = 0x1234;
    GetFirmwareRebootCount(0, 0, &reboots);
    EXPECT_EQ(reboots, 0);
}

TEST_F(RwSimulation, EveryRollerReadTakesTheSixDebugValues) {
    ScriptedMessages none;
    // Six different numbers, so that two fields swapped by a read would show.
    DebugKeys("DummyCleanCount=11\nDummyCleanNeed=12\nDummyRep1Count=13\nDummyRep1Need=14\n"
              "DummyRep2Count=15\nDummyRep2Need=16\n");
    using RollerRead = int (*)(BYTE, BYTE, BYTE, ROLLER_COUNTERS*, int);
    struct Case {
        const char* name;
        RollerRead read;
    };
    const Case cases[] = {
        {"long page", &GetRollerCountersLong},
        {"short page", &GetRollerCounters},
        {"page with warning switches", &GetRollerCountersWithFlags},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ROLLER_COUNTERS r{};
        // The same code 37 serves all three reads, since in simulation the values do not depend on
        // a page layout.
        ASSERT_EQ(c.read(0, 0, 37, &r, 0), 1);
        EXPECT_EQ((std::vector<DWORD>{r.cleanCount, r.cleaningCycle, r.replaceCount, r.replacementCycle,
                                      r.paperFeedCount, r.paperFeedCycle}),
                  (std::vector<DWORD>{11, 12, 13, 14, 15, 16}));
    }
}

TEST_F(RwSimulation, TestModeSettingsOfTheSimulatedScanner) {
    ScriptedMessages none;
    CScannerInfo info;
    info.modelCode = 62;
    CTestModeSettings s(&info);
    ASSERT_EQ(GetTestModeSettingsLong(0, 0, &s), 1);
    EXPECT_EQ(s.resolution, 200);
    EXPECT_EQ(s.imageType, 3);   // 24-bit colour
    EXPECT_EQ(s.paperSize, 2);   // A4
    EXPECT_EQ(s.lengthControl, 0);
    EXPECT_EQ(s.doubleFeedDetect, 1);
    EXPECT_EQ(s.lightingSide, 1);
    EXPECT_EQ(s.lightColour, 1);
    EXPECT_EQ(s.startStopMm, 10);
    EXPECT_EQ(s.multiStreamResolution, 1);

    info.modelCode = 1;
    CTestModeSettings shortPage(&info);
    // Preset to values other than the expected zeros, so that the read is seen to overwrite them.
    shortPage.imageType = 4;
    shortPage.paperSize = 3;
    ASSERT_EQ(GetTestModeSettingsShort(0, 0, &shortPage), 1);
    EXPECT_EQ(shortPage.resolution, 200);
    EXPECT_EQ(shortPage.imageType, 0);  // black and white
    EXPECT_EQ(shortPage.paperSize, 0);  // Letter
    EXPECT_EQ(shortPage.lengthControl, 1);
    EXPECT_EQ(shortPage.doubleFeedDetect, 1);
    EXPECT_EQ(shortPage.lightColour, 1);
}

// The scanner's shading run is stood in for by a pause after the write;
// the other operations return at once.
TEST_F(RwSimulation, ShadingRunsPauseFiveSeconds) {
    ScriptedMessages none;
    ASSERT_EQ(StartShadingRun1(0, 0, 0x80, 0), 1);
    ASSERT_EQ(StartShadingRun5(0, 0, 1, 0), 1);
    ASSERT_EQ(StartShadingRun7(0, 0, 0x80, 0, 1, 0), 1);
    ASSERT_EQ(StartSensorLevelAdjust(0, 0), 1);
    // Three entries for four calls: the sensor level adjustment adds no pause.
    EXPECT_EQ(CommandPauses(), (std::vector<DWORD>{5000, 5000, 5000}));
}

}  // namespace

}  // namespace simulation_test
