// Broken language files never crash the parser, and whatever they lack
// stays English.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "resources/CResIni.h"
#include "resources/StringIds.h"
#include "support/TempDir.h"

namespace bad_lang_file_test {
namespace {

// The CR LF ends let a cut fall between the two. The doubled backslashes put \r and \n into the
// file as escapes, which the parser turns into a line break.
const std::string kGoodFile =
    "; language file\r\n"
    "[Message]\r\n"
    "IDS_ERR_NoTarget=Kein Zielgeraet!!\r\n"
    "IDS_ERR_USBID=USB-ID ist nicht gesetzt!\\r\\nBitte setzen.\r\n"
    "[IDD_DLG_SAMPLE]\r\n"
    "ID_TITLE=Beispiel, 0, 0, 200, 100\r\n";

class BadLangFileTest : public testing::Test {
protected:
    // Loads the bytes and builds the message table from them.
    void Load(const std::string& bytes) {
        // InitIniFile comes first, because the message table is built from the list it parsed. Its
        // result is not checked: an empty file gives -1, and the table must still come out, all in
        // English.
        m_ini.InitIniFile(m_dir.Write("lang.ini", bytes).c_str());
        m_ini.InitStringTable(MessageTable.data(), static_cast<int>(MessageTable.size()));
    }
    // Every lookup path runs over the file without harm.
    void ExerciseLookups() {
        // The results are dropped: a lookup passes by returning, whatever the file holds.
        char buffer[RESINI_BUFFER_SIZE];
        m_ini.IniReadString("Message", "IDS_ERR_NoTarget", "", buffer, sizeof buffer);
        m_ini.IniReadInt("IDD_DLG_SAMPLE", "ID_TITLE", 0);
        m_ini.GetIniString("IDD_DLG_SAMPLE", "ID_TITLE", "", buffer, sizeof buffer);
        m_ini.IniEnumSections(buffer, sizeof buffer);
    }
    std::string English(UINT id) { return BuiltInStrings().Find(id); }

    TempDir m_dir;
    CResIni m_ini;
};

TEST_F(BadLangFileTest, TruncatedFilesKeepWhatTheyHold) {
    for (size_t cut = 0; cut <= kGoodFile.size(); ++cut) {
        SCOPED_TRACE(cut);
        Load(kGoodFile.substr(0, cut));
        ExerciseLookups();
        const std::string text = m_ini.LoadStringEX(IDS_ERR_NoTarget);
        // Either the file got far enough to give a value (a last line without
        // its line feed keeps its CR), or it is English.
        const size_t valueStart = kGoodFile.find("Kein");
        // The value starts at byte 45 and its line feed is byte 63. A cut at 45 leaves an empty
        // value, which counts as untranslated; 46 gives "K"; 63 gives all 17 characters plus the
        // CR; from 64 on the line is complete and loses its CR.
        const size_t lineEnd = kGoodFile.find('\n', valueStart);
        if (cut <= valueStart) EXPECT_EQ(text, English(IDS_ERR_NoTarget));
        else if (cut <= lineEnd) EXPECT_EQ(text, kGoodFile.substr(valueStart, cut - valueStart));
        else EXPECT_EQ(text, "Kein Zielgeraet!!");
        EXPECT_EQ(m_ini.LoadStringEX(IDS_ABOUTBOX), "&About...");
    }
}

TEST_F(BadLangFileTest, BinaryGarbageFallsBackToEnglish) {
    // The fixed seed makes a failure repeatable. The generator runs on from round to round, so the
    // rounds get different bytes.
    std::mt19937 random(1234);
    for (int round = 0; round < 50; ++round) {
        std::string bytes(4096, '\0');
        for (char& c : bytes) c = static_cast<char>(random() & 0xFF);
        bytes[0] = '[';  // give the parser sections and key lines to chew on
        Load(bytes);
        ExerciseLookups();
        EXPECT_EQ(m_ini.LoadStringEX(IDS_ERR_NoTarget), English(IDS_ERR_NoTarget));
    }
}

TEST_F(BadLangFileTest, OneMegabyteLines) {
    const std::string huge(1 << 20, 'x');
    // The second huge line has no equals sign. The third is a section header, which takes
    // IDS_ERR_USBID out of [Message].
    Load("[Message]\nIDS_ERR_NoTarget=" + huge + "\n" + huge + "\n[" + huge + "]\nIDS_ERR_USBID=" + huge);
    ExerciseLookups();
    EXPECT_EQ(m_ini.LoadStringEX(IDS_ERR_NoTarget), huge.substr(0, RESINI_VALUE_MAX));
    EXPECT_EQ(m_ini.LoadStringEX(IDS_ERR_USBID), English(IDS_ERR_USBID));  // in the other section
    char sections[16];
    // The full size is reported even when it does not fit: 8 for "Message" with its NUL, then
    // 1048576 + 1 for the huge name.
    EXPECT_EQ(m_ini.IniEnumSections(sections, sizeof sections), 8u + (1u << 20) + 1u);
    EXPECT_STREQ(sections, "Message");
}

TEST_F(BadLangFileTest, SectionsWithoutKeysDuplicatesAndLoneEscapes) {
    // The unclosed "[Message" opens no section, so the keys below it belong to the second
    // [Message]. The first of the three values wins, within that section and over the later one.
    Load("[Message]\n[]\n[Message]\n[Message\n"
         "IDS_ERR_NoTarget=first\nIDS_ERR_NoTarget=second\n"
         "IDS_ERR_USBID=\\\n"
         "IDS_ABOUTBOX=\\q\\\\\n"
         "=no key\n"
         "[Message]\nIDS_ERR_NoTarget=third\n");
    ExerciseLookups();
    EXPECT_EQ(m_ini.LoadStringEX(IDS_ERR_NoTarget), "first");
    EXPECT_EQ(m_ini.LoadStringEX(IDS_ERR_USBID), "\\");
    EXPECT_EQ(m_ini.LoadStringEX(IDS_ABOUTBOX), "\\q\\\\");
    EXPECT_EQ(m_ini.LoadStringEX(IDS_NULL), " ");
}

TEST_F(BadLangFileTest, OnlySectionsOrOnlyComments) {
    for (const char* bytes : {"[A]\n[B]\n[Message]\n", ";x\n;y\n", "\n\n\n", "no section=1\n"}) {
        SCOPED_TRACE(bytes);
        Load(bytes);
        ExerciseLookups();
        // The last file does hold a key line, but before any section, where no lookup reaches it.
        EXPECT_EQ(m_ini.LoadStringEX(IDS_ERR_NoTarget), English(IDS_ERR_NoTarget));
    }
}

}  // namespace

}  // namespace bad_lang_file_test
