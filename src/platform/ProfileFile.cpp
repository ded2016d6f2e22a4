#include "platform/ProfileFile.h"

#include <sys/stat.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <ctime>
#include <list>
#include <mutex>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/FileIo.h"

namespace {

constexpr unsigned char Lower(unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + 32 : c; }

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }

// A hash of a name that ignores ASCII case, eight bytes at a time: setting
// bit 5 of every byte folds upper-case letters onto lower-case ones (it
// folds a few other characters together too, which the full comparison of
// names that share a hash tells apart). The last piece is read as the last
// eight (or four) bytes, overlapping the one before: names of one length
// are read at the same places, so names equal but for case hash alike.
uint32_t NameHash(uint32_t section, std::string_view s) {
    constexpr uint64_t kFold = 0x2020202020202020ull;
    const char* const p = s.data();
    const size_t n = s.size();
    uint64_t h = 0x9E3779B97F4A7C15ull ^ (static_cast<uint64_t>(section) << 32) ^ n;
    auto mix = [&h](uint64_t w) {
        h = (h ^ w) * 0xBF58476D1CE4E5B9ull;
        h ^= h >> 31;
    };
    if (n >= 8) {
        size_t i = 0;
        uint64_t w;
        for (; i + 8 <= n; i += 8) {
            std::memcpy(&w, p + i, 8);
            mix(w | kFold);
        }
        if (i < n) {
            std::memcpy(&w, p + n - 8, 8);
            mix(w | kFold);
        }
    } else if (n >= 4) {
        uint32_t a, b;
        std::memcpy(&a, p, 4);
        std::memcpy(&b, p + n - 4, 4);
        mix((a | (static_cast<uint64_t>(b) << 32)) | kFold);
    } else if (n > 0) {
        const uint64_t w = static_cast<unsigned char>(p[0]) | static_cast<unsigned char>(p[n / 2]) << 8 |
                           static_cast<unsigned char>(p[n - 1]) << 16;
        mix(w | kFold);
    }
    h *= 0x94D049BB133111EBull;
    const uint32_t r = static_cast<uint32_t>(h >> 32);
    return r ? r : 1;
}

constexpr uint32_t kSectionSeed = 0xFFFFFFFFu;  // never a section's index
constexpr uint32_t kNone = 0xFFFFFFFFu;

// One bit per byte of the 64 at `s` (fewer at the end: `available`), set
// for each CR, LF and '='.
uint64_t Marks(const char* s, size_t available) {
    char tail[64];
    if (available < 64) {
        std::memset(tail, 0, sizeof tail);
        std::memcpy(tail, s, available);
        s = tail;
    }
    uint64_t mask = 0;
#if defined(__SSE2__)
    const __m128i cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n'), eq = _mm_set1_epi8('=');
    for (int k = 0; k < 4; ++k) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 16 * k));
        const __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf)), _mm_cmpeq_epi8(v, eq));
        mask |= static_cast<uint64_t>(static_cast<uint16_t>(_mm_movemask_epi8(hit))) << (16 * k);
    }
#else
    for (int k = 0; k < 64; ++k)
        if (s[k] == '\r' || s[k] == '\n' || s[k] == '=') mask |= 1ull << k;
#endif
    return mask;
}

}  // namespace

std::string_view TrimProfileBlanks(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && IsBlank(s[b])) ++b;
    while (e > b && IsBlank(s[e - 1])) --e;
    return s.substr(b, e - b);
}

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

// A profile is named by its full path. A bare name meant the system's own
// folder to the programs these files were written for, never the current
// folder, which need not be the user's own: here it names no file.
bool IsFullPath(const std::string& path) { return !path.empty() && path.front() == '/'; }

}  // namespace

std::shared_ptr<const ProfileFile> ProfileFile::Read(const std::string& path) {
    if (!IsFullPath(path)) return std::make_shared<ProfileFile>();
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
    m_bytes.clear();
    const bool ok = IsFullPath(path) && ReadWholeFile(path, m_bytes);
    Parse();
    return ok;
}

void ProfileFile::Parse() {
    m_sections.clear();
    m_entries.clear();
    m_sectionIndex.clear();
    m_index.clear();
    const size_t size = m_bytes.size();
    if (size >= kNone) return;  // offsets are 32 bits; settings files are far smaller
    m_entries.reserve(size / 20 + 8);
    const char* const data = m_bytes.data();
    uint32_t pos = 0;
    // A byte-order mark written by some editors is not part of the first line.
    if (size >= 3 && std::memcmp(data, "\xEF\xBB\xBF", 3) == 0) pos = 3;
    // One pass over the line ends and '=' signs: a line runs to the first CR
    // or LF (CR LF counts as one line end), its key to its first '='.
    uint32_t lineStart = pos, equals = kNone, skipBelow = pos;
    for (size_t base = pos; base < size; base += 64) {
        for (uint64_t mask = Marks(data + base, size - base); mask != 0; mask &= mask - 1) {
            const uint32_t at = static_cast<uint32_t>(base) + static_cast<uint32_t>(std::countr_zero(mask));
            if (at < skipBelow) continue;  // the LF of a CR LF
            const char c = data[at];
            if (c == '=') {
                if (equals == kNone) equals = at;
                continue;
            }
            uint32_t next = at + 1;
            if (c == '\r' && next < size && data[next] == '\n') ++next;
            AddLine(lineStart, at, next, equals);
            lineStart = skipBelow = next;
            equals = kNone;
        }
    }
    if (lineStart < size) AddLine(lineStart, static_cast<uint32_t>(size), static_cast<uint32_t>(size), equals);
    Index();
}

void ProfileFile::AddLine(uint32_t begin, uint32_t textEnd, uint32_t next, uint32_t equals) {
    const char* const data = m_bytes.data();
    uint32_t b = begin;
    while (b < textEnd && IsBlank(data[b])) ++b;
    if (b == textEnd || data[b] == ';') return;
    if (data[b] == '[') {
        const std::string_view text = TrimProfileBlanks(std::string_view(data + b, textEnd - b));
        const size_t close = text.rfind(']');
        if (close == std::string_view::npos) return;  // malformed header: ignored
        m_sections.push_back(Section{TrimProfileBlanks(text.substr(1, close - 1)), Line{begin, next},
                                     static_cast<uint32_t>(m_entries.size()), 0});
        return;
    }
    // Keys before the first section belong to none; a line without '='
    // names no key.
    if (m_sections.empty() || equals == kNone) return;
    uint32_t keyEnd = equals;
    while (keyEnd > b && IsBlank(data[keyEnd - 1])) --keyEnd;
    uint32_t v = equals + 1, valueEnd = textEnd;
    while (v < valueEnd && IsBlank(data[v])) ++v;
    while (valueEnd > v && IsBlank(data[valueEnd - 1])) --valueEnd;
    if (valueEnd - v >= 2 && (data[v] == '"' || data[v] == '\'') && data[valueEnd - 1] == data[v]) {
        ++v;
        --valueEnd;
    }
    // Filled in place: an entry put together elsewhere and copied costs more
    // than the rest of the line's work.
    Entry& e = m_entries.emplace_back();
    e.keyData = data + b;
    e.keyLength = keyEnd - b;
    e.valueData = data + v;
    e.valueLength = valueEnd - v;
    e.line = Line{begin, next};
    e.section = static_cast<uint32_t>(m_sections.size() - 1);
    e.hash = NameHash(e.section, e.key());  // used if the section is the first of its name
    ++m_sections.back().entryCount;
}

void ProfileFile::Index() {
    // Sections: only the first of a name is ever searched.
    size_t slots = 8;
    while (slots < m_sections.size() * 2) slots *= 2;
    m_sectionIndex.assign(slots, Slot{});
    std::vector<char> searched(m_sections.size(), 0);
    size_t keys = 0;
    for (uint32_t si = 0; si < m_sections.size(); ++si) {
        const std::string_view name = m_sections[si].name;
        const uint32_t h = NameHash(kSectionSeed, name);
        size_t i = h & (slots - 1);
        bool duplicate = false;
        for (; m_sectionIndex[i].index != 0; i = (i + 1) & (slots - 1)) {
            const Slot& s = m_sectionIndex[i];
            if (s.hash == h && EqualsNoCase(m_sections[s.index - 1].name, name)) {
                duplicate = true;
                break;
            }
        }
        if (duplicate) continue;
        m_sectionIndex[i] = Slot{h, si + 1};
        searched[si] = 1;
        keys += m_sections[si].entryCount;
    }
    // Keys of those sections: the first key of a name counts.
    slots = 16;
    while (slots < keys * 2) slots *= 2;
    m_index.assign(slots, Slot{});
    for (uint32_t si = 0; si < m_sections.size(); ++si) {
        if (!searched[si]) continue;
        const Section& section = m_sections[si];
        for (uint32_t ei = section.firstEntry; ei < section.firstEntry + section.entryCount; ++ei) {
            const Entry& e = m_entries[ei];
            const uint32_t h = e.hash;
            size_t i = h & (slots - 1);
            bool duplicate = false;
            for (; m_index[i].index != 0; i = (i + 1) & (slots - 1)) {
                const Slot& s = m_index[i];
                if (s.hash == h && m_entries[s.index - 1].section == si &&
                    EqualsNoCase(m_entries[s.index - 1].key(), e.key())) {
                    duplicate = true;
                    break;
                }
            }
            if (!duplicate) m_index[i] = Slot{h, ei + 1};
        }
    }
}

int ProfileFile::SectionIndex(std::string_view section) const {
    if (m_sectionIndex.empty()) return -1;
    const std::string_view name = TrimProfileBlanks(section);
    const uint32_t h = NameHash(kSectionSeed, name);
    const size_t mask = m_sectionIndex.size() - 1;
    for (size_t i = h & mask; m_sectionIndex[i].index != 0; i = (i + 1) & mask) {
        const Slot& s = m_sectionIndex[i];
        if (s.hash == h && EqualsNoCase(m_sections[s.index - 1].name, name)) return static_cast<int>(s.index - 1);
    }
    return -1;
}

const ProfileFile::Section* ProfileFile::FindSection(std::string_view section) const {
    const int si = SectionIndex(section);
    return si < 0 ? nullptr : &m_sections[static_cast<size_t>(si)];
}

std::optional<std::string_view> ProfileFile::Find(std::string_view section, std::string_view key) const {
    const int found = SectionIndex(section);
    if (found < 0 || m_index.empty()) return std::nullopt;
    const uint32_t si = static_cast<uint32_t>(found);
    const std::string_view k = TrimProfileBlanks(key);
    const uint32_t h = NameHash(si, k);
    const size_t mask = m_index.size() - 1;
    for (size_t i = h & mask; m_index[i].index != 0; i = (i + 1) & mask) {
        const Slot& slot = m_index[i];
        const Entry& e = m_entries[slot.index - 1];
        if (slot.hash == h && e.section == si && EqualsNoCase(e.key(), k)) return e.value();
    }
    return std::nullopt;
}

DWORD ProfileFile::GetString(std::string_view section, std::string_view key,
                             const char* defaultValue, char* buffer, DWORD size) const {
    if (!buffer || size == 0) return 0;
    std::string_view text;
    if (const auto value = Find(section, key)) {
        text = *value;
    } else {
        text = defaultValue ? std::string_view(defaultValue) : std::string_view();
        while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    }
    // The value is a C string: it ends at an embedded NUL.
    const size_t nul = text.find('\0');
    if (nul != std::string_view::npos) text = text.substr(0, nul);
    const size_t n = std::min<size_t>(text.size(), size - 1);
    if (n > 0) std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    return static_cast<DWORD>(n);
}

UINT ProfileFile::GetInt(std::string_view section, std::string_view key, int defaultValue) const {
    const auto value = Find(section, key);
    if (!value || value->empty()) return static_cast<UINT>(defaultValue);
    return ParseProfileInt(*value);
}

std::string_view ProfileFile::LineEnd() const {
    const size_t lf = m_bytes.find('\n');
    if (lf != std::string::npos && lf > 0 && m_bytes[lf - 1] == '\r') return "\r\n";
    return "\n";
}
