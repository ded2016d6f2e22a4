/*
 * Checks the texts that the scanner record, its sleep timers and the number formatter produce, by
 * setting fields directly and comparing strings. Most tests are tables: one lambda captures the
 * few values that differ and later builds a fresh record from them, a second calls a single
 * formatter, and RunCases joins the two and compares. The string table is handed to the formatters
 * as a function, so a test can swap the language, and an id without a text shows as its number in
 * brackets. Where a row needs another input, such as a language id or a minute count, the test
 * declares its own Case struct and loops over it. Many rows come in pairs, valid and invalid or
 * window and report, because the formatters treat these states differently.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "device/model/CScannerInfo.h"
#include "device/model/CSleepTimers.h"
#include "device/model/CleaningVideoTable.h"
#include "device/model/NumberFormat.h"
#include "device/model/ScannerInfoFixture.h"

namespace formatters_test {
namespace {

// The English string table for the ids the formatters use; any other id
// (model names, part numbers) reads as "[id]".
std::string English(UINT id) {
    // Being a function-local static, the map is built on the first call and reused by later ones.
    static const std::map<UINT, std::string> texts = {
        {2002, "%d (Caution %d)"},
        {2003, "%dmin."},
        {2041, "Enable"},
        {2042, "Disable"},
        {2043, "ON"},
        {2044, "OFF"},
        {3080, "None"},
        {3198, "+Color Option"},
        {3413, "Wired LAN"},
        {3414, "Wireless LAN"},
        {3425, "Station Mode"},
        {3426, "Simple AP Mode"},
        {5162, "Parts number of Roller Exchange Kit:"},
        {5176, "(With Black Sensor Roller)"},
        {5177, "(With White Sensor Roller)"},
    };
    // A const map has no operator[], and a miss must be told from a hit anyway. Id 5166 is not
    // listed and gives "[5166]", so an expectation can still prove which id the formatter asked
    // for.
    auto it = texts.find(id);
    return it != texts.end() ? it->second : "[" + std::to_string(id) + "]";
}

// A translated string table, to show that window texts follow the language.
std::string German(UINT id) {
    // Two ids are enough to show a language change; the others fall through to the English texts.
    // Id 2003 also moves the spacing, so 15 minutes become "15 Min." here and "15min." in English.
    if (id == 2041) return "Aktiviert";
    if (id == 2003) return "%d Min.";
    return English(id);
}

void SetAddress(BYTE (&address)[4], BYTE a, BYTE b, BYTE c, BYTE d) {
    address[0] = a;
    address[1] = b;
    address[2] = c;
    address[3] = d;
}

// A network scanner with every network page read and its fields filled.
CScannerInfo NetworkScanner(int lanSetting) {
    CScannerInfo info = MakeInfo(77);
    // Each flag says that one page was read. A formatter whose page is marked unread answers "-",
    // so the flags must be set for the field values below to show up; the test of unread pages
    // clears them one at a time.
    info.macPageRead = TRUE;
    info.lanCapabilitiesRead = TRUE;
    info.wiredSettingsRead = TRUE;
    info.wired8021xRead = TRUE;
    info.stationSettingsRead = TRUE;
    info.apSettingsRead = TRUE;
    info.prohibitedFlagsRead = TRUE;
    // With this kind FormatInterface answers with the LAN text. In the identity test, kinds 1 to 5
    // give the SCSI and USB texts instead and kind 7 gives an empty one.
    info.connectionKind = 6;
    // As the cases below show, 1 is wired, 2 is wireless in station mode and 3 is wireless as a
    // simple access point; 0 and 4 read as "None".
    info.lanConnectionSetting = lanSetting;
    SetAddress(info.ipAddress, 192, 168, 0, 20);
    SetAddress(info.apIpAddress, 10, 0, 0, 1);
    SetAddress(info.subnetMask, 255, 255, 255, 0);
    SetAddress(info.defaultGateway, 192, 168, 0, 1);
    SetAddress(info.dnsServer1, 8, 8, 8, 8);
    SetAddress(info.dnsServer2, 8, 8, 4, 4);
    SetAddress(info.winsServer1, 192, 168, 0, 2);
    SetAddress(info.winsServer2, 0, 0, 0, 0);
    SetAddress(info.apSubnetMask, 255, 255, 0, 0);
    SetAddress(info.apGateway, 10, 0, 0, 254);
    SetAddress(info.leaseStart, 10, 0, 0, 100);
    SetAddress(info.leaseEnd, 10, 0, 0, 200);
    info.leasePeriod = 86400;
    // The text is made from bytes 2 to 7 only, giving "00-80-17-AB-CD-EF"; the two bytes in front
    // of the address do not appear in it.
    const BYTE mac[8] = {0, 6, 0x00, 0x80, 0x17, 0xAB, 0xCD, 0xEF};
    std::memcpy(info.macPage, mac, 8);
    SetTextField(info.networkStatus, "Link up 1000BASE-T");
    return info;
}

// One row of a table. The record is built when the row runs, not when the table is set up, so rows
// share no state. std::function lets lambdas with different captures sit in the same table, and
// its signature passes a const record: a lambda written with auto& therefore sees a const object
// and can call const methods only.
struct FormatCase {
    const char* what;
    std::function<CScannerInfo()> make;
    std::function<std::string(const CScannerInfo&)> format;
    std::string expected;
};

void RunCases(const std::vector<FormatCase>& cases) {
    // EXPECT_EQ lets the remaining rows run after a mismatch. A failure is reported at this one
    // line for all tables, so the row's label is what tells the reader which case broke.
    for (const FormatCase& c : cases) EXPECT_EQ(c.format(c.make()), c.expected) << c.what;
}

// The record comes in by value, so the caller's copy stays as it was. Everything but the valid
// flag is kept, which is how a row can tell a formatter that checks the flag from one that shows
// the fields regardless.
CScannerInfo Invalid(CScannerInfo info) {
    info.valid = 0;
    return info;
}

TEST(ScannerInfoFormattersTest, IdentityAndInterface) {
    auto model = [](int code, int kind = 0, int colour = 1) {
        // The inner lambda runs after the outer one has returned, so it must capture the
        // parameters by copy; references to them would dangle. The same pattern returns in the
        // tests below.
        return [=] {
            CScannerInfo info = MakeInfo(code);
            info.connectionKind = static_cast<BYTE>(kind);
            info.colourOption = colour;
            return info;
        };
    };
    // The name and the colour suffix are decided separately. Code 34 with colourOption 1 gives
    // "QV-3980+Color Option" and with 0 just "QV-3980"; an invalid record loses the name, yet code
    // 34 still gives the suffix alone.
    auto name = [](const CScannerInfo& i) { return i.FormatProductName(English); };
    auto window = [](const CScannerInfo& i) { return i.FormatInterface(FALSE, English); };
    auto report = [](const CScannerInfo& i) { return i.FormatInterface(TRUE, English); };
    RunCases({
        {"product name", model(37), name, "QV-6140"},
        {"code 34 with colour option", model(34), name, "QV-3980+Color Option"},
        {"code 34 without colour option", model(34, 0, 0), name, "QV-3980"},
        {"code 34, invalid", [=] { return Invalid(model(34)()); }, name, "+Color Option"},
        {"invalid", [=] { return Invalid(model(37)()); }, name, ""},
        {"ASPI", model(1, 1), window, "ASPI SCSI"},
        {"STI SCSI", model(1, 2), window, "STI SCSI"},
        {"USB 2.0", model(57, 3), window, "USB (2.0)"},
        {"USB 1.1", model(57, 4), report, "USB (1.1)"},
        {"USB 3.0", model(57, 5), window, "USB (3.0)"},
        {"unknown kind", model(57, 7), window, ""},
        {"invalid interface", [=] { return Invalid(model(57, 3)()); }, window, ""},
        {"network, wired, window", [] { return NetworkScanner(1); }, window, "Wired LAN"},
        {"network, none, window", [] { return NetworkScanner(0); }, window, "None"},
        {"network, AP, report", [] { return NetworkScanner(3); }, report, "Wireless LAN"},
    });
}

TEST(ScannerInfoFormattersTest, LanConnectionAndWirelessMode) {
    auto net = [](int setting, int wirelessProhibited = 0) {
        return [=] {
            CScannerInfo info = NetworkScanner(setting);
            info.wirelessProhibited = wirelessProhibited;
            return info;
        };
    };
    // Calling lan or mode with a flag yields a formatter with that flag fixed, so one lambda
    // serves both the window rows (FALSE) and the report rows (TRUE).
    auto lan = [](BOOL report) { return [=](const CScannerInfo& i) { return i.FormatLanConnection(report, English); }; };
    // The window text names the mode alone, while the report puts it in parentheses after
    // "Wireless LAN". Settings without wireless give "OFF" in both, but a prohibition wins over
    // the setting: 1, 2 and 3 then all read "-".
    auto mode = [](BOOL report) { return [=](const CScannerInfo& i) { return i.FormatWirelessMode(report, English); }; };
    RunCases({
        {"lan, invalid", [=] { return Invalid(net(1)()); }, lan(FALSE), "-"},
        {"lan 1 window", net(1), lan(FALSE), "Wired LAN"},
        {"lan 2 window", net(2), lan(FALSE), "Wireless LAN"},
        {"lan 3 report", net(3), lan(TRUE), "Wireless LAN"},
        {"lan 4 report", net(4), lan(TRUE), "None"},
        {"mode 2 window", net(2), mode(FALSE), "Station Mode"},
        {"mode 3 window", net(3), mode(FALSE), "Simple AP Mode"},
        {"mode 1 window", net(1), mode(FALSE), "OFF"},
        {"mode 2 report", net(2), mode(TRUE), "Wireless LAN (Station Mode)"},
        {"mode 3 report", net(3), mode(TRUE), "Wireless LAN (Simple AP Mode)"},
        {"mode 0 report", net(0), mode(TRUE), "OFF"},
        {"mode 1, prohibited", net(1, 1), mode(TRUE), "-"},
        {"mode 2, prohibited", net(2, 1), mode(FALSE), "-"},
        {"mode 3, prohibited", net(3, 1), mode(TRUE), "-"},
    });
}

TEST(ScannerInfoFormattersTest, AddressesAndNetworkTexts) {
    auto net = [](int setting, int wiredProhibited = 0, int valid = 1) {
        return [=] {
            CScannerInfo info = NetworkScanner(setting);
            info.wiredProhibited = wiredProhibited;
            info.valid = valid;
            return info;
        };
    };
    // The two forms follow different rules. The report shows the wired address whatever the LAN
    // setting and even for an invalid record, and gives "-" once wired is prohibited. The window
    // picks by setting: 1 takes the wired address unless prohibited, 2 takes the same field
    // despite that prohibition, 3 takes the access point's address, and 0 or an invalid record
    // gives "-".
    auto ip = [](BOOL report) { return [=](const CScannerInfo& i) { return i.FormatIpAddress(report); }; };
    RunCases({
        {"ip report", net(0), ip(TRUE), "192.168.0.20"},
        {"ip report, invalid", net(0, 0, 0), ip(TRUE), "192.168.0.20"},
        {"ip report, wired prohibited", net(2, 1), ip(TRUE), "-"},
        {"ip window, invalid", net(1, 0, 0), ip(FALSE), "-"},
        {"ip window, wired", net(1), ip(FALSE), "192.168.0.20"},
        {"ip window, wired prohibited", net(1, 1), ip(FALSE), "-"},
        {"ip window, station, wired prohibited", net(2, 1), ip(FALSE), "192.168.0.20"},
        {"ip window, simple AP", net(3), ip(FALSE), "10.0.0.1"},
        {"ip window, no LAN", net(0), ip(FALSE), "-"},
        {"mask", net(1), [](auto& i) { return i.FormatSubnetMask(); }, "255.255.255.0"},
        {"gateway", net(1), [](auto& i) { return i.FormatDefaultGateway(); }, "192.168.0.1"},
        {"dns 1", net(1), [](auto& i) { return i.FormatDnsServer1(); }, "8.8.8.8"},
        {"dns 2", net(1), [](auto& i) { return i.FormatDnsServer2(); }, "8.8.4.4"},
        {"wins 1", net(1), [](auto& i) { return i.FormatWinsServer1(); }, "192.168.0.2"},
        {"wins 2", net(1), [](auto& i) { return i.FormatWinsServer2(); }, "0.0.0.0"},
        {"wins 2, invalid", net(1, 0, 0), [](auto& i) { return i.FormatWinsServer2(); }, "-"},
        {"ap ip", net(3), [](auto& i) { return i.FormatApIpAddress(); }, "10.0.0.1"},
        {"ap mask", net(3), [](auto& i) { return i.FormatApSubnetMask(); }, "255.255.0.0"},
        {"ap gateway", net(3), [](auto& i) { return i.FormatApGateway(); }, "10.0.0.254"},
        {"lease start", net(3), [](auto& i) { return i.FormatLeaseStart(); }, "10.0.0.100"},
        {"lease end", net(3), [](auto& i) { return i.FormatLeaseEnd(); }, "10.0.0.200"},
        {"lease end, invalid", net(3, 0, 0), [](auto& i) { return i.FormatLeaseEnd(); }, "-"},
        {"lease period", net(3), [](auto& i) { return i.FormatLeasePeriod(); }, "86400 Sec."},
        {"lease period, full range",
         [] {
             CScannerInfo info = NetworkScanner(3);
             // The largest unsigned 32-bit value. Printed through a signed 32-bit conversion it
             // would come out as -1, so this row pins the unsigned one.
             info.leasePeriod = 4294967295u;
             return info;
         },
         [](auto& i) { return i.FormatLeasePeriod(); }, "4294967295 Sec."},
        {"lease period, invalid", net(3, 0, 0), [](auto& i) { return i.FormatLeasePeriod(); }, "-"},
        {"mac", net(1), [](auto& i) { return i.FormatMacAddress(); }, "00-80-17-AB-CD-EF"},
        {"mac, wired prohibited", net(1, 1), [](auto& i) { return i.FormatMacAddress(); }, "-"},
        {"mac, invalid", net(1, 0, 0), [](auto& i) { return i.FormatMacAddress(); }, ""},
        {"status", net(1), [](auto& i) { return i.FormatNetworkStatus(FALSE); }, "Link up 1000BASE-T"},
        {"status, invalid", net(1, 0, 0), [](auto& i) { return i.FormatNetworkStatus(FALSE); }, "-"},
        {"status, invalid, forced", net(1, 0, 0), [](auto& i) { return i.FormatNetworkStatus(TRUE); },
         "Link up 1000BASE-T"},
    });
}

TEST(ScannerInfoFormattersTest, AuthenticationMethods) {
    // The two methods are set independently so that a row can prove which field was read. In the
    // "none" row the station value is 0 and the wired value 3: taking the wrong field would give
    // "PEAPv0 (MSCHAPv2)" instead of "Disable". Values without a name, such as 9, also read as
    // "Disable".
    auto auth = [](int station, int wired, int valid = 1) {
        return [=] {
            CScannerInfo info = NetworkScanner(2);
            info.enterpriseAuthMethod = static_cast<BYTE>(station);
            info.wired8021xAuthMethod = static_cast<BYTE>(wired);
            info.valid = valid;
            return info;
        };
    };
    auto station = [](const CScannerInfo& i) { return i.FormatAuthMethod(FALSE); };
    auto wired = [](const CScannerInfo& i) { return i.FormatAuthMethod(TRUE); };
    RunCases({
        {"TTLS", auth(1, 0), station, "EAP - TTLS (MSCHAPv2)"},
        {"TLS", auth(2, 0), station, "EAP - TLS"},
        {"PEAP", auth(3, 0), station, "PEAPv0 (MSCHAPv2)"},
        {"none", auth(0, 3), station, "Disable"},
        {"other value", auth(9, 3), station, "Disable"},
        {"wired PEAP", auth(0, 3), wired, "PEAPv0 (MSCHAPv2)"},
        {"wired disabled", auth(1, 0), wired, "Disable"},
        {"invalid", auth(1, 1, 0), wired, "-"},
    });
}

// A page identification could not read gives the formatter's "-", not the
// zeros its fields keep; the other pages still show.
TEST(ScannerInfoFormattersTest, UnreadNetworkPagesShowAsNotAvailable) {
    // The page is given as a pointer to a BOOL member, so one maker can clear whichever flag the
    // row names. The other flags stay TRUE and the fields keep their values, so a "-" can come
    // only from the flag that was cleared.
    auto without = [](BOOL CScannerInfo::*page, int setting = 1) {
        return [=] {
            CScannerInfo info = NetworkScanner(setting);
            info.*page = FALSE;
            return info;
        };
    };
    using F = std::function<std::string(const CScannerInfo&)>;
    const F lan = [](auto& i) { return i.FormatLanConnection(TRUE, English); };
    const F ipReport = [](auto& i) { return i.FormatIpAddress(TRUE); };
    const F ipWindow = [](auto& i) { return i.FormatIpAddress(FALSE); };
    const F mac = [](auto& i) { return i.FormatMacAddress(); };
    // TRUE forces the status of an invalid record to be shown, as the address test proves, but it
    // does not get past an unread page: the result is then "-".
    const F status = [](auto& i) { return i.FormatNetworkStatus(TRUE); };
    RunCases({
        {"interface, capabilities unread", without(&CScannerInfo::lanCapabilitiesRead),
         [](auto& i) { return i.FormatInterface(TRUE, English); }, "-"},
        {"lan, capabilities unread", without(&CScannerInfo::lanCapabilitiesRead), lan, "-"},
        {"mode, capabilities unread", without(&CScannerInfo::lanCapabilitiesRead, 2),
         [](auto& i) { return i.FormatWirelessMode(FALSE, English); }, "-"},
        {"mac unread", without(&CScannerInfo::macPageRead), mac, "-"},
        {"mac, settings unread", without(&CScannerInfo::wiredSettingsRead), mac, "00-80-17-AB-CD-EF"},
        {"ip report, settings unread", without(&CScannerInfo::wiredSettingsRead), ipReport, "-"},
        {"ip window wired, settings unread", without(&CScannerInfo::wiredSettingsRead), ipWindow, "-"},
        {"ip window station, settings unread", without(&CScannerInfo::wiredSettingsRead, 2), ipWindow, "-"},
        {"ip window AP, AP page unread", without(&CScannerInfo::apSettingsRead, 3), ipWindow, "-"},
        {"ip window AP, settings unread", without(&CScannerInfo::wiredSettingsRead, 3), ipWindow, "10.0.0.1"},
        {"mask, settings unread", without(&CScannerInfo::wiredSettingsRead),
         [](auto& i) { return i.FormatSubnetMask(); }, "-"},
        {"wins 2, settings unread", without(&CScannerInfo::wiredSettingsRead),
         [](auto& i) { return i.FormatWinsServer2(); }, "-"},
        {"status forced, settings unread", without(&CScannerInfo::wiredSettingsRead), status, "-"},
        {"ap gateway, AP page unread", without(&CScannerInfo::apSettingsRead, 3),
         [](auto& i) { return i.FormatApGateway(); }, "-"},
        {"lease period, AP page unread", without(&CScannerInfo::apSettingsRead, 3),
         [](auto& i) { return i.FormatLeasePeriod(); }, "-"},
        {"wired auth, 802.1X page unread", without(&CScannerInfo::wired8021xRead),
         [](auto& i) { return i.FormatAuthMethod(TRUE); }, "-"},
        {"station auth, 802.1X page unread", without(&CScannerInfo::wired8021xRead),
         [](auto& i) { return i.FormatAuthMethod(FALSE); }, "Disable"},
        {"station auth, station page unread", without(&CScannerInfo::stationSettingsRead),
         [](auto& i) { return i.FormatAuthMethod(FALSE); }, "-"},
    });
}

TEST(ScannerInfoFormattersTest, VersionsBoardsAndMemory) {
    auto scanner = [](int code) {
        return [=] {
            CScannerInfo info = MakeInfo(code);
            SetTextField(info.firmwareVersion, "1.20");
            SetTextField(info.firmwareSuffix, "B");
            // No suffix is set for this version, so even a call that asks for one gives "0.33"
            // without a trailing dot, whereas "1.20" with suffix "B" gives "1.20.B".
            SetTextField(info.ifBootFirmwareVersion, "0.33");
            SetTextField(info.panelFirmwareVersion, "2.01");
            SetTextField(info.panelFirmwareSuffix, "A");
            SetTextField(info.mechaFirmwareVersion, "3.00");
            // A value above 127 shows that the number is treated as unsigned: read as a signed
            // byte, 200 would print as -56.
            info.controlBoardVersion = 200;
            info.driveBoardVersion = 4;
            info.ifBoardVersion = 5;
            info.lcdBoardVersion = 6;
            info.socVersion = 7;
            info.panelBoardType = 8;
            info.controlBoardType = 9;
            info.frontRelayBoardVersion = 10;
            info.backRelayBoardVersion = 11;
            // Whether the minor number is shown depends on the model and the index. Code 17 gives
            // "3-4" for index 0 and code 46 gives "5-6" for index 1, while code 57 gives plain "3"
            // and "5". The third entry has no minor here and reads "7" for code 17. Indexes count
            // from 0, and both -1 and 3 give an empty text.
            info.ga1Version = 3;
            info.ga1Minor = 4;
            info.ga2Version = 5;
            info.ga2Minor = 6;
            info.ga3Version = 7;
            // Index 0 takes this value and index 1 the back memory; index 2 gives an empty text
            // rather than a third size.
            info.memoryMb = 512;
            info.memoryMbBack = 256;
            return info;
        };
    };
    auto invalid = [=] { return Invalid(scanner(57)()); };
    RunCases({
        {"firmware", scanner(57), [](auto& i) { return i.FormatFirmwareVersion(FALSE); }, "1.20"},
        {"firmware with suffix", scanner(57), [](auto& i) { return i.FormatFirmwareVersion(TRUE); }, "1.20.B"},
        {"firmware, invalid", invalid, [](auto& i) { return i.FormatFirmwareVersion(TRUE); }, ""},
        {"boot, empty suffix", scanner(57), [](auto& i) { return i.FormatIfBootFirmwareVersion(TRUE); }, "0.33"},
        {"panel with suffix", scanner(57), [](auto& i) { return i.FormatPanelFirmwareVersion(TRUE); }, "2.01.A"},
        {"mecha", scanner(33), [](auto& i) { return i.FormatMechaFirmwareVersion(TRUE); }, "3.00"},
        {"control board", scanner(57), [](auto& i) { return i.FormatControlBoardVersion(); }, "200"},
        {"control board, invalid", invalid, [](auto& i) { return i.FormatControlBoardVersion(); }, ""},
        {"drive board", scanner(57), [](auto& i) { return i.FormatDriveBoardVersion(); }, "4"},
        {"IF board", scanner(57), [](auto& i) { return i.FormatIfBoardVersion(); }, "5"},
        {"LCD board", scanner(57), [](auto& i) { return i.FormatLcdBoardVersion(); }, "6"},
        {"SoC", scanner(57), [](auto& i) { return i.FormatSocVersion(); }, "7"},
        {"panel board type", scanner(57), [](auto& i) { return i.FormatPanelBoardType(); }, "8"},
        {"control board id", scanner(57), [](auto& i) { return i.FormatControlBoardId(); }, "9"},
        {"CCD front", scanner(22), [](auto& i) { return i.FormatCcdBoardVersion(TRUE); }, "10"},
        {"relay back", scanner(57), [](auto& i) { return i.FormatRelayBoardVersion(FALSE); }, "11"},
        {"GA1 with minor", scanner(17), [](auto& i) { return i.FormatGaVersion(0); }, "3-4"},
        {"GA2 with minor", scanner(46), [](auto& i) { return i.FormatGaVersion(1); }, "5-6"},
        {"GA3 of 17: one number", scanner(17), [](auto& i) { return i.FormatGaVersion(2); }, "7"},
        {"GA1 of 57", scanner(57), [](auto& i) { return i.FormatGaVersion(0); }, "3"},
        {"GA2 of 57", scanner(57), [](auto& i) { return i.FormatGaVersion(1); }, "5"},
        {"GA index 3", scanner(57), [](auto& i) { return i.FormatGaVersion(3); }, ""},
        {"GA index -1", scanner(17), [](auto& i) { return i.FormatGaVersion(-1); }, ""},
        {"memory", scanner(57), [](auto& i) { return i.FormatMemorySize(0); }, "512 MB"},
        {"back memory", scanner(57), [](auto& i) { return i.FormatMemorySize(1); }, "256 MB"},
        {"memory index 2", scanner(57), [](auto& i) { return i.FormatMemorySize(2); }, ""},
        {"memory, invalid", invalid, [](auto& i) { return i.FormatMemorySize(0); }, ""},
    });
}

TEST(ScannerInfoFormattersTest, SwitchesAndSettings) {
    // The setter runs after MakeInfo, so it can override any default, the valid flag included. It
    // is held as a std::function copy because the row runs later than this call.
    auto scanner = [](int code, std::function<void(CScannerInfo&)> set) {
        return [=] {
            CScannerInfo info = MakeInfo(code);
            set(info);
            return info;
        };
    };
    auto none = [](CScannerInfo&) {};
    // Several rules here depend on the model or ignore the valid flag. Code 44 reports its flatbed
    // as enabled with no option bits set, code 57 does so with both bits set, and code 62 stays
    // "Disable" even then. Paper size and buzzer are shown for invalid records too: size 2 reads
    // "A4" and buzzer value 9 reads "ON".
    RunCases({
        {"terminator on", scanner(1, [](auto& i) { i.terminatorEnabled = 1; }),
         [](auto& i) { return i.FormatTerminator(English); }, "Enable"},
        {"terminator on, German", scanner(1, [](auto& i) { i.terminatorEnabled = 1; }),
         [](auto& i) { return i.FormatTerminator(German); }, "Aktiviert"},
        {"terminator off", scanner(1, none), [](auto& i) { return i.FormatTerminator(English); }, "Disable"},
        {"terminator, report", scanner(1, [](auto& i) { i.terminatorEnabled = 1; }),
         [](auto& i) { return i.FormatTerminatorForReport(); }, "Enable"},
        {"terminator, invalid", scanner(1, [](auto& i) { i.valid = 0; }),
         [](auto& i) { return i.FormatTerminatorForReport(); }, ""},
        {"post imprinter", scanner(57, [](auto& i) { i.PostImprinter = 1; }),
         [](auto& i) { return i.FormatImprinter(TRUE, English); }, "Enable"},
        {"pre imprinter", scanner(57, [](auto& i) { i.PostImprinter = 1; }),
         [](auto& i) { return i.FormatImprinter(FALSE, English); }, "Disable"},
        {"pre imprinter, report", scanner(57, [](auto& i) { i.PreImprinter = 1; }),
         [](auto& i) { return i.FormatImprinterForReport(FALSE); }, "Enable"},
        {"flatbed unit itself", scanner(44, none), [](auto& i) { return i.FormatFlatbedState(English); }, "Enable"},
        {"flatbed connected",
         scanner(57, [](auto& i) { i.optionUnitPresent = 1; i.OptFlatbed = 1; }),
         [](auto& i) { return i.FormatFlatbedStateForReport(); }, "Enable"},
        {"flatbed on 62-66 never",
         scanner(62, [](auto& i) { i.optionUnitPresent = 1; i.OptFlatbed = 1; }),
         [](auto& i) { return i.FormatFlatbedState(English); }, "Disable"},
        {"flatbed, invalid, report", scanner(44, [](auto& i) { i.valid = 0; }),
         [](auto& i) { return i.FormatFlatbedStateForReport(); }, "Disable"},
        {"paper size 0", scanner(12, [](auto& i) { i.paperDetectSize = 0; }),
         [](auto& i) { return i.FormatPaperDetectSize(); }, "Letter"},
        {"paper size 1", scanner(12, [](auto& i) { i.paperDetectSize = 1; }),
         [](auto& i) { return i.FormatPaperDetectSize(); }, "A4"},
        {"paper size 2, invalid", scanner(12, [](auto& i) { i.paperDetectSize = 2; i.valid = 0; }),
         [](auto& i) { return i.FormatPaperDetectSize(); }, "A4"},
        {"paper size 3", scanner(12, [](auto& i) { i.paperDetectSize = 3; }),
         [](auto& i) { return i.FormatPaperDetectSize(); }, ""},
        {"buzzer 0", scanner(57, [](auto& i) { i.buzzerSetting = 0; }), [](auto& i) { return i.FormatBuzzer(); }, "OFF"},
        {"buzzer 1", scanner(57, [](auto& i) { i.buzzerSetting = 1; }), [](auto& i) { return i.FormatBuzzer(); }, "ON"},
        {"buzzer 2", scanner(57, [](auto& i) { i.buzzerSetting = 2; }), [](auto& i) { return i.FormatBuzzer(); }, "Low"},
        {"buzzer 3", scanner(57, [](auto& i) { i.buzzerSetting = 3; }), [](auto& i) { return i.FormatBuzzer(); }, "Middle"},
        {"buzzer 4", scanner(57, [](auto& i) { i.buzzerSetting = 4; }), [](auto& i) { return i.FormatBuzzer(); }, "High"},
        {"buzzer 9, invalid", scanner(57, [](auto& i) { i.buzzerSetting = 9; i.valid = 0; }),
         [](auto& i) { return i.FormatBuzzer(); }, "ON"},
    });
}

TEST(ScannerInfoFormattersTest, CompatibleMode) {
    // The second class id decides first: 16 gives "[3116]" although device class 0 alone would
    // give "[3125]". When that id has no row, as with 0 or 99, the device class chooses the text,
    // up to 20, which gives "[3181]"; 21 and above give an empty text.
    auto scanner = [](int second, int deviceClass, int valid = 1) {
        return [=] {
            CScannerInfo info = MakeInfo(12);
            info.secondClassId = static_cast<BYTE>(second);
            info.deviceClass = static_cast<BYTE>(deviceClass);
            info.valid = valid;
            return info;
        };
    };
    auto mode = [](const CScannerInfo& i) { return i.FormatCompatibleMode(English); };
    RunCases({
        {"compatible model 16", scanner(16, 0), mode, "[3116]"},
        {"compatible model 1", scanner(1, 5), mode, "[3125]"},
        {"compatible model 21", scanner(21, 0), mode, "[3179]"},
        {"compatible model 19", scanner(19, 0), mode, "[3180]"},
        {"compatible model 20", scanner(20, 0), mode, "[3181]"},
        {"no row, device class 0", scanner(0, 0), mode, "[3125]"},
        {"no row, device class 18", scanner(99, 18), mode, "[3179]"},
        {"no row, device class 20", scanner(99, 20), mode, "[3181]"},
        {"no row, device class 21: past the table", scanner(99, 21), mode, ""},
        {"no row, device class 24", scanner(99, 24), mode, ""},
        {"no row, device class 255", scanner(0, 255), mode, ""},
        {"invalid", scanner(16, 0, 0), mode, ""},
    });
}

TEST(ScannerInfoFormattersTest, RollerKitParts) {
    // The heading opens with its own line break and is present even for codes without any parts,
    // such as 21 and 44, where nothing follows it.
    const std::string head = "\r\nParts number of Roller Exchange Kit:";
    struct Case {
        int code;
        LANGID language;
        std::string lines;
    };
    // The language changes the part for some codes only. Code 50 gives 5199 for 0x0804 (simplified
    // Chinese) and 5198 for 0x0404, whereas code 77 stays at 5198 with 0x0804. 1033 is US English.
    const Case cases[] = {
        {1, 1033, "\r\n[5166]"},
        {4, 1033, "\r\n[5167](With Black Sensor Roller)\r\n[5168](With White Sensor Roller)"},
        {13, 1033, "\r\n[5163]"},
        {16, 1033, "\r\n[5164][5180]\r\n[5165][5181]"},
        {19, 1033, "\r\n[5170]"},
        {22, 1033, "\r\n[5172]"},
        {38, 1033, "\r\n[5171][5178]\r\n[5169][5179]"},
        {39, 1033, "\r\n[5171]"},
        {40, 1033, "\r\n[5174]"},
        {73, 1033, "\r\n[5173]"},
        {43, 1033, "\r\n[5175]"},
        {46, 1033, "\r\n[5186]"},
        {50, 0x0804, "\r\n[5199]"},
        {50, 0x0404, "\r\n[5198]"},  // traditional Chinese
        {64, 1033, "\r\n[5198]"},
        {83, 0x0804, "\r\n[5199]"},
        {54, 1033, "\r\n[5200]"},
        {61, 1033, "\r\n[5201]"},
        {77, 0x0804, "\r\n[5198]"},
        {85, 1033, "\r\n[5254]"},
        {21, 1033, ""},
        {44, 1033, ""},
    };
    for (const Case& c : cases) {
        const CScannerInfo info = MakeInfo(c.code);
        EXPECT_EQ(info.FormatRollerKitParts(c.language, English), head + c.lines) << c.code;
    }
    // The parts follow from the model code alone here; an invalid record gets the same lines as a
    // valid one.
    const CScannerInfo invalid = Invalid(MakeInfo(1));
    EXPECT_EQ(invalid.FormatRollerKitParts(1033, English), head + "\r\n[5166]");
}

TEST(ScannerInfoFormattersTest, CleaningVideoAddress) {
    // "QV-6140" begins with both prefixes and takes the longer one, which stands first; "QV-6800"
    // matches just the second, and "QV-7700" neither, which gives an empty address. The trailing
    // spaces of a padded product name do not disturb the match.
    const CleaningVideoRow rows[] = {{"QV-61", "https://videos.example/qv61"}, {"QV-6", "https://videos.example/qv6"}};
    EXPECT_EQ(FindCleaningVideoUrl(rows, "QV-6140         "), "https://videos.example/qv61");
    EXPECT_EQ(FindCleaningVideoUrl(rows, "QV-6800"), "https://videos.example/qv6");
    EXPECT_EQ(FindCleaningVideoUrl(rows, "QV-7700"), "");
    // Each series of document scanners has its video; the flatbed units none.
    EXPECT_EQ(MakeInfo(37).GetCleaningVideoUrl(), "https://www.morvessan.example/scanner/cleaning/qv-6000/");
    EXPECT_EQ(MakeInfo(84).GetCleaningVideoUrl(), "https://www.morvessan.example/scanner/cleaning/qv-9000/");
    EXPECT_EQ(MakeInfo(44).GetCleaningVideoUrl(), "");
    EXPECT_EQ(Invalid(MakeInfo(37)).GetCleaningVideoUrl(), "");
}

TEST(SleepTimersTest, WindowAndReportTexts) {
    CScannerInfo info = MakeInfo(57);
    // The timers keep a pointer to the record rather than a copy: clearing info.valid further down
    // empties their texts without a new binding. The record must therefore outlive them.
    CSleepTimers timers(&info);
    timers.sleepEnabled = 1;
    timers.sleepMinutes = 15;
    timers.powerOffEnabled = 0;
    // The minutes stay stored while the timer is off, but the text is "Disable" and the 240 is not
    // shown.
    timers.powerOffMinutes = 240;
    EXPECT_EQ(timers.FormatSleepTimer(English), "15min.");
    EXPECT_EQ(timers.FormatSleepTimer(German), "15 Min.");
    EXPECT_EQ(timers.FormatPowerOffTimer(English), "Disable");
    EXPECT_EQ(timers.FormatSleepTimerForReport(), "15 min");
    EXPECT_EQ(timers.FormatPowerOffTimerForReport(), "Disable");
    timers.powerOffEnabled = 1;
    timers.powerOffMinutes = 1440;
    EXPECT_EQ(timers.FormatPowerOffTimer(English), "1440min.");
    EXPECT_EQ(timers.FormatPowerOffTimerForReport(), "1440 min");
    // A language file's format text is data: other conversions stay as written.
    auto hostile = [](UINT id) { return id == 2003 ? std::string("%s%n%d%x min") : English(id); };
    // Just the "%d" is replaced by 1440. Handed to printf, "%s" and "%n" would each expect a
    // pointer argument that does not exist.
    EXPECT_EQ(timers.FormatPowerOffTimer(hostile), "%s%n1440%x min");

    info.valid = 0;
    EXPECT_EQ(timers.FormatSleepTimer(English), "");
    EXPECT_EQ(timers.FormatPowerOffTimerForReport(), "");
    // Timers without a record behave like those of an invalid one and give an empty text.
    CSleepTimers unbound(nullptr);
    EXPECT_EQ(unbound.FormatSleepTimerForReport(), "");
}

// The default replaces the minutes only if power-off is disabled and the model has one. Codes 47
// and 53 turn 30 into 240, codes 54, 70 and 85 turn it into 1440, and codes 13 and 46 keep what
// was read. Code 70 with power-off enabled keeps its 60.
TEST(SleepTimersTest, DisabledPowerOffShowsTheModelDefault) {
    struct Case {
        int code;
        int enabled;
        WORD read;
        WORD expected;
    };
    const Case cases[] = {
        {47, 0, 30, 240}, {53, 0, 30, 240}, {54, 0, 30, 1440}, {70, 0, 30, 1440},
        {85, 0, 30, 1440}, {13, 0, 30, 30}, {46, 0, 15, 15}, {70, 1, 60, 60},
    };
    for (const Case& c : cases) {
        CScannerInfo info = MakeInfo(c.code);
        CSleepTimers timers(&info);
        // Both fields must be set before the call below, which looks at the switch and then
        // overwrites the minutes in place.
        timers.powerOffEnabled = c.enabled;
        timers.powerOffMinutes = c.read;
        timers.ApplyDisabledPowerOffDefault();
        EXPECT_EQ(timers.powerOffMinutes, c.expected) << c.code;
    }
}

// Numbers are used up from left to right, and whatever is not a plain number conversion is copied
// as written, including a lone "%" at the end. Flags and short widths work as in printf: "%5d"
// right-aligns 12 in five places and "%-4d" left-aligns 34 in four. "%%" becomes one percent sign
// and uses no number.
TEST(NumberFormatTest, OnlyNumberConversionsTakeNumbers) {
    struct Case {
        const char* format;
        std::string expected;
    };
    const Case cases[] = {
        {"%d (Caution %d)", "12 (Caution 34)"},
        {"Caution %2$d: %1$d", "Caution %2$d: %1$d"},
        {"%5d|%-4d|", "   12|34  |"},
        {"%u%%", "12%"},
        {"%d %d %d", "12 34 %d"},  // no third number: stands as written
        {"%s %n %p %", "%s %n %p %"},
        {"%99999d", "%99999d"},    // widths beyond two digits are not conversions
        {"", ""},
    };
    // Every row gets the same two numbers, so a format with a third "%d" shows what happens when
    // they run out. The comma inside the braces does not split the macro's arguments because the
    // call's parentheses enclose it.
    for (const Case& c : cases) EXPECT_EQ(FormatNumbers(c.format, {12, 34}), c.expected) << c.format;
}

}  // namespace

}  // namespace formatters_test
