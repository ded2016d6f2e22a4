#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "platform/PrivateProfile.h"
#include "platform/ProfileFile.h"
#include "support/TempDir.h"

namespace private_profile_test {
namespace {

class PrivateProfileTest : public testing::Test {
protected:
    std::string WriteIni(const std::string& bytes) { return dir.Write("Test.ini", bytes).string(); }
    std::string ReadString(const std::string& path, const char* section, const char* key,
                           const char* def = "dflt", DWORD size = 256) {
        char buffer[256];
        DWORD n = GetPrivateProfileStringA(section, key, def, buffer, size, path.c_str());
        EXPECT_EQ(n, std::string(buffer).size());
        return buffer;
    }
    TempDir dir;
};

const char kSample[] =
    "; settings for the test\r\n"
    "[Debug]\r\n"
    "Shipment=1\r\n"
    "  Spaced Key  =   spaced value   \r\n"
    "Quoted=\"  inner  \"\r\n"
    "Single='x'\r\n"
    "HalfQuoted=\"abc\r\n"
    "Inline=5 ; not a comment\r\n"
    "NoEquals\r\n"
    "Empty=\r\n"
    "Dup=first\r\n"
    "dup=second\r\n"
    "[ Setup ]\r\n"
    "DispOnly=1\r\n"
    "[debug]\r\n"
    "Late=never seen\r\n";

TEST_F(PrivateProfileTest, StringReadsFollowTheWindowsRules) {
    const std::string path = WriteIni(kSample);
    struct Case {
        const char* section;
        const char* key;
        const char* expected;
    };
    const Case cases[] = {
        {"Debug", "Shipment", "1"},
        {"DEBUG", "shipment", "1"},            // names compare without case
        {"Debug", "Spaced Key", "spaced value"},  // blanks around key and value dropped
        {" Debug ", " Spaced Key ", "spaced value"},
        {"Debug", "Quoted", "  inner  "},      // quotes removed, inner blanks kept
        {"Debug", "Single", "x"},
        {"Debug", "HalfQuoted", "\"abc"},      // an unmatched quote stays
        {"Debug", "Inline", "5 ; not a comment"},
        {"Debug", "NoEquals", "dflt"},         // a line without '=' names no key
        {"Debug", "Empty", ""},                // present but empty: not the default
        {"Debug", "Dup", "first"},             // the first key of a name counts
        {"Setup", "DispOnly", "1"},            // blanks inside the brackets dropped
        {"Debug", "Late", "dflt"},             // only the first section of a name is read
        {"Debug", "Missing", "dflt"},
        {"Missing", "Shipment", "dflt"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReadString(path, c.section, c.key), c.expected) << c.section << "/" << c.key;
}

TEST_F(PrivateProfileTest, MissingFileAndDefaults) {
    const std::string missing = (dir.path() / "none.ini").string();
    EXPECT_EQ(ReadString(missing, "Debug", "Factory", "abc  "), "abc");  // trailing blanks cut
    EXPECT_EQ(ReadString(missing, "Debug", "Factory", nullptr), "");
    EXPECT_EQ(static_cast<int>(GetPrivateProfileIntA("Debug", "CarriageTest", -1, missing.c_str())), -1);
    // A folder in place of the file reads like a missing file.
    EXPECT_EQ(ReadString(dir.str(), "Debug", "x"), "dflt");
}

TEST_F(PrivateProfileTest, ValueIsCutToTheBuffer) {
    const std::string path = WriteIni("[Debug]\nFactory=ABC\n");
    char buffer[8] = "zzzzzzz";
    // Size 2: one character and its terminator, as the Factory field needs.
    EXPECT_EQ(GetPrivateProfileStringA("Debug", "Factory", "", buffer, 2, path.c_str()), 1u);
    EXPECT_STREQ(buffer, "A");
    EXPECT_EQ(buffer[2], 'z');  // nothing written past the buffer
    EXPECT_EQ(GetPrivateProfileStringA("Debug", "Factory", "", buffer, 1, path.c_str()), 0u);
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(GetPrivateProfileStringA("Debug", "Factory", "", buffer, 0, path.c_str()), 0u);
}

TEST_F(PrivateProfileTest, IntegersParseLikeTheWindowsFunction) {
    struct Case {
        const char* value;
        int expected;
    };
    const Case cases[] = {
        {"42", 42},         {"-7", -7},          {"+9", 9},          {"   15", 15},
        {"12abc", 12},      {"abc", 0},          {"0x1F", 31},       {"0X10", 16},
        {"-0x10", -16},     {"0x", 0},           {"0xZ", 0},         {"\"8\"", 8},
        {"", 77},           // empty value: the default
        {"4294967295", -1}, {"4294967311", 15},  // overflow wraps modulo 2^32
        {"99999999999", 1215752191},  // 10^11 - 1 modulo 2^32
        {"- 5", 0},         {"1.5", 1},          {"08", 8},
    };
    std::string ini = "[N]\n";
    for (size_t i = 0; i < std::size(cases); ++i)
        ini += "k" + std::to_string(i) + "=" + cases[i].value + "\n";
    const std::string path = WriteIni(ini);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const std::string key = "k" + std::to_string(i);
        EXPECT_EQ(static_cast<int>(GetPrivateProfileIntA("N", key.c_str(), 77, path.c_str())),
                  cases[i].expected)
            << cases[i].value;
    }
    EXPECT_EQ(static_cast<int>(GetPrivateProfileIntA("N", "missing", -1, path.c_str())), -1);
}

TEST_F(PrivateProfileTest, DamagedFilesGiveDefaultsNotCrashes) {
    std::string garbage;
    for (int i = 0; i < 4096; ++i) garbage += static_cast<char>((i * 7919) & 0xFF);
    const std::string hugeLine = "[Debug]\nLong=" + std::string(1 << 20, 'x') + "\nAfter=3\n";
    struct Case {
        std::string bytes;
        std::string after;  // what [Debug] After reads
    };
    const Case cases[] = {
        {garbage, "dflt"},
        {garbage + "\n[Debug]\nAfter=1\n", "1"},
        {"[Debug\nAfter=2\n", "dflt"},                 // header without ']' opens no section
        {std::string("[Debug]\nAft\0er=9\nAfter=4\n", 24), "4"},
        {hugeLine, "3"},
        {"After=5\n[Debug]\n", "dflt"},                // keys before any section
        {"\xEF\xBB\xBF[Debug]\nAfter=6\n", "6"},       // byte-order mark
        {"[Debug]\rAfter=7\r", "7"},                   // CR line ends
        {"[Debug]\nAfter=\"\"\n", ""},
    };
    for (const Case& c : cases) {
        const std::string path = WriteIni(c.bytes);
        EXPECT_EQ(ReadString(path, "Debug", "After"), c.after);
    }
    const std::string path = WriteIni(hugeLine);
    char buffer[16];
    EXPECT_EQ(GetPrivateProfileStringA("Debug", "Long", "", buffer, sizeof buffer, path.c_str()), 15u);
    EXPECT_EQ(std::string(buffer), std::string(15, 'x'));
}

TEST_F(PrivateProfileTest, WritesKeepEveryOtherLine) {
    const std::string original =
        "; top comment\r\n"
        "[Debug]\r\n"
        "Shipment = 0\r\n"
        "; keep me\r\n"
        "Aging=1\r\n"
        "\r\n"
        "; about setup\r\n"
        "[Setup]\r\n"
        "DispOnly=0";  // no line end at the end
    struct Case {
        const char* section;
        const char* key;
        const char* value;
        std::string expected;
    };
    const Case cases[] = {
        {"debug", "SHIPMENT", "1",  // the line keeps its key's spelling and line end
         "; top comment\r\n[Debug]\r\nShipment=1\r\n; keep me\r\nAging=1\r\n\r\n; about setup\r\n"
         "[Setup]\r\nDispOnly=0"},
        {"Debug", "OEM", "2",  // a new key goes after the section's last key
         "; top comment\r\n[Debug]\r\nShipment = 0\r\n; keep me\r\nAging=1\r\nOEM=2\r\n\r\n"
         "; about setup\r\n[Setup]\r\nDispOnly=0"},
        {"Setup", "New", "x",
         "; top comment\r\n[Debug]\r\nShipment = 0\r\n; keep me\r\nAging=1\r\n\r\n; about setup\r\n"
         "[Setup]\r\nDispOnly=0\r\nNew=x\r\n"},
        {"WiFi", "Channel", "11",  // a new section at the end, in the file's line ends
         "; top comment\r\n[Debug]\r\nShipment = 0\r\n; keep me\r\nAging=1\r\n\r\n; about setup\r\n"
         "[Setup]\r\nDispOnly=0\r\n[WiFi]\r\nChannel=11\r\n"},
        {"Debug", "Aging", nullptr,  // a null value removes the key
         "; top comment\r\n[Debug]\r\nShipment = 0\r\n; keep me\r\n\r\n; about setup\r\n"
         "[Setup]\r\nDispOnly=0"},
        {"Debug", nullptr, nullptr,  // a null key removes the section
         "; top comment\r\n[Setup]\r\nDispOnly=0"},
        {"Debug", "Missing", nullptr, original},
    };
    for (const Case& c : cases) {
        const std::string path = WriteIni(original);
        EXPECT_TRUE(WritePrivateProfileStringA(c.section, c.key, c.value, path.c_str()));
        EXPECT_EQ(dir.Read("Test.ini"), c.expected) << c.section << "/" << (c.key ? c.key : "-");
    }
}

TEST_F(PrivateProfileTest, WriteCreatesTheFileAndReadsBack) {
    const std::string path = (dir.path() / "New.ini").string();
    ASSERT_TRUE(WritePrivateProfileStringA("Debug", "Factory", "ABC", path.c_str()));
    ASSERT_TRUE(WritePrivateProfileStringA("Debug", "Count", "12", path.c_str()));
    EXPECT_EQ(dir.Read("New.ini"), "[Debug]\nFactory=ABC\nCount=12\n");
    EXPECT_EQ(GetPrivateProfileIntA("debug", "count", 0, path.c_str()), 12u);
    // A missing folder is not created.
    EXPECT_FALSE(WritePrivateProfileStringA("A", "b", "c", (dir.path() / "no/x.ini").c_str()));
}

TEST_F(PrivateProfileTest, WriteRefusesWhatWouldNotReadBack) {
    const std::string original = "[Debug]\nA=1\n";
    struct Case {
        const char* section;
        const char* key;
        const char* value;
    };
    const Case cases[] = {
        {"Debug", "A", "1\r\nInjected=1"}, {"Debug", "A=B", "1"}, {"De]bug", "A", "1"},
        {"Debug", "[X]", "1"},             {"Debug", ";A", "1"},  {"Debug", "", "1"},
        {"", "A", "1"},                    {"Debug\n", "A", "1"}, {nullptr, "A", "1"},
    };
    for (const Case& c : cases) {
        const std::string path = WriteIni(original);
        EXPECT_FALSE(WritePrivateProfileStringA(c.section, c.key, c.value, path.c_str()))
            << (c.section ? c.section : "-") << "/" << c.key;
        EXPECT_EQ(dir.Read("Test.ini"), original);
    }
}

TEST_F(PrivateProfileTest, WriterTrimsNamesAsTheReaderDoes) {
    // Written twice, the key must be found again and its line replaced: a
    // blank the reader drops but the writer kept would add a second line
    // that is never read.
    struct Case {
        const char* what;
        const char* section;
        const char* key;
    };
    const Case cases[] = {
        {"space", " Debug ", " Aging "},
        {"tab", "\tDebug\t", "\tAging\t"},
        {"vertical tab", "Debug\v", "Aging\v"},
        {"form feed", "\fDebug", "\fAging"},
        {"mixed", " \t\v\fDebug\f\v\t ", "\v \fAging\t\f \v"},
        {"key only", "Debug", "\vAging\f"},
        {"section only", "\f\vDebug", "Aging"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = WriteIni("");
        ASSERT_TRUE(WritePrivateProfileStringA(c.section, c.key, "1", path.c_str()));
        ASSERT_TRUE(WritePrivateProfileStringA(c.section, c.key, "2", path.c_str()));
        EXPECT_EQ(dir.Read("Test.ini"), "[Debug]\nAging=2\n");
        EXPECT_EQ(ReadString(path, c.section, c.key), "2");
        EXPECT_EQ(ReadString(path, "Debug", "Aging"), "2");
    }
    // The same rule decides what a key starts with once trimmed.
    const std::string path = WriteIni("[Debug]\nA=1\n");
    EXPECT_FALSE(WritePrivateProfileStringA("Debug", "\v[Debug]", "1", path.c_str()));
    EXPECT_FALSE(WritePrivateProfileStringA("Debug", "\f;A", "1", path.c_str()));
    EXPECT_EQ(dir.Read("Test.ini"), "[Debug]\nA=1\n");
}

TEST_F(PrivateProfileTest, WriteReplacesTheFileWholeAndKeepsItsMode) {
    const std::string path = WriteIni("[Debug]\nA=1\n");
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    struct stat before;
    ASSERT_EQ(stat(path.c_str(), &before), 0);
    ASSERT_TRUE(WritePrivateProfileStringA("Debug", "A", "2", path.c_str()));
    struct stat after;
    ASSERT_EQ(stat(path.c_str(), &after), 0);
    EXPECT_NE(before.st_ino, after.st_ino);  // a new file renamed into place
    EXPECT_EQ(after.st_mode & 07777, 0640u);
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        (void)entry;
        ++files;
    }
    EXPECT_EQ(files, 1);  // no temporary file left behind
    // Through a symbolic link the linked file is changed, the link stays.
    const auto link = dir.path() / "Link.ini";
    std::filesystem::create_symlink(path, link);
    ASSERT_TRUE(WritePrivateProfileStringA("Debug", "A", "3", link.c_str()));
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(dir.Read("Test.ini"), "[Debug]\nA=3\n");
}

TEST_F(PrivateProfileTest, AFileJustChangedIsAlwaysReadAfresh) {
    // Rewritten in place with the same size, within the same clock tick:
    // only the content tells the versions apart.
    const std::string path = WriteIni("[Debug]\nA=1\n");
    EXPECT_EQ(GetPrivateProfileIntA("Debug", "A", 0, path.c_str()), 1u);
    WriteIni("[Debug]\nA=2\n");
    EXPECT_EQ(GetPrivateProfileIntA("Debug", "A", 0, path.c_str()), 2u);
}

TEST_F(PrivateProfileTest, AKeptFileIsReadAgainWhenItChanges) {
    ProfileFile::SetSettleSecondsForTesting(-100);  // keep every file at once
    const std::string path = WriteIni("[Debug]\nA=1\n");
    EXPECT_EQ(GetPrivateProfileIntA("Debug", "A", 0, path.c_str()), 1u);
    EXPECT_EQ(ProfileFile::Read(path), ProfileFile::Read(path));  // the same parsed copy
    struct Change {
        const char* what;
        void (*apply)(const std::string& path, TempDir& dir);
        UINT expected;
    };
    const Change changes[] = {
        {"written through the profile functions",
         [](const std::string& p, TempDir&) { WritePrivateProfileStringA("Debug", "A", "2", p.c_str()); }, 2},
        {"rewritten in place, another size",
         [](const std::string&, TempDir& d) { d.Write("Test.ini", "[Debug]\nA=33\n"); }, 33},
        {"removed", [](const std::string& p, TempDir&) { std::filesystem::remove(p); }, 0},
    };
    for (const Change& c : changes) {
        c.apply(path, dir);
        EXPECT_EQ(GetPrivateProfileIntA("Debug", "A", 0, path.c_str()), c.expected) << c.what;
    }
    ProfileFile::SetSettleSecondsForTesting(3);
}

TEST_F(PrivateProfileTest, LargeFilesFindEveryKeyWhateverItsLengthOrCase) {
    // Keys of 1 to 40 characters in many sections, lines of every length so
    // that line ends fall at every place of the reader's 64-byte pieces;
    // then one section repeated, which is never read, and names that differ
    // only where a case-blind hash cannot tell them apart.
    auto key = [](int section, int length) {
        std::string k;
        for (int i = 0; i < length; ++i) k += static_cast<char>('a' + (section * 7 + i * 3) % 26);
        return k;
    };
    auto upper = [](std::string s) {
        for (char& c : s) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
        return s;
    };
    std::string ini = "; generated\r\n";
    for (int s = 0; s < 60; ++s) {
        ini += "[Sec" + std::to_string(s) + "]" + (s % 2 ? "\n" : "\r\n");
        for (int len = 1; len <= 40; ++len)
            ini += key(s, len) + std::string(len % 3, ' ') + "=" + std::to_string(s * 100 + len) + (len % 2 ? "\r\n" : "\n");
    }
    ini += "[sec7]\r\n" + key(7, 5) + "=never\r\nOnlyHere=1\r\n";
    ini += "[Odd]\r\na@b=at\r\n";
    const std::string path = WriteIni(ini);
    int wrong = 0;
    for (int s = 0; s < 60; ++s)
        for (int len = 1; len <= 40; ++len) {
            const std::string section = (s % 3 ? "SEC" : "sec") + std::to_string(s);
            const std::string k = len % 2 ? upper(key(s, len)) : key(s, len);
            if (static_cast<int>(GetPrivateProfileIntA(section.c_str(), k.c_str(), -1, path.c_str())) != s * 100 + len)
                ++wrong;
        }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(ReadString(path, "Sec7", upper(key(7, 5)).c_str()), std::to_string(705));
    EXPECT_EQ(ReadString(path, "Sec7", "OnlyHere"), "dflt");
    EXPECT_EQ(ReadString(path, "Sec3", key(3, 41).c_str()), "dflt");
    EXPECT_EQ(ReadString(path, "odd", "A@B"), "at");
    EXPECT_EQ(ReadString(path, "odd", "a`b"), "dflt");  // '`' is not the lower case of '@'
}

TEST_F(PrivateProfileTest, ANameWithoutAFullPathNamesNoFile) {
    // A file name without its folder never means the current folder, which
    // need not be the user's own: such a name reads as a missing file and
    // cannot be written.
    const std::filesystem::path before = std::filesystem::current_path();
    dir.Write("Dorvik.ini", "[Debug]\nShipment=1\n");
    std::filesystem::current_path(dir.path());
    struct Case {
        const char* name;
    };
    const Case cases[] = {{"Dorvik.ini"}, {"./Dorvik.ini"}, {""}};
    for (const Case& c : cases) {
        EXPECT_EQ(GetPrivateProfileIntA("Debug", "Shipment", 0, c.name), 0u) << c.name;
        EXPECT_EQ(ReadString(c.name, "Debug", "Shipment"), "dflt") << c.name;
        EXPECT_EQ(ProfileFile::Read(c.name)->Find("Debug", "Shipment"), std::nullopt) << c.name;
        EXPECT_FALSE(WritePrivateProfileStringA("Debug", "Shipment", "2", c.name)) << c.name;
    }
    EXPECT_FALSE(WritePrivateProfileStringA("Debug", "Aging", "1", "New.ini"));
    std::filesystem::current_path(before);
    EXPECT_EQ(dir.Read("Dorvik.ini"), "[Debug]\nShipment=1\n");
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "New.ini"));
    // The same file by its full path is read.
    EXPECT_EQ(GetPrivateProfileIntA("Debug", "Shipment", 0, (dir.path() / "Dorvik.ini").c_str()), 1u);
}

}  // namespace

}  // namespace private_profile_test
