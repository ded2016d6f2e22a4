// The files the default object writes for the shading revision: the
// folder of its log and the debug dump of the revision set.
#include <cstdio>
#include <filesystem>
#include <memory>

#include "foundation/ModuleDir.h"
#include "foundation/WorkFolder.h"
#include "platform/FileIo.h"
#include "platform/PrivateProfile.h"
#include "shading/CShadingData.h"

namespace {

constexpr size_t kDumpLines = CShadingData::kPackedPixels;

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

}  // namespace

BOOL CShadingData::GetShadingLogFolder(std::string& folder) {
    char path[260] = {};
    const std::string ini = ModuleDirText(TRUE) + "Dorvik.ini";
    GetPrivateProfileStringA("Setup", "ShadingDataPath", "", path, sizeof(path), ini.c_str());
    if (path[0] != '\0') m_strCsvPath = path;

    const size_t slash = m_strCsvPath.rfind('/');
    const std::string csvFolder = slash == std::string::npos ? std::string() : m_strCsvPath.substr(0, slash + 1);
    std::error_code error;
    if (!m_strCsvPath.empty() && !csvFolder.empty() && std::filesystem::is_directory(csvFolder, error)) {
        folder = csvFolder;
        return 0;
    }
    GetWorkFolder(folder, "ScanLog");
    return 0;
}

void CShadingData::DumpShadingCsv(int n) {
    for (size_t i = 0; i < kReviseArrayCount; ++i)
        if (m_arrays[i].size() < kDumpLines) return;
    const std::string path = WorkFolderRoot() + "/DumpShading" + std::to_string(n) + ".csv";
    const std::unique_ptr<std::FILE, FileCloser> file(OpenFileToWrite(path));
    if (!file) return;
    // Gain before second values in the dump, front before back.
    const int order[4] = {USER_FRONT_GAIN, USER_FRONT_SECOND, USER_BACK_GAIN, USER_BACK_SECOND};
    for (size_t i = 0; i < kDumpLines; ++i) {
        for (int k = 0; k < 12; ++k) {
            const int array = order[k / 3] + k % 3;
            std::fprintf(file.get(), k == 11 ? "%d\n" : "%d,", m_arrays[static_cast<size_t>(array)][i]);
        }
    }
}
