#pragma once
// The framework's exception family, thrown by value and caught by reference
// (catch (const CException& e)): file failures, memory failures and the
// user exception that callers raise to abandon an operation they reported.
#include <exception>
#include <string>

#include "platform/WinTypes.h"

class CException : public std::exception {
public:
    CException() = default;
    explicit CException(std::string message) : m_message(std::move(message)) {}

    // Copies the message, cut to maxLength - 1 bytes and terminated; FALSE
    // when there is no message.
    BOOL GetErrorMessage(LPSTR buffer, UINT maxLength) const;
    const std::string& GetMessage() const { return m_message; }
    const char* what() const noexcept override { return m_message.c_str(); }

protected:
    std::string m_message;
};

class CMemoryException : public CException {
public:
    CMemoryException() : CException("Out of memory.") {}
};

class CUserException : public CException {
public:
    CUserException() = default;
    explicit CUserException(std::string message) : CException(std::move(message)) {}
};

class CFileException : public CException {
public:
    enum Cause {
        none = 0,
        genericException,
        fileNotFound,
        badPath,
        tooManyOpenFiles,
        accessDenied,
        invalidFile,
        removeCurrentDir,
        directoryFull,
        badSeek,
        hardIO,
        sharingViolation,
        lockViolation,
        diskFull,
        endOfFile,
    };

    CFileException() = default;
    // A failure of the system call that set `osError` (an errno value) on the file.
    CFileException(int cause, LONG osError, std::string fileName);

    // The cause that belongs to an errno value.
    static int OsErrorToCause(LONG osError);

    int m_cause = none;
    LONG m_lOsError = 0;
    std::string m_strFileName;
};
