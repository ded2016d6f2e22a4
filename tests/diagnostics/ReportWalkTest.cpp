// The walks over the connected scanners: which scanners are described, in
// which order, which one gets the internal error log, which one the short
// report chooses, and that the main window's scanner is current afterwards.
#include <gtest/gtest.h>

#include <optional>
#include <regex>

#include "ReportRoadFixture.h"
#include "device/commands/VendorReadCommands.h"
#include "device/connection/SelectedScanner.h"
#include "device/model/ScannerOpening.h"

namespace report_walk_test {
namespace {

// The product lines of the scanner sections, in file order.
std::vector<std::string> Products(const std::string& text) {
    std::vector<std::string> products;
    const std::regex line("Product, ([^\n]*?) *\n");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), line); it != std::sregex_iterator(); ++it)
        products.push_back((*it)[1]);
    return products;
}

size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// The USB identifier the current device answers.
std::string CurrentUsbId() {
    char id[17] = {};
    if (!GetUsbId(0, 0, id, 1)) return {};
    return id;
}

}  // namespace

TEST_F(ReportRoad, SeveralScannersEachGetTheirSectionsInEnumerationOrder) {
    Attach(84);
    Attach(62);
    Attach(33);
    ASSERT_TRUE(OpenMain());
    ASSERT_EQ(main.modelCode, 84);
    ASSERT_TRUE(FullReport(Path("r.txt")));
    const std::string text = ScannerPart(ReadBytes(Path("r.txt")));
    EXPECT_EQ(Products(text), (std::vector<std::string>{"QV-9400", "QV-8150", "QV-3970"}));
    // Each scanner's sections follow its own title, before the next one's.
    const size_t second = text.find("Product, QV-8150");
    const size_t third = text.find("Product, QV-3970");
    EXPECT_LT(text.find("System Count, 841234"), second);
    EXPECT_GT(text.find("System Count, 621234"), second);
    EXPECT_LT(text.find("System Count, 621234"), third);
    EXPECT_GT(text.find("System Count, 331234"), third);
    // Only the main window's scanner has its internal error log, right
    // after its own sections.
    EXPECT_EQ(Count(text, "<<Scanner Internal Error Log"), 1u);
    EXPECT_LT(text.find("<<Scanner Internal Error Log QV-9400"), second);
    // The main window's scanner is the current device again.
    EXPECT_EQ(main.valid, 1);
    EXPECT_EQ(CurrentUsbId(), std::string(main.usbId));
}

TEST_F(ReportRoad, TheMainWindowsScannerListedTwiceIsDescribedOnce) {
    // Two scanners of one model leave the factory with the same identifier.
    Attach(62);
    Attach(62);
    Attach(5);
    ASSERT_TRUE(OpenMain());
    ASSERT_TRUE(FullReport(Path("r.txt")));
    const std::string text = ScannerPart(ReadBytes(Path("r.txt")));
    EXPECT_EQ(Products(text), (std::vector<std::string>{"QV-8150", "QV-4120"}));
    EXPECT_EQ(Count(text, "<<Scanner Internal Error Log"), 1u);
}

TEST_F(ReportRoad, ScannersThatAreNotDescribed) {
    struct Case {
        const char* name;
        std::vector<int> models;
        bool openMain;
        bool unopenable;       // found by the enumeration, offline when the walk opens them
        std::string expected;  // the scanner part of the full report
    };
    const std::vector<Case> cases = {
        {"no scanner", {}, false, false, "<< Scanner >>\nNot Connected.\n\n"},
        {"no found scanner can be opened", {62, 84}, false, true, ""},
        {"only the flatbed option unit", {44}, true, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DetachAll();
        WireLog::Get().SetTamper(nullptr);
        std::vector<std::shared_ptr<emu::ScannerEmulator>> attached;
        for (int model : c.models) attached.push_back(Attach(model));
        if (c.openMain)
            OpenMain();
        else
            main = CScannerInfo();  // the main window has no scanner
        if (c.unopenable) {
            // The enumeration asks each scanner with TEST UNIT READY twice
            // (listing it, then opening it to admit it); after the last of
            // these every scanner is offline.
            auto asked = std::make_shared<size_t>(0);
            WireLog::Get().SetTamper([attached, asked](WireReply& reply) {
                if (reply.command.cdb.empty() || reply.command.cdb[0] != 0x00) return;
                if (++*asked == 2 * attached.size())
                    for (const auto& scanner : attached) scanner->Faults().SetOffline(true);
            });
        }
        errors.clear();
        ASSERT_TRUE(FullReport(Path("r.txt")));
        EXPECT_EQ(ScannerPart(ReadBytes(Path("r.txt"))), c.expected);
        const std::string text = WithoutCr(ReadBytes(Path("r.txt")));
        EXPECT_NE(text.find("<< Memory >>"), std::string::npos) << "the PC sections are there";
        EXPECT_TRUE(errors.empty());

        int result = -1;
        EXPECT_FALSE(report.WriteShortScannerReport(Path("short.txt"), &result));
        EXPECT_EQ(result, REPORT_NO_SCANNER);
        EXPECT_FALSE(std::filesystem::exists(Path("short.txt")));
    }
}

TEST_F(ReportRoad, AMainWindowScannerThatCannotBeOpenedAgainIsNoLongerIdentified) {
    auto first = Attach(62);
    Attach(84);
    ASSERT_TRUE(OpenMain());
    ASSERT_EQ(main.modelCode, 62);
    first->Faults().VanishAfter(0);
    ASSERT_TRUE(FullReport(Path("r.txt")));
    EXPECT_EQ(Products(ScannerPart(ReadBytes(Path("r.txt")))), std::vector<std::string>{"QV-9400"});
    EXPECT_EQ(main.valid, 0);
}

TEST_F(ReportRoad, ShortReportDescribesTheSavedChoiceOrTheFirstScanner) {
    // The flatbed option unit's record, taken while it is the only device.
    Attach(44);
    DeviceRecord alone[MAX_DEVICES] = {};
    int aloneCount = 0;
    ASSERT_EQ(EnumerateScanners(&aloneCount, alone, 0, 1, 0, 0), 0);
    ASSERT_EQ(aloneCount, 1);
    const DeviceRecord optionUnit = alone[0];
    Attach(62);
    Attach(84);
    ASSERT_TRUE(OpenMain());
    DeviceRecord records[MAX_DEVICES] = {};
    int count = 0;
    ASSERT_EQ(EnumerateScanners(&count, records, 0, 1, 0, 0), 0);
    ASSERT_EQ(count, 2);
    struct Case {
        const char* name;
        std::optional<DeviceRecord> saved;
        const char* product;
    };
    DeviceRecord unknown = records[1];
    unknown.InternalName[0] ^= 0x01;  // one byte differs
    const std::vector<Case> cases = {
        {"the saved choice", records[1], "QV-9400"},
        {"the saved choice is the first", records[0], "QV-8150"},
        {"a saved record that matches none", unknown, "QV-8150"},
        // Beside another device the option unit is not listed at all, so
        // it cannot be chosen: the first scanner is described.
        {"the saved choice is the option unit, another scanner connected", optionUnit, "QV-8150"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(SaveSelectedScanner(*c.saved));
        int result = -1;
        ASSERT_TRUE(report.WriteShortScannerReport(Path("short.txt"), &result));
        EXPECT_EQ(result, REPORT_WRITTEN);
        EXPECT_EQ(Products(WithoutCr(ReadBytes(Path("short.txt")))), std::vector<std::string>{c.product});
    }
}

TEST_F(ReportRoad, TheDefaultPartAsksTheMainWindowsScannerItself) {
    Attach(62);
    ASSERT_TRUE(OpenMain());
    char id[17] = {};
    ASSERT_TRUE(report.m_scanners.readUsbId(report, id));
    EXPECT_STREQ(id, "SN62101000000000");
    // A scanner that is not identified is not asked.
    CScannerInfo none;
    report.m_pScanner = &none;
    std::fill(std::begin(id), std::end(id), '\0');
    EXPECT_FALSE(report.m_scanners.readUsbId(report, id));
    EXPECT_STREQ(id, "");
    // Maintenance mode: the set-mode write with mode 5 (models below 67).
    report.m_pScanner = &main;
    WireLog::Get().Clear();
    report.m_scanners.enterMaintenanceMode(report);
    const auto commands = WireLog::Get().Commands();
    ASSERT_FALSE(commands.empty());
    EXPECT_EQ(commands.back().cdb[0], 0xE1);
    EXPECT_EQ(commands.back().cdb[2], 0x45);
}

}  // namespace report_walk_test
