#include "platform/FileSystem.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/PrivateUmask.h"
#include "platform/ProfileFile.h"
#include "platform/UniqueFd.h"

namespace {

// The variable's value when it is an absolute path, without trailing '/'
// (the root stays "/"); else the empty text.
std::string AbsoluteEnv(const char* name) {
    const char* value = std::getenv(name);
    if (!value || value[0] != '/') return {};
    std::string dir = value;
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    return dir;
}

// A folder below $HOME, or the empty text without a home.
std::string BelowHome(const char* relative) {
    const std::string home = AbsoluteEnv("HOME");
    return home.empty() ? std::string() : home + relative;
}

}  // namespace

bool PathExists(const std::string& path) {
    struct stat st;
    return !path.empty() && ::stat(path.c_str(), &st) == 0;
}

bool FolderExists(const std::string& path) {
    struct stat st;
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsOwnWritableFolder(const std::string& path) {
    struct stat st;
    return !path.empty() && ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
           st.st_uid == ::geteuid() && ::access(path.c_str(), W_OK | X_OK) == 0;
}

bool IsSymbolicLink(const std::string& path) {
    struct stat st;
    return !path.empty() && ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

std::string WhyNotPrivateFolder(const std::string& path) {
    // "link/" would name the folder the link points to.
    std::string folder = path;
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    struct stat st;
    if (folder.empty() || ::lstat(folder.c_str(), &st) != 0)
        return std::string("it cannot be examined: ") + std::strerror(folder.empty() ? ENOENT : errno);
    if (S_ISLNK(st.st_mode)) return "it is a symbolic link";
    if (!S_ISDIR(st.st_mode)) return "it is not a folder";
    if (st.st_uid != ::geteuid()) return "it belongs to another user";
    if ((st.st_mode & 07777) != 0700) {
        char rights[40];
        std::snprintf(rights, sizeof rights, "its rights are %04o, not 0700", static_cast<unsigned>(st.st_mode & 07777));
        return rights;
    }
    return {};
}

bool IsWritableByOthers(const std::string& path) {
    struct stat st;
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && (st.st_mode & S_IWOTH) != 0;
}

int MakeOwnFolder(const std::string& path) {
    int made;
    {
        // Exactly 0700 whatever the user's umask: one of 0 or 002 would open
        // the folder to everyone or the group, one of 0277 close it to its
        // owner.
        const PrivateUmask privateUmask;
        made = ::mkdir(path.c_str(), kOwnFolderMode);
    }
    if (made != 0) return errno;
    // Set once more on the folder made, never through a link put in its
    // place, for what else may have taken rights away.
    const UniqueFd folder(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (folder.valid()) ::fchmod(folder.get(), kOwnFolderMode);
    return 0;
}

bool CreateFolder(const std::string& path) {
    if (path.empty()) return false;
    const int made = MakeOwnFolder(path);
    return made == 0 || (made == EEXIST && FolderExists(path));
}

std::string FindFolderIgnoringCase(const std::string& parent, const std::string& name) {
    std::string found;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(parent, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string entry = it->path().filename().string();
        std::error_code typeError;
        if (EqualsNoCase(entry, name) && it->is_directory(typeError) && (found.empty() || entry < found))
            found = entry;
    }
    return found;
}

std::string GetCurrentFolder() {
    std::vector<char> buffer(4096);
    if (!::getcwd(buffer.data(), buffer.size())) return {};
    return buffer.data();
}

std::string GetUserTempFolder() {
    // Another user's folder is theirs to change under the program's feet,
    // sticky or not (the sticky bit holds back all but the folder's owner).
    const std::string dir = AbsoluteEnv("TMPDIR");
    struct stat st;
    const bool safe = !dir.empty() && ::lstat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
                      (st.st_uid == ::geteuid() || (st.st_uid == 0 && (st.st_mode & S_ISVTX) != 0));
    return safe ? dir : "/tmp";
}

std::string GetUserDocumentsFolder() {
    std::string dir = AbsoluteEnv("XDG_DOCUMENTS_DIR");
    if (dir.empty()) dir = BelowHome("/Documents");
    if (!dir.empty() && !FolderExists(dir)) CreateFolder(dir);
    return dir;
}

std::string GetSystemDataFolder() {
    const std::string dir = AbsoluteEnv("XDG_DATA_HOME");
    return dir.empty() ? BelowHome("/.local/share") : dir;
}

std::string GetRuntimeFolder(std::string* why) {
    const std::string dir = AbsoluteEnv("XDG_RUNTIME_DIR");
    if (dir.empty()) {
        if (why) *why = "no runtime folder is named";
        return {};
    }
    if (std::string problem = WhyNotPrivateFolder(dir); !problem.empty()) {
        if (why) *why = "the runtime folder " + dir + " is not used: " + problem;
        return {};
    }
    if (why) why->clear();
    return dir;
}
