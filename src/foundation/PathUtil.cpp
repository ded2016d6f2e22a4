#include "foundation/PathUtil.h"

#include <cstdarg>
#include <cstdio>

#include "platform/FileSystem.h"

namespace {

constexpr size_t kMaxWorkingPath = 1023;

}  // namespace

BOOL MakeDirectoryPath(const char* path) {
    if (!path || !*path || path[0] != '/') return FALSE;
    const std::string full = path;
    if (full.size() > kMaxWorkingPath) return FALSE;
    // Each folder on the way, then the whole path (a trailing '/' is allowed).
    for (size_t slash = full.find('/', 1); ; slash = full.find('/', slash + 1)) {
        const std::string part = slash == std::string::npos ? full : full.substr(0, slash);
        if (!part.empty() && part.back() != '/' && !FolderExists(part) && !CreateFolder(part))
            return FALSE;
        if (slash == std::string::npos) break;
    }
    return FolderExists(full) ? TRUE : FALSE;
}

BOOL IsValidFileNameChar(BYTE c) {
    switch (c) {
        case '"': case '*': case '/': case ':': case ';':
        case '<': case '>': case '?': case '\\': case '|':
            return FALSE;
        default:
            return TRUE;
    }
}

BOOL IsValidFileName(const char* text) {
    if (!text) return TRUE;
    // Bytes of multi-byte characters are 0x80 and above and never one of the
    // refused characters.
    for (const char* p = text; *p; ++p) {
        const BYTE c = static_cast<BYTE>(*p);
        if (c < 0x80 && !IsValidFileNameChar(c)) return FALSE;
    }
    return TRUE;
}

BOOL IsValidFullPath(const std::string& path) {
    // A drive path needs three characters before its first name ("C:\");
    // here the root is the one character '/', so "/x" is as full a path as
    // "C:\x". Two characters at least refuse only the bare root, which
    // names nothing to read or write.
    if (path.size() >= MAX_PATH || path.size() < 2) return FALSE;
    if (path[0] != '/') return FALSE;
    if (path.find('\0') != std::string::npos) return FALSE;
    std::vector<std::string> parts;
    SplitText(path, parts, '/');
    for (const std::string& part : parts)
        if (!part.empty() && !IsValidFileName(part.c_str())) return FALSE;
    return TRUE;
}

int SplitText(const std::string& text, std::vector<std::string>& parts, char separator) {
    parts.clear();
    size_t pos = 0;
    for (;;) {
        const size_t found = text.find(separator, pos);
        if (found == std::string::npos) break;
        parts.push_back(text.substr(pos, found - pos));
        pos = found + 1;
    }
    std::string last = text.substr(pos);
    if (!last.empty() && last.back() == '\n') last.pop_back();
    parts.push_back(last);
    return static_cast<int>(parts.size());
}

std::string& FormatText(std::string& out, const char* format, ...) {
    out.clear();
    if (!format) return out;
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    const int needed = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (needed > 0) {
        out.resize(static_cast<size_t>(needed) + 1);
        std::vsnprintf(out.data(), out.size(), format, args);
        out.resize(static_cast<size_t>(needed));
    }
    va_end(args);
    return out;
}
