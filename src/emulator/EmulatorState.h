#pragma once
// The scanner's stored settings: named byte blocks that writes change and
// reads return. With a state file they survive the emulator: the file is
// loaded when the emulator is created and rewritten (atomically) after every
// change.
//
// File format (text, one block per line, '#' starts a comment):
//   HarrowfeldEmulatorState 1
//   <name> <hex bytes>
// A file that cannot be read or parsed leaves the state empty; LoadError()
// says why. A missing file is not an error (the scanner starts fresh).
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace emu {

class EmulatorState {
public:
    explicit EmulatorState(std::string stateFile = {});

    const std::string& File() const { return m_file; }
    const std::string& LoadError() const { return m_loadError; }
    const std::string& SaveError() const { return m_saveError; }

    std::optional<std::vector<std::uint8_t>> Get(const std::string& name) const;
    // Every block held, by name: a snapshot to compare a later one with.
    const std::map<std::string, std::vector<std::uint8_t>>& Blocks() const { return m_blocks; }
    // Copies `out.size()` bytes of a block, from `offset`, straight into
    // `out` (no copy of the whole block). False, with `out` untouched, when
    // there is no such block, when it is not `blockSize` bytes long, or when
    // the range leaves it.
    bool Read(const std::string& name, std::size_t offset, std::span<std::uint8_t> out,
              std::size_t blockSize) const;
    // Stores a block and saves the file; false when the file could not be
    // written (the block is kept in memory).
    bool Set(const std::string& name, std::vector<std::uint8_t> bytes);
    // Stores several blocks and saves the file once.
    bool Set(std::vector<std::pair<std::string, std::vector<std::uint8_t>>> blocks);

private:
    bool Load();
    bool Save();

    std::string m_file;
    std::string m_loadError;
    std::string m_saveError;
    std::map<std::string, std::vector<std::uint8_t>> m_blocks;
};

}  // namespace emu
