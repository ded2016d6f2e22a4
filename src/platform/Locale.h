#pragma once
// The user's language, as the language files and the texts are chosen by it.
#include <string>
#include <string_view>

#include "platform/WinTypes.h"

// The user's language id, from the locale variables LC_ALL, LC_MESSAGES and
// LANG (the first one set and non-empty wins, as in the C library). "C",
// "POSIX", an unset locale or an unknown language give 1033 (US English).
LANGID GetUserDefaultLangID();

// The system's default language id: the machine's own locale, whatever the
// user's session has chosen. It is the LANG of the system locale file
// (/etc/locale.conf, else /etc/default/locale), mapped as the user's is;
// without either file or LANG in it, 1033 (US English).
LANGID GetSystemDefaultLangID();
// Tests name the system locale file (the empty text: the system's own).
void SetSystemLocaleFileForTesting(const std::string& path);

// The language id of one locale name such as "de_DE.UTF-8" or "ja_JP@euro".
// A known language with an unknown region gives the language's main id.
LANGID LangIdFromLocaleName(std::string_view locale);
