/*
 * Maps locale names to Windows language ids, falling back to US English. One route takes the name
 * from the process's environment, the other from the LANG line of a system locale file; both end
 * in LangIdFromLocaleName, which reduces the name to language and region and searches one table,
 * first for the pair, then for the language alone. The file route depends on g_systemLocaleFile, a
 * plain string read without a lock, so it has to be set while no other thread is asking.
 */
#include "platform/Locale.h"

#include <cctype>
#include <cstdlib>
#include <string>

#include "platform/FileIo.h"

namespace {

constexpr LANGID kEnglishUS = 1033;

struct LocaleLang {
    std::string_view name;  // "ll_CC", or "ll" for the language's main id
    LANGID id;
};

// One table for every locale the program knows. A bare language code comes
// after its regions and names the id used for a region not listed.
constexpr LocaleLang kLocales[] = {
    {"en_US", 1033}, {"en_GB", 2057}, {"en_AU", 3081}, {"en_CA", 4105}, {"en_NZ", 5129},
    {"en_IE", 6153}, {"en", 1033},
    {"ja_JP", 1041}, {"ja", 1041},
    {"de_DE", 1031}, {"de_CH", 2055}, {"de_AT", 3079}, {"de_LU", 4103}, {"de", 1031},
    {"fr_FR", 1036}, {"fr_BE", 2060}, {"fr_CA", 3084}, {"fr_CH", 4108}, {"fr_LU", 5132},
    {"fr", 1036},
    {"it_IT", 1040}, {"it_CH", 2064}, {"it", 1040},
    {"es_ES", 3082}, {"es_MX", 2058}, {"es_AR", 11274}, {"es", 3082},
    {"zh_CN", 2052}, {"zh_SG", 4100}, {"zh_TW", 1028}, {"zh_HK", 3076}, {"zh", 2052},
    {"ko_KR", 1042}, {"ko", 1042},
    {"pt_BR", 1046}, {"pt_PT", 2070}, {"pt", 2070},
    {"ru_RU", 1049}, {"ru", 1049},
    {"nl_NL", 1043}, {"nl_BE", 2067}, {"nl", 1043},
    {"sv_SE", 1053}, {"sv", 1053},
    {"da_DK", 1030}, {"da", 1030},
    {"fi_FI", 1035}, {"fi", 1035},
    {"nb_NO", 1044}, {"nb", 1044}, {"nn_NO", 2068}, {"nn", 2068}, {"no_NO", 1044},
    {"pl_PL", 1045}, {"pl", 1045},
    {"cs_CZ", 1029}, {"cs", 1029},
    {"hu_HU", 1038}, {"hu", 1038},
    {"el_GR", 1032}, {"el", 1032},
    {"tr_TR", 1055}, {"tr", 1055},
    {"th_TH", 1054}, {"th", 1054},
    {"ar_SA", 1025}, {"ar", 1025},
    {"he_IL", 1037}, {"he", 1037},
    {"uk_UA", 1058}, {"uk", 1058},
    {"ca_ES", 1027}, {"ca", 1027},
};

// The casts matter: std::tolower is undefined for negative values, which a plain char above 127
// can be.
bool EqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// Returns 0 for a name not in the table; no entry has that id, so callers can test the result as a
// condition.
LANGID Lookup(std::string_view name) {
    for (const LocaleLang& entry : kLocales)
        if (EqualNoCase(entry.name, name)) return entry.id;
    return 0;
}

std::string g_systemLocaleFile;

// The value of LANG in a system locale file: lines of NAME=value, the value
// perhaps quoted; comments and other names are passed over.
std::string LangOfLocaleFile(const std::string& path) {
    std::string bytes;
    // An unreadable file counts as one without LANG, so the caller goes on to its next file.
    if (!ReadWholeFile(path, bytes, 64 * 1024)) return {};
    std::string lang;
    size_t start = 0;
    while (start < bytes.size()) {
        size_t end = bytes.find('\n', start);
        if (end == std::string::npos) end = bytes.size();
        std::string_view line(bytes.data() + start, end - start);
        // For a last line without a line break, end is the size, so start passes it and the loop
        // stops.
        start = end + 1;
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
        while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back()))) line.remove_suffix(1);
        // The '=' is part of the comparison, so "LANGUAGE=de" does not match.
        if (line.substr(0, 5) != "LANG=") continue;
        line.remove_prefix(5);
        // The size check keeps a lone quote from counting as both the opening and the closing one.
        if (line.size() >= 2 && (line.front() == '"' || line.front() == '\'') && line.back() == line.front())
            line = line.substr(1, line.size() - 2);
        lang = line;  // the last assignment holds, as in a shell
    }
    return lang;
}

}  // namespace

LANGID GetSystemDefaultLangID() {
    // A file set for tests replaces both system files: the second slot becomes empty and is
    // skipped.
    const std::string files[] = {g_systemLocaleFile.empty() ? "/etc/locale.conf" : g_systemLocaleFile,
                                 g_systemLocaleFile.empty() ? "/etc/default/locale" : std::string()};
    for (const std::string& file : files) {
        if (file.empty()) continue;
        const std::string lang = LangOfLocaleFile(file);
        // The first file with a non-empty LANG decides, even when its language is unknown and
        // gives 1033.
        if (!lang.empty()) return LangIdFromLocaleName(lang);
    }
    return kEnglishUS;
}

void SetSystemLocaleFileForTesting(const std::string& path) { g_systemLocaleFile = path; }

LANGID LangIdFromLocaleName(std::string_view locale) {
    // Drop ".codeset" and "@modifier": only language and region choose the id.
    const size_t end = locale.find_first_of(".@");
    std::string name(locale.substr(0, end));
    for (char& c : name)
        if (c == '-') c = '_';  // "en-US" as some desktops write it
    if (name.empty() || name == "C" || name == "POSIX") return kEnglishUS;
    // "de-LI.UTF-8" has become "de_LI" here; that pair is not listed, so the search for "de" below
    // gives 1031.
    if (LANGID id = Lookup(name)) return id;
    const std::string_view language = std::string_view(name).substr(0, name.find('_'));
    if (LANGID id = Lookup(language)) return id;
    return kEnglishUS;
}

LANGID GetUserDefaultLangID() {
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(variable);
        // A variable that is set but empty is passed over like an unset one.
        if (value && *value) return LangIdFromLocaleName(value);
    }
    return kEnglishUS;
}
