#include <gtest/gtest.h>

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <vector>
#include <string>

#include "foundation/PathUtil.h"
#include "foundation/WorkFolder.h"
#include "platform/FileSystem.h"
#include "support/TempDir.h"

namespace work_folder_test {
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

TEST_F(WorkFolderTest, CreatesTheRootAndGrantsTheFolderToItsOwnerOnly) {
    std::filesystem::remove_all(base / "root");
    SetWorkFolderRootForTesting((base / "root").string());
    std::string folder;
    ASSERT_TRUE(GetWorkFolder(folder));  // no name: ScanInfo
    EXPECT_EQ(folder, (base / "root/ScanInfo").string());
    EXPECT_EQ(ModeOf(folder), 0700u);
    // A second call takes the folder that is there.
    ASSERT_TRUE(GetWorkFolder(folder, "ScanInfo"));
    EXPECT_EQ(folder, (base / "root/ScanInfo").string());
}

// The process's umask for the object's life, given back as it was.
class ScopedUmask {
public:
    explicit ScopedUmask(mode_t mask) : m_before(::umask(mask)) {}
    ~ScopedUmask() { ::umask(m_before); }
    ScopedUmask(const ScopedUmask&) = delete;
    ScopedUmask& operator=(const ScopedUmask&) = delete;

private:
    mode_t m_before;
};

TEST_F(WorkFolderTest, FoldersTheProgramMakesAreItsUsersAloneWhateverTheUmask) {
    // The work folders, the documents folder they lie in, and the error-log
    // folder with every folder made on its way, under umasks that would
    // open them to the group or to everyone, or close them to their owner.
    const std::filesystem::path errLog = base / "data/Morvessan/Document Scanner/Quillstaven";
    struct Case {
        mode_t umask;
    };
    const Case cases[] = {{0}, {002}, {022}, {077}, {0277}};
    for (const Case& c : cases) {
        Prepare();
        std::filesystem::remove_all(base / "root");
        std::filesystem::remove_all(base / "docs");
        {
            const ScopedUmask mask(c.umask);
            std::string folder;
            EXPECT_TRUE(GetWorkFolder(folder, "ScanLog")) << std::oct << c.umask;
            EXPECT_EQ(GetUserDocumentsFolder(), (base / "docs").string());
            EXPECT_TRUE(MakeDirectoryPath(errLog.c_str())) << std::oct << c.umask;
            EXPECT_EQ(NewFolderMode(), 0777u & ~c.umask);  // the umask is the caller's again
        }
        for (const std::filesystem::path& made :
             {base / "root", base / "root/ScanLog", base / "docs", base / "data", base / "data/Morvessan",
              base / "data/Morvessan/Document Scanner", errLog})
            EXPECT_EQ(ModeOf(made), 0700u) << made << " umask " << std::oct << c.umask;
    }
}

TEST_F(WorkFolderTest, APlantedLinkIsPassedOverAndItsTargetLeftAsItWas) {
    // A link where the work folder should be, to a folder and to nothing:
    // the next base is taken, and the link's target is neither granted nor made.
    const std::filesystem::path victim = base / "victim";
    struct Case {
        std::filesystem::path target;
    };
    const Case cases[] = {{victim}, {base / "nothing"}};
    for (const Case& c : cases) {
        Prepare();
        std::filesystem::create_directories(victim);
        chmod(victim.c_str(), 0700);
        std::filesystem::create_symlink(c.target, base / "root/ScanInfo");
        std::string folder;
        ASSERT_TRUE(GetWorkFolder(folder));
        EXPECT_EQ(folder, (base / "tmp/ScanInfo").string()) << c.target;
        EXPECT_EQ(ModeOf(victim), 0700u);
        EXPECT_FALSE(std::filesystem::exists(base / "nothing"));
    }
}

TEST_F(WorkFolderTest, TheDocumentsFolderIsMadeOnlyWhenItIsReached) {
    const std::filesystem::path docs = base / "newdocs";
    setenv("XDG_DOCUMENTS_DIR", docs.c_str(), 1);  // restored with the saved value
    std::string folder;
    ASSERT_TRUE(GetWorkFolder(folder, "ScanLog"));
    EXPECT_EQ(folder, (base / "root/ScanLog").string());
    EXPECT_FALSE(std::filesystem::exists(docs));
    Block("root");
    Block("tmp");
    ASSERT_TRUE(GetWorkFolder(folder, "ScanLog"));
    EXPECT_EQ(folder, (docs / "ScanLog").string());
}

// How a check that permission bits must decide came out.
enum Verdict { kPassed = 0, kNoFolder, kWrongFolder, kStillWritable, kCannotDrop, kCannotReach, kChildDied };

const char* Describe(int verdict) {
    switch (verdict) {
        case kPassed: return "passed";
        case kNoFolder: return "no work folder given";
        case kWrongFolder: return "another work folder given";
        case kStillWritable: return "the folder is writable for all its mode bits";
        case kCannotDrop: return "privileges could not be dropped";
        case kCannotReach: return "the test's folder lies where nobody cannot reach it";
        default: return "the check's process died";
    }
}

constexpr uid_t kNobody = 65534;  // nobody, and its group nogroup

// Runs `check` where permission bits bind: in this process unless it is
// root, else in a child that first hands `own` to nobody and becomes
// nobody; the child's exit status carries the verdict back.
template <class Check>
int WherePermissionBitsBind(const std::vector<std::filesystem::path>& own, Check check) {
    if (geteuid() != 0) return check();
    const pid_t pid = fork();
    if (pid < 0) return kCannotDrop;
    if (pid == 0) {
        bool dropped = true;
        for (const auto& path : own) dropped = dropped && chown(path.c_str(), kNobody, kNobody) == 0;
        dropped = dropped && setgroups(0, nullptr) == 0 && setresgid(kNobody, kNobody, kNobody) == 0 &&
                  setresuid(kNobody, kNobody, kNobody) == 0 && geteuid() == kNobody;
        // Nothing of the test framework runs in the child: only the verdict leaves it.
        _exit(dropped ? check() : kCannotDrop);
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return kChildDied;
    return WIFEXITED(status) ? WEXITSTATUS(status) : kChildDied;
}

TEST_F(WorkFolderTest, AnUnwritableFolderIsPassedOver) {
    // The first candidate exists, but its mode bits let no one write to it.
    const std::filesystem::path scanLog = base / "root/ScanLog";
    std::filesystem::create_directories(scanLog);
    // nobody must be able to reach the bases below the test's own folder.
    std::filesystem::permissions(dir.path(), std::filesystem::perms::others_exec, std::filesystem::perm_options::add);
    const std::string expected = (base / "tmp/ScanLog").string();
    const int verdict =
        WherePermissionBitsBind({base / "root", scanLog, base / "tmp", base / "docs", base / "cwd"}, [&] {
            if (access((base / "tmp").c_str(), W_OK | X_OK) != 0) return kCannotReach;
            if (chmod(scanLog.c_str(), 0555) != 0) return kCannotReach;
            if (access(scanLog.c_str(), W_OK) == 0) return kStillWritable;
            std::string folder;
            if (!GetWorkFolder(folder, "ScanLog")) return kNoFolder;
            return folder == expected ? kPassed : kWrongFolder;
        });
    chmod(scanLog.c_str(), 0755);
    if (verdict == kCannotDrop || verdict == kCannotReach || verdict == kStillWritable)
        GTEST_SKIP() << "permission bits cannot be made to bind here: " << Describe(verdict);
    ASSERT_EQ(verdict, kPassed) << Describe(verdict);
    // Made by the user the check ran as.
    struct stat st;
    ASSERT_EQ(stat(expected.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_uid, geteuid() == 0 ? kNobody : geteuid());
}

TEST_F(WorkFolderTest, AnotherUsersFolderIsPassedOver) {
    // The first candidate is a folder everyone may write to, but it is not
    // the user's own: someone else may have put it there.
    if (geteuid() != 0) GTEST_SKIP() << "a folder of another user can only be made as root";
    const std::filesystem::path scanLog = base / "root/ScanLog";
    std::filesystem::create_directories(scanLog);
    chmod(scanLog.c_str(), 0777);
    std::filesystem::permissions(dir.path(), std::filesystem::perms::others_exec, std::filesystem::perm_options::add);
    const std::string expected = (base / "tmp/ScanLog").string();
    // Everything but the first candidate is handed to the user the check runs as.
    const int verdict = WherePermissionBitsBind({base / "root", base / "tmp", base / "docs", base / "cwd"}, [&] {
        if (access((base / "tmp").c_str(), W_OK | X_OK) != 0) return kCannotReach;
        if (access(scanLog.c_str(), W_OK | X_OK) != 0) return kCannotReach;
        std::string folder;
        if (!GetWorkFolder(folder, "ScanLog")) return kNoFolder;
        return folder == expected ? kPassed : kWrongFolder;
    });
    if (verdict == kCannotDrop || verdict == kCannotReach)
        GTEST_SKIP() << "the check cannot run as another user here: " << Describe(verdict);
    EXPECT_EQ(verdict, kPassed) << Describe(verdict);
}

TEST_F(WorkFolderTest, ABaseEveryUserMayWriteToIsPassedOver) {
    // A base such as /tmp: anyone may have made the work folder there first
    // or fill it with links. The next base that is the user's own is taken.
    struct Case {
        std::vector<std::string> shared;
        std::string expected;  // below base; empty: none is taken
    };
    const Case cases[] = {
        {{"root"}, "tmp/ScanLog"},
        {{"root", "tmp"}, "docs/ScanLog"},
        {{"root", "tmp", "docs"}, "cwd/ScanLog"},
        {{"root", "tmp", "docs", "cwd"}, ""},
    };
    for (const Case& c : cases) {
        Prepare();
        for (const std::string& s : c.shared) chmod((base / s).c_str(), 01777);
        std::string folder = "unchanged";
        const BOOL ok = GetWorkFolder(folder, "ScanLog");
        EXPECT_EQ(ok, c.expected.empty() ? FALSE : TRUE);
        EXPECT_EQ(folder, c.expected.empty() ? "unchanged" : (base / c.expected).string());
        for (const std::string& s : c.shared) EXPECT_FALSE(std::filesystem::exists(base / s / "ScanLog")) << s;
    }
}

TEST_F(WorkFolderTest, TheRootIsTheUsersDocumentsFolder) {
    SetWorkFolderRootForTesting("");
    EXPECT_EQ(WorkFolderRoot(), (base / "docs").string());
    std::string folder;
    ASSERT_TRUE(GetWorkFolder(folder, "ScanInfo"));
    EXPECT_EQ(folder, (base / "docs/ScanInfo").string());
    // Without a documents folder of its own: ~/Documents, made when missing.
    unsetenv("XDG_DOCUMENTS_DIR");  // restored with the saved value
    std::filesystem::create_directories(base / "home");
    Save("HOME", (base / "home").string());
    EXPECT_EQ(WorkFolderRoot(), (base / "home/Documents").string());
    EXPECT_TRUE(std::filesystem::is_directory(base / "home/Documents"));
}

}  // namespace

}  // namespace work_folder_test
