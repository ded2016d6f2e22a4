#pragma once
// A mutex that other processes see by its name ("TavrSUtilityMultiCheckMutex",
// "TavrUtilityDeviceLockMutex"): an advisory lock on a file of that name in
// the user's private runtime folder (GetRuntimeFolder), with rights of
// exactly 0600 whatever the umask (set back to them where they differ) and
// never opened through a link. The lock belongs to the object and
// vanishes when it is destroyed or its process dies, so a crashed holder
// never blocks the next. Without a private runtime folder there is no mutex.
#include <string>

class NamedMutex {
public:
    enum class Result {
        Created,        // this object now holds the mutex
        AlreadyExists,  // another holder (another process, or another object) has it
        Failed,         // the lock file could not be opened (or there is no private runtime folder)
    };

    NamedMutex() = default;
    ~NamedMutex();
    NamedMutex(const NamedMutex&) = delete;
    NamedMutex& operator=(const NamedMutex&) = delete;

    // Takes the mutex of that name without waiting. A held mutex is released first.
    Result Create(const std::string& name);
    // Releases the mutex (nothing when none is held).
    void Close();
    bool IsHeld() const { return m_fd >= 0; }
    // The lock file the last Create used: the one held, or the one another
    // holder has; empty after Close, or without a private runtime folder.
    const std::string& LockFile() const { return m_lockFile; }
    // Why the last Create failed, for the user: why there is no private
    // runtime folder, or the system's reason the lock file could not be
    // made or locked. Empty when it did not fail.
    const std::string& Problem() const { return m_problem; }

    // Whether some holder has the mutex now, asked without taking it.
    static bool Exists(const std::string& name);
    // The lock file that stands for the mutex; empty without a private
    // runtime folder.
    static std::string LockFilePath(const std::string& name);

private:
    int m_fd = -1;
    std::string m_lockFile;
    std::string m_problem;
};
