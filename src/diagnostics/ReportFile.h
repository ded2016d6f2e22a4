#pragma once
// The report's text file. It is created, or emptied when it exists, and
// written as a text file of the program's family is stored: every line ends
// with CR LF on disk, whatever the writers put ("\n"). Closed with the
// object at the latest; the entry point that opened it closes it once.
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <system_error>

#include "platform/WinTypes.h"

class ReportFile {
public:
    ReportFile() = default;
    ~ReportFile();
    ReportFile(const ReportFile&) = delete;
    ReportFile& operator=(const ReportFile&) = delete;

    // Creates or truncates the file; FALSE when it cannot be created.
    BOOL Open(const std::string& path);
    bool IsOpen() const { return m_file != nullptr; }
    const std::string& GetPath() const { return m_path; }

    // Writes the text with each "\n" as CR LF. FALSE when nothing could be
    // written or the file reports an error (also an earlier one).
    BOOL Write(std::string_view text);
    BOOL Printf(const char* format, ...) __attribute__((format(printf, 2, 3)));

    // Runs a writer that writes to a C stream (such as the shared date
    // block) and puts what it wrote into the file the same way. FALSE when
    // the writer fails or its text cannot be written.
    BOOL WriteFromStream(const std::function<BOOL(FILE*)>& writer);

    // Writes out what is buffered and closes: FALSE when the data could not
    // all be written, or the file was not open. Closing twice does nothing.
    BOOL Close();

    // Why the first failed open, write or close failed, as the system said
    // (no such folder, permission denied, no space left, ...); empty while
    // nothing failed.
    const std::error_code& Error() const { return m_error; }

private:
    // Keeps the reason of the first failure (errno of the call that failed).
    void NoteError();

    FILE* m_file = nullptr;
    std::string m_path;
    std::error_code m_error;
};
