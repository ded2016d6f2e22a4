#pragma once
// The few file-system questions and actions the foundation needs, kept here
// so that nothing outside the platform layer calls the system directly.
#include <string>

bool PathExists(const std::string& path);          // a file or folder of that path exists
bool FolderExists(const std::string& path);        // ... and it is a folder
// The path itself is a folder (no symbolic link to one), it belongs to this
// process's user and this process may create files in it.
bool IsOwnWritableFolder(const std::string& path);
// The path itself is a symbolic link (to anything, or to nothing).
bool IsSymbolicLink(const std::string& path);
// Why the path is no folder private to this process's user: it must itself
// be a folder (no symbolic link to one, trailing '/' or not), belong to the
// user and have rights of exactly 0700 (no sticky, setgid or setuid bit).
// Empty when it is one.
std::string WhyNotPrivateFolder(const std::string& path);
// The folder the path names (a link followed) lets every user create and
// remove entries in it, as /tmp does.
bool IsWritableByOthers(const std::string& path);
// Creates one folder (its parent must exist); true when a folder is there
// afterwards. An entry already in the way (a symbolic link too) is left as it is.
// A folder made gets exactly kOwnFolderMode whatever the umask: the program
// makes folders for its user's scans, CSV dumps, logs, reports and error
// logs, which no other user of the machine needs, nor may change.
bool CreateFolder(const std::string& path);
constexpr unsigned kOwnFolderMode = 0700;
// Makes one folder with exactly kOwnFolderMode whatever the umask; 0 when
// made, else the mkdir's errno (EEXIST: an entry is in the way).
int MakeOwnFolder(const std::string& path);
// The name of the folder in `parent` whose name is `name` without regard to
// ASCII case (of several, the first in name order, so that the choice does
// not depend on the listing's order); empty when there is none.
std::string FindFolderIgnoringCase(const std::string& parent, const std::string& name);
// The process's current folder, or the empty text.
std::string GetCurrentFolder();

// The user's temporary folder: $TMPDIR when it is an absolute path to a
// folder (no link) of the user's own, or to a sticky one of the system's as
// /tmp is; else /tmp.
std::string GetUserTempFolder();
// The user's documents folder: $XDG_DOCUMENTS_DIR when absolute, else
// $HOME/Documents; created when missing. Empty when there is no home.
std::string GetUserDocumentsFolder();
// The folder that stands in for the system drive's own folders:
// $XDG_DATA_HOME when absolute, else $HOME/.local/share. Empty without home.
std::string GetSystemDataFolder();
// The runtime folder for locks: $XDG_RUNTIME_DIR when it is an absolute path
// to a folder private to this user (WhyNotPrivateFolder), else the empty
// text: never a shared folder, where another user could plant a link. With
// `why`, the reason there is none, for the user (emptied when there is one).
std::string GetRuntimeFolder(std::string* why = nullptr);
