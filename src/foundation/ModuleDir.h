#pragma once
// The program's own folder, where Dorvik.ini, Debug5283.ini,
// ErrLogFolder.ini and Lang/ lie. Paths use '/': "with the trailing
// separator" gives "/opt/harrowfeld/", without it "/opt/harrowfeld".
#include <string>

#include "platform/WinTypes.h"

// Writes the program's folder into `dest` (with a trailing '/' when
// `withSlash` is non-zero) and returns `dest`. A folder longer than the
// buffer is cut to size - 1 bytes; the text is always terminated.
char* GetModuleDir(char* dest, int size, BOOL withSlash);

// As GetModuleDir, but gives null (and leaves `dest` untouched) when the
// program's path holds no separator or cannot be told.
char* GetExeDir(char* dest, int size, BOOL withSlash);

// The program's folder whole, however long, for building the path of a file
// that lies in it (a folder cut to a buffer would name another file). Empty
// when the program's path cannot be told.
std::string ModuleDirText(BOOL withSlash);

// The full path of the file of that name in the program's folder; the empty
// text when the folder cannot be told: the name alone would be a file of the
// current folder, which anyone may have filled when it is shared.
std::string ProgramFolderFilePath(const char* name);
