/*
 * Gives tests a uniquely named folder to write and read files in, and helpers for output folders
 * and permission bits. Creating folders throws on failure. The destructor collects file system
 * errors in an error code instead, so a failed clean-up passes silently.
 */
#include "support/TempDir.h"

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

namespace fs = std::filesystem;

TempDir::TempDir() {
    std::string pattern = (fs::temp_directory_path() / "hf-test-XXXXXX").string();
    // mkdtemp replaces the X's in the buffer itself, so pattern holds the real path afterwards.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    m_path = pattern;
}

TempDir::~TempDir() {
    std::error_code ec;
    // Tests may have made folders unwritable; give them back before removing.
    for (auto it = fs::recursive_directory_iterator(m_path, ec); !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
        fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    // The walk above visits only what lies below m_path, so the root needs its own turn.
    fs::permissions(m_path, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(m_path, ec);
}

fs::path TempDir::Write(const std::string& relative, const std::string& bytes) const {
    fs::path p = m_path / relative;
    fs::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return p;
}

std::string TempDir::Read(const std::string& relative) const {
    std::ifstream in(m_path / relative, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

fs::path TestOutputDir() {
    const char* env = std::getenv("HF_TEST_OUTPUT");
    // A variable set to nothing counts as unset.
    fs::path dir = env && *env ? fs::path(env) : fs::path(HF_TEST_OUTPUT_DIR);
    fs::create_directories(dir);
    return dir;
}

fs::path BuiltProgramDir() { return fs::path(HF_PROGRAM_DIR); }

unsigned ModeOf(const std::filesystem::path& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

unsigned NewFolderMode() {
    // umask can be read only by setting it, so it is zero for a moment and then put back. A mask
    // of 022 gives 0755.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0777u & ~mask;
}
