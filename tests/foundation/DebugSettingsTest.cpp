/*
 * Checks how DebugSettings is filled from Dorvik.ini and how the program folder's path is
 * produced. Most tests write an ini file into the fixture's folder, call Read() and compare the
 * fields with literal values. The program folder is shared state, so a test that moves it has to
 * call SetProgramFolderForTesting before it reads. The last test uses a fixture in which no
 * program folder is known.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "ProgramFolderFixture.h"
#include "foundation/DebugSettings.h"
#include "foundation/ModuleDir.h"

namespace debug_settings_test {
namespace {

using DebugSettingsTest = ProgramFolderTest;

// A field the reader skips keeps the fill pattern, 0x5A5A5A5A in a four-byte int, and can't pass
// by luck as 0. The ini file has to be in place before the call.
DebugSettings Read() {
    DebugSettings s;
    std::memset(&s, 0x5A, sizeof s);  // every field must be set by the read
    s.ReadDebugSettings();
    return s;
}

TEST_F(DebugSettingsTest, WithoutAFileEveryFieldHasItsDefault) {
    const DebugSettings s = Read();
    EXPECT_EQ(s.CarriageTest, -1);
    EXPECT_EQ(s.ShadingDataAddress, -1);
    EXPECT_EQ(s.MaxFeedSpeed, 1750);
    EXPECT_EQ(s.CISFocusLMTFRevPow, 100);
    EXPECT_EQ(s.PowerOffMinMinute, 15);
    EXPECT_EQ(s.Channel, 10);
    EXPECT_EQ(s.Rate, 2);
    EXPECT_EQ(s.RxChannel, 6);
    EXPECT_EQ(s.QXPollingTimeValue, 5000);
    EXPECT_STREQ(s.Factory, "");
    for (int v : {s.SimpleShading, s.Shipment, s.InitEEPROM, s.Aging, s.ScsiId, s.OEM, s.CISFocusBack,
                  s.CISFocusWidth, s.CISFocusLRMargin, s.DispOnly, s.DobleFeedChangeDisable,
                  s.ServiceMode, s.DobleFeedChangeEnableForDevelop, s.MessageForFlatbedShading,
                  s.BandWidth, s.ShortGI, s.Mode, s.Antenna, s.RxBandWidth, s.CErrorCheck,
                  s.NetErrorCheck, s.SetPollingTime})
        EXPECT_EQ(v, 0);
}

TEST_F(DebugSettingsTest, KeysAreReadFromTheirSections) {
    // Most values differ, so a key stored in the wrong field fails. The explicit zeros for
    // ShadingDataAddress and QXPollingTimeValue must survive and not turn into the defaults -1 and
    // 5000. BandWidth=9 under [WiFiRx] is expected back as 1, not 9.
    program.Write("Dorvik.ini",
                  "[Debug]\r\nSimpleShading=1\r\nShipment=2\r\nInitEEPROM=3\r\nAging=4\r\nScsiId=5\r\n"
                  "Factory=XYZ\r\nCarriageTest=7\r\nCISFocusBack=9\r\nMaxFeedSpeed=1200\r\n"
                  "CISFocusWidth=11\r\nCISFocusLRMargin=12\r\nCISFocusLMTFRevPow=13\r\n"
                  "ShadingDataAddress=0\r\nDobleFeedChangeDisable=16\r\n"
                  "DobleFeedChangeEnableForDevelop=18\r\nPowerOffMinMinute=1\r\n"
                  "MessageForFlatbedShading=20\r\nCErrorCheck=29\r\nNetErrorCheck=30\r\n"
                  "SetPollingTime=1\r\nQXPollingTimeValue=0\r\n"
                  "DispOnly=99\r\nServiceMode=99\r\n"  // in the wrong section: not read
                  "[Setup]\r\nDispOnly=15\r\n[Tarnwell]\r\nServiceMode=17\r\n"
                  "[WiFi]\r\nChannel=21\r\nRate=22\r\nBandWidth=1\r\nShortGI=24\r\nMode=25\r\n"
                  "[WiFiRx]\r\nAntenna=26\r\nChannel=27\r\nBandWidth=9\r\n");
    const DebugSettings s = Read();
    // Paired with the next array by position, so a new field needs an entry at the same index in
    // both. Indexes count from 0: a failure on "field 12" is DispOnly.
    const int expected[] = {1, 2, 3, 4, 5, 7, 9, 1200, 11, 12, 13, 0, 15, 16, 17, 18, 1, 20,
                            21, 22, 1, 24, 25, 26, 27, 1, 29, 30, 1, 0};
    const int actual[] = {s.SimpleShading, s.Shipment, s.InitEEPROM, s.Aging, s.ScsiId,
                          s.CarriageTest, s.CISFocusBack, s.MaxFeedSpeed, s.CISFocusWidth,
                          s.CISFocusLRMargin, s.CISFocusLMTFRevPow, s.ShadingDataAddress,
                          s.DispOnly, s.DobleFeedChangeDisable, s.ServiceMode,
                          s.DobleFeedChangeEnableForDevelop, s.PowerOffMinMinute,
                          s.MessageForFlatbedShading, s.Channel, s.Rate, s.BandWidth, s.ShortGI,
                          s.Mode, s.Antenna, s.RxChannel, s.RxBandWidth, s.CErrorCheck,
                          s.NetErrorCheck, s.SetPollingTime, s.QXPollingTimeValue};
    // The loop is bounded by the first array; a shorter second one would be read past its end, a
    // longer one would leave fields unchecked.
    static_assert(std::size(expected) == std::size(actual));
    for (size_t i = 0; i < std::size(expected); ++i) EXPECT_EQ(actual[i], expected[i]) << "field " << i;
    EXPECT_STREQ(s.Factory, "X");  // one character and its terminator
}

TEST_F(DebugSettingsTest, ClampAndFallbackRules) {
    struct Case {
        std::string ini;
        int powerOff;
        int oem;
    };
    // PowerOffMinMinute is kept within 1 to 15, and the outside values tried here give the
    // default: -3 becomes 15, not the nearer bound 1.
    const Case cases[] = {
        {"[Debug]\nPowerOffMinMinute=0\n", 15, 0},
        {"[Debug]\nPowerOffMinMinute=16\n", 15, 0},
        {"[Debug]\nPowerOffMinMinute=-3\n", 15, 0},
        {"[Debug]\nPowerOffMinMinute=15\n", 15, 0},
        {"[Debug]\nPowerOffMinMinute=7\n", 7, 0},
        {"[Debug]\nOEM=0\nTKZ=3\n", 15, 3},   // OEM 0: TKZ takes its place
        {"[Debug]\nTKZ=3\n", 15, 3},
        {"[Debug]\nOEM=2\nTKZ=3\n", 15, 2},   // TKZ not read
        {"[Debug]\nOEM=junk\nTKZ=4\n", 15, 4},  // not a number reads as 0
    };
    for (const Case& c : cases) {
        // Each case depends on this write replacing the previous file; a leftover OEM=2 would hide
        // the TKZ=4 of the last case.
        program.Write("Dorvik.ini", c.ini);
        const DebugSettings s = Read();
        EXPECT_EQ(s.PowerOffMinMinute, c.powerOff) << c.ini;
        EXPECT_EQ(s.OEM, c.oem) << c.ini;
    }
}

TEST_F(DebugSettingsTest, ALongProgramFolderReadsItsOwnFile) {
    // The folder's first 255 bytes end in a separator, and that folder holds
    // a Dorvik.ini of its own: a path built from the cut folder reads it.
    const std::string base = program.str();
    // Keeps the unsigned subtraction below from wrapping. A base of 20 characters gives 20 + 1 +
    // 233 + 1 = 255.
    ASSERT_LT(base.size(), 200u);
    const std::string cut = base + "/" + std::string(253 - base.size(), 'c') + "/";
    ASSERT_EQ(cut.size(), 255u);
    // 255 + 120 + 1 + 100 = 476 characters, split into two names because common file systems limit
    // one name to 255 bytes.
    const std::string folder = cut + std::string(120, 'd') + "/" + std::string(100, 'e');
    std::filesystem::create_directories(folder);
    // The two files hold different values, none equal to the defaults 15 and 0, so the result
    // tells which was read: 3 and 3 from the cut folder, 7 and 5 from the full one.
    program.Write(cut.substr(base.size() + 1) + "Dorvik.ini", "[Debug]\nPowerOffMinMinute=3\nOEM=3\n");
    program.Write(folder.substr(base.size() + 1) + "/Dorvik.ini", "[Debug]\nPowerOffMinMinute=7\nOEM=5\n");
    SetProgramFolderForTesting(folder);
    EXPECT_EQ(ModuleDirText(TRUE), folder + "/");
    EXPECT_EQ(ModuleDirText(FALSE), folder);
    const DebugSettings s = Read();
    EXPECT_EQ(s.PowerOffMinMinute, 7);
    EXPECT_EQ(s.OEM, 5);
}

TEST_F(DebugSettingsTest, ModuleDirWithAndWithoutSeparator) {
    const std::string folder = program.str();
    char buffer[256];
    EXPECT_EQ(GetModuleDir(buffer, sizeof buffer, TRUE), buffer);
    EXPECT_EQ(std::string(buffer), folder + "/");
    GetModuleDir(buffer, sizeof buffer, FALSE);
    EXPECT_EQ(std::string(buffer), folder);
    EXPECT_EQ(GetExeDir(buffer, sizeof buffer, TRUE), buffer);
    EXPECT_EQ(std::string(buffer), folder + "/");

    // A buffer too small for the folder: cut and still terminated.
    char small[8];
    std::memset(small, 'z', sizeof small);
    // The size counts the terminator, so 5 leaves four characters of the path. small[5] is the
    // first byte beyond that size and must keep its 'z'.
    GetModuleDir(small, 5, TRUE);
    EXPECT_EQ(std::string(small), folder.substr(0, 4));
    EXPECT_EQ(small[5], 'z');
    GetExeDir(small, 1, FALSE);
    EXPECT_STREQ(small, "");

    SetProgramFolderForTesting("/opt/hf");
    GetModuleDir(buffer, sizeof buffer, TRUE);
    EXPECT_STREQ(buffer, "/opt/hf/");
    GetModuleDir(buffer, sizeof buffer, FALSE);
    EXPECT_STREQ(buffer, "/opt/hf");
}

using DebugSettingsWithoutAProgramFolderTest = UnknownProgramFolderTest;

// With no folder to put in front, a bare file name would resolve against the current directory.
// All four planted values differ from the defaults, so reading any of them fails the test.
TEST_F(DebugSettingsWithoutAProgramFolderTest, NoFileOfTheCurrentFolderIsRead) {
    // A Dorvik.ini planted where the program was started would move the
    // flash address of the shading data and switch on factory modes.
    current.Write("Dorvik.ini",
                  "[Debug]\nShadingDataAddress=0x1000\nShipment=1\nCarriageTest=3\nPowerOffMinMinute=7\n");
    EXPECT_EQ(ModuleDirText(TRUE), "");
    const DebugSettings s = Read();
    EXPECT_EQ(s.ShadingDataAddress, -1);
    EXPECT_EQ(s.Shipment, 0);
    EXPECT_EQ(s.CarriageTest, -1);
    EXPECT_EQ(s.PowerOffMinMinute, 15);
}

}  // namespace

}  // namespace debug_settings_test
