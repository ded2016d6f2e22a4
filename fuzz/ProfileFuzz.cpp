// The private profile (INI) reader and writer over a file of the fuzzer's
// bytes. Input: "section\0key\0value\0" followed by the file; without three
// NUL bytes the whole input is the file and nothing is written.
//
// Every key of the file is read back through GetPrivateProfileStringA and
// GetPrivateProfileIntA. Then [section] key=value is written with
// WritePrivateProfileStringA; when the writer takes it, reading it back must
// give what the reader promises for that value (its blanks dropped, a
// matching pair of quotes taken off), not an older value nor the default.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "PropertyFailed.h"
#include "ScratchFolder.h"
#include "platform/PrivateProfile.h"
#include "platform/ProfileFile.h"

namespace {

const ScratchFolder& Scratch() {
    static const ScratchFolder folder;
    return folder;
}

// The blanks the reader drops around a value: space and tab at least; the
// reader decides on the rest, and the writer must agree with it, so they
// are asked of the reader once.
const std::string& ReaderBlanks() {
    static const std::string blanks = [] {
        std::string found = " \t";
        for (char c : {'\v', '\f'}) {
            const std::string text = std::string("[s]\nk=") + c + "x" + c + "\n";
            const ProfileFile probe(text);
            const auto value = probe.Find("s", "k");
            if (value && *value == "x") found += c;
        }
        return found;
    }();
    return blanks;
}

// What a read of a key written with `value` gives.
std::string ExpectedValue(std::string_view value) {
    const std::string& blanks = ReaderBlanks();
    const size_t begin = value.find_first_not_of(blanks);
    if (begin == std::string_view::npos) return {};
    value = value.substr(begin, value.find_last_not_of(blanks) - begin + 1);
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    return std::string(value);
}

void ReadEveryKey(const std::string& bytes, const std::string& path) {
    const ProfileFile parsed(bytes);
    char buffer[512];
    for (const ProfileFile::Section& section : parsed.sections()) {
        const std::string name(section.name);
        for (const ProfileFile::Entry& entry : parsed.Entries(section)) {
            const std::string key(entry.key());
            for (DWORD size : {DWORD{1}, DWORD{8}, DWORD{sizeof buffer}}) {
                const DWORD n = GetPrivateProfileStringA(name.c_str(), key.c_str(), "-", buffer, size, path.c_str());
                // The count copied, always terminated within the buffer.
                if (n >= size || std::strlen(buffer) != n)
                    PropertyFailed("a read copied more than fits, or not the count it returned");
            }
            (void)GetPrivateProfileIntA(name.c_str(), key.c_str(), -7, path.c_str());
        }
    }
}

void CheckWriteThenRead(const std::string& section, const std::string& key, const std::string& value,
                        const std::string& path) {
    if (!WritePrivateProfileStringA(section.c_str(), key.c_str(), value.c_str(), path.c_str())) return;
    // Longer than any value the input can hold, so nothing is cut.
    std::vector<char> buffer(value.size() + 64);
    const char* const notFound = "\x01not found";
    GetPrivateProfileStringA(section.c_str(), key.c_str(), notFound, buffer.data(),
                             static_cast<DWORD>(buffer.size()), path.c_str());
    if (buffer.data() != ExpectedValue(value)) PropertyFailed("a value written does not read back as written");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> names;
    size_t start = 0;
    while (names.size() < 3) {
        const size_t nul = input.find('\0', start);
        if (nul == std::string::npos) break;
        names.push_back(input.substr(start, nul - start));
        start = nul + 1;
    }
    const bool write = names.size() == 3;
    const std::string bytes = write ? input.substr(start) : input;
    const std::string path = Scratch().Write("profile.ini", bytes);

    ReadEveryKey(bytes, path);
    if (write) CheckWriteThenRead(names[0], names[1], names[2], path);
    return 0;
}
