#pragma once
// One private profile (INI) file, read once and asked many times. The rules
// are those of the Windows profile functions that the program's files were
// written for:
// - section and key names compare without regard to ASCII case;
// - blanks around section names, keys and values are dropped;
// - a value enclosed in a matching pair of double or single quotes loses them;
// - the first section of a name counts, and the first key of a name in it;
// - a line without '=' in a section, a comment (';') or any other odd line
//   names no key; line ends may be CR LF, LF or CR.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/WinTypes.h"

class ProfileFile {
public:
    // One line of the file that names a key, or a section header.
    struct Line {
        uint32_t begin = 0;  // offset of the line's first byte
        uint32_t end = 0;    // offset just past its line end (or the file's end)
    };
    struct Entry {
        std::string_view key() const { return std::string_view(keyData, keyLength); }
        std::string_view value() const { return std::string_view(valueData, valueLength); }  // trimmed, unquoted
        const char* keyData = nullptr;
        const char* valueData = nullptr;
        uint32_t keyLength = 0;
        uint32_t valueLength = 0;
        Line line;
        uint32_t hash = 0;     // of the key within its section
        uint32_t section = 0;  // index into sections()
    };
    struct Section {
        std::string_view name;
        Line header;
        uint32_t firstEntry = 0;  // its keys in entries(), in file order
        uint32_t entryCount = 0;
    };

    ProfileFile() = default;
    // Parses the bytes given (copied).
    explicit ProfileFile(std::string bytes);
    ProfileFile(const ProfileFile&) = delete;
    ProfileFile& operator=(const ProfileFile&) = delete;

    // Reads and parses the file; false when it cannot be read or the path is
    // not a full one (the profile is then empty, so every query gives its
    // default).
    bool Load(const std::string& path);

    // The file as it stands now, parsed. A file that has not changed since
    // it was last parsed is not read again: its device, inode, size and
    // change times must all match, and only files last changed well before
    // they were read are kept, so that a change within the file system's
    // time granularity can never go unseen. A missing file, or a path that
    // is not a full one (never a file of the current folder), gives an empty
    // profile.
    static std::shared_ptr<const ProfileFile> Read(const std::string& path);
    // How long a file must have been left unchanged before its parsed copy
    // is kept (3 s); tests shorten it. A negative value keeps every file.
    static void SetSettleSecondsForTesting(int seconds);

    // The value of a key; none when the section or key is missing or the
    // key's line has no '='. The view lives as long as the profile.
    std::optional<std::string_view> Find(std::string_view section, std::string_view key) const;
    const Section* FindSection(std::string_view section) const;

    // GetPrivateProfileStringA on this file: the value or the default (its
    // trailing blanks dropped), cut to size - 1 bytes and terminated.
    // Returns the number of bytes copied, without the terminator.
    DWORD GetString(std::string_view section, std::string_view key, const char* defaultValue,
                    char* buffer, DWORD size) const;
    // GetPrivateProfileIntA on this file (see ParseProfileInt).
    UINT GetInt(std::string_view section, std::string_view key, int defaultValue) const;

    const std::string& bytes() const { return m_bytes; }
    const std::vector<Section>& sections() const { return m_sections; }
    std::span<const Entry> Entries(const Section& section) const {
        return std::span<const Entry>(m_entries).subspan(section.firstEntry, section.entryCount);
    }
    // The line end the file uses ("\r\n" or "\n"; "\n" for a file without).
    std::string_view LineEnd() const;

private:
    void Parse();
    void AddLine(uint32_t begin, uint32_t textEnd, uint32_t next, uint32_t equals);
    void Index();
    // The first section of a name, or -1.
    int SectionIndex(std::string_view name) const;

    std::string m_bytes;
    std::vector<Section> m_sections;
    std::vector<Entry> m_entries;
    // Open-addressing indexes: of the first section of each name, and of the
    // first key of each name in it. Entry index + 1, 0 = empty slot.
    struct Slot {
        uint32_t hash = 0;
        uint32_t index = 0;
    };
    std::vector<Slot> m_sectionIndex;
    std::vector<Slot> m_index;
};

// The integer of a profile value as the Windows profile-integer read gives it:
// leading blanks are skipped, then an optional sign, then decimal digits or,
// after "0x"/"0X", hexadecimal digits; reading stops at the first other
// character (trailing text is ignored). A value without digits gives 0. The
// number is taken modulo 2^32, so an overflowing value is still defined.
UINT ParseProfileInt(std::string_view value);

// The text without the blanks around it (space, tab, vertical tab, form
// feed), as the reader drops them from section names, keys and values. The
// writer names what it writes by this same rule, or it would not find its
// own lines again.
std::string_view TrimProfileBlanks(std::string_view s);

// ASCII case-insensitive equality, as profile and registry names compare.
bool EqualsNoCase(std::string_view a, std::string_view b);
