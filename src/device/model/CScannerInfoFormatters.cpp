// Every text the panel, the error log and the report show of the scanner:
// one formatter per item, so the rules live here only.
#include <cstdio>
#include <string_view>

#include "device/model/CScannerInfo.h"
#include "device/model/CleaningVideoTable.h"
#include "device/model/ModelCodeSet.h"
#include "resources/StringIds.h"

namespace {

// Models that show their GA1 and GA2 versions with a minor version.
constexpr ModelCodeSet kGaWithMinor{13, {17, 23}, 28, 29, 45, 46};

// Compatible-mode names: the compatible model code and its string id, in the
// order the device class counts them.
struct CompatibleModeRow {
    // Compared with secondClassId. The codes are not quite in row order: 21 stands before 19 and
    // 20, so a code cannot be used to work out its row.
    BYTE code;
    UINT stringId;
};
// Both order and content matter here, because FormatCompatibleMode searches by code first and then
// uses deviceClass as a zero-based index. Index 18 is the row with code 21 and string 3179.
// Inserting or sorting rows would shift the names found by index.
constexpr CompatibleModeRow kCompatibleModes[] = {
    {1, 3125},  {2, 3121},  {3, 3123},  {4, 3126},  {5, 3119},  {6, 3138},  {7, 3137},
    {8, 3127},  {9, 3120},  {10, 3128}, {11, 3129}, {12, 3130}, {13, 3131}, {14, 3132},
    {15, 3133}, {16, 3116}, {17, 3117}, {18, 3118}, {21, 3179}, {19, 3180}, {20, 3181},
};

// Roller exchange kits: the part-number lines of each model group, each line
// a part-number string and, for the two-kit models, a qualifier string.
struct RollerKitLine {
    // 0 marks an unused line. A row that gives one line leaves the second zero-initialised, and
    // FormatRollerKitParts skips it.
    UINT partId;
    UINT qualifierId;  // 0: none
};
struct RollerKitRow {
    // An inner pair such as {17, 20} is a span of codes, while a flat list such as {1, 3} names
    // single codes; the extra braces in a row make that difference.
    ModelCodeSet models;
    RollerKitLine lines[2];
};
// No model code stands in two rows, and none of these codes is in kRollerKitByLanguage. Keep it so
// when adding a model: the search stops at the first row that matches.
const RollerKitRow kRollerKits[] = {
    {{1, 3}, {{5166, 0}}},
    {{2, 4, 5, 6}, {{5167, 5176}, {5168, 5177}}},
    {{12, 13, 55, 56}, {{5163, 0}}},
    {{14, 16}, {{5164, 5180}, {5165, 5181}}},
    {{{17, 20}}, {{5170, 0}}},
    {{22}, {{5172, 0}}},
    {{37, 38}, {{5171, 5178}, {5169, 5179}}},
    {{39}, {{5171, 0}}},
    {{40, 41}, {{5174, 0}}},
    {{42, {71, 74}}, {{5173, 0}}},
    {{43}, {{5175, 0}}},
    {{45, 46}, {{5186, 0}}},
    {{54}, {{5200, 0}}},
    {{{57, 61}}, {{5201, 0}}},
    {{{67, 70}, {75, 78}}, {{5198, 0}}},
    {{84, 85}, {{5254, 0}}},
};
// These models have a part number of their own on simplified Chinese systems.
constexpr ModelCodeSet kRollerKitByLanguage{{47, 53}, {62, 66}, {79, 83}};
constexpr LANGID LANG_CHINESE_SIMPLIFIED_PRC = 0x0804;  // primary 0x04, sublanguage 0x02

// The unsigned parameter widens BYTE and WORD fields to plain numbers, and a 32-bit value with its
// top bit set still prints as positive.
std::string Number(unsigned value) { return std::to_string(value); }

std::string Dotted(const BYTE (&address)[4]) {
    char text[16];
    std::snprintf(text, sizeof text, "%d.%d.%d.%d", address[0], address[1], address[2], address[3]);
    return text;
}

// An address of the object, or "-" when it is not to be shown (an invalid
// object, or a page identification did not read).
std::string DottedIf(bool shown, const BYTE (&address)[4]) { return shown ? Dotted(address) : "-"; }

// The suffix is joined with a dot, so "1.00" and "2" give "1.00.2". An empty suffix adds no dot,
// even when the caller asks for suffixes.
std::string Version(const char* version, const char* suffix, BOOL withSuffix) {
    std::string text = version;
    if (withSuffix && suffix[0] != 0) text += "." + std::string(suffix);
    return text;
}

}  // namespace

std::string CScannerInfo::FormatProductName(const StringLoader& load) const {
    std::string text = valid ? productName : "";
    // Other models never show the option, although ApplyCapabilityPage sets colourOption for them
    // too, from an inverted bit.
    if (modelCode == 34 && colourOption) text += load(IDS_COLOR_OPTION);
    return text;
}

std::string CScannerInfo::FormatInterface(BOOL report, const StringLoader& load) const {
    if (!valid) return "";
    switch (connectionKind) {
    case 1: return "ASPI SCSI";
    case 2: return "STI SCSI";
    case 3: return "USB (2.0)";
    case 4: return "USB (1.1)";
    case 5: return "USB (3.0)";
    // The LAN case has several texts of its own. The report flag goes along because it decides
    // between fixed English text and the loaded string.
    case 6: return FormatLanConnection(report, load);
    default: return "";
    }
}

std::string CScannerInfo::FormatLanConnection(BOOL report, const StringLoader& load) const {
    // lanConnectionSetting means something only once the capabilities page has been read, so an
    // unread page shows "-" and not "None".
    if (!valid || !lanCapabilitiesRead) return "-";
    switch (lanConnectionSetting) {
    case 1: return report ? "Wired LAN" : load(IDS_LAN_CONNECT_KIND_WIRED);
    // Settings 2 and 3 are both wireless here; FormatWirelessMode is what tells station mode from
    // simple AP mode.
    case 2:
    case 3: return report ? "Wireless LAN" : load(IDS_LAN_CONNECT_KIND_WIRELESS);
    default: return report ? "None" : load(IDS_TEST_NONE);
    }
}

std::string CScannerInfo::FormatWirelessMode(BOOL report, const StringLoader& load) const {
    if (!valid) return "";
    if (wirelessProhibited || !lanCapabilitiesRead) return "-";
    switch (lanConnectionSetting) {
    case 2: return report ? "Wireless LAN (Station Mode)" : load(IDS_STRING_WIFIMODE_STATION);
    case 3: return report ? "Wireless LAN (Simple AP Mode)" : load(IDS_STRING_WIFIMODE_SIMPLEAP);
    // A wired connection, setting 1, ends here as well: wireless counts as off while the LAN cable
    // is in use.
    default: return report ? "OFF" : load(IDS_STRING_OFF);
    }
}

std::string CScannerInfo::FormatIpAddress(BOOL report) const {
    // The report takes the address of the network settings page whatever lanConnectionSetting
    // holds. The switch below, which picks an address by connection, serves the other callers.
    if (report) return wiredProhibited || !wiredSettingsRead ? "-" : Dotted(ipAddress);
    if (!valid) return "-";
    switch (lanConnectionSetting) {
    case 1: return wiredProhibited || !wiredSettingsRead ? "-" : Dotted(ipAddress);
    case 2: return wiredSettingsRead ? Dotted(ipAddress) : "-";
    // In simple AP mode the address comes from the extra settings page, so it depends on that
    // page's own read flag and not on wiredSettingsRead.
    case 3: return apSettingsRead ? Dotted(apIpAddress) : "-";
    default: return "-";
    }
}

// ApplyNetworkSettingsPage fills these six addresses in one go, so one read flag covers them. They
// do not depend on the connection setting.
std::string CScannerInfo::FormatSubnetMask() const { return DottedIf(valid && wiredSettingsRead, subnetMask); }
std::string CScannerInfo::FormatDefaultGateway() const { return DottedIf(valid && wiredSettingsRead, defaultGateway); }
std::string CScannerInfo::FormatDnsServer1() const { return DottedIf(valid && wiredSettingsRead, dnsServer1); }
std::string CScannerInfo::FormatDnsServer2() const { return DottedIf(valid && wiredSettingsRead, dnsServer2); }
std::string CScannerInfo::FormatWinsServer1() const { return DottedIf(valid && wiredSettingsRead, winsServer1); }
std::string CScannerInfo::FormatWinsServer2() const { return DottedIf(valid && wiredSettingsRead, winsServer2); }
// From here to the lease period the values come from the extra settings page, hence the other read
// flag.
std::string CScannerInfo::FormatApIpAddress() const { return DottedIf(valid && apSettingsRead, apIpAddress); }
std::string CScannerInfo::FormatApSubnetMask() const { return DottedIf(valid && apSettingsRead, apSubnetMask); }
std::string CScannerInfo::FormatApGateway() const { return DottedIf(valid && apSettingsRead, apGateway); }
// The lease start and end are addresses, the two ends of a range, and not times; that is why they
// print dotted. The duration is in leasePeriod.
std::string CScannerInfo::FormatLeaseStart() const { return DottedIf(valid && apSettingsRead, leaseStart); }
std::string CScannerInfo::FormatLeaseEnd() const { return DottedIf(valid && apSettingsRead, leaseEnd); }

std::string CScannerInfo::FormatLeasePeriod() const {
    // A period in seconds is never negative: the full unsigned range shows.
    return valid && apSettingsRead ? Number(leasePeriod) + " Sec." : "-";
}

std::string CScannerInfo::FormatMacAddress() const {
    if (!valid) return "";
    if (wiredProhibited || !macPageRead) return "-";
    char text[18];
    // The address shown is bytes 2 to 7 of the page; bytes 0 and 1 are left out. Two digits per
    // byte keep the width fixed, so 0x0A prints as "0A" and the text fills 17 of the 18
    // characters.
    std::snprintf(text, sizeof text, "%02X-%02X-%02X-%02X-%02X-%02X", macPage[2], macPage[3],
                  macPage[4], macPage[5], macPage[6], macPage[7]);
    return text;
}

std::string CScannerInfo::FormatNetworkStatus(BOOL force) const {
    // With force, an invalid object passes this test and also skips the next one, so its status
    // text is returned whatever wiredSettingsRead says.
    if (!valid && !force) return "-";
    // Forcing shows what an unidentified object holds, not a page never read.
    if (valid && !wiredSettingsRead) return "-";
    return networkStatus;
}

// ApplyNetworkConfigPage stores the wired and the station method in separate members, and each has
// its own read flag. Flag and method must be chosen by the same argument, or one page's flag would
// vouch for the other page's value.
std::string CScannerInfo::FormatAuthMethod(BOOL wired) const {
    if (!valid || !(wired ? wired8021xRead : stationSettingsRead)) return "-";
    switch (wired ? wired8021xAuthMethod : enterpriseAuthMethod) {
    case 1: return "EAP - TTLS (MSCHAPv2)";
    case 2: return "EAP - TLS";
    case 3: return "PEAPv0 (MSCHAPv2)";
    default: return "Disable";
    }
}

// The version text comes from the firmware-version page and the suffix from the board page, so a
// full text needs both to have been applied. The same holds for the three formatters below.
std::string CScannerInfo::FormatFirmwareVersion(BOOL withSuffix) const {
    return valid ? Version(firmwareVersion, firmwareSuffix, withSuffix) : "";
}
std::string CScannerInfo::FormatIfBootFirmwareVersion(BOOL withSuffix) const {
    return valid ? Version(ifBootFirmwareVersion, ifBootFirmwareSuffix, withSuffix) : "";
}
std::string CScannerInfo::FormatPanelFirmwareVersion(BOOL withSuffix) const {
    return valid ? Version(panelFirmwareVersion, panelFirmwareSuffix, withSuffix) : "";
}
std::string CScannerInfo::FormatMechaFirmwareVersion(BOOL withSuffix) const {
    return valid ? Version(mechaFirmwareVersion, mechaFirmwareSuffix, withSuffix) : "";
}

std::string CScannerInfo::FormatControlBoardVersion() const { return valid ? Number(controlBoardVersion) : ""; }
std::string CScannerInfo::FormatDriveBoardVersion() const { return valid ? Number(driveBoardVersion) : ""; }
std::string CScannerInfo::FormatIfBoardVersion() const { return valid ? Number(ifBoardVersion) : ""; }
std::string CScannerInfo::FormatLcdBoardVersion() const { return valid ? Number(lcdBoardVersion) : ""; }
std::string CScannerInfo::FormatSocVersion() const { return valid ? Number(socVersion) : ""; }
std::string CScannerInfo::FormatPanelBoardType() const { return valid ? Number(panelBoardType) : ""; }
std::string CScannerInfo::FormatControlBoardId() const { return valid ? Number(controlBoardType) : ""; }

// The relay board fields serve for the CCD boards as well, so FormatRelayBoardVersion simply
// forwards to this method.
std::string CScannerInfo::FormatCcdBoardVersion(BOOL front) const {
    if (!valid) return "";
    return Number(front ? frontRelayBoardVersion : backRelayBoardVersion);
}
std::string CScannerInfo::FormatRelayBoardVersion(BOOL front) const { return FormatCcdBoardVersion(front); }

std::string CScannerInfo::FormatGaVersion(int index) const {
    if (!valid) return "";
    // The set holds the same codes as kBoardF13, the board page family that fills ga1Minor and
    // ga2Minor; change the two together. Version 3 with minor 156 shows as "3-156". Index 2 goes
    // on to the switch, as GA3 has no minor version.
    if (kGaWithMinor.Contains(modelCode) && (index == 0 || index == 1)) {
        return index == 0 ? Number(ga1Version) + "-" + Number(ga1Minor)
                          : Number(ga2Version) + "-" + Number(ga2Minor);
    }
    switch (index) {
    case 0: return Number(ga1Version);
    case 1: return Number(ga2Version);
    case 2: return Number(ga3Version);
    default: return "";  // there are three GAs only
    }
}

std::string CScannerInfo::FormatMemorySize(int index) const {
    if (!valid) return "";
    switch (index) {
    case 0: return Number(memoryMb) + " MB";
    // ApplyCapabilityPage sets the back memory just for models that divide their memory; for other
    // models this shows what the field already held.
    case 1: return Number(memoryMbBack) + " MB";
    default: return "";
    }
}

std::string CScannerInfo::FormatTerminator(const StringLoader& load) const {
    if (!valid) return "";
    return load(terminatorEnabled ? IDS_STRING_ENABLE : IDS_STRING_DISABLE);
}

std::string CScannerInfo::FormatTerminatorForReport() const {
    if (!valid) return "";
    return terminatorEnabled ? "Enable" : "Disable";
}

std::string CScannerInfo::FormatImprinter(BOOL post, const StringLoader& load) const {
    if (!valid) return "";
    return load((post ? PostImprinter : PreImprinter) ? IDS_STRING_ENABLE : IDS_STRING_DISABLE);
}

std::string CScannerInfo::FormatImprinterForReport(BOOL post) const {
    if (!valid) return "";
    return (post ? PostImprinter : PreImprinter) ? "Enable" : "Disable";
}

std::string CScannerInfo::FormatFlatbedState(const StringLoader& load) const {
    if (!valid) return "";
    return load(IsFlatbedConnected() ? IDS_STRING_ENABLE : IDS_STRING_DISABLE);
}

std::string CScannerInfo::FormatFlatbedStateForReport() const {
    return IsFlatbedConnected() ? "Enable" : "Disable";
}

std::string CScannerInfo::FormatPaperDetectSize() const {
    switch (paperDetectSize) {
    case 0: return "Letter";
    // Values 1 and 2 give the same text, so the two settings cannot be told apart in the output.
    case 1:
    case 2: return "A4";
    default: return "";
    }
}

std::string CScannerInfo::FormatBuzzer() const {
    switch (buzzerSetting) {
    case 0: return "OFF";
    case 2: return "Low";
    case 3: return "Middle";
    case 4: return "High";
    // Value 1 has no case of its own: it reads as "ON", as does a setting the list does not know.
    default: return "ON";
    }
}

std::string CScannerInfo::FormatCompatibleMode(const StringLoader& load) const {
    if (!valid) return "";
    // The code search comes first and wins over the index. With secondClassId 3 the name is string
    // 3123, whatever deviceClass holds; with secondClassId 0 and deviceClass 3 it is the fourth
    // row, string 3126.
    for (const CompatibleModeRow& row : kCompatibleModes) {
        if (row.code == secondClassId) return load(row.stringId);
    }
    // No row for the compatible model: the row the device class counts to.
    // A device class beyond the table names no model and shows nothing.
    if (deviceClass < std::size(kCompatibleModes)) return load(kCompatibleModes[deviceClass].stringId);
    return "";
}

std::string CScannerInfo::FormatRollerKitParts(LANGID systemLanguage, const StringLoader& load) const {
    // The heading is there even when no kit is listed for the model, so the result is never empty.
    std::string text = "\r\n" + load(IDS_ROLLER_EXCHANGE_KIT);
    if (kRollerKitByLanguage.Contains(modelCode)) {
        // The whole language id is compared, not just its primary part: a traditional Chinese
        // system, 0x0404, gets 5198 like the rest.
        const UINT id = systemLanguage == LANG_CHINESE_SIMPLIFIED_PRC ? 5199 : 5198;
        return text + "\r\n" + load(id);
    }
    for (const RollerKitRow& row : kRollerKits) {
        if (!row.models.Contains(modelCode)) continue;
        for (const RollerKitLine& line : row.lines) {
            if (line.partId == 0) continue;
            text += "\r\n" + load(line.partId);
            // The qualifier follows its part number on the same line with no separator added here.
            // Model 2 thus gives the heading, then 5167 with 5176, then 5168 with 5177.
            if (line.qualifierId != 0) text += load(line.qualifierId);
        }
        break;
    }
    return text;
}

std::string CScannerInfo::GetCleaningVideoUrl() const {
    if (!valid) return "";
    // The lookup goes by product name and not by model code, so a name replaced in
    // ApplyDeviceClassPage also changes which address is found.
    return std::string(FindCleaningVideoUrl(GetCleaningVideoTable(), productName));
}
