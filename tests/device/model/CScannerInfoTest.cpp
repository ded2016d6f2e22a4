/*
 * Checks how CScannerInfo answers questions about a scanner and how its state changes as records,
 * pages and dialogs are applied. Objects come either from MakeInfo, which sets a code and name
 * directly, or from IdentifyRecord fed by MakeRecord, which goes through product lookup. The
 * predicates are tested with tables that call them through member pointers, so one loop can
 * compare many of them with an expected 0 or 1. The later tests follow state over several calls:
 * what a failed identification leaves, what a new one resets, and what a device class page or a
 * setter overwrites.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "device/model/CScannerInfo.h"
#include "device/model/ModelTable.h"
#include "device/model/ScannerInfoFixture.h"

namespace c_scanner_info_test {
namespace {

using Predicate = BOOL (CScannerInfo::*)() const;

// Both ends of a pair are included, so {47, 53} gives seven codes and a single code is written
// {13, 13}. Overlapping pairs merge in the set, and a pair whose first exceeds its last adds
// nothing.
std::set<int> Codes(std::initializer_list<std::pair<int, int>> ranges) {
    std::set<int> codes;
    for (auto [first, last] : ranges)
        for (int c = first; c <= last; ++c) codes.insert(c);
    return codes;
}

struct PredicateCase {
    const char* name;
    Predicate predicate;
    std::set<int> codes;  // the codes answering 1 for a valid, non-OEM scanner
};

// Three defaults are not zero: SideID 2, colourOption 1 and secondReplaceCounter 1. Zero-filling
// the object would therefore not give a fresh one.
TEST(CScannerInfoTest, FreshObjectDescribesNoScanner) {
    CScannerInfo info;
    EXPECT_EQ(info.valid, 0);
    EXPECT_EQ(info.modelCode, 0);
    EXPECT_EQ(info.SideID, 2);
    EXPECT_EQ(info.colourOption, 1);
    EXPECT_EQ(info.secondReplaceCounter, 1);
    EXPECT_STREQ(info.productName, "");
    const Predicate all[] = {
        &CScannerInfo::IsModelCode47to53,       &CScannerInfo::IsModelCode57or59or60,
        &CScannerInfo::IsModelCode58or61,       &CScannerInfo::IsModelCode62to66,
        &CScannerInfo::IsModelCode67to70,       &CScannerInfo::IsModelCode71to73,
        &CScannerInfo::IsModelCode74,           &CScannerInfo::IsModelCode75to78,
        &CScannerInfo::IsModelCode79to83,       &CScannerInfo::IsModelCode67to85,
        &CScannerInfo::IsModelCode68or70or76or78, &CScannerInfo::IsModelCode67or69or75or77,
        &CScannerInfo::HasLanInterface,         &CScannerInfo::HasWiredLanOnly,
        &CScannerInfo::HasWirelessLan,          &CScannerInfo::IsModelCode85BaseModel,
        &CScannerInfo::IsModelCode13WithBoard5, &CScannerInfo::IsFlatbedOptionSupported,
        &CScannerInfo::IsFlatbedConnected,      &CScannerInfo::HasAfterRollerCounters,
        &CScannerInfo::IsOemVariantForBrandMode,
    };
    // Model code 0 belongs to no family, so each listed predicate must answer 0. The parentheses
    // around info.*p are required because a call binds tighter than the .* operator.
    for (Predicate p : all) EXPECT_EQ((info.*p)(), 0);
}

TEST(CScannerInfoTest, CodeSetPredicatesAnswerExactlyTheirFamilies) {
    // The sets are related, so a new code may need several rows changed. HasLanInterface is the
    // union of HasWiredLanOnly and HasWirelessLan, which share no code, and the two four-code rows
    // together make up 67 to 70 and 75 to 78.
    const PredicateCase cases[] = {
        {"47to53", &CScannerInfo::IsModelCode47to53, Codes({{47, 53}})},
        {"57or59or60", &CScannerInfo::IsModelCode57or59or60, {57, 59, 60}},
        {"58or61", &CScannerInfo::IsModelCode58or61, {58, 61}},
        {"62to66", &CScannerInfo::IsModelCode62to66, Codes({{62, 66}})},
        {"67to70", &CScannerInfo::IsModelCode67to70, Codes({{67, 70}})},
        {"71to73", &CScannerInfo::IsModelCode71to73, Codes({{71, 73}})},
        {"74", &CScannerInfo::IsModelCode74, {74}},
        {"75to78", &CScannerInfo::IsModelCode75to78, Codes({{75, 78}})},
        {"79to83", &CScannerInfo::IsModelCode79to83, Codes({{79, 83}})},
        {"67to85", &CScannerInfo::IsModelCode67to85, Codes({{67, 85}})},
        {"68or70or76or78", &CScannerInfo::IsModelCode68or70or76or78, {68, 70, 76, 78}},
        {"67or69or75or77", &CScannerInfo::IsModelCode67or69or75or77, {67, 69, 75, 77}},
        {"HasLanInterface", &CScannerInfo::HasLanInterface, {67, 68, 69, 70, 74, 75, 76, 77, 78, 84}},
        {"HasWiredLanOnly", &CScannerInfo::HasWiredLanOnly, {67, 68, 69, 70, 75, 76, 84}},
        {"HasWirelessLan", &CScannerInfo::HasWirelessLan, {74, 77, 78}},
        {"HasAfterRollerCounters", &CScannerInfo::HasAfterRollerCounters,
         Codes({{5, 6}, {13, 13}, {17, 20}, {22, 22}, {37, 39}, {40, 41}, {42, 85}})},
    };
    for (const PredicateCase& c : cases) {
        // Running to 255 goes well past the highest listed code, 85, so a predicate written as an
        // open-ended "at least" comparison would fail from 86 on.
        for (int code = 0; code < 256; ++code) {
            // The name has to be neutral, because HasAfterRollerCounters also looks at it: code 57
            // answers 1 here but 0 under the name LQ-7700.
            CScannerInfo info = MakeInfo(code, "QV-0000");
            EXPECT_EQ((info.*c.predicate)(), c.codes.count(code) ? 1 : 0) << c.name << " code " << code;
            info.valid = 0;  // the code sets do not look at validity
            EXPECT_EQ((info.*c.predicate)(), c.codes.count(code) ? 1 : 0) << c.name << " code " << code;
        }
    }
}

TEST(CScannerInfoTest, FlatbedPredicatesNeedAValidScannerAndItsOptionUnit) {
    // Code 44 is left out of this set because it follows its own rule below: it needs neither the
    // option unit nor the flatbed flag.
    const std::set<int> capable = Codes({{2, 2}, {4, 6}, {14, 14}, {16, 20}, {22, 22}, {37, 43},
                                         {45, 46}, {47, 53}, {54, 54}, {57, 61}, {67, 83}, {84, 85}});
    struct Case {
        int valid;
        int optionUnitPresent;
        int optFlatbed;
    };
    // The last row shows that valid must be exactly 1, since 2 counts as invalid. The third sets
    // the flatbed flag without an option unit, which must not count as connected except for code
    // 44.
    const Case cases[] = {{1, 1, 1}, {1, 1, 0}, {1, 0, 1}, {0, 1, 1}, {2, 1, 1}};
    for (const Case& c : cases) {
        for (int code = 0; code < 256; ++code) {
            CScannerInfo info = MakeInfo(code);
            info.valid = c.valid;
            info.optionUnitPresent = c.optionUnitPresent;
            info.OptFlatbed = c.optFlatbed;
            const bool valid = c.valid == 1;
            // With row {1, 1, 0}, code 37 is supported but not connected. With {1, 0, 1}, code 44
            // is both while 37 is neither. With {0, 1, 1}, even 44 answers 0. Connected thus
            // implies supported.
            const bool supported = valid && (code == 44 || (capable.count(code) && c.optionUnitPresent));
            const bool connected = valid && (code == 44 || (supported && c.optFlatbed));
            EXPECT_EQ(info.IsFlatbedOptionSupported(), supported ? 1 : 0) << code;
            EXPECT_EQ(info.IsFlatbedConnected(), connected ? 1 : 0) << code;
        }
    }
}

TEST(CScannerInfoTest, NameAndFieldDependentPredicates) {
    struct Case {
        const char* why;
        int code;
        const char* name;
        int brandKind;
        int board;
        Predicate predicate;
        BOOL expected;
    };
    // Rows come in near pairs that differ in one input, to pin each boundary. Board 4 fails and 5
    // passes, and 200 passes only if the version is compared as unsigned. An LQ name removes the
    // after-roller answer from 57 and 45 but not 40, while a BV name removes it from 40 and 41 but
    // not 57. The brand check needs brandKind 1 or 3, an LQ name and a fitting code together: 45
    // passes, 46 does not.
    const Case cases[] = {
        {"85 base row", 85, "QV-9500         ", 0, 0, &CScannerInfo::IsModelCode85BaseModel, 1},
        {"85 other row", 85, "QV-9510         ", 0, 0, &CScannerInfo::IsModelCode85BaseModel, 0},
        {"base name, other code", 84, "QV-9500", 0, 0, &CScannerInfo::IsModelCode85BaseModel, 0},
        {"13 board 4", 13, "QV-5900", 0, 4, &CScannerInfo::IsModelCode13WithBoard5, 0},
        {"13 board 5", 13, "QV-5900", 0, 5, &CScannerInfo::IsModelCode13WithBoard5, 1},
        {"13 board 200", 13, "QV-5900", 0, 200, &CScannerInfo::IsModelCode13WithBoard5, 1},
        {"12 board 5", 12, "QV-4530", 0, 5, &CScannerInfo::IsModelCode13WithBoard5, 0},
        {"after: OEM A name", 57, "LQ-7700", 0, 0, &CScannerInfo::HasAfterRollerCounters, 0},
        {"after: OEM A name on 45", 45, "LQ-6750", 0, 0, &CScannerInfo::HasAfterRollerCounters, 0},
        {"after: OEM B name on 57", 57, "BV-6540", 0, 0, &CScannerInfo::HasAfterRollerCounters, 1},
        {"after: OEM B name on 41", 41, "BV-6540", 0, 0, &CScannerInfo::HasAfterRollerCounters, 0},
        {"after: OEM B name on 40", 40, "BV-6440", 0, 0, &CScannerInfo::HasAfterRollerCounters, 0},
        {"after: OEM A name on 40", 40, "LQ-7700", 0, 0, &CScannerInfo::HasAfterRollerCounters, 1},
        {"after: code 44", 44, "QV-FB640", 0, 0, &CScannerInfo::HasAfterRollerCounters, 1},
        {"after: code 21", 21, "QV-6100", 0, 0, &CScannerInfo::HasAfterRollerCounters, 0},
        {"after: code 23", 23, "QV-6670", 0, 0, &CScannerInfo::HasAfterRollerCounters, 0},
        {"brand 1, OEM A, 45", 45, "LQ-6750", 1, 0, &CScannerInfo::IsOemVariantForBrandMode, 1},
        {"brand 3, OEM A, 58", 58, "LQ-7800", 3, 0, &CScannerInfo::IsOemVariantForBrandMode, 1},
        {"brand 3, OEM A, 61", 61, "LQ-7800", 3, 0, &CScannerInfo::IsOemVariantForBrandMode, 1},
        {"brand 2, OEM A, 57", 57, "LQ-7700", 2, 0, &CScannerInfo::IsOemVariantForBrandMode, 0},
        {"brand 0, OEM A, 57", 57, "LQ-7700", 0, 0, &CScannerInfo::IsOemVariantForBrandMode, 0},
        {"brand 1, own name, 57", 57, "QV-7700", 1, 0, &CScannerInfo::IsOemVariantForBrandMode, 0},
        {"brand 1, OEM A, 46", 46, "LQ-6750", 1, 0, &CScannerInfo::IsOemVariantForBrandMode, 0},
        {"brand 1, OEM A, 62", 62, "LQ-7700", 1, 0, &CScannerInfo::IsOemVariantForBrandMode, 0},
    };
    for (const Case& c : cases) {
        // Code and name are given separately, so a row can pair values that disagree, such as code
        // 84 with the name of the 85 base model.
        CScannerInfo info = MakeInfo(c.code, c.name);
        info.brandKind = c.brandKind;
        info.controlBoardVersion = static_cast<BYTE>(c.board);
        EXPECT_EQ((info.*c.predicate)(), c.expected) << c.why;
    }
}

TEST(CScannerInfoTest, RecordGivesModelAttachmentIdsAndNames) {
    struct Case {
        BYTE kind;
        BYTE usbSpeed;
        BYTE expectedKind;
        BYTE expectedHost;
        BYTE expectedTarget;
    };
    // For USB the speed picks the kind: 1 gives 3, 3 gives 5, and the other speeds tried, 0 and 2,
    // give 4. Unrecognised kinds such as 0 and 9 are treated like ASPI and give 1, whatever the
    // speed.
    const Case cases[] = {
        {DEVICE_KIND_STI_USB, 1, 3, 0, 0}, {DEVICE_KIND_STI_USB, 3, 5, 0, 0},
        {DEVICE_KIND_STI_USB, 2, 4, 0, 0}, {DEVICE_KIND_STI_USB, 0, 4, 0, 0},
        {DEVICE_KIND_STI_SCSI, 0, 2, 0, 0}, {DEVICE_KIND_STI_NET, 0, 6, 0, 0},
        {DEVICE_KIND_ASPI, 0, 1, 3, 5},    {0, 0, 1, 3, 5},
        {9, 1, 1, 3, 5},
    };
    for (const Case& c : cases) {
        // Each record carries host 3 and target 5, so the zeros expected for the STI kinds prove
        // that the ids are dropped there, not merely absent. The TQ spelling must resolve to code
        // 69 and be stored under its QV name.
        const DeviceRecord record = MakeRecord("TQ 8250         ", c.kind, 3, 5, c.usbSpeed);
        CScannerInfo info;
        ASSERT_EQ(info.IdentifyRecord(record), 1);
        EXPECT_EQ(info.valid, 1);
        EXPECT_EQ(info.modelCode, 69);
        // The int casts matter in the message: a BYTE would be streamed as a character, not a
        // number.
        EXPECT_EQ(info.connectionKind, c.expectedKind) << int(c.kind) << "/" << int(c.usbSpeed);
        EXPECT_EQ(info.hostAdapterId, c.expectedHost) << int(c.kind);
        EXPECT_EQ(info.targetId, c.expectedTarget) << int(c.kind);
        EXPECT_STREQ(info.vendorId, "QORVANTE");
        EXPECT_STREQ(info.productName, "QV-8250         ");
        EXPECT_STREQ(info.productRevision, "1.07");
        EXPECT_EQ(std::memcmp(&info.deviceRecord, &record, sizeof record), 0);
        // memcmp does not stop at a terminator, so all 64 bytes must match, including whatever
        // follows the end of the name.
        EXPECT_EQ(std::memcmp(info.internalDeviceName, record.InternalName, 64), 0);
    }
}

// A failed lookup returns 0 and clears valid, but the previous scanner's data stays readable.
// Callers must therefore test valid or the result before using the other fields.
TEST(CScannerInfoTest, UnknownProductLeavesEverythingButValid) {
    CScannerInfo info;
    ASSERT_EQ(info.IdentifyRecord(MakeRecord("QV-6140", DEVICE_KIND_STI_USB, 0, 0, 1)), 1);
    info.memoryMb = 512;
    ASSERT_EQ(info.IdentifyRecord(MakeRecord("ZZ-0000", DEVICE_KIND_ASPI, 1, 2)), 0);
    EXPECT_EQ(info.valid, 0);
    EXPECT_EQ(info.modelCode, 37);
    // Kind 3 comes from the first record, USB at speed 1. The rejected ASPI record would have
    // given 1.
    EXPECT_EQ(info.connectionKind, 3);
    EXPECT_EQ(info.memoryMb, 512);
    EXPECT_STREQ(info.productName, "QV-6140         ");
    EXPECT_EQ(info.IsFlatbedOptionSupported(), 0);
}

TEST(CScannerInfoTest, IdentifyingAnotherScannerKeepsNothingOfTheFirst) {
    CScannerInfo info;
    // These five are set before the first identification, so they have to survive two successful
    // ones.
    info.brandKind = 3;
    info.includeSpecial = 1;
    info.noSave = 1;
    info.interfaceFilter = 2;
    info.powerOffChoice = 1;
    ASSERT_EQ(info.IdentifyRecord(MakeRecord("QV-8550", DEVICE_KIND_STI_NET)), 1);
    // What the first scanner's pages filled.
    info.ipAddress[0] = 192;
    info.lanConnectionSetting = 2;
    SetTextField(info.networkStatus, "Connected");
    SetTextField(info.firmwareVersion, "2.10");
    SetTextField(info.usbId, "ABCDEFGH12345678");
    // Each value differs from its default of 2, 1 and 1, otherwise the reset checked below could
    // not be seen.
    info.SideID = 1;
    info.colourOption = 0;
    info.secondReplaceCounter = 0;
    info.memoryMap[3] = 7;
    info.hasAfterRollerCounters = 1;

    ASSERT_EQ(info.IdentifyRecord(MakeRecord("QV-3091", DEVICE_KIND_ASPI, 1, 4)), 1);
    EXPECT_EQ(info.modelCode, 1);
    EXPECT_EQ(info.ipAddress[0], 0);
    EXPECT_EQ(info.lanConnectionSetting, 0);
    EXPECT_STREQ(info.networkStatus, "");
    EXPECT_STREQ(info.firmwareVersion, "");
    EXPECT_STREQ(info.usbId, "");
    // These return to the defaults of a fresh object, not to zero.
    EXPECT_EQ(info.SideID, 2);
    EXPECT_EQ(info.colourOption, 1);
    EXPECT_EQ(info.secondReplaceCounter, 1);
    EXPECT_EQ(info.memoryMap[3], 0u);
    EXPECT_EQ(info.hasAfterRollerCounters, 0);
    // The opener's filters and the sleep dialogs' choice are not identification's.
    EXPECT_EQ(info.brandKind, 3);
    EXPECT_EQ(info.includeSpecial, 1);
    EXPECT_EQ(info.noSave, 1);
    EXPECT_EQ(info.interfaceFilter, 2);
    EXPECT_EQ(info.powerOffChoice, 1);
}

TEST(CScannerInfoTest, FinishIdentificationKeepsTheAfterRollerAnswer) {
    CScannerInfo info = MakeInfo(57, "QV-7700");
    info.FinishIdentification();
    EXPECT_EQ(info.hasAfterRollerCounters, 1);
    // The flag starts at 1 here so that the 0 expected afterwards proves FinishIdentification
    // overwrites it with the current HasAfterRollerCounters answer, which the LQ name turns off
    // for 57.
    info = MakeInfo(57, "LQ-7700");
    info.hasAfterRollerCounters = 1;
    info.FinishIdentification();
    EXPECT_EQ(info.hasAfterRollerCounters, 0);
}

TEST(CScannerInfoTest, DeviceClassPageCorrectsOlderModels) {
    struct Case {
        const char* why;
        int code;
        const char* name;
        std::vector<BYTE> page;
        BOOL simulation;
        BOOL result;
        int expectedCode;
        const char* expectedName;
        int expectedClass;
        int expectedSecond;
    };
    // The first page byte becomes deviceClass and the second secondClassId, even when the code
    // stays, as with 21. For code 12 only part of the name changes and the trailing X is kept. In
    // simulation, code 30 ignores the page and uses 31 for both ids, while 33 has no fixed pair
    // and reads the page. A one-byte page or a newer model returns 0 and changes nothing.
    const Case cases[] = {
        {"30, class 5: 28, name kept", 30, "QV-4560         ", {5, 7}, 0, 1, 28, "QV-4560         ", 5, 7},
        {"30, class 32: 29 with its name", 30, "QV-4560         ", {32, 1}, 0, 1, 29, "QV-5120C        ", 32, 1},
        {"26, class 25: 27", 26, "QV-4990         ", {25, 25}, 0, 1, 27, "QV-5110         ", 25, 25},
        {"12, class 17: 14", 12, "QV-4530 X       ", {17, 0}, 0, 1, 14, "QV-4630 X       ", 17, 0},
        {"21 never changes", 21, "QV-6100         ", {16, 16}, 0, 1, 21, "QV-6100         ", 16, 16},
        {"simulation: 30 reads class 31", 30, "QV-4560         ", {0, 0}, 1, 1, 28, "QV-4560C        ", 31, 31},
        {"simulation, no fixed pair", 33, "QV-3970         ", {21, 4}, 1, 1, 33, "QV-3970         ", 21, 4},
        {"short page: a failed read", 30, "QV-4560         ", {31}, 0, 0, 30, "QV-4560         ", 99, 98},
        {"no page for newer models", 37, "QV-6140         ", {16, 16}, 0, 0, 37, "QV-6140         ", 99, 98},
    };
    for (const Case& c : cases) {
        CScannerInfo info = MakeInfo(c.code, c.name);
        // 99 and 98 occur in no page above, so finding them afterwards shows that the ids were
        // left untouched.
        info.deviceClass = 99;
        info.secondClassId = 98;
        EXPECT_EQ(info.ApplyDeviceClassPage(c.page, c.simulation), c.result) << c.why;
        EXPECT_EQ(info.modelCode, c.expectedCode) << c.why;
        EXPECT_STREQ(info.productName, c.expectedName) << c.why;
        EXPECT_EQ(info.deviceClass, c.expectedClass) << c.why;
        EXPECT_EQ(info.secondClassId, c.expectedSecond) << c.why;
    }
}

TEST(CScannerInfoTest, DialogsChangeSingleFields) {
    CScannerInfo info = MakeInfo(37);
    SetTextField(info.firmwareVersion, "1.20");
    SetTextField(info.firmwareSuffix, "B");
    SetTextField(info.panelFirmwareVersion, "0.90");
    // Clears the product name along with the firmware version and suffix, but leaves the panel
    // firmware version. Predicates that depend on the name see an empty one from here on.
    info.ClearVersionInfo();
    EXPECT_STREQ(info.firmwareVersion, "");
    EXPECT_STREQ(info.firmwareSuffix, "");
    EXPECT_STREQ(info.productName, "");
    EXPECT_STREQ(info.panelFirmwareVersion, "0.90");
    info.SetBuzzer(3);
    info.SetPaperDetectSize(2);
    // The argument order is the reverse of the device class page: the first value goes to
    // secondClassId and the second to deviceClass.
    info.SetCompatibleIds(16, 18);
    EXPECT_EQ(info.buzzerSetting, 3);
    EXPECT_EQ(info.paperDetectSize, 2);
    EXPECT_EQ(info.secondClassId, 16);
    EXPECT_EQ(info.deviceClass, 18);
    // What a dialog stored is the scanner's from then on, as if read.
    EXPECT_EQ(info.buzzerRead, TRUE);
    EXPECT_EQ(info.paperDetectSizeRead, TRUE);
    EXPECT_EQ(info.deviceClassRead, TRUE);
}

}  // namespace

}  // namespace c_scanner_info_test
