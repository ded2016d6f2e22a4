// What CScannerInfo asks the scanner: identification with its page reads,
// the capability read, the USB identifier, the checks before a connection
// attempt and before runs that need the rear paper exit, and the
// maintenance mode.
#include <algorithm>
#include <array>
#include <cstring>

#include "device/commands/CmdExecute.h"
#include "device/commands/CommandBuilders.h"
#include "device/commands/CommandConventions.h"
#include "device/commands/DeviceSession.h"
#include "device/commands/OperationMode.h"
#include "device/commands/OptionUnitCommands.h"
#include "device/commands/ReportCommandResult.h"
#include "device/commands/SensorReadCommands.h"
#include "device/commands/VendorReadCommands.h"
#include "device/commands/VendorWriteCommands.h"
#include "device/connection/SelectedScanner.h"
#include "device/model/CScannerInfo.h"
#include "device/model/CSleepTimers.h"
#include "device/model/DebugSimulation.h"
#include "device/model/ModelCodeCorrection.h"
#include "device/model/ModelCodeSet.h"
#include "device/model/ModelTable.h"
#include "device/model/ScannerOpening.h"
#include "platform/PrivateProfile.h"
#include "platform/ui/MessageService.h"
#include "resources/CResIni.h"
#include "resources/StringIds.h"

namespace {

constexpr BYTE kDeviceClassPage = 0xA2;
constexpr BYTE kFirmwareVersionPage = 0x83;
constexpr BYTE kBoardPage = 0x81;
constexpr BYTE kCapabilitiesPage = 0xA3;
constexpr DWORD kDeviceClassPageLength = 2;
constexpr size_t kCapabilityPageLength = 32;
constexpr size_t kLongestVersionPage = 28;
constexpr size_t kLongestBoardPage = 16;
constexpr size_t kMemoryLayoutLength = 64;
constexpr size_t kNetworkCapabilitiesLength = 4;

// Models that read the 130-byte capabilities page twice with messages, and
// those that read it once silently; nothing uses the answers, but the
// scanners expect the reads during identification.
constexpr ModelCodeSet kCapabilitiesReadTwice{13, {17, 23}, 28, 29, 45, 46};
constexpr ModelCodeSet kCapabilitiesReadSilently{12, 14, 16, {25, 27}, 32};

constexpr BYTE kConnectionUsb2 = 3;
constexpr BYTE kConnectionUsb11 = 4;
constexpr BYTE kRearExitModel = 54;

bool IsSimulation() { return SimulationMode == 1; }

// The bytes of a page read that really came: a short reply is a short page,
// which the decoders refuse, never a page padded with zeros.
std::span<const BYTE> Received(const BYTE* page, size_t length) {
    return std::span<const BYTE>(page, std::min<size_t>(length, CmdGetTransferredLength()));
}

}  // namespace

BOOL CScannerInfo::Identify(const DeviceRecord& record, BOOL saveChoice) {
    valid = 0;
    if (GetModelTable().empty()) return 0;
    if (!IdentifyRecord(record)) return 0;

    // The device-class page of the older models: read silently with ids 0.
    if (HasDeviceClassCorrection(modelCode)) {
        BYTE page[kDeviceClassPageLength] = {};
        if (CmdVendorRead(kDeviceClassPage, 0, 0, page, kDeviceClassPageLength, 0) == 0)
            deviceClassRead = ApplyDeviceClassPage(Received(page, kDeviceClassPageLength), IsSimulation());
        // Without its class such a scanner is no model this program knows:
        // taken for the code of its product identification, it would be
        // given another model's buttons, pages and flash layouts. The
        // window tries the connection again at its next poll.
        if (!deviceClassRead && NeedsDeviceClass(modelCode)) {
            valid = 0;
            return 0;
        }
    }

    ReadCapabilities();

    {
        std::array<BYTE, kLongestVersionPage> page{};
        const size_t length = FirmwareVersionPageLength();
        if (CmdVendorRead(kFirmwareVersionPage, 0, 0, page.data(), static_cast<DWORD>(length), 0) == 0)
            firmwarePageRead = ApplyFirmwareVersionPage(Received(page.data(), length), IsSimulation());
    }

    {
        std::array<BYTE, kLongestBoardPage> page{};
        const size_t length = BoardPageLength();
        if (CmdVendorRead(kBoardPage, 0, 0, page.data(), static_cast<DWORD>(length), 0) == 0) {
            SimulatedBoard simulated{};
            if (IsSimulation()) {
                int terminator = 0, mainBoard = 0, ga1 = 0, ga2 = 0, ga3 = 0;
                LoadDummyBoardVersions(&terminator, &mainBoard, &ga1, &ga2, &ga3);
                simulated = {static_cast<BYTE>(terminator), static_cast<BYTE>(mainBoard),
                             static_cast<BYTE>(ga1), static_cast<BYTE>(ga2), static_cast<BYTE>(ga3)};
            }
            boardPageRead = ApplyBoardPage(Received(page.data(), length), IsSimulation() ? &simulated : nullptr);
        }
        const BoardFollowUp followUp = GetBoardFollowUp();
        BYTE value = 0;
        if (followUp.readPaperDetectSize && GetDetectPaperSize(hostAdapterId, targetId, &value)) {
            paperDetectSize = value;
            paperDetectSizeRead = TRUE;
        }
        if (followUp.readBuzzer && GetBuzzerSetting(hostAdapterId, targetId, &value)) {
            buzzerSetting = value;
            buzzerRead = TRUE;
        }
    }

    if (saveChoice && !noSave) SaveSelectedScanner(record);

    ReadUsbId(usbId, TRUE);

    if (HasMemoryLayout()) {
        BYTE page[kMemoryLayoutLength] = {};
        if (GetMemoryLayout(hostAdapterId, targetId, page, 1)) memoryLayoutRead = ApplyMemoryLayoutPage(page);
    }

    {
        BYTE page[sizeof macPage] = {};
        GetMacAddress(hostAdapterId, targetId, page, &macPageRead);
        if (macPageRead) ApplyMacPage(page);
    }

    if (HasLanInterface()) {
        // A page that did not come leaves its fields at their reset zeros
        // and its flag clear, so that they are not shown as the scanner's.
        BYTE capabilities[kNetworkCapabilitiesLength] = {};
        GetNetworkCapabilities(hostAdapterId, targetId, capabilities, &lanCapabilitiesRead);
        if (lanCapabilitiesRead) ApplyNetworkCapabilitiesPage(capabilities);

        BYTE settings[NETWORK_SETTINGS_LEN] = {};
        GetNetworkSettings(hostAdapterId, targetId, settings, &wiredSettingsRead);
        if (wiredSettingsRead) ApplyNetworkSettingsPage(settings);

        BYTE config[NETWORK_CONFIG_LEN] = {};
        GetNetworkConfig1(hostAdapterId, targetId, config, &wired8021xRead);
        if (wired8021xRead) ApplyNetworkConfigPage(config, 1);
        GetNetworkConfig0(hostAdapterId, targetId, config, &stationSettingsRead);
        if (stationSettingsRead) ApplyNetworkConfigPage(config, 0);

        BYTE extra[NETWORK_SETTINGS_EXTRA_LEN] = {};
        const size_t extraLength = NetworkSettingsExtraLength();
        GetNetworkSettingsExtra(hostAdapterId, targetId, extra, static_cast<DWORD>(extraLength), &apSettingsRead);
        if (apSettingsRead) ApplyNetworkSettingsExtraPage(std::span<const BYTE>(extra, extraLength));

        BYTE flags[4] = {};
        prohibitedFlagsRead = GetAdditionalSupportFlags(hostAdapterId, targetId, flags, 0) ? TRUE : FALSE;
        ApplyAdditionalSupportFlagsPage(flags, prohibitedFlagsRead);
    }

    SenseTableModelCode = modelCode;
    FinishIdentification();
    return 1;
}

void CScannerInfo::Open(BOOL useSavedChoice, int brandKindFilter, int includeSpecialFilter, int noSaveFilter,
                        int interfaceFilterValue, BOOL noDialog) {
    brandKind = brandKindFilter;
    includeSpecial = includeSpecialFilter;
    noSave = noSaveFilter;
    interfaceFilter = interfaceFilterValue;
    // The flag says the opening must not ask (the unattended report): the
    // selection dialog is offered only without it.
    valid = OpenScanner(this, useSavedChoice, noDialog ? 0 : 1) == 1 ? 1 : 0;
}

BOOL CScannerInfo::ReadCapabilities() {
    optionUnitPresent = GetOptionUnitConnected(hostAdapterId, targetId);

    BYTE page[kCapabilityPageLength] = {};
    if (CmdReadConfigPage(0, 0, page) != 0) return 0;
    if (!TakeCapabilityPage(page)) return 0;

    if (kCapabilitiesReadTwice.Contains(modelCode)) {
        BYTE capabilities[CAPABILITIES_LEN] = {};
        GetCapabilities(0, 0, capabilities, 1);
        std::memset(capabilities, 0, sizeof capabilities);
        GetCapabilities(0, 0, capabilities, 0);
    } else if (kCapabilitiesReadSilently.Contains(modelCode)) {
        BYTE capabilities[CAPABILITIES_LEN] = {};
        CmdVendorReadQ3(kCapabilitiesPage, 0, 0, capabilities, 0, 0, CAPABILITIES_LEN);
    }

    if (IsSimulation()) LoadSupportInfo();
    ReadPowerOffTime();
    return 1;
}

BOOL CScannerInfo::TakeCapabilityPage(const BYTE* page) {
    const std::span<const BYTE> received = Received(page, kCapabilityPageLength);
    if (received.size() < kCapabilityPageLength) return 0;
    SimulatedMemory simulated{};
    if (IsSimulation()) {
        int front = 0, back = 0;
        LoadDummyMemorySizes(&front, &back);
        simulated = {static_cast<WORD>(front), static_cast<WORD>(back)};
    }
    capabilityPageRead = ApplyCapabilityPage(received, IsSimulation() ? &simulated : nullptr);
    return capabilityPageRead;
}

BOOL CScannerInfo::ReadCapabilityPage(BOOL quiet) {
    BYTE page[kCapabilityPageLength] = {};
    const DWORD status = CmdReadConfigPage(hostAdapterId, targetId, page);
    if (!ReadSucceeded(status, kCapabilityPageLength, FailureStyle::Quiet, quiet ? 1 : 0)) return 0;
    // A broken page is refused as a failed read is, with its report.
    if (!TakeCapabilityPage(page)) return RefuseShortReply(FailureStyle::Quiet, quiet ? 1 : 0);
    return 1;
}

BOOL CScannerInfo::ReadMemoryLayout() {
    if (!HasMemoryLayout()) return 0;
    BYTE page[kMemoryLayoutLength] = {};
    if (!GetMemoryLayout(hostAdapterId, targetId, page, 0)) return 0;
    memoryLayoutRead = ApplyMemoryLayoutPage(page);
    // A garbled layout is refused as a failed read is, with its report.
    if (!memoryLayoutRead) return RefuseShortReply(FailureStyle::Reported);
    return 1;
}

void CScannerInfo::LoadSupportInfo() {
    const std::string file = ProgramFolderFile("Debug5283.ini");
    ApplySupportInfo([&file](const char* key, int defaultValue) {
        return static_cast<int>(GetPrivateProfileIntA("SUPPORTINFO", key, defaultValue, file.c_str()));
    });
}

void CScannerInfo::ReadPowerOffTime() {
    ReadUsbId(usbId, TRUE);
    if (!PowerOffSupport && !StandbySupport) return;
    CSleepTimers timers(this);
    timers.powerOffEnabled = 1;
    timers.powerOffMinutes = 30;
    timers.Read();
    powerOffMinutes = timers.powerOffEnabled ? timers.powerOffMinutes : 0;
}

BOOL CScannerInfo::ReadUsbId(char* buffer17, BOOL silent) {
    if (!buffer17) return 0;
    return GetUsbId(hostAdapterId, targetId, buffer17, silent ? 1 : 0) ? 1 : 0;
}

BOOL CScannerInfo::WriteUsbId(const char* usbId16) {
    if (!usbId16) return 0;
    // The write sends 16 characters: a shorter text is padded with zeros,
    // which go out as blanks, rather than reading past its end.
    char text[sizeof usbId] = {};
    std::strncpy(text, usbId16, sizeof text - 1);
    return SetUsbId(hostAdapterId, targetId, text) ? 1 : 0;
}

BOOL CScannerInfo::CheckFlatbedChange(DWORD waitMs) {
    if (!valid) return 0;
    if (connectionKind != kConnectionUsb2 && connectionKind != kConnectionUsb11) return 0;
    if (IsFlatbedOptionSupported() != 1) return 0;

    CommandPause(waitMs);
    BOOL changed = 0;
    if (modelCode == 44) changed = CountConnectedDevices() != 1;
    else if (IsFlatbedConnected()) changed = !FindOptionUnitRecord(nullptr);
    else changed = FindOptionUnitRecord(nullptr) ? 1 : 0;

    if (!CheckScannerReady(hostAdapterId, targetId)) valid = 0;
    CommandPause(waitMs);
    return changed;
}

BOOL CScannerInfo::CheckRearPaperExit() {
    if (modelCode != kRearExitModel) return 0;
    BYTE sensors[6] = {};
    if (!GetSensorStatusEx(hostAdapterId, targetId, sensors, 0)) return 1;
    if (sensors[3] & 0x01) return 0;
    AfxMessageBox(AppIni().LoadStringEX(IDS_CONFIRM_STRAIGHT_PATH_SWITCHING));
    return 1;
}

BOOL CScannerInfo::EnterMaintenanceMode() {
    if (modelCode == 36 || IsModelCode67to85()) return 1;
    // The write's status is not looked at: the functions go on either way.
    SetOperationMode(hostAdapterId, targetId, 5, 0, 0, 0, 0);
    return 1;
}
