#pragma once
// The document the main window's Help button opens: the compiled help, the
// HTML page or the PDF manual for the user's language, as the [Debug] OEM
// setting chooses, with the manuals of two OEM model families chosen by the
// model (or, without a scanner, by the saved scanner choice). The documents
// lie in the help folder beside the program.
#include <optional>
#include <string>

#include "platform/WinTypes.h"

enum class HelpKind {
    CompiledHelp,  // OEM mode 0
    HtmlPage,      // OEM mode 3
    Manual,        // a PDF manual: every other mode
    Folder,        // no manual for the language or the model: the help folder itself
};

struct HelpDocument {
    HelpKind kind;
    std::string path;  // the full path to open
};

struct HelpRequest {
    LANGID language = 0;  // the user's language id
    int oemMode = 0;      // [Debug] OEM
    int modelCode = 0;    // the window's scanner; 0 when none is identified
    // The inquiry product identification of the saved scanner choice; none
    // when no choice is saved. Only a model code of 0 looks at it.
    std::optional<std::string> savedProduct;
};

// The help folder of the program's folder (given with its trailing '/'):
// the folder named "help" in any case, as the names "HELP" and "Help" both
// mean it; "Help" when there is none. The path ends with '/'.
std::string FindHelpFolder(const std::string& programFolder);

// The document for the request in the help folder (given with its trailing
// '/'); which manuals exist there decides the fallbacks to English. A
// compiled help file of a language outside the built-in list is the one
// CResIni::GetLangFile finds, and it goes by the user's language: the
// request's language is that one in the program.
HelpDocument ChooseHelpDocument(const HelpRequest& request, const std::string& helpFolder);
