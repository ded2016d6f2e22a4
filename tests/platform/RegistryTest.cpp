#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/FileIo.h"
#include "platform/Registry.h"
#include "support/TempDir.h"

namespace registry_test {
namespace {

// How another process writes the store: replacing it by a rename (as this
// program does) or rewriting it in place (as an editor may).
enum class StoreWriter { Rename, InPlace };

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

    // Writes the store as another process would.
    void WriteStore(const std::string& bytes, StoreWriter how = StoreWriter::Rename) const {
        if (how == StoreWriter::InPlace) {
            m_config.Write("Morvessan/Registry.reg", bytes);
            return;
        }
        const std::filesystem::path temp = m_config.Write("Morvessan/other-writer.tmp", bytes);
        std::filesystem::rename(temp, RegKey::StoreFilePath());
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
    // A write keeps the good value; the lines it cannot read stay as they are.
    RegKey key;
    ASSERT_EQ(key.Create(HKEY_CURRENT_USER, "Software\\A"), ERROR_SUCCESS);
    ASSERT_EQ(key.SetDWORDValue("New", 7), ERROR_SUCCESS);
    EXPECT_EQ(ReadDword("Software\\A", "Good"), 42u);
    EXPECT_EQ(ReadDword("Software\\A", "New"), 7u);
}

TEST_F(RegistryTest, AChangeKeepsTheLinesItCannotRead) {
    // Lines a newer program or a hand edit left, which this one cannot
    // read: before the first key, in a key, under a header it cannot read
    // (with the lines that follow it) and under another hive's header.
    WriteStore(std::string("garbage\x01\xff\nWindows Registry Editor Version 5.00\n\n"
                           "[HKEY_CURRENT_USER\\Software\\A]\r\n\"Good\"=dword:0000002a\r\n\"Bad\"=dword:xyz\r\n"
                           "\"Half\"=hex:0,\n[broken\n\"Lost\"=dword:1\n"
                           "[HKEY_LOCAL_MACHINE\\Software\\X]\n\"Other\"=dword:2\n"
                           "[HKEY_CURRENT_USER\\Software\\B]\n\"Str\"=\"unterminated\n"));
    const std::string expected =
        "; Registry values of the Morvessan programs for this user.\n"
        "garbage\x01\xff\nWindows Registry Editor Version 5.00\n"
        "\n[HKEY_CURRENT_USER\\Software\\A]\n\"Good\"=dword:0000002a\n\"New\"=dword:00000007\n"
        "\"Bad\"=dword:xyz\n\"Half\"=hex:0,\n[broken\n\"Lost\"=dword:1\n"
        "[HKEY_LOCAL_MACHINE\\Software\\X]\n\"Other\"=dword:2\n"
        "\n[HKEY_CURRENT_USER\\Software\\B]\n\"Str\"=\"unterminated\n"
        "\n[HKEY_CURRENT_USER\\Software\\C]\n\"X\"=dword:00000001\n";
    for (int round = 0; round < 2; ++round) {  // the second change finds them again
        RegKey a, c;
        ASSERT_EQ(a.Create(HKEY_CURRENT_USER, "Software\\A"), ERROR_SUCCESS);
        ASSERT_EQ(a.SetDWORDValue("New", 7), ERROR_SUCCESS);
        ASSERT_EQ(c.Create(HKEY_CURRENT_USER, "Software\\C"), ERROR_SUCCESS);
        ASSERT_EQ(c.SetDWORDValue("X", 1), ERROR_SUCCESS);
        EXPECT_EQ(m_config.Read("Morvessan/Registry.reg"), expected) << "round " << round;
        // Kept, they are still not read as values.
        EXPECT_EQ(ReadDword("Software\\A", "Good"), 42u);
        EXPECT_EQ(ReadDword("Software\\A", "Lost"), 0xFFFFFFFEu);
        EXPECT_EQ(ReadDword("Software\\A", "Other"), 0xFFFFFFFEu);
    }
}

// A symbolic link at the name of the store or of its lock, as the owner of
// the configuration folder can plant for a program run as root with that
// user's HOME.
struct LinkCase {
    const char* what;
    const char* name;    // the link, in the store's folder
    const char* target;  // below the test's folder
    bool targetExists;
};

void PrintTo(const LinkCase& c, std::ostream* os) { *os << c.what; }

class RegistryLinkTest : public RegistryTest, public testing::WithParamInterface<LinkCase> {};

TEST_P(RegistryLinkTest, IsNeverFollowed) {
    const LinkCase& c = GetParam();
    const std::string kept = "[HKEY_CURRENT_USER\\Software\\A]\n\"Secret\"=dword:00000005\n";
    const std::filesystem::path target = m_config.path() / c.target;
    if (c.targetExists) m_config.Write(c.target, kept);
    std::filesystem::create_directories(m_config.path() / "Morvessan");
    std::filesystem::create_symlink(target, m_config.path() / "Morvessan" / c.name);
    {
        RegKey key;
        EXPECT_NE(key.Create(HKEY_CURRENT_USER, "Software\\A"), ERROR_SUCCESS);
        EXPECT_NE(key.SetDWORDValue("Secret", 9), ERROR_SUCCESS);
    }
    // The file the link names is neither read, changed nor made.
    EXPECT_EQ(ReadDword("Software\\A", "Secret"), 0xFFFFFFFFu);
    if (c.targetExists)
        EXPECT_EQ(m_config.Read(c.target), kept);
    else
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(target)));
    EXPECT_TRUE(std::filesystem::is_symlink(m_config.path() / "Morvessan" / c.name));
}

INSTANTIATE_TEST_SUITE_P(
    PlantedLinks, RegistryLinkTest,
    testing::Values(LinkCase{"the store to another file", "Registry.reg", "victim.reg", true},
                    LinkCase{"the store to a file not there", "Registry.reg", "made.reg", false},
                    LinkCase{"the lock to a file not there", "Registry.lock", "made.lock", false}),
    [](const testing::TestParamInfo<LinkCase>& info) { return "Case" + std::to_string(info.index); });

TEST_F(RegistryTest, TheStoresFoldersAreItsUsersAloneWhateverTheUmask) {
    // The configuration folder is missing too: both are made on the first change.
    struct Case {
        mode_t umask;
    };
    const Case cases[] = {{0}, {002}, {077}};
    for (const Case& c : cases) {
        const std::filesystem::path config = m_config.path() / ("config-" + std::to_string(c.umask));
        setenv("XDG_CONFIG_HOME", config.c_str(), 1);  // given back with the fixture
        const mode_t before = ::umask(c.umask);
        RegKey key;
        const LONG rc = key.Create(HKEY_CURRENT_USER, "Software\\A");
        ::umask(before);
        ASSERT_EQ(rc, ERROR_SUCCESS);
        EXPECT_EQ(ModeOf(config), 0700u) << std::oct << c.umask;
        EXPECT_EQ(ModeOf(config / "Morvessan"), 0700u) << std::oct << c.umask;
    }
}

TEST_F(RegistryTest, AStoreThatCannotBeReadIsNeverWrittenOver) {
    // A store larger than any settings file is read: its values are not
    // seen, and a change must not replace it by the change alone.
    WriteStore("Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Software\\A]\n\"Kept\"=dword:00000001\n");
    const std::string store = RegKey::StoreFilePath();
    ASSERT_EQ(ReadDword("Software\\A", "Kept"), 1u);
    const auto size = std::filesystem::file_size(store);
    std::filesystem::resize_file(store, kMaxSettingsFileBytes + 1);  // sparse: nothing is written
    for (int attempt = 0; attempt < 2; ++attempt) {
        RegKey key;
        EXPECT_EQ(key.Create(HKEY_CURRENT_USER, "Software\\B"), ERROR_ACCESS_DENIED);
        EXPECT_EQ(std::filesystem::file_size(store), kMaxSettingsFileBytes + 1);
    }
    // Once the file is readable again, its values are there.
    std::filesystem::resize_file(store, size);
    EXPECT_EQ(ReadDword("Software\\A", "Kept"), 1u);
}

// A store edited by hand may name a key or a value twice. Sections of one
// key (compared without case, doubled backslashes dropped) add up; of values
// of one name, the last readable one counts.
struct DuplicateCase {
    const char* what;
    const char* body;  // below the store's first line
    const char* name;
    DWORD expected;  // as ReadDword gives it
};

void PrintTo(const DuplicateCase& c, std::ostream* os) { *os << c.what; }

class RegistryDuplicateTest : public RegistryTest, public testing::WithParamInterface<DuplicateCase> {};

TEST_P(RegistryDuplicateTest, TheLastReadableValueCounts) {
    const DuplicateCase& c = GetParam();
    WriteStore(std::string("; hand-edited\n") + c.body);
    EXPECT_EQ(ReadDword("Software\\A", c.name), c.expected) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    HandEditedStores, RegistryDuplicateTest,
    testing::Values(
        DuplicateCase{"same section", "[HKEY_CURRENT_USER\\Software\\A]\n\"V\"=dword:1\n\"v\"=dword:2\n", "V", 2},
        DuplicateCase{"later section spelt otherwise",
                      "[HKEY_CURRENT_USER\\Software\\A]\n\"V\"=dword:1\n[hkey_current_user\\SOFTWARE\\\\a\\]\n"
                      "\"V\"=dword:3\n",
                      "v", 3},
        DuplicateCase{"values of both sections kept",
                      "[HKEY_CURRENT_USER\\Software\\A]\n\"V\"=dword:1\n[HKEY_CURRENT_USER\\Software\\A]\n"
                      "\"W\"=dword:4\n",
                      "V", 1},
        DuplicateCase{"a later unreadable one is passed over",
                      "[HKEY_CURRENT_USER\\Software\\A]\n\"V\"=dword:5\n\"V\"=dword:xyz\n\"V\"=hex:0\n", "V", 5},
        DuplicateCase{"the other key's value is not taken",
                      "[HKEY_CURRENT_USER\\Software\\A]\n\"V\"=dword:6\n[HKEY_CURRENT_USER\\Software\\A\\B]\n"
                      "\"V\"=dword:7\n",
                      "V", 6}),
    [](const testing::TestParamInfo<DuplicateCase>& info) { return "Case" + std::to_string(info.index); });

TEST_F(RegistryTest, AChangeRewritesAHandEditedStoreWithOneEntryPerName) {
    WriteStore("[HKEY_CURRENT_USER\\Software\\A]\n\"Count\"=dword:1\n\"Name\"=\"first\"\n"
               "[hkey_current_user\\SOFTWARE\\a]\n\"COUNT\"=dword:2\n\"Extra\"=hex:01,02\n"
               "[HKEY_CURRENT_USER\\Software\\B]\n\"Type\"=hex(7):41,00\n");
    RegKey key;
    ASSERT_EQ(key.Open(HKEY_CURRENT_USER, "software\\a", KEY_ALL_ACCESS), ERROR_SUCCESS);
    ASSERT_EQ(key.SetDWORDValue("count", 9), ERROR_SUCCESS);
    ASSERT_EQ(key.SetDWORDValue("New", 5), ERROR_SUCCESS);
    // The key keeps its first spelling and place, a value its place and the
    // spelling the store last gave it.
    EXPECT_EQ(m_config.Read("Morvessan/Registry.reg"),
              "; Registry values of the Morvessan programs for this user.\n"
              "\n[HKEY_CURRENT_USER\\Software\\A]\n\"COUNT\"=dword:00000009\n\"Name\"=\"first\"\n"
              "\"Extra\"=hex:01,02\n\"New\"=dword:00000005\n"
              "\n[HKEY_CURRENT_USER\\Software\\B]\n\"Type\"=hex(7):41,00\n");
}

// Another process changes the store between two queries of an open key.
struct OtherWriterCase {
    const char* what;
    StoreWriter how;
    const char* body;
    LONG rc;
    DWORD expected;
};

void PrintTo(const OtherWriterCase& c, std::ostream* os) { *os << c.what; }

class RegistryOtherWriterTest : public RegistryTest, public testing::WithParamInterface<OtherWriterCase> {};

TEST_P(RegistryOtherWriterTest, TheNextQuerySeesTheChange) {
    const OtherWriterCase& c = GetParam();
    RegKey key;
    ASSERT_EQ(key.Create(HKEY_CURRENT_USER, "Software\\A"), ERROR_SUCCESS);
    ASSERT_EQ(key.SetDWORDValue("V", 1), ERROR_SUCCESS);
    DWORD v = 0;
    ASSERT_EQ(key.QueryDWORDValue("V", v), ERROR_SUCCESS);
    ASSERT_EQ(v, 1u);
    if (c.body) {
        WriteStore(c.body, c.how);
    } else {
        ASSERT_TRUE(std::filesystem::remove(RegKey::StoreFilePath()));
    }
    v = 0;
    EXPECT_EQ(key.QueryDWORDValue("V", v), c.rc) << c.what;
    if (c.rc == ERROR_SUCCESS) {
        EXPECT_EQ(v, c.expected) << c.what;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Writers, RegistryOtherWriterTest,
    testing::Values(
        // The same size as the store this process wrote: only the file's
        // identity tells the versions apart.
        OtherWriterCase{"replaced, same size", StoreWriter::Rename,
                        "; Registry values of the Morvessan programs for this user.\n"
                        "\n[HKEY_CURRENT_USER\\Software\\A]\n\"V\"=dword:00000002\n",
                        ERROR_SUCCESS, 2},
        OtherWriterCase{"rewritten in place", StoreWriter::InPlace,
                        "[HKEY_CURRENT_USER\\Software\\A]\n\"V\"=dword:3\n", ERROR_SUCCESS, 3},
        OtherWriterCase{"value removed", StoreWriter::Rename, "[HKEY_CURRENT_USER\\Software\\A]\n",
                        ERROR_FILE_NOT_FOUND, 0},
        OtherWriterCase{"store removed", StoreWriter::Rename, nullptr, ERROR_FILE_NOT_FOUND, 0}),
    [](const testing::TestParamInfo<OtherWriterCase>& info) { return "Case" + std::to_string(info.index); });

TEST_F(RegistryTest, TheStoreIsParsedOncePerChange) {
    WriteStore("[HKEY_CURRENT_USER\\Software\\A]\n\"V\"=dword:1\n");
    const auto parses = [start = RegistryStoreParsesForTesting()] { return RegistryStoreParsesForTesting() - start; };
    RegKey key;
    ASSERT_EQ(key.Open(HKEY_CURRENT_USER, "Software\\A", KEY_ALL_ACCESS), ERROR_SUCCESS);
    DWORD v = 0;
    for (int i = 0; i < 20; ++i) ASSERT_EQ(key.QueryDWORDValue("V", v), ERROR_SUCCESS);
    EXPECT_EQ(parses(), 1u);
    // This process's own change is not read back.
    ASSERT_EQ(key.SetDWORDValue("W", 2), ERROR_SUCCESS);
    for (int i = 0; i < 20; ++i) ASSERT_EQ(key.QueryDWORDValue("W", v), ERROR_SUCCESS);
    EXPECT_EQ(v, 2u);
    EXPECT_EQ(parses(), 1u);
    // Another's change is read once.
    WriteStore("[HKEY_CURRENT_USER\\Software\\A]\n\"V\"=dword:3\n");
    for (int i = 0; i < 20; ++i) ASSERT_EQ(key.QueryDWORDValue("V", v), ERROR_SUCCESS);
    EXPECT_EQ(v, 3u);
    EXPECT_EQ(parses(), 2u);
    // A store of another user (another folder) is another store.
    TempDir other;
    setenv("XDG_CONFIG_HOME", other.str().c_str(), 1);
    EXPECT_EQ(key.QueryDWORDValue("V", v), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(parses(), 3u);
}

// The device worker changes values while the window's thread reads them.
TEST_F(RegistryTest, ThreadsReadingAndWritingAtOnceSeeEveryWrite) {
    constexpr int kWriters = 3;
    constexpr int kReaders = 3;
    constexpr int kWrites = 20;
    const auto name = [](int t, int i) { return "T" + std::to_string(t) + "_" + std::to_string(i); };
    const auto expected = [](int t, int i) { return static_cast<DWORD>(t * 1000 + i); };
    {
        RegKey key;
        ASSERT_EQ(key.Create(HKEY_CURRENT_USER, "Software\\Morvessan\\Scanner"), ERROR_SUCCESS);
    }
    std::vector<int> failures(kWriters + kReaders, 0);
    std::atomic<int> writing{kWriters};
    {
        std::vector<std::jthread> threads;
        for (int t = 0; t < kWriters; ++t)
            threads.emplace_back([&, t] {
                RegKey key;
                if (key.Open(HKEY_CURRENT_USER, "Software\\Morvessan\\Scanner", KEY_ALL_ACCESS) != ERROR_SUCCESS)
                    ++failures[t];
                for (int i = 0; i < kWrites; ++i) {
                    DWORD v = 0;
                    if (key.SetDWORDValue(name(t, i).c_str(), expected(t, i)) != ERROR_SUCCESS ||
                        key.QueryDWORDValue(name(t, i).c_str(), v) != ERROR_SUCCESS || v != expected(t, i))
                        ++failures[t];
                }
                --writing;
            });
        // A reader sees each value either not yet written or as written.
        for (int r = 0; r < kReaders; ++r)
            threads.emplace_back([&, r] {
                RegKey key;
                if (key.Open(HKEY_CURRENT_USER, "Software\\Morvessan\\Scanner") != ERROR_SUCCESS)
                    ++failures[kWriters + r];
                while (writing > 0)
                    for (int t = 0; t < kWriters; ++t)
                        for (int i = 0; i < kWrites; ++i) {
                            DWORD v = 0;
                            const LONG rc = key.QueryDWORDValue(name(t, i).c_str(), v);
                            if (rc == ERROR_SUCCESS ? v != expected(t, i) : rc != ERROR_FILE_NOT_FOUND)
                                ++failures[kWriters + r];
                        }
            });
    }
    for (size_t t = 0; t < failures.size(); ++t) EXPECT_EQ(failures[t], 0) << "thread " << t;
    for (int t = 0; t < kWriters; ++t)
        for (int i = 0; i < kWrites; ++i)
            EXPECT_EQ(ReadDword("Software\\Morvessan\\Scanner", name(t, i).c_str()), expected(t, i)) << name(t, i);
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

}  // namespace registry_test
