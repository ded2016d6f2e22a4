#pragma once
// A scanner of an emulated profile, started fresh in a folder of its own, and
// the connection library started for it. The program folder and the
// configuration folder point into that folder too, so nothing of the user's
// is read or written.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "RecordingSti.h"
#include "device/connection/ConnectionLibrary.h"
#include "device/connection/ConnectionTesting.h"
#include "emulator/ModelProfile.h"
#include "emulator/ProfileEmulator.h"
#include "emulator/ScannerEmulator.h"
#include "platform/ProgramFolder.h"
#include "platform/sti/EmulatedDevices.h"

class IsolatedProfileRoad {
public:
    // `record`: the recording driver stands between, so that the commands
    // can be counted. `stateInMemory`: the scanner keeps its state in memory
    // only, for runs whose every page would otherwise rewrite the state file.
    IsolatedProfileRoad(const std::string& name, int modelCode, bool record, bool stateInMemory = false) {
        m_folder = std::filesystem::temp_directory_path() / ("hf-bench-" + name + "-" + std::to_string(getpid()));
        std::filesystem::create_directories(m_folder / "program");
        setenv("XDG_CONFIG_HOME", (m_folder / "config").c_str(), 1);
        SetProgramFolderForTesting((m_folder / "program").string());
        std::string state;
        if (!stateInMemory) {
            state = (m_folder / "scanner.state").string();
            std::filesystem::remove(state);
        }
        m_scanner = emu::MakeProfileEmulator(*emu::ModelProfile::FindByModelCode(modelCode), state);
        m_device = std::make_unique<sti::ScopedEmulatedDevice>(m_scanner);
        DevSetStiFactory(record ? &RecordingStiCreateInstance : nullptr);
        int available = 0;
        DevInit(&available, DEV_INIT_STI);
        m_ok = available == DEV_AVAILABLE_STI;
    }
    ~IsolatedProfileRoad() {
        DevShutdown();
        DevSetStiFactory(nullptr);
        m_device.reset();
        m_scanner.reset();
        SetProgramFolderForTesting("");
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }
    IsolatedProfileRoad(const IsolatedProfileRoad&) = delete;
    IsolatedProfileRoad& operator=(const IsolatedProfileRoad&) = delete;

    bool ok() const { return m_ok; }
    const std::filesystem::path& folder() const { return m_folder; }
    // The emulated scanner itself, for a run that moves its clock.
    emu::ScannerEmulator& scanner() { return *m_scanner; }

private:
    std::filesystem::path m_folder;
    std::shared_ptr<emu::ScannerEmulator> m_scanner;
    std::unique_ptr<sti::ScopedEmulatedDevice> m_device;
    bool m_ok = false;
};
