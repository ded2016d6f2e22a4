/*
 * Checks how language ids are derived from locale names, and from two separate sources:
 * environment variables for the user's language and a configuration file for the system's.
 * LocaleEnv clears the variables before a test sets its own, so the machine's settings don't reach
 * the results, and restores them when it goes. The first test calls the name mapping directly; the
 * others go through the variables or the file.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/Locale.h"
#include "support/TempDir.h"

namespace locale_test {
namespace {

// Sets or clears the three locale variables for one test and restores them.
class LocaleEnv {
public:
    LocaleEnv() {
        for (int i = 0; i < 3; ++i) {
            // Saved before it is cleared. An entry left empty marks a variable that was not set,
            // which the destructor unsets again rather than setting it to an empty string.
            const char* v = std::getenv(kNames[i]);
            if (v) m_saved[i] = v;
            unsetenv(kNames[i]);
        }
    }
    ~LocaleEnv() {
        for (int i = 0; i < 3; ++i) {
            if (m_saved[i]) setenv(kNames[i], m_saved[i]->c_str(), 1);
            else unsetenv(kNames[i]);
        }
    }
    void Set(const char* name, const char* value) { setenv(name, value, 1); }

private:
    static constexpr const char* kNames[3] = {"LC_ALL", "LC_MESSAGES", "LANG"};
    std::optional<std::string> m_saved[3];
};

TEST(LocaleTest, LocaleNamesMapThroughTheTable) {
    struct Case {
        const char* locale;
        LANGID id;
    };
    // The low ten bits of an id are the language: de_AT's 3079 is 0x0C07 and de_DE's 1031 is
    // 0x0407, both language 7. An unknown language such as xx_YY gives 1033.
    const Case cases[] = {
        {"en_US.UTF-8", 1033}, {"ja_JP.UTF-8", 1041}, {"de_DE", 1031},     {"fr_FR@euro", 1036},
        {"it_IT.utf8", 1040},  {"es_ES.UTF-8", 3082}, {"zh_CN.GB2312", 2052}, {"zh_TW.Big5", 1028},
        {"ko_KR.EUC-KR", 1042}, {"pt_BR", 1046},      {"ru_RU.KOI8-R", 1049}, {"nl_NL", 1043},
        {"de_AT.UTF-8", 3079}, {"de_XX", 1031},       // unknown region: the language's main id
        {"en-GB", 2057},       {"C", 1033},           {"POSIX", 1033},      {"C.UTF-8", 1033},
        {"xx_YY", 1033},       {"", 1033},
    };
    for (const Case& c : cases) EXPECT_EQ(LangIdFromLocaleName(c.locale), c.id) << c.locale;
}

TEST(LocaleTest, FirstSetVariableWins) {
    struct Case {
        const char* lcAll;
        const char* lcMessages;
        const char* lang;
        LANGID id;
    };
    // In the last row C counts as set, so the result is 1033 and LANG's Japanese is not reached.
    const Case cases[] = {
        {nullptr, nullptr, nullptr, 1033},
        {nullptr, nullptr, "ja_JP.UTF-8", 1041},
        {nullptr, "de_DE.UTF-8", "ja_JP.UTF-8", 1031},
        {"fr_FR.UTF-8", "de_DE.UTF-8", "ja_JP.UTF-8", 1036},
        {"", "", "ko_KR.UTF-8", 1042},  // empty means unset
        {"C", nullptr, "ja_JP.UTF-8", 1033},
    };
    for (const Case& c : cases) {
        LocaleEnv env;
        // Null leaves the variable unset, while an empty string is really set; both must let the
        // next variable decide.
        if (c.lcAll) env.Set("LC_ALL", c.lcAll);
        if (c.lcMessages) env.Set("LC_MESSAGES", c.lcMessages);
        if (c.lang) env.Set("LANG", c.lang);
        EXPECT_EQ(GetUserDefaultLangID(), c.id)
            << (c.lcAll ? c.lcAll : "-") << " " << (c.lcMessages ? c.lcMessages : "-") << " "
            << (c.lang ? c.lang : "-");
    }
}

TEST(LocaleTest, TheSystemLanguageIsTheMachinesLocaleNotTheUsers) {
    LocaleEnv env;
    env.Set("LANG", "de_DE.UTF-8");  // the user's session
    TempDir dir;
    struct Case {
        const char* file;  // null: no file
        LANGID id;
    };
    const Case cases[] = {
        {"LANG=zh_CN.UTF-8\n", 2052},
        {"# written by the installer\nLC_TIME=en_GB.UTF-8\nLANG=\"ja_JP.UTF-8\"\n", 1041},
        {"  LANG='fr_FR.UTF-8'  \r\n", 1036},
        {"LANG=en_US.UTF-8\nLANG=ko_KR.UTF-8", 1042},  // the last one holds
        {"LANGUAGE=zh_CN:en\n", 1033},                  // no LANG
        {"", 1033},
        {nullptr, 1033},
    };
    for (const Case& c : cases) {
        const auto file = dir.path() / "locale.conf";
        // Otherwise the row without a file would read the previous row's.
        std::filesystem::remove(file);
        if (c.file) dir.Write("locale.conf", c.file);
        SetSystemLocaleFileForTesting(file.string());
        EXPECT_EQ(GetSystemDefaultLangID(), c.id) << (c.file ? c.file : "(no file)");
    }
    SetSystemLocaleFileForTesting("");
    // Still German from LANG: the system files read above did not change the user's language.
    EXPECT_EQ(GetUserDefaultLangID(), 1031);
}

}  // namespace

}  // namespace locale_test
