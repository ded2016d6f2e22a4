/*
 * Checks the path, splitting, formatting and shell helpers by calling them directly and comparing
 * results. Tables of cases drive the path validator and the splitter, so a new rule there usually
 * needs just a new row. Outputs often start with old contents, which shows whether a call replaced
 * them or left them alone.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "foundation/PathUtil.h"
#include "foundation/ShellUtil.h"
#include "support/TempDir.h"

namespace path_util_test {
namespace {

TEST(PathUtilTest, FullPathChecks) {
    struct Case {
        std::string path;
        BOOL valid;
    };
    // Bytes above 0x7F pass, so UTF-8 names are valid. The last row passes its length, 4, because
    // a string built from the bare literal would end at the zero byte and become "/a".
    const Case cases[] = {
        {"/home/user/report.txt", TRUE},
        {"//server/share/report.txt", TRUE},  // empty components are allowed
        {"/tmp/ScanInfo/", TRUE},
        {"/x", TRUE},
        {"/", FALSE},
        {"relative/report.txt", FALSE},
        {"C:\\report.txt", FALSE},
        {"/tmp/a;b", FALSE},
        {"/tmp/what?", FALSE},
        {"/tmp/a:b", FALSE},
        {"/tmp/a\\b", FALSE},
        {"/tmp/a|b", FALSE},
        {"/tmp/\xe6\x97\xa5\xe6\x9c\xac.txt", TRUE},
        {"/" + std::string(258, 'a'), TRUE},   // 259 characters
        {"/" + std::string(259, 'a'), FALSE},  // 260 characters
        {"", FALSE},
        {std::string("/a\0b", 4), FALSE},
    };
    for (const Case& c : cases) EXPECT_EQ(IsValidFullPath(c.path), c.valid) << c.path;
}

TEST(PathUtilTest, FileNameCharacters) {
    const std::string refused = "\"*/:;<>?\\|";
    // The counter is an int since a BYTE would wrap from 255 to 0 and never end the loop. Byte 0
    // counts as a valid name character here, although a full path containing one is refused.
    for (int c = 0; c < 256; ++c)
        EXPECT_EQ(IsValidFileNameChar(static_cast<BYTE>(c)), refused.find(static_cast<char>(c)) == std::string::npos ? TRUE : FALSE)
            << c;
    // An empty name passes because it holds no refused character; IsValidFullPath, in contrast,
    // refuses empty text.
    EXPECT_TRUE(IsValidFileName(""));
    EXPECT_TRUE(IsValidFileName("ok name.csv"));
    EXPECT_FALSE(IsValidFileName("bad*name"));
}

TEST(PathUtilTest, SplitText) {
    struct Case {
        std::string text;
        std::vector<std::string> parts;
    };
    // Each separator adds one part, so "a,b," gives three with the last one empty. A newline at
    // the end is dropped, and empty text still gives one empty part.
    const Case cases[] = {
        {"a,,b", {"a", "", "b"}},
        {"a,b,", {"a", "b", ""}},
        {"a,b\n", {"a", "b"}},
        {"", {""}},
        {",", {"", ""}},
    };
    for (const Case& c : cases) {
        // The old element must vanish: the splitter replaces the list and does not append to it.
        std::vector<std::string> parts = {"stale"};
        EXPECT_EQ(SplitText(c.text, parts, ','), static_cast<int>(c.parts.size()));
        EXPECT_EQ(parts, c.parts) << c.text;
    }
}

TEST(PathUtilTest, MakeDirectoryPath) {
    TempDir dir;
    const std::string nested = dir.str() + "/a/b/c/";
    EXPECT_TRUE(MakeDirectoryPath(nested.c_str()));
    EXPECT_TRUE(std::filesystem::is_directory(nested));
    EXPECT_TRUE(MakeDirectoryPath(nested.c_str()));  // already there

    dir.Write("file", "x");
    EXPECT_FALSE(MakeDirectoryPath((dir.str() + "/file/sub").c_str()));
    EXPECT_FALSE(MakeDirectoryPath("relative/path"));
    EXPECT_FALSE(MakeDirectoryPath(""));
    EXPECT_FALSE(MakeDirectoryPath(nullptr));
    EXPECT_FALSE(MakeDirectoryPath(("/" + std::string(1100, 'a')).c_str()));
    // A refused relative path must not leave its first component behind in the current folder.
    EXPECT_FALSE(std::filesystem::exists("relative"));
}

TEST(PathUtilTest, FormatText) {
    std::string out = "old";
    EXPECT_EQ(FormatText(out, "%s-%04d", "ab", 7), "ab-0007");
    // The result must arrive whole at 5000 characters, which a short fixed buffer would cut.
    EXPECT_EQ(FormatText(out, "%s", std::string(5000, 'x').c_str()).size(), 5000u);
    EXPECT_EQ(FormatText(out, "%s", ""), "");
}

TEST(ShellUtilTest, ShortcutsDoNotExistHere) {
    char buffer[8] = "keep";
    EXPECT_FALSE(ResolveFolderShortcut(nullptr, "/tmp", buffer, sizeof buffer));
    EXPECT_FALSE(ResolveShortcut(nullptr, "/tmp/target.lnk", buffer, sizeof buffer));
    EXPECT_STREQ(buffer, "keep");
    EXPECT_FALSE(GrantFullAccess(nullptr, FALSE));
}

}  // namespace

}  // namespace path_util_test
