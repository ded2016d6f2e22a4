#pragma once
// The grant of full access on a folder to every user of the machine, so that
// files one user's run leaves in a shared folder stay usable by the next.
#include <string>

// Adds read, write and (for folders) search permission for everyone to the
// path, keeping its other mode bits; a symbolic link, the path's own too, is
// never followed and never granted. With `subtree`, does the same to every
// file and folder below it, stopping
// after `kMaxGrantEntries` entries. No outside program runs and nothing
// waits. True when the path itself was granted (entries below that cannot be
// changed, such as another user's files, are passed over).
bool GrantEveryoneFullAccess(const std::string& path, bool subtree);

constexpr int kMaxGrantEntries = 100000;
