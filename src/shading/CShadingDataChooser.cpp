// The shading data dialog's file chooser. The proposed name follows the
// last chosen one, so that successive Gets number their files on.
#include <cstdio>

#include "foundation/ModuleDir.h"
#include "foundation/WorkFolder.h"
#include "platform/PrivateProfile.h"
#include "platform/ui/MessageService.h"
#include "shading/CShadingData.h"
#include "shading/CheckShadingFile.h"
#include "shading/ShadingCsvFile.h"

namespace {

constexpr int kLastFileNumber = 9999;

// The number of a remembered name "SH<nnnn>.csv": up to four digits from its
// third character on, 0 when there are none.
int FileNumberOf(const std::string& fileName) {
    const std::string stem = fileName.substr(0, fileName.find('.'));
    int number = 0;
    if (stem.size() <= 2 || std::sscanf(stem.c_str() + 2, "%4d", &number) != 1) return 0;
    return number;
}

}  // namespace

BOOL CShadingData::ChooseShadingCsvFile(std::string& path, BOOL check, BOOL open) {
    std::string folder = shading_csv::RememberedCsvFolder(m_strCsvPath);
    int number = 0;
    if (!folder.empty()) {
        number = FileNumberOf(m_strCsvPath.substr(folder.size()));
        if (!open) ++number;  // a Get proposes the next file, a Put the last one
        if (number < 0 || number > kLastFileNumber) number = 0;
    } else {
        GetWorkFolder(folder, "ScanLog");
    }
    char name[16];
    std::snprintf(name, sizeof(name), "SH%04d.csv", number);

    FileDialogRequest request;
    request.save = !open;
    request.initialFolder = folder;
    request.fileName = name;
    request.filter = "Csv file (*.csv)|*.csv||";
    request.defaultExtension = "csv";
    request.overwritePrompt = true;
    std::string chosen;
    if (!GetMessageService().ChooseFile(request, chosen)) return 0;
    if (check && !CheckShadingFile(chosen)) return 0;

    path = chosen;
    m_strCsvPath = chosen;
    const std::string ini = ModuleDirText(TRUE) + "Dorvik.ini";
    WritePrivateProfileStringA("Setup", "ShadingDataPath", chosen.c_str(), ini.c_str());
    return 1;
}
