#pragma once
// Where the CIS focus dialog's sensor-line files go and what they are
// called: the name and folder the Save button proposes, the file the dialog
// remembers after a confirmed save, and the names of the timed saves. The
// dialog shows the picker itself; these only compute. Folders end with '/'.
#include <string>

#include "platform/WinTypes.h"

struct FocusFileProposal {
    std::string folder;  // with its trailing '/'; empty when no work folder can be made
    std::string name;    // e.g. "F0010_600.csv"
};

// The proposal for Save. With no remembered data file, or one whose folder
// does not exist: the "ScanLog" work folder and number 0, with "_300",
// "_600" or (grey at 600 dpi) "_600_GRAY" for the models with a resolution
// choice. Otherwise the remembered file's folder and the number after its
// first letter plus one ("_300" or "_600" only); past 9999, or without a
// number, 0. "F" in focus-data mode, "I" in image-output mode.
FocusFileProposal ProposeFocusFile(const std::string& dataFile, int modelCode, BOOL focusMode, int resolution,
                                   int colorMode);

// The data file to remember after the user saved to `chosenPath`: the
// chosen folder with the proposed name, so that the numbering goes on from
// the proposals whatever name was typed.
std::string RememberedFocusFile(const std::string& chosenPath, const std::string& proposedName);

// The path of a timed save: "FCS" and the tick count in ten digits, in the
// remembered data file's folder, or in the "ScanLog" work folder when there
// is no data file.
std::string FocusLogName(const std::string& dataFile, unsigned long tick);
