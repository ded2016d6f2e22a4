#pragma once
// The process's umask at 077 for the object's life, given back as it was
// on every path: what is made meanwhile is the user's alone, whatever umask
// the user set, and never gets more rights than the mode asked. The umask
// is the process's: held only around the making of a file or folder.
#include <sys/stat.h>

class PrivateUmask {
public:
    PrivateUmask() : m_before(::umask(077)) {}
    ~PrivateUmask() { ::umask(m_before); }
    PrivateUmask(const PrivateUmask&) = delete;
    PrivateUmask& operator=(const PrivateUmask&) = delete;

private:
    mode_t m_before;
};
