#pragma once
// Path checks, nested folder creation and small text helpers. A full path is
// an absolute path ('/' first); components are separated by '/'.
#include <string>
#include <vector>

#include "platform/WinTypes.h"

// Creates every missing folder of a full path; TRUE when the whole path is a
// folder afterwards. FALSE for an empty or relative path, one longer than
// 1023 bytes, or when a component cannot be made (what was made stays).
BOOL MakeDirectoryPath(const char* path);

// TRUE for a well-formed full path: shorter than MAX_PATH and at least two
// characters, starting with '/', every non-empty component a valid file name.
BOOL IsValidFullPath(const std::string& path);
// TRUE when no single-byte character of the text is refused by
// IsValidFileNameChar; multi-byte characters pass; the empty text is valid.
BOOL IsValidFileName(const char* text);
// FALSE for " * / : ; < > ? \ | (names that would be refused on any of the
// systems the files travel to); TRUE for every other byte.
BOOL IsValidFileNameChar(BYTE c);

// Splits the text at every separator into `parts` (emptied first) and gives
// their count; a final line feed is not part of the last piece.
int SplitText(const std::string& text, std::vector<std::string>& parts, char separator);

// printf-style formatting into `out`; returns `out`.
std::string& FormatText(std::string& out, const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 2, 3)))
#endif
    ;
