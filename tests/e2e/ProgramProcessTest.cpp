// The built harrowfeld as a process of its own: the exit codes of a
// refused command line, and a second start while the first runs against
// an emulated scanner of an Emulator.ini.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <functional>
#include <vector>

#include "app/CHarrowfeldApp.h"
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
            std::vector<std::string> unset = {}, const std::string& errorFile = {}) {
        env["QT_QPA_PLATFORM"] = "offscreen";
        unset.insert(unset.end(), {"DISPLAY", "WAYLAND_DISPLAY"});
        m_pid = SpawnProgram((BuiltProgramDir() / "harrowfeld").string(), args, env, unset, errorFile);
    }
    ~Program() {
        if (m_pid > 0 && !m_exit) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
    }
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
    for (const std::string& file : {firstErrors, secondErrors}) {
        std::ifstream in(file, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), "") << file;
    }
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
    // It needs no sleep lock: it does not even knock on the bus.
    EXPECT_EQ(bus.Taken(), 0);
}

}  // namespace

}  // namespace program_process_test
