// The configuration file of emulated devices (format: EmulatedDevices.h).
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <stdexcept>

#include "emulator/ImageSettings.h"
#include "emulator/ProfileEmulator.h"
#include "emulator/ScannerEmulator.h"
#include "platform/sti/EmulatedDevices.h"
#include "platform/sti/EmulatedProvider.h"
#include "platform/sti/StillImage.h"
#include "platform/sti/StiText.h"

namespace sti {

namespace {

constexpr const char* kEnvironmentVariable = "HARROWFELD_EMULATOR";
constexpr const char* kProgramFolderFile = "Emulator.ini";
// Compared with the file's size before it is opened: a file of exactly 1048576 bytes is still
// read, one byte more makes the load return -1.
constexpr std::uintmax_t kMaxConfigSize = 1024 * 1024;

// Blanks inside the text stay. The set includes "\r", so a file with CRLF line ends leaves no
// carriage return on a value: " USB \r" has begin 1 and end 3 and gives "USB". A text of blanks
// alone gives an empty string.
std::string Trim(const std::string& text) {
    const auto begin = text.find_first_not_of(" \t\r\n");
    if (begin == std::string::npos) return {};
    const auto end = text.find_last_not_of(" \t\r\n");
    return text.substr(begin, end - begin + 1);
}

// The lambda takes unsigned char because std::tolower is undefined for negative values, which the
// bytes of UTF-8 text are where char is signed.
std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Strips a comment that starts the line or follows a blank.
std::string StripComment(const std::string& line) {
    for (std::size_t i = 0; i < line.size(); ++i) {
        // The blank in front is required so that a value may contain these characters: "scan#1"
        // stays whole, while "USB ; desk" is cut to "USB ".
        if ((line[i] == ';' || line[i] == '#') && (i == 0 || line[i - 1] == ' ' || line[i - 1] == '\t'))
            return line.substr(0, i);
    }
    return line;
}

// Accepts one to four digits and nothing else, so std::stoi cannot overflow and the result lies in
// 0..9999. "0012" gives 12; "-1", "1 2" and "12345" fail and leave `value` as it was.
bool ParseSmallNumber(const std::string& text, int& value) {
    if (text.empty() || text.size() > 4) return false;
    if (!std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); }))
        return false;
    value = std::stoi(text);
    return true;
}

// A key's value and the line it was given on (0: not given).
struct Entry {
    std::string value;
    int line = 0;
};

// One bracketed section as read. The Entry fields keep their raw text until RegisterSection checks
// them; the image settings are checked as each key is read.
struct Section {
    // The text between the brackets, which only labels problems; the scanner's own name comes from
    // the Name key, in internalName.
    std::string name;
    int line = 0;
    Entry model, stateFile, interface, requestMode, sessionMode, internalName, failOpcode;
    emu::ImageSettings image;  // what the scanner scans
};

void Problem(std::vector<std::string>* problems, const std::string& text) {
    if (problems) problems->push_back(text);
}

// Where a problem lies: "<file>, line <n>: ".
std::string At(const std::string& file, int line) { return file + ", line " + std::to_string(line) + ": "; }

bool RegisterSection(const Section& s, const std::string& file, const std::filesystem::path& folder,
                     std::vector<std::string>* problems) {
    // A section that cannot be used leaves its scanner out of the device
    // list: the problem says so, or the program would only find no scanner.
    const auto leftOut = [&](const Entry& key, const std::string& text) {
        Problem(problems, At(file, key.line ? key.line : s.line) + "[" + s.name + "] " + text +
                              "; the scanner is left out");
        return false;
    };
    if (s.model.value.empty()) return leftOut(s.model, "Model is missing");
    const emu::ModelProfile* profile = nullptr;
    int code = 0;
    // Up to four digits are looked up as a model code; everything else, a five-digit number
    // included, is looked up as a product name.
    if (ParseSmallNumber(s.model.value, code))
        profile = emu::ModelProfile::FindByModelCode(code);
    else
        profile = emu::ModelProfile::FindByProduct(s.model.value);
    if (!profile) return leftOut(s.model, "Model \"" + s.model.value + "\" is no emulated model");
    // The device list carries the name as UTF-16 in a field of 128 units
    // and an opening names the scanner by what the list gave: a name that
    // does not come back the same from the list could be listed but never
    // opened.
    const std::string& name = s.internalName.value;
    const std::u16string listed = Utf8ToUtf16(name);
    // At most 127 units pass, and a character outside the Basic Multilingual Plane takes two of
    // them. A section without a Name key passes with an empty name.
    if (name.find('\0') != std::string::npos || listed.size() >= STI_MAX_INTERNAL_NAME_LENGTH ||
        Utf16ToUtf8(listed) != name) {
        return leftOut(s.internalName, "Name must be UTF-8 text of at most " +
                                           std::to_string(STI_MAX_INTERNAL_NAME_LENGTH - 1) + " characters");
    }
    // Keys that were not given leave the defaults of this structure in place, so only values that
    // are present are checked below.
    EmulatedDeviceOptions options;
    options.internalName = name;
    const std::string interface = Lower(s.interface.value);
    if (interface == "usb") {
        options.hardwareConfiguration = STI_HW_CONFIG_USB;
    } else if (interface == "scsi") {
        options.hardwareConfiguration = STI_HW_CONFIG_SCSI;
    } else if (interface == "lan") {
        options.hardwareConfiguration = STI_HW_CONFIG_NETWORK;
        options.network = true;
    } else if (!interface.empty()) {
        return leftOut(s.interface, "Interface must be USB, SCSI or LAN");
    }
    int mode = 0;
    if (!s.requestMode.value.empty()) {
        // The parse comes first, so `mode` is compared only once it holds this key's number: "2"
        // and "02" pass, "3" and "two" do not.
        if (!ParseSmallNumber(s.requestMode.value, mode) || (mode != 1 && mode != 2))
            return leftOut(s.requestMode, "RequestMode must be 1 or 2");
        options.requestMode = static_cast<BYTE>(mode);
    }
    if (!s.sessionMode.value.empty()) {
        if (!ParseSmallNumber(s.sessionMode.value, mode) || (mode != 1 && mode != 2))
            return leftOut(s.sessionMode, "SessionMode must be 1 or 2");
        options.sessionMode = static_cast<BYTE>(mode);
    }
    // A scanner that fails: every command of this operation code ends with
    // CHECK CONDITION, HARDWARE ERROR.
    std::optional<std::uint8_t> failOpcode;
    if (!s.failOpcode.value.empty()) {
        std::size_t used = 0;
        // Starts out of range so that a text std::stoul throws on is rejected by the same test as
        // a number that is too large.
        unsigned long opcode = 256;
        try {
            opcode = std::stoul(s.failOpcode.value, &used, 16);
        } catch (const std::exception&) {
        }
        // `used` must reach the end of the text: "1G" stops after one character and is rejected.
        // "12" gives 0x12, while "100" gives 256 and is over the limit.
        if (used != s.failOpcode.value.size() || opcode > 0xFF)
            return leftOut(s.failOpcode, "FailOpcode must be an operation code in hexadecimal (00-FF)");
        failOpcode = static_cast<std::uint8_t>(opcode);
    }
    std::string stateFile;
    if (!s.stateFile.value.empty()) {
        std::filesystem::path path(s.stateFile.value);
        // A relative path counts from the configuration file's folder, not the working directory:
        // in /etc/scan, "../state/a.bin" becomes "/etc/state/a.bin".
        if (path.is_relative()) path = folder / path;
        stateFile = path.lexically_normal().string();
    }
    // A configured scanner starts as a new scanner of its model: its
    // capability page and, in a new state file, its identifier, counters and
    // network pages.
    auto scanner = emu::MakeProfileEmulator(*profile, stateFile);
    // Unlike the checks above, this one does not leave the scanner out: it is reported and still
    // registered.
    if (!scanner->StateLoadError().empty()) {
        // The file is left as it is (it may hold a state someone wants back).
        Problem(problems, At(file, s.stateFile.line) + "[" + s.name + "] StateFile: " + scanner->StateLoadError() +
                              "; the scanner starts fresh; changes of this run are not kept");
    }
    if (failOpcode)
        scanner->Faults().CheckConditionOn(*failOpcode, emu::SenseData{.key = 0x4, .asc = 0x44});
    s.image.ApplyTo(*scanner);
    // Registering comes last, after every check that can leave the scanner out, so a rejected
    // section registers nothing. `scanner` must not be used after the move.
    RegisterEmulatedDevice(std::move(scanner), options);
    return true;
}

}  // namespace

// Works in two passes: the whole file is read into sections, then each section is registered. A
// bad line or section only adds a problem; -1 is for a file that cannot be read at all.
int LoadEmulatedDevicesFromFile(const std::string& path, std::vector<std::string>* problems) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const auto size = fs::file_size(path, ec);
    if (ec || size > kMaxConfigSize) {
        Problem(problems, path + ": cannot be read");
        return -1;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        Problem(problems, path + ": cannot be read");
        return -1;
    }
    // Made absolute first, because a bare file name has an empty parent path: "dev.ini" started in
    // /home/scan gives "/home/scan".
    const fs::path folder = fs::absolute(fs::path(path), ec).parent_path();
    std::vector<Section> sections;
    std::string line;
    int lineNumber = 0;
    while (std::getline(in, line)) {
        ++lineNumber;
        // The comment goes first, since cutting it leaves the blank before it at the end of the
        // line, which Trim then removes.
        line = Trim(StripComment(line));
        if (line.empty()) continue;
        if (line.front() == '[') {
            const auto close = line.find(']');
            if (close == std::string::npos) {
                Problem(problems, At(path, lineNumber) + "section without ']'");
                continue;
            }
            Section section;
            // For "[Front]" the bracket is at 6, so five characters from position 1 are taken.
            // Text after the bracket is ignored.
            section.name = Trim(line.substr(1, close - 1));
            section.line = lineNumber;
            // Sections are not merged by name: a repeated heading starts another scanner.
            sections.push_back(std::move(section));
            continue;
        }
        const auto eq = line.find('=');
        // Only the first '=' splits the line, so a value may contain more of them. The test for an
        // empty list also guards the sections.back() below.
        if (eq == std::string::npos || sections.empty()) {
            Problem(problems, At(path, lineNumber) + "not a key=value line of a section");
            continue;
        }
        const std::string spelled = Trim(line.substr(0, eq));
        const std::string key = Lower(spelled);
        std::string value = Trim(line.substr(eq + 1));
        // Quotes go after the trim, so they can keep outer blanks in a value. The size test stops
        // a single quote character from counting as both ends.
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        Section& s = sections.back();
        const auto notUsed = [&](const std::string& text) {
            Problem(problems, At(path, lineNumber) + "[" + s.name + "] " + text + "; the key is not used");
        };
        Entry* entry = key == "model"         ? &s.model
                       : key == "statefile"   ? &s.stateFile
                       : key == "interface"   ? &s.interface
                       : key == "requestmode" ? &s.requestMode
                       : key == "sessionmode" ? &s.sessionMode
                       : key == "name"        ? &s.internalName
                       : key == "failopcode"  ? &s.failOpcode
                                              : nullptr;
        // A repeated key replaces the earlier one, value and line together. A key with an empty
        // value is treated like a missing one, but its line is kept for the problem text.
        if (entry) {
            *entry = Entry{value, lineNumber};
        } else if (emu::ImageSettings::Knows(key)) {
            std::string problem;
            if (!s.image.Set(key, value, problem)) notUsed(problem);
        } else {
            notUsed("unknown key \"" + spelled + "\"");
        }
    }
    int registered = 0;
    // Scanners are registered in file order, and one that is left out does not stop those after
    // it.
    for (const Section& s : sections)
        if (RegisterSection(s, path, folder, problems)) ++registered;
    return registered;
}

namespace emulated {

int LoadConfiguration(std::vector<std::string>* problems) {
    namespace fs = std::filesystem;
    const char* named = std::getenv(kEnvironmentVariable);
    // A variable set to an empty text counts as not set. Once it names a file, Emulator.ini is not
    // tried, even when the named file cannot be read.
    if (named != nullptr && *named != '\0') return LoadEmulatedDevicesFromFile(named, problems);
    std::error_code ec;
    // Linux links this path to the running executable, so the folder does not depend on the
    // working directory. Having no link or no Emulator.ini is no error and gives 0.
    const fs::path program = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return 0;
    const fs::path file = program.parent_path() / kProgramFolderFile;
    if (!fs::is_regular_file(file, ec)) return 0;
    return LoadEmulatedDevicesFromFile(file.string(), problems);
}

void LoadConfigurationReported() {
    std::vector<std::string> problems;
    // The count is dropped: an unreadable file has also added a problem, so it is still printed.
    LoadConfiguration(&problems);
    for (const std::string& problem : problems) std::fprintf(stderr, "harrowfeld: %s\n", problem.c_str());
}

void LoadConfigurationOnce() {
    static std::once_flag once;
    // Threads that call at the same time wait until the first has finished, so each returns with
    // the devices already registered.
    std::call_once(once, [] { LoadConfigurationReported(); });
}

}  // namespace emulated

}  // namespace sti
