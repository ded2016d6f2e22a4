/*
 * Picks the folder for a run-time library by flag, checks that the file is there, and loads it by
 * its full path. An unknown flag, an empty name or a name with a separator is refused before a
 * folder is consulted. LOAD_NOSECURE and LOAD_SYSTEMDIR share one search and differ only in the
 * debug notice.
 */
#include "foundation/SecureLoadLibrary.h"

#include <string>

#include "platform/DebugOutput.h"
#include "platform/FileSystem.h"

namespace {

HMODULE LoadFromSystemFolders(const std::string& name) {
    // The first folder holding the file decides: if that load fails, its result is returned and
    // later folders are not tried.
    for (const std::string& folder : SystemLibraryFolders()) {
        const std::string full = folder + "/" + name;
        if (PathExists(full)) return LoadLibraryFromPath(full);
    }
    return nullptr;
}

}  // namespace

HMODULE MySecureLoadLibrary(const char* fileName, int flag, HMODULE module) {
    if (flag != LOAD_NOSECURE && flag != LOAD_MODULEDIR && flag != LOAD_SYSTEMDIR) {
        OutputDebugStringA("MySecureLoadLibrary, flag is invalid\r\n");
        return nullptr;
    }
    if (flag == LOAD_NOSECURE) OutputDebugStringA("MySecureLoadLibrary, flag is LOAD_NOSECURE\r\n");
    if (!fileName || !*fileName) return nullptr;
    const std::string name = fileName;
    // A name is a file name, never a way out of the folder.
    if (name.find('/') != std::string::npos || name.find('\\') != std::string::npos || name == "." ||
        name == "..")
        return nullptr;
    if (flag == LOAD_MODULEDIR) {
        const std::string folder = GetModuleFolder(module);
        if (folder.empty()) return nullptr;
        // The root already ends in '/', so "/" gives "/name" and "/opt/x" gives "/opt/x/name".
        const std::string full = (folder == "/" ? folder : folder + "/") + name;
        return PathExists(full) ? LoadLibraryFromPath(full) : nullptr;
    }
    // The usual search of this platform is its library folders, in order.
    return LoadFromSystemFolders(name);
}
