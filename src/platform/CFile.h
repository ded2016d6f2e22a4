#pragma once
// The framework's binary file object: open, read, write, seek, close, with
// failures raised as CFileException. Reads and writes go through a buffer of
// the object's own, so that line-by-line readers and writers (which read a
// block and seek back, or write one short line at a time) cost no system
// call per line. Seeking or switching between reading and writing keeps the
// file position exact.
#include <string>
#include <vector>

#include "platform/CException.h"
#include "platform/WinTypes.h"


class CFile {
public:
    enum OpenFlags : UINT {
        modeRead = 0x0000,
        modeWrite = 0x0001,
        modeReadWrite = 0x0002,
        shareCompat = 0x0000,
        shareExclusive = 0x0010,
        shareDenyWrite = 0x0020,
        shareDenyRead = 0x0030,
        shareDenyNone = 0x0040,
        modeNoInherit = 0x0080,
        modeCreate = 0x1000,
        modeNoTruncate = 0x2000,
        typeText = 0x4000,
        typeBinary = 0x8000,
    };
    enum SeekPosition : UINT { begin = 0, current = 1, end = 2 };

    CFile() = default;
    // Opens the file or raises CFileException.
    CFile(LPCSTR fileName, UINT openFlags);
    // Closes the file; a failure to write out the buffer is lost here, so
    // writers call Close themselves to learn of it.
    virtual ~CFile();
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;

    // FALSE (with the failure in `error` when given) when it cannot be opened.
    // modeCreate creates or truncates; with modeNoTruncate it keeps the content.
    virtual BOOL Open(LPCSTR fileName, UINT openFlags, CFileException* error = nullptr);
    // Reads up to `count` bytes; fewer only at the end of the file.
    virtual UINT Read(void* buffer, UINT count);
    virtual void Write(const void* buffer, UINT count);
    virtual ULONGLONG Seek(LONGLONG offset, UINT from);
    void SeekToBegin() { Seek(0, begin); }
    ULONGLONG SeekToEnd() { return Seek(0, end); }
    virtual ULONGLONG GetPosition() const;
    virtual ULONGLONG GetLength() const;
    virtual void Flush();
    // Writes out the buffer and closes; raises CFileException on failure.
    virtual void Close();
    // Closes without raising.
    virtual void Abort();

    bool IsOpen() const { return m_fd >= 0; }
    const std::string& GetFilePath() const { return m_path; }

private:
    [[noreturn]] void Throw(int osError) const;
    void FlushWrite();
    void DropRead();

    int m_fd = -1;
    std::string m_path;
    UINT m_flags = 0;
    // The file position of m_buffer[0]; the logical position is m_base + m_pos.
    ULONGLONG m_base = 0;
    std::vector<char> m_buffer;
    size_t m_pos = 0;    // next byte in the buffer
    size_t m_fill = 0;   // bytes read into the buffer (reading)
    bool m_writing = false;  // the buffer holds m_pos bytes not yet written
};
