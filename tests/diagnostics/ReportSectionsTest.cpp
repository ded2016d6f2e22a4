// The section writers' own rules: texts of the counter section's settings,
// the error-log record lines, the SPD dump, the firmware reboot count, the
// product line of the colour option and the Scanner section's reads that
// may fail without failing the section.
#include <gtest/gtest.h>

#include "ReportRoadFixture.h"
#include "platform/BigEndian.h"

namespace report_sections_test {
namespace {

// A 32-byte error-log record.
std::vector<BYTE> Record(BYTE kind, std::vector<BYTE> data = {}, std::int32_t v1 = 0, std::int32_t v2 = 0,
                         std::int32_t v3 = 0) {
    // The zero fill matters: whatever a caller leaves out, including the tail behind short data,
    // reads as 0, which is why the expected lines of most kinds end in "0,0,0".
    std::vector<BYTE> r(32, 0);
    r[0] = kind;
    r[1] = 125;  // 2025
    // Month, day, hour and minute follow the year as plain binary bytes, so 7, 4, 9, 5 must come
    // out padded to two digits: "2025/07/04,09:05".
    r[2] = 7;
    r[3] = 4;
    r[4] = 9;
    r[5] = 5;
    // The three values stand at offsets 8, 12 and 16, high byte first. The step of 4 in the loop
    // keeps them adjacent: with i = 2 the last byte written is r[19], just before the data.
    const std::int32_t values[] = {v1, v2, v3};
    for (int i = 0; i < 3; ++i) {
        // Going through the unsigned type keeps the bit pattern of a negative value: -2 becomes FF
        // FF FF FE, and the formatter has to turn that back into "-2".
        const auto u = static_cast<std::uint32_t>(values[i]);
        r[8 + 4 * i] = static_cast<BYTE>(u >> 24);
        r[9 + 4 * i] = static_cast<BYTE>(u >> 16);
        r[10 + 4 * i] = static_cast<BYTE>(u >> 8);
        r[11 + 4 * i] = static_cast<BYTE>(u);
    }
    // The data area runs from offset 20 to the end of the record, so `data` may hold at most 12
    // bytes; more would be written past the vector.
    std::copy(data.begin(), data.end(), r.begin() + 20);
    return r;
}

}  // namespace

// The formatter is called directly, without a scanner or a file. The record of the scanner is
// filled in by hand with just a valid flag and a model code.
TEST(ErrorLogRecordLine, EveryKind) {
    CScannerInfo scanner;
    scanner.valid = 1;
    scanner.modelCode = 62;
    struct Case {
        std::vector<BYTE> record;
        const char* expected;
    };
    // For kind 1 the first four data bytes form one hexadecimal code: 1C 00 AB 01 gives
    // 0x1c00ab01, and a lone 09 gives 0x09000000. For kind 4 three version characters, a hyphen
    // and a fifth character make "2.10-B"; a zero among the first three ends the text there,
    // hyphen and suffix included ("2."), while a zero in fifth place leaves the hyphen standing
    // ("2.10-"). Kinds outside 1 to 8 keep their line and show their number.
    const std::vector<Case> cases = {
        {Record(1, {0x1C, 0x00, 0xAB, 0x01}, 1, -2, 2147483647), "2025/07/04,09:05,0x1c00ab01,U23,1,-2,2147483647"},
        {Record(1, {0x09}), "2025/07/04,09:05,0x09000000,F,0,0,0"},  // no row: the table's end row
        {Record(2, {1, 0}), "2025/07/04,09:05,Clear Clean Roller Counter: Roller cleaning notice( ON ), Roller "
                            "replacement notice( OFF ),-,0,0,0"},
        {Record(3, {0, 7}), "2025/07/04,09:05,Clear Replcae Roller Counter: Roller cleaning notice( OFF ), Roller "
                            "replacement notice( ON ),-,0,0,0"},
        {Record(4, {'2', '.', '1', '0', 'B'}), "2025/07/04,09:05,Verup Firmware:2.10-B,-,0,0,0"},
        {Record(4, {'2', '.', 0, '0', 'B'}), "2025/07/04,09:05,Verup Firmware:2.,-,0,0,0"},
        {Record(4, {'2', '.', '1', '0', 0}), "2025/07/04,09:05,Verup Firmware:2.10-,-,0,0,0"},
        {Record(5), "2025/07/04,09:05,Warning Clean Roller,-,0,0,0"},
        {Record(6), "2025/07/04,09:05,Warning Replace Roller,-,0,0,0"},
        {Record(7), "2025/07/04,09:05,Warning Clean ImageSensor ( Front ),-,0,0,0"},
        {Record(8), "2025/07/04,09:05,Warning Clean ImageSensor ( Back ),-,0,0,0"},
        {Record(9, {0x11}), "2025/07/04,09:05,Unknown ErrKind=9,-,0,0,0"},
        {Record(0), "2025/07/04,09:05,Unknown ErrKind=0,-,0,0,0"},
    };
    // Just a pointer goes in, with no length, so the formatter relies on the record having its
    // full 32 bytes.
    for (const Case& c : cases) EXPECT_EQ(FormatErrorLogRecord(scanner, c.record.data()), c.expected);
}

// The setting is stored in the new scanner before it is opened, so the section reads it over the
// same road as a real reply. Both sides of the road are covered: how a value becomes text, and
// what a value out of range does to its line.
TEST_F(ReportRoad, CounterSectionSettingTexts) {
    struct Case {
        const char* name;
        int model;
        // Name and bytes of the stored blocks to replace; a block not named here keeps the value
        // of a new scanner, such as the operation noise "OFF" in the notification cases.
        std::vector<emu::PresetBlock> blocks;
        std::string expectedTail;  // the section ends with
    };
    // LCD levels count from 0 and are shown from 1, so {1, 4} prints 2 and 5; model 75 prints its
    // bytes unchanged in two columns, so 7 becomes " 7". A bad contrast spoils the whole reply:
    // with {7, 4} the brightness is "-" too. In the rollers block three cycles come first, high
    // byte first: 00 01 86 A0 is 100000, 00 03 0D 40 is 200000, 00 04 93 E0 is 300000. In the
    // switch bytes after them a set bit means off: 02 00 silences the glass alone, 03 01 the three
    // together.
    const std::vector<Case> cases = {
        // A position outside the list is a bad reply: the read fails, as
        // for a page the scanner did not give.
        {"hopper 5 is a bad reply", 47, {{"hopper", {5, 0}}}, "<< Hopper >>\nHopper Position, -\n\n"},
        {"hopper 1 is Middle", 47, {{"hopper", {1, 0}}}, "<< Hopper >>\nHopper Position, Middle\n\n"},
        {"hopper 2 is High", 47, {{"hopper", {2, 0}}}, "<< Hopper >>\nHopper Position, High\n\n"},
        {"LCD contrast 7 is a bad reply", 57, {{"lcd", {7, 4}}}, "<< LCD >>\nLCD Contrast, -, LCD Brightness, -\n\n"},
        {"LCD contrast 1 and brightness 4", 57, {{"lcd", {1, 4}}}, "<< LCD >>\nLCD Contrast, 2, LCD Brightness, 5\n\n"},
        {"LCD contrast 0 and brightness 3", 57, {{"lcd", {0, 3}}}, "<< LCD >>\nLCD Contrast, 1, LCD Brightness, 4\n\n"},
        {"raw LCD values of the 75 family", 75, {{"lcd", {7, 12}}}, "<< LCD >>\nLCD Contrast,  7, LCD Brightness, 12\n\n"},
        {"feed assist on", 57, {{"feedassist", {1, 0}}, {"lcd", {1, 1}}},
         "<< Operation Noise >>\nFeed Assist Mode, ON\n\n<< LCD >>\nLCD Contrast, 2, LCD Brightness, 2\n\n"},
        {"reduced operation noise", 62, {{"sound", {1, 0}}},
         "<< Operation Noise >>\nReduce Operation Noise When Feeding Documents, ON\n\n"},
        {"notifications switched off", 62, {{"rollers", {0, 1, 0x86, 0xA0, 0, 3, 0x0D, 0x40, 0, 4, 0x93, 0xE0, 0x03, 0x01}}},
         "Roller Cleaning Notification, OFF\nRoller Replacement Notification, OFF\nScanning Glass Notification, OFF\n\n"
         "<< Operation Noise >>\nReduce Operation Noise When Feeding Documents, OFF\n\n"},
        {"the glass notification switched off alone", 62,
         {{"rollers", {0, 1, 0x86, 0xA0, 0, 3, 0x0D, 0x40, 0, 4, 0x93, 0xE0, 0x02, 0x00}}},
         "Roller Cleaning Notification, ON\nRoller Replacement Notification, ON\nScanning Glass Notification, OFF\n\n"
         "<< Operation Noise >>\nReduce Operation Noise When Feeding Documents, OFF\n\n"},
        {"model 37 whose paper-feed caution reads 0", 37, {{"rollers", {0, 1, 0x86, 0xA0, 0, 3, 0x0D, 0x40, 0, 0, 0, 0, 0, 0}}},
         "<< Counter >>\nSystem Count, 371234\nRoller used count after cleaned, 5000  \nRoller-cleaning cycle, 100000\n"
         "Roller used count after replaced, 120000  \nRoller-replacement cycle, 200000\n\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one fixture, so the scanner of the case before has to go first;
        // otherwise two would be attached when the main window's scanner is opened.
        DetachAll();
        Attach(c.model, nullptr, c.blocks);
        ASSERT_TRUE(OpenMain());
        BOOL answer = FALSE;
        // The name of the case decides whether a message box is expected, so a case for a rejected
        // reply must keep "bad reply" at the end of its name.
        const bool bad = std::string(c.name).ends_with("bad reply");
        if (bad) messages->Expect("An unexpected communication error occurred.", IDOK);
        const std::string text =
            WriteAlone([&](ReportFile& f, int* r) { return report.WriteCounterSection(f, main, r); }, &answer);
        // A rejected page costs its own values and not the section: the answer stays TRUE in the
        // bad-reply cases as well.
        EXPECT_TRUE(answer);
        EXPECT_TRUE(text.ends_with(c.expectedTail)) << text;
    }
}

// The section is written alone while vendor reads start to fail at a chosen point, which shows
// that the later reads are optional to it.
TEST_F(ReportRoad, ScannerSectionReadsThatMayFail) {
    // The destination and the wireless channel settings show "-" for what
    // the scanner did not give; the section still succeeds.
    struct Case {
        const char* name;
        // This page is still answered; the vendor reads behind its n-th read are the ones that
        // fail. The code therefore names the last good page and not the failing one.
        BYTE failAfter;
        int occurrence;
        // Fragments that must occur somewhere in the section, in no fixed order; the rest of its
        // text is not compared here.
        std::vector<std::string> expected;
    };
    // The later the failure starts, the less is lost. After 0x92 both blocks show "-"; after 0x7C
    // the destination block has its values and the wireless one does not; with 0x01 nothing is
    // lost, and both wireless values appear.
    const std::vector<Case> cases = {
        {"the destination setting", 0x92, 1, {"Delay, -\nReplace Roller Wraning Def., -\n\n",
                                              "Wireless LAN Channel Range, -\nWireless LAN Adaptivity, -\n\n"}},
        {"the wireless channels", 0x7C, 1, {"Delay, OFF\nReplace Roller Wraning Def., ON\n\n",
                                            "Wireless LAN Channel Range, -\nWireless LAN Adaptivity, -\n\n"}},
        {"nothing", 0x01, 1, {"Wireless LAN Channel Range, 12\nWireless LAN Adaptivity, -3\n\n"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DetachAll();
        // The second byte is a signed number: 0xFD is 253 unsigned but must be printed as -3. The
        // first, 12, reads the same either way.
        auto scanner = Attach(74, nullptr, {{"wlanchannel", {12, 0xFD, 0, 0, 0, 0, 0, 0}}});
        ASSERT_TRUE(OpenMain());
        // Armed after the scanner is open, because opening it reads vendor pages as well and those
        // would be counted towards `occurrence`.
        FailVendorReadsAfter(c.failAfter, c.occurrence, scanner);
        BOOL answer = FALSE;
        // Starts at a value that is not the code of a written report, so the check below also
        // proves that a code was handed back.
        int result = -1;
        const std::string text = WriteAlone(
            [&](ReportFile& f, int* r) { return report.WriteScannerSection(f, main, r); }, &answer, &result);
        EXPECT_TRUE(answer);
        EXPECT_EQ(result, REPORT_WRITTEN);
        for (const std::string& part : c.expected) EXPECT_NE(text.find(part), std::string::npos) << part << text;
        WireLog::Get().SetTamper(nullptr);
        scanner->Faults().Clear();
    }
}

// Pages fail one group at a time on model 74, and the full report is searched for what must remain
// and what must not appear.
TEST_F(ReportRoad, NetworkPagesTheReportCouldNotReadAreNotShownAsData) {
    // The scanner fails these pages while the report identifies it: their
    // lines show the formatter's "-" or are left out, never zeros; the
    // pages that came are written as ever.
    struct Case {
        const char* name;
        // They are failed under opcode 0xE0 without limit, so a second attempt at the same page
        // would not bring its values back.
        std::vector<BYTE> failing;          // data-type codes of the vendor reads that fail
        std::vector<std::string> expected;  // in the scanner section
        std::vector<std::string> absent;
    };
    // Several expected texts run across a section title on purpose: they pin that nothing stands
    // between the dashed lines and the next section. With 0xC1 failing, for instance, the MAC
    // address and "DHCP, ON" come from other pages and stay. With 0xD0 failing the two titles
    // remain with no line under them. The absent texts hold labels as well as real values of this
    // scanner, such as "192.168.10.", so a value taken from elsewhere would be noticed too.
    const std::vector<Case> cases = {
        {"MAC address and wired settings",
         {0xC0, 0xC5},
         {"Changeable to Wireless(AP Mode) LAN, Enable\nMAC Address, -\nWireless LAN, Wireless LAN (Station Mode)\n\n"
          "<< Network: Wired LAN >>\nIP Address, -\nSubnet Mask Address, -\nDefault Gateway Address, -\n"
          "DNS Server1 Address, -\nDNS Server2 Address, -\nWINS Server1 Address, -\nWINS Server2 Address, -\n"
          "Network Status, -\n\n<< Network: Wired LAN (Auth 802.1X) >>\nAuthentication Method, EAP - TLS\n"},
         {"DHCP, ", "AUTO IP, ", "IP Filter, ", "Host Name, ", "00-80-45-3A-10-4A", "192.168.10."}},
        {"connection and interfaces",
         {0xC1},
         {"Interface, -\n", "<< Network Basic Infomation >>\nCurrent LAN connection setting, -\n"
                             "MAC Address, 00-80-45-3A-10-4A\nWireless LAN, -\n\n<< Network: Wired LAN >>\nDHCP, ON\n"},
         {"Confirm ", "Changeable ", "<< Network: Wired LAN (Auth 802.1X) >>"}},
        {"802.1X and station settings",
         {0xC4},
         {"Network Status, Ready\n\n<< Network: Wired LAN (Auth 802.1X) >>\nAuthentication Method, -\n\n",
          "<< Network: Wireless LAN (Station Mode) >>\nEnterprise Authentication Method, -\n\n"
          "<< Network: Wireless LAN (Simple AP Mode) >>\nChannel, 6\n"},
         {"User ID, ", "Enforce ", "SSID, ScanRoom", "Authentication Method(", "Encryption(", "Currrent ", "Anonyous"}},
        {"simple AP settings",
         {0xC6},
         {"<< Network: Wireless LAN (Simple AP Mode) >>\nIP Address, -\nSubnet Mask Address, -\n"
          "Default Gateway Address, -\nLeasable Addresses (Start), -\nLeasable Addresses (End), -\nLease Period, -\n\n"
          "<< Network: Wireless LAN Destination Setting >>\n"},
         {"Max Channel, ", "QV-Direct", "10.0.0."}},
        {"prohibited flags",
         {0xD0},
         {"<< Network: Wired LAN Prohibited Setting >>\n\n<< Network: Wireless LAN Prohibited Setting >>\n\n"
          "<< Network: Wireless LAN (Station Mode) >>\nSSID, ScanRoom\n"},
         {"Prohibited, "}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<FailingPage> pages;
        for (const BYTE page : c.failing) pages.push_back({0xE0, page});
        // The helper opens the scanner before it arms the failures, and itself checks that the
        // report succeeds without an error; what is left to check here is the text.
        std::string text = ReportWithFailingPages(74, pages);
        // Confines both searches to the scanner section. If the counter title were not there, find
        // would give npos and the whole text would be kept.
        text = text.substr(0, text.find("<< Counter >>"));
        for (const std::string& part : c.expected) EXPECT_NE(text.find(part), std::string::npos) << part << text;
        for (const std::string& part : c.absent) EXPECT_EQ(text.find(part), std::string::npos) << part << text;
    }
}

// Unlike the network pages, the block of lines is compared as a whole, so a line too many, one too
// few or a changed order fails as well.
TEST_F(ReportRoad, IdentityPagesTheReportCouldNotReadAreNotShownAsData) {
    // The scanner fails these pages while the report identifies it (the
    // main window's identification read them all): each value they carry
    // shows "-", never the zero, empty text or default its field keeps;
    // the values of the pages that came are written as ever, and the report
    // is still written whole with code 0.
    const FailingPage boardPage{0xE0, 0x81};
    const FailingPage versionPage{0xE0, 0x83};
    // This page is asked for with opcode 0x28, the SCSI READ(10), and not with the vendor read
    // 0xE0, so the failure has to be armed under that opcode to be met.
    const FailingPage capabilityPage{0x28, 0x93};
    const FailingPage capabilities130{0xE0, 0xA3};
    struct Case {
        const char* name;
        int model;
        std::vector<FailingPage> failing;
        // Needed where a failure lasts for one read: the enumeration reads 0xA2 before
        // identification does and would otherwise use it up.
        bool afterEnumeration;  // armed after the walk's first vendor read of 0xA2
        std::string expected;   // the scanner section from the USB identifier to the destination block
    };
    // The two cases of model 12 complement each other: apart from the USB identifier, a line that
    // is "-" in one has its value in the other, which shows which pages feed which lines. For
    // model 57 the board page takes "Suffix" and "Buzzer" with it but leaves the firmware version
    // 1.21, and for model 33 the memory size survives the loss of both pages.
    const std::vector<Case> cases = {
        {"model 12: board, versions and capabilities",
         12,
         {boardPage, versionPage, capabilityPage, capabilities130},
         false,
         "USB ID #, SN12101000000000\nFirm version, -\nSuffix, -\nCONTROL Board version, -\nGA1 version, -\n"
         "GA2 version, -\nGA3 version, -\nIF board version, -\nDrive board version, -\nMemory, -\nTerminator, -\n"
         "Pre Imprinter, -\nPaper detect size, Letter\nBuzzer, ON\nCompatible, Model 3116\n\n"},
        {"model 12: device class, paper size and buzzer",
         12,
         {{0xE0, 0xA2, 1}, {0xE0, 0x8A, 1}, {0xE0, 0xA1, 1}},
         true,
         "USB ID #, SN12101000000000\nFirm version, 3.02\nSuffix, E\nCONTROL Board version, 5\nGA1 version, 24\n"
         "GA2 version, 25\nGA3 version, 26\nIF board version, 6\nDrive board version, 7\nMemory, 256 MB\n"
         "Terminator, Enable\nPre Imprinter, Disable\nPaper detect size, -\nBuzzer, -\nCompatible, -\n\n"},
        {"model 13: board, versions and capabilities",
         13,
         {boardPage, versionPage, capabilityPage, capabilities130},
         false,
         "USB ID #, SN13101000000000\nFirm version, -\nSuffix, -\nCONTROL Board version, -\n"
         "Center board version, -\nDrive board version, -\nGA1 version, -\nGA2 version, -\nFront Memory, -\n"
         "Back Memory, -\nPre Imprinter, -\nBuzzer, ON\n\n"},
        {"model 57: board page",
         57,
         {boardPage},
         false,
         "USB ID #, SN57101000000000\nFirm version, 1.21\nSuffix, -\nLCD panel version, 1.01\nLCD panel suffix, -\n"
         "CONTROL board version, -\nCIS (F) relay board version, -\nCIS (B) relay board version, -\n"
         "Drive board version, -\nLCD board version, -\nPre Imprinter, Disable\nPost Imprinter, Disable\n"
         "Buzzer, -\n\n"},
        {"model 33: versions and board",
         33,
         {versionPage, boardPage},
         false,
         "USB ID #, SN33101000000000\nIF Firm version, -\nSuffix, -\nIF Boot Firm version, -\nSuffix, -\n"
         "Mecha Conrol Firm version, -\nSuffix, -\nMemory, 32 MB\nTerminator, -\nPost Imprinter, Disable\n"
         "Compatible, Model 3179\n\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string text = ReportWithFailingPages(c.model, c.failing, c.afterEnumeration);
        const size_t from = text.find("USB ID #");
        const size_t to = text.find("<< Destination Special Setting >>");
        // Both positions must be real before the cut: substr with a start of npos throws, and an
        // end of npos would give a meaningless length.
        ASSERT_NE(from, std::string::npos);
        ASSERT_NE(to, std::string::npos);
        EXPECT_EQ(text.substr(from, to - from), c.expected);
    }
}

// The short report goes through identification as well, so it must cope with the same lost pages,
// here without showing a message.
TEST_F(ReportRoad, ShortReportOfAScannerWhoseIdentityPagesFail) {
    auto scanner = Attach(62);
    ASSERT_TRUE(OpenMain());
    ScriptedMessages none;  // no box at all in the unattended run
    for (const BYTE page : {BYTE{0x81}, BYTE{0x83}})
        scanner->Faults().CheckConditionOnPage(0xE0, page, emu::SenseData{.key = 0x4, .asc = 0x44});
    // Preset to a value other than that of a written report, so that a code never handed back
    // cannot pass.
    int result = -1;
    ASSERT_TRUE(report.WriteShortScannerReport(Path("short.txt"), &result));
    // Identification goes on without the pages: the report is written and
    // its code is that of a written report; what was not read shows "-".
    EXPECT_EQ(result, REPORT_WRITTEN);
    // The counter title and the system count belong to the compared start: 621234 shows that
    // reading went on normally after the two failed pages. What follows the count is left open.
    const std::string text = WithoutCr(ReadBytes(Path("short.txt")));
    EXPECT_TRUE(text.starts_with("<< Scanner >>\nInterface, USB (3.0)\nVendor, QORVANTE\nProduct, QV-8150         \n"
                                 "USB ID #, SN62101000000000\nFirm version, -\nSuffix, -\n\n<< Counter >>\n"
                                 "System Count, 621234\n"))
        << text;
    EXPECT_TRUE(none.shown().empty());
    scanner->Faults().Clear();
}

// The line is built from the scanner record and not from a new read, so the record can be altered
// after opening to reach the option.
TEST_F(ReportRoad, ProductLineWithTheColourOption) {
    Attach(33);
    ASSERT_TRUE(OpenMain());
    // The attached scanner is a 33; changing the code in the record is enough to make the section
    // print the name QV-3970.
    main.modelCode = 34;
    // The option is set first and then cleared on the same record, so the second pass also shows
    // that the addition disappears again.
    for (const int colour : {1, 0}) {
        main.colourOption = colour;
        const std::string text =
            WriteAlone([&](ReportFile& f, int* r) { return report.WriteShortScannerSection(f, main, r); });
        // The product name is padded to 16 characters: "QV-3970" and 9 blanks. The addition brings
        // a blank of its own, hence 10 blanks before "+Color Option". The line end in the second
        // text makes sure that nothing follows the padding.
        EXPECT_NE(text.find(colour ? "Product, QV-3970          +Color Option\n" : "Product, QV-3970         \n"),
                  std::string::npos)
            << text;
    }
}

// The section depends on the brand kind and on one vendor read. Leaving it out and failing to read
// the count are both successes for the caller.
TEST_F(ReportRoad, FirmwareRebootSection) {
    struct Case {
        const char* name;
        int brandKind;  // of the main window's scanner
        bool readFails;
        std::string expected;
    };
    // The reply bytes 12 AB are taken high byte first and printed in lower case, 0x12ab. Kinds 3
    // and 6 leave the file empty, title included, while a failed read keeps the title and shows
    // "-".
    const std::vector<Case> cases = {
        {"maker's brand", 0, false, "<< Firmware Reboot Infomation >>\nOccuerrence Number, 0x12ab\n\n"},
        {"brand kind 3", 3, false, ""},
        {"brand kind 6", 6, false, ""},
        {"brand kind 2", 2, false, "<< Firmware Reboot Infomation >>\nOccuerrence Number, 0x12ab\n\n"},
        // A count that could not be read is shown as "-", as every value
        // the report could not read.
        {"the count is not given", 0, true, "<< Firmware Reboot Infomation >>\nOccuerrence Number, -\n\n"},
    };
    // One scanner serves the whole table; between the cases the brand kind and the hook on the
    // wire change.
    auto scanner = Attach(62);
    ASSERT_TRUE(OpenMain());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        main.brandKind = c.brandKind;
        WireLog::Get().SetTamper([&c, scanner](WireReply& reply) {
            const WireCommand& w = reply.command;
            // Opcode 0x00 is TEST UNIT READY. Its reply passing by is the signal to arm a single
            // failure, which then hits the next vendor read.
            if (w.cdb.size() > 2 && w.cdb[0] == 0x00 && c.readFails)
                scanner->Faults().CheckConditionOn(0xE0, emu::SenseData{.key = 0x4, .asc = 0x44}, 1);
            // The first two bytes are overwritten with a known count, so the expected text does
            // not depend on what the emulator keeps. A reply without a data buffer is passed over.
            if (w.cdb.size() > 2 && w.cdb[0] == 0xE0 && w.cdb[2] == 0xF1 && reply.dataIn) {
                reply.dataIn[0] = 0x12;
                reply.dataIn[1] = 0xAB;
            }
        });
        BOOL answer = FALSE;
        const std::string text = WriteAlone(
            [&](ReportFile& f, int* r) { return report.WriteFirmwareRebootSection(f, main, r); }, &answer);
        EXPECT_TRUE(answer);
        EXPECT_EQ(text, c.expected);
        // The hook refers to an entry of the table and must be gone before the table is. The
        // failure is cleared as well, in case it was armed and not used up.
        WireLog::Get().SetTamper(nullptr);
        scanner->Faults().Clear();
    }
}

// The reply to the font page is replaced on the wire, which allows combinations of flags and
// language codes that the stored state need not offer.
TEST_F(ReportRoad, LcdFontSection) {
    struct Case {
        std::vector<BYTE> info;
        std::string expected;
    };
    // Bit 0 of the first byte is the font and bit 1 the linguistic information: 03 gives Yes and
    // Yes, 02 gives No and Yes. The second byte is the language; 11 and 16 have names, and 17
    // falls through to "Unknown".
    const std::vector<Case> cases = {
        {{0x03, 11, 0, 0}, "<< LCD Font Setting Infomation >>\nFont existence, Yes\nLinguistic information, Yes\n"
                           "Language, Japanese\n\n"},
        {{0x00, 16, 0, 0}, "<< LCD Font Setting Infomation >>\nFont existence, No\nLinguistic information, No\n"
                           "Language, English\n\n"},
        {{0x02, 17, 0, 0}, "<< LCD Font Setting Infomation >>\nFont existence, No\nLinguistic information, Yes\n"
                           "Language, Unknown\n\n"},
    };
    Attach(62);
    ASSERT_TRUE(OpenMain());
    for (const Case& c : cases) {
        // Setting the hook again replaces the reply for the next case; it holds a reference into
        // the table, so it is removed after the loop.
        WireLog::Get().SetTamper([&c](WireReply& reply) {
            const WireCommand& w = reply.command;
            if (w.cdb.size() > 2 && w.cdb[0] == 0xE0 && w.cdb[2] == 0xA9 && reply.dataIn)
                std::copy(c.info.begin(), c.info.end(), reply.dataIn);
        });
        EXPECT_EQ(WriteAlone([&](ReportFile& f, int* r) { return report.WriteLcdFontSection(f, main, r); }),
                  c.expected);
    }
    WireLog::Get().SetTamper(nullptr);
    // A record that was never opened gets no section at all, not even the title.
    CScannerInfo none;
    EXPECT_EQ(WriteAlone([&](ReportFile& f, int* r) { return report.WriteLcdFontSection(f, none, r); }), "");
}

// The memory images are handed in by the caller, so no scanner is attached; the model code decides
// which of them are written.
TEST(SdramSpdSection, DumpsByModel) {
    BYTE front[128];
    BYTE back[128];
    // One image counts up and the other down, so they differ at each position and a dump of the
    // wrong one cannot pass.
    for (int i = 0; i < 128; ++i) {
        front[i] = static_cast<BYTE>(i);
        back[i] = static_cast<BYTE>(0xFF - i);
    }
    // The line break comes before each group of 16 bytes and not after it. Behind a title's own
    // line end this gives one empty line, and the last row needs its break from the caller.
    const auto dump = [](const BYTE* image) {
        std::string text;
        // Room for two digits, the blank and the terminating zero.
        char value[4];
        for (int i = 0; i < 128; ++i) {
            if (i % 16 == 0) text += '\n';
            std::snprintf(value, sizeof value, "%02X ", image[i]);
            text += value;
        }
        return text;
    };
    // Checks the helper before it is trusted with the expected texts: a line break, 16 times 3
    // characters and the next line break make 50.
    ASSERT_EQ(dump(front).substr(0, 50), "\n00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F \n");
    struct Case {
        int model;
        bool withImages;
        std::string expected;
    };
    // Model 62 dumps the front image alone although both are given, and model 13 dumps both under
    // separate titles. Models 5 and 40 write nothing even with images, and model 62 writes nothing
    // without them.
    const std::vector<Case> cases = {
        {62, true, "<< PC SDRAM SPD >>\n" + dump(front) + "\n\n"},
        {13, true, "<< PC SDRAM SPD (Front)>>\n" + dump(front) + "\n\n<< PC SDRAM SPD (Back)>>\n" + dump(back) + "\n\n"},
        {5, true, ""},
        {40, true, ""},
        {62, false, ""},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        CScannerInfo scanner;
        scanner.valid = 1;
        scanner.modelCode = static_cast<BYTE>(c.model);
        ScannerInfoReport report;
        ReportFile file;
        const std::string path = (dir.path() / "spd.txt").string();
        ASSERT_TRUE(file.Open(path));
        int result = 0;
        // Null pointers mean that there is no image. The writer still reports success when it has
        // nothing to write.
        EXPECT_TRUE(report.WriteSdramSpdSection(file, scanner, c.withImages ? front : nullptr,
                                                c.withImages ? back : nullptr, &result));
        // The file is closed before it is read back, so that the complete text is there to
        // compare.
        file.Close();
        EXPECT_EQ(ReadBytes(path), WithCrLf(c.expected));
    }
}

// Tests the emulator itself, since the page counts expected of the report depend on its log
// restarting in the right places.
TEST(EmulatedErrorLog, PagesThenAPageOfNoneThenFromTheStart) {
    TempDir dir;
    const std::string state = (dir.path() / "s.state").string();
    std::vector<emu::ErrorLogRecord> log(230);
    // Value 1 of a record is its index, so the first record of a page tells where in the log that
    // page began.
    for (size_t i = 0; i < log.size(); ++i) log[i].values[0] = static_cast<std::int32_t>(i);
    ASSERT_TRUE(emu::EmulatorState(state).Set("errorlog", emu::EncodeErrorLog(log)));
    emu::ScannerEmulator scanner(*emu::ModelProfile::FindByModelCode(62), state);
    const auto initiator = scanner.Connect();
    // Each read: the page's record count and its first record's value 1.
    const auto read = [&](std::uint32_t length) {
        // A page is a 4-byte count and 100 records of 32 bytes, 3204 in all. The filler 0xEE keeps
        // bytes that were not written from looking like zeros.
        std::vector<std::uint8_t> page(3204, 0xEE);
        // The length stands in bytes 6 to 8, high byte first: 3204 is 00 0C 84.
        const std::uint8_t cdb[10] = {0xE0, 0, 0xD1, 0, 0, 0, static_cast<std::uint8_t>(length >> 16),
                                      static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length), 0};
        const emu::CommandOutcome outcome = scanner.Execute(initiator, cdb, emu::DataDirection::In, page);
        EXPECT_EQ(outcome.status, emu::kStatusGood);
        EXPECT_EQ(outcome.transferred, length);
        // Offset 12 is the 4-byte count plus the 8 bytes that precede value 1 in the first record.
        return std::pair{be::Get32(page.data()), static_cast<std::int32_t>(be::Get32(page.data() + 12))};
    };
    using P = std::pair<std::uint32_t, std::int32_t>;
    // The 230 records come as 100, 100 and 30, starting at 0, 100 and 200; then one page with a
    // count of 0 marks the end.
    EXPECT_EQ(read(3204), (P{100, 0}));
    EXPECT_EQ(read(3204), (P{100, 100}));
    EXPECT_EQ(read(3204), (P{30, 200}));
    EXPECT_EQ(read(3204), (P{0, 0}));
    EXPECT_EQ(read(3204), (P{100, 0})) << "after the page of none the log starts over";
    read(0);  // the probe starts it over too
    // The page before the probe was the first one, so without the restart this read would give
    // {100, 100}.
    EXPECT_EQ(read(3204), (P{100, 0}));
}

}  // namespace report_sections_test
