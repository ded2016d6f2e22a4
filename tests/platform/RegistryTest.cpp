#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/FileIo.h"
#include "platform/Registry.h"
#include "support/TempDir.h"

namespace {

// Each test gets its own store folder.
class RegistryTest : public testing::Test {
protected:
    void SetUp() override {
        const char* old = std::getenv("XDG_CONFIG_HOME");
        m_saved = old ? old : "";
        setenv("XDG_CONFIG_HOME", m_config.str().c_str(), 1);
    }
    void TearDown() override { setenv("XDG_CONFIG_HOME", m_saved.c_str(), 1); }

    static DWORD ReadDword(const char* key, const char* name) {
        RegKey k;
        DWORD v = 0xDEADBEEF;
        if (k.Open(HKEY_CURRENT_USER, key) != ERROR_SUCCESS) return 0xFFFFFFFF;
        if (k.QueryDWORDValue(name, v) != ERROR_SUCCESS) return 0xFFFFFFFE;
        return v;
    }

    TempDir m_config;
    std::string m_saved;
};

TEST_F(RegistryTest, ValuesRoundTripWithTheirNamesAndTypes) {
    {
        RegKey key;
        ASSERT_EQ(key.Create(HKEY_CURRENT_USER, "Software\\Morvessan\\Scanner"), ERROR_SUCCESS);
        EXPECT_EQ(key.SetDWORDValue("SystemCounter", 123456), ERROR_SUCCESS);
        BYTE inquiry[96];
        for (int i = 0; i < 96; ++i) inquiry[i] = static_cast<BYTE>(i * 3);
        EXPECT_EQ(key.SetValue("Inquiry", REG_BINARY, inquiry, sizeof inquiry), ERROR_SUCCESS);
        EXPECT_EQ(key.SetStringValue("errLogFolder", "/var/log/\"scan\" \\ x"), ERROR_SUCCESS);
        EXPECT_EQ(key.SetValue("Empty", REG_BINARY, nullptr, 0), ERROR_SUCCESS);
    }
    RegKey key;
    // Key and value names compare without case; doubled or trailing
    // backslashes name the same key.
    ASSERT_EQ(key.Open(HKEY_CURRENT_USER, "software\\MORVESSAN\\\\Scanner\\"), ERROR_SUCCESS);
    DWORD value = 0;
    EXPECT_EQ(key.QueryDWORDValue("systemcounter", value), ERROR_SUCCESS);
    EXPECT_EQ(value, 123456u);

    BYTE data[96] = {};
    DWORD type = 0, size = sizeof data;
    EXPECT_EQ(key.QueryValue("Inquiry", &type, data, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_BINARY);
    EXPECT_EQ(size, 96u);
    EXPECT_EQ(data[95], static_cast<BYTE>(95 * 3));

    DWORD small = 10;
    EXPECT_EQ(key.QueryValue("Inquiry", nullptr, data, &small), ERROR_MORE_DATA);
    EXPECT_EQ(small, 96u);

    char text[64];
    DWORD textSize = sizeof text;
    EXPECT_EQ(key.QueryStringValue("ERRLOGFOLDER", text, &textSize), ERROR_SUCCESS);
    EXPECT_STREQ(text, "/var/log/\"scan\" \\ x");

    size = 5;
    EXPECT_EQ(key.QueryValue("Empty", &type, data, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(key.QueryDWORDValue("Missing", value), ERROR_FILE_NOT_FOUND);
    // Reading a four-byte value through a binary query is allowed: types are not checked.
    size = sizeof data;
    EXPECT_EQ(key.QueryValue("SystemCounter", &type, data, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_DWORD);
    EXPECT_EQ(size, 4u);
}

TEST_F(RegistryTest, MissingKeysAndAccess) {
    RegKey key;
    EXPECT_EQ(key.Open(HKEY_CURRENT_USER, "Software\\Morvessan\\Scanner"), ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(key.IsOpen());
    ASSERT_EQ(key.Create(HKEY_CURRENT_USER, "Software\\Morvessan\\Harrowfeld\\Scanner"), ERROR_SUCCESS);
    // A name that could not be stored as written is refused.
    EXPECT_EQ(key.SetDWORDValue("kind\n[HKEY_CURRENT_USER\\X]", 1), ERROR_INVALID_PARAMETER);
    RegKey bad;
    EXPECT_EQ(bad.Create(HKEY_CURRENT_USER, "Software\n[Other]"), ERROR_INVALID_PARAMETER);
    // The keys above a created key exist.
    RegKey parent;
    EXPECT_EQ(parent.Open(HKEY_CURRENT_USER, "Software\\Morvessan"), ERROR_SUCCESS);
    EXPECT_EQ(parent.Open(HKEY_CURRENT_USER, "Software\\Morvess"), ERROR_FILE_NOT_FOUND);
    // A key opened for reading cannot be written.
    RegKey reader;
    ASSERT_EQ(reader.Open(HKEY_CURRENT_USER, "Software\\Morvessan\\Harrowfeld\\Scanner", KEY_READ),
              ERROR_SUCCESS);
    EXPECT_EQ(reader.SetDWORDValue("kind", 1), ERROR_ACCESS_DENIED);
    RegKey closed;
    DWORD v;
    EXPECT_EQ(closed.QueryDWORDValue("kind", v), ERROR_INVALID_HANDLE);
}

TEST_F(RegistryTest, LocalMachineIsReadOnlyAndMostlyAbsent) {
    RegKey key;
    EXPECT_EQ(key.Open(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion"),
              ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(key.Create(HKEY_LOCAL_MACHINE, "SOFTWARE\\Morvessan"), ERROR_ACCESS_DENIED);
    if (key.Open(HKEY_LOCAL_MACHINE, "HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0") ==
        ERROR_SUCCESS) {
        char name[256];
        DWORD size = sizeof name;
        DWORD mhz = 0;
        const bool haveName = key.QueryStringValue("IDENTIFIER", name, &size) == ERROR_SUCCESS;
        const bool haveClock = key.QueryDWORDValue("~mhz", mhz) == ERROR_SUCCESS;
        EXPECT_TRUE(haveName || haveClock);
        if (haveName) {
            EXPECT_GT(std::strlen(name), 0u);
        }
        EXPECT_EQ(key.SetDWORDValue("~MHz", 1), ERROR_ACCESS_DENIED);
    }
}

TEST_F(RegistryTest, ADamagedStoreKeepsWhatCanBeRead) {
    const std::string store = RegKey::StoreFilePath();
    ASSERT_FALSE(store.empty());
    m_config.Write("Morvessan/Registry.reg",
                   std::string("garbage\x01\xff\n[HKEY_CURRENT_USER\\Software\\A]\n"
                               "\"Good\"=dword:0000002a\n\"Bad\"=dword:xyz\n\"Half\"=hex:0,\n"
                               "\"Str\"=\"unterminated\n[broken\n\"Lost\"=dword:1\n"));
    EXPECT_EQ(ReadDword("Software\\A", "Good"), 42u);
    EXPECT_EQ(ReadDword("Software\\A", "Bad"), 0xFFFFFFFEu);
    EXPECT_EQ(ReadDword("Software\\A", "Lost"), 0xFFFFFFFEu);
    // A write keeps the good value and the store becomes clean again.
    RegKey key;
    ASSERT_EQ(key.Create(HKEY_CURRENT_USER, "Software\\A"), ERROR_SUCCESS);
    ASSERT_EQ(key.SetDWORDValue("New", 7), ERROR_SUCCESS);
    EXPECT_EQ(ReadDword("Software\\A", "Good"), 42u);
    EXPECT_EQ(ReadDword("Software\\A", "New"), 7u);
}

// Runs `body` in a child process and returns its exit status.
template <class Body>
pid_t Spawn(Body body) {
    const pid_t pid = fork();
    if (pid == 0) {
        int rc = 1;
        try {
            rc = body() ? 0 : 1;
        } catch (...) {
        }
        _exit(rc);
    }
    return pid;
}

int WaitFor(pid_t pid) {
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(RegistryTest, AValueWrittenByOneProcessIsReadByTheNext) {
    const pid_t writer = Spawn([] {
        RegKey key;
        return key.Create(HKEY_CURRENT_USER, "Software\\Morvessan\\Scanner") == ERROR_SUCCESS &&
               key.SetDWORDValue("FlatBedCounter", 31337) == ERROR_SUCCESS;
    });
    ASSERT_EQ(WaitFor(writer), 0);
    const pid_t reader = Spawn([] {
        RegKey key;
        DWORD v = 0;
        return key.Open(HKEY_CURRENT_USER, "Software\\Morvessan\\Scanner") == ERROR_SUCCESS &&
               key.QueryDWORDValue("FlatBedCounter", v) == ERROR_SUCCESS && v == 31337;
    });
    EXPECT_EQ(WaitFor(reader), 0);
}

TEST_F(RegistryTest, ProcessesWritingAtOnceLoseNoWrite) {
    constexpr int kProcesses = 4;
    constexpr int kWrites = 25;
    pid_t children[kProcesses];
    for (int p = 0; p < kProcesses; ++p) {
        children[p] = Spawn([p] {
            for (int i = 0; i < kWrites; ++i) {
                RegKey key;
                if (key.Create(HKEY_CURRENT_USER, "Software\\Morvessan\\Scanner") != ERROR_SUCCESS)
                    return false;
                const std::string name = "P" + std::to_string(p) + "_" + std::to_string(i);
                if (key.SetDWORDValue(name.c_str(), static_cast<DWORD>(p * 1000 + i)) != ERROR_SUCCESS)
                    return false;
            }
            return true;
        });
        ASSERT_GT(children[p], 0);
    }
    for (pid_t child : children) EXPECT_EQ(WaitFor(child), 0);
    for (int p = 0; p < kProcesses; ++p)
        for (int i = 0; i < kWrites; ++i) {
            const std::string name = "P" + std::to_string(p) + "_" + std::to_string(i);
            EXPECT_EQ(ReadDword("Software\\Morvessan\\Scanner", name.c_str()),
                      static_cast<DWORD>(p * 1000 + i))
                << name;
        }
}

}  // namespace
