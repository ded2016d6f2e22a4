#include "platform/RuntimeFolder.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/FileSystem.h"

namespace {

constexpr mode_t kPrivate = 0700;

std::string UserName() {
    const uid_t uid = ::geteuid();
    std::vector<char> buffer(4096);
    struct passwd entry {};
    struct passwd* found = nullptr;
    if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_name &&
        found->pw_name[0] != '\0')
        return found->pw_name;
    return std::to_string(uid);
}

// Why the folder at `path` cannot serve as this user's private runtime
// folder; empty when it can. A missing one is made first.
std::string WhyNotUsable(const std::string& path) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) {
        if (errno != ENOENT) return std::string("it cannot be examined: ") + std::strerror(errno);
        if (::mkdir(path.c_str(), kPrivate) != 0 && errno != EEXIST)
            return std::string("it cannot be made: ") + std::strerror(errno);
        if (::lstat(path.c_str(), &st) != 0) return std::string("it cannot be examined: ") + std::strerror(errno);
        // Made just now by this user: the umask may have taken rights away,
        // never added any, so the rights are set as they must be.
        if (S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && ::chmod(path.c_str(), kPrivate) == 0)
            st.st_mode = (st.st_mode & ~07777u) | kPrivate;
    }
    if (S_ISLNK(st.st_mode)) return "it is a symbolic link";
    if (!S_ISDIR(st.st_mode)) return "it is not a folder";
    if (st.st_uid != ::geteuid()) return "it belongs to another user";
    if ((st.st_mode & 07777) != kPrivate) {
        char rights[40];
        std::snprintf(rights, sizeof rights, "its rights are %04o, not 0700", static_cast<unsigned>(st.st_mode & 07777));
        return rights;
    }
    return {};
}

}  // namespace

RuntimeFolder::RuntimeFolder() {
    if (std::getenv("XDG_RUNTIME_DIR")) return;
    // The usual folder, else one of the program's own: both keep their name
    // from run to run, so that every run of this user finds the others'
    // locks there.
    const std::string temp = GetUserTempFolder();
    const std::string user = UserName();
    std::string problem;
    for (const std::string& candidate : {temp + "/runtime-" + user, temp + "/harrowfeld-runtime-" + user}) {
        const std::string why = WhyNotUsable(candidate);
        if (why.empty()) {
            ::setenv("XDG_RUNTIME_DIR", candidate.c_str(), 1);
            if (!problem.empty()) m_problem = problem + "; this run uses " + candidate;
            return;
        }
        problem += problem.empty() ? "the runtime folder " + candidate + " is not used: " + why
                                   : "; " + candidate + " is not used either: " + why;
    }
    // A fresh folder of this run's own: mkdtemp makes it with rights 0700.
    std::string name = temp + "/harrowfeld-runtime-XXXXXX";
    if (::mkdtemp(name.data())) {
        ::setenv("XDG_RUNTIME_DIR", name.c_str(), 1);
        m_madeForThisRun = name;
        m_problem = problem + "; this run uses " + name + ", made for it alone";
    } else {
        m_problem = problem + "; no other can be made: " + std::strerror(errno);
    }
}

RuntimeFolder::~RuntimeFolder() { Release(); }

void RuntimeFolder::Release() {
    if (m_madeForThisRun.empty()) return;
    // What the run left there (its lock files, its socket) goes with it.
    std::error_code ignored;
    std::filesystem::remove_all(m_madeForThisRun, ignored);
    m_madeForThisRun.clear();
}
