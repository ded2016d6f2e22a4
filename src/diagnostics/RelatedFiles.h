#pragma once
// Where the report's related-files section looks for the software around the
// scanner: the PC's Windows, system and program-files folders, and the
// install folders that the local-machine registry names. The real sources
// are the platform's (none of those folders exists here, the registry keys
// report absence); tests give a temporary tree and registry of their own.
#include <functional>
#include <optional>
#include <string>

#include "platform/Registry.h"
#include "platform/WinTypes.h"

// One text value of a local-machine key: whether the key opened, and the
// value's text when the key has it and it fits in `maxBytes` (terminator
// included). A value too long for it counts as missing: a cut folder would
// name another folder.
struct MachineValue {
    bool keyOpened = false;
    std::optional<std::string> text;
};
using MachineValueReader =
    std::function<MachineValue(const std::string& subKey, REGSAM access, const char* name, DWORD maxBytes)>;

// The registry's own answer.
MachineValue ReadMachineValue(const std::string& subKey, REGSAM access, const char* name, DWORD maxBytes);

struct RelatedFileSources {
    // Each gives TRUE with the folder, or FALSE when the PC has none.
    std::function<BOOL(std::string&)> windowsFolder;       // empty: GetWindowsFolder
    std::function<BOOL(std::string&)> systemFolder;        // empty: GetSystemFolder
    std::function<BOOL(std::string&)> programFilesFolder;  // empty: GetProgramFilesFolderPath
    MachineValueReader machineValue;                       // empty: ReadMachineValue
};
