#include "platform/ui/QtRuntimeFolder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace {

// A Wayland display is found through the runtime folder as the application
// starts (its socket's name alone, or no name, lies there). A platform
// named decides alone: the offscreen one looks for no display at all.
bool DisplayInRuntimeFolder() {
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (platform && platform[0] != '\0') return std::strstr(platform, "wayland") != nullptr;
    const char* display = std::getenv("WAYLAND_DISPLAY");
    return display && display[0] != '\0' && display[0] != '/';
}

}  // namespace

QtRuntimeFolder::QtRuntimeFolder() {
    const char* named = std::getenv("XDG_RUNTIME_DIR");
    if (!named || named[0] != '/') return;  // Qt is left to its own rules
    // The display's socket lies in the run's folder: Qt must look there.
    if (DisplayInRuntimeFolder()) return;
    std::string folder = named;
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    // Qt's folder is made inside the run's; without that folder Qt is left
    // to its own rules.
    struct stat st;
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return;
    // One name per process: starts at the same moment never share it.
    m_folder = folder + "/qt-look-" + std::to_string(::getpid());
    m_wasThere = ::lstat(m_folder.c_str(), &st) == 0;
    m_before = named;
    ::setenv("XDG_RUNTIME_DIR", m_folder.c_str(), 1);
}

QtRuntimeFolder::~QtRuntimeFolder() {
    if (!m_before) return;
    ::setenv("XDG_RUNTIME_DIR", m_before->c_str(), 1);
    // Only the folder Qt made for its look, and only while empty.
    if (!m_wasThere) ::rmdir(m_folder.c_str());
}
