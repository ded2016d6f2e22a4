#include "platform/RuntimeFolder.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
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
        // Made 0700 whatever the user's umask: one that took the owner's
        // rights away would leave a folder the user cannot even open.
        static_assert(kOwnFolderMode == kPrivate);
        const int made = MakeOwnFolder(path);
        if (made != 0 && made != EEXIST) return std::string("it cannot be made: ") + std::strerror(made);
    }
    return WhyNotPrivateFolder(path);
}

// The path without trailing '/' (the root stays "/").
std::string WithoutTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

}  // namespace

RuntimeFolder::RuntimeFolder() {
    std::string problem;
    // The session's folder; an empty or relative name names none.
    if (const char* session = std::getenv("XDG_RUNTIME_DIR"); session && session[0] == '/') {
        const std::string folder = WithoutTrailingSlashes(session);
        const std::string why = WhyNotUsable(folder);
        if (why.empty()) {
            m_found = true;
            return;
        }
        problem = "the runtime folder " + folder + " is not used: " + why;
    }
    // The usual folder, else one of the program's own: both keep their name
    // from run to run, so that every run of this user, however started,
    // finds the others' locks there. A folder made for one run alone would
    // hold locks that no other start finds: none is made.
    const std::string temp = GetUserTempFolder();
    const std::string user = UserName();
    for (const std::string& candidate : {temp + "/runtime-" + user, temp + "/harrowfeld-runtime-" + user}) {
        const std::string why = WhyNotUsable(candidate);
        if (why.empty()) {
            Use(candidate);
            m_found = true;
            if (!problem.empty()) m_problem = problem + "; this run uses " + candidate;
            return;
        }
        problem += problem.empty() ? "the runtime folder " + candidate + " is not used: " + why
                                   : "; " + candidate + " is not used either: " + why;
    }
    m_problem = problem + "; no private runtime folder can be had: XDG_RUNTIME_DIR or TMPDIR naming a private folder of " +
                user + "'s lets the program run";
}

RuntimeFolder::~RuntimeFolder() {
    if (!m_named) return;
    if (m_before)
        ::setenv("XDG_RUNTIME_DIR", m_before->c_str(), 1);
    else
        ::unsetenv("XDG_RUNTIME_DIR");
}

void RuntimeFolder::Use(const std::string& folder) {
    if (const char* before = std::getenv("XDG_RUNTIME_DIR")) m_before = before;
    m_named = true;
    ::setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
}
