#pragma once
// The work folders into which images, CSV files, logs and reports are
// written: "ScanLog" and "ScanInfo" under the work-folder root (the user's
// documents folder), else under the user's temporary folder, else under the
// documents folder, else under the current folder. A base that every user
// may write to (such as /tmp) is never taken: another user could make the
// work folder there first, or fill it with links.
#include <string>

#include "platform/WinTypes.h"

// Makes sure the work folder of that name (null: "ScanInfo") exists and can
// be written, gives its path without a trailing '/' and grants its owner
// full access to it. A candidate that is a symbolic link or a folder of
// another user is passed over. 0, with `folder` unchanged, when no
// candidate can be used.
BOOL GetWorkFolder(std::string& folder, const char* name = nullptr);

// The root of the work folders: the user's documents folder, unless a test
// has set another one (the empty text restores it). Tests that need the
// root to fail set it to a path that cannot be a folder, such as a regular
// file, since a test run as root writes through any permission bits.
std::string WorkFolderRoot();
void SetWorkFolderRootForTesting(const std::string& root);
