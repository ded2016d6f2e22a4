#pragma once
// The runtime folder (sockets, locks) of a run that the session names none
// for: $XDG_RUNTIME_DIR unset, as under cron or a root shell. The program
// then names one itself, private to its user, before anything asks for it,
// so that no library picks one and warns about it on standard error, which
// a script reading the unattended report's errors would take for a fault.
#include <string>

class RuntimeFolder {
public:
    // Names the folder in $XDG_RUNTIME_DIR when the variable is unset:
    // "runtime-<user>" in the user's temporary folder, made with rights 0700
    // when missing. One that is there but is no folder of this user's with
    // just those rights is not used, and Problem() says why: the program's
    // own "harrowfeld-runtime-<user>" there takes its place, held to the
    // same rule, else a folder made for this run alone. With the variable
    // set, nothing is done.
    RuntimeFolder();
    ~RuntimeFolder();  // a folder made for this run alone is removed
    RuntimeFolder(const RuntimeFolder&) = delete;
    RuntimeFolder& operator=(const RuntimeFolder&) = delete;

    // Removes a folder made for this run alone now, for a process that ends
    // without running its destructors.
    void Release();

    // Why the usual folder was not used, for the user; empty when it was,
    // or when the session named one.
    const std::string& Problem() const { return m_problem; }

private:
    std::string m_problem;
    std::string m_madeForThisRun;
};
