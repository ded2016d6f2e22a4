#pragma once
// Sets the user's language for one test scope through the locale variables.
#include <cstdlib>
#include <optional>
#include <string>

class ScopedLocale {
public:
    explicit ScopedLocale(const std::string& locale) {
        if (const char* old = std::getenv("LC_ALL")) m_old = old;
        setenv("LC_ALL", locale.c_str(), 1);
    }
    ~ScopedLocale() {
        if (m_old) setenv("LC_ALL", m_old->c_str(), 1);
        else unsetenv("LC_ALL");
    }
    ScopedLocale(const ScopedLocale&) = delete;
    ScopedLocale& operator=(const ScopedLocale&) = delete;

private:
    std::optional<std::string> m_old;
};
