#pragma once
// A temporary program folder for the test's scope: GetModuleDir and every
// file "beside the program" (Dorvik.ini, ErrLogFolder.ini) point into it.
#include <gtest/gtest.h>

#include "platform/ProgramFolder.h"
#include "support/TempDir.h"

class ProgramFolderTest : public testing::Test {
protected:
    void SetUp() override { SetProgramFolderForTesting(program.str()); }
    void TearDown() override { SetProgramFolderForTesting(""); }
    TempDir program;
};
