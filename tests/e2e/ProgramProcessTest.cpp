// The built harrowfeld as a process of its own: the exit codes of a
// refused command line, and a second start while the first runs against
// an emulated scanner of an Emulator.ini.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <functional>
#include <utility>
#include <vector>

#include "app/CHarrowfeldApp.h"
#include "app/CHarrowfeldDlg.h"
#include "diagnostics/ProgramRun.h"
#include "platform/NamedMutex.h"
#include "platform/power/MuteBus.h"
#include "platform/ui/SingleInstance.h"
#include "support/TempDir.h"

namespace program_process_test {
namespace {

using namespace std::chrono_literals;

// One started harrowfeld; killed when the object goes, if still running.
class Program {
public:
    // `unset`: variables of this process the program does not get, beside
    // the display's; `errorFile`: where its standard error goes.
    Program(const std::vector<std::string>& args, std::map<std::string, std::string> env,
            std::vector<std::string> unset = {}, const std::string& errorFile = {})
        : Program(BuiltProgramDir() / "harrowfeld", args, std::move(env), std::move(unset), errorFile) {}
    // The same for another executable that starts harrowfeld in its place
    // (a shell running a script that ends in exec).
    Program(const std::filesystem::path& executable, const std::vector<std::string>& args,
            std::map<std::string, std::string> env, std::vector<std::string> unset, const std::string& errorFile) {
        env["QT_QPA_PLATFORM"] = "offscreen";
        unset.insert(unset.end(), {"DISPLAY", "WAYLAND_DISPLAY"});
        m_pid = SpawnProgram(executable.string(), args, env, unset, errorFile);
    }
    ~Program() {
        if (m_pid > 0 && !m_exit) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
    }
    // One started elsewhere (another user's start), taken over with its id.
    explicit Program(pid_t started) : m_pid(started) {}
    bool Started() const { return m_pid > 0; }
    // The exit code once it ended by itself within the bound; empty while it runs.
    std::optional<int> WaitExit(std::chrono::milliseconds bound) {
        if (!m_exit && m_pid > 0) m_exit = WaitProgramExit(m_pid, bound);
        return m_exit;
    }

private:
    pid_t m_pid = -1;
    std::optional<int> m_exit;
};

bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds bound) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

// What the file holds; empty when there is none.
std::string FileText(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Starts `program` as `uid` (its group the same number) under the umask
// `mask`, with this process's environment less `unset` and with `env`; its
// standard error goes to `errorFile`. The process id, or -1.
pid_t SpawnAsUser(const std::filesystem::path& program, uid_t uid, mode_t mask, const std::vector<std::string>& args,
                  const std::map<std::string, std::string>& env, const std::vector<std::string>& unset,
                  const std::string& errorFile) {
    const ProgramArguments arguments(program.string(), args, env, unset);
    const int errors = open(errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (errors < 0) return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        // Only calls that are safe between fork and exec.
        if (dup2(errors, STDERR_FILENO) < 0 || setgroups(0, nullptr) != 0 || setgid(uid) != 0 || setuid(uid) != 0)
            _exit(126);
        umask(mask);
        execve(arguments.argv()[0], arguments.argv(), arguments.envp());
        _exit(127);
    }
    close(errors);
    return pid;
}

// Whether a process holds the lock of that lock file now.
bool LockHeld(const std::filesystem::path& file) {
    const int fd = open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    const bool held = fcntl(fd, F_OFD_GETLK, &fl) == 0 && fl.l_type != F_UNLCK;
    close(fd);
    return held;
}

// A user id no account has: a user of its own for the test.
uid_t UnusedUserId() {
    uid_t uid = 61000;
    while (getpwuid(uid) || getgrgid(uid)) ++uid;
    return uid;
}

// Whether `uid` (its group the same number) may run `program` and read
// `file`, every folder on the way included.
bool ReachableBy(uid_t uid, const std::filesystem::path& program, const std::filesystem::path& file) {
    const pid_t pid = fork();
    if (pid == 0) {
        if (setgroups(0, nullptr) != 0 || setgid(uid) != 0 || setuid(uid) != 0) _exit(2);
        _exit(access(program.c_str(), X_OK) == 0 && access(file.c_str(), R_OK) == 0 ? 0 : 1);
    }
    int status = 0;
    return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

class ProgramProcess : public testing::Test {
protected:
    std::map<std::string, std::string> Environment() {
        return {{"HARROWFELD_EMULATOR", (dir.path() / "Emulator.ini").string()},
                {"XDG_RUNTIME_DIR", (dir.path() / "run").string()},
                {"XDG_CONFIG_HOME", (dir.path() / "config").string()}};
    }
    void SetUp() override {
        std::filesystem::create_directories(dir.path() / "run");
        std::filesystem::permissions(dir.path() / "run", std::filesystem::perms::owner_all);  // private, or refused
        dir.Write("Emulator.ini", "[Scanner1]\nModel=62\nStateFile=scanner1.state\n");
    }
    TempDir dir;
};

TEST_F(ProgramProcess, ARefusedCommandLineEndsWithCodeOne) {
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"hello"}, {"/hello", "-world"}, {"INF"}, {"INF", "relative/report.txt"}}) {
        Program program(args, Environment());
        ASSERT_TRUE(program.Started());
        EXPECT_EQ(program.WaitExit(30s), std::optional<int>(1)) << args[0];
    }
}

TEST_F(ProgramProcess, ASecondStartEndsAndLeavesTheFirstRunning) {
    const auto env = Environment();
    Program first({}, env);
    ASSERT_TRUE(first.Started());
    // The first copy listens once it holds the mutex.
    const std::string socket = (dir.path() / "run").string() + "/" + kMultiCheckMutexName + ".lock.socket";
    ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(socket); }, 30s));

    Program second({}, env);
    ASSERT_TRUE(second.Started());
    EXPECT_EQ(second.WaitExit(30s), std::optional<int>(0));
    // The first one still runs with its window.
    EXPECT_FALSE(first.WaitExit(200ms).has_value());
}

// A session that names no runtime folder (a root shell): the window takes
// the private "runtime-<user>" of the temporary folder for its lock and its
// socket, a second start finds it there, and neither says anything.
TEST_F(ProgramProcess, WithoutARuntimeFolderNamedTheWindowUsesItsPrivateOneAndSaysNothing) {
    const passwd* user = getpwuid(geteuid());
    ASSERT_NE(user, nullptr);
    auto env = Environment();
    env.erase("XDG_RUNTIME_DIR");
    env["TMPDIR"] = (dir.path() / "tmp").string();
    std::filesystem::create_directories(dir.path() / "tmp");
    const std::filesystem::path runtime = dir.path() / "tmp" / (std::string("runtime-") + user->pw_name);
    const std::string firstErrors = (dir.path() / "first.txt").string();
    const std::string secondErrors = (dir.path() / "second.txt").string();
    {
        Program first({}, env, {"XDG_RUNTIME_DIR"}, firstErrors);
        ASSERT_TRUE(first.Started());
        const std::filesystem::path socket = runtime / (std::string(kMultiCheckMutexName) + ".lock.socket");
        ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(socket); }, 30s));
        struct stat st {};
        ASSERT_EQ(lstat(runtime.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0700u);

        Program second({}, env, {"XDG_RUNTIME_DIR"}, secondErrors);
        ASSERT_TRUE(second.Started());
        EXPECT_EQ(second.WaitExit(30s), std::optional<int>(0));
        EXPECT_FALSE(first.WaitExit(200ms).has_value());
    }
    for (const std::string& file : {firstErrors, secondErrors}) EXPECT_EQ(FileText(file), "") << file;
}

TEST_F(ProgramProcess, TheUnattendedReportDoesNotWaitForASystemBusThatNeverAnswers) {
    // Held longer than the run's bound: a report that waited for it is killed.
    MuteBus bus(dir.str(), 60s);
    ASSERT_TRUE(bus.Started()) << bus.Problem();
    const std::string report = (dir.path() / "report.txt").string();
    auto timedRun = [&](const std::string& systemBus) {
        auto env = Environment();
        env["QT_QPA_PLATFORM"] = "offscreen";
        env["DBUS_SYSTEM_BUS_ADDRESS"] = systemBus;
        std::filesystem::remove(report);
        const auto start = std::chrono::steady_clock::now();
        const ProgramRun run = RunProgram((BuiltProgramDir() / "harrowfeld").string(), {"INF", report}, env,
                                          {"DISPLAY", "WAYLAND_DISPLAY"}, 30s);
        EXPECT_EQ(run.exitCode, std::optional<int>(0)) << systemBus;
        EXPECT_TRUE(std::filesystem::exists(report)) << systemBus;
        return std::chrono::steady_clock::now() - start;
    };
    const auto withoutBus = timedRun("unix:path=" + (dir.path() / "no-bus").string());
    const auto withMuteBus = timedRun(bus.Address());
    // About as long as without any bus: a wait for the bus, even the bus
    // library's own limit (25 s), comes on top of the report's time.
    EXPECT_LT(withMuteBus, withoutBus + 10s);
    // It needs no sleep lock: it does not even connect to the bus.
    EXPECT_EQ(bus.Taken(), 0);
}

// Links planted in a shared folder at the given names, as another user of
// the machine could plant them, each pointing at a missing file of the same
// name in a folder of the test's. Removed on every path, each only while it
// is still the link planted here.
class PlantedLinks {
public:
    PlantedLinks(const std::filesystem::path& shared, const std::vector<std::string>& names,
                 const std::filesystem::path& targets) {
        for (const std::string& name : names) {
            const std::filesystem::path link = shared / name;
            struct stat st {};
            if (lstat(link.c_str(), &st) == 0) {
                m_problem = link.string() + " is there already (" +
                            (S_ISLNK(st.st_mode) ? "a link this test did not plant" : "not a link") +
                            "): no link can be planted in its place";
                return;
            }
            if (symlink((targets / name).c_str(), link.c_str()) != 0) {
                m_problem = "no link can be planted at " + link.string();
                return;
            }
            m_links.emplace_back(link, targets / name);
        }
    }
    ~PlantedLinks() {
        for (const auto& [link, target] : m_links)
            if (PointsAt(link, target)) unlink(link.c_str());
    }
    PlantedLinks(const PlantedLinks&) = delete;
    PlantedLinks& operator=(const PlantedLinks&) = delete;

    // Why the links are not all there; empty when they are.
    const std::string& Problem() const { return m_problem; }
    // The links that are gone or changed since they were planted.
    std::vector<std::string> Changed() const {
        std::vector<std::string> changed;
        for (const auto& [link, target] : m_links)
            if (!PointsAt(link, target)) changed.push_back(link.string());
        return changed;
    }

private:
    static bool PointsAt(const std::filesystem::path& link, const std::filesystem::path& target) {
        std::error_code error;
        return std::filesystem::is_symlink(std::filesystem::symlink_status(link, error)) &&
               std::filesystem::read_symlink(link, error) == target && !error;
    }

    std::vector<std::pair<std::filesystem::path, std::filesystem::path>> m_links;
    std::string m_problem;
};

std::vector<std::string> Entries(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().string());
    return names;
}

// A session whose runtime folder is empty or relative names none: the window
// and the report lock in their private folder, and never make a lock file or
// the socket in /tmp, through whatever another user planted there.
TEST_F(ProgramProcess, NothingIsMadeThroughLinksAtTheLockNamesInTheSharedTemporaryFolder) {
    namespace fs = std::filesystem;
    const fs::path targets = dir.path() / "targets";
    fs::create_directories(targets);
    const std::string lock = std::string(kMultiCheckMutexName) + ".lock";
    const std::string deviceLock = std::string(kDeviceLockMutexName) + ".lock";
    const PlantedLinks links("/tmp", {lock, lock + ".socket", deviceLock}, targets);
    if (!links.Problem().empty()) GTEST_SKIP() << links.Problem();
    const passwd* user = getpwuid(geteuid());
    ASSERT_NE(user, nullptr);
    fs::create_directories(dir.path() / "tmp");
    const fs::path runtime = dir.path() / "tmp" / (std::string("runtime-") + user->pw_name);
    const std::string report = (dir.path() / "report.txt").string();
    for (const std::string runtimeVariable : {"", "run"}) {
        SCOPED_TRACE("XDG_RUNTIME_DIR=\"" + runtimeVariable + "\"");
        auto env = Environment();
        env["XDG_RUNTIME_DIR"] = runtimeVariable;
        env["TMPDIR"] = (dir.path() / "tmp").string();
        fs::remove_all(runtime);  // what the last run left there shows nothing of this one
        {
            Program window({}, env);
            ASSERT_TRUE(window.Started());
            // Its lock and socket, and the scanner's lock of its connection,
            // in its private folder; or something made through a link.
            const auto lockedInItsFolder = [&] {
                return fs::exists(runtime / (lock + ".socket")) && fs::exists(runtime / deviceLock);
            };
            WaitFor([&] { return lockedInItsFolder() || !fs::is_empty(targets) || !links.Changed().empty(); }, 30s);
            EXPECT_TRUE(lockedInItsFolder());
            EXPECT_FALSE(window.WaitExit(0ms).has_value());
        }
        fs::remove(report);
        env["QT_QPA_PLATFORM"] = "offscreen";
        const ProgramRun run = RunProgram((BuiltProgramDir() / "harrowfeld").string(), {"INF", report}, env,
                                          {"DISPLAY", "WAYLAND_DISPLAY"}, 60s);
        EXPECT_EQ(run.exitCode, std::optional<int>(0));
        EXPECT_TRUE(fs::exists(report));
        EXPECT_EQ(Entries(targets), std::vector<std::string>{});
        EXPECT_EQ(links.Changed(), std::vector<std::string>{});
    }
}

// run.sh leaves the runtime folder to the program: a window started through
// it, as the README starts it, and a plain start of the program (a cron
// report, a desktop entry) find each other's lock, and the later start hands
// over to the first.
TEST_F(ProgramProcess, AWindowStartedByRunShAndAPlainStartFindEachOther) {
    namespace fs = std::filesystem;
    // The source tree as run.sh sees it, with the built program in its place
    // and nothing to set up or build.
    const fs::path tree = dir.path() / "tree";
    fs::create_directories(tree / "scripts");
    fs::create_directories(tree / "build/bin");
    fs::copy_file(fs::path(HF_SOURCE_DIR) / "scripts/run.sh", tree / "scripts/run.sh");
    dir.Write("tree/scripts/setup.sh", "");
    dir.Write("tree/scripts/build.sh", "");
    fs::create_symlink(BuiltProgramDir() / "harrowfeld", tree / "build/bin/harrowfeld");
    // A root shell: no runtime folder named. The emulator's file is named,
    // so run.sh writes none.
    auto env = Environment();
    env.erase("XDG_RUNTIME_DIR");
    env["TMPDIR"] = (dir.path() / "tmp").string();
    fs::create_directories(dir.path() / "tmp");
    const std::string socketName = std::string(kMultiCheckMutexName) + ".lock.socket";
    // Wherever it is, as long as it is in the temporary folder given.
    const auto listening = [&] {
        std::error_code error;
        for (fs::recursive_directory_iterator it(dir.path() / "tmp", error), end; !error && it != end;
             it.increment(error))
            if (it->path().filename() == socketName) return true;
        return false;
    };

    Program first("/bin/bash", {(tree / "scripts/run.sh").string()}, env, {"XDG_RUNTIME_DIR"},
                  (dir.path() / "run-sh.txt").string());
    ASSERT_TRUE(first.Started());
    ASSERT_TRUE(WaitFor(listening, 30s)) << FileText((dir.path() / "run-sh.txt").string());

    Program second({}, env, {"XDG_RUNTIME_DIR"});
    ASSERT_TRUE(second.Started());
    EXPECT_EQ(second.WaitExit(30s), std::optional<int>(0));
    EXPECT_FALSE(first.WaitExit(200ms).has_value());
}

// The single-instance lock cannot be made in the private runtime folder (a
// folder sits at its file's name): the program says so and ends with 3,
// not quietly with 0 as if another copy ran.
TEST_F(ProgramProcess, ASingleInstanceLockThatCannotBeMadeEndsWithCodeThree) {
    const std::filesystem::path lockFile = dir.path() / "run" / (std::string(kMultiCheckMutexName) + ".lock");
    std::filesystem::create_directory(lockFile);
    const std::string errors = (dir.path() / "errors.txt").string();
    Program window({}, Environment(), {}, errors);
    ASSERT_TRUE(window.Started());
    EXPECT_EQ(window.WaitExit(30s), std::optional<int>(3));
    EXPECT_EQ(FileText(errors),
              "harrowfeld: the single-instance lock " + lockFile.string() +
                  " cannot be made: Is a directory; nothing is done\n");
}

// Where both lasting runtime folders are taken (another user put a file or
// a folder of theirs at both names in the temporary folder), a folder made
// for one start alone would lock out no other start: no start runs then,
// one line says so, and a second start cannot run beside a first. A refused
// command line is said first and keeps its 1.
TEST_F(ProgramProcess, WithBothRuntimeFolderNamesTakenNoStartRunsBesideAnother) {
    namespace fs = std::filesystem;
    const passwd* user = getpwuid(geteuid());
    ASSERT_NE(user, nullptr);
    auto env = Environment();
    env.erase("XDG_RUNTIME_DIR");
    env["TMPDIR"] = (dir.path() / "tmp").string();
    fs::create_directories(dir.path() / "tmp");
    const std::string name = user->pw_name;
    for (const std::string taken : {"runtime-", "harrowfeld-runtime-"}) dir.Write("tmp/" + taken + name, "planted");
    const std::string firstErrors = (dir.path() / "first.txt").string();
    const std::string secondErrors = (dir.path() / "second.txt").string();
    Program first({}, env, {"XDG_RUNTIME_DIR"}, firstErrors);
    ASSERT_TRUE(first.Started());
    Program second({}, env, {"XDG_RUNTIME_DIR"}, secondErrors);
    ASSERT_TRUE(second.Started());
    EXPECT_EQ(first.WaitExit(30s), std::optional<int>(3));
    EXPECT_EQ(second.WaitExit(30s), std::optional<int>(3));
    const std::string report = (dir.path() / "report.txt").string();
    env["QT_QPA_PLATFORM"] = "offscreen";
    const ProgramRun run = RunProgram((BuiltProgramDir() / "harrowfeld").string(), {"INF", report}, env,
                                      {"XDG_RUNTIME_DIR", "DISPLAY", "WAYLAND_DISPLAY"}, 60s);
    EXPECT_EQ(run.exitCode, std::optional<int>(3));
    EXPECT_FALSE(fs::exists(report));
    const std::string said = "harrowfeld: the runtime folder " + env["TMPDIR"] + "/runtime-" + name +
                             " is not used: it is not a folder; " + env["TMPDIR"] + "/harrowfeld-runtime-" + name +
                             " is not used either: it is not a folder; no private runtime folder can be had: "
                             "XDG_RUNTIME_DIR or TMPDIR naming a private folder of " +
                             name + "'s lets the program run; nothing is done\n";
    EXPECT_EQ(FileText(firstErrors), said);
    EXPECT_EQ(FileText(secondErrors), said);
    // Only what was planted: nothing made for a run alone.
    EXPECT_EQ(Entries(dir.path() / "tmp").size(), 2u);

    Program refused({"hello"}, env, {"XDG_RUNTIME_DIR"}, firstErrors);
    ASSERT_TRUE(refused.Started());
    EXPECT_EQ(refused.WaitExit(30s), std::optional<int>(1));
    EXPECT_EQ(FileText(firstErrors), "harrowfeld: no keyword among the parameters; nothing is done\n");
}

// A user whose umask takes rights away, even all of them: the runtime folder
// the program makes is exactly 0700 and its lock files exactly 0600, the
// window and the report run locked and say nothing, and the next usual
// start works. Lock files an earlier run left with rights that keep their
// user out are set back to 0600. Run as a user of its own, not root, whom
// no rights keep out.
TEST_F(ProgramProcess, UnderAnyUmaskTheRuntimeFolderAndLockFilesAreExactlyPrivate) {
    namespace fs = std::filesystem;
    if (geteuid() != 0) GTEST_SKIP() << "only root can start the program as a user of its own";
    const uid_t uid = UnusedUserId();
    // The user reaches a copy of the program and the emulator's file in the
    // test's folder, wherever the build lies (a checkout in a folder of
    // root's alone, as its home, is out of any other user's reach), and has
    // a home and a temporary folder of its own.
    const fs::perms openToAll = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                           fs::perms::others_read | fs::perms::others_exec;
    fs::permissions(dir.path(), openToAll);
    fs::permissions(dir.path() / "Emulator.ini", fs::perms::owner_read | fs::perms::owner_write |
                                                     fs::perms::group_read | fs::perms::others_read);
    const fs::path programFolder = dir.path() / "program";
    fs::create_directory(programFolder);
    fs::permissions(programFolder, openToAll);
    fs::copy_file(BuiltProgramDir() / "harrowfeld", programFolder / "harrowfeld");
    fs::copy(BuiltProgramDir() / "Lang", programFolder / "Lang", fs::copy_options::recursive);
    const fs::path program = programFolder / "harrowfeld";
    fs::permissions(program, openToAll);
    if (!ReachableBy(uid, program, dir.path() / "Emulator.ini"))
        GTEST_SKIP() << "a user of the test's own cannot reach " << dir.path()
                     << ": the temporary folder (TMPDIR) is closed to other users";
    const std::string lock = std::string(kMultiCheckMutexName) + ".lock";
    const std::string deviceLock = std::string(kDeviceLockMutexName) + ".lock";
    struct Case {
        const char* name;
        mode_t umask;
        int leftRights;  // >= 0: the runtime folder and both lock files are there, the files with these rights
    };
    const Case cases[] = {
        {"umask 0277", 0277, -1},
        {"umask 0777", 0777, -1},
        {"lock files left 0400", 022, 0400},
        {"lock files left 0000", 022, 0},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path root = dir.path() / ("user" + std::to_string(++n));
        for (const char* folder : {"home", "tmp"}) {
            fs::create_directories(root / folder);
            ASSERT_EQ(chown((root / folder).c_str(), uid, uid), 0);
        }
        const fs::path runtime = root / "tmp" / ("runtime-" + std::to_string(uid));
        if (c.leftRights >= 0) {
            fs::create_directory(runtime);
            chmod(runtime.c_str(), 0700);
            ASSERT_EQ(chown(runtime.c_str(), uid, uid), 0);
            for (const std::string& file : {lock, deviceLock}) {
                std::ofstream(runtime / file).flush();
                ASSERT_EQ(chown((runtime / file).c_str(), uid, uid), 0);
                chmod((runtime / file).c_str(), static_cast<mode_t>(c.leftRights));
            }
        }
        const std::map<std::string, std::string> env = {
            {"HARROWFELD_EMULATOR", (dir.path() / "Emulator.ini").string()},
            {"HOME", (root / "home").string()},
            {"XDG_CONFIG_HOME", (root / "home/.config").string()},
            {"XDG_DATA_HOME", (root / "home/.local/share").string()},
            {"TMPDIR", (root / "tmp").string()},
            {"QT_QPA_PLATFORM", "offscreen"}};
        const std::vector<std::string> unset = {"XDG_RUNTIME_DIR", "DISPLAY", "WAYLAND_DISPLAY"};
        const std::string errors = (root / "errors.txt").string();
        // The single-instance lock held by the start now, not left by an
        // earlier one, its socket made (a killed start's is removed before
        // the next) and the scanner's lock file there with its rights (held
        // only while the scanner is talked to, at the start first).
        const fs::path socket = runtime / (lock + ".socket");
        const auto locked = [&] {
            return LockHeld(runtime / lock) && fs::exists(socket) && ModeOf(runtime / deviceLock) == 0600u;
        };
        const auto exactlyPrivate = [&] {
            EXPECT_EQ(ModeOf(runtime), 0700u);
            EXPECT_EQ(ModeOf(runtime / lock), 0600u);
            EXPECT_EQ(ModeOf(runtime / deviceLock), 0600u);
        };
        {
            fs::remove(socket);
            Program window(SpawnAsUser(program, uid, c.umask, {}, env, unset, errors));
            ASSERT_TRUE(window.Started());
            EXPECT_TRUE(WaitFor([&] { return locked() || window.WaitExit(0ms).has_value(); }, 30s));
            EXPECT_FALSE(window.WaitExit(0ms).has_value()) << FileText(errors);
            exactlyPrivate();
        }
        const std::string report = (root / "home/report.txt").string();
        Program reportRun(SpawnAsUser(program, uid, c.umask, {"INF", report}, env, unset, errors));
        ASSERT_TRUE(reportRun.Started());
        EXPECT_EQ(reportRun.WaitExit(60s), std::optional<int>(0));
        EXPECT_EQ(FileText(errors), "");
        EXPECT_TRUE(FileText(report).starts_with("<< Scanner >>")) << FileText(report);
        // The report has the user's own rights: the umask held while the
        // locks were made is given back.
        EXPECT_EQ(ModeOf(report), 0666u & ~c.umask);
        exactlyPrivate();
        // The next start under the usual umask.
        fs::remove(socket);
        Program usual(SpawnAsUser(program, uid, 022, {}, env, unset, errors));
        ASSERT_TRUE(usual.Started());
        EXPECT_TRUE(WaitFor([&] { return locked() || usual.WaitExit(0ms).has_value(); }, 30s));
        EXPECT_FALSE(usual.WaitExit(0ms).has_value()) << FileText(errors);
    }
}

}  // namespace

}  // namespace program_process_test
