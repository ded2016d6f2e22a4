#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "ProgramFolderFixture.h"
#include "foundation/Persistence.h"
#include "platform/FileSystem.h"
#include "platform/Registry.h"
#include "platform/StatusIndicator.h"
#include "support/ScopedEnv.h"

namespace persistence_test {
namespace {

// A fresh registry store and data folder for each test, and its own program folder.
class PersistenceTest : public ProgramFolderTest {
protected:
    void SetUp() override {
        ProgramFolderTest::SetUp();
        Save("XDG_CONFIG_HOME", (home.path() / "config").string());
        Save("XDG_DATA_HOME", (home.path() / "data").string());
    }
    void TearDown() override {
        for (auto& [name, value] : m_saved) setenv(name.c_str(), value.c_str(), 1);
        ProgramFolderTest::TearDown();
    }
    void Save(const std::string& name, const std::string& value) {
        const char* old = std::getenv(name.c_str());
        m_saved.emplace_back(name, old ? old : "");
        setenv(name.c_str(), value.c_str(), 1);
    }
    static void SetDword(const char* key, const char* name, DWORD value) {
        RegKey k;
        ASSERT_EQ(k.Create(HKEY_CURRENT_USER, key), ERROR_SUCCESS);
        ASSERT_EQ(k.SetDWORDValue(name, value), ERROR_SUCCESS);
    }
    TempDir home;
    std::vector<std::pair<std::string, std::string>> m_saved;
};

TEST_F(PersistenceTest, CountersRoundTripAndPartialReads) {
    DWORD v[5] = {11, 12, 13, 14, 15};
    EXPECT_FALSE(LoadCounterSettings(v[0], v[1], v[2], v[3], v[4]));  // no key: nothing touched
    EXPECT_EQ(v[0], 11u);
    EXPECT_EQ(v[4], 15u);

    SetDword("Software\\Morvessan\\Scanner", "SystemCounter", 100);
    SetDword("Software\\Morvessan\\Scanner", "FlatBedCounter", 200);
    EXPECT_FALSE(LoadCounterSettings(v[0], v[1], v[2], v[3], v[4]));
    EXPECT_EQ((std::vector<DWORD>(v, v + 5)), (std::vector<DWORD>{100, 200, 13, 14, 15}));

    struct Counters {
        DWORD systemCounter = 1, flatbedCounter = 2, afterCleanCount = 3, afterReplaceCount = 4,
              paperFeedCount = 0xFFFFFFFF;
    } counters;
    EXPECT_TRUE(SaveCounterSettings(counters));
    EXPECT_TRUE(LoadCounterSettings(v[0], v[1], v[2], v[3], v[4]));
    EXPECT_EQ((std::vector<DWORD>(v, v + 5)), (std::vector<DWORD>{1, 2, 3, 4, 0xFFFFFFFF}));
    // The values lie under the names other programs of the family read.
    RegKey key;
    ASSERT_EQ(key.Open(HKEY_CURRENT_USER, "Software\\Morvessan\\Scanner"), ERROR_SUCCESS);
    DWORD raw = 0;
    EXPECT_EQ(key.QueryDWORDValue("AfterReplaceRollerCounter2", raw), ERROR_SUCCESS);
    EXPECT_EQ(raw, 0xFFFFFFFFu);
}

TEST_F(PersistenceTest, ErrorLogFolderPrecedence) {
    const std::string standard = (home.path() / "data/Morvessan/Document Scanner/Quillstaven").string();
    IndicatorSettings s;
    ReadIndicatorSettings(s);
    EXPECT_EQ(std::string(s.errLogFolder), standard);  // created and granted
    EXPECT_TRUE(FolderExists(standard));
    // Its owner has full access; nobody else is given anything.
    EXPECT_EQ(ModeOf(standard), 0700u);

    // The indicator tool's value wins over the standard folder.
    RegKey key;
    ASSERT_EQ(key.Create(HKEY_CURRENT_USER, "Software\\Morvessan\\Scanner\\Indicator"), ERROR_SUCCESS);
    ASSERT_EQ(key.SetStringValue("errLogFolder", "/srv/logs"), ERROR_SUCCESS);
    ReadIndicatorSettings(s);
    EXPECT_STREQ(s.errLogFolder, "/srv/logs");
    EXPECT_FALSE(FolderExists("/srv/logs"));  // taken as stored, not created

    // An empty value in ErrLogFolder.ini changes nothing; a value wins over all.
    program.Write("ErrLogFolder.ini", "[Setup]\nerrLogFolder=\n");
    char path[MAX_PATH];
    EXPECT_FALSE(ReadErrLogFolderIni(path));
    ReadIndicatorSettings(s);
    EXPECT_STREQ(s.errLogFolder, "/srv/logs");
    program.Write("ErrLogFolder.ini", "[setup]\nERRLOGFOLDER = /mnt/share/log\n");
    EXPECT_TRUE(ReadErrLogFolderIni(path));
    EXPECT_STREQ(path, "/mnt/share/log");
    ReadIndicatorSettings(s);
    EXPECT_STREQ(s.errLogFolder, "/mnt/share/log");

    // A program folder longer than a path buffer reads its own file, not
    // the one of the folder its first 259 bytes name.
    const std::string base = program.str();
    ASSERT_LT(base.size(), 200u);
    const std::string cut = base + "/" + std::string(257 - base.size(), 'c') + "/";
    ASSERT_EQ(cut.size(), 259u);
    const std::string longFolder = cut + std::string(60, 'd');
    std::filesystem::create_directories(longFolder);
    program.Write(cut.substr(base.size() + 1) + "ErrLogFolder.ini", "[Setup]\nerrLogFolder=/wrong\n");
    program.Write(longFolder.substr(base.size() + 1) + "/ErrLogFolder.ini", "[Setup]\nerrLogFolder=/right\n");
    SetProgramFolderForTesting(longFolder);
    EXPECT_TRUE(ReadErrLogFolderIni(path));
    EXPECT_STREQ(path, "/right");
    SetProgramFolderForTesting(base);

    // A value longer than the record's field is cut and terminated.
    program.Write("ErrLogFolder.ini", "[Setup]\nerrLogFolder=/" + std::string(400, 'a') + "\n");
    ReadIndicatorSettings(s);
    EXPECT_EQ(std::strlen(s.errLogFolder), MAX_PATH - 1);
}

TEST_F(PersistenceTest, ErrorLogFolderFallsBackToTheProgramFolder) {
    // The standard folder cannot be made: a file stands where its parent should be.
    home.Write("data/Morvessan", "not a folder");
    // The program's own files are there: none of them may become writable
    // for others.
    program.Write("harrowfeld", "program");
    std::filesystem::create_directories(program.path() / "Lang");
    program.Write("Lang/texts.lng", "texts");
    const std::filesystem::path own[] = {program.path(), program.path() / "harrowfeld", program.path() / "Lang",
                                         program.path() / "Lang/texts.lng"};
    for (const auto& p : own) chmod(p.c_str(), 0755);
    IndicatorSettings s;
    ReadIndicatorSettings(s);
    EXPECT_EQ(std::string(s.errLogFolder), program.str());
    for (const auto& p : own) EXPECT_EQ(ModeOf(p), 0755u) << p;
}

TEST_F(PersistenceTest, AStandardFolderTooLongForTheRecordIsNeitherCutNorGranted) {
    // The data folder is so deep that the standard folder's path exceeds
    // the record's 260 bytes: cut, it would name a parent of the folder.
    const std::filesystem::path data = home.path() / std::string(240, 'd');
    std::filesystem::create_directories(data);
    chmod(data.c_str(), 0500);
    Save("XDG_DATA_HOME", data.string());
    ASSERT_GE(data.string().size() + std::strlen("/Morvessan/Document Scanner/Quillstaven"),
              static_cast<size_t>(MAX_PATH));
    IndicatorSettings s;
    ReadIndicatorSettings(s);
    EXPECT_EQ(std::string(s.errLogFolder), program.str());  // as for a folder that cannot be made
    EXPECT_FALSE(std::filesystem::exists(data / "Morvessan"));
    EXPECT_EQ(ModeOf(data), 0500u);  // nothing above it was granted either
    chmod(data.c_str(), 0700);

    // A program folder that does not fit either leaves no folder at all.
    const std::filesystem::path deep = program.path() / std::string(250, 'p');
    std::filesystem::create_directories(deep);
    SetProgramFolderForTesting(deep.string());
    ReadIndicatorSettings(s);
    EXPECT_STREQ(s.errLogFolder, "");
    SetProgramFolderForTesting(program.str());
}

class PersistenceWithoutAProgramFolderTest : public UnknownProgramFolderTest {
protected:
    void SetUp() override {
        UnknownProgramFolderTest::SetUp();
        // The standard folder cannot be made: the program's folder would be next.
        home.Write("data/Morvessan", "not a folder");
    }
    TempDir home;
    ScopedEnv config{"XDG_CONFIG_HOME", (home.path() / "config").string()};
    ScopedEnv data{"XDG_DATA_HOME", (home.path() / "data").string()};
};

TEST_F(PersistenceWithoutAProgramFolderTest, NoErrLogFolderIniOfTheCurrentFolderIsRead) {
    current.Write("ErrLogFolder.ini", "[Setup]\nerrLogFolder=/planted\n");
    char path[MAX_PATH] = "unchanged";
    EXPECT_FALSE(ReadErrLogFolderIni(path));
    IndicatorSettings s;
    ReadIndicatorSettings(s);
    EXPECT_STREQ(s.errLogFolder, "");  // no folder: no log is written
}

TEST_F(PersistenceTest, OptionUnitErrorCodeIsReset) {
    ClearOptionErrorCode();  // no key: nothing happens, nothing is created
    RegKey probe;
    EXPECT_EQ(probe.Open(HKEY_CURRENT_USER, "Software\\Morvessan\\TQ-QQ517\\Save"), ERROR_FILE_NOT_FOUND);

    SetDword("Software\\Morvessan\\TQ-QQ517\\Save", "ErrorCode", 5);
    ClearOptionErrorCode();
    RegKey key;
    ASSERT_EQ(key.Open(HKEY_CURRENT_USER, "Software\\Morvessan\\TQ-QQ517\\Save"), ERROR_SUCCESS);
    DWORD code = 99;
    EXPECT_EQ(key.QueryDWORDValue("ErrorCode", code), ERROR_SUCCESS);
    EXPECT_EQ(code, 0u);
}

TEST_F(PersistenceTest, TheIndicatorIsToldOfANewScanner) {
    struct Counting : IStatusIndicator {
        int calls = 0;
        void ScannerChoiceChanged() override { ++calls; }
    } counting;
    NotifyStatusIndicator();  // the default does nothing
    SetStatusIndicator(&counting);
    NotifyStatusIndicator();
    SetStatusIndicator(nullptr);
    NotifyStatusIndicator();
    EXPECT_EQ(counting.calls, 1);
}

}  // namespace

}  // namespace persistence_test
