// The unattended report of the real program: "harrowfeld INF <path>" with
// emulated scanners listed in an Emulator.ini named by HARROWFELD_EMULATOR,
// its exit code and what it leaves on disk. Each run must end by itself:
// no window, no message box, nothing that waits for a person.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "ProgramRun.h"
#include "diagnostics/PcFixture.h"
#include "platform/sti/EmulatedDevices.h"
#include "support/TempDir.h"

namespace unattended_report_test {
namespace {

class UnattendedReport : public testing::Test {
protected:
    // Runs "harrowfeld INF <path>" (or the given parameters) against the
    // emulated scanners of `ini` (none when empty: the file is deleted).
    // Without a display; `platformNamed`: the offscreen platform is named,
    // else the child is left to choose one itself, as under cron or ssh.
    // `tmpDir`, when given: the session names no runtime folder and the
    // temporary folder is `tmpDir`, as under cron or a root shell; with
    // `session`, XDG_RUNTIME_DIR is that text instead.
    // `display`: variables of the session's display the child gets (none by default).
    ProgramRun Run(const std::string& ini, const std::vector<std::string>& args, bool platformNamed = true,
                   const std::string& tmpDir = {}, const std::optional<std::string>& session = std::nullopt,
                   const std::map<std::string, std::string>& display = {}) {
        const std::string config = (dir.path() / "Emulator.ini").string();
        if (ini.empty())
            std::filesystem::remove(config);
        else
            dir.Write("Emulator.ini", ini);
        std::map<std::string, std::string> set{{"HARROWFELD_EMULATOR", config}};
        std::vector<std::string> unset{"DISPLAY", "WAYLAND_DISPLAY"};
        set.insert(display.begin(), display.end());
        if (platformNamed)
            set.emplace("QT_QPA_PLATFORM", "offscreen");
        else
            unset.push_back("QT_QPA_PLATFORM");
        if (!tmpDir.empty()) {
            if (session)
                set.emplace("XDG_RUNTIME_DIR", *session);
            else
                unset.push_back("XDG_RUNTIME_DIR");
            set.emplace("TMPDIR", tmpDir);
        }
        return RunProgram((BuiltProgramDir() / "harrowfeld").string(), args, set, unset, std::chrono::seconds(60),
                          (dir.path() / "stderr.txt").string());
    }
    std::string Report() const { return (dir.path() / "report.txt").string(); }

    TempDir dir;
};

const char* const kScanner62 = "[Scanner1]\nModel=62\nStateFile=scanner1.state\n";

}  // namespace

TEST_F(UnattendedReport, ExitCodesAndWhatStaysOnDisk) {
    struct Case {
        const char* name;
        std::string ini;
        // "@": the report's path; "@missing": one in a missing folder;
        // "@folder": a folder where the file should be
        std::vector<std::string> args;
        int exitCode;
        bool fileStays;
        std::string expected;  // the file's text (CR LF as "\n"), when it stays
        bool platformNamed = true;  // else the program chooses, as under cron or ssh
        // The lines of its own on standard error: why no report was
        // written, or why it is incomplete.
        std::vector<std::string> said = {};
        std::string tmpDir = {};  // else the session names a runtime folder
        // The session's display, when it names one.
        std::map<std::string, std::string> display = {};
    };
    const std::filesystem::path folder = dir.path() / "folder";
    std::filesystem::create_directories(folder);
    const std::map<std::string, std::string> paths = {
        {"@", Report()}, {"@missing", (dir.path() / "missing/report.txt").string()}, {"@folder", folder.string()}};
    const std::string identity = "<< Scanner >>\nInterface, USB (3.0)\nVendor, QORVANTE\nProduct, QV-8150         \n";
    const passwd* user = getpwuid(geteuid());
    ASSERT_NE(user, nullptr);
    const std::string name = user->pw_name;
    // Temporary folders of the test's own: one where the program makes its
    // runtime folder, one with files at both of its names.
    const std::filesystem::path fresh = dir.path() / "fresh";
    const std::filesystem::path taken = dir.path() / "taken";
    std::filesystem::create_directories(fresh);
    for (const std::string& folder : {"runtime-" + name, "harrowfeld-runtime-" + name})
        dir.Write("taken/" + folder, "planted");
    const std::vector<Case> cases = {
        {"an emulated scanner", kScanner62, {"INF", "@"}, 0, true, Golden("62_short.txt")},
        {"no runtime folder named: a private one is made", kScanner62, {"INF", "@"}, 0, true, Golden("62_short.txt"),
         true, {}, fresh.string()},
        {"a fleet script without any display", kScanner62, {"INF", "@"}, 0, true, Golden("62_short.txt"), false},
        // A display named that nothing answers (a closed forwarding, a
        // variable a service inherited): the report needs none.
        {"a display nothing listens on", kScanner62, {"INF", "@"}, 0, true, Golden("62_short.txt"), false, {}, {},
         {{"DISPLAY", ":99"}}},
        {"a Wayland display whose socket is gone", kScanner62, {"INF", "@"}, 0, true, Golden("62_short.txt"), false, {},
         {}, {{"WAYLAND_DISPLAY", (dir.path() / "wayland-gone").string()}}},
        {"parameters without a keyword", kScanner62, {"report.txt"}, 1, false, "", true,
         {"harrowfeld: no keyword among the parameters; nothing is done"}},
        {"no path", kScanner62, {"INF"}, 1, false, "", true,
         {"harrowfeld: INF needs the full path of the report file after it"}},
        {"a relative path", kScanner62, {"INF", "report.txt"}, 1, false, "", true,
         {"harrowfeld: INF: \"report.txt\" is not a valid full path (it must start with /)"}},
        // The emulator's file named but missing is said first.
        {"no scanner", "", {"INF", "@"}, 2, false, "", true,
         {"harrowfeld: " + (dir.path() / "Emulator.ini").string() + ": cannot be read",
          "harrowfeld: INF: no scanner was found (a flatbed option unit alone has no report); nothing written"}},
        {"only the flatbed option unit", "[Option]\nModel=44\n", {"INF", "@"}, 2, false, "", true,
         {"harrowfeld: INF: no scanner was found (a flatbed option unit alone has no report); nothing written"}},
        {"a scanner whose reads fail", std::string(kScanner62) + "FailOpcode=E0\n", {"INF", "@"}, 3, true, identity,
         true, {"harrowfeld: INF: the scanner could not be found, opened or read to the end"}},
        // The system's reason follows on the same line.
        {"a file that cannot be written", kScanner62, {"INF", "@missing"}, 4, false, "", true,
         {"harrowfeld: INF: " + paths.at("@missing") + " cannot be written: No such file or directory"}},
        {"a folder in the file's place", kScanner62, {"INF", "@folder"}, 4, false, "", true,
         {"harrowfeld: INF: " + paths.at("@folder") + " cannot be written: Is a directory"}},
        {"a folder where no file can be made", kScanner62, {"INF", "/proc/r.txt"}, 4, false, "", true,
         {"harrowfeld: INF: /proc/r.txt cannot be written: No such file or directory"}},
        // The file is made, and what is written into it does not reach the disk.
        {"a device that takes no data", kScanner62, {"INF", "/dev/full"}, 4, false, "", true,
         {"harrowfeld: INF: /dev/full cannot be written: No space left on device"}},
        // No session runtime folder, and none can be had in the temporary
        // folder: the report does not run unlocked.
        {"no private runtime folder at all", kScanner62, {"INF", "@"}, 3, false, "", true,
         {"harrowfeld: the runtime folder " + (taken / ("runtime-" + name)).string() + " is not used: it is not a folder; " +
          (taken / ("harrowfeld-runtime-" + name)).string() +
          " is not used either: it is not a folder; no private runtime folder can be had: "
          "XDG_RUNTIME_DIR or TMPDIR naming a private folder of " +
          name + "'s lets the program run; nothing is done"},
         taken.string()},
    };
    // The report gets the caller's usual rights, whatever umask the program
    // held while it made its runtime folder and its locks.
    struct CallersUmask {
        const mode_t before = umask(022);
        ~CallersUmask() { umask(before); }
    } const callersUmask;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(Report());
        std::vector<std::string> args;
        for (const std::string& a : c.args) args.push_back(paths.count(a) ? paths.at(a) : a);
        const ProgramRun run = Run(c.ini, args, c.platformNamed, c.tmpDir, std::nullopt, c.display);
        ASSERT_TRUE(run.started);
        ASSERT_TRUE(run.exitCode.has_value()) << "the program did not end by itself";
        EXPECT_EQ(*run.exitCode, c.exitCode);
        // Other lines may come from the libraries the program runs on.
        std::vector<std::string> own;
        for (std::size_t begin = 0, end; begin < run.errors.size(); begin = end + 1) {
            end = run.errors.find('\n', begin);
            if (end == std::string::npos) end = run.errors.size();
            if (run.errors.compare(begin, 12, "harrowfeld: ") == 0) own.push_back(run.errors.substr(begin, end - begin));
        }
        EXPECT_EQ(own, c.said) << run.errors;
        ASSERT_EQ(std::filesystem::exists(Report()), c.fileStays);
        if (c.fileStays) {
            const std::string bytes = ReadBytes(Report());
            EXPECT_EQ(bytes, WithCrLf(c.expected));
            EXPECT_EQ(ModeOf(Report()), 0644u);
        }
    }
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "missing"));
    EXPECT_TRUE(std::filesystem::is_directory(folder));  // left as it was
}

TEST_F(UnattendedReport, SeveralScannersGiveTheReportOfTheFirst) {
    const ProgramRun run = Run("[A]\nModel=84\nStateFile=a.state\n[B]\nModel=62\nStateFile=b.state\n", {"INF", Report()});
    ASSERT_TRUE(run.exitCode.has_value());
    EXPECT_EQ(*run.exitCode, 0);
    EXPECT_EQ(ReadBytes(Report()), WithCrLf(Golden("84_short.txt")));
}

// Without a runtime folder named, the program uses "runtime-<user>" in the
// temporary folder, private to the user, and says nothing. One that is not
// private is left as it is and a line says why: the program's own
// "harrowfeld-runtime-<user>" serves, else nothing runs (a folder for the
// run alone would lock out no other start), the line naming both and the
// report file left as it was. An empty or relative XDG_RUNTIME_DIR names
// none; one the session names is held to the same rule, "runtime-<user>"
// serving in its place. A temporary folder that is missing, relative or
// another user's is passed over for /tmp.
TEST_F(UnattendedReport, WithoutARuntimeFolderNamedTheReportSaysNothingOrWhyTheUsualOneIsNotUsed) {
    namespace fs = std::filesystem;
    const passwd* user = getpwuid(geteuid());
    ASSERT_NE(user, nullptr);
    const auto makePrivate = [](const fs::path& path) {
        fs::create_directory(path);
        chmod(path.c_str(), 0700);
    };
    struct Case {
        const char* name;
        std::function<void(const fs::path& usual, const fs::path& own)> prepare;
        std::string why;     // empty: nothing is said and the usual folder is used
        // Empty: the program's own folder serves when the usual one does
        // not; else why it does not either, and nothing runs.
        std::string whyOwn;
        // XDG_RUNTIME_DIR, when the session sets it: "@session" stands for
        // the folder "session" beside the usual one, which `why` is then
        // about, the usual one serving in its place.
        std::optional<std::string> session = std::nullopt;
        // TMPDIR, when not the row's own temporary folder: "@missing" stands
        // for a missing folder in it, "@others" for it given to another
        // user; the usual folder is then in /tmp.
        std::string tmpDir = {};
    };
    std::vector<Case> cases = {
        {"none there yet", [](const fs::path&, const fs::path&) {}, "", ""},
        {"there already, private", [&](const fs::path& usual, const fs::path&) { makePrivate(usual); }, "", ""},
        {"open to others", [](const fs::path& usual, const fs::path&) {
             fs::create_directory(usual);
             chmod(usual.c_str(), 0755);
         }, "its rights are 0755, not 0700", ""},
        {"a link to a private folder", [&](const fs::path& usual, const fs::path&) {
             makePrivate(usual.string() + "-target");
             fs::create_directory_symlink(usual.string() + "-target", usual);
         }, "it is a symbolic link", ""},
        {"a file, and the own folder there, private", [&](const fs::path& usual, const fs::path& own) {
             std::ofstream(usual) << "x";
             makePrivate(own);
         }, "it is not a folder", ""},
        {"open to others, and the own one a file", [](const fs::path& usual, const fs::path& own) {
             fs::create_directory(usual);
             chmod(usual.c_str(), 0777);
             std::ofstream(own) << "x";
         }, "its rights are 0777, not 0700", "it is not a folder"},
        {"the sticky bit", [](const fs::path& usual, const fs::path&) {
             fs::create_directory(usual);
             chmod(usual.c_str(), 01700);
         }, "its rights are 1700, not 0700", ""},
        {"the session's folder empty", [](const fs::path&, const fs::path&) {}, "", "", ""},
        {"the session's folder relative", [](const fs::path&, const fs::path&) {}, "", "", "run"},
        {"the session's folder with the sticky bit", [](const fs::path& usual, const fs::path&) {
             const fs::path session = usual.parent_path() / "session";
             fs::create_directory(session);
             chmod(session.c_str(), 01700);
         }, "its rights are 1700, not 0700", "", "@session"},
        {"a missing temporary folder", [](const fs::path&, const fs::path&) {}, "", "", std::nullopt, "@missing"},
        {"a relative temporary folder", [](const fs::path&, const fs::path&) {}, "", "", std::nullopt, "tmp"},
        {"both names taken by files", [](const fs::path& usual, const fs::path& own) {
             std::ofstream(usual) << "x";
             std::ofstream(own) << "x";
         }, "it is not a folder", "it is not a folder"},
    };
    if (geteuid() == 0) {
        // EXPECT: an ASSERT would leave only the row's function.
        cases.push_back({"another user's", [&](const fs::path& usual, const fs::path&) {
                             makePrivate(usual);
                             EXPECT_EQ(chown(usual.c_str(), 65534, 65534), 0);
                         }, "it belongs to another user", ""});
        cases.push_back({"both names taken by another user's folders", [&](const fs::path& usual, const fs::path& own) {
                             for (const fs::path& path : {usual, own}) {
                                 makePrivate(path);
                                 EXPECT_EQ(chown(path.c_str(), 65534, 65534), 0);
                             }
                         }, "it belongs to another user", "it belongs to another user"});
        cases.push_back({"a temporary folder of another user's", [](const fs::path&, const fs::path&) {}, "", "",
                         std::nullopt, "@others"});
    } else {
        std::cout << "[  SKIPPED ] folders of another user: only root can give a folder away\n";
    }
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path tmp = dir.path() / ("tmp" + std::to_string(++n));
        fs::create_directories(tmp);
        const fs::path base = c.tmpDir.empty() ? tmp : fs::path("/tmp");
        if (c.tmpDir == "@others") {
            fs::create_directory(tmp / "others");
            EXPECT_EQ(chown((tmp / "others").c_str(), 65534, 65534), 0);
        }
        const std::string tmpDir = c.tmpDir.empty()           ? tmp.string()
                                   : c.tmpDir == "@missing" ? (tmp / "missing").string()
                                   : c.tmpDir == "@others"  ? (tmp / "others").string()
                                                            : c.tmpDir;
        const fs::path usual = base / (std::string("runtime-") + user->pw_name);
        const fs::path own = base / (std::string("harrowfeld-runtime-") + user->pw_name);
        const fs::path session = tmp / "session";
        const auto isPrivateFolder = [](const fs::path& path) {
            struct stat st {};
            return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & 07777) == 0700 &&
                   st.st_uid == geteuid();
        };
        if (base != tmp && fs::exists(fs::symlink_status(usual)) && !isPrivateFolder(usual)) {
            std::cout << "[  SKIPPED ] " << c.name << ": " << usual << " is there and not private\n";
            continue;
        }
        // The folder the row's refusal is about, and the one serving in its place.
        const fs::path refused = c.session == "@session" ? session : usual;
        const fs::path instead = refused == session ? usual : own;
        c.prepare(usual, own);
        struct stat before {};
        lstat(refused.c_str(), &before);
        // A report of an earlier run: replaced, or left as it is when nothing runs.
        dir.Write("report.txt", "an earlier report");
        const ProgramRun run = Run(kScanner62, {"INF", Report()}, true, tmpDir,
                                   c.session == "@session" ? std::optional(session.string()) : c.session);
        ASSERT_TRUE(run.exitCode.has_value()) << "the program did not end by itself";
        EXPECT_EQ(*run.exitCode, c.whyOwn.empty() ? 0 : 3) << run.errors;
        EXPECT_EQ(ReadBytes(Report()), c.whyOwn.empty() ? WithCrLf(Golden("62_short.txt")) : "an earlier report");
        struct stat after {};
        ASSERT_EQ(lstat(refused.c_str(), &after), 0);
        if (c.why.empty()) {
            EXPECT_EQ(run.errors, "");
            EXPECT_TRUE(isPrivateFolder(usual));
        } else {
            // Left as it was, and nothing made in it.
            EXPECT_EQ(after.st_mode, before.st_mode);
            EXPECT_EQ(after.st_uid, before.st_uid);
            if (refused == session) {
                EXPECT_TRUE(fs::is_empty(session));
            }
            const std::string notUsed =
                "harrowfeld: the runtime folder " + refused.string() + " is not used: " + c.why + "; ";
            if (c.whyOwn.empty()) {
                EXPECT_EQ(run.errors, notUsed + "this run uses " + instead.string() + "\n");
                EXPECT_TRUE(isPrivateFolder(instead));
            } else {
                EXPECT_EQ(run.errors, notUsed + own.string() + " is not used either: " + c.whyOwn +
                                          "; no private runtime folder can be had: XDG_RUNTIME_DIR or TMPDIR naming "
                                          "a private folder of " + user->pw_name +
                                          "'s lets the program run; nothing is done\n");
            }
        }
        // Nothing else is made there: no folder for the run alone either.
        for (const auto& entry : fs::directory_iterator(tmp)) {
            const fs::path p = entry.path();
            EXPECT_TRUE(p == usual || p == own || p.string() == usual.string() + "-target" || p == session ||
                        p == tmp / "others")
                << p;
        }
        if (c.tmpDir == "@others") {
            EXPECT_TRUE(fs::is_empty(tmp / "others"));
        }
    }
}

TEST(EmulatorConfiguration, FailOpcodeMakesTheScannerFailThoseCommands) {
    TempDir dir;
    struct Case {
        const char* value;
        int registered;
        bool problem;
    };
    const std::vector<Case> cases = {
        {"E0", 1, false}, {"0xe0", 1, false}, {"1FF", 0, true}, {"read", 0, true}, {"", 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        sti::ClearEmulatedDevices();
        const std::string path =
            dir.Write("Emulator.ini", std::string("[S]\nModel=62\nFailOpcode=") + c.value + "\n").string();
        std::vector<std::string> problems;
        EXPECT_EQ(sti::LoadEmulatedDevicesFromFile(path, &problems), c.registered);
        EXPECT_EQ(!problems.empty(), c.problem);
    }
    sti::ClearEmulatedDevices();
}

}  // namespace unattended_report_test
