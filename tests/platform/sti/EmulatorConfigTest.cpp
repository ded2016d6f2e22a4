/*
 * Checks how emulated scanners come into being, from an ini file or by direct registration, and
 * how they then look through the STI service. A test writes its ini file into a temporary
 * directory, loads it, and compares the returned count and the collected problems with what List
 * shows and what an opened device answers. The registered devices are shared state outside the
 * fixture, so they are cleared between loads whose results must not mix. The environment variable
 * is shared in the same way, and the tests that set it remove it further down.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "emulator/ScannerEmulator.h"
#include "platform/sti/EmulatedDevices.h"
#include "platform/sti/EmulatedProvider.h"
#include "platform/sti/StiTestSupport.h"
#include "support/TempDir.h"

namespace emulator_config_test {
namespace {

using namespace sti_test;

// Stops at the first zero or at the end of the array, whichever comes first, so a name that fills
// the whole field is read without running past it.
std::u16string Name(const STI_DEVICE_INFORMATION& info) {
    std::u16string text;
    for (std::size_t i = 0; i < STI_MAX_INTERNAL_NAME_LENGTH && info.szDeviceInternalName[i]; ++i)
        text.push_back(info.szDeviceInternalName[i]);
    return text;
}

// The list of emulated devices outlives a test object, so it is emptied on both sides of each
// test: before, in case something was left registered, and after, so that nothing is passed on to
// the next test.
class EmulatorConfigTest : public ::testing::Test {
protected:
    StillImagePtr sti = CreateService();
    TempDir dir;
    EmulatorConfigTest() { sti::ClearEmulatedDevices(); }
    ~EmulatorConfigTest() override { sti::ClearEmulatedDevices(); }
};

TEST_F(EmulatorConfigTest, ListedDevicesAppearWithTheirSettings) {
    // The first section gives the model by number and names no interface. The second gives a
    // product identification, a key in lower case, spaces around the equals sign and a trailing
    // comment, and must be read just as well.
    dir.Write("Emulator.ini",
              "; two scanners\n"
              "[Scanner1]\n"
              "Model=62\n"
              "StateFile=state/one.state\n"
              "\n"
              "[Scanner2]\n"
              "model = QV-3091     ; by product identification\n"
              "Interface=LAN\n"
              "RequestMode=1\n"
              "SessionMode=1\n"
              "Name=lab-scanner\n");
    std::vector<std::string> problems;
    EXPECT_EQ(sti::LoadEmulatedDevicesFromFile((dir.path() / "Emulator.ini").string(), &problems), 2);
    // front() is evaluated only when the expectation fails, that is when there is an entry, so it
    // is not called on an empty vector.
    EXPECT_TRUE(problems.empty()) << problems.front();

    const auto list = List(*sti);
    // An assertion, since the lines below index both entries.
    ASSERT_EQ(list.size(), 2u);
    // Scanner1 has no Interface key, so USB is what model 62 gets by default.
    EXPECT_EQ(list[0].dwHardwareConfiguration, STI_HW_CONFIG_USB);
    EXPECT_EQ(Name(list[1]), u"lab-scanner");
    EXPECT_EQ(list[1].dwHardwareConfiguration, STI_HW_CONFIG_NETWORK);

    DevicePtr lab = Open(*sti, u"lab-scanner");
    BYTE mode = 0;
    ASSERT_EQ(lab->Escape(STI_ESCAPE_REQUEST_MODE, nullptr, 0, &mode, 1, nullptr), S_OK);
    EXPECT_EQ(mode, STI_REQUEST_MODE_RAW);
    // This escape hands its reply back through the first buffer, passed with length 0, while the
    // request mode above comes back through the output buffer.
    BYTE connection[4] = {};
    ASSERT_EQ(lab->Escape(STI_ESCAPE_CONNECTION, connection, 0, nullptr, 0, nullptr), S_OK);
    EXPECT_EQ(connection[0], STI_CONNECTION_NETWORK);
    Bytes inquiry(96);
    ASSERT_EQ(Send(*lab, Layout::Raw, {0x12, 0, 0, 0, 96, 0}, STI_DIRECTION_IN, inquiry).hr, S_OK);
    // The product identification starts at byte 16 of the INQUIRY data; the seven characters of
    // QV-3091 take bytes 16 to 22.
    EXPECT_EQ(std::string(inquiry.begin() + 16, inquiry.begin() + 23), "QV-3091");
}

TEST_F(EmulatorConfigTest, StateWrittenInOneRunIsReadInTheNext) {
    // The relative StateFile is resolved against the directory of the ini file, which is where
    // dir.Read finds it at the end.
    dir.Write("Emulator.ini", "[Scanner]\nModel=84\nStateFile=scanner.state\n");
    const std::string config = (dir.path() / "Emulator.ini").string();
    // Sixteen bytes with blanks inside and a mark in the last one, so a value cut short or
    // stripped of blanks would not compare equal.
    const Bytes id = {'R', 'U', 'N', '1', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', '!'};
    {
        ASSERT_EQ(sti::LoadEmulatedDevicesFromFile(config), 1);
        DevicePtr dev = Open(*sti, Name(List(*sti)[0]));
        Bytes data = id;
        ASSERT_EQ(Send(*dev, Layout::Packed, VendorCdb(0xE1, 0x93, 16), STI_DIRECTION_OUT, data).hr, S_OK);
        // The registration ends here and the device object at the closing brace. Both are gone
        // before the same file is loaded again, so the second run starts from the state file.
        sti::ClearEmulatedDevices();
    }
    ASSERT_EQ(sti::LoadEmulatedDevicesFromFile(config), 1);
    DevicePtr dev = Open(*sti, Name(List(*sti)[0]));
    Bytes back(16);
    ASSERT_EQ(Send(*dev, Layout::Packed, VendorCdb(0xE0, 0x92, 16), STI_DIRECTION_IN, back).hr, S_OK);
    EXPECT_EQ(back, id);
    EXPECT_NE(dir.Read("scanner.state").find("usbid"), std::string::npos);
}

TEST_F(EmulatorConfigTest, UnusableEntriesAreSkippedAndDescribed) {
    using namespace std::string_literals;
    // Each problem is printed on standard error as the program starts, one
    // line naming the file, the line, the section and the key.
    const struct {
        const char* name;
        // A std::string, because one case holds a zero byte: with the s suffix the literal keeps
        // its full length, where a plain char pointer would end after "scan".
        std::string content;
        int registered;
        std::string printed;  // after "<file>"
    } cases[] = {
        {"unknown model", "[S]\nModel=11\n", 0,
         ", line 2: [S] Model \"11\" is no emulated model; the scanner is left out"},
        {"unknown product", "[S]\nModel=QV-0000\n", 0,
         ", line 2: [S] Model \"QV-0000\" is no emulated model; the scanner is left out"},
        {"missing model", "[S]\nStateFile=x\n", 0, ", line 1: [S] Model is missing; the scanner is left out"},
        {"bad interface", "[S]\nModel=62\nInterface=Serial\n", 0,
         ", line 3: [S] Interface must be USB, SCSI or LAN; the scanner is left out"},
        {"bad request mode", "[S]\nModel=62\nRequestMode=3\n", 0,
         ", line 3: [S] RequestMode must be 1 or 2; the scanner is left out"},
        {"bad session mode", "[S]\nModel=62\nSessionMode=x\n", 0,
         ", line 3: [S] SessionMode must be 1 or 2; the scanner is left out"},
        {"bad fail opcode", "[Lab]\nModel=62\nFailOpcode=E0E0\n", 0,
         ", line 3: [Lab] FailOpcode must be an operation code in hexadecimal (00-FF); the scanner is left out"},
        // A name the device list would carry cut or changed: listed, but never opened.
        {"name with a zero byte", "[S]\nModel=62\nName=scan\0ner\n"s, 0,
         ", line 3: [S] Name must be UTF-8 text of at most 127 characters; the scanner is left out"},
        {"name not UTF-8", "[S]\nModel=62\nName=scan\xff\xfe\n", 0,
         ", line 3: [S] Name must be UTF-8 text of at most 127 characters; the scanner is left out"},
        {"name too long", "[S]\nModel=62\nName=" + std::string(128, 'n') + "\n", 0,
         ", line 3: [S] Name must be UTF-8 text of at most 127 characters; the scanner is left out"},
        // Problems that leave the scanner in: the value is not used.
        {"bad page source", "[S]\nModel=62\npagesource=Photo\n", 1,
         ", line 3: [S] PageSource must be Blank, Chart or ShadingSheet; the key is not used"},
        {"unknown key", "[S]\nModel=62\nColour=red\n", 1, ", line 3: [S] unknown key \"Colour\"; the key is not used"},
        {"state file not readable", "[S]\nModel=62\nStateFile=state.txt\n", 1,
         ", line 3: [S] StateFile: " + (dir.path() / "state.txt").string() +
             ": not an emulator state file; the scanner starts fresh; changes of this run are not kept"},
    };
    // Serves the state file case: the file is there and readable, but refused for its content.
    dir.Write("state.txt", "some notes\n");
    const std::string path = (dir.path() / "bad.ini").string();
    // The first load in the loop is given the path; the variable is for LoadConfigurationReported,
    // which takes none.
    ASSERT_EQ(setenv("HARROWFELD_EMULATOR", path.c_str(), 1), 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dir.Write("bad.ini", c.content);
        std::vector<std::string> problems;
        EXPECT_EQ(sti::LoadEmulatedDevicesFromFile(path, &problems), c.registered);
        EXPECT_EQ(problems.size(), 1u);
        EXPECT_EQ(List(*sti).size(), static_cast<size_t>(c.registered));
        // Without this the scanner of the first load would still be registered when the same file
        // is loaded a second time.
        sti::ClearEmulatedDevices();

        testing::internal::CaptureStderr();
        sti::emulated::LoadConfigurationReported();
        // The whole output is compared, so a second line would fail the case as surely as a wrong
        // one.
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "harrowfeld: " + path + c.printed + "\n");
        sti::ClearEmulatedDevices();
    }
    ASSERT_EQ(unsetenv("HARROWFELD_EMULATOR"), 0);

    // Stray lines are described; the usable section still counts.
    dir.Write("mixed.ini", "Model=1\n[Broken\n[Good]\nModel=1\nColour=red\n");
    // Three problems are expected: a key before any section, a header without its closing bracket,
    // and the unknown key Colour. The last does not cost section Good its scanner, so one is
    // registered.
    std::vector<std::string> problems;
    EXPECT_EQ(sti::LoadEmulatedDevicesFromFile((dir.path() / "mixed.ini").string(), &problems), 1);
    EXPECT_EQ(problems.size(), 3u);
    EXPECT_EQ(List(*sti).size(), 1u);

    // A file that cannot be read gives -1, which keeps it apart from a readable file without a
    // usable scanner, which gives 0.
    EXPECT_EQ(sti::LoadEmulatedDevicesFromFile((dir.path() / "missing.ini").string(), &problems), -1);
}

// The environment variable names the file; without it (and without an
// "Emulator.ini" beside the program) there is no emulated device.
TEST_F(EmulatorConfigTest, EnvironmentVariableNamesTheFile) {
    dir.Write("lab.ini", "[A]\nModel=84\n[B]\nModel=44\n");
    const std::string path = (dir.path() / "lab.ini").string();
    ASSERT_EQ(setenv("HARROWFELD_EMULATOR", path.c_str(), 1), 0);
    EXPECT_EQ(sti::emulated::LoadConfiguration(), 2);
    EXPECT_EQ(List(*sti).size(), 2u);
    sti::ClearEmulatedDevices();

    ASSERT_EQ(setenv("HARROWFELD_EMULATOR", (path + ".missing").c_str(), 1), 0);
    std::vector<std::string> problems;
    EXPECT_EQ(sti::emulated::LoadConfiguration(&problems), -1);
    EXPECT_EQ(problems.size(), 1u);
    testing::internal::CaptureStderr();
    sti::emulated::LoadConfigurationReported();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "harrowfeld: " + path + ".missing: cannot be read\n");

    ASSERT_EQ(unsetenv("HARROWFELD_EMULATOR"), 0);
    // No variable is not an error: the result is 0, unlike the -1 for a variable that names an
    // absent file.
    EXPECT_EQ(sti::emulated::LoadConfiguration(), 0);
    EXPECT_TRUE(List(*sti).empty());
}

TEST_F(EmulatorConfigTest, RegistrationApi) {
    auto scanner = emu::ScannerEmulator::ForModel(62);
    const std::string name = sti::RegisterEmulatedDevice(scanner);
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test.
    EXPECT_EQ(name.rfind("emulated:", 0), 0u);
    EXPECT_EQ(List(*sti).size(), 1u);
    EXPECT_TRUE(sti::RegisterEmulatedDevice(nullptr).empty());
    // The same name again replaces the device.
    sti::EmulatedDeviceOptions same;
    same.internalName = name;
    // Model 1 takes the place of model 62. The list keeps one entry, and its interface, now SCSI,
    // shows that the new scanner is behind the old name.
    EXPECT_EQ(sti::RegisterEmulatedDevice(emu::ScannerEmulator::ForModel(1), same), name);
    EXPECT_EQ(List(*sti).size(), 1u);
    EXPECT_EQ(List(*sti)[0].dwHardwareConfiguration, STI_HW_CONFIG_SCSI);

    // A device object outlives the registration of its device.
    DevicePtr dev = Open(*sti, std::u16string(name.begin(), name.end()));
    // The first call removes the device; the second finds nothing under that name and says so.
    EXPECT_TRUE(sti::UnregisterEmulatedDevice(name));
    EXPECT_FALSE(sti::UnregisterEmulatedDevice(name));
    EXPECT_TRUE(List(*sti).empty());
    Bytes none;
    EXPECT_EQ(Send(*dev, Layout::Packed, {0, 0, 0, 0, 0, 0}, STI_DIRECTION_NONE, none).hr, S_OK);
}

}  // namespace

}  // namespace emulator_config_test
