/*
 * Turns the system's text files into plain fact records. Each reader loads its sources through
 * ReadSource, and the line-based ones cut the text with SplitLines and hand each line to a
 * key/value or mount-row splitter. Those pieces are views into the reader's local text, so
 * whatever outlives the reader is copied into strings first. Drives take a second step: the mount
 * table names them, then a space query measures each one. The readers share no state and need no
 * order of calls.
 */
#include "diagnostics/PcFacts.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string_view>

#include "platform/Locale.h"

namespace {

// The description files are small; a larger one is read no further.
constexpr std::size_t kMaxSourceBytes = 4u * 1024u * 1024u;

// The whole file (the kernel's files report no size, so it is read as a
// stream); false when it cannot be opened.
bool ReadSource(const std::string& path, std::string& text) {
    // Cleared before anything can fail, so a file that cannot be opened leaves empty text.
    // ReadAssignments relies on this, as it splits the text without testing the result.
    text.clear();
    if (path.empty()) return false;
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    char chunk[8192];
    while (text.size() < kMaxSourceBytes) {
        in.read(chunk, sizeof chunk);
        const std::streamsize got = in.gcount();
        // The last read of a file usually comes up short and sets the fail bit, yet its bytes
        // still count. Hence the byte count ends the loop, not the stream's state.
        if (got <= 0) break;
        text.append(chunk, static_cast<std::size_t>(got));
    }
    if (text.size() > kMaxSourceBytes) text.resize(kMaxSourceBytes);
    // Reaching the end sets only the eof and fail bits; bad() tells a real read error apart from
    // it.
    return !in.bad();
}

// The lines are views into `text`, so the caller must keep that text alive and unchanged. Blank
// lines are kept, as ReadCpuFacts needs them to see where a block ends; a final line break adds no
// extra line.
std::vector<std::string_view> SplitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

std::string_view Trim(std::string_view s) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

// A text for a report line: control characters would break the line
// structure, so each becomes a blank.
std::string LineSafe(std::string_view s) {
    // Bytes from 0x80 up pass unchanged, so UTF-8 names survive. Without the cast to unsigned they
    // would be negative where char is signed, and would turn into blanks.
    std::string out(s);
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
    return out;
}

// The leading decimal number of the text, when it has one that fits.
std::optional<std::uint64_t> LeadingNumber(std::string_view s) {
    std::uint64_t value = 0;
    std::size_t i = 0;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
        const unsigned digit = static_cast<unsigned>(s[i] - '0');
        // Tests before multiplying whether value * 10 + digit still fits. For 1844674407370955161
        // a next digit 5 gives exactly UINT64_MAX and passes, while 6 is refused.
        if (value > (UINT64_MAX - digit) / 10) return std::nullopt;
        value = value * 10 + digit;
    }
    if (i == 0) return std::nullopt;
    return value;
}

// "key : value" of the processor list and "Key:  value kB" of the memory counters.
bool SplitKeyValue(std::string_view line, std::string_view& key, std::string_view& value) {
    // The first colon splits the line, so a value may hold further colons. The value may be empty,
    // the key may not.
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) return false;
    key = Trim(line.substr(0, colon));
    value = Trim(line.substr(colon + 1));
    return !key.empty();
}

// One KEY=value line of a release or locale file.
bool SplitAssignment(std::string_view line, std::string_view& key, std::string_view& value) {
    line = Trim(line);
    if (line.empty() || line.front() == '#') return false;
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) return false;
    key = Trim(line.substr(0, eq));
    // The value keeps its blanks and quotes here; UnquoteShellValue trims and unquotes it
    // afterwards.
    value = line.substr(eq + 1);
    return !key.empty();
}

// `readable` lets the caller tell a file that lacks a key from one that could not be read, since
// both can give an empty map.
std::map<std::string, std::string> ReadAssignments(const std::string& path, bool& readable) {
    std::map<std::string, std::string> values;
    std::string text;
    readable = ReadSource(path, text);
    for (std::string_view line : SplitLines(text)) {
        std::string_view key, value;
        // The first assignment of a key counts.
        if (SplitAssignment(line, key, value)) values.emplace(std::string(key), UnquoteShellValue(std::string(value)));
    }
    return values;
}

std::string ReadKernelValue(const std::string& folder, const char* name) {
    std::string text;
    if (folder.empty() || !ReadSource(folder + "/" + name, text)) return {};
    // Trimming comes first: LineSafe would turn the file's closing line break into a trailing
    // blank.
    return LineSafe(Trim(text));
}

// A mount point as the mount table writes it: blank, tab, line break and
// backslash as three octal digits after a backslash.
std::string DecodeMountField(std::string_view field) {
    const auto octal = [](char c) { return c >= '0' && c <= '7'; };
    std::string out;
    for (std::size_t i = 0; i < field.size(); ++i) {
        // "\040" becomes 4 << 3 = 32, a blank, and "\134" becomes 64 + 24 + 4 = 92, a backslash. A
        // backslash without three octal digits after it is copied as it stands.
        if (field[i] == '\\' && i + 3 < field.size() && octal(field[i + 1]) && octal(field[i + 2]) &&
            octal(field[i + 3])) {
            out += static_cast<char>(((field[i + 1] - '0') << 6) | ((field[i + 2] - '0') << 3) |
                                     (field[i + 3] - '0'));
            i += 3;
            continue;
        }
        out += field[i];
    }
    return out;
}

// File systems that keep their data on a local disk. Pseudo, memory,
// network and optical file systems are no drives.
bool IsDiskFileSystem(std::string_view type) {
    // The declared size must match the list: a larger one would leave empty entries that match an
    // empty type. The comparison is exact, including letter case.
    static constexpr std::array<std::string_view, 21> kTypes = {
        "ext2", "ext3", "ext4", "xfs", "btrfs", "zfs", "f2fs", "jfs", "reiserfs", "nilfs2", "bcachefs",
        "vfat", "msdos", "exfat", "ntfs", "ntfs3", "fuseblk", "hfs", "hfsplus", "ufs", "minix"};
    return std::find(kTypes.begin(), kTypes.end(), type) != kTypes.end();
}

struct MountRow {
    std::string device;      // major:minor
    std::string root;        // the folder of the file system mounted here
    std::string mountPoint;
    std::string type;
};

// Reads one row, or answers nothing when it is malformed. In "25 1 8:2 / /data rw shared:4 - ext4
// /dev/sda2 rw" the dash is field 7, so the type is field 8, "ext4".
std::optional<MountRow> ParseMountRow(std::string_view line) {
    std::vector<std::string_view> fields;
    while (!line.empty()) {
        const std::size_t start = line.find_first_not_of(' ');
        if (start == std::string_view::npos) break;
        line.remove_prefix(start);
        const std::size_t end = line.find(' ');
        fields.push_back(line.substr(0, end));
        if (end == std::string_view::npos) break;
        line.remove_prefix(end);
    }
    // id, parent, major:minor, root, mount point, options, optional fields,
    // "-", type, source, super options
    if (fields.size() < 8) return std::nullopt;
    // The number of optional fields varies, so the dash has to be searched for. Starting after the
    // six fixed fields keeps a root or mount point field of "-" from being taken for it.
    std::size_t dash = 6;
    while (dash < fields.size() && fields[dash] != "-") ++dash;
    if (dash + 1 >= fields.size()) return std::nullopt;
    if (fields[2].find(':') == std::string_view::npos) return std::nullopt;
    return MountRow{std::string(fields[2]), DecodeMountField(fields[3]), DecodeMountField(fields[4]),
                    std::string(fields[dash + 1])};
}

}  // namespace

// Text after a closing quote is dropped, while a bare word is returned whole, with any backslashes
// or later words in it.
std::string UnquoteShellValue(const std::string& raw) {
    std::string_view s = Trim(raw);
    std::string out;
    if (s.empty()) return out;
    if (s.front() == '"') {
        for (std::size_t i = 1; i < s.size(); ++i) {
            const char c = s[i];
            if (c == '"') break;
            if (c == '\\' && i + 1 < s.size() &&
                (s[i + 1] == '"' || s[i + 1] == '\\' || s[i + 1] == '$' || s[i + 1] == '`')) {
                // Stepping over the backslash takes the next character literally, so an escaped
                // quote does not end the value. Before other characters the backslash stays:
                // "a\nb" keeps both the backslash and the n.
                out += s[++i];
                continue;
            }
            out += c;
        }
        return out;
    }
    if (s.front() == '\'') {
        const std::size_t end = s.find('\'', 1);
        // The text starts at index 1, so its length is end - 1; '' has its end at 1 and gives an
        // empty text.
        return std::string(s.substr(1, end == std::string_view::npos ? std::string_view::npos : end - 1));
    }
    return std::string(s);
}

std::optional<CpuFacts> ReadCpuFacts(const std::string& cpuinfoPath) {
    std::string text;
    if (!ReadSource(cpuinfoPath, text)) return std::nullopt;

    // The name keys in order of preference: x86 and most others, older ARM
    // kernels, MIPS, POWER. The first line of the best key found counts.
    static constexpr std::array<std::string_view, 4> kNameKeys = {"model name", "Processor", "cpu model", "cpu"};
    // One slot per key, so the choice follows the preference order and not the order of lines in
    // the file.
    std::array<std::optional<std::string>, kNameKeys.size()> names;
    CpuFacts facts;
    int blocksWithEntries = 0, processorEntries = 0;
    bool inBlock = false, anyEntry = false;
    for (std::string_view line : SplitLines(text)) {
        std::string_view key, value;
        if (Trim(line).empty()) {
            inBlock = false;
            continue;
        }
        if (!SplitKeyValue(line, key, value)) continue;  // a line cut short
        anyEntry = true;
        // The first entry after a blank line, or at the start, opens a block. Several blank lines
        // in a row therefore count no extra block.
        if (!inBlock) {
            inBlock = true;
            ++blocksWithEntries;
        }
        if (key == "processor") ++processorEntries;
        // Keys are compared with their letter case, which keeps the "processor" index lines apart
        // from the "Processor" name line.
        for (std::size_t k = 0; k < kNameKeys.size(); ++k)
            if (key == kNameKeys[k] && !names[k] && !value.empty()) names[k] = LineSafe(value);
        if (key == "cpu MHz" && !facts.mhz) {
            // strtod needs a terminated string, which a view into the text is not.
            const std::string number(value);
            char* end = nullptr;
            // strtod sets errno on a range error but does not clear it on success, so an old value
            // would spoil the test.
            errno = 0;
            const double mhz = std::strtod(number.c_str(), &end);
            // "2399.998" gives 2400. The lower bound keeps the rounded clock at 1 or more, the
            // upper one keeps it within int, and a NaN fails both comparisons. A refused value
            // leaves the field empty, so a later line may still fill it.
            if (end != number.c_str() && errno == 0 && mhz >= 0.5 && mhz < INT_MAX)
                facts.mhz = static_cast<int>(std::lround(mhz));
        }
    }
    if (!anyEntry) return std::nullopt;
    for (auto& name : names)
        if (name) {
            facts.identifier = *name;
            break;
        }
    // Each processor has an entry of its own; a list without them (or cut
    // short before them) has one block per processor.
    facts.processorCount = processorEntries > 0 ? processorEntries : blocksWithEntries;
    return facts;
}

OsFacts ReadOsFacts(const PcSources& sources) {
    OsFacts facts;
    const std::string kind = ReadKernelValue(sources.kernelFolder, "ostype");
    facts.kernelRelease = ReadKernelValue(sources.kernelFolder, "osrelease");
    facts.machine = ReadKernelValue(sources.kernelFolder, "arch");

    // "6.1.0-18-amd64": major, minor and patch level, as far as they are there.
    std::string_view release = facts.kernelRelease;
    // The parts are filled in this order and the loop stops at the first gap, so a patch level is
    // not set without a major and minor number. "6.1-rc2" gives 6 and 1 and leaves the patch level
    // empty.
    std::optional<int>* parts[] = {&facts.kernelMajor, &facts.kernelMinor, &facts.kernelPatch};
    for (std::optional<int>* part : parts) {
        const auto number = LeadingNumber(release);
        if (!number || *number > INT_MAX) break;
        *part = static_cast<int>(*number);
        std::size_t digits = 0;
        while (digits < release.size() && release[digits] >= '0' && release[digits] <= '9') ++digits;
        release.remove_prefix(digits);
        if (release.empty() || release.front() != '.') break;
        release.remove_prefix(1);
    }

    // The first readable file settles the name even if it holds none; the kernel's kind then
    // stands in. Without PRETTY_NAME, NAME "Demo" and VERSION "12" give "Demo 12".
    for (const std::string& path : sources.osRelease) {
        bool readable = false;
        const auto values = ReadAssignments(path, readable);
        if (!readable) continue;
        const auto get = [&](const char* key) {
            const auto it = values.find(key);
            return it == values.end() ? std::string() : LineSafe(Trim(it->second));
        };
        facts.name = get("PRETTY_NAME");
        if (facts.name.empty()) {
            facts.name = get("NAME");
            const std::string version = get("VERSION");
            if (!facts.name.empty() && !version.empty()) facts.name += " " + version;
        }
        break;
    }
    if (facts.name.empty()) facts.name = kind;

    // Without a configured language the system runs in the POSIX locale.
    std::string lang = "C";
    // Unlike the release files, a file without a usable LANG is passed over and the next one is
    // tried. An unopened file gives an empty map and is passed over the same way.
    for (const std::string& path : sources.localeFiles) {
        bool readable = false;
        const auto values = ReadAssignments(path, readable);
        const auto it = values.find("LANG");
        if (it != values.end() && !Trim(it->second).empty()) {
            // Trimmed again because blanks inside the quotes survive unquoting.
            lang = std::string(Trim(it->second));
            break;
        }
    }
    facts.systemLangId = LangIdFromLocaleName(lang);
    return facts;
}

SpaceAnswer QueryFileSystemSpace(const std::string& mountPoint) {
    SpaceAnswer answer;
    std::error_code ec;
    const auto status = std::filesystem::status(mountPoint, ec);
    // Only an existing path that is not a folder is turned away here. A failed status check or a
    // missing path goes on to the space query, whose error text is then reported.
    if (!ec && std::filesystem::exists(status) && !std::filesystem::is_directory(status)) {
        answer.isFolder = false;
        return answer;
    }
    const std::filesystem::space_info info = std::filesystem::space(mountPoint, ec);
    if (ec) {
        answer.error = ec.message();
        return answer;
    }
    answer.ok = true;
    answer.totalBytes = info.capacity;
    answer.freeBytes = info.free;
    return answer;
}

std::vector<DriveFacts> ReadDriveFacts(const std::string& mountinfoPath, const SpaceQuery& space) {
    std::vector<DriveFacts> drives;
    std::string text;
    if (!ReadSource(mountinfoPath, text)) return drives;

    // A file system mounted at several places (bind mounts, sub-volumes) is
    // one drive: the mount of its top folder, else the one nearest to it.
    std::map<std::string, MountRow> chosen;
    // Keeps the devices in mount-table order for the queries, as the map would sort them by their
    // text.
    std::vector<std::string> order;
    for (std::string_view line : SplitLines(text)) {
        const auto row = ParseMountRow(line);
        // The root mount is kept whatever its type, so a system running on an overlay or in memory
        // still lists a drive.
        if (!row || (row->mountPoint != "/" && !IsDiskFileSystem(row->type))) continue;
        auto it = chosen.find(row->device);
        if (it == chosen.end()) {
            chosen.emplace(row->device, *row);
            order.push_back(row->device);
            continue;
        }
        MountRow& best = it->second;
        // The shorter root path counts as nearer to the top: "/" replaces "/home". With equal
        // roots the shorter mount point wins, so "/data" beats "/srv/data"; on a tie the earlier
        // row stays.
        const bool better = row->root.size() < best.root.size() ||
                            (row->root == best.root && row->mountPoint.size() < best.mountPoint.size());
        if (better) best = *row;
    }

    for (const std::string& device : order) {
        const MountRow& row = chosen[device];
        const SpaceAnswer answer = space ? space(row.mountPoint) : QueryFileSystemSpace(row.mountPoint);
        // A file mounted over another is dropped, but a folder whose size could not be read is
        // still listed, with ok false and the error text.
        if (!answer.isFolder) continue;
        DriveFacts drive;
        drive.mountPoint = row.mountPoint;
        drive.ok = answer.ok;
        drive.totalBytes = answer.totalBytes;
        drive.freeBytes = answer.freeBytes;
        drive.error = LineSafe(answer.error);
        drives.push_back(std::move(drive));
    }
    std::sort(drives.begin(), drives.end(),
              [](const DriveFacts& a, const DriveFacts& b) { return a.mountPoint < b.mountPoint; });
    return drives;
}

std::optional<MemoryFacts> ReadMemoryFacts(const std::string& meminfoPath) {
    std::string text;
    if (!ReadSource(meminfoPath, text)) return std::nullopt;
    // The transparent comparison lets find() take a string_view without building a string.
    std::map<std::string, std::uint64_t, std::less<>> values;
    for (std::string_view line : SplitLines(text)) {
        std::string_view key, value;
        if (!SplitKeyValue(line, key, value)) continue;
        auto number = LeadingNumber(value);
        if (!number) continue;
        // For "16384 kB" the digits end at index 5, the rest trims to "kB", and 16384 * 1024 =
        // 16777216 bytes are stored. A number without a unit is stored as it is.
        const std::size_t digits = value.find_first_not_of("0123456789");
        const std::string_view unit =
            digits == std::string_view::npos ? std::string_view() : Trim(value.substr(digits));
        if (unit == "kB") {
            // A product that would overflow is skipped, so the counter counts as absent and not as
            // a wrapped number.
            if (*number > UINT64_MAX / 1024) continue;
            *number *= 1024;
        } else if (!unit.empty()) {
            continue;  // a unit this reader does not know
        }
        values.emplace(std::string(key), *number);
    }
    const auto get = [&](std::string_view key) -> std::optional<std::uint64_t> {
        const auto it = values.find(key);
        if (it == values.end()) return std::nullopt;
        return it->second;
    };
    const auto total = get("MemTotal");
    // A total of zero is treated like a missing one. The other counters are optional, and a swap
    // size of 0 is kept as a real value.
    if (!total || *total == 0) return std::nullopt;
    MemoryFacts facts;
    facts.totalBytes = *total;
    facts.availableBytes = get("MemAvailable");
    facts.swapTotalBytes = get("SwapTotal");
    facts.swapFreeBytes = get("SwapFree");
    return facts;
}
