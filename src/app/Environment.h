#pragma once
// Small questions about the running system and the program's own file that
// the main window and the About box ask: version texts, the operating
// system's display name and the two system tests that depend on it.
//
// Here, a file version exists for the program's own file only (its version
// string); every other file "does not exist" as far as versions go. The
// operating system is none of the names the display name knows.
#include <string>

#include "platform/WinTypes.h"

// The file's "FileVersion" text with every comma replaced by a full stop:
// 1 with it, 0 with the text " does not exist".
BOOL GetFileVersionString(const std::string& filePath, std::string& text);
// GetFileVersionString of the running program's file.
BOOL GetOwnVersionString(std::string& text);
// The program's fixed file version, four numbers "%d.%d.%d.%d"; empty when
// it has none.
std::string GetOwnFileVersion();
// The fixed file version of the network scanner setting tool, found through
// its install folder in the local machine's registry; empty when the tool is
// not installed or has no version.
std::string GetLanToolVersion();

// 1 with the name of a known system ("Microsoft Windows XP " ...), 0 with
// "Unknown OS " for any other, or without a text when the version cannot be
// read.
BOOL GetOsDisplayName(std::string& text);
// The display name holds "Vista": only then does the stay-awake request
// reach the system.
BOOL IsVistaSystem();
// The system offers the still-image service's connection query to ask a
// SCSI scanner's target id: 1 on every system this program runs on.
BOOL IsNtVersion5OrLater();

// The four numbers of a version string ("2.10.0.7", "1.0.0"; missing or
// unreadable numbers are 0) formatted "%d.%d.%d.%d".
std::string FormatFixedFileVersion(const std::string& version);
