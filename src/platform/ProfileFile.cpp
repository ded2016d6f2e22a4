#include "platform/ProfileFile.h"

#include <cstring>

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

uint32_t HashNoCase(uint32_t seed, std::string_view s) {
    uint32_t h = 2166136261u ^ seed;
    for (unsigned char c : s) h = (h ^ Lower(c)) * 16777619u;
    return h ? h : 1;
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
    const char* data = m_bytes.data();
    const size_t size = m_bytes.size();
    size_t pos = 0;
    // A byte-order mark written by some editors is not part of the first line.
    if (size >= 3 && std::memcmp(data, "\xEF\xBB\xBF", 3) == 0) pos = 3;
    Section* current = nullptr;
    while (pos < size) {
        const size_t begin = pos;
        // The line runs to the first CR or LF; CR LF counts as one line end.
        const char* lf = static_cast<const char*>(std::memchr(data + pos, '\n', size - pos));
        size_t lineEnd = lf ? static_cast<size_t>(lf - data) : size;
        const char* cr = static_cast<const char*>(std::memchr(data + pos, '\r', lineEnd - pos));
        size_t next;
        if (cr) {
            const size_t crAt = static_cast<size_t>(cr - data);
            next = (crAt + 1 < size && data[crAt + 1] == '\n') ? crAt + 2 : crAt + 1;
            lineEnd = crAt;
        } else {
            next = lf ? lineEnd + 1 : size;
        }
        pos = next;
        const std::string_view text = Trim(std::string_view(data + begin, lineEnd - begin));
        if (text.empty() || text.front() == ';') continue;
        const Line line{begin, next};
        if (text.front() == '[') {
            const size_t close = text.rfind(']');
            if (close == std::string_view::npos) continue;  // malformed header: ignored
            m_sections.push_back(Section{Trim(text.substr(1, close - 1)), line, {}});
            current = &m_sections.back();
            continue;
        }
        if (!current) continue;  // keys before the first section belong to none
        const size_t eq = text.find('=');
        if (eq == std::string_view::npos) continue;
        std::string_view value = Trim(text.substr(eq + 1));
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
            value.back() == value.front())
            value = value.substr(1, value.size() - 2);
        current->entries.push_back(Entry{Trim(text.substr(0, eq)), value, line});
    }
    Index();
}

void ProfileFile::Index() {
    size_t count = 0;
    for (const Section& s : m_sections) count += s.entries.size();
    size_t slots = 16;
    while (slots < count * 2) slots *= 2;
    m_index.assign(slots, Slot{});
    for (uint32_t si = 0; si < m_sections.size(); ++si) {
        // Only the first section of a name is ever searched.
        if (FindSection(m_sections[si].name) != &m_sections[si]) continue;
        const uint32_t seed = HashNoCase(0, m_sections[si].name);
        const std::vector<Entry>& entries = m_sections[si].entries;
        for (uint32_t ei = 0; ei < entries.size(); ++ei) {
            const uint32_t h = HashNoCase(seed, entries[ei].key);
            size_t i = h & (slots - 1);
            bool duplicate = false;
            while (m_index[i].entry != 0) {
                const Slot& s = m_index[i];
                if (s.hash == h && s.section == si &&
                    EqualsNoCase(entries[s.entry - 1].key, entries[ei].key)) {
                    duplicate = true;  // the first key of a name counts
                    break;
                }
                i = (i + 1) & (slots - 1);
            }
            if (!duplicate) m_index[i] = Slot{h, si, ei + 1};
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
    const uint32_t h = HashNoCase(HashNoCase(0, s->name), k);
    const size_t mask = m_index.size() - 1;
    for (size_t i = h & mask; m_index[i].entry != 0; i = (i + 1) & mask) {
        const Slot& slot = m_index[i];
        if (slot.hash == h && slot.section == si && EqualsNoCase(s->entries[slot.entry - 1].key, k))
            return &s->entries[slot.entry - 1].value;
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
