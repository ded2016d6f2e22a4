#pragma once
// Whole-file reads and atomic whole-file writes: the stored settings files
// (profiles, the registry store) are always replaced whole, through a
// temporary file and a rename, so a reader never sees half a file.
#include <cstddef>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

// Largest settings file read whole; a bigger file is treated as unreadable.
constexpr size_t kMaxSettingsFileBytes = 64u * 1024u * 1024u;

// What a whole-file read or replacement does with a symbolic link at the
// file's own name: follow it to the file it names, or refuse it, for a file
// in a folder that someone other than the program's user may change.
enum class LinkAtName { Follow, Refuse };

// Reads the whole file into `bytes`. False when it is missing, unreadable,
// not a regular file or larger than `limit`, or (with Refuse) a symbolic
// link; `bytes` is then empty.
bool ReadWholeFile(const std::string& path, std::string& bytes,
                   size_t limit = kMaxSettingsFileBytes, LinkAtName links = LinkAtName::Follow);

// Reads the first line of a regular file, line end excluded, and at most
// `limit` bytes of it: what the kernel's attribute files give, where a
// length or an end cannot be trusted. Nothing when the file is missing, no
// regular file (a pipe is never waited on) or its read fails.
std::optional<std::string> ReadFirstLine(const std::string& path, size_t limit);

// Replaces the file with `bytes`: writes a temporary file beside it, flushes
// it to disk and renames it over the file. A symbolic link is followed, so
// the file it names is replaced; with Refuse, a link at the name is refused
// (false, the link and its target unchanged), and one put there meanwhile is
// replaced itself, never its target. An existing file keeps its permissions;
// a new one gets the default ones. False (and the file unchanged) on any
// failure.
bool WriteFileAtomically(const std::string& path, std::string_view bytes,
                         LinkAtName links = LinkAtName::Follow);

// Opens a file to write as fopen's "wb" (or "ab" with `append`) does, except
// that a symbolic link at its name is refused (null, errno ELOOP) instead of
// followed: in a folder others could once reach, a planted link would have
// the program overwrite the file it names. New files get the default
// permissions. Null with errno on any failure.
std::FILE* OpenFileToWrite(const std::string& path, bool append = false);

// Opens a file to read as fopen's "rb" does, except that a symbolic link at
// its name is refused (null, errno ELOOP) instead of followed, and so is
// anything but a regular file (null, errno EINVAL; a pipe is never waited
// on): in a folder others can write to, a planted link would have the
// program read, and pass on, the file it names. Null with errno on any
// failure.
std::FILE* OpenFileToRead(const std::string& path);
