#include "platform/ProfileFile.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <list>
#include <mutex>

#include "platform/FileIo.h"

namespace {

constexpr unsigned char Lower(unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + 32 : c; }

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }

std::string_view Trim(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && IsBlank(s[b])) ++b;
    while (e > b && IsBlank(s[e - 1])) --e;
    return s.substr(b, e - b);
}

// A hash of a name that ignores ASCII case, eight bytes at a time: setting
// bit 5 of every byte folds upper-case letters onto lower-case ones (it
// folds a few other characters together too, which the full comparison of
// names that share a hash tells apart).
uint32_t NameHash(uint32_t section, std::string_view s) {
    constexpr uint64_t kFold = 0x2020202020202020ull;
    uint64_t h = 0x9E3779B97F4A7C15ull ^ (static_cast<uint64_t>(section) << 32) ^ s.size();
    size_t i = 0;
    for (; i + 8 <= s.size(); i += 8) {
        uint64_t w;
        std::memcpy(&w, s.data() + i, 8);
        h = (h ^ (w | kFold)) * 0xBF58476D1CE4E5B9ull;
        h ^= h >> 31;
    }
    if (i < s.size()) {
        uint64_t w = 0;
        for (size_t k = 0; i + k < s.size(); ++k)
            w |= static_cast<uint64_t>(static_cast<unsigned char>(s[i + k]) | 0x20) << (8 * k);
        h = (h ^ w) * 0xBF58476D1CE4E5B9ull;
        h ^= h >> 31;
    }
    h *= 0x94D049BB133111EBull;
    const uint32_t r = static_cast<uint32_t>(h >> 32);
    return r ? r : 1;
}

}  // namespace

bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Lower(static_cast<unsigned char>(a[i])) != Lower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

UINT ParseProfileInt(std::string_view value) {
    size_t i = 0;
    while (i < value.size() && static_cast<unsigned char>(value[i]) <= ' ') ++i;
    bool negative = false;
    if (i < value.size() && (value[i] == '-' || value[i] == '+')) negative = value[i++] == '-';
    uint32_t result = 0;
    if (i + 1 < value.size() && value[i] == '0' && (value[i + 1] == 'x' || value[i + 1] == 'X')) {
        for (i += 2; i < value.size(); ++i) {
            char c = value[i];
            uint32_t digit;
            if (c >= '0' && c <= '9') digit = c - '0';
            else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
            else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
            else break;
            result = result * 16u + digit;
        }
    } else {
        for (; i < value.size() && value[i] >= '0' && value[i] <= '9'; ++i)
            result = result * 10u + static_cast<uint32_t>(value[i] - '0');
    }
    return negative ? 0u - result : result;
}

namespace {

// Files changed this recently are not kept: a change in the same tick of a
// coarse file-system clock would leave the same times behind.
constexpr time_t kSettleSeconds = 3;
time_t g_settleSeconds = kSettleSeconds;
constexpr size_t kCachedFiles = 8;

struct FileIdentity {
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    timespec mtime{};
    timespec ctime{};
    bool operator==(const FileIdentity& o) const {
        return dev == o.dev && ino == o.ino && size == o.size && mtime.tv_sec == o.mtime.tv_sec &&
               mtime.tv_nsec == o.mtime.tv_nsec && ctime.tv_sec == o.ctime.tv_sec &&
               ctime.tv_nsec == o.ctime.tv_nsec;
    }
};

bool Identify(const std::string& path, FileIdentity& id) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    id = FileIdentity{st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
    return true;
}

struct CachedFile {
    std::string path;
    FileIdentity id;
    std::shared_ptr<const ProfileFile> file;
};

std::mutex g_cacheMutex;
std::list<CachedFile> g_cache;  // most recently used first

}  // namespace

std::shared_ptr<const ProfileFile> ProfileFile::Read(const std::string& path) {
    FileIdentity before;
    const bool exists = Identify(path, before);
    if (exists) {
        std::lock_guard<std::mutex> lock(g_cacheMutex);
        for (auto it = g_cache.begin(); it != g_cache.end(); ++it) {
            if (it->path != path) continue;
            if (it->id == before) {
                g_cache.splice(g_cache.begin(), g_cache, it);
                return it->file;
            }
            g_cache.erase(it);
            break;
        }
    }
    auto file = std::make_shared<ProfileFile>();
    if (!exists) return file;
    file->Load(path);
    // Kept only when the file did not change while it was read and its last
    // change lies well in the past.
    FileIdentity after;
    const time_t now = std::time(nullptr);
    // (Every change of a file moves its change time to the present, and that
    // time cannot be set back: it is the one to wait out.)
    if (Identify(path, after) && after == before && after.ctime.tv_sec + g_settleSeconds < now) {
        std::lock_guard<std::mutex> lock(g_cacheMutex);
        g_cache.push_front(CachedFile{path, after, file});
        if (g_cache.size() > kCachedFiles) g_cache.pop_back();
    }
    return file;
}

void ProfileFile::SetSettleSecondsForTesting(int seconds) {
    std::lock_guard<std::mutex> lock(g_cacheMutex);
    g_settleSeconds = seconds;
    g_cache.clear();
}

ProfileFile::ProfileFile(std::string bytes) : m_bytes(std::move(bytes)) { Parse(); }

bool ProfileFile::Load(const std::string& path) {
    m_sections.clear();
    m_index.clear();
    const bool ok = ReadWholeFile(path, m_bytes);
    Parse();
    return ok;
}

void ProfileFile::Parse() {
    m_sections.clear();
    m_entries.clear();
    m_entries.reserve(m_bytes.size() / 12 + 4);
    const char* data = m_bytes.data();
    const size_t size = m_bytes.size();
    size_t pos = 0;
    // A byte-order mark written by some editors is not part of the first line.
    if (size >= 3 && std::memcmp(data, "\xEF\xBB\xBF", 3) == 0) pos = 3;
    bool inSection = false;
    while (pos < size) {
        const size_t begin = pos;
        // The line runs to the first CR or LF; CR LF counts as one line end.
        const void* lf = std::memchr(data + begin, '\n', size - begin);
        size_t lineEnd = lf ? static_cast<size_t>(static_cast<const char*>(lf) - data) : size;
        if (const void* cr = std::memchr(data + begin, '\r', lineEnd - begin))
            lineEnd = static_cast<size_t>(static_cast<const char*>(cr) - data);
        size_t next = lineEnd;
        if (next < size) next += (data[next] == '\r' && next + 1 < size && data[next + 1] == '\n') ? 2 : 1;
        pos = next;
        size_t b = begin;
        while (b < lineEnd && IsBlank(data[b])) ++b;
        if (b == lineEnd || data[b] == ';') continue;
        const Line line{begin, next};
        if (data[b] == '[') {
            const std::string_view text = Trim(std::string_view(data + b, lineEnd - b));
            const size_t close = text.rfind(']');
            if (close == std::string_view::npos) continue;  // malformed header: ignored
            m_sections.push_back(Section{Trim(text.substr(1, close - 1)), line,
                                         static_cast<uint32_t>(m_entries.size()), 0});
            inSection = true;
            continue;
        }
        if (!inSection) continue;  // keys before the first section belong to none
        const void* eqp = std::memchr(data + b, '=', lineEnd - b);
        if (!eqp) continue;
        const size_t eq = static_cast<size_t>(static_cast<const char*>(eqp) - data);
        std::string_view value = Trim(std::string_view(data + eq + 1, lineEnd - eq - 1));
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
            value.back() == value.front())
            value = value.substr(1, value.size() - 2);
        m_entries.push_back(Entry{Trim(std::string_view(data + b, eq - b)), value, line});
        ++m_sections.back().entryCount;
    }
    Index();
}

void ProfileFile::Index() {
    const size_t count = m_entries.size();
    size_t slots = 16;
    while (slots < count * 2) slots *= 2;
    m_index.assign(slots, Slot{});
    m_sectionOf.assign(count, 0);
    for (uint32_t si = 0; si < m_sections.size(); ++si) {
        const Section& section = m_sections[si];
        // Only the first section of a name is ever searched.
        uint32_t owner = si;
        for (uint32_t earlier = 0; earlier < si; ++earlier)
            if (EqualsNoCase(m_sections[earlier].name, section.name)) {
                owner = earlier;
                break;
            }
        for (uint32_t ei = section.firstEntry; ei < section.firstEntry + section.entryCount; ++ei)
            m_sectionOf[ei] = si;
        if (owner != si) continue;
        for (uint32_t ei = section.firstEntry; ei < section.firstEntry + section.entryCount; ++ei) {
            const uint32_t h = NameHash(si, m_entries[ei].key);
            size_t i = h & (slots - 1);
            bool duplicate = false;
            while (m_index[i].entry != 0) {
                const Slot& s = m_index[i];
                if (s.hash == h && m_sectionOf[s.entry - 1] == si &&
                    EqualsNoCase(m_entries[s.entry - 1].key, m_entries[ei].key)) {
                    duplicate = true;  // the first key of a name counts
                    break;
                }
                i = (i + 1) & (slots - 1);
            }
            if (!duplicate) m_index[i] = Slot{h, ei + 1};
        }
    }
}

const ProfileFile::Section* ProfileFile::FindSection(std::string_view section) const {
    const std::string_view name = Trim(section);
    for (const Section& s : m_sections)
        if (EqualsNoCase(s.name, name)) return &s;
    return nullptr;
}

const std::string_view* ProfileFile::Find(std::string_view section, std::string_view key) const {
    const Section* s = FindSection(section);
    if (!s || m_index.empty()) return nullptr;
    const uint32_t si = static_cast<uint32_t>(s - m_sections.data());
    const std::string_view k = Trim(key);
    const uint32_t h = NameHash(si, k);
    const size_t mask = m_index.size() - 1;
    for (size_t i = h & mask; m_index[i].entry != 0; i = (i + 1) & mask) {
        const Slot& slot = m_index[i];
        if (slot.hash == h && m_sectionOf[slot.entry - 1] == si && EqualsNoCase(m_entries[slot.entry - 1].key, k))
            return &m_entries[slot.entry - 1].value;
    }
    return nullptr;
}

DWORD ProfileFile::GetString(std::string_view section, std::string_view key,
                             const char* defaultValue, char* buffer, DWORD size) const {
    if (!buffer || size == 0) return 0;
    std::string_view text;
    if (const std::string_view* value = Find(section, key)) {
        text = *value;
    } else {
        text = defaultValue ? std::string_view(defaultValue) : std::string_view();
        while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    }
    // The value is a C string: it ends at an embedded NUL.
    const size_t nul = text.find('\0');
    if (nul != std::string_view::npos) text = text.substr(0, nul);
    const size_t n = std::min<size_t>(text.size(), size - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    return static_cast<DWORD>(n);
}

UINT ProfileFile::GetInt(std::string_view section, std::string_view key, int defaultValue) const {
    const std::string_view* value = Find(section, key);
    if (!value || value->empty()) return static_cast<UINT>(defaultValue);
    return ParseProfileInt(*value);
}

std::string_view ProfileFile::LineEnd() const {
    const size_t lf = m_bytes.find('\n');
    if (lf != std::string::npos && lf > 0 && m_bytes[lf - 1] == '\r') return "\r\n";
    return "\n";
}
