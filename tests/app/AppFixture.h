#pragma once
// What the application's tests stand on: a temporary program folder (where
// ErrLogFolder.ini, Dorvik.ini and Lang/ are looked for), the program's one
// language object in English, and a scripted message service that fails the
// test on any box it did not expect. Held for a test's scope.
#include <gtest/gtest.h>

#include <string>

#include "platform/ProgramFolder.h"
#include "resources/CResIni.h"
#include "resources/StringTable.h"
#include "support/ScriptedMessages.h"
#include "support/TempDir.h"

class AppEnvironment {
public:
    AppEnvironment() {
        SetProgramFolderForTesting(program.str());
        AppIni() = CResIni();
        AppIni().InitStringTable(MessageTable.data(), MESSAGE_TABLE_COUNT);
    }
    ~AppEnvironment() {
        EXPECT_EQ(messages.pending(), 0u) << "expected message boxes or file pickers were not shown";
        AppIni() = CResIni();
        SetProgramFolderForTesting("");
    }
    AppEnvironment(const AppEnvironment&) = delete;
    AppEnvironment& operator=(const AppEnvironment&) = delete;

    // Loads the text as the user's language file.
    void UseLanguage(const std::string& text) {
        AppIni() = CResIni();
        AppIni().InitIniFile(program.Write("Lang/Harrowfeld_1031.ini", text).c_str());
        AppIni().InitStringTable(MessageTable.data(), MESSAGE_TABLE_COUNT);
    }

    TempDir program;
    ScriptedMessages messages;
};
