/*
 * Turns text into CR LF lines in one binary C stream and remembers the first system error until
 * the next opening. Formatted output and text captured from a stream writer both end in Write, the
 * one place where line ends are converted. Buffered data may fail only at Close, so its result
 * counts as much as each write's.
 */
#include "diagnostics/ReportFile.h"

#include <cerrno>
#include <cstdarg>
#include <memory>
#include <vector>

#include "platform/FileIo.h"

ReportFile::~ReportFile() {
    if (m_file) std::fclose(m_file);
}

void ReportFile::NoteError() {
    if (m_error) return;
    // A failing C stream call that set no errno still failed.
    m_error = errno != 0 ? std::error_code(errno, std::generic_category()) : std::make_error_code(std::errc::io_error);
}

BOOL ReportFile::Open(const std::string& path) {
    // Closing first matters: an error from the previous file is noted, then cleared below, so it
    // cannot pass for the new file's.
    Close();
    m_path = path;
    m_error.clear();
    if (path.empty()) return FALSE;
    // Binary: the line ends are made here, the same on every system.
    errno = 0;
    m_file = OpenFileToWrite(path);
    if (!m_file) NoteError();
    return m_file ? TRUE : FALSE;
}

BOOL ReportFile::Write(std::string_view text) {
    if (!m_file) return FALSE;
    std::string out;
    // The extra sixteenth is only a guess at the CRs to come; the string grows if there are more.
    out.reserve(text.size() + text.size() / 16 + 2);
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    errno = 0;
    // The stream's error flag is sticky, so an earlier failure also makes this call FALSE.
    if ((!out.empty() && std::fwrite(out.data(), 1, out.size(), m_file) != out.size()) || std::ferror(m_file)) {
        NoteError();
        return FALSE;
    }
    return TRUE;
}

BOOL ReportFile::Printf(const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    std::va_list copy;
    // The measuring pass uses up its argument list, so the second pass needs its own.
    va_copy(copy, args);
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (length < 0) {
        va_end(args);
        return FALSE;
    }
    // One byte more for the terminator, which is not written: "a\n" has length 2, needs 3 here.
    std::vector<char> text(static_cast<size_t>(length) + 1);
    std::vsnprintf(text.data(), text.size(), format, args);
    va_end(args);
    return Write(std::string_view(text.data(), static_cast<size_t>(length)));
}

BOOL ReportFile::WriteFromStream(const std::function<BOOL(FILE*)>& writer) {
    if (!m_file || !writer) return FALSE;
    // The writer writes into a scratch file; its text then goes through Write.
    std::unique_ptr<FILE, int (*)(FILE*)> scratch(std::tmpfile(), &std::fclose);
    if (!scratch) return FALSE;
    if (!writer(scratch.get()) || std::fflush(scratch.get()) != 0) return FALSE;
    // C requires repositioning between writing a stream and reading it.
    std::rewind(scratch.get());
    std::string text;
    char chunk[4096];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, scratch.get())) > 0) text.append(chunk, n);
    if (std::ferror(scratch.get())) return FALSE;
    return Write(text);
}

BOOL ReportFile::Close() {
    if (!m_file) return FALSE;
    // Read before fclose, after which the stream may not be touched.
    const bool hadError = std::ferror(m_file) != 0;
    errno = 0;
    const bool flushed = std::fflush(m_file) == 0;
    if (!flushed) NoteError();
    errno = 0;
    const bool closed = std::fclose(m_file) == 0;
    if (!closed) NoteError();
    m_file = nullptr;
    return !hadError && flushed && closed ? TRUE : FALSE;
}
