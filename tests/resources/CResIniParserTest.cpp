// The language-file grammar and the low-level lookups.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "resources/CResIni.h"
#include "support/TempDir.h"

namespace c_res_ini_parser_test {
using namespace std::string_literals;

namespace {

class ParserTest : public testing::Test {
protected:
    // Parses the bytes as a language file; returns InitIniFile's result.
    int Load(const std::string& bytes) { return m_ini.InitIniFile(m_dir.Write("lang.ini", bytes).c_str()); }
    // The default is a marker no file here contains, so a missed lookup can be told from a key
    // found with an empty value.
    std::string Read(const char* section, const char* key, const char* def = "<default>") {
        char buffer[1024];
        m_ini.IniReadString(section, key, def, buffer, sizeof buffer);
        return buffer;
    }

    TempDir m_dir;
    CResIni m_ini;
};

// The file is a std::string because some cases hold a NUL, which would end a plain C string before
// the bytes that matter.
struct LookupCase {
    const char* name;
    std::string file;
    const char* section;
    const char* key;
    std::string expected;  // "<default>" when the lookup misses
};

TEST_F(ParserTest, LookupsFollowTheGrammar) {
    // Blanks are treated differently on each side of the equals sign: "  key  =  value  " gives
    // the key "  key" and the value "value  ", so only the blanks next to the sign go. Escapes are
    // found from left to right without pairing backslashes: in a\\nb the first backslash stays and
    // the second forms a line feed with the n. The cases with a NUL need the s suffix, or the text
    // would end there before it reached the parser.
    const std::vector<LookupCase> cases = {
        {"blanks around the equals sign", "[S]\n  key  =  value  \n", "S", "  key", "value  "},
        {"indented key keeps its blanks", "[S]\n  key=v\n", "S", "key", "<default>"},
        {"text after the bracket is ignored", "[S] trailing; text\nk=v\n", "S", "k", "v"},
        {"unclosed bracket is a key line", "[S]\n[abc=1\n", "S", "[abc", "1"},
        {"unclosed bracket opens no section", "[abc\nk=v\n", "abc", "k", "<default>"},
        {"indented header opens nothing", "[S]\n [T]\nk=v\n", "S", "k", "v"},
        {"indented comment is a key line", "[S]\n ;c=1\n", "S", " ;c", "1"},
        {"comment line is never a key", "[S]\n;k=v\n", "S", ";k", "<default>"},
        {"tab escape between letters", "[S]\nk=a\\tb\n", "S", "k", "a\tb"},
        {"leading escaped line feed is kept", "[S]\nk=  \\nX\n", "S", "k", "\nX"},
        {"two backslashes before n", "[S]\nk=a\\\\nb\n", "S", "k", "a\\\nb"},
        {"all three escapes", "[S]\nk=1\\r\\n2\\t3\n", "S", "k", "1\r\n2\t3"},
        {"lone backslash at the end stays", "[S]\nk=ab\\\n", "S", "k", "ab\\"},
        {"escapes in section names", "[A\\tB]\nk=v\n", "A\tB", "k", "v"},
        {"value holding equals signs", "[S]\nk=a=b=c\n", "S", "k", "a=b=c"},
        {"empty value is found", "[S]\nk=\n", "S", "k", ""},
        {"key only in the second section of the name", "[S]\na=1\n[T]\nk=t\n[S]\nk=2\n", "S", "k", "2"},
        {"key in both sections: the first wins", "[S]\nk=1\n[S]\nk=2\n", "S", "k", "1"},
        {"duplicate key in one section: the first wins", "[S]\nk=1\nk=2\n", "S", "k", "1"},
        {"adjacent sections of one name", "[S]\n[S]\nk=2\n", "S", "k", "2"},
        {"lines before the first section", "k=v\n[S]\n", "S", "k", "<default>"},
        {"sections are case-sensitive", "[S]\nk=v\n", "s", "k", "<default>"},
        {"keys are case-sensitive", "[S]\nk=v\n", "S", "K", "<default>"},
        {"empty section name", "[]\nk=v\n", "", "k", "v"},
        {"CR LF line ends", "[S]\r\nk=v\r\nz=w", "S", "k", "v"},
        {"CR CR LF loses both", "[S]\r\r\nk=v\r\r\n", "S", "k", "v"},
        {"last line without line feed", "[S]\nk=v\nlast=x", "S", "last", "x"},
        {"NUL ends the file", "[S]\nk=v\0w\nz=1\n"s, "S", "k", "v"},
        {"NUL ends the file for later lines", "[S]\nk=v\0w\nz=1\n"s, "S", "z", "<default>"},
        {"0x1A ends the file", "[S]\nk=v\x1Az=1\n", "S", "k", "v"},
        {"high bytes are text, not blanks", "[S]\nk=\xC3\xA9t\xC3\xA9 \n", "S", "k", "\xC3\xA9t\xC3\xA9 "},
    };
    for (const LookupCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each load replaces the list of the case before, so no case sees another's keys.
        ASSERT_EQ(Load(c.file), 0);
        EXPECT_EQ(Read(c.section, c.key), c.expected);
    }
}

TEST_F(ParserTest, NullSectionOrKeyMisses) {
    ASSERT_EQ(Load("[S]\nk=v\n"), 0);
    EXPECT_EQ(Read(nullptr, "k"), "<default>");
    EXPECT_EQ(Read("S", nullptr), "<default>");
    // A null default is read as an empty text, not passed on as a null pointer.
    EXPECT_EQ(Read("S", "missing", nullptr), "");
}

TEST_F(ParserTest, CrLfAndLfFilesReadAlike) {
    const std::string lf = "; comment\n[S]\nk=one\n\n[T]\nx = 2 \n";
    std::string crlf;
    // Puts a CR before each line feed, so the two files differ in nothing but their line ends.
    for (char c : lf) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    ASSERT_EQ(Load(lf), 0);
    // Gives "one|2 ": the blank after the 2 must survive in both files, while the CR behind it
    // must not.
    const std::string a = Read("S", "k") + "|" + Read("T", "x");
    char sections[64];
    const DWORD na = m_ini.IniEnumSections(sections, sizeof sections);
    ASSERT_EQ(Load(crlf), 0);
    EXPECT_EQ(Read("S", "k") + "|" + Read("T", "x"), a);
    EXPECT_EQ(m_ini.IniEnumSections(sections, sizeof sections), na);
}

TEST_F(ParserTest, IniReadStringCutsAndReportsTheFullLength) {
    ASSERT_EQ(Load("[S]\nk=abcdef\n"), 0);
    char small[4] = {'x', 'x', 'x', 'x'};
    // The result counts the whole value and its terminator, 6 + 1, although only three letters and
    // the terminator fit. A caller can thus see that the text was cut.
    EXPECT_EQ(m_ini.IniReadString("S", "k", "", small, sizeof small), 7u);
    EXPECT_STREQ(small, "abc");
    EXPECT_EQ(m_ini.IniReadString("S", "k", "", nullptr, 10), 0u);
    // A default is cut and counted just as a value is: "dflt" needs 5 bytes.
    EXPECT_EQ(m_ini.IniReadString("S", "none", "dflt", small, sizeof small), 5u);
    EXPECT_STREQ(small, "dfl");
}

TEST_F(ParserTest, IniReadIntReadsLikeTheCLibrary) {
    // The default of 5 stands in only for a missing key. A key that is there but holds no digits
    // gives 0, digits before letters count, and a number too large for an int stops at the largest
    // one.
    ASSERT_EQ(Load("[S]\nempty=\nletters=abc\nmixed=12ab\nsigned= -42\nplus=+7\nhuge=99999999999\n"), 0);
    EXPECT_EQ(m_ini.IniReadInt("S", "empty", 5), 0);
    EXPECT_EQ(m_ini.IniReadInt("S", "letters", 5), 0);
    EXPECT_EQ(m_ini.IniReadInt("S", "mixed", 5), 12);
    EXPECT_EQ(m_ini.IniReadInt("S", "signed", 5), -42);
    EXPECT_EQ(m_ini.IniReadInt("S", "plus", 5), 7);
    EXPECT_EQ(m_ini.IniReadInt("S", "huge", 5), 2147483647);
    EXPECT_EQ(m_ini.IniReadInt("S", "missing", 5), 5);
}

TEST_F(ParserTest, IniEnumSectionsCopiesWhatFitsInFileOrder) {
    ASSERT_EQ(Load("[One]\n[Two]\n[Three]\n[A]\n"), 0);
    char all[64];
    // The filler shows which bytes the call wrote.
    std::fill(std::begin(all), std::end(all), '#');
    EXPECT_EQ(m_ini.IniEnumSections(all, sizeof all), 16u);  // 4 + 4 + 6 + 2
    // Compared by length, since the names are separated by NULs and a C string comparison would
    // stop after "One".
    EXPECT_EQ(std::string(all, 16), "One\0Two\0Three\0A\0"s);
    char small[10];
    std::fill(std::begin(small), std::end(small), '#');
    // "One" (0+3+2 < 10) and "Two" (4+3+2 < 10) fit, "Three" does not, and
    // then "A" does not either.
    EXPECT_EQ(m_ini.IniEnumSections(small, sizeof small), 16u);
    // After "Two" 8 bytes are used, so "Three" would need 8+5+2 = 15 and "A" 8+1+2 = 11. Bytes 8
    // and 9 keep their filler: no second NUL marks the end of the list.
    EXPECT_EQ(std::string(small, 10), "One\0Two\0##"s);
}

TEST_F(ParserTest, GetIniStringDropsTheOpeningQuote) {
    ASSERT_EQ(Load("[S]\nq=\"quoted\"\nlone=\"\nplain=abc\n"), 0);
    char buffer[32] = "unchanged";
    // Only the opening quote goes; the closing one stays and is counted. Unlike IniReadString, the
    // result leaves out the terminator: 6 letters and a quote make 7.
    EXPECT_EQ(m_ini.GetIniString("S", "q", nullptr, buffer, sizeof buffer), 7u);
    EXPECT_STREQ(buffer, "quoted\"");
    std::strcpy(buffer, "unchanged");
    // Nothing is left once the quote is dropped, and then the buffer is not touched, not even to
    // terminate it.
    EXPECT_EQ(m_ini.GetIniString("S", "lone", nullptr, buffer, sizeof buffer), 0u);
    EXPECT_STREQ(buffer, "unchanged");
    // Here the result is the length copied, 2 of 3 letters, not the length of the full value.
    EXPECT_EQ(m_ini.GetIniString("S", "plain", nullptr, buffer, 3), 2u);
    EXPECT_STREQ(buffer, "ab");
}

TEST_F(ParserTest, UnreadableOrEmptyFilesGiveNoList) {
    EXPECT_EQ(Load(""), -1);
    // A NUL as the first byte ends the file before any line, so it counts as empty.
    EXPECT_EQ(Load("\0[S]\nk=v\n"s), -1);
    EXPECT_FALSE(m_ini.HasIniFile());
    EXPECT_EQ(m_ini.InitIniFile((m_dir.path() / "missing.ini").c_str()), -1);
    EXPECT_EQ(m_ini.InitIniFile(m_dir.str().c_str()), -1);  // a folder
    EXPECT_EQ(m_ini.InitIniFile(nullptr), -1);
    EXPECT_EQ(m_ini.InitIniFile(""), -1);
    EXPECT_EQ(Load("\n"), 0);  // one blank line is a list
}

TEST_F(ParserTest, ReplacingTheFileDropsTheOldOne) {
    ASSERT_EQ(Load("[S]\nk=old\n"), 0);
    // The new file has no k, so finding the old value below would mean that the lists were merged.
    ASSERT_EQ(m_ini.InitIniFile(m_dir.Write("other.ini", "[S]\nj=new\n").c_str()), 0);
    EXPECT_EQ(Read("S", "k"), "<default>");
    EXPECT_EQ(Read("S", "j"), "new");
    // A failed load drops the old list too: j, found a moment ago, is gone afterwards.
    EXPECT_EQ(m_ini.InitIniFile((m_dir.path() / "missing.ini").c_str()), -1);
    EXPECT_EQ(Read("S", "j"), "<default>");
}

// Copies own their tables: changing or destroying one leaves the other whole.
TEST_F(ParserTest, CopiesAreIndependent) {
    ASSERT_EQ(Load("[S]\nk=first\n[Message]\nIDS_X=translated\n"), 0);
    // One row ties the id 5094 to the key IDS_X in [Message], so LoadStringEX can be checked as
    // well as the plain lookup.
    const _res_def table[] = {{5094, "Message", "IDS_X"}};
    m_ini.InitStringTable(table, 1);
    // Held by pointer so that it can be destroyed before the copies are read; a table they shared
    // with it would be gone by then.
    auto original = std::make_unique<CResIni>(m_ini);
    CResIni copy(*original);
    CResIni assigned;
    assigned = *original;
    // The new file has no [Message], so rebuilding the table also takes the translation from the
    // original. The copies must keep both the old value and the translation.
    original->InitIniFile(m_dir.Write("b.ini", "[S]\nk=second\n").c_str());
    original->InitStringTable(table, 1);
    original.reset();
    char buffer[32];
    for (CResIni* ini : {&copy, &assigned}) {
        ini->IniReadString("S", "k", "", buffer, sizeof buffer);
        EXPECT_STREQ(buffer, "first");
        EXPECT_EQ(ini->LoadStringEX(5094), "translated");
    }
    // An assignment that released its own tables before copying would lose the text here.
    assigned = assigned;  // self-assignment keeps everything
    EXPECT_EQ(assigned.LoadStringEX(5094), "translated");
}

}  // namespace

}  // namespace c_res_ini_parser_test
