/*
 * Wraps the dl functions for loading a library, looking up its symbols and finding its folder.
 * Paths without a leading slash are turned away before dlopen, which would search the library path
 * for a bare name.
 */
#include "platform/DynamicLibrary.h"

#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include "platform/FileSystem.h"
#include "platform/ProgramFolder.h"

const std::vector<std::string>& SystemLibraryFolders() {
    // Built once, on the first call; callers share the same list.
    static const std::vector<std::string> folders = [] {
        std::vector<std::string> list;
        for (const char* dir : {
#if defined(__x86_64__)
                 "/usr/lib/x86_64-linux-gnu", "/lib/x86_64-linux-gnu",
#elif defined(__aarch64__)
                 "/usr/lib/aarch64-linux-gnu", "/lib/aarch64-linux-gnu",
#elif defined(__i386__)
                 "/usr/lib/i386-linux-gnu", "/lib/i386-linux-gnu",
#endif
                 "/usr/lib64", "/usr/lib", "/lib64", "/lib"})
            list.emplace_back(dir);
        return list;
    }();
    return folders;
}

HMODULE LoadLibraryFromPath(const std::string& absolutePath) {
    if (absolutePath.empty() || absolutePath.front() != '/') return nullptr;
    if (::access(absolutePath.c_str(), F_OK) != 0) return nullptr;
    // RTLD_NOW makes a library with an unresolved function fail here rather than at a later call;
    // RTLD_LOCAL keeps its symbols out of libraries loaded afterwards.
    return ::dlopen(absolutePath.c_str(), RTLD_NOW | RTLD_LOCAL);
}

std::string GetModuleFolder(HMODULE module) {
    std::string file;
    if (!module) {
        file = GetProgramFilePath();
    } else {
        struct link_map* map = nullptr;
        if (::dlinfo(module, RTLD_DI_LINKMAP, &map) != 0 || !map || !map->l_name) return {};
        file = map->l_name;
        if (file.empty()) file = GetProgramFilePath();  // the program itself
    }
    const size_t slash = file.rfind('/');
    if (slash == std::string::npos) return {};
    // "/opt/a/b.so" gives "/opt/a"; for "/b.so" the cut would be empty, hence the root as a case
    // of its own.
    return slash == 0 ? "/" : file.substr(0, slash);
}

FARPROC GetProcAddress(HMODULE module, const char* name) {
    if (!module || !name) return nullptr;
    return ::dlsym(module, name);
}

bool FreeLibrary(HMODULE module) { return module && ::dlclose(module) == 0; }
