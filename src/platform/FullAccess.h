#pragma once
// The full-access grant on a folder the program writes into. Folders are per
// user here: the folder's owner gets full access, and nothing is ever made
// readable or writable for others (a work folder open to everyone would let
// any user replace another's reports or plant links in it).
#include <string>

// Adds read, write and (for folders) search permission for the owner to the
// path, keeping its other mode bits; a symbolic link, the path's own too, is
// never followed and never granted. With `subtree`, does the same to every
// file and folder below it, stopping after `kMaxGrantEntries` entries. No
// outside program runs and nothing waits. True when the path itself was
// granted (entries below that cannot be changed, such as another user's
// files, are passed over).
bool GrantOwnerFullAccess(const std::string& path, bool subtree);

constexpr int kMaxGrantEntries = 100000;
