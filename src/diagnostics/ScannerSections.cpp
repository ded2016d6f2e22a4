// The Scanner section of one scanner: identity, firmware and board
// versions, options, the destination special setting and the network blocks;
// and its short form for the unattended report.
#include <cstring>
#include <string>

#include "device/commands/CmdExecute.h"
#include "device/commands/CommandBuilders.h"
#include "device/commands/VendorReadCommands.h"
#include "device/model/CScannerInfo.h"
#include "device/model/ModelCodeSet.h"
#include "diagnostics/ScannerInfoReport.h"
#include "diagnostics/SectionWriter.h"

namespace {

constexpr int kModelWithColourOption = 34;
// The connection kind for which WriteOptions adds the Terminator line.
constexpr BYTE kConnectionStiScsi = 2;
constexpr BYTE kWirelessChannelPage = 0xC9;
// Eight bytes are asked for, though WriteWirelessDestination prints only the first two.
constexpr DWORD kWirelessChannelLength = 8;

// Codes 57 to 61 are not in these sets; where they belong to a group, WriteOptions adds them
// through Is57to61.
constexpr ModelCodeSet kPreImprinterModels{3, 4, 5, 9, 10, 12, 13, 14, {16, 23}, {25, 29}, 32, 45, 46, 55, 56, 84, 85};
constexpr ModelCodeSet kPostImprinterModels{14, {16, 21}, 33, 34, 54};
// These models print their buzzer state together with the paper size, so none of them appears in
// kBuzzerModels, and the line is not written twice.
constexpr ModelCodeSet kPaperDetectModels{12, 14, 16, 25, 26, 27, 32};
constexpr ModelCodeSet kBuzzerModels{13, {17, 23}, 28, 29, 45, 46, 55, 56, 84, 85};
constexpr ModelCodeSet kCompatibleModels{12, 14, 16, 33, 34};

// These three take the scanner's int fields as well as masked bits, so any nonzero value counts as
// set, not just 1.
const char* YesNo(int flag) { return flag ? "Yes" : "No"; }
const char* EnableDisable(int flag) { return flag ? "Enable" : "Disable"; }
const char* OnOff(int flag) { return flag ? "ON" : "OFF"; }

// Joins the two model groups that share one version layout and the same imprinter and buzzer
// lines.
bool Is57to61(const CScannerInfo& s) { return s.IsModelCode57or59or60() || s.IsModelCode58or61(); }

// Steps common to both forms: the title, interface, vendor and product and
// the USB identifier read anew. FALSE with the result set.
BOOL WriteIdentity(SectionWriter& out, CScannerInfo& s, const StringLoader& load, int* result) {
    // Each print is checked at once, so the first failed write ends the section and nothing more
    // is sent to the file.
    if (!out.Printf("<< Scanner >>\nInterface, %s\n", s.FormatInterface(TRUE, load).c_str())) return FALSE;
    std::string product = std::string("Vendor, ") + s.vendorId + "\nProduct, " + s.productName;
    // The suffix needs both the model code and the option flag; the flag alone on another model
    // changes nothing.
    if (s.modelCode == kModelWithColourOption && s.colourOption) product += " +Color Option";
    // The product text goes in as an argument, not as the format, so a percent sign in a device's
    // name is printed as it is.
    if (!out.Printf("%s\n", product.c_str())) return FALSE;
    // Sixteen characters of identifier and one for the terminator.
    char usbId[17] = {};
    // A failed read ends the whole section, in the full and the short form alike. The result is
    // set by hand because no write failed, so the writer has nothing to report; the interface and
    // product lines have already been written by then.
    if (!s.ReadUsbId(usbId, FALSE)) {
        *result = REPORT_SCANNER_FAILED;
        return FALSE;
    }
    // Ends the text even if the read filled all sixteen characters.
    usbId[16] = '\0';
    return out.Printf("USB ID #, %s\n", usbId) ? TRUE : FALSE;
}

// A value of a page identification read, or "-" for one it could not read:
// never the zero or empty text the unread field keeps.
std::string Shown(BOOL read, const std::string& text) { return read ? text : "-"; }
// Turns the number into text and leaves the choice to the text form: 3 gives "3" when the page was
// read and "-" when it was not, so a true 0 can be told from a missing value.
std::string Shown(BOOL read, int value) { return Shown(read, std::to_string(value)); }

// The version block. The versions come from the firmware-version page; the
// suffixes and board values from the board page; the memory sizes from the
// capability page.
bool WriteVersions(SectionWriter& out, const CScannerInfo& s) {
    // The code picks one layout below. Each branch returns, so the first match decides, and the
    // last print serves the codes no branch names.
    const int m = s.modelCode;
    // The pages are read separately, so one line may show a value while its neighbour shows "-".
    const BOOL board = s.boardPageRead;
    const BOOL versions = s.firmwarePageRead;
    // For a plain number from the board page.
    const auto b = [board](int value) { return Shown(board, value); };
    // Joins main and minor number: 2 and 5 give "2-5". An unread page gives a single "-", not one
    // for each half.
    const auto minor = [board](int value, int minorValue) {
        return Shown(board, std::to_string(value) + "-" + std::to_string(minorValue));
    };
    // The unit is added before the check, so an unread size shows as "-" and not as "- MB".
    const auto mb = [&s](int value) { return Shown(s.capabilityPageRead, std::to_string(value) + " MB"); };
    // Version and suffix print on neighbouring lines but come from different pages, so each has
    // its own check.
    const std::string fw = Shown(versions, s.firmwareVersion);
    const std::string sfx = Shown(board, s.firmwareSuffix);
    // A single memory size and three gate-array lines without minor numbers. The block is split
    // into two prints; the second runs only if the first succeeded.
    if (ModelCodeSet{12, 14, 16, 25, 26, 27, 32}.Contains(m))
        return out.Printf("Firm version, %s\nSuffix, %s\nCONTROL Board version, %s\nGA1 version, %s\nGA2 version, "
                          "%s\nGA3 version, %s\n",
                          fw.c_str(), sfx.c_str(), b(s.controlBoardVersion).c_str(), b(s.ga1Version).c_str(),
                          b(s.ga2Version).c_str(), b(s.ga3Version).c_str()) &&
               out.Printf("IF board version, %s\nDrive board version, %s\nMemory, %s\n", b(s.ifBoardVersion).c_str(),
                          b(s.driveBoardVersion).c_str(), mb(s.memoryMb).c_str());
    // GA1 and GA2 carry a minor number here while GA3 stays a single one, and memory is given for
    // the front and back separately.
    if (ModelCodeSet{{17, 21}}.Contains(m))
        return out.Printf("Firm version, %s\nSuffix, %s\nCONTROL Board version, %s\nDrive board version, %s\nGA1 "
                          "version, %s\nGA2 version, %s\nGA3 version, %s\n",
                          fw.c_str(), sfx.c_str(), b(s.controlBoardVersion).c_str(), b(s.driveBoardVersion).c_str(),
                          minor(s.ga1Version, s.ga1Minor).c_str(), minor(s.ga2Version, s.ga2Minor).c_str(),
                          b(s.ga3Version).c_str()) &&
               out.Printf("Front Memory, %s\nBack Memory, %s\n", mb(s.memoryMb).c_str(), mb(s.memoryMbBack).c_str());
    // The layout of codes 17 to 21 with the front and back CCD board lines added after the control
    // board.
    if (ModelCodeSet{22, 23, 45, 46}.Contains(m))
        return out.Printf("Firm version, %s\nSuffix, %s\nCONTROL Board version, %s\nCCD (F) Board Version, %s\nCCD "
                          "(B) Board Version, %s\nDrive board version, %s\nGA1 version, %s\nGA2 version, "
                          "%s\nGA3 version, %s\n",
                          fw.c_str(), sfx.c_str(), b(s.controlBoardVersion).c_str(),
                          b(s.frontRelayBoardVersion).c_str(), b(s.backRelayBoardVersion).c_str(),
                          b(s.driveBoardVersion).c_str(), minor(s.ga1Version, s.ga1Minor).c_str(),
                          minor(s.ga2Version, s.ga2Minor).c_str(), b(s.ga3Version).c_str()) &&
               out.Printf("Front Memory, %s\nBack Memory, %s\n", mb(s.memoryMb).c_str(), mb(s.memoryMbBack).c_str());
    // A short layout: one gate-array value, and no drive board or memory lines.
    if (ModelCodeSet{54, 55, 56}.Contains(m))
        return out.Printf("Firm version, %s\nSuffix, %s\nCONTROL Board version, %s\nGA Version, %s\n", fw.c_str(),
                          sfx.c_str(), b(s.controlBoardVersion).c_str(), b(s.ga1Version).c_str());
    // The relay, drive and LCD board values go through the scanner's own formatters. Those are
    // called even when the board page is unread; Shown then drops their text in favour of "-".
    if (Is57to61(s))
        return out.Printf("Firm version, %s\nSuffix, %s\nLCD panel version, %s\nLCD panel suffix, %s\nCONTROL "
                          "board version, %s\nCIS (F) relay board version, %s\nCIS (B) relay board version, "
                          "%s\nDrive board version, %s\nLCD board version, %s\n",
                          fw.c_str(), sfx.c_str(), Shown(versions, s.panelFirmwareVersion).c_str(),
                          Shown(board, s.panelFirmwareSuffix).c_str(), b(s.controlBoardVersion).c_str(),
                          Shown(board, s.FormatRelayBoardVersion(TRUE)).c_str(),
                          Shown(board, s.FormatRelayBoardVersion(FALSE)).c_str(),
                          Shown(board, s.FormatDriveBoardVersion()).c_str(),
                          Shown(board, s.FormatLcdBoardVersion()).c_str());
    if (s.IsModelCode62to66())
        return out.Printf("Firm version, %s\nSuffix, %s\nCONTROL Board version, %s\nGA version, %s\nDrive board "
                          "version, %s\nPanel Board Type, %s\n",
                          fw.c_str(), sfx.c_str(), b(s.controlBoardVersion).c_str(), b(s.ga1Version).c_str(),
                          b(s.controlBoardType).c_str(), b(s.panelBoardType).c_str());
    if (s.IsModelCode79to83())
        return out.Printf("Firm version, %s\nSuffix, %s\nCONTROL Board version, %s\nGA version, %s\nCONTROL Board "
                          "Type, %s\nPanel Board Type, %s\n",
                          fw.c_str(), sfx.c_str(), b(s.controlBoardVersion).c_str(), b(s.ga1Version).c_str(),
                          b(s.controlBoardType).c_str(), b(s.panelBoardType).c_str());
    // GA1 and GA2 are labelled as the front and back gate arrays here.
    if (ModelCodeSet{84, 85}.Contains(m))
        return out.Printf("Firm version, %s\nSuffix, %s\nCONTROL Board version, %s\nDrive board version, "
                          "%s\nCIS(F) relay board version, %s\nCIS(B) relay board version, %s\nGA(F) version, "
                          "%s\nGA(B) version, %s\nCONTROL Board Type, %s\nPanel Board Type, %s\n",
                          fw.c_str(), sfx.c_str(), b(s.controlBoardVersion).c_str(), b(s.driveBoardVersion).c_str(),
                          b(s.frontRelayBoardVersion).c_str(), b(s.backRelayBoardVersion).c_str(),
                          b(s.ga1Version).c_str(), b(s.ga2Version).c_str(), b(s.controlBoardType).c_str(),
                          b(s.panelBoardType).c_str());
    // The value other layouts call the control board type is labelled as an ID for this group and
    // the next two.
    if (s.IsModelCode71to73() || s.IsModelCode74())
        return out.Printf("Firm version, %s\nSuffix, %s\nCONTROL Board version, %s\nGA version, %s\nCONTROL board "
                          "ID, %s\n",
                          fw.c_str(), sfx.c_str(), b(s.controlBoardVersion).c_str(), b(s.ga1Version).c_str(),
                          b(s.controlBoardType).c_str());
    if (s.IsModelCode67to70())
        return out.Printf("Firm version, %s\nSuffix, %s\nCONTROL Board version, %s\nGA version, %s\nCONTROL board "
                          "ID, %s\nPanel Board Type, %s\n",
                          fw.c_str(), sfx.c_str(), b(s.controlBoardVersion).c_str(), b(s.ga1Version).c_str(),
                          b(s.controlBoardType).c_str(), b(s.panelBoardType).c_str());
    // The panel has firmware of its own here: its version comes from the firmware-version page and
    // its suffix from the board page, as with the main pair.
    if (s.IsModelCode75to78())
        return out.Printf("Firm version, %s\nSuffix, %s\nCONTROL Board version, %s\nGA version, %s\nPanel Firm "
                          "version, %s\nPanel Firm Suffix, %s\nCONTROL board ID, %s\nPanel Board Type, %s\n",
                          fw.c_str(), sfx.c_str(), b(s.controlBoardVersion).c_str(), b(s.ga1Version).c_str(),
                          Shown(versions, s.panelFirmwareVersion).c_str(), Shown(board, s.panelFirmwareSuffix).c_str(),
                          b(s.controlBoardType).c_str(), b(s.panelBoardType).c_str());
    // The interface board's field is printed as the center board for these codes.
    if (ModelCodeSet{13, 28, 29}.Contains(m))
        return out.Printf("Firm version, %s\nSuffix, %s\nCONTROL Board version, %s\nCenter board version, "
                          "%s\nDrive board version, %s\nGA1 version, %s\nGA2 version, %s\n",
                          fw.c_str(), sfx.c_str(), b(s.controlBoardVersion).c_str(), b(s.ifBoardVersion).c_str(),
                          b(s.driveBoardVersion).c_str(), minor(s.ga1Version, s.ga1Minor).c_str(),
                          minor(s.ga2Version, s.ga2Minor).c_str()) &&
               out.Printf("Front Memory, %s\nBack Memory, %s\n", mb(s.memoryMb).c_str(), mb(s.memoryMbBack).c_str());
    // These scanners have three firmware parts, interface, interface boot and mechanism, each with
    // its own suffix. No board or gate-array versions are printed.
    if (ModelCodeSet{33, 34}.Contains(m)) {
        if (!out.Printf("IF Firm version, %s\nSuffix, %s\nIF Boot Firm version, %s\nSuffix, %s\nMecha Conrol Firm "
                        "version, %s\nSuffix, %s\n",
                        fw.c_str(), sfx.c_str(), Shown(versions, s.ifBootFirmwareVersion).c_str(),
                        Shown(board, s.ifBootFirmwareSuffix).c_str(), Shown(versions, s.mechaFirmwareVersion).c_str(),
                        Shown(board, s.mechaFirmwareSuffix).c_str()) ||
            !out.Printf("Memory, %s\n", mb(s.memoryMb).c_str()))
            return false;
        // Only a post-imprinter the capability page reported has its line.
        if (s.PostImprinter)
            return out.Printf("Post Imprinter Firm version, %s\n",
                              Shown(versions, s.postImprinterFirmwareVersion).c_str());
        // Having no post-imprinter is not a failure, so the line is simply left out.
        return true;
    }
    // The SoC version takes the place of the gate-array line. Codes 42 and 43 share this layout
    // with 47 to 53, while 37 to 41 go on to the general one.
    if (ModelCodeSet{42, 43}.Contains(m) || s.IsModelCode47to53())
        return out.Printf("Firm version, %s\nSuffix, %s\nCONTROL Board version, %s\nSoC Version, %s\nCONTROL Board "
                          "Type, %s\nPanel Board Type, %s\n",
                          fw.c_str(), sfx.c_str(), b(s.controlBoardVersion).c_str(), b(s.socVersion).c_str(),
                          b(s.controlBoardType).c_str(), b(s.panelBoardType).c_str());
    // The general layout, for every code not matched above, such as 1 or 15. A new model lands
    // here until it gets a branch.
    return out.Printf("Firm version, %s\nSuffix, %s\nCONTROL Board version, %s\nGA version, %s\n", fw.c_str(),
                      sfx.c_str(), b(s.controlBoardVersion).c_str(), b(s.ga1Version).c_str());
}

// The option lines; each value "-" when the page that carries it was not read.
bool WriteOptions(SectionWriter& out, const CScannerInfo& s, const StringLoader& load) {
    const int m = s.modelCode;
    const BOOL capabilities = s.capabilityPageRead;
    // Each option pairs a condition with a failed print: a scanner without the option skips the
    // line and goes on, and only a write that fails returns false.
    if (s.connectionKind == kConnectionStiScsi &&
        !out.Printf("Terminator, %s\n", Shown(s.boardPageRead, s.FormatTerminatorForReport()).c_str()))
        return false;
    // Pre and post imprinter are tested apart, so a model in both sets, such as 14 or 17, gets
    // both lines, and 33 only the second.
    if ((kPreImprinterModels.Contains(m) || Is57to61(s)) &&
        !out.Printf("Pre Imprinter, %s\n", Shown(capabilities, s.FormatImprinterForReport(FALSE)).c_str()))
        return false;
    if ((kPostImprinterModels.Contains(m) || Is57to61(s)) &&
        !out.Printf("Post Imprinter, %s\n", Shown(capabilities, s.FormatImprinterForReport(TRUE)).c_str()))
        return false;
    // Built before the branches because either of them may print it.
    const std::string buzzer = Shown(s.buzzerRead, s.FormatBuzzer());
    // Tested ahead of the buzzer set, whose line is the other half of this choice: code 12 prints
    // paper size and buzzer, code 13 the buzzer alone.
    if (kPaperDetectModels.Contains(m)) {
        if (!out.Printf("Paper detect size, %s\nBuzzer, %s\n",
                        Shown(s.paperDetectSizeRead, s.FormatPaperDetectSize()).c_str(), buzzer.c_str()))
            return false;
    } else if ((kBuzzerModels.Contains(m) || Is57to61(s)) && !out.Printf("Buzzer, %s\n", buzzer.c_str())) {
        return false;
    }
    // Codes 57 to 61 are not added here, unlike for the imprinters and the buzzer.
    if (kCompatibleModels.Contains(m) &&
        !out.Printf("Compatible, %s\n", Shown(s.deviceClassRead, s.FormatCompatibleMode(load)).c_str()))
        return false;
    // The option unit itself is its own flatbed; any other scanner's state
    // is the capability page's.
    if (s.IsFlatbedOptionSupported() &&
        !out.Printf("Flatbed, %s\n",
                    Shown(s.FlatbedStateKnown(), s.FormatFlatbedStateForReport()).c_str()))
        return false;
    // The blank line that closes the whole Scanner block; the version and option lines above leave
    // it open.
    return out.Put("\n");
}

bool WriteDestination(SectionWriter& out, const CScannerInfo& s) {
    if (!out.Put("<< Destination Special Setting >>\n")) return false;
    BYTE flags = 0;
    // The setting is one byte read from the scanner at this point. If it can't be read, both lines
    // still appear with "-", and the section goes on.
    if (GetDestinationSetting(s.hostAdapterId, s.targetId, &flags, 1)) {
        // The two bits read opposite ways: bit 0 set means ON, bit 1 set means OFF. A byte of 0x00
        // prints Delay OFF and the roller line ON; 0x03 prints ON and then OFF.
        if (!out.Printf("Delay, %s\nReplace Roller Wraning Def., %s\n", OnOff(flags & 0x01),
                        (flags & 0x02) ? "OFF" : "ON"))
            return false;
    } else if (!out.Put("Delay, -\nReplace Roller Wraning Def., -\n")) {
        return false;
    }
    return out.Put("\n");
}

// The wireless channel settings: both values only when the page came whole,
// "-" for what the scanner did not give.
bool WriteWirelessDestination(SectionWriter& out, const CScannerInfo& s) {
    if (!out.Put("<< Network: Wireless LAN Destination Setting >>\n")) return false;
    // Zeroed first, so no byte the scanner leaves unsent holds stray memory.
    BYTE page[kWirelessChannelLength] = {};
    const DWORD status = CmdVendorRead(kWirelessChannelPage, s.hostAdapterId, s.targetId, page, sizeof page, 0);
    // Two bytes are enough, as only page[0] and page[1] are printed. They are shown as signed
    // values: 0xFF prints as -1, not 255.
    if ((status & 0xFFFF) == CMD_STATUS_GOOD && CmdGetTransferredLength() >= 2)
        return out.Printf("Wireless LAN Channel Range, %d\nWireless LAN Adaptivity, %d\n\n",
                          static_cast<signed char>(page[0]), static_cast<signed char>(page[1]));
    // The same two labels and the same closing blank line, so the layout does not depend on
    // whether the read worked.
    return out.Put("Wireless LAN Channel Range, -\nWireless LAN Adaptivity, -\n\n");
}

// The network blocks. A line whose page identification could not read is
// left out, or shows its formatter's "-" where it has one: never the zeros
// the unread fields keep.
bool WriteNetwork(SectionWriter& out, const CScannerInfo& s, const StringLoader& load) {
    // Each block is one chain of "or" that stops at the first failed write. A part written as
    // "page read and print failed" is passed over when the page is unread, so missing data never
    // counts as a failure.
    if (!out.Put("<< Network Basic Infomation >>\n") ||
        !out.Printf("Current LAN connection setting, %s\n", s.FormatLanConnection(TRUE, load).c_str()) ||
        (s.lanCapabilitiesRead &&
         !out.Printf("Confirm Wired LAN IF, %s\nConfirm Wireless LAN IF, %s\nConfirm Wireless(Simple AP Mode) LAN "
                     "IF, %s\nConfirm Wired-LAN 802.1X, %s\nChangeable to Wired LAN, %s\nChangeable to Wireless "
                     "LAN, %s\nChangeable to Wireless(AP Mode) LAN, %s\n",
                     YesNo(s.confirmWiredIf), YesNo(s.confirmWirelessIf), YesNo(s.confirmApIf),
                     YesNo(s.confirmWired8021x), EnableDisable(s.changeableToWired),
                     EnableDisable(s.changeableToWireless), EnableDisable(s.changeableToAp))) ||
        !out.Printf("MAC Address, %s\nWireless LAN, %s\n\n", s.FormatMacAddress().c_str(),
                    s.FormatWirelessMode(TRUE, load).c_str()))
        return false;

    // Guards the switches and the host name, which are printed straight from the fields. The
    // address lines go through formatters and are written either way.
    const bool wired = s.wiredSettingsRead;
    if (!out.Put("<< Network: Wired LAN >>\n") ||
        (wired && !out.Printf("DHCP, %s\nAUTO IP, %s\nIP Filter, %s\n", OnOff(s.dhcp), OnOff(s.autoIp),
                              OnOff(s.ipFilter))) ||
        !out.Printf("IP Address, %s\nSubnet Mask Address, %s\nDefault Gateway Address, %s\nDNS Server1 Address, "
                    "%s\nDNS Server2 Address, %s\nWINS Server1 Address, %s\nWINS Server2 Address, %s\n",
                    s.FormatIpAddress(TRUE).c_str(), s.FormatSubnetMask().c_str(), s.FormatDefaultGateway().c_str(),
                    s.FormatDnsServer1().c_str(), s.FormatDnsServer2().c_str(), s.FormatWinsServer1().c_str(),
                    s.FormatWinsServer2().c_str()) ||
        (wired && !out.Printf("Host Name, %s\n", s.hostName)) ||
        !out.Printf("Network Status, %s\n\n", s.FormatNetworkStatus(TRUE).c_str()))
        return false;

    // The block appears only if the scanner confirms 802.1X on its wired interface. The method
    // line is then always written, the user and certificate lines only if their page was read.
    if (s.confirmWired8021x &&
        (!out.Put("<< Network: Wired LAN (Auth 802.1X) >>\n") ||
         !out.Printf("Authentication Method, %s\n", s.FormatAuthMethod(TRUE).c_str()) ||
         (s.wired8021xRead && !out.Printf("User ID, %s\nEnforce certificate verification, %s\n",
                                          s.wired8021xUserId, EnableDisable(s.wired8021xVerifyCertificate))) ||
         !out.Put("\n")))
        return false;

    // The heading and blank line stay even when the flags are unread, which leaves an empty block
    // rather than a false OFF.
    if (!out.Put("<< Network: Wired LAN Prohibited Setting >>\n") ||
        (s.prohibitedFlagsRead && !out.Printf("Prohibited, %s\n", OnOff(s.wiredProhibited))) || !out.Put("\n"))
        return false;
    // Without wireless hardware the section ends here, successfully; every block below is about
    // wireless.
    if (!s.HasWirelessLan()) return true;

    if (!out.Put("<< Network: Wireless LAN Prohibited Setting >>\n") ||
        (s.prohibitedFlagsRead && !out.Printf("Prohibited, %s\n", OnOff(s.wirelessProhibited))) ||
        !out.Put("\n"))
        return false;

    // Used twice below, because the enterprise method line sits between two groups of raw fields
    // and is written whether or not the page was read. The order of the lines is the report's.
    const bool station = s.stationSettingsRead;
    if (!out.Put("<< Network: Wireless LAN (Station Mode) >>\n") ||
        (station &&
         (!out.Printf("SSID, %s\nIntensity, %d\nInfrastructure, %s\nAdhoc, %s\nCommunication Mode, %d\nChannel, "
                      "%d\n",
                      s.stationSsid, s.intensity, EnableDisable(s.infrastructure), EnableDisable(s.adhoc),
                      s.communicationMode, s.stationChannel) ||
          !out.Printf("Authentication Method(Open), %s\nAuthentication Method(Share), %s\nAuthentication "
                      "Method(WPA PSK), %s\nAuthentication Method(WPA2 PSK), %s\nAuthentication Method(WPA EAP), "
                      "%s\nAuthentication Method(WPA2 EAP), %s\n",
                      EnableDisable(s.authOpen), EnableDisable(s.authShare), EnableDisable(s.authWpaPsk),
                      EnableDisable(s.authWpa2Psk), EnableDisable(s.authWpaEap), EnableDisable(s.authWpa2Eap)) ||
          !out.Printf("Encryption(None), %s\nEncryption(WEP64), %s\nEncryption(WEP128), %s\nEncryption(TKIP), "
                      "%s\nEncryption(AES), %s\nEncryption(AES TKIP), %s\n",
                      EnableDisable(s.encNone), EnableDisable(s.encWep64), EnableDisable(s.encWep128),
                      EnableDisable(s.encTkip), EnableDisable(s.encAes), EnableDisable(s.encAesTkip)) ||
          !out.Printf("Enforce enterprise certificate verification, %s\n",
                      EnableDisable(s.enterpriseVerifyCertificate)))) ||
        !out.Printf("Enterprise Authentication Method, %s\n", s.FormatAuthMethod(FALSE).c_str()) ||
        (station &&
         (!out.Printf("Currrent AuthenticationMethod, %d\nCurrrent Nencryption, %d\nCommunication Speed, %d\n",
                      s.currentAuthMethod, s.currentEncryption, static_cast<int>(s.communicationSpeed)) ||
          !out.Printf("User ID, %s\nAnonyous ID, %s\n", s.stationUserId, s.anonymousId))) ||
        !out.Put("\n"))
        return false;

    // Channel and SSID depend on the access point page; the address and lease lines come from
    // formatters and are always there.
    if (!out.Put("<< Network: Wireless LAN (Simple AP Mode) >>\n") ||
        (s.apSettingsRead && !out.Printf("Channel, %d\nMax Channel, %d\nSSID, %s\n", s.apChannel,
                                         s.apMaxChannel, s.apSsid)) ||
        !out.Printf("IP Address, %s\nSubnet Mask Address, %s\nDefault Gateway Address, %s\n",
                    s.FormatApIpAddress().c_str(), s.FormatApSubnetMask().c_str(), s.FormatApGateway().c_str()) ||
        !out.Printf("Leasable Addresses (Start), %s\nLeasable Addresses (End), %s\nLease Period, %s\n\n",
                    s.FormatLeaseStart().c_str(), s.FormatLeaseEnd().c_str(), s.FormatLeasePeriod().c_str()))
        return false;

    // The closing block. It sends its own command to the scanner instead of printing fields
    // already held in the scanner object, and a refused command still counts as success.
    return WriteWirelessDestination(out, s);
}

}  // namespace

// Writes identity, versions, options and the destination setting in that order, then the network
// blocks. The pages must have been read into the scanner object beforehand, as values from unread
// ones show as "-".
BOOL ScannerInfoReport::WriteScannerSection(ReportFile& file, CScannerInfo& scanner, int* result) {
    // Lets the formatters fetch texts through this report. It holds this report's pointer, so it
    // must not outlive the call.
    const StringLoader load = [this](UINT id) { return Text(id); };
    SectionWriter out(file, result);
    // Passes the result on as well, since a failed USB identifier read must be reported from
    // there.
    if (!WriteIdentity(out, scanner, load, result)) return FALSE;
    if (!WriteVersions(out, scanner) || !WriteOptions(out, scanner, load) || !WriteDestination(out, scanner))
        return FALSE;
    // A scanner without a LAN interface is complete at this point, with no empty network headings.
    if (!scanner.HasLanInterface()) return TRUE;
    return WriteNetwork(out, scanner, load) ? TRUE : FALSE;
}

// Shares WriteIdentity with the full form, so the two begin alike and fail alike when the USB
// identifier can't be read. Of the versions it gives only the firmware and its suffix, whatever
// the model code.
BOOL ScannerInfoReport::WriteShortScannerSection(ReportFile& file, CScannerInfo& scanner, int* result) {
    const StringLoader load = [this](UINT id) { return Text(id); };
    SectionWriter out(file, result);
    if (!WriteIdentity(out, scanner, load, result)) return FALSE;
    // The two values have separate checks here too, as the version page may be read while the
    // board page is not.
    const std::string firmware = Shown(scanner.firmwarePageRead, scanner.firmwareVersion);
    const std::string suffix = Shown(scanner.boardPageRead, scanner.firmwareSuffix);
    return out.Printf("Firm version, %s\nSuffix, %s\n\n", firmware.c_str(), suffix.c_str()) ? TRUE : FALSE;
}
