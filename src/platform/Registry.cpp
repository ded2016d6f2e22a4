#include "platform/Registry.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/FileIo.h"
#include "platform/ProfileFile.h"
#include "platform/UniqueFd.h"

namespace {

constexpr std::string_view kCurrentUser = "HKEY_CURRENT_USER";

struct Value {
    std::string name;
    DWORD type = REG_NONE;
    std::string data;
};

struct Key {
    std::string path;  // below the hive
    std::vector<Value> values;
};

// ---------------------------------------------------------------- store file

std::string StoreFolder() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    std::string base;
    if (config && config[0] == '/') {
        base = config;
    } else {
        const char* home = std::getenv("HOME");
        if (!home || home[0] != '/') return {};
        base = std::string(home) + "/.config";
    }
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    return base + "/Morvessan";
}

bool HasLineBreak(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

std::string NormaliseKey(std::string_view path) {
    if (HasLineBreak(path)) return {};  // could not be stored: no such key
    std::string out;
    for (char c : path) {
        if (c == '\\' && (out.empty() || out.back() == '\\')) continue;
        out += c;
    }
    while (!out.empty() && out.back() == '\\') out.pop_back();
    return out;
}

bool IsPrintableText(const std::string& data) {
    if (data.empty() || data.back() != '\0') return false;
    for (size_t i = 0; i + 1 < data.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(data[i]);
        if (c < 0x20 || c == 0x7F) return false;
    }
    return true;
}

std::string Quote(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

std::string Serialise(const std::vector<Key>& keys) {
    std::string out = "; Registry values of the Morvessan programs for this user.\n";
    char hex[16];
    for (const Key& key : keys) {
        out.append("\n[").append(kCurrentUser).append("\\").append(key.path).append("]\n");
        for (const Value& value : key.values) {
            out += Quote(value.name) + "=";
            if (value.type == REG_DWORD && value.data.size() == 4) {
                DWORD v;
                std::memcpy(&v, value.data.data(), 4);
                std::snprintf(hex, sizeof hex, "dword:%08x", v);
                out += hex;
            } else if (value.type == REG_SZ && IsPrintableText(value.data)) {
                out += Quote(std::string_view(value.data).substr(0, value.data.size() - 1));
            } else {
                if (value.type == REG_BINARY) {
                    out += "hex:";
                } else {
                    std::snprintf(hex, sizeof hex, "hex(%x):", value.type);
                    out += hex;
                }
                for (size_t i = 0; i < value.data.size(); ++i) {
                    std::snprintf(hex, sizeof hex, i ? ",%02x" : "%02x",
                                  static_cast<unsigned char>(value.data[i]));
                    out += hex;
                }
            }
            out += '\n';
        }
    }
    return out;
}

// Reads a quoted text at `pos`; false when it is not one.
bool ParseQuoted(std::string_view line, size_t& pos, std::string& text) {
    if (pos >= line.size() || line[pos] != '"') return false;
    text.clear();
    for (++pos; pos < line.size(); ++pos) {
        char c = line[pos];
        if (c == '\\' && pos + 1 < line.size()) {
            text += line[++pos];
        } else if (c == '"') {
            ++pos;
            return true;
        } else {
            text += c;
        }
    }
    return false;
}

bool ParseHexBytes(std::string_view text, std::string& data) {
    data.clear();
    size_t pos = 0;
    while (pos < text.size()) {
        if (pos + 2 > text.size()) return false;
        unsigned value = 0;
        for (int i = 0; i < 2; ++i) {
            const char c = text[pos + i];
            value <<= 4;
            if (c >= '0' && c <= '9') value |= c - '0';
            else if (c >= 'a' && c <= 'f') value |= c - 'a' + 10;
            else if (c >= 'A' && c <= 'F') value |= c - 'A' + 10;
            else return false;
        }
        data += static_cast<char>(value);
        pos += 2;
        if (pos < text.size()) {
            if (text[pos] != ',') return false;
            ++pos;
        }
    }
    return true;
}

// A line of the store that cannot be understood is passed over; what can be
// read of a damaged file is kept.
std::vector<Key> Parse(const std::string& bytes) {
    std::vector<Key> keys;
    Key* current = nullptr;
    size_t start = 0;
    while (start < bytes.size()) {
        size_t end = bytes.find('\n', start);
        if (end == std::string::npos) end = bytes.size();
        std::string_view line(bytes.data() + start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty() || line.front() == ';') continue;
        if (line.front() == '[') {
            current = nullptr;
            if (line.back() != ']') continue;
            std::string_view full = line.substr(1, line.size() - 2);
            if (full.size() <= kCurrentUser.size() || !EqualsNoCase(full.substr(0, kCurrentUser.size()), kCurrentUser) ||
                full[kCurrentUser.size()] != '\\')
                continue;
            const std::string path = NormaliseKey(full.substr(kCurrentUser.size() + 1));
            if (path.empty()) continue;
            for (Key& k : keys)
                if (EqualsNoCase(k.path, path)) current = &k;
            if (!current) {
                keys.push_back(Key{path, {}});
                current = &keys.back();
            }
            continue;
        }
        if (!current) continue;
        Value value;
        size_t pos = 0;
        if (!ParseQuoted(line, pos, value.name) || pos >= line.size() || line[pos] != '=') continue;
        std::string_view rest = line.substr(pos + 1);
        if (rest.substr(0, 6) == "dword:") {
            std::string digits(rest.substr(6));
            char* endp = nullptr;
            errno = 0;
            const unsigned long v = std::strtoul(digits.c_str(), &endp, 16);
            if (digits.empty() || digits.size() > 8 || *endp || errno) continue;
            const DWORD d = static_cast<DWORD>(v);
            value.type = REG_DWORD;
            value.data.assign(reinterpret_cast<const char*>(&d), 4);
        } else if (!rest.empty() && rest.front() == '"') {
            size_t p = 0;
            if (!ParseQuoted(rest, p, value.data) || p != rest.size()) continue;
            value.type = REG_SZ;
            value.data += '\0';
        } else if (rest.substr(0, 4) == "hex:") {
            if (!ParseHexBytes(rest.substr(4), value.data)) continue;
            value.type = REG_BINARY;
        } else if (rest.substr(0, 4) == "hex(") {
            const size_t close = rest.find("):");
            if (close == std::string_view::npos) continue;
            std::string digits(rest.substr(4, close - 4));
            char* endp = nullptr;
            const unsigned long type = std::strtoul(digits.c_str(), &endp, 16);
            if (digits.empty() || *endp || !ParseHexBytes(rest.substr(close + 2), value.data)) continue;
            value.type = static_cast<DWORD>(type);
        } else {
            continue;
        }
        bool replaced = false;
        for (Value& v : current->values)
            if (EqualsNoCase(v.name, value.name)) {
                v = value;
                replaced = true;
            }
        if (!replaced) current->values.push_back(std::move(value));
    }
    return keys;
}

std::vector<Key> LoadStore() {
    std::string bytes;
    ReadWholeFile(RegKey::StoreFilePath(), bytes);
    return Parse(bytes);
}

bool KeyExists(const std::vector<Key>& keys, const std::string& path) {
    for (const Key& k : keys) {
        if (EqualsNoCase(k.path, path)) return true;
        if (k.path.size() > path.size() && k.path[path.size()] == '\\' &&
            EqualsNoCase(std::string_view(k.path).substr(0, path.size()), path))
            return true;  // a key below it exists, so it does too
    }
    return false;
}

Key* FindKey(std::vector<Key>& keys, const std::string& path) {
    for (Key& k : keys)
        if (EqualsNoCase(k.path, path)) return &k;
    return nullptr;
}

// Holds the store's lock file for one change.
class StoreLock {
public:
    StoreLock() {
        const std::string folder = StoreFolder();
        if (folder.empty()) return;
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        m_fd = UniqueFd(::open((folder + "/Registry.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
        if (!m_fd.valid()) return;
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(kRegistryLockTimeoutMs);
        for (;;) {
            if (::flock(m_fd.get(), LOCK_EX | LOCK_NB) == 0) {
                m_locked = true;
                return;
            }
            if ((errno != EWOULDBLOCK && errno != EINTR) || std::chrono::steady_clock::now() >= deadline)
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    // Closing the descriptor with the object releases the lock.
    bool locked() const { return m_locked; }

private:
    UniqueFd m_fd;
    bool m_locked = false;
};

// Reads, changes and replaces the store under its lock.
template <class Change>
LONG ChangeStore(Change change) {
    StoreLock lock;
    if (!lock.locked()) return ERROR_LOCK_VIOLATION;
    std::vector<Key> keys = LoadStore();
    change(keys);
    return WriteFileAtomically(RegKey::StoreFilePath(), Serialise(keys)) ? ERROR_SUCCESS
                                                                          : ERROR_WRITE_FAULT;
}

// ------------------------------------------------------- local machine keys

constexpr std::string_view kProcessorKey = "HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0";

// The processor's description from /proc/cpuinfo; nothing when it has none.
std::optional<Key> ProcessorKey() {
    std::string info;
    // ReadWholeFile reads on past the size a file reports, which is none for /proc files.
    if (!ReadWholeFile("/proc/cpuinfo", info, 1u << 20) || info.empty()) return std::nullopt;
    Key key{std::string(kProcessorKey), {}};
    size_t start = 0;
    bool haveName = false, haveClock = false;
    // Only the first processor's block: it ends at the first empty line.
    while (start < info.size()) {
        size_t end = info.find('\n', start);
        if (end == std::string::npos) end = info.size();
        std::string_view line(info.data() + start, end - start);
        start = end + 1;
        if (line.empty()) break;
        const size_t colon = line.find(':');
        if (colon == std::string_view::npos) continue;
        std::string_view field = line.substr(0, colon);
        while (!field.empty() && (field.back() == ' ' || field.back() == '\t')) field.remove_suffix(1);
        std::string_view text = line.substr(colon + 1);
        while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
        if (!haveName && field == "model name" && !text.empty()) {
            key.values.push_back(Value{"Identifier", REG_SZ, std::string(text) + '\0'});
            haveName = true;
        } else if (!haveClock && field == "cpu MHz") {
            const double mhz = std::atof(std::string(text).c_str());
            if (mhz > 0) {
                const DWORD v = static_cast<DWORD>(std::lround(mhz));
                key.values.push_back(Value{"~MHz", REG_DWORD, std::string(reinterpret_cast<const char*>(&v), 4)});
                haveClock = true;
            }
        }
    }
    if (key.values.empty()) return std::nullopt;
    return key;
}

std::optional<Key> MachineKey(const std::string& path) {
    if (EqualsNoCase(path, kProcessorKey)) return ProcessorKey();
    return std::nullopt;
}

bool MachineKeyExists(const std::string& path) {
    if (MachineKey(path)) return true;
    // The keys above a key that exists exist too.
    return kProcessorKey.size() > path.size() && kProcessorKey[path.size()] == '\\' &&
           EqualsNoCase(kProcessorKey.substr(0, path.size()), path) && ProcessorKey().has_value();
}

}  // namespace

std::string RegKey::StoreFilePath() {
    const std::string folder = StoreFolder();
    return folder.empty() ? std::string() : folder + "/Registry.reg";
}

LONG RegKey::Open(RegistryHive hive, const std::string& subKey, REGSAM access) {
    Close();
    const std::string path = NormaliseKey(subKey);
    if (path.empty()) return ERROR_INVALID_PARAMETER;
    if (hive == RegistryHive::LocalMachine) {
        if (access & KEY_SET_VALUE & ~KEY_READ) return ERROR_ACCESS_DENIED;
        if (!MachineKeyExists(path)) return ERROR_FILE_NOT_FOUND;
    } else if (!KeyExists(LoadStore(), path)) {
        return ERROR_FILE_NOT_FOUND;
    }
    m_open = true;
    m_hive = hive;
    m_path = path;
    m_access = access;
    return ERROR_SUCCESS;
}

LONG RegKey::Create(RegistryHive hive, const std::string& subKey, REGSAM access) {
    Close();
    const std::string path = NormaliseKey(subKey);
    if (path.empty()) return ERROR_INVALID_PARAMETER;
    if (hive == RegistryHive::LocalMachine) return ERROR_ACCESS_DENIED;
    if (!KeyExists(LoadStore(), path)) {
        const LONG rc = ChangeStore([&](std::vector<Key>& keys) {
            if (!KeyExists(keys, path)) keys.push_back(Key{path, {}});
        });
        if (rc != ERROR_SUCCESS) return rc;
    }
    m_open = true;
    m_hive = hive;
    m_path = path;
    m_access = access;
    return ERROR_SUCCESS;
}

void RegKey::Close() {
    m_open = false;
    m_path.clear();
    m_access = 0;
}

LONG RegKey::QueryValue(LPCSTR name, DWORD* type, void* data, DWORD* size) const {
    if (!m_open) return ERROR_INVALID_HANDLE;
    if (!(m_access & KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
    if (data && !size) return ERROR_INVALID_PARAMETER;
    const std::string_view valueName = name ? name : "";
    std::optional<Key> key;
    if (m_hive == RegistryHive::LocalMachine) {
        key = MachineKey(m_path);
    } else {
        std::vector<Key> keys = LoadStore();
        if (Key* k = FindKey(keys, m_path)) key = std::move(*k);
    }
    if (!key) return ERROR_FILE_NOT_FOUND;
    for (const Value& v : key->values) {
        if (!EqualsNoCase(v.name, valueName)) continue;
        const DWORD needed = static_cast<DWORD>(v.data.size());
        if (type) *type = v.type;
        if (data && *size < needed) {
            *size = needed;
            return ERROR_MORE_DATA;
        }
        if (data) std::memcpy(data, v.data.data(), needed);
        if (size) *size = needed;
        return ERROR_SUCCESS;
    }
    return ERROR_FILE_NOT_FOUND;
}

LONG RegKey::SetValue(LPCSTR name, DWORD type, const void* data, DWORD size) {
    if (!m_open) return ERROR_INVALID_HANDLE;
    if (m_hive == RegistryHive::LocalMachine || !(m_access & KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
    if (!data && size) return ERROR_INVALID_PARAMETER;
    if (name && HasLineBreak(name)) return ERROR_INVALID_PARAMETER;
    Value value{name ? name : "", type, std::string(static_cast<const char*>(data), data ? size : 0)};
    const std::string path = m_path;
    return ChangeStore([&](std::vector<Key>& keys) {
        Key* key = FindKey(keys, path);
        if (!key) {
            keys.push_back(Key{path, {}});
            key = &keys.back();
        }
        for (Value& v : key->values)
            if (EqualsNoCase(v.name, value.name)) {
                v.type = value.type;  // the name keeps its first spelling
                v.data = value.data;
                return;
            }
        key->values.push_back(value);
    });
}

LONG RegKey::QueryDWORDValue(LPCSTR name, DWORD& value) const {
    DWORD data = 0, size = sizeof data;
    const LONG rc = QueryValue(name, nullptr, &data, &size);
    if (rc != ERROR_SUCCESS) return rc;
    if (size != sizeof data) return ERROR_INVALID_PARAMETER;
    value = data;
    return ERROR_SUCCESS;
}

LONG RegKey::SetDWORDValue(LPCSTR name, DWORD value) {
    return SetValue(name, REG_DWORD, &value, sizeof value);
}

LONG RegKey::QueryStringValue(LPCSTR name, LPSTR buffer, DWORD* size) const {
    if (!buffer || !size || *size == 0) return ERROR_INVALID_PARAMETER;
    const DWORD room = *size;
    DWORD got = room;
    const LONG rc = QueryValue(name, nullptr, buffer, &got);
    if (rc != ERROR_SUCCESS) {
        buffer[0] = '\0';
        *size = got;
        return rc;
    }
    if (got == 0 || buffer[got - 1] != '\0') {
        // A value stored without its terminator still reads as a text.
        if (got == room) {
            buffer[room - 1] = '\0';
            *size = got + 1;
            return ERROR_MORE_DATA;
        }
        buffer[got++] = '\0';
    }
    *size = got;
    return ERROR_SUCCESS;
}

LONG RegKey::SetStringValue(LPCSTR name, LPCSTR text) {
    if (!text) return ERROR_INVALID_PARAMETER;
    return SetValue(name, REG_SZ, text, static_cast<DWORD>(std::strlen(text) + 1));
}
