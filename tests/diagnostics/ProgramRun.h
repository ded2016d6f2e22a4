#pragma once
// Runs a program (the built harrowfeld) as a child process with a few
// environment variables of its own, and waits for it to end by itself
// within a bound.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

struct ProgramRun {
    std::optional<int> exitCode;  // -1: ended by a signal; empty: it did not end in time (it was killed) or did not start
    bool started = false;
    std::string errors;  // what it wrote on standard error, when that was asked for
};

// The argument and environment lists of a start, as the system takes them:
// this process's environment, where `set` replaces or adds variables and
// `unset` removes them. The pointers live as long as the object.
class ProgramArguments {
public:
    ProgramArguments(const std::string& program, const std::vector<std::string>& args,
                     const std::map<std::string, std::string>& set, const std::vector<std::string>& unset) {
        m_args.push_back(program);
        m_args.insert(m_args.end(), args.begin(), args.end());
        for (char** e = environ; *e; ++e) {
            const std::string entry(*e);
            const std::string name = entry.substr(0, entry.find('='));
            bool drop = set.count(name) != 0;
            for (const std::string& u : unset) drop = drop || u == name;
            if (!drop) m_env.push_back(entry);
        }
        for (const auto& [name, value] : set) m_env.push_back(name + "=" + value);
        for (std::string& a : m_args) m_argv.push_back(a.data());
        m_argv.push_back(nullptr);
        for (std::string& e : m_env) m_envp.push_back(e.data());
        m_envp.push_back(nullptr);
    }
    ProgramArguments(const ProgramArguments&) = delete;
    ProgramArguments& operator=(const ProgramArguments&) = delete;

    char* const* argv() const { return m_argv.data(); }
    char* const* envp() const { return m_envp.data(); }

private:
    std::vector<std::string> m_args;
    std::vector<std::string> m_env;
    std::vector<char*> m_argv;
    std::vector<char*> m_envp;
};

// Starts the program; `set` replaces or adds environment variables, `unset`
// removes them; with `errorFile`, its standard error goes to that file. Its
// process id, or -1 when it could not be started.
inline pid_t SpawnProgram(const std::string& program, const std::vector<std::string>& args,
                          const std::map<std::string, std::string>& set, const std::vector<std::string>& unset = {},
                          const std::string& errorFile = {}) {
    const ProgramArguments arguments(program, args, set, unset);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!errorFile.empty())
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = -1;
    const int failed = posix_spawn(&pid, program.c_str(), &actions, nullptr, arguments.argv(), arguments.envp());
    posix_spawn_file_actions_destroy(&actions);
    return failed ? -1 : pid;
}

// Waits up to the bound for a started program to end by itself: its exit
// code (-1 when a signal ended it or it cannot be waited for); empty while
// it still runs.
inline std::optional<int> WaitProgramExit(pid_t pid, std::chrono::milliseconds bound) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    for (;;) {
        int status = 0;
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        if (done < 0) return -1;
        if (std::chrono::steady_clock::now() > deadline) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// Runs the program to its end; one that does not end within the bound is
// killed. With `errorFile`, its standard error is kept there and read back
// into `errors`.
inline ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& args,
                             const std::map<std::string, std::string>& set, const std::vector<std::string>& unset = {},
                             std::chrono::seconds bound = std::chrono::seconds(60), const std::string& errorFile = {}) {
    ProgramRun run;
    const pid_t pid = SpawnProgram(program, args, set, unset, errorFile);
    if (pid < 0) return run;
    run.started = true;
    run.exitCode = WaitProgramExit(pid, bound);
    if (!run.exitCode) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    if (!errorFile.empty()) {
        std::ifstream in(errorFile, std::ios::binary);
        run.errors.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return run;
}
