/*
 * Makes a uniquely named folder, writes files below it and removes the whole tree with the object.
 */
#include "ScratchFolder.h"

#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <system_error>

namespace fs = std::filesystem;

ScratchFolder::ScratchFolder() {
    // mkdtemp replaces the six X in place, so it needs this writable string and not a temporary
    // path.
    std::string pattern = (fs::temp_directory_path() / "hf-fuzz-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    m_path = pattern;
}

ScratchFolder::~ScratchFolder() {
    std::error_code ec;
    // The error-code form is used because an exception must not leave a destructor.
    fs::remove_all(m_path, ec);
}

std::string ScratchFolder::Write(const std::string& relative, std::string_view bytes) const {
    const fs::path file = m_path / relative;
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffer, so the test below also sees a write that fails only at that
    // point.
    out.close();
    if (!out) throw std::runtime_error("cannot write " + file.string());
    return file.string();
}

void ScratchFolder::BecomeHome() const {
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR", "HOME"}) {
        const fs::path dir = m_path / name;
        fs::create_directories(dir);
        setenv(name, dir.c_str(), 1);
    }
    // Private to the user (rights 0700), as a runtime folder must be to be used.
    fs::permissions(m_path / "XDG_RUNTIME_DIR", fs::perms::owner_all);
}
