#pragma once
// Scanners of the emulated profiles reached through the whole road (the
// command layer, the connection library, the emulated driver), each
// starting as a new scanner of its model; a program folder and registry of
// the test's own, and a scripted message service that fails the test on
// any box it does not expect.
#include <cctype>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CommandLayerFixture.h"
#include "device/model/CScannerInfo.h"
#include "device/model/ModelTable.h"
#include "emulator/ModelProfile.h"
#include "emulator/ProfileEmulator.h"
#include "platform/ProgramFolder.h"
#include "platform/sti/DriverDescriptions.h"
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
        return AddProfile(*profile, options);
    }
    // Attaches one more scanner of a profile given whole (a built-in one, a
    // changed copy, or one with further preset blocks).
    std::shared_ptr<emu::ScannerEmulator> AddProfile(const emu::ModelProfile& profile,
                                                     const sti::EmulatedDeviceOptions& options = {}) {
        const std::string state =
            (m_dir.path() / ("scanner" + std::to_string(++m_scannerCount) + ".state")).string();
        auto emulator = emu::MakeProfileEmulator(profile, state);
        m_profileDevices.push_back(std::make_unique<sti::ScopedEmulatedDevice>(emulator, options));
        return emulator;
    }
    // Detaches every scanner, attaches one of the profile and opens it for
    // `info` (service mode, no dialog); the emulator, or null.
    std::shared_ptr<emu::ScannerEmulator> OpenProfile(int modelCode, CScannerInfo& info) {
        const emu::ModelProfile* profile = emu::ModelProfile::FindByModelCode(modelCode);
        if (!profile) return nullptr;
        return OpenProfile(*profile, info);
    }
    // The same for a profile given whole. An OEM partner's product is
    // opened under every brand's lists (brand kind 1), the maker's under its
    // own (0); the driver shows an OEM product under its maker's name.
    std::shared_ptr<emu::ScannerEmulator> OpenProfile(const emu::ModelProfile& profile, CScannerInfo& info) {
        RemoveScanners();
        const sti::EmulatedDeviceOptions driver = DriverOf(profile);
        auto emulator = AddProfile(profile, driver);
        info.Open(1, driver.vendorDescription.empty() ? 0 : 1, 1, 0, 0, 1);
        if (info.valid != 1) return nullptr;
        WireLog::Get().Clear();
        return emulator;
    }
    // The driver descriptions of an OEM partner's product (its vendor
    // written as a name: "LUQUENT" shows as "Luquent"); the maker's own as
    // the emulated driver chooses.
    static sti::EmulatedDeviceOptions DriverOf(const emu::ModelProfile& profile) {
        sti::EmulatedDeviceOptions options;
        if (sti::IsMakersVendor(profile.vendor) || profile.vendor.empty()) return options;
        options.vendorDescription = profile.vendor.substr(0, 1);
        for (size_t i = 1; i < profile.vendor.size(); ++i)
            options.vendorDescription += static_cast<char>(std::tolower(static_cast<unsigned char>(profile.vendor[i])));
        options.deviceDescription = profile.product;
        return options;
    }
    // Detaches every scanner, attaches one of the profile, opens it and
    // identifies it for `info` with the faults `arm` sets, as the main
    // window connects (PollingInProgress: no messages); the faults are
    // cleared afterwards.
    ::testing::AssertionResult IdentifyWithFaults(CScannerInfo& info, int modelCode,
                                                  const std::function<void(emu::ScannerEmulator&)>& arm) {
        RemoveScanners();
        auto scanner = AddProfile(modelCode);
        DeviceRecord records[MAX_DEVICES];
        if (!scanner || Enumerate(records) != 1 || DevOpen(&records[0]) != 0)
            return ::testing::AssertionFailure() << "model " << modelCode << " not listed or not opened";
        arm(*scanner);
        messages->AllowAny(IDOK);
        PollingInProgress = 1;
        const BOOL identified = info.Identify(records[0], 0);
        PollingInProgress = 0;
        scanner->Faults().Clear();
        if (identified != 1) return ::testing::AssertionFailure() << "model " << modelCode << " not identified";
        return ::testing::AssertionSuccess();
    }
    // A scanner of `modelCode` built on the pages of another model's
    // profile: the code's first table name as product identification.
    static emu::ModelProfile ProfileAs(int modelCode, int baseCode) {
        emu::ModelProfile profile = *emu::ModelProfile::FindByModelCode(baseCode);
        profile.modelCode = modelCode;
        profile.product = std::string(GetModelName(static_cast<BYTE>(modelCode)));
        profile.deviceClass = 0;
        return profile;
    }
    // The built-in profile whose pages a code without one of its own
    // borrows: the nearest code of its family (board, attachment and the
    // family the program tells it by).
    static int FamilyBase(int modelCode) {
        struct Span {
            int first, last, base;
        };
        static constexpr Span kFamilies[] = {
            {2, 4, 3},    {7, 7, 1},    {9, 9, 1},    {30, 31, 1},  {6, 6, 5},    {10, 10, 8},  {16, 16, 14},
            {25, 26, 12}, {32, 32, 12}, {18, 21, 17}, {23, 23, 22}, {29, 29, 28}, {34, 34, 33}, {38, 40, 37},
            {43, 43, 42}, {46, 46, 45}, {48, 53, 47}, {56, 56, 55}, {59, 60, 57}, {61, 61, 58}, {63, 66, 62},
            {69, 69, 67}, {70, 70, 68}, {72, 73, 71}, {76, 76, 75}, {78, 78, 77}, {79, 79, 80}, {81, 83, 80},
        };
        for (const Span& s : kFamilies)
            if (modelCode >= s.first && modelCode <= s.last) return s.base;
        return modelCode;
    }
    // A scanner of `modelCode`: its own profile, else one on its family's
    // pages (FamilyBase). A product the brand lists do not name is admitted
    // by its device class: codes 16 and 34 by the class that names them,
    // codes from 47 on (which no class renames) by class 15.
    static emu::ModelProfile FamilyProfile(int modelCode) {
        if (const emu::ModelProfile* own = emu::ModelProfile::FindByModelCode(modelCode)) return *own;
        emu::ModelProfile profile = ProfileAs(modelCode, FamilyBase(modelCode));
        if (modelCode == 16) profile.deviceClass = 18;
        if (modelCode == 34) profile.deviceClass = 19;
        if (modelCode >= 47) profile.deviceClass = 15;
        // Code 6 reports the maker's former vendor name, as its sibling 8.
        if (modelCode == 6) profile.vendor = "R.T.Z.";
        return profile;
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
