#pragma once
// The folder a fuzz target writes its inputs into and lets the code under
// test write to: made fresh under the system's temporary folder, removed
// with the object. Nothing a target runs may touch the user's own settings,
// so it can also stand in for the user's configuration, data and runtime
// folders.
#include <filesystem>
#include <string>
#include <string_view>

class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& Path() const { return m_path; }
    // Writes the bytes as the file (sub-folders made as needed), replacing
    // it, and returns its path.
    std::string Write(const std::string& relative, std::string_view bytes) const;
    // Points XDG_CONFIG_HOME, XDG_DATA_HOME, XDG_RUNTIME_DIR and HOME at
    // folders below this one, as the test programs do, so that registry
    // values, locks and saved choices stay in here.
    void BecomeHome() const;

private:
    std::filesystem::path m_path;
};
