#pragma once
// The folders of the PC that the related-files section of the report looks
// in: the Windows folder, the system folder and the program-files folder.
// This system has none of them: each answers FALSE and leaves the text
// empty, so that nothing is searched in a folder that does not exist (and
// never in the current folder in their place).
#include <string>

#include "platform/WinTypes.h"

BOOL GetWindowsFolder(std::string& folder);
BOOL GetSystemFolder(std::string& folder);
BOOL GetProgramFilesFolderPath(std::string& folder);
