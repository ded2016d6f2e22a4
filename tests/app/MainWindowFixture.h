#pragma once
// The main window against emulated scanners of the model profiles, reached
// through the whole road (command layer, connection library, emulated
// driver); a program folder, configuration and language object of the
// test's own; a scripted message service that fails the test on any box it
// does not expect. Timers fire only when the script fires them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/AppResource.h"
#include "app/CHarrowfeldDlg.h"
#include "device/commands/CommandLayerFixture.h"
#include "emulator/ModelProfile.h"
#include "emulator/ProfileEmulator.h"
#include "platform/ProgramFolder.h"
#include "platform/sti/EmulatedDevices.h"
#include "platform/ui/DialogTester.h"
#include "resources/CResIni.h"
#include "resources/StringTable.h"
#include "support/ScriptedMessages.h"
#include "support/TempDir.h"

class MainWindow : public CommandLayer {
protected:
    using Script = std::function<void(CHarrowfeldDlg& dlg, DialogTester& t)>;

    void SetUp() override {
        CommandLayer::SetUp();
        const char* config = std::getenv("XDG_CONFIG_HOME");
        m_savedConfig = config ? config : "";
        setenv("XDG_CONFIG_HOME", (dir.path() / "config").c_str(), 1);
        std::filesystem::create_directories(dir.path() / "program");
        SetProgramFolderForTesting((dir.path() / "program").string());
        AppIni() = CResIni();
        AppIni().InitStringTable(MessageTable.data(), MESSAGE_TABLE_COUNT);
        RemoveScanners();
        messages = std::make_unique<ScriptedMessages>();
    }
    void TearDown() override {
        EXPECT_EQ(messages->pending(), 0u) << "expected message boxes not shown";
        EXPECT_TRUE(DialogTester::TakeProblems().empty());
        messages.reset();
        RemoveScanners();
        AppIni() = CResIni();
        SetProgramFolderForTesting("");
        setenv("XDG_CONFIG_HOME", m_savedConfig.c_str(), 1);
        CommandLayer::TearDown();
    }

    // Attaches one more scanner of a profile (a new one of its model, its
    // state in a file of the test's own).
    std::shared_ptr<emu::ScannerEmulator> AddProfile(int modelCode, const sti::EmulatedDeviceOptions& options = {}) {
        const emu::ModelProfile* profile = emu::ModelProfile::FindByModelCode(modelCode);
        if (!profile) return nullptr;
        return AddProfile(*profile, options);
    }
    // The same for a profile of the test's own (a changed copy of one).
    std::shared_ptr<emu::ScannerEmulator> AddProfile(const emu::ModelProfile& profile,
                                                     const sti::EmulatedDeviceOptions& options = {}) {
        const std::string state = (dir.path() / ("scanner" + std::to_string(++m_count) + ".state")).string();
        auto emulator = emu::MakeProfileEmulator(profile, state);
        m_devices.push_back(std::make_unique<sti::ScopedEmulatedDevice>(emulator, options));
        return emulator;
    }
    void RemoveScanners() {
        m_devices.clear();
        sti::ClearEmulatedDevices();
    }
    // Dorvik.ini of the program folder.
    void WriteDorvik(const std::string& text) { dir.Write("program/Dorvik.ini", text); }

    // Runs the main window as start-up does (service mode), the script
    // seeing it right after its initialisation. The script ends it.
    INT_PTR Run(const Script& script, const std::function<void(CHarrowfeldDlg&)>& prepare = nullptr) {
        CHarrowfeldDlg dlg;
        dlg.m_bServiceMode = 1;
        if (prepare) prepare(dlg);
        return DialogTester::RunModal(dlg, [&](DialogTester& t) { script(dlg, t); });
    }
    // Closes the window as the Close button does.
    static void Close(DialogTester& t) { EXPECT_TRUE(t.Click(IDCANCEL)); }

    static std::string Text(UINT id) { return AppIni().LoadStringEX(id); }
    // The status as the box shows it (lines joined by CR LF).
    static std::string Lines(std::initializer_list<UINT> ids) {
        std::string text;
        for (UINT id : ids) text += (text.empty() ? "" : "\r\n") + Text(id);
        return text;
    }

    TempDir dir;
    std::unique_ptr<ScriptedMessages> messages;

private:
    std::string m_savedConfig;
    int m_count = 0;
    std::vector<std::unique_ptr<sti::ScopedEmulatedDevice>> m_devices;
};
