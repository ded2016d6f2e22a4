#include "foundation/Persistence.h"

#include <cstring>
#include <string>
#include <vector>

#include "foundation/ModuleDir.h"
#include "foundation/PathUtil.h"
#include "foundation/ShellUtil.h"
#include "platform/FileSystem.h"
#include "platform/PrivateProfile.h"
#include "platform/Registry.h"
#include "platform/StatusIndicator.h"

namespace {

const char kCounterKey[] = "Software\\Morvessan\\Scanner";
const std::string kIndicatorKey = std::string(kCounterKey) + "\\" + "Indicator";
const char kOptionUnitKey[] = "Software\\Morvessan\\TQ-QQ517\\Save";

const char* const kCounterNames[5] = {"SystemCounter", "FlatBedCounter", "AfterCleanRollerCounter",
                                      "AfterReplaceRollerCounter", "AfterReplaceRollerCounter2"};

// A value of exactly `size` bytes; a value of another size is taken as
// missing and leaves `data` as it was.
bool QueryExact(const RegKey& key, const char* name, void* data, DWORD size) {
    std::vector<BYTE> buffer(size);
    DWORD got = size;
    if (key.QueryValue(name, nullptr, buffer.data(), &got) != ERROR_SUCCESS || got != size) return false;
    std::memcpy(data, buffer.data(), size);
    return true;
}

// The folder that stands for "Morvessan\Document Scanner\Quillstaven" on the
// system drive.
std::string StandardErrLogFolder() {
    const std::string base = GetSystemDataFolder();
    if (base.empty()) return {};
    return base + "/Morvessan/Document Scanner/Quillstaven";
}

void CopyPath(char (&dest)[MAX_PATH], const char* text) {
    const size_t n = strnlen(text, MAX_PATH - 1);
    std::memcpy(dest, text, n);
    dest[n] = '\0';
}

}  // namespace

BOOL LoadCounterSettings(DWORD& systemCounter, DWORD& flatbedCounter, DWORD& afterCleanCount,
                         DWORD& afterReplaceCount, DWORD& paperFeedCount) {
    RegKey key;
    if (key.Open(HKEY_CURRENT_USER, kCounterKey, KEY_READ) != ERROR_SUCCESS) return FALSE;
    DWORD* outs[5] = {&systemCounter, &flatbedCounter, &afterCleanCount, &afterReplaceCount,
                      &paperFeedCount};
    bool all = true;
    for (int i = 0; i < 5; ++i) {  // each is asked whatever the one before gave
        DWORD v = 0;
        if (QueryExact(key, kCounterNames[i], &v, sizeof v)) *outs[i] = v;
        else all = false;
    }
    return all ? TRUE : FALSE;
}

BOOL SaveCounterSettings(DWORD systemCounter, DWORD flatbedCounter, DWORD afterCleanCount,
                         DWORD afterReplaceCount, DWORD paperFeedCount) {
    RegKey key;
    if (key.Create(HKEY_CURRENT_USER, kCounterKey, KEY_WRITE | KEY_READ) != ERROR_SUCCESS) return FALSE;
    const DWORD values[5] = {systemCounter, flatbedCounter, afterCleanCount, afterReplaceCount,
                             paperFeedCount};
    for (int i = 0; i < 5; ++i)
        if (key.SetDWORDValue(kCounterNames[i], values[i]) != ERROR_SUCCESS) return FALSE;
    return TRUE;
}

void ReadIndicatorSettings(IndicatorSettings& settings) {
    std::memset(&settings, 0, sizeof settings);

    // A folder whose path does not fit the record is refused as one that
    // cannot be made: cut to the field, it would name one of its parents,
    // which would then be made, granted and written to instead.
    const auto fits = [](const std::string& path) { return path.size() < sizeof settings.errLogFolder; };
    std::string folder = StandardErrLogFolder();
    const bool standard = !folder.empty() && fits(folder) && MakeDirectoryPath(folder.c_str());
    if (!standard) folder = ModuleDirText(FALSE);
    // Without a folder that fits, the record stays empty: no log is written.
    if (fits(folder)) CopyPath(settings.errLogFolder, folder.c_str());
    // The program's own folder is granted nothing, not even the folder
    // alone: write access to it lets anyone replace the program or plant
    // files beside it that it loads or reads. The logs then go where the
    // program's user may write.
    if (standard) GrantFullAccess(settings.errLogFolder, TRUE);

    RegKey key;
    if (key.Open(HKEY_CURRENT_USER, kIndicatorKey, KEY_READ) == ERROR_SUCCESS) {
        char value[MAX_PATH] = {};
        DWORD size = sizeof value;
        if (key.QueryStringValue("errLogFolder", value, &size) == ERROR_SUCCESS)
            CopyPath(settings.errLogFolder, value);  // taken as stored
    }

    char fromIni[MAX_PATH] = {};
    if (ReadErrLogFolderIni(fromIni)) CopyPath(settings.errLogFolder, fromIni);
}

BOOL ReadErrLogFolderIni(char path[MAX_PATH]) {
    // The whole folder: one cut to a buffer would name another folder's file.
    // Without a known program folder there is no such file.
    const std::string file = ProgramFolderFilePath("ErrLogFolder.ini");
    if (file.empty() || !PathExists(file)) return FALSE;
    GetPrivateProfileStringA("Setup", "errLogFolder", "", path, MAX_PATH, file.c_str());
    return path[0] != '\0' ? TRUE : FALSE;
}

void ClearOptionErrorCode() {
    RegKey key;
    if (key.Open(HKEY_CURRENT_USER, kOptionUnitKey, KEY_QUERY_VALUE | KEY_SET_VALUE) != ERROR_SUCCESS)
        return;
    DWORD code = 0;
    if (QueryExact(key, "ErrorCode", &code, sizeof code) && code != 0) key.SetDWORDValue("ErrorCode", 0);
}

void NotifyStatusIndicator() { GetStatusIndicator().ScannerChoiceChanged(); }
