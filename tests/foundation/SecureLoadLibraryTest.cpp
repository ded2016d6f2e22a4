/*
 * Loads libraries through MySecureLoadLibrary with different flags and checks which folder each
 * search is confined to. The fixture points the program folder at a temporary one and collects
 * debug output, so the tests can tell a quiet refusal from a reported flag. The system's own libm
 * serves as a library that really loads.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ProgramFolderFixture.h"
#include "foundation/SecureLoadLibrary.h"
#include "platform/DebugOutput.h"
#include "platform/FileSystem.h"

namespace secure_load_library_test {
namespace {

class SecureLoadLibraryTest : public ProgramFolderTest {
protected:
    void SetUp() override {
        ProgramFolderTest::SetUp();
        SetDebugOutputSinkForTesting([this](std::string_view t) { debug.emplace_back(t); });
    }
    // The sink goes first because its lambda holds this fixture's pointer; output arriving later
    // would write into a destroyed vector.
    void TearDown() override {
        SetDebugOutputSinkForTesting(nullptr);
        ProgramFolderTest::TearDown();
    }
    // Gives the full path in the first system folder that has libm, or an empty string, which
    // callers must check before copying.
    static std::string SystemLibm() {
        for (const std::string& folder : SystemLibraryFolders())
            if (PathExists(folder + "/libm.so.6")) return folder + "/libm.so.6";
        return {};
    }
    std::vector<std::string> debug;
};

TEST_F(SecureLoadLibraryTest, SystemFolderOnly) {
    HMODULE m = MySecureLoadLibrary("libm.so.6", LOAD_SYSTEMDIR);
    ASSERT_NE(m, nullptr);
    EXPECT_NE(GetProcAddress(m, "sqrt"), nullptr);
    FreeLibrary(m);
    // A library that lies only in the current folder or the program folder is not found.
    program.Write("libonlyhere.so", "not a library");
    const auto cwd = std::filesystem::current_path();
    // The program folder becomes the current folder too, so one file lies in both. The current
    // folder belongs to the whole process and is put back for later tests.
    std::filesystem::current_path(program.path());
    EXPECT_EQ(MySecureLoadLibrary("libonlyhere.so", LOAD_SYSTEMDIR), nullptr);
    std::filesystem::current_path(cwd);
    EXPECT_EQ(MySecureLoadLibrary("sti.dll", LOAD_SYSTEMDIR), nullptr);
    // Names that would leave the folder are refused.
    for (const char* name : {"../lib/libm.so.6", "/lib/x86_64-linux-gnu/libm.so.6", "sub\\libm.so.6", "..", ""})
        EXPECT_EQ(MySecureLoadLibrary(name, LOAD_SYSTEMDIR), nullptr) << name;
    EXPECT_TRUE(debug.empty());
}

TEST_F(SecureLoadLibraryTest, ModuleFolder) {
    const std::string libm = SystemLibm();
    ASSERT_FALSE(libm.empty());
    // The copy gets a new name so that the system's libm cannot satisfy the load.
    std::filesystem::copy_file(libm, program.path() / "libcopy.so");
    HMODULE m = MySecureLoadLibrary("libcopy.so", LOAD_MODULEDIR, nullptr);  // the program's folder
    ASSERT_NE(m, nullptr);
    FreeLibrary(m);
    // No fallback: libm lies in a system folder, but the module-folder search must not go there.
    EXPECT_EQ(MySecureLoadLibrary("libm.so.6", LOAD_MODULEDIR, nullptr), nullptr);
}

TEST_F(SecureLoadLibraryTest, FlagsThatAreNotSecure) {
    HMODULE m = MySecureLoadLibrary("libm.so.6", LOAD_NOSECURE);
    EXPECT_NE(m, nullptr);
    // EXPECT_NE lets the test go on after a failure, so the handle needs its own null check.
    if (m) FreeLibrary(m);
    EXPECT_EQ(MySecureLoadLibrary("libm.so.6", 3), nullptr);
    // Both calls report, in call order, though the first one succeeds.
    EXPECT_EQ(debug, (std::vector<std::string>{"MySecureLoadLibrary, flag is LOAD_NOSECURE\r\n",
                                               "MySecureLoadLibrary, flag is invalid\r\n"}));
}

}  // namespace

}  // namespace secure_load_library_test
