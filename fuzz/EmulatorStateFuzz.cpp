// The emulated scanner's state file (a file people may edit to set a
// scanner up): the fuzzer's bytes are the file.
//
// A file that loads is saved again after a change and must load back with
// every block as it was; a file that does not load is never overwritten.
// Then a scanner of a model (chosen by the input's size) is made with the
// file as its state, as the emulator configuration makes one, and the
// program's road reads it: identification, status, counters, the report.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "PropertyFailed.h"
#include "ScannerRoad.h"
#include "ScratchFolder.h"
#include "device/connection/ConnectionTesting.h"
#include "emulator/EmulatorState.h"
#include "emulator/ModelProfile.h"
#include "emulator/ProfileEmulator.h"
#include "platform/sti/EmulatedDevices.h"

namespace {

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The first word of every line: the names of the blocks the file may hold.
std::vector<std::string> NamesIn(const std::string& bytes) {
    std::vector<std::string> names;
    std::istringstream lines(bytes);
    std::string line, name;
    while (std::getline(lines, line) && names.size() < 64) {
        std::istringstream words(line);
        if (words >> name) names.push_back(name);
    }
    return names;
}

void CheckSaveAndLoad(const std::string& bytes, const std::string& path) {
    emu::EmulatorState state(path);
    const std::vector<uint8_t> probe(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(std::min<size_t>(bytes.size(), 8)));
    if (!state.LoadError().empty()) {
        if (state.Set("probe", probe) || ReadFile(path) != bytes)
            PropertyFailed("a state file that did not load was written over");
        return;
    }
    if (!state.Set("probe", probe)) PropertyFailed("a state that loaded was not saved");
    const emu::EmulatorState loaded(path);
    if (!loaded.LoadError().empty()) PropertyFailed("a saved state does not load");
    std::vector<std::string> names = NamesIn(bytes);
    names.push_back("probe");
    for (const std::string& name : names)
        if (loaded.Get(name) != state.Get(name)) PropertyFailed("a block of a saved state loads back changed");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static ScannerRoad road;
    static const ScratchFolder scratch;
    static const bool setUp = [] {
        // Only the scanner of each input is attached: no configuration file.
        unsetenv("HARROWFELD_EMULATOR");
        DevSetStiFactory(nullptr);
        return true;
    }();
    (void)setUp;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::string path = scratch.Write("scanner.state", bytes);
    CheckSaveAndLoad(bytes, path);

    // The file as it stands now (saved again when it loaded).
    const auto profiles = emu::ModelProfile::All();
    const emu::ModelProfile& profile = profiles[size % profiles.size()];
    {
        sti::ScopedEmulatedDevice device(emu::MakeProfileEmulator(profile, path));
        road.Run();
    }
    sti::ClearEmulatedDevices();
    return 0;
}
