#pragma once
// Scanners of the emulated profiles reached through the whole road (the
// command layer, the connection library, the emulated driver), each
// starting as a new scanner of its model; a program folder and registry of
// the test's own, and a scripted message service that fails the test on
// any box it does not expect.
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "CommandLayerFixture.h"
#include "device/model/CScannerInfo.h"
#include "emulator/ModelProfile.h"
#include "emulator/ProfileEmulator.h"
#include "platform/ProgramFolder.h"
#include "platform/sti/EmulatedDevices.h"
#include "support/ScriptedMessages.h"
#include "support/TempDir.h"

class ModelRoad : public CommandLayer {
protected:
    void SetUp() override {
        CommandLayer::SetUp();
        const char* config = std::getenv("XDG_CONFIG_HOME");
        m_savedConfig = config ? config : "";
        setenv("XDG_CONFIG_HOME", (m_dir.path() / "config").c_str(), 1);
        SetProgramFolderForTesting((m_dir.path() / "program").string());
        std::filesystem::create_directories(m_dir.path() / "program");
        RemoveScanners();
        messages = std::make_unique<ScriptedMessages>();
    }
    void TearDown() override {
        if (messages) {
            EXPECT_EQ(messages->pending(), 0u) << "expected message boxes not shown";
        }
        messages.reset();
        RemoveScanners();
        SetProgramFolderForTesting("");
        setenv("XDG_CONFIG_HOME", m_savedConfig.c_str(), 1);
        CommandLayer::TearDown();
    }

    // Attaches one more scanner of a profile (a new one of its model).
    std::shared_ptr<emu::ScannerEmulator> AddProfile(int modelCode, const sti::EmulatedDeviceOptions& options = {}) {
        const emu::ModelProfile* profile = emu::ModelProfile::FindByModelCode(modelCode);
        if (!profile) return nullptr;
        const std::string state =
            (m_dir.path() / ("scanner" + std::to_string(++m_scannerCount) + ".state")).string();
        auto emulator = emu::MakeProfileEmulator(*profile, state);
        m_profileDevices.push_back(std::make_unique<sti::ScopedEmulatedDevice>(emulator, options));
        return emulator;
    }
    // Detaches every scanner, attaches one of the profile and opens it for
    // `info` (service mode, no dialog); the emulator, or null.
    std::shared_ptr<emu::ScannerEmulator> OpenProfile(int modelCode, CScannerInfo& info) {
        RemoveScanners();
        auto emulator = AddProfile(modelCode);
        info.Open(1, 0, 1, 0, 0, 1);
        if (info.valid != 1) return nullptr;
        WireLog::Get().Clear();
        return emulator;
    }
    // Detaches every scanner; the connection library's current device stays
    // whatever was opened last.
    void RemoveScanners() {
        m_profileDevices.clear();
        sti::ClearEmulatedDevices();
    }
    // Writes [Debug] keys of Dorvik.ini in the program folder.
    void WriteDorvik(const std::string& debugSection) {
        m_dir.Write("program/Dorvik.ini", "[Debug]\n" + debugSection);
    }
    void WriteSupportInfo(const std::string& section) {
        m_dir.Write("program/Debug5283.ini", "[SUPPORTINFO]\n" + section);
    }
    const TempDir& Dir() const { return m_dir; }

    std::unique_ptr<ScriptedMessages> messages;

private:
    TempDir m_dir;
    std::string m_savedConfig;
    int m_scannerCount = 0;
    std::vector<std::unique_ptr<sti::ScopedEmulatedDevice>> m_profileDevices;
};

// The trimmed text of a fixed field.
inline std::string Trimmed(const char* text) {
    std::string s(text);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}
