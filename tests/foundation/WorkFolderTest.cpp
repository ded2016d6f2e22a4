#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <vector>
#include <string>

#include "foundation/WorkFolder.h"
#include "support/TempDir.h"

namespace {

// Every base of the work folders points into one temporary folder: the
// root, the user's temporary folder, the documents folder and the current
// folder. A base is blocked by a regular file where it or its work folder
// should be, which fails for root as well as for any other user.
class WorkFolderTest : public testing::Test {
protected:
    void SetUp() override {
        m_cwd = std::filesystem::current_path();
        Prepare();
        SetWorkFolderRootForTesting((base / "root").string());
        Save("TMPDIR", (base / "tmp").string());
        Save("XDG_DOCUMENTS_DIR", (base / "docs").string());
    }
    // Fresh, empty bases.
    void Prepare() {
        std::filesystem::current_path(m_cwd);
        std::filesystem::remove_all(base);
        for (const char* d : {"root", "tmp", "docs", "cwd"}) std::filesystem::create_directories(base / d);
        std::filesystem::current_path(base / "cwd");
    }
    void TearDown() override {
        std::filesystem::current_path(m_cwd);
        SetWorkFolderRootForTesting("");
        for (auto& [name, value] : m_saved) {
            if (value) setenv(name.c_str(), value->c_str(), 1);
            else unsetenv(name.c_str());
        }
    }
    void Save(const std::string& name, const std::string& value) {
        const char* old = std::getenv(name.c_str());
        m_saved.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        setenv(name.c_str(), value.c_str(), 1);
    }
    void Block(const std::string& relative) {
        std::filesystem::remove_all(base / relative);
        dir.Write("base/" + relative, "in the way");
    }

    TempDir dir;
    const std::filesystem::path base = dir.path() / "base";
    std::filesystem::path m_cwd;
    std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

TEST_F(WorkFolderTest, FallsBackInOrder) {
    struct Case {
        std::vector<std::string> blocked;
        std::string expected;  // below base; empty: none can be made
    };
    const Case cases[] = {
        {{}, "root/ScanLog"},
        {{"root"}, "tmp/ScanLog"},  // the root itself is a file: it cannot be created
        {{"root/ScanLog"}, "tmp/ScanLog"},
        {{"root", "tmp"}, "docs/ScanLog"},
        {{"root", "tmp/ScanLog", "docs"}, "cwd/ScanLog"},
        {{"root", "tmp", "docs", "cwd/ScanLog"}, ""},
    };
    for (const Case& c : cases) {
        Prepare();
        for (const std::string& b : c.blocked) Block(b);
        std::string folder = "unchanged";
        const BOOL ok = GetWorkFolder(folder, "ScanLog");
        if (c.expected.empty()) {
            EXPECT_FALSE(ok);
            EXPECT_EQ(folder, "unchanged");
        } else {
            EXPECT_TRUE(ok);
            EXPECT_EQ(folder, (base / c.expected).string());
            EXPECT_TRUE(std::filesystem::is_directory(folder));
        }
    }
}

TEST_F(WorkFolderTest, CreatesTheRootAndGrantsTheFolder) {
    std::filesystem::remove_all(base / "root");
    SetWorkFolderRootForTesting((base / "root").string());
    std::string folder;
    ASSERT_TRUE(GetWorkFolder(folder));  // no name: ScanInfo
    EXPECT_EQ(folder, (base / "root/ScanInfo").string());
    struct stat st;
    ASSERT_EQ(stat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0777u);
    // A second call takes the folder that is there.
    ASSERT_TRUE(GetWorkFolder(folder, "ScanInfo"));
    EXPECT_EQ(folder, (base / "root/ScanInfo").string());
}

TEST_F(WorkFolderTest, AnUnwritableFolderIsPassedOver) {
    if (geteuid() == 0) GTEST_SKIP() << "permission bits do not stop root; see FallsBackInOrder";
    std::filesystem::create_directories(base / "root/ScanLog");
    chmod((base / "root/ScanLog").c_str(), 0555);
    std::string folder;
    ASSERT_TRUE(GetWorkFolder(folder, "ScanLog"));
    EXPECT_EQ(folder, (base / "tmp/ScanLog").string());
    chmod((base / "root/ScanLog").c_str(), 0755);
}

TEST(WorkFolderRootTest, TheRootIsTmp) { EXPECT_EQ(WorkFolderRoot(), "/tmp"); }

}  // namespace
