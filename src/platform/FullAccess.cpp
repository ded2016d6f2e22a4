#include "platform/FullAccess.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include <filesystem>
#include <system_error>

#include "platform/UniqueFd.h"

namespace {

// Never through a symbolic link: a link planted where a folder was expected
// would hand its target to the grant.
bool AddOwner(const std::string& path) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || S_ISLNK(st.st_mode)) return false;
    const mode_t add = S_ISDIR(st.st_mode) ? S_IRWXU : (S_IRUSR | S_IWUSR);
    if ((st.st_mode & add) == add) return true;
    const mode_t mode = (st.st_mode & 07777) | add;
    if (::fchmodat(AT_FDCWD, path.c_str(), mode, AT_SYMLINK_NOFOLLOW) == 0) return true;
    if (errno != EOPNOTSUPP) return false;
    // The call refuses a link, or cannot work without /proc. Something may
    // have put a link in the entry's place since the look above, so the
    // change goes through a descriptor that was opened without following
    // one and is still the entry that was looked at.
    const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat opened;
    return fd.valid() && ::fstat(fd.get(), &opened) == 0 && opened.st_dev == st.st_dev &&
           opened.st_ino == st.st_ino && ::fchmod(fd.get(), mode) == 0;
}

}  // namespace

bool GrantOwnerFullAccess(const std::string& path, bool subtree) {
    if (path.empty()) return false;
    if (!AddOwner(path)) return false;
    if (!subtree) return true;
    std::error_code ec;
    std::filesystem::recursive_directory_iterator it(
        path, std::filesystem::directory_options::skip_permission_denied, ec);
    int entries = 0;
    for (; !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        if (++entries > kMaxGrantEntries) break;
        AddOwner(it->path().string());
    }
    return true;
}
