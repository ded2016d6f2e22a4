#include "app/Environment.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/ProgramFolder.h"
#include "platform/Registry.h"

namespace fs = std::filesystem;

namespace {

// The version string the program's file carries.
constexpr char kOwnVersion[] = HF_VERSION;

// The network scanner setting tool: its install key and program file.
constexpr char kLanToolKey[] = "SOFTWARE\\Morvessan\\Morvessan Scanner Quillstaven\\1.00.000";
constexpr char kLanToolFile[] = "QuillstavenNetSetting";

bool IsProgramFile(const std::string& path) {
    const std::string own = GetProgramFilePath();
    if (path.empty() || own.empty()) return false;
    if (fs::path(path).lexically_normal() == fs::path(own).lexically_normal()) return true;
    std::error_code ec;
    return fs::equivalent(path, own, ec);
}

// The fixed version of a file: the program's own, or none.
std::string FixedFileVersion(const std::string& path) {
    return IsProgramFile(path) ? FormatFixedFileVersion(kOwnVersion) : std::string();
}

}  // namespace

std::string FormatFixedFileVersion(const std::string& version) {
    int parts[4] = {0, 0, 0, 0};
    size_t pos = 0;
    for (int& part : parts) {
        if (pos >= version.size()) break;
        const size_t end = std::min(version.find_first_of(".,", pos), version.size());
        part = std::atoi(version.substr(pos, end - pos).c_str());
        pos = end + 1;
    }
    return std::to_string(parts[0]) + "." + std::to_string(parts[1]) + "." + std::to_string(parts[2]) + "." +
           std::to_string(parts[3]);
}

BOOL GetFileVersionString(const std::string& filePath, std::string& text) {
    if (!IsProgramFile(filePath)) {
        text = " does not exist";
        return FALSE;
    }
    text = kOwnVersion;
    std::replace(text.begin(), text.end(), ',', '.');
    return TRUE;
}

BOOL GetOwnVersionString(std::string& text) { return GetFileVersionString(GetProgramFilePath(), text); }

std::string GetOwnFileVersion() { return FixedFileVersion(GetProgramFilePath()); }

std::string GetLanToolVersion() {
    // A native process: the tool's key is read without the 32-bit view.
    RegKey key;
    if (key.Open(HKEY_LOCAL_MACHINE, kLanToolKey, KEY_READ) != ERROR_SUCCESS) return {};
    char folder[MAX_PATH] = {};
    DWORD size = sizeof folder;
    if (key.QueryStringValue("InstallDir", folder, &size) != ERROR_SUCCESS) return {};
    key.Close();
    return FixedFileVersion(std::string(folder) + "/" + kLanToolFile);
}

BOOL GetOsDisplayName(std::string& text) {
    // None of the systems the name table knows runs this program.
    text = "Unknown OS ";
    return FALSE;
}

BOOL IsVistaSystem() {
    std::string name;
    GetOsDisplayName(name);
    return name.find("Vista") != std::string::npos ? TRUE : FALSE;
}

BOOL IsNtVersion5OrLater() { return TRUE; }
