/*
 * Checks how version texts are normalised and what the program reports about its own file, the
 * network setting tool and the operating system. The lookups write into a string the caller passes
 * and return whether they succeeded. That string is also filled on failure, so the tests check it
 * beside the result.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AppFixture.h"
#include "app/Environment.h"
#include "platform/ProgramFolder.h"

namespace environment_test {
namespace {

TEST(Environment, FixedVersionsHaveFourNumbers) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"2.10.0.7", "2.10.0.7"}, {"1.0.0", "1.0.0.0"}, {"2, 10, 0, 7", "2.10.0.7"},
        {"3", "3.0.0.0"},         {"", "0.0.0.0"},      {"1.2.3.4.5", "1.2.3.4"},
    };
    for (const auto& [version, fixed] : cases) EXPECT_EQ(FormatFixedFileVersion(version), fixed) << version;
}

class OwnFile : public testing::Test, public AppEnvironment {};

TEST_F(OwnFile, OnlyTheProgramsOwnFileHasAVersion) {
    std::string text;
    ASSERT_TRUE(GetOwnVersionString(text));
    EXPECT_EQ(text, HF_VERSION);
    EXPECT_EQ(GetOwnFileVersion(), FormatFixedFileVersion(HF_VERSION));

    // The same file under another spelling of its path.
    text.clear();
    // The extra "/./" makes the path differ as text while naming the same file, so a plain string
    // comparison would fail here.
    EXPECT_TRUE(GetFileVersionString(program.str() + "/./" +
                                         GetProgramFilePath().substr(GetProgramFilePath().rfind('/') + 1),
                                     text));
    EXPECT_EQ(text, HF_VERSION);

    // Any other file, present or not.
    const std::string other = program.Write("Other.exe", "not a program").string();
    for (const std::string& path : {other, program.str() + "/missing", std::string()}) {
        EXPECT_FALSE(GetFileVersionString(path, text)) << path;
        // The text still held the version from the call above, so this shows that a failed lookup
        // overwrites it.
        EXPECT_EQ(text, " does not exist");
    }
}

TEST_F(OwnFile, NoNetworkSettingToolIsInstalled) { EXPECT_EQ(GetLanToolVersion(), ""); }

TEST(Environment, TheSystemIsNoneOfTheKnownNames) {
    std::string name;
    EXPECT_FALSE(GetOsDisplayName(name));
    EXPECT_EQ(name, "Unknown OS ");
    EXPECT_FALSE(IsVistaSystem());
}

}  // namespace

}  // namespace environment_test
