#pragma once
// A temporary program folder for the test's scope: GetModuleDir and every
// file "beside the program" (Dorvik.ini, ErrLogFolder.ini) point into it.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/ProgramFolder.h"
#include "support/TempDir.h"

class ProgramFolderTest : public testing::Test {
protected:
    void SetUp() override { SetProgramFolderForTesting(program.str()); }
    void TearDown() override { SetProgramFolderForTesting(""); }
    TempDir program;
};

// The program's file cannot be told (no /proc), and the program was started
// from a folder that holds files of the names it reads beside itself, as a
// folder others may write to can.
class UnknownProgramFolderTest : public testing::Test {
protected:
    void SetUp() override {
        m_before = std::filesystem::current_path();
        std::filesystem::current_path(current.path());
        SetProgramFileUnknownForTesting(true);
    }
    void TearDown() override {
        SetProgramFileUnknownForTesting(false);
        std::filesystem::current_path(m_before);
    }
    TempDir current;

private:
    std::filesystem::path m_before;
};
