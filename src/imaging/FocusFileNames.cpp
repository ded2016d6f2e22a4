/*
 * Builds focus file paths as strings, going to the file system only to check a folder or obtain
 * the work folder. The numbering keeps no counter: each proposal parses the number out of the
 * remembered path, adds one and formats it anew. It therefore relies on the caller passing back
 * what RememberedFocusFile returned.
 */
#include "imaging/FocusFileNames.h"

#include <cstdio>

#include "foundation/WorkFolder.h"
#include "platform/FileSystem.h"

namespace {

// The folder part of a path: up to and including its last '/'.
std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string ScanLogFolder() {
    std::string folder;
    if (!GetWorkFolder(folder, "ScanLog")) return {};
    return folder + '/';
}

bool HasResolutionChoice(int modelCode) {
    // Code 44 falls between the two ranges, so its names carry no suffix.
    return (modelCode >= 40 && modelCode <= 43) || (modelCode >= 45 && modelCode <= 85);
}

// The number a remembered name was given: cut at its first '.', the digits
// after its first letter (at most four).
int NumberOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    name = name.substr(0, name.find('.'));
    int number = 0;
    // For "F0010_600" the scan skips the 'F' and takes 0010 as decimal 10. A sign is accepted too:
    // "F-001" gives -1, which the caller treats like no number.
    if (name.size() < 2 || std::sscanf(name.c_str() + 1, "%4d", &number) != 1) return -1;
    return number;
}

std::string NameFor(int number, int modelCode, BOOL focusMode, int resolution, bool grey) {
    char name[32];
    const char* suffix = "";
    if (HasResolutionChoice(modelCode)) suffix = resolution == 0 ? "_300" : grey ? "_600_GRAY" : "_600";
    std::snprintf(name, sizeof(name), "%c%04d%s.csv", focusMode ? 'F' : 'I', number, suffix);
    return name;
}

}  // namespace

FocusFileProposal ProposeFocusFile(const std::string& dataFile, int modelCode, BOOL focusMode, int resolution,
                                   int colorMode) {
    const std::string folder = FolderOf(dataFile);
    if (dataFile.empty() || folder.empty() || !FolderExists(folder))
        return {ScanLogFolder(), NameFor(0, modelCode, focusMode, resolution, colorMode != 0)};
    int number = NumberOf(dataFile);
    // 9998 still gives 9999; 9999 itself wraps to 0, keeping the field at four digits.
    number = number < 0 || number >= 9999 ? 0 : number + 1;
    return {folder, NameFor(number, modelCode, focusMode, resolution, false)};
}

std::string RememberedFocusFile(const std::string& chosenPath, const std::string& proposedName) {
    return FolderOf(chosenPath) + proposedName;
}

std::string FocusLogName(const std::string& dataFile, unsigned long tick) {
    const std::string folder = dataFile.empty() ? ScanLogFolder() : FolderOf(dataFile);
    char name[40];
    // Zero padding makes the names sort in tick order.
    std::snprintf(name, sizeof(name), "FCS%010lu.csv", tick);
    return folder + name;
}
