// Choosing the language file by the user's language.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "resources/CResIni.h"
#include "platform/ProgramFolder.h"
#include "resources/LangEnv.h"
#include "support/TempDir.h"

namespace lang_file_choice_test {
namespace {

// Checks which language file or help file is chosen for a user's language and that texts are then
// loaded from it. A test sets the locale, writes files with numbered names into a temporary folder
// and asks a new CResIni for its choice. The locale has to be set before that call, and the files
// must exist by then, as the choice depends on both.
struct ChoiceCase {
    const char* locale;
    std::vector<int> present;  // ids of the language files that exist
    int expected;              // id of the file chosen
};

// The primary id is the low ten bits of the language id: 1031 is 1024 + 7, so German falls back to
// 7, and 2052 is 2048 + 4, so it falls back to 4. By the same sum 1028 gives 4, but that step is
// left out for it and 9 follows at once.
TEST(LangFileChoice, TriesTheLanguageItsPrimaryIdThenNine) {
    const std::vector<ChoiceCase> cases = {
        {"de_DE.UTF-8", {1031, 7, 9}, 1031},
        {"de_DE.UTF-8", {7, 9}, 7},
        {"de_DE.UTF-8", {9}, 9},
        {"de_DE.UTF-8", {}, 9},         // chosen without a test: nothing will load
        {"zh_CN.UTF-8", {4, 9}, 4},     // 2052 may use the Chinese primary id
        {"zh_TW.UTF-8", {4, 9}, 9},     // 1028 never does
        {"en_US.UTF-8", {1033, 9}, 1033},
        {"en_US.UTF-8", {9}, 9},
        {"C", {1033}, 1033},
    };
    for (const ChoiceCase& c : cases) {
        SCOPED_TRACE(std::string(c.locale) + " -> " + std::to_string(c.expected));
        ScopedLocale locale(c.locale);
        // A new folder for each case, so files written for an earlier one cannot be chosen.
        TempDir dir;
        for (int id : c.present) dir.Write("Lang/Harrowfeld_" + std::to_string(id) + ".ini", "[S]\n");
        CResIni ini;
        char path[512];
        // Mixes both kinds of slash on purpose: the path that comes back has forward slashes only.
        const std::string prefix = dir.str() + "/Lang\\Harrowfeld_";
        ASSERT_EQ(ini.SetLangIniFile(path, sizeof path, prefix.c_str()), 1);
        EXPECT_EQ(std::string(path), dir.str() + "/Lang/Harrowfeld_" + std::to_string(c.expected) + ".ini");
    }
}

TEST(LangFileChoice, BufferHandling) {
    ScopedLocale locale("en_US.UTF-8");
    CResIni ini;
    EXPECT_EQ(ini.SetLangIniFile(nullptr, 100, "/nowhere/X_"), 0);
    char small[8];
    // Eight bytes hold seven characters and the terminating zero. The result is 1 although the
    // path was cut, so it does not warn a caller of a short buffer.
    ASSERT_EQ(ini.SetLangIniFile(small, sizeof small, "/nowhere/X_"), 1);
    EXPECT_STREQ(small, "/nowher");
}

// A relative prefix names a path in the program's folder.
TEST(LangFileChoice, RelativePrefixLiesInTheProgramFolder) {
    ScopedLocale locale("ja_JP.UTF-8");
    TempDir programFolder;
    programFolder.Write("Lang/Harrowfeld_1041.ini", "[Message]\nIDS_ERR_NoTarget=ja\n");
    SetProgramFolderForTesting(programFolder.str());
    CResIni ini;
    char path[4096];
    const int result = ini.SetLangIniFile(path, sizeof path, "Lang\\Harrowfeld_");
    ini.SetIniFile(MessageTable.data(), MESSAGE_TABLE_COUNT, "Lang\\Harrowfeld_");
    // Put back before the assertions, since the folder is shared by the whole program and a fatal
    // failure would leave it set for later tests.
    SetProgramFolderForTesting("");
    ASSERT_EQ(result, 1);
    EXPECT_EQ(std::string(path), programFolder.str() + "/Lang/Harrowfeld_1041.ini");
    // The text is still found after the folder was reset, so the choice made in SetIniFile lasts.
    EXPECT_EQ(ini.LoadStringEX(5077), "ja");
}

TEST(LangFileChoice, SetIniFileLoadsTheChosenFile) {
    ScopedLocale locale("de_DE.UTF-8");
    TempDir dir;
    // There is no file for 1031, so the primary id 7 is taken. The English file is there to show
    // that it does not win over it.
    dir.Write("Lang/Harrowfeld_7.ini", "[Message]\nIDS_ERR_NoTarget=Kein Zielgeraet!!\n");
    dir.Write("Lang/Harrowfeld_9.ini", "[Message]\nIDS_ERR_NoTarget=English file\n");
    CResIni ini;
    ini.SetIniFile(MessageTable.data(), static_cast<int>(MessageTable.size()),
                   (dir.str() + "/Lang/Harrowfeld_").c_str());
    EXPECT_TRUE(ini.HasIniFile());
    EXPECT_EQ(ini.LoadStringEX(5077), "Kein Zielgeraet!!");
    // The chosen file has no entry for this message, so the built-in English text stands.
    EXPECT_EQ(ini.LoadStringEX(5094).substr(0, 14), "The scanner is");
}

// A path past the platform's 260-byte limit is used whole: a cut one would
// name another file, or none.
TEST(LangFileChoice, SetIniFileKeepsALongPathWhole) {
    ScopedLocale locale("de_DE.UTF-8");
    TempDir dir;
    // Split into two folders of 120 letters because file systems commonly limit a single name to
    // 255 bytes.
    const std::string folder = "Lang/" + std::string(120, 'a') + "/" + std::string(120, 'b');
    const std::string file = folder + "/Harrowfeld_7.ini";
    dir.Write(file, "[Message]\nIDS_ERR_NoTarget=Langer Pfad\n");
    const std::string prefix = dir.str() + "/" + folder + "/Harrowfeld_";
    // The 6 stands for "7.ini" and the terminating zero. This makes sure that the path really
    // passes the limit, whatever the temporary folder is called.
    ASSERT_GT(prefix.size() + 6, 260u);
    CResIni ini;
    ini.SetIniFile(MessageTable.data(), static_cast<int>(MessageTable.size()), prefix.c_str());
    EXPECT_TRUE(ini.HasIniFile());
    EXPECT_EQ(ini.LoadStringEX(5077), "Langer Pfad");
}

// Tries the language and then its primary id, but not 9: a German user with only the English file
// gets an empty string. The exception for 1028 holds here too. The result is the bare file name,
// without its folder.
TEST(LangFileChoice, GetLangFileHasNoEnglishFallback) {
    struct Case {
        const char* locale;
        std::vector<std::string> present;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"de_DE.UTF-8", {"Quillstaven-1031.chm", "Quillstaven-7.chm"}, "Quillstaven-1031.chm"},
        {"de_DE.UTF-8", {"Quillstaven-7.chm"}, "Quillstaven-7.chm"},
        {"de_DE.UTF-8", {"Quillstaven-9.chm"}, ""},
        {"zh_TW.UTF-8", {"Quillstaven-4.chm"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale + (" " + c.expected));
        ScopedLocale locale(c.locale);
        TempDir dir;
        for (const std::string& name : c.present) dir.Write("HELP/" + name, "x");
        CResIni ini;
        EXPECT_EQ(ini.GetLangFile(dir.str() + "/HELP", "Quillstaven-", ".chm"), c.expected);
    }
}

}  // namespace

}  // namespace lang_file_choice_test
