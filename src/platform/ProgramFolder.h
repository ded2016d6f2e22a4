#pragma once
// Where the running program's file lies: its folder holds Dorvik.ini,
// Debug5283.ini, ErrLogFolder.ini and Lang/.
#include <string>

// The full path of the running program's file (from /proc/self/exe), or the
// empty text when the system cannot tell it.
std::string GetProgramFilePath();

// Tests run the program's code from a temporary program folder: with a
// non-empty folder, GetProgramFilePath gives a file of the program's name in
// that folder; the empty text restores the real one.
void SetProgramFolderForTesting(const std::string& folder);
// Tests make the program's file unknown, as when /proc/self/exe cannot be
// read: GetProgramFilePath then gives the empty text until it is set false.
void SetProgramFileUnknownForTesting(bool unknown);
