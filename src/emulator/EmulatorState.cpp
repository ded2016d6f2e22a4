/*
 * Keeps named byte blocks in a map and mirrors them to a text file. The constructor loads the file
 * once; after that a Set changes the map first and then rewrites the whole file, so a failed save
 * loses nothing in memory. A failed load leaves m_loadError set, which makes Save refuse from then
 * on, and the blocks then live in memory alone. An empty file name turns loading and saving off.
 */
#include "emulator/EmulatorState.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

namespace emu {

namespace {

constexpr const char* kHeader = "HarrowfeldEmulatorState 1";
// A stored byte takes two hex digits, so this cap admits a little under 128 MiB of block data.
constexpr std::uintmax_t kMaxFileSize = 256u * 1024 * 1024;

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Passes printable ASCII other than space and '#': a space would split the name from its hex, and
// a leading '#' would turn the line into a comment.
bool ValidName(const std::string& name) {
    if (name.empty()) return false;
    for (char c : name)
        if (c <= ' ' || c == '#' || c > '~') return false;
    return true;
}

}  // namespace

EmulatorState::EmulatorState(std::string stateFile) : m_file(std::move(stateFile)) {
    if (!m_file.empty()) Load();
}

std::optional<std::vector<std::uint8_t>> EmulatorState::Get(const std::string& name) const {
    const auto it = m_blocks.find(name);
    if (it == m_blocks.end()) return std::nullopt;
    return it->second;
}

bool EmulatorState::Read(const std::string& name, std::size_t offset, std::span<std::uint8_t> out,
                         std::size_t blockSize) const {
    const auto it = m_blocks.find(name);
    if (it == m_blocks.end()) return false;
    const std::vector<std::uint8_t>& block = it->second;
    if (block.size() != blockSize) return false;
    // The first test keeps the unsigned subtraction from wrapping, and adding offset and length,
    // which could overflow, is avoided. In a 20-byte block, offset 16 admits at most 4 bytes.
    if (offset > block.size() || out.size() > block.size() - offset) return false;
    // An empty span may hold a null pointer, which memcpy must not get even for zero bytes.
    if (!out.empty()) std::memcpy(out.data(), block.data() + offset, out.size());
    return true;
}

bool EmulatorState::Set(const std::string& name, std::vector<std::uint8_t> bytes) {
    m_blocks[name] = std::move(bytes);
    return m_file.empty() || Save();
}

bool EmulatorState::Set(std::vector<std::pair<std::string, std::vector<std::uint8_t>>> blocks) {
    for (auto& [name, bytes] : blocks) m_blocks[name] = std::move(bytes);
    return m_file.empty() || Save();
}

bool EmulatorState::Load() {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (!fs::exists(m_file, ec)) return true;  // a fresh scanner
    const auto size = fs::file_size(m_file, ec);
    if (ec || size > kMaxFileSize) {
        m_loadError = "state file " + m_file + " cannot be read or is too large";
        return false;
    }
    std::ifstream in(m_file, std::ios::binary);
    if (!in) {
        m_loadError = "state file " + m_file + " cannot be opened";
        return false;
    }
    // Parsed into a local map, so that an error halfway through the file leaves m_blocks as it
    // was.
    std::map<std::string, std::vector<std::uint8_t>> blocks;
    std::string line;
    int lineNumber = 0;
    bool headerSeen = false;
    while (std::getline(in, line)) {
        ++lineNumber;
        // The binary stream keeps the '\r' of a CRLF line end, which would otherwise make the
        // header comparison fail.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        if (!headerSeen) {
            if (line != kHeader) {
                m_loadError = m_file + ": not an emulator state file";
                return false;
            }
            headerSeen = true;
            continue;
        }
        std::istringstream fields(line);
        std::string name, hex, extra;
        fields >> name >> hex;
        // A name without hex is accepted as an empty block, which is how Save writes one. An odd
        // number of digits or a third field is an error.
        if (!ValidName(name) || hex.size() % 2 != 0 || (fields >> extra)) {
            m_loadError = m_file + ": line " + std::to_string(lineNumber) + " is malformed";
            return false;
        }
        std::vector<std::uint8_t> bytes(hex.size() / 2);
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            const int hi = HexDigit(hex[2 * i]);
            const int lo = HexDigit(hex[2 * i + 1]);
            if (hi < 0 || lo < 0) {
                m_loadError = m_file + ": line " + std::to_string(lineNumber) + " is malformed";
                return false;
            }
            // The digits "a7" give 10 and 7, so the byte is 10 * 16 + 7 = 167.
            bytes[i] = static_cast<std::uint8_t>(hi << 4 | lo);
        }
        blocks[name] = std::move(bytes);
    }
    // A file of zero bytes counts as a fresh state, but one with only blank or comment lines is
    // rejected.
    if (!headerSeen && lineNumber > 0) {
        m_loadError = m_file + ": not an emulator state file";
        return false;
    }
    m_blocks = std::move(blocks);
    return true;
}

bool EmulatorState::Save() {
    namespace fs = std::filesystem;
    if (!m_loadError.empty()) {
        // Never overwrite a file we could not read: it may hold a state
        // someone wants back.
        m_saveError = "not saved: " + m_loadError;
        return false;
    }
    static const char kHex[] = "0123456789abcdef";
    const std::string temp = m_file + ".tmp";
    {
        // The inner scope closes this stream before the rename, which some platforms refuse for an
        // open file.
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) {
            m_saveError = "cannot write " + temp;
            return false;
        }
        out << kHeader << '\n';
        for (const auto& [name, bytes] : m_blocks) {
            std::string hex;
            hex.reserve(bytes.size() * 2);
            for (std::uint8_t b : bytes) {
                hex.push_back(kHex[b >> 4]);
                hex.push_back(kHex[b & 0x0F]);
            }
            out << name << ' ' << hex << '\n';
        }
        // Pushes out the buffered bytes so that a write error shows in the stream state before the
        // old file is replaced.
        out.flush();
        if (!out) {
            m_saveError = "cannot write " + temp;
            std::error_code ignored;
            fs::remove(temp, ignored);
            return false;
        }
    }
    std::error_code ec;
    fs::rename(temp, m_file, ec);
    if (ec) {
        // The message is built before the remove below, which reuses ec.
        m_saveError = "cannot replace " + m_file + ": " + ec.message();
        fs::remove(temp, ec);
        return false;
    }
    m_saveError.clear();
    return true;
}

}  // namespace emu
