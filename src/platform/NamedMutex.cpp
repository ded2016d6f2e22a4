#include "platform/NamedMutex.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "platform/FileSystem.h"
#include "platform/NamedMutexTesting.h"
#include "platform/PrivateUmask.h"

namespace {

// Open-file-description locks: owned by the open file, not the process, so
// two objects of one process exclude each other like two processes do.
struct flock WholeFile(short type) {
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = 0;
    fl.l_len = 0;
    return fl;
}

constexpr mode_t kLockRights = 0600;

std::atomic<LockCallFn> g_lockCall{nullptr};

int TakeLock(int fd, struct flock* lock) {
    if (const LockCallFn call = g_lockCall.load()) return call(fd, lock);
    return ::fcntl(fd, F_OFD_SETLK, lock);
}

// The lock file of a mutex's name in `folder`; empty without a folder.
std::string LockFileIn(const std::string& folder, const std::string& name) {
    if (folder.empty()) return {};
    std::string file;
    for (char c : name) file += (c == '/' || c == '\\') ? '_' : c;
    return folder + "/" + file + ".lock";
}

// A lock file of the user's own whose rights keep the user out (an earlier
// run's under a umask such as 0277) gets its rights back, so that it locks
// again; never through a link, and never another user's file.
bool GiveRightsBack(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
           ::fchmodat(AT_FDCWD, path.c_str(), kLockRights, AT_SYMLINK_NOFOLLOW) == 0;
}

// Never through a link at the file's name, and the user's alone whatever
// the umask: no other user can take or hold the lock.
int OpenLockFile(const std::string& path, int flags) {
    flags |= O_NOFOLLOW | O_CLOEXEC;
    const auto open = [&] {
        const PrivateUmask privateUmask;
        return ::open(path.c_str(), flags, kLockRights);
    };
    int fd = open();
    if (fd < 0 && errno == EACCES) {
        if (GiveRightsBack(path))
            fd = open();
        else
            errno = EACCES;  // the refusal is what the caller reports
    }
    struct stat st;
    if (fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
        (st.st_mode & 07777) != kLockRights)
        ::fchmod(fd, kLockRights);
    return fd;
}

}  // namespace

void SetLockCallForTest(LockCallFn call) { g_lockCall.store(call); }

NamedMutex::~NamedMutex() { Close(); }

std::string NamedMutex::LockFilePath(const std::string& name) { return LockFileIn(GetRuntimeFolder(), name); }

NamedMutex::Result NamedMutex::Create(const std::string& name) {
    Close();
    if (name.empty()) {
        m_problem = "no name is given";
        return Result::Failed;
    }
    // The folder is looked at once: the lock file, and whatever its holder
    // places beside it, follow from this one look.
    std::string why;
    const std::string path = LockFileIn(GetRuntimeFolder(&why), name);
    if (path.empty()) {
        m_problem = why;
        return Result::Failed;
    }
    m_lockFile = path;
    const int fd = OpenLockFile(path, O_RDWR | O_CREAT);
    if (fd < 0) {
        m_problem = std::strerror(errno);
        return Result::Failed;
    }
    struct flock fl = WholeFile(F_WRLCK);
    int rc;
    do {
        rc = TakeLock(fd, &fl);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        const int error = errno;
        ::close(fd);
        if (error == EAGAIN || error == EACCES) return Result::AlreadyExists;
        m_problem = std::strerror(error);
        return Result::Failed;
    }
    m_fd = fd;
    return Result::Created;
}

void NamedMutex::Close() {
    if (m_fd >= 0) {
        ::close(m_fd);  // closing the description releases its lock
        m_fd = -1;
    }
    m_lockFile.clear();
    m_problem.clear();
}

bool NamedMutex::Exists(const std::string& name) {
    const std::string path = LockFilePath(name);
    if (name.empty() || path.empty()) return false;
    const int fd = OpenLockFile(path, O_RDONLY);
    if (fd < 0) return false;  // never created: nobody holds it
    struct flock fl = WholeFile(F_WRLCK);
    const bool held = ::fcntl(fd, F_OFD_GETLK, &fl) == 0 && fl.l_type != F_UNLCK;
    ::close(fd);
    return held;
}
