/*
 * Empties the caller's string before answering FALSE, so a reused one carries no earlier path.
 */
#include "platform/SystemFolders.h"

BOOL GetWindowsFolder(std::string& folder) {
    folder.clear();
    return FALSE;
}

BOOL GetSystemFolder(std::string& folder) {
    folder.clear();
    return FALSE;
}

BOOL GetProgramFilesFolderPath(std::string& folder) {
    folder.clear();
    return FALSE;
}
