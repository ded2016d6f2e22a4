/*
 * Buffers file access over a POSIX descriptor. One buffer serves both directions, but holds either
 * bytes read ahead or bytes waiting to be written, not both, so Read first calls FlushWrite and
 * Write first calls DropRead. m_base + m_pos is the logical position; the system's own position is
 * m_base + m_fill after buffered reading and m_base while writes wait. Throw turns an errno value
 * into an exception with its cause and the path.
 */
#include "platform/CFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cstring>

namespace {

constexpr size_t kBufferSize = 64 * 1024;

}  // namespace

CFile::CFile(LPCSTR fileName, UINT openFlags) {
    CFileException error;
    if (!Open(fileName, openFlags, &error)) throw error;
}

CFile::~CFile() {
    if (m_fd < 0) return;
    try {
        FlushWrite();
    } catch (const CFileException&) {
        // Nothing to report to from a destructor; writers call Close.
    }
    ::close(m_fd);
}

[[noreturn]] void CFile::Throw(int osError) const {
    throw CFileException(CFileException::OsErrorToCause(osError), osError, m_path);
}

BOOL CFile::Open(LPCSTR fileName, UINT openFlags, CFileException* error) {
    // A file still open is given up first; writes waiting in its buffer are dropped.
    if (m_fd >= 0) Abort();
    m_path = fileName ? fileName : "";
    int flags = O_CLOEXEC;
    switch (openFlags & 0x3) {
        case modeWrite: flags |= O_WRONLY; break;
        case modeReadWrite: flags |= O_RDWR; break;
        default: flags |= O_RDONLY; break;
    }
    if (openFlags & modeCreate) flags |= O_CREAT | ((openFlags & modeNoTruncate) ? 0 : O_TRUNC);
    // A file opened to write never goes through a link at its own name: a
    // link planted there would have the program overwrite what it names.
    if ((openFlags & 0x3) != modeRead) flags |= O_NOFOLLOW;
    int fd = -1;
    if (!m_path.empty()) {
        do {
            fd = ::open(m_path.c_str(), flags, 0666);
        } while (fd < 0 && errno == EINTR);
    } else {
        errno = ENOENT;
    }
    if (fd < 0) {
        if (error) *error = CFileException(CFileException::OsErrorToCause(errno), errno, m_path);
        return FALSE;
    }
    struct stat st;
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        if (error) *error = CFileException(CFileException::accessDenied, EISDIR, m_path);
        return FALSE;
    }
    m_fd = fd;
    m_flags = openFlags;
    m_base = 0;
    m_pos = m_fill = 0;
    m_writing = false;
    m_buffer.resize(kBufferSize);
    return TRUE;
}

void CFile::FlushWrite() {
    if (!m_writing) return;
    size_t done = 0;
    // write may take fewer bytes than asked, so the loop goes on from done: 300 of 1000 taken
    // leaves 700 for the next call.
    while (done < m_pos) {
        const ssize_t n = ::write(m_fd, m_buffer.data() + done, m_pos - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            const int err = errno;
            // What was not written is lost: the file stays at what was.
            m_base += done;
            // Cleared before the throw, so that a later flush or Close does not write the same
            // bytes again.
            m_pos = 0;
            m_writing = false;
            Throw(err);
        }
        done += static_cast<size_t>(n);
    }
    m_base += m_pos;
    m_pos = 0;
    m_writing = false;
}

void CFile::DropRead() {
    // While writes wait m_fill is 0, so this leaves m_pos, their count, alone.
    if (m_fill == 0) return;
    // The system's position is past the buffered bytes; put it back to the
    // logical position.
    const ULONGLONG logical = m_base + m_pos;
    m_pos = m_fill = 0;
    if (::lseek(m_fd, static_cast<off_t>(logical), SEEK_SET) < 0) Throw(errno);
    m_base = logical;
}

UINT CFile::Read(void* buffer, UINT count) {
    if (m_fd < 0) Throw(EBADF);
    FlushWrite();
    char* out = static_cast<char*>(buffer);
    UINT total = 0;
    while (total < count) {
        if (m_pos < m_fill) {
            const size_t n = std::min<size_t>(m_fill - m_pos, count - total);
            std::memcpy(out + total, m_buffer.data() + m_pos, n);
            m_pos += n;
            total += static_cast<UINT>(n);
            continue;
        }
        // The buffer is used up, so its start moves to the system's position: m_base 0 with 65536
        // bytes filled becomes 65536.
        m_base += m_fill;
        m_pos = m_fill = 0;
        const size_t want = count - total;
        ssize_t n;
        // A request for at least a whole buffer goes straight into the caller's memory; m_fill
        // stays 0, so m_base alone carries the position.
        if (want >= kBufferSize) {
            do {
                n = ::read(m_fd, out + total, want);
            } while (n < 0 && errno == EINTR);
            if (n < 0) Throw(errno);
            if (n == 0) break;
            m_base += static_cast<size_t>(n);
            total += static_cast<UINT>(n);
            continue;
        }
        do {
            n = ::read(m_fd, m_buffer.data(), m_buffer.size());
        } while (n < 0 && errno == EINTR);
        if (n < 0) Throw(errno);
        if (n == 0) break;
        m_fill = static_cast<size_t>(n);
    }
    return total;
}

void CFile::Write(const void* buffer, UINT count) {
    if (m_fd < 0) Throw(EBADF);
    if ((m_flags & 0x3) == modeRead) Throw(EBADF);
    DropRead();
    const char* in = static_cast<const char*>(buffer);
    // A sum of exactly the buffer size still fits. With 65000 bytes waiting, 1000 more do not: the
    // 65000 are flushed and the 1000 start at the buffer's beginning.
    if (m_pos + count > m_buffer.size()) {
        FlushWrite();
        if (count >= m_buffer.size()) {
            size_t done = 0;
            while (done < count) {
                const ssize_t n = ::write(m_fd, in + done, count - done);
                if (n < 0) {
                    if (errno == EINTR) continue;
                    const int err = errno;
                    m_base += done;
                    Throw(err);
                }
                done += static_cast<size_t>(n);
            }
            m_base += count;
            return;
        }
    }
    std::memcpy(m_buffer.data() + m_pos, in, count);
    m_pos += count;
    m_writing = m_pos > 0;
}

ULONGLONG CFile::Seek(LONGLONG offset, UINT from) {
    if (m_fd < 0) Throw(EBADF);
    LONGLONG target;
    switch (from) {
        case begin: target = offset; break;
        case current: target = static_cast<LONGLONG>(m_base + m_pos) + offset; break;
        case end: target = static_cast<LONGLONG>(GetLength()) + offset; break;
        default: Throw(EINVAL);
    }
    // Checked before the buffer is touched, so a refused target leaves the position as it was.
    if (target < 0) Throw(EINVAL);
    const ULONGLONG position = static_cast<ULONGLONG>(target);
    // With m_base 4096 and m_fill 100, a seek to 4150 only sets m_pos to 54. The end, 4196, counts
    // as inside because the system's position is already there for the next refill.
    if (!m_writing && m_fill > 0 && position >= m_base && position <= m_base + m_fill) {
        m_pos = static_cast<size_t>(position - m_base);  // inside what was read
        return position;
    }
    FlushWrite();
    m_pos = m_fill = 0;
    if (::lseek(m_fd, static_cast<off_t>(position), SEEK_SET) < 0) Throw(errno);
    m_base = position;
    return position;
}

ULONGLONG CFile::GetPosition() const {
    if (m_fd < 0) Throw(EBADF);
    return m_base + m_pos;
}

ULONGLONG CFile::GetLength() const {
    if (m_fd < 0) Throw(EBADF);
    struct stat st;
    if (::fstat(m_fd, &st) != 0) Throw(errno);
    ULONGLONG length = static_cast<ULONGLONG>(st.st_size);
    // Waiting bytes count once they reach past the stored size: 100 bytes on disk, m_base 90 and
    // m_pos 30 give 120.
    if (m_writing && m_base + m_pos > length) length = m_base + m_pos;
    return length;
}

void CFile::Flush() {
    if (m_fd < 0) return;
    FlushWrite();
}

void CFile::Close() {
    if (m_fd < 0) return;
    int err = 0;
    try {
        FlushWrite();
    } catch (const CFileException& e) {
        err = e.m_lOsError ? e.m_lOsError : EIO;
    }
    // The descriptor is closed even after a failed flush, whose error is the one kept. The object
    // is reset before the throw, so it counts as closed by then.
    if (::close(m_fd) != 0 && err == 0) err = errno;
    m_fd = -1;
    m_pos = m_fill = 0;
    m_writing = false;
    if (err) Throw(err);
}

void CFile::Abort() {
    if (m_fd < 0) return;
    ::close(m_fd);
    m_fd = -1;
    m_pos = m_fill = 0;
    m_writing = false;
}
