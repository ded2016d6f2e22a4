#include "platform/Registry.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/FileIo.h"
#include "platform/FileSystem.h"
#include "platform/ProfileFile.h"
#include "platform/UniqueFd.h"

namespace {

constexpr std::string_view kCurrentUser = "HKEY_CURRENT_USER";

struct Value {
    std::string name;
    DWORD type = REG_NONE;
    std::string data;
};

// Names compare without regard to ASCII case, as EqualsNoCase does; the
// indexes hold them folded so.
std::string Folded(std::string_view name) {
    std::string out(name);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// A key's values in the order the store lists them.
class Key {
public:
    explicit Key(std::string path) : m_path(std::move(path)) {}

    const std::string& path() const { return m_path; }  // below the hive
    const std::vector<Value>& values() const { return m_values; }
    // The lines of the key's section that could not be read, in file order.
    const std::vector<std::string>& unreadable() const { return m_unreadable; }
    std::vector<std::string>& unreadable() { return m_unreadable; }

    const Value* Find(std::string_view name) const {
        const auto it = m_index.find(Folded(name));
        return it == m_index.end() ? nullptr : &m_values[it->second];
    }
    // The value of the name; a new one (of that spelling, no type, no data)
    // at the end when the key holds none.
    Value& Slot(std::string_view name) {
        const auto [it, added] = m_index.try_emplace(Folded(name), m_values.size());
        if (added) m_values.push_back(Value{std::string(name), REG_NONE, {}});
        return m_values[it->second];
    }

private:
    std::string m_path;
    std::vector<Value> m_values;
    std::unordered_map<std::string, size_t> m_index;  // folded name -> m_values
    std::vector<std::string> m_unreadable;
};

// The current user's keys, in the order the store lists them.
class Store {
public:
    const std::vector<Key>& keys() const { return m_keys; }
    // The lines before the first key that could not be read, in file order.
    const std::vector<std::string>& unreadable() const { return m_unreadable; }
    std::vector<std::string>& unreadable() { return m_unreadable; }
    Key& KeyAt(size_t index) { return m_keys[index]; }

    const Key* Find(const std::string& path) const {
        const auto it = m_index.find(Folded(path));
        return it == m_index.end() ? nullptr : &m_keys[it->second];
    }
    // The key, added at the end when the store does not hold it.
    Key& Get(const std::string& path) {
        std::string folded = Folded(path);
        const auto it = m_index.find(folded);
        if (it != m_index.end()) return m_keys[it->second];
        m_index.emplace(std::move(folded), m_keys.size());
        return m_keys.emplace_back(path);
    }
    // A key exists when it is stored or a key below it is.
    bool Exists(const std::string& path) const {
        const std::string folded = Folded(path);
        if (m_index.count(folded)) return true;
        // The paths below it sort together, from the first one not before "path\".
        const std::string below = folded + '\\';
        const auto it = m_index.lower_bound(below);
        return it != m_index.end() && it->first.compare(0, below.size(), below) == 0;
    }

private:
    std::vector<Key> m_keys;
    std::map<std::string, size_t> m_index;  // folded path -> m_keys, ordered for Exists
    std::vector<std::string> m_unreadable;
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

// Each missing folder of the path, made as the user's own (CreateFolder):
// the store holds the user's counters and chosen scanner.
void MakeFolders(const std::string& folder) {
    for (size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
        const std::string part = slash == std::string::npos ? folder : folder.substr(0, slash);
        if (!FolderExists(part)) CreateFolder(part);
        if (slash == std::string::npos) break;
    }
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

std::string Serialise(const Store& store) {
    std::string out = "; Registry values of the Morvessan programs for this user.\n";
    const auto keep = [&out](const std::vector<std::string>& lines) {
        for (const std::string& line : lines) out.append(line).append("\n");
    };
    keep(store.unreadable());
    char hex[16];
    for (const Key& key : store.keys()) {
        out.append("\n[").append(kCurrentUser).append("\\").append(key.path()).append("]\n");
        for (const Value& value : key.values()) {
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
        // After the values, so that a header among them that cannot be read
        // still holds back the lines that followed it.
        keep(key.unreadable());
    }
    return out;
}

// Reads a quoted text at `pos`; false when it is not one.
bool ParseQuoted(std::string_view line, size_t& pos, std::string& text) {
    if (pos >= line.size() || line[pos] != '"') return false;
    text.clear();
    for (++pos; pos < line.size(); ++pos) {
        // The plain run up to the next quote or escape, copied at once.
        const size_t run = pos;
        while (pos < line.size() && line[pos] != '"' && line[pos] != '\\') ++pos;
        text.append(line, run, pos - run);
        if (pos == line.size()) break;
        if (line[pos] == '"') {
            ++pos;
            return true;
        }
        if (pos + 1 < line.size()) ++pos;  // a backslash ending the line stands for itself
        text += line[pos];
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

// A value line: its quoted name, '=' and the data in one of the forms
// Serialise writes. False when the line is not one.
bool ParseValueLine(std::string_view line, Value& value) {
    size_t pos = 0;
    if (!ParseQuoted(line, pos, value.name) || pos >= line.size() || line[pos] != '=') return false;
    std::string_view rest = line.substr(pos + 1);
    if (rest.substr(0, 6) == "dword:") {
        std::string digits(rest.substr(6));
        char* endp = nullptr;
        errno = 0;
        const unsigned long v = std::strtoul(digits.c_str(), &endp, 16);
        if (digits.empty() || digits.size() > 8 || *endp || errno) return false;
        const DWORD d = static_cast<DWORD>(v);
        value.type = REG_DWORD;
        value.data.assign(reinterpret_cast<const char*>(&d), 4);
    } else if (!rest.empty() && rest.front() == '"') {
        size_t p = 0;
        if (!ParseQuoted(rest, p, value.data) || p != rest.size()) return false;
        value.type = REG_SZ;
        value.data += '\0';
    } else if (rest.substr(0, 4) == "hex:") {
        if (!ParseHexBytes(rest.substr(4), value.data)) return false;
        value.type = REG_BINARY;
    } else if (rest.substr(0, 4) == "hex(") {
        const size_t close = rest.find("):");
        if (close == std::string_view::npos) return false;
        std::string digits(rest.substr(4, close - 4));
        char* endp = nullptr;
        const unsigned long type = std::strtoul(digits.c_str(), &endp, 16);
        if (digits.empty() || *endp || !ParseHexBytes(rest.substr(close + 2), value.data)) return false;
        value.type = static_cast<DWORD>(type);
    } else {
        return false;
    }
    return true;
}

std::atomic<std::uint64_t> g_parses{0};

// A line of the store that cannot be understood is passed over; what can be
// read of a damaged file is kept. A file edited by hand may name a key twice
// (its values add up) or a value twice (the last readable line counts, in the
// place of the first). The lines that cannot be read are kept as they are,
// with the key whose section holds them (before the first key, with the
// store), and written back with it: a change of one value must not lose what
// a newer program or a hand edit put there. A header that cannot be read
// goes with the key before it, and so do the lines under it.
Store Parse(const std::string& bytes) {
    ++g_parses;
    Store store;
    Key* current = nullptr;
    std::optional<size_t> holder;  // the key the lines that cannot be read go with; none: the store
    const auto unreadable = [&](std::string_view line) {
        (holder ? store.KeyAt(*holder).unreadable() : store.unreadable()).emplace_back(line);
    };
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
            std::string path;
            if (line.back() == ']') {
                std::string_view full = line.substr(1, line.size() - 2);
                if (full.size() > kCurrentUser.size() && EqualsNoCase(full.substr(0, kCurrentUser.size()), kCurrentUser) &&
                    full[kCurrentUser.size()] == '\\')
                    path = NormaliseKey(full.substr(kCurrentUser.size() + 1));
            }
            if (path.empty()) {
                unreadable(line);
                continue;
            }
            current = &store.Get(path);
            holder = static_cast<size_t>(current - store.keys().data());
            continue;
        }
        if (!current) {
            unreadable(line);
            continue;
        }
        Value value;
        if (!ParseValueLine(line, value)) {
            unreadable(line);
            continue;
        }
        current->Slot(value.name) = std::move(value);
    }
    return store;
}

// What tells one version of the store file from another. Every change of
// this program replaces the file by a rename, so its inode changes; the size
// and times catch a file rewritten in place.
struct FileVersion {
    bool exists = false;
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    timespec mtime{};
    timespec ctime{};
    bool operator==(const FileVersion& o) const {
        return exists == o.exists && dev == o.dev && ino == o.ino && size == o.size &&
               mtime.tv_sec == o.mtime.tv_sec && mtime.tv_nsec == o.mtime.tv_nsec &&
               ctime.tv_sec == o.ctime.tv_sec && ctime.tv_nsec == o.ctime.tv_nsec;
    }
};

// Of the entry at the name itself: a link there is a file that cannot be read.
FileVersion VersionOf(const std::string& path) {
    struct stat st;
    if (path.empty() || ::lstat(path.c_str(), &st) != 0) return {};
    return FileVersion{true, st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
}

// The process's parsed copy of the store. The device worker and the window
// reach it from their own threads.
class StoreCache {
public:
    // The store as the file holds it now; parsed again only when the file
    // has changed since.
    // A file that is there but cannot be read (unreadable, too large, a
    // symbolic link) answers as an empty store, is not kept, and sets
    // `unreadable`: a change must not write over what it could not read.
    // A link is never followed: the owner of the configuration folder,
    // when it is not the program's user (root keeping a user's HOME),
    // could point it at any file, which a change would then replace.
    std::shared_ptr<const Store> Current(const std::string& path, bool* unreadable = nullptr) {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (unreadable) *unreadable = false;
        // Taken before the file is read: a newer file read under an older
        // version is only read again, never missed.
        const FileVersion version = VersionOf(path);
        if (m_store && m_path == path && m_version == version) return m_store;
        std::string bytes;
        if (version.exists && !ReadWholeFile(path, bytes, kMaxSettingsFileBytes, LinkAtName::Refuse)) {
            m_store.reset();
            if (unreadable) *unreadable = true;
            return std::make_shared<const Store>();
        }
        m_store = std::make_shared<const Store>(Parse(bytes));
        m_path = path;
        m_version = version;
        return m_store;
    }

    // The store this process has just written to the file, under the
    // store's lock.
    void Written(const std::string& path, std::size_t bytes, Store store) {
        std::lock_guard<std::mutex> lock(m_mutex);
        const FileVersion version = VersionOf(path);
        // A file of another size was rewritten by someone else meanwhile:
        // the next query reads it.
        if (!version.exists || static_cast<std::size_t>(version.size) != bytes) {
            m_store.reset();
            return;
        }
        m_store = std::make_shared<const Store>(std::move(store));
        m_path = path;
        m_version = version;
    }

private:
    std::mutex m_mutex;
    std::string m_path;
    FileVersion m_version;
    std::shared_ptr<const Store> m_store;  // null: nothing read yet
};

StoreCache& Cache() {
    static StoreCache cache;
    return cache;
}

// Holds the store's lock file for one change.
class StoreLock {
public:
    StoreLock() {
        const std::string folder = StoreFolder();
        if (folder.empty()) return;
        MakeFolders(folder);
        // Never through a link at its name, which could make a file anywhere.
        m_fd = UniqueFd(::open((folder + "/Registry.lock").c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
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
    const std::string path = RegKey::StoreFilePath();
    bool unreadable = false;
    Store store = *Cache().Current(path, &unreadable);
    // Writing the change alone would lose every value of the file.
    if (unreadable) return ERROR_ACCESS_DENIED;
    change(store);
    const std::string bytes = Serialise(store);
    if (!WriteFileAtomically(path, bytes, LinkAtName::Refuse)) return ERROR_WRITE_FAULT;
    Cache().Written(path, bytes.size(), std::move(store));
    return ERROR_SUCCESS;
}

// ------------------------------------------------------- local machine keys

constexpr std::string_view kProcessorKey = "HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0";

// The processor's description from /proc/cpuinfo; nothing when it has none.
std::optional<Key> ProcessorKey() {
    std::string info;
    // ReadWholeFile reads on past the size a file reports, which is none for /proc files.
    if (!ReadWholeFile("/proc/cpuinfo", info, 1u << 20) || info.empty()) return std::nullopt;
    Key key{std::string(kProcessorKey)};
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
            key.Slot("Identifier") = Value{"Identifier", REG_SZ, std::string(text) + '\0'};
            haveName = true;
        } else if (!haveClock && field == "cpu MHz") {
            const double mhz = std::atof(std::string(text).c_str());
            if (mhz > 0) {
                const DWORD v = static_cast<DWORD>(std::lround(mhz));
                key.Slot("~MHz") = Value{"~MHz", REG_DWORD, std::string(reinterpret_cast<const char*>(&v), 4)};
                haveClock = true;
            }
        }
    }
    if (key.values().empty()) return std::nullopt;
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
    } else if (!Cache().Current(StoreFilePath())->Exists(path)) {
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
    if (!Cache().Current(StoreFilePath())->Exists(path)) {
        const LONG rc = ChangeStore([&](Store& store) {
            if (!store.Exists(path)) store.Get(path);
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
    // Holds the key while its value is copied: the store may be replaced meanwhile.
    std::shared_ptr<const Store> store;
    std::optional<Key> machineKey;
    const Key* key = nullptr;
    if (m_hive == RegistryHive::LocalMachine) {
        machineKey = MachineKey(m_path);
        if (machineKey) key = &*machineKey;
    } else {
        store = Cache().Current(StoreFilePath());
        key = store->Find(m_path);
    }
    const Value* v = key ? key->Find(valueName) : nullptr;
    if (!v) return ERROR_FILE_NOT_FOUND;
    const DWORD needed = static_cast<DWORD>(v->data.size());
    if (type) *type = v->type;
    if (data && *size < needed) {
        *size = needed;
        return ERROR_MORE_DATA;
    }
    if (data) std::memcpy(data, v->data.data(), needed);
    if (size) *size = needed;
    return ERROR_SUCCESS;
}

LONG RegKey::SetValue(LPCSTR name, DWORD type, const void* data, DWORD size) {
    if (!m_open) return ERROR_INVALID_HANDLE;
    if (m_hive == RegistryHive::LocalMachine || !(m_access & KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
    if (!data && size) return ERROR_INVALID_PARAMETER;
    if (name && HasLineBreak(name)) return ERROR_INVALID_PARAMETER;
    Value value{name ? name : "", type, std::string(static_cast<const char*>(data), data ? size : 0)};
    const std::string path = m_path;
    return ChangeStore([&](Store& store) {
        Value& v = store.Get(path).Slot(value.name);
        v.type = value.type;  // a stored name keeps its first spelling
        v.data = std::move(value.data);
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

std::uint64_t RegistryStoreParsesForTesting() { return g_parses; }
