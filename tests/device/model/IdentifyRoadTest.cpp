// Identification of every emulated model through the whole road: open,
// identify, and the fields the scanner's pages fill.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ModelRoadFixture.h"
#include "device/commands/ReportCommandResult.h"
#include "device/connection/SelectedScanner.h"
#include "device/model/CSleepTimers.h"
#include "device/model/ErrorCodeTables.h"
#include "device/model/ScannerOpening.h"

namespace identify_road_test {
namespace {

struct Expected {
    int profile;           // the emulated profile
    int modelCode;         // what identification makes of it
    const char* name;      // the product name, trimmed
    int connectionKind;
    const char* firmware;
    char suffix;
    int controlBoard;
    int memoryFront;
    int memoryBack;
    const char* ipAddress;  // LAN models: the wired address
    const char* product = nullptr;  // an OEM partner's profile: its product (the code finds the maker's)
    const char* vendor = "QORVANTE";
};

const emu::ModelProfile& ProfileOf(const Expected& e) {
    return e.product ? *emu::ModelProfile::FindByProduct(e.product) : *emu::ModelProfile::FindByModelCode(e.profile);
}

// Worked out by hand from the profiles' pages and the decoding rules.
const Expected kExpected[] = {
    {1, 1, "QV-3091", 2, "1.10", 'A', 3, 64, 0, nullptr},
    // The maker's former vendor identification of its older SCSI models.
    {3, 3, "QV-3096", 2, "1.32", 'A', 3, 64, 0, nullptr, nullptr, "R.T.Z."},
    {5, 5, "QV-4120", 4, "2.31", 'C', 4, 128, 0, nullptr},
    {8, 8, "QV-4340", 2, "2.45", 'C', 4, 128, 0, nullptr, nullptr, "R.T.Z."},
    {12, 12, "QV-4530", 2, "3.02", 'E', 5, 256, 0, nullptr},
    {13, 13, "QV-5900", 3, "2.04", 'G', 6, 512, 256, nullptr},
    // Device class 17 keeps code 14 (and admits the product no list names).
    {14, 14, "QV-4630", 3, "3.10", 'E', 5, 384, 0, nullptr},
    // Front and back memory: half of the total each.
    {17, 17, "QV-5530", 3, "2.12", 'G', 6, 256, 256, nullptr},
    {22, 22, "QV-6800", 3, "2.30", 'G', 6, 512, 512, nullptr},
    // Product identification of code 26 with device class 25: code 27 by name.
    {27, 27, "QV-5110", 2, "1.40", 'E', 5, 256, 0, nullptr},
    // Product identification of code 30 with device class 31: code 28 by name.
    {28, 28, "QV-4560C", 3, "1.51", 'G', 6, 384, 128, nullptr},
    {33, 33, "QV-3970", 2, "0.93", 'J', 0, 32, 0, nullptr},
    {37, 37, "QV-6140", 3, "1.60", 'M', 8, 256, 0, nullptr},
    // An OEM partner's name of list B.
    {41, 41, "BV-6540", 3, "1.61", 'M', 8, 256, 0, nullptr, "BV-6540", "BRAVELL"},
    {42, 42, "QV-6110", 3, "0.31", 'M', 8, 512, 0, nullptr},
    {44, 44, "QV-FB650", 3, "1.00", 'A', 3, 64, 0, nullptr},
    {45, 45, "QV-6750", 3, "2.20", 'G', 6, 256, 256, nullptr},
    {47, 47, "QV-7130", 3, "1.12", 'M', 8, 256, 0, nullptr},
    {54, 54, "QV-7000", 3, "0.88", 'Q', 10, 512, 512, nullptr},
    {55, 55, "QV-5800", 3, "1.70", 'Q', 10, 512, 512, nullptr},
    {57, 57, "QV-7700", 3, "1.21", 'S', 11, 512, 512, nullptr},
    // An OEM partner's name of list A.
    {57, 57, "LQ-7700", 3, "1.21", 'S', 11, 512, 512, nullptr, "LQ-7700", "LUQUENT"},
    {58, 58, "QV-7800", 3, "1.22", 'S', 11, 512, 512, nullptr},
    {62, 62, "QV-8150", 5, "0.62", 'M', 8, 1024, 1024, nullptr},
    {67, 67, "QV-8230", 3, "1.03", 'M', 8, 512, 512, "192.168.10.67"},
    {68, 68, "QV-8240", 6, "1.04", 'M', 8, 512, 512, "192.168.10.68"},
    {71, 71, "QV-8330", 5, "2.00", 'M', 8, 1024, 1024, nullptr},
    {74, 74, "QV-8400", 6, "1.30", 'M', 8, 1024, 1024, "192.168.10.74"},
    {75, 75, "QV-8530", 5, "1.41", 'M', 8, 1024, 1024, "192.168.10.75"},
    {77, 77, "QV-8550", 6, "1.43", 'M', 8, 1024, 1024, "192.168.10.77"},
    // The older "TQ 8640" identification, rewritten.
    {80, 80, "QV-8640", 5, "0.99", 'M', 8, 2048, 2048, nullptr},
    {84, 84, "QV-9400", 5, "1.05", 'V', 15, 2048, 2048, "192.168.10.84"},
    {85, 85, "QV-9500", 5, "1.10", 'V', 15, 2048, 2048, nullptr},
};

std::string PresetUsbId(const emu::ModelProfile& profile) {
    for (const auto& [name, bytes] : profile.presetBlocks)
        if (name == "usbid") return std::string(bytes.begin(), bytes.end());
    return {};
}

class IdentifyRoad : public ModelRoad {};

TEST_F(IdentifyRoad, EveryProfileIsIdentifiedWithItsFields) {
    // Every emulated profile is a model family the program tells apart.
    ASSERT_EQ(std::size(kExpected), emu::ModelProfile::All().size());
    for (const Expected& e : kExpected) {
        SCOPED_TRACE("profile " + std::to_string(e.profile) + (e.product ? std::string(" ") + e.product : ""));
        CScannerInfo info;
        // Service mode: the option unit alone and the special models are listed.
        ASSERT_TRUE(OpenProfile(ProfileOf(e), info));
        ASSERT_EQ(info.valid, 1);
        EXPECT_EQ(info.modelCode, e.modelCode);
        EXPECT_EQ(SenseTableModelCode, e.modelCode);
        EXPECT_EQ(Trimmed(info.productName), e.name);
        EXPECT_EQ(info.connectionKind, e.connectionKind);
        EXPECT_EQ(Trimmed(info.vendorId), e.vendor);
        EXPECT_STREQ(info.firmwareVersion, e.firmware);
        EXPECT_EQ(info.firmwareSuffix[0], e.suffix);
        EXPECT_EQ(info.controlBoardVersion, e.controlBoard);
        EXPECT_EQ(info.memoryMb, e.memoryFront);
        EXPECT_EQ(info.memoryMbBack, e.memoryBack);
        EXPECT_EQ(info.usbId, PresetUsbId(ProfileOf(e)));
        EXPECT_EQ(info.hostAdapterId, 0);
        EXPECT_EQ(info.targetId, 0);
        EXPECT_EQ(info.HasLanInterface(), e.ipAddress != nullptr);
        if (e.ipAddress) {
            EXPECT_EQ(info.FormatIpAddress(FALSE), e.ipAddress);
        }
        EXPECT_EQ(info.hasAfterRollerCounters, info.HasAfterRollerCounters());
    }
}

TEST_F(IdentifyRoad, PartnerNamesTakeTheirPartnersRules) {
    struct Case {
        const char* product;
        int brandKind;  // the brand the program runs as (partners' products: every brand)
        int afterRollerCounters;
        int oemVariant;
        ErrorTableKind errors;
    };
    const Case cases[] = {
        {"QV-7700", 0, 1, 0, ErrorTableKind::Default},
        {"LQ-7700", 1, 0, 1, ErrorTableKind::Default},  // list A: no after-roller counters
        {"BV-6540", 1, 0, 0, ErrorTableKind::Group2},   // list B: and the table of group 2 by its name
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.product);
        CScannerInfo info;
        ASSERT_TRUE(OpenProfile(*emu::ModelProfile::FindByProduct(c.product), info));
        EXPECT_EQ(info.brandKind, c.brandKind);
        EXPECT_EQ(Trimmed(info.productName), c.product);
        EXPECT_EQ(info.hasAfterRollerCounters, c.afterRollerCounters);
        EXPECT_EQ(info.IsOemVariantForBrandMode(), c.oemVariant);
        EXPECT_EQ(ErrorTableForModel(info.modelCode, info.productName), c.errors);
    }
    // The maker's name of code 41 keeps its counters.
    emu::ModelProfile maker = *emu::ModelProfile::FindByProduct("BV-6540");
    maker.vendor = "QORVANTE";
    maker.product = "QV-6540";
    CScannerInfo info;
    ASSERT_TRUE(OpenProfile(maker, info));
    EXPECT_EQ(info.modelCode, 41);
    EXPECT_EQ(info.hasAfterRollerCounters, 1);
    EXPECT_EQ(ErrorTableForModel(info.modelCode, info.productName), ErrorTableKind::Default);
}

TEST_F(IdentifyRoad, FamilyPagesReachTheirFields) {
    struct Case {
        int profile;
        void (*check)(const CScannerInfo&);
    };
    const Case cases[] = {
        {13, [](const CScannerInfo& i) {
             // Centre board, GA minors, panel firmware, post-imprinter, model 13's own bit.
             EXPECT_EQ(i.ifBoardVersion, 2);
             EXPECT_EQ(i.ga1Minor, 0x16);
             EXPECT_EQ(i.ga2Minor, 0x17);
             EXPECT_STREQ(i.panelFirmwareVersion, "0.77");
             EXPECT_STREQ(i.postImprinterFirmwareVersion, "1.30");
             EXPECT_STREQ(i.ifBootFirmwareVersion, "1.02");
             EXPECT_EQ(i.model13Option, 1);
             EXPECT_EQ(i.LCDContrastSetting, 0);
             EXPECT_EQ(i.doubleFeedFrequencyFlag, 1);
         }},
        {1, [](const CScannerInfo& i) {
             EXPECT_EQ(i.terminatorEnabled, 1);
             EXPECT_EQ(i.ga1Version, 2);  // the high nibble of 0x20
             EXPECT_STREQ(i.mechaFirmwareVersion, "0.50");
             EXPECT_EQ(i.SideID, 1);
         }},
        {57, [](const CScannerInfo& i) {
             EXPECT_EQ(i.lcdBoardVersion, 4);
             EXPECT_EQ(i.panelFirmwareSuffix[0], 'U');
             EXPECT_EQ(i.FeedAssist, 1);
             EXPECT_EQ(i.DfeedNum, 5);
             // The memory layout (codes 57-85): the emulator's eight values.
             EXPECT_EQ(i.memoryMap[1], 0x10000000u);
             EXPECT_EQ(i.memoryMap[7], 0x04000000u);
         }},
        {62, [](const CScannerInfo& i) {
             EXPECT_EQ(i.panelBoardType, 'P');
             EXPECT_EQ(i.controlBoardType, 9);
             EXPECT_EQ(i.ga1Version, 0x27);  // byte 7 for 62-83
             // Entries 2 and 3 of the layout mirror 0 and 1 for 62-83.
             EXPECT_EQ(i.memoryMap[2], i.memoryMap[0]);
             EXPECT_EQ(i.memoryMap[3], i.memoryMap[1]);
             EXPECT_EQ(i.ScanningGrassWrnDsp, 1);
             EXPECT_EQ(i.SupReduceOperatingSound, 1);
         }},
        {42, [](const CScannerInfo& i) {
             EXPECT_EQ(i.socVersion, 0x28);
             EXPECT_EQ(i.ga1Version, 0x28);  // byte 8 for 37-43
             EXPECT_EQ(i.OptFlatbed, 1);
         }},
        {84, [](const CScannerInfo& i) {
             EXPECT_EQ(i.driveBoardVersion, 0x10);
             EXPECT_EQ(i.controlBoardType, 0x13);
             EXPECT_EQ(i.panelBoardType, 5);
             EXPECT_EQ(i.ifBootFirmwareSuffix[0], 'W');
             EXPECT_EQ(i.PlatenAdjust, 1);
             EXPECT_EQ(i.doubleFeedLengthFlag, 1);
             EXPECT_EQ(i.DfLogFreq, 1);
             EXPECT_EQ(i.macPage[7], 84);
             EXPECT_STREQ(i.hostName, "QV9400-PROD");
             EXPECT_EQ(i.lanConnectionSetting, 1);
             EXPECT_EQ(i.wired8021xAuthMethod, 2);
             EXPECT_STREQ(i.wired8021xUserId, "scanner-op");
             EXPECT_EQ(i.leasePeriod, 0u);
         }},
        {74, [](const CScannerInfo& i) {
             EXPECT_STREQ(i.stationSsid, "ScanRoom");
             EXPECT_EQ(i.stationChannel, 11);
             EXPECT_EQ(i.communicationSpeed, 144u);
             EXPECT_STREQ(i.apSsid, "QV-Direct");
             EXPECT_EQ(i.FormatApIpAddress(), "10.0.0.1");
             EXPECT_EQ(i.leasePeriod, 86400u);
             EXPECT_EQ(i.wirelessProhibited, 0);
         }},
        {77, [](const CScannerInfo& i) { EXPECT_EQ(i.wirelessProhibited, 1); }},
        {85, [](const CScannerInfo& i) {
             EXPECT_EQ(i.IsModelCode85BaseModel(), 1);
             EXPECT_EQ(i.colourOption, 0);
             EXPECT_EQ(i.NoizeJAM, 1);
             EXPECT_EQ(i.CustomLCD, 1);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("profile " + std::to_string(c.profile));
        RemoveScanners();
        ASSERT_TRUE(AddProfile(c.profile));
        CScannerInfo info;
        info.Open(1, 0, 1, 0, 0, 1);
        ASSERT_EQ(info.valid, 1);
        c.check(info);
    }
}

TEST_F(IdentifyRoad, PowerOffTimeAndBuzzerAreReadDuringIdentification) {
    AddProfile(47);
    CScannerInfo info;
    info.Open(1, 0, 0, 0, 0, 1);
    ASSERT_EQ(info.valid, 1);
    ASSERT_EQ(info.StandbySupport, 1);
    // A new scanner powers off after 240 minutes.
    EXPECT_EQ(info.powerOffMinutes, 240);

    // Power-off switched off: 0 minutes, though the scanner supports it.
    CSleepTimers timers(&info);
    ASSERT_EQ(timers.Read(), 1);
    timers.powerOffEnabled = 0;
    ASSERT_EQ(timers.Write(), 1);
    info.Open(1, 0, 0, 0, 0, 1);
    ASSERT_EQ(info.valid, 1);
    EXPECT_EQ(info.powerOffMinutes, 0);

    // The buzzer is read after the board page for codes 75-78.
    RemoveScanners();
    AddProfile(75);
    WireLog::Get().Clear();
    CScannerInfo info75;
    info75.Open(1, 0, 0, 0, 0, 1);
    ASSERT_EQ(info75.valid, 1);
    bool buzzerRead = false;
    for (const WireCommand& c : WireLog::Get().Commands())
        if (c.cdb.size() > 2 && c.cdb[0] == 0xE0 && c.cdb[2] == 0xA1) buzzerRead = true;
    EXPECT_TRUE(buzzerRead);
}

TEST_F(IdentifyRoad, IdentificationStartsFromNothingOfTheEarlierScanner) {
    CScannerInfo info;
    AddProfile(84);
    info.Open(1, 0, 0, 0, 0, 1);
    ASSERT_EQ(info.valid, 1);
    ASSERT_STRNE(info.hostName, "");
    ASSERT_EQ(info.controlBoardType, 0x13);

    RemoveScanners();
    AddProfile(13);
    info.Open(1, 0, 0, 0, 0, 1);
    ASSERT_EQ(info.valid, 1);
    EXPECT_EQ(info.modelCode, 13);
    // Nothing of the LAN model survives in the one without a network.
    EXPECT_STREQ(info.hostName, "");
    EXPECT_EQ(info.ipAddress[0], 0);
    EXPECT_EQ(info.controlBoardType, 0);
    EXPECT_EQ(info.macPage[7], 0);
}

TEST_F(IdentifyRoad, RecordWithoutMatchingRowSendsNothing) {
    AddProfile(62);
    CScannerInfo info;
    info.modelCode = 62;
    info.valid = 1;
    DeviceRecord record{};
    std::memcpy(record.InquiryData + 16, "ZZ-0000         ", 16);
    record.Kind = DEVICE_KIND_STI_USB;
    WireLog::Get().Clear();
    EXPECT_EQ(info.Identify(record, 1), 0);
    EXPECT_EQ(info.valid, 0);
    EXPECT_EQ(info.modelCode, 62);  // nothing else changes
    EXPECT_TRUE(WireLog::Get().Commands().empty());
    DeviceRecord saved{};
    EXPECT_FALSE(LoadSelectedScanner(saved));
}

TEST_F(IdentifyRoad, PrefixOfTwoRowsTakesTheFirstRow) {
    // "QV-4560C" begins with "QV-4560" too: the earlier row, code 28, wins;
    // its device class 31 keeps it.
    AddProfile(28);
    DeviceRecord records[MAX_DEVICES];
    ASSERT_EQ(Enumerate(records), 1);
    DeviceRecord record = records[0];
    std::memcpy(record.InquiryData + 16, "QV-4560C2       ", 16);
    CScannerInfo info;
    ASSERT_EQ(DevOpen(&record), 0);
    ASSERT_EQ(info.Identify(record, 0), 1);
    EXPECT_EQ(info.modelCode, 28);
    EXPECT_EQ(Trimmed(info.productName), "QV-4560C2");
}

TEST_F(IdentifyRoad, DeviceClassCorrectionOfTheOlderCodes) {
    // The profile of code 28 answers device class 31 to the product
    // identification of code 30; other classes give other codes.
    struct Case {
        const char* product;
        BYTE deviceClass;
        int modelCode;
        const char* name;
    };
    const Case cases[] = {
        {"QV-4560", 31, 28, "QV-4560C"},
        {"QV-4560", 32, 29, "QV-5120C"},
        {"QV-4560", 5, 28, "QV-4560"},   // 30 becomes 28, name unchanged
        {"QV-4990", 25, 27, "QV-5110"},
        {"QV-4990", 99, 26, "QV-4990"},
        {"QV-3091", 17, 14, "QV-4630"},
        {"QV-3091", 20, 34, "QV-3980"},
        {"QV-6100", 16, 21, "QV-6100"},  // 21 is never corrected
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.product) + " class " + std::to_string(c.deviceClass));
        RemoveScanners();
        emu::ModelProfile profile = *emu::ModelProfile::FindByModelCode(28);
        profile.product = c.product;
        profile.deviceClass = c.deviceClass;
        auto emulator = std::make_shared<emu::ScannerEmulator>(profile);
        sti::ScopedEmulatedDevice device(emulator);
        DeviceRecord records[MAX_DEVICES];
        ASSERT_EQ(Enumerate(records), 1);
        ASSERT_EQ(DevOpen(&records[0]), 0);
        CScannerInfo info;
        ASSERT_EQ(info.Identify(records[0], 0), 1);
        EXPECT_EQ(info.modelCode, c.modelCode);
        EXPECT_EQ(Trimmed(info.productName), c.name);
        EXPECT_EQ(info.deviceClass, c.deviceClass);
    }
}

TEST_F(IdentifyRoad, SavedChoiceUnlessNoSave) {
    AddProfile(57);
    CScannerInfo info;
    info.Open(1, 0, 0, 1, 0, 1);  // noSave
    ASSERT_EQ(info.valid, 1);
    DeviceRecord saved{};
    EXPECT_FALSE(LoadSelectedScanner(saved));

    info.Open(1, 0, 0, 0, 0, 1);
    ASSERT_EQ(info.valid, 1);
    ASSERT_TRUE(LoadSelectedScanner(saved));
    EXPECT_EQ(std::memcmp(&saved, &info.deviceRecord, sizeof saved), 0);
}

TEST_F(IdentifyRoad, FailedPagesLeaveTheirFieldsAndIdentificationGoesOn) {
    auto scanner = AddProfile(62);
    DeviceRecord records[MAX_DEVICES];
    ASSERT_EQ(Enumerate(records), 1);
    ASSERT_EQ(DevOpen(&records[0]), 0);
    // Every vendor read fails: the board, version and network pages among them.
    scanner->Faults().CheckConditionOn(0xE0, emu::SenseData{.key = emu::kSenseIllegalRequest, .asc = 0x24});
    messages->AllowAny(IDOK);
    PollingInProgress = 1;  // as while the main window connects: no messages
    CScannerInfo info;
    ASSERT_EQ(info.Identify(records[0], 0), 1);
    EXPECT_EQ(info.valid, 1);
    EXPECT_EQ(info.modelCode, 62);
    EXPECT_STREQ(info.firmwareVersion, "");
    EXPECT_EQ(info.controlBoardVersion, 0);
    EXPECT_STREQ(info.usbId, "");
    // The capability page is READ(10), not a vendor read: it came.
    EXPECT_EQ(info.memoryMb, 1024);
}

TEST_F(IdentifyRoad, ShortVersionAndCapabilityPagesChangeNothing) {
    auto scanner = AddProfile(62);
    DeviceRecord records[MAX_DEVICES];
    ASSERT_EQ(Enumerate(records), 1);
    ASSERT_EQ(DevOpen(&records[0]), 0);
    // Every data-in reply stops after 10 bytes, still GOOD.
    scanner->Faults().ShortTransfer(10, 1000);
    CScannerInfo info;
    ASSERT_EQ(info.Identify(records[0], 0), 1);
    EXPECT_EQ(info.modelCode, 62);
    EXPECT_STREQ(info.firmwareVersion, "");   // 28-byte page: refused
    EXPECT_EQ(info.controlBoardVersion, 0);   // 16-byte page: refused
    EXPECT_EQ(info.memoryMb, 0);              // 32-byte page: refused
    EXPECT_EQ(info.SideID, 2);
    // The refused pages are known as unread; a page shorter than the cut
    // came whole.
    EXPECT_EQ(info.firmwarePageRead, FALSE);
    EXPECT_EQ(info.boardPageRead, FALSE);
    EXPECT_EQ(info.capabilityPageRead, FALSE);
    EXPECT_EQ(info.macPageRead, TRUE);        // 8-byte page
    scanner->Faults().Clear();
}

}  // namespace

}  // namespace identify_road_test
