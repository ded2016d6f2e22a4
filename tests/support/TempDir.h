#pragma once
// A fresh folder under the system's temporary folder, removed with the object.
#include <filesystem>
#include <string>

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return m_path; }
    std::string str() const { return m_path.string(); }
    // Writes a file below the folder (creating sub-folders) and returns its path.
    std::filesystem::path Write(const std::string& relative, const std::string& bytes) const;
    std::string Read(const std::string& relative) const;

private:
    std::filesystem::path m_path;
};

// The permission bits (with set-id and sticky bits) of the entry itself, a
// link not followed; 0 when there is none.
unsigned ModeOf(const std::filesystem::path& path);
// The permission bits a folder made now gets: 0777 less the process's umask.
unsigned NewFolderMode();

// The folder where tests leave files for people to look at (screenshots).
std::filesystem::path TestOutputDir();

// The build tree's program folder (the executable with Lang/ beside it).
std::filesystem::path BuiltProgramDir();
