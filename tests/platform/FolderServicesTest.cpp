#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/DebugOutput.h"
#include "platform/DynamicLibrary.h"
#include "platform/FileSystem.h"
#include "platform/FullAccess.h"
#include "platform/ProgramFolder.h"
#include "platform/RuntimeFolder.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"

namespace folder_services_test {
namespace {

TEST(FullAccessTest, GrantsTheOwnerAndNothingToOthers) {
    TempDir dir;
    const auto top = dir.path() / "Quillstaven";
    std::filesystem::create_directories(top / "sub");
    dir.Write("Quillstaven/sub/log.txt", "x");
    // A link below the folder to a file of the user's elsewhere: a grant
    // that followed it would change that file. Made before the folder's
    // rights keep its owner from adding to it (only root would pass them).
    dir.Write("elsewhere.txt", "x");
    chmod((dir.path() / "elsewhere.txt").c_str(), 0400);
    std::filesystem::create_symlink(dir.path() / "elsewhere.txt", top / "link");
    chmod(top.c_str(), 01500);  // a sticky bit stays
    chmod((top / "sub").c_str(), 0555);
    chmod((top / "sub/log.txt").c_str(), 0444);

    EXPECT_TRUE(GrantOwnerFullAccess(top.string(), false));
    EXPECT_EQ(ModeOf(top), 01700u);
    EXPECT_EQ(ModeOf(top / "sub"), 0555u);  // without the subtree flag, only the folder

    EXPECT_TRUE(GrantOwnerFullAccess(top.string(), true));
    // The owner gains what was missing; the group's and others' bits stay
    // as they were, never widened.
    EXPECT_EQ(ModeOf(top / "sub"), 0755u);
    EXPECT_EQ(ModeOf(top / "sub/log.txt"), 0644u);  // files get no execute bit
    EXPECT_EQ(ModeOf(dir.path() / "elsewhere.txt"), 0400u);  // links are not followed

    EXPECT_FALSE(GrantOwnerFullAccess((dir.path() / "missing").string(), true));
    EXPECT_FALSE(GrantOwnerFullAccess("", false));
}

TEST(FullAccessTest, ALinkGivenAsThePathIsNotFollowed) {
    TempDir dir;
    const auto victim = dir.path() / "victim";
    std::filesystem::create_directories(victim);
    dir.Write("victim/own.txt", "x");
    chmod(victim.c_str(), 0700);
    chmod((victim / "own.txt").c_str(), 0600);
    std::filesystem::create_symlink(victim, dir.path() / "ScanInfo");
    for (bool subtree : {false, true}) {
        EXPECT_FALSE(GrantOwnerFullAccess((dir.path() / "ScanInfo").string(), subtree));
        EXPECT_EQ(ModeOf(victim), 0700u);
        EXPECT_EQ(ModeOf(victim / "own.txt"), 0600u);
    }
}

TEST(FileSystemTest, OwnFoldersAndLinks) {
    TempDir dir;
    std::filesystem::create_directories(dir.path() / "own");
    dir.Write("file", "x");
    std::filesystem::create_symlink(dir.path() / "own", dir.path() / "toOwn");
    std::filesystem::create_symlink(dir.path() / "nothing", dir.path() / "dangling");
    struct Case {
        const char* name;
        bool own;
    };
    const Case cases[] = {{"own", true}, {"file", false}, {"toOwn", false}, {"dangling", false}, {"missing", false}};
    for (const Case& c : cases) EXPECT_EQ(IsOwnWritableFolder((dir.path() / c.name).string()), c.own) << c.name;
    EXPECT_FALSE(IsOwnWritableFolder(""));
    // Making a folder leaves a link in its place as it is: the dangling one
    // makes no folder at its target.
    EXPECT_FALSE(CreateFolder((dir.path() / "dangling").string()));
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "nothing"));
}

TEST(ProgramFolderTest, TheRealFolderAndATestOverride) {
    const std::string real = GetProgramFilePath();
    ASSERT_FALSE(real.empty());
    EXPECT_EQ(real.front(), '/');
    EXPECT_EQ(real.substr(real.rfind('/') + 1), "test_platform");
    SetProgramFolderForTesting("/opt/hf/");
    EXPECT_EQ(GetProgramFilePath(), "/opt/hf/test_platform");
    SetProgramFolderForTesting("");
    EXPECT_EQ(GetProgramFilePath(), real);
}

std::string RuntimeFolderNamed() { return GetRuntimeFolder(); }

TEST(UserFoldersTest, FoldersComeFromTheEnvironment) {
    TempDir dir;
    struct Case {
        const char* variable;
        std::string value;
        std::string (*folder)();
        std::string expected;
    };
    const std::string d = dir.str();
    std::filesystem::create_directory(d + "/t");
    dir.Write("file", "x");
    // Runtime folders that are not private to the user: open to others,
    // with the sticky bit, a link to a private one.
    for (const auto& [name, rights] : {std::pair{"open", 0755}, std::pair{"sticky", 01700}}) {
        std::filesystem::create_directory(d + "/" + name);
        chmod((d + "/" + name).c_str(), rights);
    }
    std::filesystem::create_directory_symlink(d, d + "/link");
    // Temporary folders: one shared as /tmp is (sticky, the system's), and
    // where the test may give them away, others' own, sticky or not: their
    // owner could swap what the program makes there.
    std::filesystem::create_directory(d + "/shared");
    chmod((d + "/shared").c_str(), 01777);
    std::vector<Case> cases = {
        {"TMPDIR", d + "/t/", GetUserTempFolder, d + "/t"},
        {"TMPDIR", d + "/shared", GetUserTempFolder, d + "/shared"},
        {"TMPDIR", "relative", GetUserTempFolder, "/tmp"},
        {"TMPDIR", d + "/missing", GetUserTempFolder, "/tmp"},
        {"TMPDIR", d + "/file", GetUserTempFolder, "/tmp"},
        // A link, even to a folder of the user's own: whoever may change the
        // link may move the folder under the program's feet.
        {"TMPDIR", d + "/link", GetUserTempFolder, "/tmp"},
        {"TMPDIR", d + "/link/", GetUserTempFolder, "/tmp"},
        {"XDG_RUNTIME_DIR", d, RuntimeFolderNamed, d},
        {"XDG_RUNTIME_DIR", d + "/", RuntimeFolderNamed, d},
        // Never a shared folder in place of a runtime folder that will not do.
        {"XDG_RUNTIME_DIR", d + "/missing", RuntimeFolderNamed, ""},
        {"XDG_RUNTIME_DIR", "", RuntimeFolderNamed, ""},
        {"XDG_RUNTIME_DIR", "relative", RuntimeFolderNamed, ""},
        {"XDG_RUNTIME_DIR", d + "/open", RuntimeFolderNamed, ""},
        {"XDG_RUNTIME_DIR", d + "/sticky", RuntimeFolderNamed, ""},
        {"XDG_RUNTIME_DIR", d + "/link", RuntimeFolderNamed, ""},
        {"XDG_RUNTIME_DIR", d + "/link/", RuntimeFolderNamed, ""},
        {"XDG_RUNTIME_DIR", d + "/file", RuntimeFolderNamed, ""},
        {"XDG_DATA_HOME", d + "/data", GetSystemDataFolder, d + "/data"},
        {"XDG_DOCUMENTS_DIR", d + "/Docs", GetUserDocumentsFolder, d + "/Docs"},
    };
    if (geteuid() == 0) {
        for (const auto& [name, rights] : {std::pair{"others", 0755}, std::pair{"others-sticky", 01777}}) {
            std::filesystem::create_directory(d + "/" + name);
            chmod((d + "/" + name).c_str(), rights);
            ASSERT_EQ(chown((d + "/" + name).c_str(), 65534, 65534), 0);
            cases.push_back({"TMPDIR", d + "/" + name, GetUserTempFolder, "/tmp"});
        }
    } else {
        std::cout << "[  SKIPPED ] temporary folders of another user: only root can give a folder away\n";
    }
    for (const Case& c : cases) {
        const char* old = std::getenv(c.variable);
        const std::string saved = old ? old : "";
        setenv(c.variable, c.value.c_str(), 1);
        EXPECT_EQ(c.folder(), c.expected) << c.variable << "=" << c.value;
        if (old) setenv(c.variable, saved.c_str(), 1);
        else unsetenv(c.variable);
    }
    EXPECT_TRUE(FolderExists(d + "/Docs"));  // the documents folder is created
}

// The folder a run names for itself is its own while the run lasts: the
// variable comes back as it was when the object goes. Where neither lasting
// name can serve, no folder is made for the run alone (its locks would
// exclude no other start): there is none, the variable stays as it was and
// nothing is left in the temporary folder.
TEST(RuntimeFolderTest, TheVariableComesBackAsItWasAndNoFolderIsMadeForOneRun) {
    const std::string user = [] {
        const passwd* entry = getpwuid(geteuid());
        return entry ? std::string(entry->pw_name) : std::to_string(geteuid());
    }();
    struct Case {
        const char* name;
        std::optional<std::string> before;  // XDG_RUNTIME_DIR before
        bool bothRefused;                   // both lasting names refused
    };
    const Case cases[] = {
        {"unset", std::nullopt, false},
        {"empty", "", false},
        {"relative", "run", false},
        {"unset, both names taken", std::nullopt, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir tmp;
        const ScopedEnv temp("TMPDIR", tmp.str());
        const ScopedEnv session("XDG_RUNTIME_DIR", c.before);
        const std::vector<std::string> names = {"runtime-" + user, "harrowfeld-runtime-" + user};
        if (c.bothRefused) {
            for (const std::string& name : names) tmp.Write(name, "not a folder");
        }
        std::string used;
        {
            const RuntimeFolder folder;
            EXPECT_EQ(folder.Found(), !c.bothRefused) << folder.Problem();
            used = GetRuntimeFolder();
            if (c.bothRefused) {
                EXPECT_EQ(used, "");
                const char* now = std::getenv("XDG_RUNTIME_DIR");
                EXPECT_EQ(now ? std::optional<std::string>(now) : std::nullopt, c.before);
                EXPECT_EQ(folder.Problem(), "the runtime folder " + tmp.str() + "/" + names[0] +
                                                " is not used: it is not a folder; " + tmp.str() + "/" + names[1] +
                                                " is not used either: it is not a folder; no private runtime folder "
                                                "can be had: XDG_RUNTIME_DIR or TMPDIR naming a private folder of " +
                                                user + "'s lets the program run");
            } else {
                EXPECT_EQ(used, tmp.str() + "/" + names[0]);
            }
        }
        const char* after = std::getenv("XDG_RUNTIME_DIR");
        EXPECT_EQ(after ? std::optional<std::string>(after) : std::nullopt, c.before);
        // Only what the row put there, and the usual folder it used.
        std::vector<std::string> left;
        for (const auto& entry : std::filesystem::directory_iterator(tmp.path()))
            left.push_back(entry.path().filename().string());
        std::sort(left.begin(), left.end());
        const std::vector<std::string> expected =
            c.bothRefused ? std::vector<std::string>{names[1], names[0]} : std::vector<std::string>{names[0]};
        EXPECT_EQ(left, expected);
    }
}

TEST(DynamicLibraryTest, LoadsOnlyByAbsolutePath) {
    EXPECT_EQ(LoadLibraryFromPath("libm.so.6"), nullptr);  // no search by bare name
    EXPECT_EQ(LoadLibraryFromPath("./libm.so.6"), nullptr);
    EXPECT_EQ(LoadLibraryFromPath("/nonexistent/libm.so.6"), nullptr);
    std::string found;
    for (const std::string& folder : SystemLibraryFolders())
        if (PathExists(folder + "/libm.so.6")) {
            found = folder + "/libm.so.6";
            break;
        }
    ASSERT_FALSE(found.empty()) << "the C maths library is in a system folder";
    HMODULE module = LoadLibraryFromPath(found);
    ASSERT_NE(module, nullptr);
    EXPECT_NE(GetProcAddress(module, "cos"), nullptr);
    EXPECT_EQ(GetProcAddress(module, "no_such_symbol_here"), nullptr);
    EXPECT_FALSE(GetModuleFolder(module).empty());
    EXPECT_TRUE(FreeLibrary(module));
    EXPECT_EQ(GetModuleFolder(nullptr) + "/test_platform", GetProgramFilePath());
}

TEST(DebugOutputTest, StringsGoToTheInstalledSink) {
    std::vector<std::string> seen;
    SetDebugOutputSinkForTesting([&](std::string_view text) { seen.emplace_back(text); });
    OutputDebugStringA("one\r\n");
    OutputDebugStringA(nullptr);
    SetDebugOutputSinkForTesting(nullptr);
    OutputDebugStringA("dropped");
    EXPECT_EQ(seen, std::vector<std::string>{"one\r\n"});
}

}  // namespace

}  // namespace folder_services_test
