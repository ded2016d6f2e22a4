#pragma once
// The runtime folder (sockets, locks) of a run: the session's, when it names
// one that is private to the user, else one the program names itself, as
// under cron or a root shell, where $XDG_RUNTIME_DIR is unset. Chosen before
// anything asks for it, so that no library picks one and warns about it on
// standard error, which a script reading the unattended report's errors
// would take for a fault, and so that no lock is ever made in a shared
// folder.
#include <optional>
#include <string>

class RuntimeFolder {
public:
    // An empty or relative $XDG_RUNTIME_DIR names no folder. One that names
    // a folder must be a folder of this user's (not a link) with rights of
    // exactly 0700, made so when missing, whatever the umask. Without such a
    // folder the variable names "runtime-<user>" in the user's temporary
    // folder, held to the same rule; one there that does not pass is not
    // used, and Problem() says why: the program's own
    // "harrowfeld-runtime-<user>" there takes its place, held to the same
    // rule. Where neither serves there is none: a folder made for this run
    // alone would hold locks no other start finds. A folder the variable
    // names that passes is left as it is.
    RuntimeFolder();
    // The variable is given back as it was before.
    ~RuntimeFolder();
    RuntimeFolder(const RuntimeFolder&) = delete;
    RuntimeFolder& operator=(const RuntimeFolder&) = delete;

    // Whether the run has a private runtime folder; when not, Problem()
    // names each folder in the way, why, and what lets the program run.
    bool Found() const { return m_found; }
    // Why the usual folder was not used, for the user; empty when it was,
    // or when the session named one that serves.
    const std::string& Problem() const { return m_problem; }

private:
    // Use() names the folder in the variable; what it held before, if
    // anything, comes back with the object's end.
    void Use(const std::string& folder);

    bool m_named = false;
    std::optional<std::string> m_before;
    bool m_found = false;
    std::string m_problem;
};
