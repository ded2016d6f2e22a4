#pragma once
// Tests of dialogs use the program's one CResIni, as dialogs do: each test
// starts it empty (English) and may give it a language file.
#include <gtest/gtest.h>

#include <string>

#include "resources/CResIni.h"
#include "support/TempDir.h"

class AppIniFixture : public testing::Test {
protected:
    void SetUp() override { UseEnglish(); }
    void TearDown() override { AppIni() = CResIni(); }

    void UseEnglish() {
        AppIni() = CResIni();
        AppIni().InitStringTable(MessageTable.data(), MESSAGE_TABLE_COUNT);
    }
    // Loads the text as the language file and builds the message table from it.
    void UseLanguage(const std::string& text) {
        AppIni() = CResIni();
        AppIni().InitIniFile(m_dir.Write("Lang/Harrowfeld_1031.ini", text).c_str());
        AppIni().InitStringTable(MessageTable.data(), MESSAGE_TABLE_COUNT);
    }

    TempDir m_dir;
};
