#pragma once
// The check of a file chosen for reading shading data into the scanner:
// it must be a full path of an existing file at least as large as the
// smallest shading file any family writes.
#include <cstdint>
#include <string>

#include "platform/WinTypes.h"

// The least size of a file that is taken for shading data.
constexpr std::uintmax_t kMinShadingFileBytes = 512000;

// 1 when the file may be read. Otherwise a message box names the file and
// the result is 0: "%s was not found." when there is no such file, else
// "%s contains an incorrect path." (an empty or malformed path, a folder,
// or a file too short to hold shading data).
BOOL CheckShadingFile(const std::string& path);
