/*
 * Resolves the running executable's path from the kernel's link afresh on each call, then applies
 * two test settings, shared under one mutex, that can move its folder or blank the result.
 */
#include "platform/ProgramFolder.h"

#include <unistd.h>

#include <climits>
#include <mutex>
#include <vector>

namespace {

std::mutex g_overrideMutex;
std::string g_folderOverride;
bool g_unknown = false;

std::string ReadExeLink() {
    std::vector<char> buffer(PATH_MAX + 1);
    const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), PATH_MAX);
    if (n <= 0) return {};
    // readlink writes no terminator, so the count it returns sets the length.
    return std::string(buffer.data(), static_cast<size_t>(n));
}

}  // namespace

std::string GetProgramFilePath() {
    std::string real = ReadExeLink();
    std::lock_guard<std::mutex> lock(g_overrideMutex);
    // Checked first, so it wins over a folder override.
    if (g_unknown) return {};
    if (g_folderOverride.empty()) return real;
    const size_t slash = real.rfind('/');
    const std::string name = slash == std::string::npos ? real : real.substr(slash + 1);
    std::string folder = g_folderOverride;
    // With "/tmp/t" set, "/opt/a/prog" becomes "/tmp/t/prog".
    if (folder.back() != '/') folder += '/';
    return folder + (name.empty() ? "harrowfeld" : name);
}

void SetProgramFolderForTesting(const std::string& folder) {
    std::lock_guard<std::mutex> lock(g_overrideMutex);
    g_folderOverride = folder;
}

void SetProgramFileUnknownForTesting(bool unknown) {
    std::lock_guard<std::mutex> lock(g_overrideMutex);
    g_unknown = unknown;
}
