#pragma once
// The registry stand-in: keys and values under the same hive, key and value
// names as on Windows (e.g. HKEY_CURRENT_USER "Software\Morvessan\Scanner"
// "SystemCounter"), compared without regard to ASCII case.
//
// Current-user keys live in one text file, $XDG_CONFIG_HOME/Morvessan/
// Registry.reg (else ~/.config/Morvessan/), readable by people. Every change
// reads the file, changes it and replaces it atomically under an exclusive
// lock, so two processes writing at once lose neither write; a reader always
// sees a whole file. Local-machine keys are read only, and exist only where
// the system offers a source for them (the processor description).
//
// A RegKey holds no copy of the values. The process keeps one parsed copy of
// the store for all queries: it is read again only when the file has changed
// since (another process replaced it), and a change of this process leaves
// the state it wrote behind.
#include <cstdint>
#include <string>

#include "platform/WinTypes.h"

enum class RegistryHive { CurrentUser, LocalMachine };
inline constexpr RegistryHive HKEY_CURRENT_USER = RegistryHive::CurrentUser;
inline constexpr RegistryHive HKEY_LOCAL_MACHINE = RegistryHive::LocalMachine;

using REGSAM = DWORD;
constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
constexpr REGSAM KEY_SET_VALUE = 0x0002;
constexpr REGSAM KEY_READ = 0x20019;
constexpr REGSAM KEY_WRITE = 0x20006;
constexpr REGSAM KEY_ALL_ACCESS = 0xF003F;

constexpr DWORD REG_NONE = 0;
constexpr DWORD REG_SZ = 1;
constexpr DWORD REG_BINARY = 3;
constexpr DWORD REG_DWORD = 4;

constexpr LONG ERROR_SUCCESS = 0;
constexpr LONG ERROR_FILE_NOT_FOUND = 2;
constexpr LONG ERROR_ACCESS_DENIED = 5;
constexpr LONG ERROR_INVALID_HANDLE = 6;
constexpr LONG ERROR_WRITE_FAULT = 29;
constexpr LONG ERROR_LOCK_VIOLATION = 33;
constexpr LONG ERROR_INVALID_PARAMETER = 87;
constexpr LONG ERROR_MORE_DATA = 234;

// How long a change waits for another process's change to finish.
constexpr int kRegistryLockTimeoutMs = 5000;

class RegKey {
public:
    RegKey() = default;
    ~RegKey() { Close(); }
    RegKey(const RegKey&) = delete;
    RegKey& operator=(const RegKey&) = delete;

    // Opens an existing key: ERROR_SUCCESS, or ERROR_FILE_NOT_FOUND.
    LONG Open(RegistryHive hive, const std::string& subKey, REGSAM access = KEY_READ);
    // Opens the key, creating it (and the keys above it) when missing.
    // Local-machine keys cannot be created: ERROR_ACCESS_DENIED.
    LONG Create(RegistryHive hive, const std::string& subKey, REGSAM access = KEY_READ | KEY_WRITE);
    void Close();
    bool IsOpen() const { return m_open; }

    // RegQueryValueEx: with null data, the size of the value in *size; else
    // the value's bytes when *size is large enough (ERROR_MORE_DATA and the
    // needed size otherwise). The stored type is given, not checked.
    LONG QueryValue(LPCSTR name, DWORD* type, void* data, DWORD* size) const;
    // RegSetValueEx: stores the bytes under the name with the type given.
    LONG SetValue(LPCSTR name, DWORD type, const void* data, DWORD size);

    // A value of exactly four bytes.
    LONG QueryDWORDValue(LPCSTR name, DWORD& value) const;
    LONG SetDWORDValue(LPCSTR name, DWORD value);
    // A text value: at most *size bytes, terminator included (the buffer is
    // always terminated); ERROR_MORE_DATA when it does not fit.
    LONG QueryStringValue(LPCSTR name, LPSTR buffer, DWORD* size) const;
    LONG SetStringValue(LPCSTR name, LPCSTR text);

    // The file of the current user's store.
    static std::string StoreFilePath();

private:
    bool m_open = false;
    RegistryHive m_hive = RegistryHive::CurrentUser;
    std::string m_path;  // the key's path below the hive, normalised
    REGSAM m_access = 0;
};

// How many times this process has parsed the store file (for tests).
std::uint64_t RegistryStoreParsesForTesting();
