#include "platform/FullAccess.h"

#include <sys/stat.h>

#include <filesystem>
#include <system_error>

namespace {

bool AddEveryone(const std::string& path, bool followLink) {
    struct stat st;
    const int rc = followLink ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st);
    if (rc != 0 || S_ISLNK(st.st_mode)) return false;
    const mode_t add = S_ISDIR(st.st_mode) ? 0777 : 0666;
    if ((st.st_mode & add) == add) return true;
    return ::chmod(path.c_str(), (st.st_mode & 07777) | add) == 0;
}

}  // namespace

bool GrantEveryoneFullAccess(const std::string& path, bool subtree) {
    if (path.empty()) return false;
    if (!AddEveryone(path, true)) return false;
    if (!subtree) return true;
    std::error_code ec;
    std::filesystem::recursive_directory_iterator it(
        path, std::filesystem::directory_options::skip_permission_denied, ec);
    int entries = 0;
    for (; !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        if (++entries > kMaxGrantEntries) break;
        AddEveryone(it->path().string(), false);
    }
    return true;
}
