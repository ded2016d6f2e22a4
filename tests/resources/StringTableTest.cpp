// The message string table and its built-in English texts.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "resources/CResIni.h"
#include "resources/StringIds.h"
#include "support/TempDir.h"

namespace string_table_test {
namespace {

// GoogleTest builds a new fixture for every test, so no language file or string table carries
// over. m_ini is declared after m_dir and is destroyed first, while the folder of its file still
// exists.
class StringTableTest : public testing::Test {
protected:
    // The file is named before the table is set up, because InitStringTable looks up the
    // translations of its rows in that file. The bytes are written as given, which lets a test
    // supply long or odd values.
    void LoadLanguage(const std::string& bytes) {
        m_ini.InitIniFile(m_dir.Write("lang.ini", bytes).c_str());
        m_ini.InitStringTable(MessageTable.data(), static_cast<int>(MessageTable.size()));
    }
    TempDir m_dir;
    CResIni m_ini;
};

TEST_F(StringTableTest, MessageTableRowsAreUniqueAndHaveEnglishTexts) {
    ASSERT_EQ(MessageTable.size(), static_cast<size_t>(MESSAGE_TABLE_COUNT));
    std::set<UINT> ids;
    std::set<std::string> keys;
    for (const _res_def& row : MessageTable) {
        EXPECT_STREQ(row.section, "Message");
        // insert().second is false for an id seen before, so a repeated row fails here and is
        // named by the id printed after it.
        EXPECT_TRUE(ids.insert(row.id).second) << row.id;
        EXPECT_TRUE(keys.insert(row.key).second) << row.key;
        // The built-in text is what a row falls back to when the language file has no value for
        // it.
        EXPECT_NE(BuiltInStrings().Find(row.id), nullptr) << row.id;
    }
}

TEST_F(StringTableTest, WithoutLanguageFileEveryIdIsEnglish) {
    // No InitIniFile call comes first, so every row has to take its built-in text.
    m_ini.InitStringTable(MessageTable.data(), static_cast<int>(MessageTable.size()));
    for (const _res_def& row : MessageTable) {
        const char* english = BuiltInStrings().Find(row.id);
        ASSERT_NE(english, nullptr);
        // The expected text is cut to RESINI_VALUE_MAX because LoadStringEX returns no more than
        // that; substr leaves shorter texts whole.
        EXPECT_EQ(m_ini.LoadStringEX(row.id), std::string(english).substr(0, RESINI_VALUE_MAX)) << row.id;
        EXPECT_FALSE(m_ini.LoadStringEX(row.id).empty()) << row.id;
    }
    // Texts that other parts of the program quote.
    EXPECT_EQ(m_ini.LoadStringEX(IDS_NULL), " ");
    EXPECT_EQ(m_ini.LoadStringEX(IDS_ABOUTBOX), "&About...");
    EXPECT_EQ(m_ini.LoadStringEX(IDS_ERR_ScanBusy),
              "The scanner is being used by another program.\r\r\nPlease close the other application before proceeding.");
    // The %x fields come back as they stand: loading a string does not format it.
    EXPECT_EQ(m_ini.LoadStringEX(IDS_ScannerErr),
              "Scanner Error occurred! \r\r\nError Code(SenseKey,ASC,ASCQ) =(%x,%x%x)");
    EXPECT_EQ(m_ini.LoadStringEX(IDS_MSG_SHADING_OVERWRITE_USER),
              "The data of \"User Shading\" will be also overwritten.");
    EXPECT_EQ(m_ini.LoadStringEX(AFX_IDP_PARSE_INT_RANGE), "Enter an integer between %1 and %2.");
    EXPECT_EQ(m_ini.LoadStringEX(IDS_DF_FREQUENCY_9), "240");
}

TEST_F(StringTableTest, LanguageValuesReplaceOnlyWhenNotEmpty) {
    // An empty value keeps the English text. The doubled backslashes put the four characters \r\n
    // into the file, and the loader turns them into a real line break. The 600 x's are cut to 517,
    // and a known key under [Other] is ignored.
    LoadLanguage(
        "[Message]\n"
        "IDS_ERR_ScanBusy=\n"
        "AFX_IDP_PARSE_INT=Geben Sie eine ganze Zahl ein.\n"
        "IDS_ERR_NoTarget=Zeile 1\\r\\nZeile 2\n"
        "IDS_ERR_USBID=" + std::string(600, 'x') + "\n"
        "[Other]\n"
        "IDS_ABOUTBOX=wrong section\n");
    // The first 45 characters are the opening sentence, up to its full stop and before the line
    // break.
    EXPECT_EQ(m_ini.LoadStringEX(IDS_ERR_ScanBusy).substr(0, 45), "The scanner is being used by another program.");
    EXPECT_EQ(m_ini.LoadStringEX(AFX_IDP_PARSE_INT), "Geben Sie eine ganze Zahl ein.");
    EXPECT_EQ(m_ini.LoadStringEX(IDS_ERR_NoTarget), "Zeile 1\r\nZeile 2");
    EXPECT_EQ(m_ini.LoadStringEX(IDS_ERR_USBID), std::string(517, 'x'));
    EXPECT_EQ(m_ini.LoadStringEX(IDS_ABOUTBOX), "&About...");
}

TEST_F(StringTableTest, IdsOutsideTheTable) {
    LoadLanguage("[Message]\nIDS_X=never used\n");
    EXPECT_EQ(m_ini.LoadStringEX(61696), "Invalid filename.");  // a framework text, never translated
    EXPECT_EQ(m_ini.LoadStringEX(12345), "");
    // Filled beforehand so that the empty result proves GetString writes a terminator even for an
    // unknown id.
    char buffer[8] = "zzzz";
    m_ini.GetString(12345, buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "");
    // The size counts the terminator: 5 bytes hold "&Abo" and the closing zero.
    m_ini.GetString(IDS_ABOUTBOX, buffer, 5);
    EXPECT_STREQ(buffer, "&Abo");
    m_ini.GetString(61696, buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "Invalid");
}

TEST_F(StringTableTest, InitStringTableOwnResourcesAndNullTable) {
    static const STRING_RESOURCE rows[] = {{7, "K7", "seven"}, {8, "K8", "eight"}};
    const StringResources mine(rows);
    // Id 9 has neither a text in `mine` nor a value in the file, and the setup still reports 1: a
    // row without text is no failure.
    const _res_def table[] = {{7, "Message", "K7"}, {8, "Message", "K8"}, {9, "Message", "K9"}};
    m_ini.InitIniFile(m_dir.Write("l.ini", "[Message]\nK8=acht\n").c_str());
    EXPECT_EQ(m_ini.InitStringTable(table, 3, &mine), 1);
    EXPECT_EQ(m_ini.LoadStringEX(7), "seven");
    EXPECT_EQ(m_ini.LoadStringEX(8), "acht");
    EXPECT_EQ(m_ini.LoadStringEX(9), "");  // in the table, no text anywhere: stays empty
    EXPECT_EQ(m_ini.InitStringTable(nullptr, 3), 0);
    EXPECT_EQ(m_ini.LoadStringEX(8), "acht");  // a null table changes nothing
}

// Cutting never leaves half a UTF-8 character behind.
TEST_F(StringTableTest, LongUtf8ValueIsCutAtACharacterBoundary) {
    std::string value;
    // With the leading "x" the value has 601 bytes. The limit of 517 then falls right behind a
    // whole character (1 + 2 * 258), so nothing more may be dropped.
    for (int i = 0; i < 300; ++i) value += "\xC3\xA4";  // 600 bytes of two-byte characters
    LoadLanguage("[Message]\nIDS_ERR_USBID=x" + value + "\n");
    const std::string text = m_ini.LoadStringEX(IDS_ERR_USBID);
    EXPECT_EQ(text.size(), 517u);  // "x" and 258 whole characters
    EXPECT_EQ(text.back(), '\xA4');
    char buffer[5];  // room for "x", one character and half of the next
    // Four bytes are left beside the terminator. "x" and one character take three, the next needs
    // two, so the fourth byte stays unused.
    m_ini.GetString(IDS_ERR_USBID, buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "x\xC3\xA4");
}

}  // namespace

}  // namespace string_table_test
