/*
 * Reads and writes files directly through descriptors. Readers open first and then check the type
 * with fstat on the descriptor, so the file checked is the file read. Replacement settles the
 * target, fills a temporary file beside it and renames that over it, removing it if a later step
 * fails. UniqueFd owns a descriptor until it is released to an explicit close or to a stdio
 * stream.
 */
#include "platform/FileIo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <algorithm>
#include <vector>

#include "platform/UniqueFd.h"

namespace {

bool WriteAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// The file a path finally names: symbolic links are followed, even to a
// file that does not exist yet.
std::string FinalTarget(const std::string& path) {
    std::string current = path;
    // The count stops a ring of links; after 16 hops the name reached is returned as it stands.
    for (int hops = 0; hops < 16; ++hops) {
        struct stat st;
        if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return current;
        std::vector<char> target(PATH_MAX + 1);
        ssize_t n = ::readlink(current.c_str(), target.data(), PATH_MAX);
        if (n <= 0) return current;
        std::string link(target.data(), static_cast<size_t>(n));
        if (link.front() == '/') {
            current = link;
        } else {
            size_t slash = current.rfind('/');
            // A relative link counts from the folder the link is in: "/a/b" pointing to "c"
            // becomes "/a/c".
            current = (slash == std::string::npos ? std::string() : current.substr(0, slash + 1)) + link;
        }
    }
    return current;
}

}  // namespace

std::optional<std::string> ReadFirstLine(const std::string& path, size_t limit) {
    // O_NONBLOCK lets the open of a pipe without a writer return at once, so the type check below
    // can refuse it.
    const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (fd.get() < 0) return std::nullopt;
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    std::string text;
    char chunk[512];
    while (text.size() < limit) {
        const size_t want = std::min(sizeof chunk, limit - text.size());
        const ssize_t got = ::read(fd.get(), chunk, want);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return std::nullopt;  // the kernel refused the file
        if (got == 0) break;
        text.append(chunk, static_cast<size_t>(got));
        if (text.find('\n') != std::string::npos) break;
    }
    // Without a line end, find gives npos and the whole text is kept; an empty file gives an empty
    // line, not nullopt.
    return text.substr(0, text.find('\n'));
}

bool ReadWholeFile(const std::string& path, std::string& bytes, size_t limit, LinkAtName links) {
    bytes.clear();
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | (links == LinkAtName::Refuse ? O_NOFOLLOW : 0)));
    if (fd.get() < 0) return false;
    struct stat st;
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    if (static_cast<unsigned long long>(st.st_size) > limit) return false;
    bytes.resize(static_cast<size_t>(st.st_size));
    size_t done = 0;
    for (;;) {
        // A full buffer does not prove the end, a read of 0 does: with limit to spare, a 100-byte
        // file is grown to 4196, read once more and cut back to 100.
        if (done == bytes.size()) {
            // The file may have grown since the size was taken.
            if (bytes.size() >= limit) break;
            bytes.resize(std::min(limit, bytes.size() + 4096));
        }
        ssize_t n = ::read(fd.get(), bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            bytes.clear();
            return false;
        }
        if (n == 0) break;
        done += static_cast<size_t>(n);
    }
    bytes.resize(done);
    return true;
}

bool WriteFileAtomically(const std::string& path, std::string_view bytes, LinkAtName links) {
    if (path.empty()) return false;
    struct stat st;
    const bool refuse = links == LinkAtName::Refuse;
    if (refuse && ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) return false;
    // The rename replaces the entry at the name itself, whatever it is by then.
    const std::string target = refuse ? path : FinalTarget(path);
    // In the same folder, so that the rename stays on one file system, where it replaces the name
    // in a single step.
    std::string temp = target + ".XXXXXX";
    UniqueFd fd(::mkstemp(temp.data()));
    if (fd.get() < 0) return false;
    ::fcntl(fd.get(), F_SETFD, FD_CLOEXEC);

    mode_t mode;
    // mkstemp gives the file owner-only rights, so the mode is set by hand: the old file's, or for
    // a new one 0666 less the umask, 0644 with 022.
    if ((refuse ? ::lstat(target.c_str(), &st) : ::stat(target.c_str(), &st)) == 0 && !S_ISLNK(st.st_mode)) {
        mode = st.st_mode & 07777;
    } else {
        mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    // fsync comes before the rename, so the name does not come to point at data that has not
    // reached the disk.
    bool ok = ::fchmod(fd.get(), mode) == 0 && WriteAll(fd.get(), bytes.data(), bytes.size()) &&
              ::fsync(fd.get()) == 0;
    // The close stands first so that it runs even when a step failed; its own failure counts too,
    // as a write error may show only then.
    ok = (::close(fd.release()) == 0) && ok;
    if (ok && ::rename(temp.c_str(), target.c_str()) == 0) return true;
    ::unlink(temp.c_str());
    return false;
}

std::FILE* OpenFileToWrite(const std::string& path, bool append) {
    const int flags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | (append ? O_APPEND : O_TRUNC);
    int fd = -1;
    do {
        fd = ::open(path.c_str(), flags, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return nullptr;
    std::FILE* file = ::fdopen(fd, append ? "ab" : "wb");
    if (!file) {
        const int error = errno;
        ::close(fd);
        errno = error;
    }
    return file;
}

std::FILE* OpenFileToRead(const std::string& path) {
    int fd = -1;
    do {
        fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return nullptr;
    UniqueFd owned(fd);
    struct stat st;
    int error = 0;
    if (::fstat(owned.get(), &st) != 0) {
        error = errno;
    } else if (!S_ISREG(st.st_mode)) {
        error = EINVAL;
    } else if (std::FILE* file = ::fdopen(owned.get(), "rb")) {
        // The stream owns the descriptor now; without the release, UniqueFd would close it under
        // the stream.
        owned.release();
        return file;
    } else {
        error = errno;
    }
    // Closed by hand before errno is set, since a close in the destructor could overwrite it.
    owned.Close();
    errno = error;
    return nullptr;
}
