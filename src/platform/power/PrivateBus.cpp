/*
 * Runs a dbus-daemon as a child process for as long as the object lives. The constructor writes
 * the configuration, spawns the daemon with its standard output on a pipe and reads the address
 * from there; a failure on the way sets m_problem and leaves m_address empty. Stop ends and reaps
 * the child, both when no address came and from the destructor.
 */
#include "platform/power/PrivateBus.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "platform/UniqueFd.h"

extern char** environ;

namespace {

constexpr int kStartLimitMs = 5000;
constexpr int kStopLimitMs = 2000;

// A session-type bus that lets its one user do everything.
std::string Configuration(const std::string& socketPath) {
    return "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-BUS Bus Configuration 1.0//EN\"\n"
           " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
           "<busconfig>\n"
           "  <type>session</type>\n"
           "  <listen>unix:path=" + socketPath + "</listen>\n"
           "  <auth>EXTERNAL</auth>\n"
           "  <policy context=\"default\">\n"
           "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
           "    <allow eavesdrop=\"true\"/>\n"
           "    <allow own=\"*\"/>\n"
           "  </policy>\n"
           "</busconfig>\n";
}

}  // namespace

PrivateBus::PrivateBus(const std::string& folder) {
    const std::string config = folder + "/bus.conf";
    {
        // The block closes the stream, and so flushes the configuration, before the daemon is
        // started to read it.
        std::ofstream out(config);
        out << Configuration(folder + "/bus.socket");
        if (!out) {
            m_problem = "cannot write " + config;
            return;
        }
    }
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0) {
        m_problem = "no pipe";
        return;
    }
    UniqueFd readEnd(pipeFds[0]);
    UniqueFd writeEnd(pipeFds[1]);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The copy made by dup2 does not carry close-on-exec, so the daemon keeps its standard output
    // while both original pipe ends close in it.
    posix_spawn_file_actions_adddup2(&actions, writeEnd.get(), STDOUT_FILENO);
    // What the daemon says about its own limits is not the test's business.
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::string program = "dbus-daemon";
    std::string configArg = "--config-file=" + config;
    std::string nofork = "--nofork";
    std::string nopidfile = "--nopidfile";
    std::string print = "--print-address";
    char* argv[] = {program.data(), configArg.data(), nofork.data(), nopidfile.data(), print.data(), nullptr};
    const int spawned = posix_spawnp(&m_pid, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    // While this copy is open the pipe cannot end; once it is closed, a daemon that exits early
    // makes read() return 0, which ends the wait below before its limit.
    writeEnd.Close();
    if (spawned != 0) {
        m_pid = -1;
        m_problem = "dbus-daemon cannot be started (is the dbus-daemon package installed?)";
        return;
    }
    // The daemon says its address on a line of its own once it listens.
    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStartLimitMs);
    // One read may bring only part of the line, so pieces are gathered up to the newline under a
    // single deadline.
    while (line.find('\n') == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd p{readEnd.get(), POLLIN, 0};
        if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
        char buffer[256];
        const ssize_t n = read(readEnd.get(), buffer, sizeof buffer);
        if (n <= 0) break;
        line.append(buffer, static_cast<size_t>(n));
    }
    const size_t end = line.find('\n');
    if (end == std::string::npos || end == 0) {
        m_problem = "dbus-daemon said no address within " + std::to_string(kStartLimitMs) + " ms";
        Stop();
        return;
    }
    m_address = line.substr(0, end);
}

PrivateBus::~PrivateBus() { Stop(); }

void PrivateBus::Stop() {
    // kill() with -1 or 0 would signal a whole set of processes, so without a child nothing is
    // sent.
    if (m_pid <= 0) return;
    kill(m_pid, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStopLimitMs);
    // WNOHANG gives 0 while the daemon still runs and its pid once it is reaped.
    while (waitpid(m_pid, nullptr, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() >= deadline) {
            // SIGKILL cannot be caught or ignored, so the wait after it has no limit.
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // A second Stop() then does nothing, and Started() turns false.
    m_pid = -1;
    m_address.clear();
}
