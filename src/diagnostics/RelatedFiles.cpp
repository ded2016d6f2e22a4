// The report's "Related files" section: the scanning software around the
// scanner, file by file with its version. One table holds every file looked
// for, in the section's order; the walk below only follows it.
#include "diagnostics/RelatedFiles.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>
#include <vector>

#include "device/model/CScannerInfo.h"
#include "diagnostics/ScannerInfoReport.h"
#include "platform/ProgramFolder.h"
#include "platform/SystemFolders.h"

namespace fs = std::filesystem;

namespace {

constexpr char kMissing[] = " does not exist";

// Which brand kinds of the main window's scanner look for a file.
enum class Brands {
    Own,           // 0 and 1: the maker's own products
    Oem6,          // the OEM brand of kind 6
    Oem4,          // the OEM brand of kind 4
    NotKind3,      // every brand kind but 3
    NotKind3Or6,   // every brand kind but 3 and 6
    Every,
};

// Where a file's folder comes from.
enum class Lookup {
    WindowsFolder,
    SystemFolder,
    ProgramFiles,     // the program-files folder, asked again for each file
    CaptureApp,       // registry application keys: their install folder
    CaptureEdition,
    CaptureStudio,
    Maintenance,
    OemMaintenance,
    OcrModule,        // uninstall keys: the install location
    OcrEngine,
    ProgramFile,      // this program's own file
};

enum class Find {
    Always,     // an entry also for a missing file
    IfPresent,  // an entry only for a file that is there
    Pattern,    // an entry for every matching file, none when none matches
};

struct RelatedFile {
    Brands brands;
    Lookup lookup;
    const char* subFolder;  // below the looked-up folder; "" for none
    const char* name;       // file name or wildcard pattern
    Find find;
    // When the registry names no install folder: a ready-made entry saying
    // the file does not exist (else nothing).
    bool fixedAbsence;
};

constexpr RelatedFile kRelatedFiles[] = {
    // The data source manager and the maker's TWAIN data sources.
    {Brands::Own, Lookup::WindowsFolder, "", "Twain_32.dll", Find::Always, false},
    {Brands::Own, Lookup::WindowsFolder, "", "Twain.dll", Find::Always, false},
    {Brands::Own, Lookup::SystemFolder, "", "TWAINDSM.dll", Find::IfPresent, false},
    {Brands::Own, Lookup::WindowsFolder, "syswow64", "TWAINDSM.dll", Find::IfPresent, false},
    {Brands::Own, Lookup::SystemFolder, "", "MvImageFilter.dll", Find::IfPresent, false},
    {Brands::Own, Lookup::SystemFolder, "", "MvImageFilterEx.dll", Find::IfPresent, false},
    {Brands::Own, Lookup::SystemFolder, "", "MvScanComUi.dll", Find::Always, false},
    {Brands::Own, Lookup::WindowsFolder, "Twain_32/Morvessan", "*.ds", Find::Pattern, false},
    {Brands::Own, Lookup::WindowsFolder, "Twain_64/Morvessan", "*.ds", Find::Pattern, false},
    {Brands::Own, Lookup::WindowsFolder, "Twain_32/Morvessan", "MvDs*.dll", Find::Pattern, false},
    {Brands::Own, Lookup::WindowsFolder, "Twain_32/Morvessan", "MvDs*.exe", Find::Pattern, false},
    {Brands::Own, Lookup::WindowsFolder, "Twain_64/Morvessan", "MvDsSupport*.dll", Find::Pattern, false},
    {Brands::Own, Lookup::WindowsFolder, "MvScanDriver", "*.mvp", Find::Pattern, false},

    // The OEM brand of kind 6: the data source manager, its data sources and
    // its button-setting tool.
    {Brands::Oem6, Lookup::WindowsFolder, "", "Twain_32.dll", Find::Always, false},
    {Brands::Oem6, Lookup::WindowsFolder, "", "Twain.dll", Find::Always, false},
    {Brands::Oem6, Lookup::SystemFolder, "", "TWAINDSM.dll", Find::IfPresent, false},
    {Brands::Oem6, Lookup::WindowsFolder, "syswow64", "TWAINDSM.dll", Find::IfPresent, false},
    {Brands::Oem6, Lookup::WindowsFolder, "Twain_32/Varnholt", "*.ds", Find::Pattern, false},
    {Brands::Oem6, Lookup::WindowsFolder, "Twain_64/Varnholt", "*.ds", Find::Pattern, false},
    {Brands::Oem6, Lookup::ProgramFiles, "Varnholt/Button Setting", "VhButtonSetting.exe", Find::Always, false},

    // The maker's applications and components.
    {Brands::Own, Lookup::CaptureApp, "", "MvCapture.exe", Find::Always, true},
    {Brands::Own, Lookup::CaptureApp, "", "MvCaptureScan.dll", Find::Always, true},
    {Brands::Own, Lookup::CaptureEdition, "", "MvCaptureEdition.exe", Find::Always, true},
    {Brands::Own, Lookup::CaptureStudio, "", "MvStudio.exe", Find::Always, true},
    {Brands::Own, Lookup::CaptureStudio, "", "MvStudioSimple.exe", Find::Always, false},
    {Brands::Own, Lookup::CaptureStudio, "", "MvStudioSimpleStart.exe", Find::Always, false},
    {Brands::Own, Lookup::CaptureStudio, "FTP", "MvStudioFtp.exe", Find::Always, false},
    {Brands::Own, Lookup::CaptureStudio, "Connectors", "MvCloud*.dll", Find::Pattern, false},
    {Brands::Own, Lookup::OcrModule, "", "MvOcrModule.dll", Find::Always, true},
    {Brands::Own, Lookup::OcrModule, "", "MvOcrModuleText.dll", Find::Always, true},
    {Brands::Own, Lookup::OcrModule, "", "MvOcrModuleRun.exe", Find::Always, false},
    {Brands::Own, Lookup::OcrEngine, "", "OcrEngine.dll", Find::Always, true},
    {Brands::Own, Lookup::OcrEngine, "", "MvOcrManager.dll", Find::Always, false},
    {Brands::Own, Lookup::OcrEngine, "", "MvOcrRun.exe", Find::Always, false},
    {Brands::Own, Lookup::ProgramFiles, "Morvessan/Button Setting", "MvButtonSetting.exe", Find::Always, false},
    {Brands::Own, Lookup::ProgramFiles, "Morvessan/Scanner Driver", "MvScannerSelect.exe", Find::Always, false},
    {Brands::Own, Lookup::ProgramFiles, "Morvessan/Scanner Driver", "MvNetScanService.exe", Find::Always, false},
    {Brands::Own, Lookup::ProgramFiles, "Morvessan/Utilities", "QuillstavenNetSetting.exe", Find::Always, false},

    // The system's still-image and SCSI drivers.
    {Brands::NotKind3, Lookup::WindowsFolder, "system32/drivers", "usbscan.sys", Find::Always, false},
    {Brands::NotKind3Or6, Lookup::WindowsFolder, "system32/drivers", "scsiscan.sys", Find::Always, false},
    {Brands::NotKind3Or6, Lookup::WindowsFolder, "system32/drivers", "scsimap.sys", Find::Always, false},

    // The maker's drivers.
    {Brands::Own, Lookup::SystemFolder, "", "MvUsb32.dll", Find::Always, false},
    {Brands::Own, Lookup::SystemFolder, "", "MvScsi32.dll", Find::Always, false},
    {Brands::Own, Lookup::SystemFolder, "", "MvUsb64.dll", Find::Always, false},
    {Brands::Own, Lookup::SystemFolder, "", "MvScanPanel.cpl", Find::Always, false},
    {Brands::Own, Lookup::SystemFolder, "", "MvScsi64.dll", Find::Always, false},
    {Brands::Own, Lookup::SystemFolder, "", "MvWia32_*.dll", Find::Pattern, false},
    {Brands::Own, Lookup::SystemFolder, "", "MvWia64_*.dll", Find::Pattern, false},
    {Brands::Own, Lookup::SystemFolder, "", "MvWia2x32_*.dll", Find::Pattern, false},
    {Brands::Own, Lookup::SystemFolder, "", "MvWia2x64_*.dll", Find::Pattern, false},
    {Brands::Own, Lookup::SystemFolder, "", "MvFlatbed32.dll", Find::Always, false},
    {Brands::Own, Lookup::SystemFolder, "", "MvFlatbed64.dll", Find::Always, false},
    {Brands::Own, Lookup::SystemFolder, "", "MvScanLow.dll", Find::Always, false},

    // This program.
    {Brands::Every, Lookup::ProgramFile, "", "", Find::Always, false},

    // The maker's maintenance component.
    {Brands::Own, Lookup::Maintenance, "", "MvMaintenance.exe", Find::Always, true},
    {Brands::Own, Lookup::SystemFolder, "", "MvMaintenanceCtl.dll", Find::Always, false},

    // The OEM brand of kind 4: the data source manager, its data sources and
    // its edition of the maintenance component.
    {Brands::Oem4, Lookup::WindowsFolder, "", "Twain_32.dll", Find::Always, false},
    {Brands::Oem4, Lookup::WindowsFolder, "", "Twain.dll", Find::Always, false},
    {Brands::Oem4, Lookup::WindowsFolder, "Twain_32/Kelbrin", "*.ds", Find::Pattern, false},
    {Brands::Oem4, Lookup::OemMaintenance, "", "KbMaintenance.exe", Find::Always, true},
    {Brands::Oem4, Lookup::SystemFolder, "", "KbMaintenanceCtl.dll", Find::Always, false},
};

// Registry application keys below HKEY_LOCAL_MACHINE: the first that opens
// is used.
const std::vector<std::string>& ApplicationKeys(Lookup lookup) {
    static const std::vector<std::string> kCapture = {"SOFTWARE\\Morvessan\\Capture"};
    static const std::vector<std::string> kEdition = {"SOFTWARE\\Morvessan\\Capture Edition"};
    static const std::vector<std::string> kStudio = {"SOFTWARE\\Morvessan\\Capture Studio"};
    static const std::vector<std::string> kMaintenance = {
        "SOFTWARE\\Morvessan\\Scanner Maintenance\\1.00.000", "SOFTWARE\\Morvessan\\Scanner Maintenance\\3.00.000",
        "SOFTWARE\\Morvessan\\Scanner Maintenance\\3.10.000", "SOFTWARE\\Morvessan\\Scanner Maintenance\\3.40.000"};
    static const std::vector<std::string> kOemMaintenance = {"SOFTWARE\\Kelbrin\\Scanner Maintenance"};
    static const std::vector<std::string> kNone;
    switch (lookup) {
    case Lookup::CaptureApp: return kCapture;
    case Lookup::CaptureEdition: return kEdition;
    case Lookup::CaptureStudio: return kStudio;
    case Lookup::Maintenance: return kMaintenance;
    case Lookup::OemMaintenance: return kOemMaintenance;
    default: return kNone;
    }
}

constexpr char kUninstallKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
// The OCR module's product codes, in the order they are tried.
constexpr const char* kOcrModuleProducts[] = {"{4D760001-0C12-4A0E-9B01-000000000101}",
                                              "{4D760001-0C12-4A0E-9B01-000000000102}",
                                              "{4D760001-0C12-4A0E-9B01-000000000103}"};
constexpr char kOcrEngineProduct[] = "{4D760002-0C12-4A0E-9B01-000000000201}";

// The install-folder values: InstallDir of an application key (256 bytes),
// InstallLocation of an uninstall key (260).
constexpr DWORD kInstallDirBytes = 256;
constexpr DWORD kInstallLocationBytes = MAX_PATH;

bool Applies(Brands brands, int kind) {
    switch (brands) {
    case Brands::Own: return kind == 0 || kind == 1;
    case Brands::Oem6: return kind == 6;
    case Brands::Oem4: return kind == 4;
    case Brands::NotKind3: return kind != 3;
    case Brands::NotKind3Or6: return kind != 3 && kind != 6;
    case Brands::Every: return true;
    }
    return false;
}

// The folders every Windows PC has: where this PC lacks one, the files
// looked for in it are simply not there.
bool IsPcFolder(Lookup lookup) {
    return lookup == Lookup::WindowsFolder || lookup == Lookup::SystemFolder || lookup == Lookup::ProgramFile;
}

std::string JoinPath(const std::string& folder, const std::string& subFolder, const std::string& name) {
    std::string path;
    if (!folder.empty()) path = folder + "/";
    if (!subFolder.empty()) path += subFolder + "/";
    return path + name;
}

// A file name as one line of the report: control characters (a name the
// folder listing gave may hold a line break) become blanks.
std::string LineText(const std::string& text) {
    std::string line;
    for (char c : text) line += (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) ? ' ' : c;
    return line;
}

int WriteEntry(ReportFile& file, const std::string& name, const std::string& version) {
    return file.Printf("Name, %s\nVersion, %s\n\n", LineText(name).c_str(), version.c_str()) ? 1 : 0;
}

char Lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

// Wildcard match as the file search does it: '*' any run, '?' one
// character, letters in either case.
bool MatchesPattern(const std::string& name, const std::string& pattern) {
    size_t n = 0, p = 0;
    size_t starP = std::string::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || Lower(pattern[p]) == Lower(name[n]))) {
            ++n;
            ++p;
        } else if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starN = n;
        } else if (starP != std::string::npos) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

}  // namespace

MachineValue ReadMachineValue(const std::string& subKey, REGSAM access, const char* name, DWORD maxBytes) {
    MachineValue answer;
    RegKey key;
    if (key.Open(HKEY_LOCAL_MACHINE, subKey, access) != ERROR_SUCCESS) return answer;
    answer.keyOpened = true;
    std::vector<char> buffer(maxBytes, '\0');
    DWORD size = maxBytes;
    if (key.QueryStringValue(name, buffer.data(), &size) == ERROR_SUCCESS) answer.text = std::string(buffer.data());
    return answer;
}

int ScannerInfoReport::WriteFileVersionEntry(ReportFile& file, const std::string& folder, const std::string& subFolder,
                                             const std::string& fileName, BOOL onlyIfPresent) {
    const std::string path = JoinPath(folder, subFolder, fileName);
    if (onlyIfPresent) {
        std::error_code ec;
        if (!fs::exists(fs::status(path, ec))) return 1;
    }
    std::string version;
    GetFileVersionString(path, version);
    return WriteEntry(file, fileName, version);
}

int ScannerInfoReport::WriteMatchingFileVersions(ReportFile& file, const std::string& folder,
                                                 const std::string& pattern) {
    // The file search lists a folder's files by name.
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(folder.empty() ? fs::path(".") : fs::path(folder), ec), end; !ec && it != end;
         it.increment(ec)) {
        std::error_code typeEc;
        if (it->is_directory(typeEc)) continue;
        const std::string name = it->path().filename().string();
        if (MatchesPattern(name, pattern)) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    int answer = 1;
    for (const std::string& name : names) {
        answer = WriteFileVersionEntry(file, folder, "", name, FALSE);
        if (!answer) break;
    }
    return answer;
}

int ScannerInfoReport::WriteMatchingFileVersionsIn(ReportFile& file, const std::string& folder,
                                                   const std::string& subFolder, const std::string& pattern) {
    return WriteMatchingFileVersions(file, subFolder.empty() ? folder : JoinPath(folder, "", subFolder), pattern);
}

int ScannerInfoReport::GetProgramFilesFolder(std::string& folder) {
    const BOOL known = m_fileSources.programFilesFolder ? m_fileSources.programFilesFolder(folder)
                                                         : GetProgramFilesFolderPath(folder);
    return known && !folder.empty() ? 1 : 0;
}

namespace {

// The install location of an uninstall key. An empty text names no folder.
int InstallLocation(const MachineValueReader& read, const char* productCode, std::string& folder, bool& opened) {
    const MachineValue value = read(std::string(kUninstallKey) + productCode, KEY_QUERY_VALUE, "InstallLocation",
                                    kInstallLocationBytes);
    opened = value.keyOpened;
    if (!value.text || value.text->empty()) return 0;
    folder = *value.text;
    return 1;
}

MachineValueReader ReaderOf(const RelatedFileSources& sources) {
    return sources.machineValue ? sources.machineValue : MachineValueReader(ReadMachineValue);
}

}  // namespace

int ScannerInfoReport::GetOcrModuleFolder(std::string& folder) {
    const MachineValueReader read = ReaderOf(m_fileSources);
    for (const char* product : kOcrModuleProducts) {
        bool opened = false;
        const int found = InstallLocation(read, product, folder, opened);
        // The first key that opens decides, with or without its value.
        if (opened) return found;
    }
    return 0;
}

int ScannerInfoReport::GetOcrEngineFolder(std::string& folder) {
    bool opened = false;
    return InstallLocation(ReaderOf(m_fileSources), kOcrEngineProduct, folder, opened);
}

BOOL ScannerInfoReport::WriteRelatedFilesSection(ReportFile& file) {
    if (!file.Write("<< Related files >>\n")) return FALSE;
    // Without a scanner object the main window opens the maker's own kind.
    const int kind = m_pScanner ? m_pScanner->brandKind : 0;
    const MachineValueReader read = ReaderOf(m_fileSources);

    // The folder of one lookup: false when the PC, or its registry, has none.
    const auto resolve = [&](Lookup lookup, std::string& folder) -> bool {
        folder.clear();
        switch (lookup) {
        case Lookup::WindowsFolder:
            return (m_fileSources.windowsFolder ? m_fileSources.windowsFolder(folder) : GetWindowsFolder(folder)) &&
                   !folder.empty();
        case Lookup::SystemFolder:
            return (m_fileSources.systemFolder ? m_fileSources.systemFolder(folder) : GetSystemFolder(folder)) &&
                   !folder.empty();
        case Lookup::ProgramFiles: return GetProgramFilesFolder(folder) != 0;
        case Lookup::OcrModule: return GetOcrModuleFolder(folder) != 0;
        case Lookup::OcrEngine: return GetOcrEngineFolder(folder) != 0;
        case Lookup::ProgramFile: folder = GetProgramFilePath(); return !folder.empty();
        default:
            for (const std::string& key : ApplicationKeys(lookup)) {
                const MachineValue value = read(key, KEY_READ, "InstallDir", kInstallDirBytes);
                if (!value.keyOpened) continue;
                if (!value.text || value.text->empty()) return false;
                folder = *value.text;
                return true;
            }
            return false;
        }
    };

    for (const RelatedFile& entry : kRelatedFiles) {
        if (!Applies(entry.brands, kind)) continue;
        std::string folder;
        std::string name = entry.name;
        const bool known = resolve(entry.lookup, folder);
        if (known && entry.lookup == Lookup::ProgramFile) {
            // The program's full path, split at its last separator.
            const size_t slash = folder.rfind('/');
            name = slash == std::string::npos ? folder : folder.substr(slash + 1);
            folder = slash == std::string::npos ? std::string() : folder.substr(0, slash == 0 ? 1 : slash);
        }

        int answer = 1;
        if (!known) {
            // A file whose application is not installed.
            if (entry.fixedAbsence)
                answer = WriteEntry(file, name, "does not exist");
            else if (entry.find == Find::Always && IsPcFolder(entry.lookup) && !name.empty())
                answer = WriteEntry(file, name, kMissing);
        } else if (entry.find == Find::Pattern) {
            answer = WriteMatchingFileVersionsIn(file, folder, entry.subFolder, name);
        } else {
            answer = WriteFileVersionEntry(file, folder, entry.subFolder, name, entry.find == Find::IfPresent);
        }
        if (!answer) return FALSE;
    }
    return TRUE;
}
