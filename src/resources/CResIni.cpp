// The language-file model: choosing the file, parsing it, and the low-level
// lookups by section and key.
#include "resources/CResIni.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string_view>

#include "platform/Locale.h"
#include "platform/ProgramFolder.h"
#include "resources/DecimalText.h"
#include "platform/Utf8Cut.h"

namespace fs = std::filesystem;

namespace {

constexpr size_t npos = static_cast<size_t>(-1);

// A language file larger than this is not a language file: it is refused as
// unreadable, and every text stays English.
constexpr std::uintmax_t kMaxLangFileBytes = 64u * 1024u * 1024u;

bool IsBlank(char c) {
    const auto b = static_cast<unsigned char>(c);
    return b >= 0x01 && b <= 0x20;
}

// Writes the line [from, to) at 'out' with the escapes "\n", "\r" and "\t"
// replaced and returns the end of what it wrote. No escape can form another
// one, so one pass from the left gives the same text as one pass per
// escape. The text only ever shrinks, so 'out' may lie at or before 'from'
// in the same buffer.
char* Unescape(char* out, const char* from, const char* to) {
    while (from < to) {
        const auto* slash = static_cast<const char*>(std::memchr(from, '\\', static_cast<size_t>(to - from)));
        const char* chunkEnd = slash ? slash : to;
        const size_t n = static_cast<size_t>(chunkEnd - from);
        if (out != from) std::memmove(out, from, n);
        out += n;
        from = chunkEnd;
        if (!slash) break;
        const char next = slash + 1 < to ? slash[1] : '\0';
        if (next == 'n' || next == 'r' || next == 't') {
            *out++ = next == 'n' ? '\n' : next == 'r' ? '\r' : '\t';
            from = slash + 2;
        } else {
            *out++ = '\\';
            from = slash + 1;
        }
    }
    return out;
}

}  // namespace

struct CResIni::IniFile {
    std::string text;                // every line's text, one after the other
    std::vector<INI_ENTRY> lines;    // in file order
    std::vector<size_t> sections;    // indices of the section headers, ascending

    std::string_view Text(const INI_ENTRY& e) const { return {text.data() + e.offset, e.length}; }
    std::string_view Key(const INI_ENTRY& e) const { return {text.data() + e.offset, e.keyLength}; }
    std::string_view Value(const INI_ENTRY& e) const {
        return {text.data() + e.offset + e.valueOffset, e.length - e.valueOffset};
    }
};

// ---- Construction ---------------------------------------------------------

CResIni::CResIni() = default;
CResIni::CResIni(const CResIni& other) = default;
CResIni& CResIni::operator=(const CResIni& other) = default;
CResIni::~CResIni() = default;

CResIni& AppIni() {
    static CResIni ini;
    return ini;
}

// ---- Parsing --------------------------------------------------------------

std::shared_ptr<const CResIni::IniFile> CResIni::ReadIniFileData(const char* path) {
    if (!path || !*path) return nullptr;
    std::error_code ec;
    const fs::path file(path);
    if (!fs::is_regular_file(file, ec)) return nullptr;
    const std::uintmax_t size = fs::file_size(file, ec);
    if (ec || size == 0 || size > kMaxLangFileBytes) return nullptr;

    std::string raw;
    {
        std::ifstream in(file, std::ios::binary);
        if (!in) return nullptr;
        raw.resize(static_cast<size_t>(size));
        in.read(raw.data(), static_cast<std::streamsize>(raw.size()));
        if (static_cast<std::uintmax_t>(in.gcount()) != size) return nullptr;  // changed while read
    }

    // A byte 0x1A ends a text file, and so does a NUL byte (the line that
    // holds it ends there).
    size_t length = raw.size();
    if (const void* p = std::memchr(raw.data(), '\x1A', length)) length = static_cast<size_t>(static_cast<const char*>(p) - raw.data());
    if (const void* p = std::memchr(raw.data(), '\0', length)) length = static_cast<size_t>(static_cast<const char*>(p) - raw.data());
    if (length == 0) return nullptr;

    // The lines are processed in place: each line's text is written over the
    // raw bytes, never past the point still to be read.
    auto result = std::make_shared<IniFile>();
    IniFile& ini = *result;
    ini.lines.reserve(length / 32 + 1);
    char* const base = raw.data();
    char* out = base;
    const char* read = base;
    const char* const stop = base + length;
    while (read < stop) {
        const auto* lf = static_cast<const char*>(std::memchr(read, '\n', static_cast<size_t>(stop - read)));
        const char* lineEnd = lf ? lf : stop;
        const char* const next = lf ? lf + 1 : stop;
        if (lf) {
            // Text mode turns the CR LF pair into LF, and the line then loses
            // a CR left before its LF.
            for (int n = 0; n < 2 && lineEnd > read && lineEnd[-1] == '\r'; ++n) --lineEnd;
        }
        const size_t lineLength = static_cast<size_t>(lineEnd - read);

        INI_ENTRY entry;
        entry.offset = static_cast<std::uint32_t>(out - base);
        const char* from = read;
        const char* to = lineEnd;
        const char* close = nullptr;
        if (lineLength > 0 && *read == ';') {
            entry.type = INI_TYPE_OTHER;
        } else if (lineLength > 0 && *read == '[' &&
                   (close = static_cast<const char*>(std::memchr(read, ']', lineLength))) != nullptr) {
            entry.type = INI_TYPE_SECTION;
            from = read + 1;
            to = close;
            ini.sections.push_back(ini.lines.size());
        } else if (std::memchr(read, '=', lineLength)) {
            entry.type = INI_TYPE_KEY;
        } else {
            entry.type = INI_TYPE_OTHER;
        }
        out = Unescape(out, from, to);
        entry.length = static_cast<std::uint32_t>(out - base) - entry.offset;

        if (entry.type == INI_TYPE_KEY) {
            // Key: up to the first "=", trailing blanks trimmed. Value: after
            // it, leading blanks skipped except a line feed.
            const char* text = base + entry.offset;
            const size_t eq = static_cast<size_t>(static_cast<const char*>(std::memchr(text, '=', entry.length)) - text);
            size_t keyEnd = eq;
            while (keyEnd > 0 && IsBlank(text[keyEnd - 1])) --keyEnd;
            size_t value = eq + 1;
            while (value < entry.length && IsBlank(text[value]) && text[value] != '\n') ++value;
            entry.keyLength = static_cast<std::uint32_t>(keyEnd);
            entry.valueOffset = static_cast<std::uint32_t>(value);
        }
        ini.lines.push_back(entry);
        read = next;
    }
    raw.resize(static_cast<size_t>(out - base));
    ini.text = std::move(raw);
    return result;
}

int CResIni::InitIniFile(const char* path) {
    FreeIniEntry();
    m_pIniEntry = ReadIniFileData(path);
    return m_pIniEntry ? 0 : -1;
}

void CResIni::FreeIniEntry() { m_pIniEntry.reset(); }

// ---- Lookups --------------------------------------------------------------

size_t CResIni::FindSection(size_t from, LPCSTR section) const {
    if (!m_pIniEntry || !section) return npos;
    const IniFile& ini = *m_pIniEntry;
    const std::string_view name(section);
    auto it = std::lower_bound(ini.sections.begin(), ini.sections.end(), from);
    for (; it != ini.sections.end(); ++it)
        if (ini.Text(ini.lines[*it]) == name) return *it;
    return npos;
}

size_t CResIni::FindKey(LPCSTR section, LPCSTR key) const {
    if (!m_pIniEntry || !key) return npos;
    const IniFile& ini = *m_pIniEntry;
    const std::string_view wanted(key);
    for (size_t header = FindSection(0, section); header != npos;) {
        size_t i = header + 1;
        for (; i < ini.lines.size(); ++i) {
            const INI_ENTRY& line = ini.lines[i];
            if (line.type == INI_TYPE_SECTION) break;
            if (line.type == INI_TYPE_KEY && ini.Key(line) == wanted) return i;
        }
        if (i >= ini.lines.size()) break;
        // The section ended: go on in the next section of the same name,
        // which may be the header that ended this one.
        header = FindSection(i, section);
    }
    return npos;
}

bool CResIni::FindKeyValue(LPCSTR section, LPCSTR key, INI_KEYVALUE& result) const {
    const size_t i = FindKey(section, key);
    if (i == npos) return false;
    const IniFile& ini = *m_pIniEntry;
    result.key = ini.Key(ini.lines[i]);
    result.value = ini.Value(ini.lines[i]);
    return true;
}

std::string CResIni::ReadValue(LPCSTR section, LPCSTR key) const {
    const size_t i = FindKey(section, key);
    if (i == npos) return {};
    const std::string_view value = m_pIniEntry->Value(m_pIniEntry->lines[i]);
    return std::string(value.substr(0, Utf8CutLength(value.data(), value.size(), RESINI_VALUE_MAX)));
}

DWORD CResIni::IniReadString(LPCSTR section, LPCSTR key, LPCSTR defaultText, char* buffer,
                             DWORD size) const {
    if (!buffer) return 0;
    std::string_view text = defaultText ? std::string_view(defaultText) : std::string_view();
    const size_t i = FindKey(section, key);
    if (i != npos) text = m_pIniEntry->Value(m_pIniEntry->lines[i]);
    if (size > 0) {
        const size_t n = std::min<size_t>(text.size(), size - 1);
        if (n > 0) std::memcpy(buffer, text.data(), n);  // an empty view may have no data
        buffer[n] = '\0';
    }
    return static_cast<DWORD>(text.size() + 1);
}

int CResIni::IniReadInt(LPCSTR section, LPCSTR key, int defaultValue) const {
    const size_t i = FindKey(section, key);
    if (i == npos) return defaultValue;
    return DecimalTextToInt(m_pIniEntry->Value(m_pIniEntry->lines[i]));
}

DWORD CResIni::IniEnumSections(char* buffer, DWORD size) const {
    if (!m_pIniEntry) return 0;
    const IniFile& ini = *m_pIniEntry;
    size_t total = 0;
    for (size_t index : ini.sections) {
        const std::string_view name = ini.Text(ini.lines[index]);
        // Once a name has not fitted, the running total keeps every later
        // one from fitting too, so the names written stay in file order.
        if (buffer && total + name.size() + 2 < size) {
            std::memcpy(buffer + total, name.data(), name.size());
            buffer[total + name.size()] = '\0';
        }
        total += name.size() + 1;
    }
    return static_cast<DWORD>(total);
}

DWORD CResIni::GetIniString(LPCSTR section, LPCSTR key, LPCSTR defaultText, char* buffer,
                            DWORD size) const {
    if (!buffer) return 0;
    char value[RESINI_BUFFER_SIZE] = {};
    IniReadString(section, key, defaultText ? defaultText : "", value, sizeof value);
    std::string_view text(value);
    if (!text.empty() && text.front() == '"') text.remove_prefix(1);
    if (text.empty() || size == 0) return 0;
    const size_t n = std::min<size_t>(text.size(), size - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    return static_cast<DWORD>(n);
}

// ---- Choosing the file ----------------------------------------------------

namespace {

// The program's folder: where the executable lies (the current folder when
// the system cannot tell).
fs::path ProgramFolder() {
    const std::string exe = GetProgramFilePath();
    return exe.empty() ? fs::path(".") : fs::path(exe).parent_path();
}

bool IsMissing(const std::string& path) {
    std::error_code ec;
    return fs::status(path, ec).type() == fs::file_type::not_found;
}

// The ids to try for the language: the id itself, then its primary
// language unless that is Chinese (4) and the id is not 2052; the Chinese
// variants other than 2052 have nothing in common with the primary id.
std::vector<unsigned> LanguageCandidates(LANGID lang) {
    std::vector<unsigned> ids{lang};
    const unsigned primary = lang & 0x3FFu;
    if (!(primary == 4 && lang != 2052)) ids.push_back(primary);
    return ids;
}

}  // namespace

std::string CResIni::LangFileBase(const char* prefix) {
    std::string p = prefix ? prefix : "";
    std::replace(p.begin(), p.end(), '\\', '/');
    if (!p.empty() && p.front() == '/') return p;
    return (ProgramFolder() / p).string();
}

std::string CResIni::ChooseLangFile(const std::string& base) {
    for (unsigned id : LanguageCandidates(GetUserDefaultLangID())) {
        std::string candidate = base + std::to_string(id) + ".ini";
        if (!IsMissing(candidate)) return candidate;
    }
    return base + "9.ini";
}

int CResIni::SetLangIniFile(char* buffer, int size, const char* prefix) {
    if (!buffer) return 0;
    const std::string path = ChooseLangFile(LangFileBase(prefix));
    if (size > 0) {
        const size_t n = std::min<size_t>(path.size(), static_cast<size_t>(size - 1));
        std::memcpy(buffer, path.data(), n);
        buffer[n] = '\0';
    }
    return 1;
}

void CResIni::SetIniFile(const _res_def* table, int count, const char* prefix) {
    // The whole path, however long: a cut path could name another file.
    const std::string path = ChooseLangFile(LangFileBase(prefix));
    InitIniFile(path.c_str());
    InitStringTable(table, count, nullptr);
}

std::string CResIni::GetLangFile(const std::string& folder, const std::string& prefix,
                                 const std::string& suffix) {
    for (unsigned id : LanguageCandidates(GetUserDefaultLangID())) {
        std::string name = prefix + std::to_string(id) + suffix;
        if (!IsMissing(folder + "/" + name)) return name;
    }
    return {};
}
