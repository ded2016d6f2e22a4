/*
 * Gives exceptions their text and their cause. A file exception made from an errno value takes the
 * system's wording for it and adds the file name; the constructor stores the cause it is handed,
 * so a thrower maps the errno value through OsErrorToCause first.
 */
#include "platform/CException.h"

#include <cerrno>
#include <algorithm>
#include <cstring>

BOOL CException::GetErrorMessage(LPSTR buffer, UINT maxLength) const {
    if (!buffer || maxLength == 0) return FALSE;
    // One byte stays back for the terminator: a ten-byte message with maxLength 5 yields 4 bytes
    // and a zero.
    const size_t n = std::min<size_t>(m_message.size(), maxLength - 1);
    std::memcpy(buffer, m_message.data(), n);
    buffer[n] = '\0';
    return m_message.empty() ? FALSE : TRUE;
}

CFileException::CFileException(int cause, LONG osError, std::string fileName)
    : m_cause(cause), m_lOsError(osError), m_strFileName(std::move(fileName)) {
    m_message = (osError ? std::string(std::strerror(osError)) : std::string("File error"));
    if (!m_strFileName.empty()) m_message += ": " + m_strFileName;
}

int CFileException::OsErrorToCause(LONG osError) {
    switch (osError) {
        case 0: return none;
        case ENOENT: return fileNotFound;
        case ENOTDIR:
        case ENAMETOOLONG:
        case ELOOP: return badPath;
        case EMFILE:
        case ENFILE: return tooManyOpenFiles;
        case EACCES:
        case EPERM:
        case EROFS:
        case EISDIR: return accessDenied;
        case EBADF: return invalidFile;
        case ESPIPE:
        case EINVAL: return badSeek;
        case EIO: return hardIO;
        case EBUSY:
        case ETXTBSY: return sharingViolation;
        case ENOSPC:
        case EDQUOT:
        case EFBIG: return diskFull;
        default: return genericException;
    }
}
