#pragma once
// Run-time loading of libraries, only ever by absolute path: nothing here
// searches the library path, the current folder or the environment.
#include <string>
#include <vector>

using HMODULE = void*;
using FARPROC = void*;

// The fixed folders that stand for the system folder, in the order they are
// tried: the machine's own library folders.
const std::vector<std::string>& SystemLibraryFolders();

// Loads the library of that absolute path; null when the path is not
// absolute, the file does not exist or it cannot be loaded.
HMODULE LoadLibraryFromPath(const std::string& absolutePath);
// The folder of the file a loaded library came from; for a null module the
// running program's folder. Empty when it cannot be told.
std::string GetModuleFolder(HMODULE module);
FARPROC GetProcAddress(HMODULE module, const char* name);
bool FreeLibrary(HMODULE module);
