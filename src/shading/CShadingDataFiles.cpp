// The files the default object writes for the shading revision: the
// folder of its log and the debug dump of the revision set.
#include <cstdio>
#include <memory>

#include "foundation/WorkFolder.h"
#include "platform/FileIo.h"
#include "shading/CShadingData.h"
#include "shading/ShadingCsvFile.h"

namespace {

constexpr size_t kDumpLines = CShadingData::kPackedPixels;

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

}  // namespace

BOOL CShadingData::GetShadingLogFolder(std::string& folder) {
    folder = shading_csv::RememberedCsvFolder(m_strCsvPath);
    if (folder.empty()) GetWorkFolder(folder, "ScanLog");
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
