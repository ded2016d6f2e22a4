#pragma once
// The command layer against an emulated scanner of any model code: the
// profile of a built-in model with the code replaced, so that every model
// variant of a command can be driven through the whole road. Pauses the
// command functions make are recorded instead of slept; the wire log and
// the tamper hook of the recording driver show and change the bytes.
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "CommandLayerFixture.h"
#include "device/commands/CommandConventions.h"
#include "emulator/ModelProfile.h"
#include "emulator/ProfileEmulator.h"
#include "emulator/ScannerEmulator.h"
#include "platform/sti/EmulatedDevices.h"
#include "support/TempDir.h"

using Bytes = std::vector<BYTE>;

class ReadWrite : public CommandLayer {
protected:
    void SetUp() override {
        CommandPauses().clear();
        SetCommandPauseForTest([](DWORD ms) { CommandPauses().push_back(ms); });
        CommandLayer::SetUp();
    }
    void TearDown() override {
        // The base clears the faults and the wire log's tamper hook.
        SetCommandPauseForTest(nullptr);
        m_devices.clear();
        CommandLayer::TearDown();
    }

    // Replaces the attached scanner with one of `modelCode` (starting with
    // `presets` in place of its own blocks of the same names); true when opened.
    bool AttachModel(int modelCode, const std::vector<emu::PresetBlock>& presets = {}) {
        if (scanner) scanner->Faults().Clear();
        sti::ClearEmulatedDevices();
        m_devices.clear();
        emu::ModelProfile profile = *emu::ModelProfile::FindByModelCode(62);
        if (const emu::ModelProfile* own = emu::ModelProfile::FindByModelCode(modelCode)) profile = *own;
        profile.modelCode = modelCode;
        for (const emu::PresetBlock& preset : presets) {
            std::erase_if(profile.presetBlocks,
                          [&preset](const emu::PresetBlock& own) { return own.first == preset.first; });
            profile.presetBlocks.push_back(preset);
        }
        if (presets.empty()) {
            scanner = std::make_shared<emu::ScannerEmulator>(profile);
        } else {
            // Preset blocks are laid into a new state file.
            m_stateDir = std::make_unique<TempDir>();
            scanner = emu::MakeProfileEmulator(profile, (m_stateDir->path() / "state").string());
        }
        m_devices.push_back(std::make_unique<sti::ScopedEmulatedDevice>(scanner));
        DeviceRecord records[MAX_DEVICES];
        if (Enumerate(records) != 1) return false;
        record = records[0];
        const bool opened = DevOpen(&record) == 0;
        WireLog::Get().Clear();
        return opened;
    }

    // Every data-in reply the driver hands back is replaced by `bytes`
    // (repeated to the length asked for).
    static void ReplyBytes(Bytes bytes) {
        WireLog::Get().SetTamper([bytes](WireReply& reply) {
            if (reply.dataIn == nullptr || reply.command.direction != STI_DIRECTION_IN) return;
            if (!reply.command.cdb.empty() && reply.command.cdb[0] == 0x03) return;  // sense
            for (DWORD i = 0; i < reply.command.dataLength; ++i)
                reply.dataIn[i] = bytes.empty() ? 0 : bytes[i % bytes.size()];
        });
    }
    // Reply byte n = 0xA0 + n: every field reads as where it came from.
    static Bytes Positions(std::size_t length) {
        Bytes bytes(length);
        for (std::size_t i = 0; i < length; ++i) bytes[i] = static_cast<BYTE>(0xA0 + i);
        return bytes;
    }

    static std::vector<DWORD>& CommandPauses() {
        static std::vector<DWORD> pauses;
        return pauses;
    }

private:
    std::vector<std::unique_ptr<sti::ScopedEmulatedDevice>> m_devices;
    std::unique_ptr<TempDir> m_stateDir;
};
