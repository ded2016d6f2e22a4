#pragma once
// The system's picture of one scanner: whether one is identified and open,
// which model it is, how it is attached, the ids every command takes, its
// versions, memory, network settings and the capability flags it reports.
// Everything model-dependent asks this object, through its fields and its
// model-family predicates; its formatters give every text shown of it.
#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "device/connection/DeviceRecord.h"
#include "device/model/StringLoader.h"
#include "platform/WinTypes.h"

// Reads one integer key of the capability section of the debug file, with
// its default (the platform's profile-integer read in the program).
using SupportInfoReader = std::function<int(const char* key, int defaultValue)>;

// The values simulation puts in place of what a scanner would report.
struct SimulatedMemory {
    WORD front;  // simulated front (or total) memory in MB
    WORD back;   // simulated back memory in MB
};
struct SimulatedBoard {
    BYTE terminator;
    BYTE mainBoard;
    BYTE ga1;
    BYTE ga2;
    BYTE ga3;
};

// What identification reads after the board page, by family.
struct BoardFollowUp {
    BOOL readPaperDetectSize;
    BOOL readBuzzer;
};

class CScannerInfo {
public:
    CScannerInfo();

    // Identity and connection.
    int valid = 0;
    int terminatorEnabled = 0;
    int PreImprinter = 0;
    int PostImprinter = 0;
    int optionUnitPresent = 0;
    int OptFlatbed = 0;
    int colourOption = 1;
    int PowerOffSupport = 0;
    int StandbySupport = 0;
    WORD powerOffMinutes = 0;
    int StanbyExt72 = 0;
    int WrnDsp = 0;
    int ScanningGrassWrnDsp = 0;
    int SupReduceOperatingSound = 0;
    int model13Option = 0;
    BYTE modelCode = 0;
    BYTE connectionKind = 0;  // 1 ASPI SCSI, 2 STI SCSI, 3 USB 2.0, 4 USB 1.1, 5 USB 3.0, 6 network
    BYTE controlBoardVersion = 0;
    BYTE ga1Version = 0;
    BYTE ga2Version = 0;
    BYTE ga3Version = 0;
    BYTE ga1Minor = 0;
    BYTE ga2Minor = 0;
    char vendorId[9] = {};
    char productName[17] = {};
    char internalDeviceName[256] = {};
    char productRevision[5] = {};

    // Versions.
    char firmwareVersion[5] = {};
    char firmwareSuffix[2] = {};
    char panelFirmwareVersion[5] = {};
    char panelFirmwareSuffix[2] = {};
    char ifBootFirmwareVersion[5] = {};
    char ifBootFirmwareSuffix[2] = {};
    char mechaFirmwareVersion[5] = {};
    char mechaFirmwareSuffix[2] = {};
    char preImprinterFirmwareVersion[5] = {};
    char postImprinterFirmwareVersion[5] = {};
    BYTE lcdBoardVersion = 0;

    // Network (models with a LAN interface); addresses in network order.
    BYTE macPage[8] = {};
    BYTE ipAddress[4] = {};
    BYTE apIpAddress[4] = {};
    char networkStatus[33] = {};
    BYTE subnetMask[4] = {};
    BYTE apSubnetMask[4] = {};
    BYTE defaultGateway[4] = {};
    BYTE apGateway[4] = {};
    BYTE leaseStart[4] = {};
    BYTE leaseEnd[4] = {};
    DWORD leasePeriod = 0;
    BYTE dnsServer1[4] = {};
    BYTE dnsServer2[4] = {};
    BYTE winsServer1[4] = {};
    BYTE winsServer2[4] = {};
    char hostName[17] = {};
    char stationSsid[33] = {};
    char apSsid[33] = {};
    BYTE confirmWiredIf = 0;
    BYTE confirmWirelessIf = 0;
    BYTE confirmApIf = 0;
    BYTE confirmWired8021x = 0;
    BYTE changeableToWired = 0;
    BYTE changeableToWireless = 0;
    BYTE changeableToAp = 0;
    BYTE dhcp = 0;
    BYTE autoIp = 0;
    BYTE ipFilter = 0;
    BYTE stationChannel = 0;
    BYTE apChannel = 0;
    BYTE apMaxChannel = 0;
    BYTE intensity = 0;
    BYTE infrastructure = 0;
    BYTE adhoc = 0;
    BYTE communicationMode = 0;
    BYTE authOpen = 0;
    BYTE authShare = 0;
    BYTE authWpaPsk = 0;
    BYTE authWpa2Psk = 0;
    BYTE authWpaEap = 0;
    BYTE authWpa2Eap = 0;
    BYTE encNone = 0;
    BYTE encWep64 = 0;
    BYTE encWep128 = 0;
    BYTE encTkip = 0;
    BYTE encAes = 0;
    BYTE encAesTkip = 0;
    BYTE enterpriseVerifyCertificate = 0;
    BYTE enterpriseAuthMethod = 0;  // 1 EAP-TTLS, 2 EAP-TLS, 3 PEAPv0, else disabled
    BYTE currentAuthMethod = 0;
    BYTE currentEncryption = 0;
    DWORD communicationSpeed = 0;
    char stationUserId[33] = {};
    char anonymousId[33] = {};
    BYTE wired8021xVerifyCertificate = 0;
    BYTE wired8021xAuthMethod = 0;
    char wired8021xUserId[33] = {};
    int lanConnectionSetting = 0;  // 1 wired, 2 wireless station, 3 wireless simple AP, else none
    int wirelessProhibited = 0;
    int wiredProhibited = 0;
    // Which network pages identification really read (a good status and the
    // whole page): what a page did not give is shown as not available, never
    // as the zeros its fields keep.
    BOOL macPageRead = FALSE;          // 0xC0
    BOOL lanCapabilitiesRead = FALSE;  // 0xC1: connection setting, interfaces
    BOOL wiredSettingsRead = FALSE;    // 0xC5
    BOOL wired8021xRead = FALSE;       // 0xC4, qualifier 1
    BOOL stationSettingsRead = FALSE;  // 0xC4, qualifier 0
    BOOL apSettingsRead = FALSE;       // 0xC6
    BOOL prohibitedFlagsRead = FALSE;  // 0xD0
    // Which identity pages identification really read, likewise: a version,
    // board value, memory size or setting of a page that did not come is
    // not the scanner's, whatever its field holds.
    BOOL deviceClassRead = FALSE;      // 0xA2: device class, compatible model
    BOOL capabilityPageRead = FALSE;   // READ(10) 0x93: imprinters, flatbed, memory, support flags
    BOOL firmwarePageRead = FALSE;     // 0x83: firmware versions
    BOOL boardPageRead = FALSE;        // 0x81: board versions, firmware suffixes, terminator
    BOOL paperDetectSizeRead = FALSE;  // 0x8A (or stored by SetPaperDetectSize)
    BOOL buzzerRead = FALSE;           // 0xA1 (or stored by SetBuzzer)
    BOOL memoryLayoutRead = FALSE;     // 0x97: the memory map (codes 57-85)

    // Device settings and hardware.
    BYTE SideID = 2;  // 1 one side only, 2 both sides
    BYTE hostAdapterId = 0;
    BYTE targetId = 0;
    BYTE deviceClass = 0;    // the scanner's own device class
    BYTE secondClassId = 0;  // the compatible (emulated) model code in use
    BYTE ifBoardVersion = 0;
    BYTE driveBoardVersion = 0;
    BYTE socVersion = 0;
    BYTE panelBoardType = 0;
    BYTE controlBoardType = 0;
    BYTE frontRelayBoardVersion = 0;
    BYTE backRelayBoardVersion = 0;
    WORD memoryMb = 0;
    WORD memoryMbBack = 0;
    BYTE paperDetectSize = 0;
    BYTE buzzerSetting = 0;
    DeviceRecord deviceRecord = {};
    int brandKind = 0;
    int includeSpecial = 0;
    int noSave = 0;
    int interfaceFilter = 0;
    char usbId[17] = {};
    int SetConverValue = 0;
    int secondReplaceCounter = 1;
    int doubleFeedFrequencyFlag = 0;
    int doubleFeedLengthFlag = 0;
    int powerOffChoice = 0;
    int DfLogFreq = 0;
    int HopperPositionSetting = 0;
    int LCDContrastSetting = 0;
    int hasAfterRollerCounters = 0;
    int PlatenAdjust = 0;
    int FeedAssist = 0;
    int DfeedNumFlag = 0;
    int DfeedNum = 0;
    int PaperTypeMode = 0;
    int DFeedRetry = 0;
    int NoizeJAM = 0;
    int ManualPressure = 0;
    int CustomLCD = 0;
    int LCDBrightnessSetting = 0;
    DWORD memoryMap[8] = {};
    // The scanner's own gain block while a horizontal-position measurement's
    // gains stand in its place (their put-back refused twice): the next
    // measurement puts these back, never the gains it reads then.
    std::optional<std::array<BYTE, 12>> gainsToPutBack;
    // The sleep timers a focus measurement turned off and could not put
    // back (refused twice): sleep enabled, minutes, power-off enabled,
    // minutes. The next measurement takes these for the scanner's own.
    std::optional<std::array<int, 4>> focusSleepToPutBack;
    // Counter setting put counts in but the identifier that marks them was
    // refused: the next Counter setting, this one or one opened later,
    // offers Write for the identifier alone.
    bool usbIdOwed = false;

    // ---- Identification and the reads of the scanner (command functions) ----
    // Fills the object from the device record and the scanner's pages; 1 when
    // a model-table row matched and, for a product identification only the
    // device class tells apart, the class page was read.
    BOOL Identify(const DeviceRecord& record, BOOL saveChoice);
    void Open(BOOL useSavedChoice, int brandKindFilter, int includeSpecialFilter, int noSaveFilter,
              int interfaceFilterValue, BOOL noDialog);
    BOOL ReadCapabilities();
    // The capability page alone, read again where identification did not
    // get it (a failed read is reported unless `quiet`): 1 when it came
    // whole and was taken.
    BOOL ReadCapabilityPage(BOOL quiet = FALSE);
    // The memory layout alone, read again where identification did not get
    // it (a failed or garbled read is reported): 1 when it came whole and
    // sound and was taken.
    BOOL ReadMemoryLayout();
    void LoadSupportInfo();
    void ReadPowerOffTime();
    BOOL ReadUsbId(char* buffer17, BOOL silent);
    BOOL WriteUsbId(const char* usbId16);
    BOOL CheckFlatbedChange(DWORD waitMs);
    BOOL CheckRearPaperExit();
    BOOL EnterMaintenanceMode();

    // ---- What identification does with what it has read ----
    // Gives the object back the state of a freshly built one in everything
    // identification fills, so nothing of an earlier scanner survives into
    // the next one. The enumeration filters and the sleep dialogs' choice stay.
    void ResetIdentification();

    // The record's model, attachment, ids and names. Clears `valid` first;
    // when no model-table row matches the product identification, returns 0
    // and changes nothing else. Otherwise starts from a reset object, fills
    // `modelCode`, `valid`, `connectionKind`, the ids, `vendorId`,
    // `productName`, `productRevision`, `deviceRecord` and
    // `internalDeviceName`, and returns 1.
    BOOL IdentifyRecord(const DeviceRecord& record);

    // The device-class page (2 bytes: device class, compatible model code)
    // and the model-code correction it drives, for the models that have one.
    // In simulation the page of some models reads a fixed pair. A page
    // shorter than 2 bytes is a failed read: nothing changes, FALSE.
    BOOL ApplyDeviceClassPage(std::span<const BYTE> page, BOOL simulation);

    // The 32-byte capability page: imprinters, flatbed, sides, colour
    // option, memory by model and the capability flags (not the option-unit
    // presence, which has its own query). With `simulated`, the option unit
    // counts as present unless the product name is on the simulation OEM list,
    // and the memory sizes are the simulated ones. A page shorter than 32
    // bytes leaves every field as it was and gives FALSE.
    BOOL ApplyCapabilityPage(std::span<const BYTE> page, const SimulatedMemory* simulated);
    // The page as the last read delivered it (`page` holds 32 bytes), with
    // the simulated memory when simulating: 0 when it came short.
    BOOL TakeCapabilityPage(const BYTE* page);

    // Simulation: every capability flag from the debug file's keys, in the
    // order of the capability table.
    void ApplySupportInfo(const SupportInfoReader& readInt);

    // The firmware-version page: 28 bytes for the models with a panel
    // firmware, 24 for the others. A shorter page changes nothing (FALSE).
    size_t FirmwareVersionPageLength() const;
    BOOL ApplyFirmwareVersionPage(std::span<const BYTE> page, BOOL simulation);

    // The board page by family (4 or 16 bytes). With `simulated`, the board
    // values of the debug file replace the page's bytes as simulation does.
    // A shorter page changes nothing (FALSE).
    size_t BoardPageLength() const;
    BOOL ApplyBoardPage(std::span<const BYTE> page, const SimulatedBoard* simulated);
    // Whether the detected paper size and the buzzer setting are read after
    // the board page, by whether it read well (boardPageRead).
    BoardFollowUp GetBoardFollowUp() const;

    // The memory layout (models 57-85): eight big-endian values from bytes
    // 0-31. A page shorter than 32 bytes, one of 0xFF in each of those bytes
    // (garbled on the way), or a model without the page, changes nothing
    // (FALSE).
    BOOL HasMemoryLayout() const;
    BOOL ApplyMemoryLayoutPage(std::span<const BYTE> page);

    // The MAC address page (8 bytes, missing bytes as 0).
    void ApplyMacPage(std::span<const BYTE> page);

    // The network pages of models with a LAN interface. Each is decoded from
    // a cleared buffer of its layout's length, so bytes a short reply does
    // not carry read as 0.
    void ApplyNetworkCapabilitiesPage(std::span<const BYTE> page);  // 0xC1, 4 bytes
    void ApplyNetworkSettingsPage(std::span<const BYTE> page);      // 0xC5, 128 bytes
    void ApplyNetworkConfigPage(std::span<const BYTE> page, BYTE qualifier);  // 0xC4, 236 bytes
    size_t NetworkSettingsExtraLength() const;  // 0xC6: 122 with wireless LAN, else 110
    void ApplyNetworkSettingsExtraPage(std::span<const BYTE> page);
    // 0xD0, 4 bytes: the prohibited flags; both 0 when the read failed.
    void ApplyAdditionalSupportFlagsPage(std::span<const BYTE> page, BOOL readOk);

    // The last step: keeps the after-roller-counter answer for the counters.
    void FinishIdentification();

    // ---- Changes that dialogs make after they have changed the scanner ----
    void ClearVersionInfo();
    void SetBuzzer(BYTE value);
    void SetPaperDetectSize(BYTE value);
    void SetCompatibleIds(BYTE compatibleModel, BYTE newDeviceClass);

    // ---- Model-family predicates: 1 or 0 ----
    BOOL IsModelCode47to53() const;
    BOOL IsModelCode57or59or60() const;
    BOOL IsModelCode58or61() const;
    BOOL IsModelCode62to66() const;
    BOOL IsModelCode67to70() const;
    BOOL IsModelCode71to73() const;
    BOOL IsModelCode74() const;
    BOOL IsModelCode75to78() const;
    BOOL IsModelCode79to83() const;
    BOOL IsModelCode67to85() const;
    BOOL IsModelCode68or70or76or78() const;
    BOOL IsModelCode67or69or75or77() const;
    BOOL HasLanInterface() const;
    BOOL HasWiredLanOnly() const;
    BOOL HasWirelessLan() const;
    BOOL IsModelCode85BaseModel() const;
    BOOL IsModelCode13WithBoard5() const;
    BOOL IsFlatbedOptionSupported() const;
    BOOL IsFlatbedConnected() const;
    // Whether the flatbed state is known: read from the capability page, or
    // the flatbed option unit itself, which is its own flatbed.
    BOOL FlatbedStateKnown() const { return capabilityPageRead || modelCode == 44; }
    BOOL HasAfterRollerCounters() const;
    BOOL IsOemVariantForBrandMode() const;
    // Simulation: a flatbed-capable model reports its option unit unless its
    // product name is on the simulation OEM list.
    BOOL IsSimulatedOptionUnitPresent() const;

    // ---- Formatters: window kinds take their words by string id ----
    std::string FormatProductName(const StringLoader& load) const;
    std::string FormatInterface(BOOL report, const StringLoader& load) const;
    std::string FormatLanConnection(BOOL report, const StringLoader& load) const;
    std::string FormatWirelessMode(BOOL report, const StringLoader& load) const;
    std::string FormatIpAddress(BOOL report) const;
    std::string FormatSubnetMask() const;
    std::string FormatDefaultGateway() const;
    std::string FormatDnsServer1() const;
    std::string FormatDnsServer2() const;
    std::string FormatWinsServer1() const;
    std::string FormatWinsServer2() const;
    std::string FormatApIpAddress() const;
    std::string FormatApSubnetMask() const;
    std::string FormatApGateway() const;
    std::string FormatLeaseStart() const;
    std::string FormatLeaseEnd() const;
    std::string FormatLeasePeriod() const;
    std::string FormatMacAddress() const;
    std::string FormatNetworkStatus(BOOL force) const;
    std::string FormatAuthMethod(BOOL wired) const;
    std::string FormatFirmwareVersion(BOOL withSuffix) const;
    std::string FormatIfBootFirmwareVersion(BOOL withSuffix) const;
    std::string FormatPanelFirmwareVersion(BOOL withSuffix) const;
    std::string FormatMechaFirmwareVersion(BOOL withSuffix) const;
    std::string FormatControlBoardVersion() const;
    std::string FormatDriveBoardVersion() const;
    std::string FormatIfBoardVersion() const;
    std::string FormatLcdBoardVersion() const;
    std::string FormatSocVersion() const;
    std::string FormatPanelBoardType() const;
    std::string FormatControlBoardId() const;
    std::string FormatCcdBoardVersion(BOOL front) const;
    std::string FormatRelayBoardVersion(BOOL front) const;
    std::string FormatGaVersion(int index) const;
    std::string FormatMemorySize(int index) const;
    std::string FormatTerminator(const StringLoader& load) const;
    std::string FormatTerminatorForReport() const;
    std::string FormatImprinter(BOOL post, const StringLoader& load) const;
    std::string FormatImprinterForReport(BOOL post) const;
    std::string FormatFlatbedState(const StringLoader& load) const;
    std::string FormatFlatbedStateForReport() const;
    std::string FormatPaperDetectSize() const;
    std::string FormatBuzzer() const;
    std::string FormatCompatibleMode(const StringLoader& load) const;
    // `systemLanguage` is the system's default language id: simplified
    // Chinese systems get their own part number for some models.
    std::string FormatRollerKitParts(LANGID systemLanguage, const StringLoader& load) const;
    std::string GetCleaningVideoUrl() const;
};
