// The registry store file: the fuzzer's bytes are the current user's store
// (a file people may edit by hand), read through the public RegKey API
// only. The keys and value names asked for are the program's own and those
// the bytes seem to name; then one value is set, so the writer runs too.
//
// After the change the value set reads back as set, and every value that
// could be read before and was not the one set reads as before: a change
// loses nothing of what the store held.
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "PropertyFailed.h"
#include "ScratchFolder.h"
#include "platform/ProfileFile.h"
#include "platform/Registry.h"

namespace {

const ScratchFolder& Scratch() {
    static const ScratchFolder folder;
    return folder;
}

constexpr size_t kMaxKeys = 12;
constexpr size_t kMaxNames = 24;

struct Answer {
    LONG rc = ERROR_FILE_NOT_FOUND;
    DWORD type = REG_NONE;
    std::string data;
    bool operator==(const Answer&) const = default;
};

// The text of a quoted name at the start of `line` ("..." with backslash
// escapes), or nothing.
bool QuotedAtStart(std::string_view line, std::string& text) {
    if (line.empty() || line.front() != '"') return false;
    text.clear();
    for (size_t i = 1; i < line.size(); ++i) {
        if (line[i] == '\\' && i + 1 < line.size()) text += line[++i];
        else if (line[i] == '"') return true;
        else text += line[i];
    }
    return false;
}

// The keys and names to ask for: the program's, then those of the lines of
// the bytes that look like a key header or a value.
void Candidates(const std::string& bytes, std::vector<std::string>& keys, std::vector<std::string>& names) {
    keys = {"Software\\Morvessan\\Scanner", "Software\\Morvessan\\Harrowfeld\\Scanner",
            "Software\\Morvessan\\Scanner\\Indicator", "Software\\Morvessan\\TQ-QQ517\\Save"};
    names = {"SystemCounter", "Inquiry", "InternalName", "errLogFolder", "ErrorCode", ""};
    size_t start = 0;
    while (start < bytes.size()) {
        size_t end = bytes.find('\n', start);
        if (end == std::string::npos) end = bytes.size();
        std::string_view line(bytes.data() + start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        std::string name;
        if (line.size() > 2 && line.front() == '[' && line.back() == ']') {
            const size_t slash = line.find('\\');
            if (slash != std::string_view::npos && keys.size() < kMaxKeys)
                keys.emplace_back(line.substr(slash + 1, line.size() - slash - 2));
        } else if (QuotedAtStart(line, name) && names.size() < kMaxNames) {
            // The API takes a name as a C string: it ends at a NUL byte.
            names.push_back(name.substr(0, name.find('\0')));
        }
    }
}

Answer Query(const RegKey& key, const std::string& name) {
    Answer answer;
    DWORD size = 0;
    answer.rc = key.QueryValue(name.c_str(), &answer.type, nullptr, &size);
    if (answer.rc != ERROR_SUCCESS) return answer;
    answer.data.resize(size);
    DWORD got = size;
    answer.rc = key.QueryValue(name.c_str(), &answer.type, answer.data.data(), &got);
    if (answer.rc == ERROR_SUCCESS && got != size) PropertyFailed("a value's size query gave another size than its read");
    // The text and number forms too; what they give is not compared.
    DWORD dword = 0;
    (void)key.QueryDWORDValue(name.c_str(), dword);
    char text[5];
    DWORD textSize = sizeof text;
    (void)key.QueryStringValue(name.c_str(), text, &textSize);
    return answer;
}

// Every value of the candidates in the keys that open: key index, name
// index, answer.
struct Seen {
    size_t key;
    size_t name;
    Answer answer;
};

std::vector<Seen> ReadAll(const std::vector<std::string>& keys, const std::vector<std::string>& names) {
    std::vector<Seen> seen;
    for (size_t k = 0; k < keys.size(); ++k) {
        RegKey key;
        if (key.Open(HKEY_CURRENT_USER, keys[k], KEY_READ) != ERROR_SUCCESS) continue;
        for (size_t n = 0; n < names.size(); ++n) seen.push_back(Seen{k, n, Query(key, names[n])});
    }
    return seen;
}

// Writes the store as another program would: a new version of the file
// every time, whatever cache of the file a reader keeps.
void WriteStore(const std::string& bytes) {
    static long version = 0;
    const std::string path = Scratch().Write("XDG_CONFIG_HOME/Morvessan/Registry.reg", bytes);
    if (!std::filesystem::equivalent(path, RegKey::StoreFilePath()))
        PropertyFailed("the store lies elsewhere: nothing would be tested");
    ++version;
    const timespec times[2] = {{1000000000 + version, 0}, {1000000000 + version, 0}};
    utimensat(AT_FDCWD, path.c_str(), times, 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool homeSet = [] {
        Scratch().BecomeHome();
        return true;
    }();
    (void)homeSet;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    WriteStore(bytes);

    std::vector<std::string> keys, names;
    Candidates(bytes, keys, names);
    const std::vector<Seen> before = ReadAll(keys, names);

    // The change: in the first key the bytes name and under the first value
    // name they hold (else in one of the program's, chosen by the input's
    // size), of a type and with data taken from the input's end.
    const size_t keyIndex = keys.size() > 4 ? 4 : size % keys.size();
    const size_t nameIndex = names.size() > 6 ? 6 : size % names.size();
    static constexpr DWORD kTypes[] = {REG_SZ, REG_BINARY, REG_DWORD, 7};
    const DWORD type = kTypes[size % 4];
    std::string value = bytes.substr(bytes.size() - std::min<size_t>(bytes.size(), 9));
    if (type == REG_DWORD) value.resize(4);
    if (type == REG_SZ) value.push_back('\0');
    RegKey key;
    if (key.Create(HKEY_CURRENT_USER, keys[keyIndex]) != ERROR_SUCCESS) return 0;
    if (key.SetValue(names[nameIndex].c_str(), type, value.data(), static_cast<DWORD>(value.size())) != ERROR_SUCCESS)
        return 0;

    const Answer set = Query(key, names[nameIndex]);
    if (set.rc != ERROR_SUCCESS || set.type != type || set.data != value)
        PropertyFailed("the value set does not read back as set");
    for (const Seen& old : before) {
        if (EqualsNoCase(names[old.name], names[nameIndex])) continue;
        RegKey again;
        if (again.Open(HKEY_CURRENT_USER, keys[old.key], KEY_READ) != ERROR_SUCCESS)
            PropertyFailed("a key was lost by a change of another value");
        if (!(Query(again, names[old.name]) == old.answer)) PropertyFailed("a value was changed by a change of another");
    }
    return 0;
}
