#include "platform/FileSystem.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

namespace {

std::string AbsoluteEnv(const char* name) {
    const char* value = std::getenv(name);
    if (value && value[0] == '/') return value;
    return {};
}

std::string Home() {
    std::string home = AbsoluteEnv("HOME");
    while (home.size() > 1 && home.back() == '/') home.pop_back();
    return home;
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

bool IsWritableFolder(const std::string& path) {
    return FolderExists(path) && ::access(path.c_str(), W_OK | X_OK) == 0;
}

bool CreateFolder(const std::string& path) {
    if (path.empty()) return false;
    if (::mkdir(path.c_str(), 0777) == 0) return true;
    return errno == EEXIST && FolderExists(path);
}

std::string GetCurrentFolder() {
    std::vector<char> buffer(4096);
    if (!::getcwd(buffer.data(), buffer.size())) return {};
    return buffer.data();
}

std::string GetUserTempFolder() {
    std::string dir = AbsoluteEnv("TMPDIR");
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    return dir.empty() ? "/tmp" : dir;
}

std::string GetUserDocumentsFolder() {
    std::string dir = AbsoluteEnv("XDG_DOCUMENTS_DIR");
    if (dir.empty()) {
        const std::string home = Home();
        if (home.empty()) return {};
        dir = home + "/Documents";
    }
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    if (!FolderExists(dir)) CreateFolder(dir);
    return dir;
}

std::string GetSystemDataFolder() {
    std::string dir = AbsoluteEnv("XDG_DATA_HOME");
    if (dir.empty()) {
        const std::string home = Home();
        if (home.empty()) return {};
        dir = home + "/.local/share";
    }
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    return dir;
}

std::string GetRuntimeFolder() {
    std::string dir = AbsoluteEnv("XDG_RUNTIME_DIR");
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    if (!dir.empty() && FolderExists(dir)) return dir;
    return "/tmp";
}
