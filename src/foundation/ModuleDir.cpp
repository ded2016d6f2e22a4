#include "foundation/ModuleDir.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/ProgramFolder.h"

namespace {

// The folder part of the program's path; false when it has no separator.
// Only a full path names the program: anything else is no folder at all.
bool ProgramFolder(BOOL withSlash, std::string& folder) {
    folder = GetProgramFilePath();
    if (folder.empty() || folder.front() != '/') {
        folder.clear();
        return false;
    }
    const size_t slash = folder.rfind('/');
    if (slash == std::string::npos) return false;
    folder.resize(withSlash ? slash + 1 : slash);
    return true;
}

void CopyBounded(char* dest, int size, const std::string& text) {
    if (!dest || size <= 0) return;
    const size_t n = std::min<size_t>(text.size(), static_cast<size_t>(size) - 1);
    std::memcpy(dest, text.data(), n);
    dest[n] = '\0';
}

}  // namespace

char* GetModuleDir(char* dest, int size, BOOL withSlash) {
    std::string folder;
    ProgramFolder(withSlash, folder);  // without a separator the whole path stays
    CopyBounded(dest, size, folder);
    return dest;
}

char* GetExeDir(char* dest, int size, BOOL withSlash) {
    std::string folder;
    if (!ProgramFolder(withSlash, folder) || folder.empty()) return nullptr;
    CopyBounded(dest, size, folder);
    return dest;
}

std::string ModuleDirText(BOOL withSlash) {
    std::string folder;
    ProgramFolder(withSlash, folder);  // without a separator the whole path stays
    return folder;
}

std::string ProgramFolderFilePath(const char* name) {
    std::string folder;
    if (!ProgramFolder(TRUE, folder)) return {};
    return folder + name;
}
