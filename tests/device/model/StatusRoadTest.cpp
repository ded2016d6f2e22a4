// The status page through the emulator: state, error code, its table row
// by model group, the network error and the option unit's page; and the
// maintenance mode.
#include <gtest/gtest.h>

#include <string>

#include "ModelRoadFixture.h"
#include "device/model/CScannerStatus.h"
#include "device/model/DebugSimulation.h"

namespace {

class StatusRoad : public ModelRoad {};

TEST_F(StatusRoad, StatusPagesGiveTheRowOfTheirModelGroup) {
    struct Case {
        int profile;
        BYTE state;
        BYTE errorCode;
        const char* codeText;
        UINT messageId;
        UINT remedyId;
    };
    const Case cases[] = {
        {62, 0, 0x00, "", 5073, 5114},      // default table: no error
        {62, 0, 0x1C, "U23", 5028, 5121},   // double feed
        {27, 0, 0x1C, "U23", 5137, 5121},   // group 2 (codes 25-29)
        {37, 0, 0x1C, "U23", 5125, 5121},   // group 3
        {33, 0, 0x1C, "U23", 5027, 5009},   // group 4
        {33, 0, 0x22, "U34", 5021, 5004},   // not U32 for codes 33, 34
        {62, 3, 0x8A, "F20", 5031, 5005},   // 0x87 + 3
        {62, 1, 0x77, "F", 5114, 5114},     // not in the table: the end row
        {37, 0, 0x26, "F", 5114, 5114},     // a default row group 3 lacks
        {13, 0, 0x10, "", 5073, 5114},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("profile " + std::to_string(c.profile) + " code " + std::to_string(c.errorCode));
        CScannerInfo info;
        auto scanner = OpenProfile(c.profile, info);
        ASSERT_TRUE(scanner);
        emu::StatusPage page;
        page.scannerState = c.state;
        page.errorCode[0] = c.errorCode;
        page.errorCode[3] = 0x5A;
        page.statusWord = 0x01020304;
        scanner->SetStatus(page);
        CScannerStatus status(&info);
        ASSERT_EQ(status.Read(TRUE, FALSE), 1);
        EXPECT_EQ(status.lastStatus, 0);
        EXPECT_EQ(status.scannerState, c.state);
        EXPECT_EQ(status.statusBytes[0], c.errorCode);
        EXPECT_EQ(status.statusBytes[3], 0x5A);
        EXPECT_EQ(status.statusWord, 0x01020304u);
        const ErrorTableRow& row = status.FindErrorEntry();
        EXPECT_STREQ(row.codeText, c.codeText);
        EXPECT_EQ(row.messageId, c.messageId);
        EXPECT_EQ(row.remedyId, c.remedyId);
    }
}

TEST_F(StatusRoad, NetworkErrorCodeOfALanModel) {
    CScannerInfo info;
    auto scanner = OpenProfile(68, info);
    ASSERT_TRUE(scanner);
    emu::StatusPage page;
    page.networkErrorFlag = 1;
    page.networkErrorCode = 0x71;
    scanner->SetStatus(page);
    CScannerStatus status(&info);
    ASSERT_EQ(status.Read(TRUE, FALSE), 1);
    EXPECT_EQ(status.networkErrorFlag, 1);
    const ErrorTableRow& row = status.FindLanErrorEntry();
    EXPECT_STREQ(row.codeText, "C71");
    EXPECT_EQ(row.messageId, 5234u);
    EXPECT_EQ(row.remedyId, 5239u);
}

TEST_F(StatusRoad, FailedReadsKeepTheFieldsAndTellTheStatus) {
    CScannerInfo info;
    auto scanner = OpenProfile(62, info);
    ASSERT_TRUE(scanner);
    CScannerStatus status(&info);
    status.statusBytes[0] = 0x42;
    status.scannerState = 7;

    // The scanner is in use by another program.
    scanner->Faults().Busy(emu::FaultInjector::kAlways);
    EXPECT_EQ(status.Read(TRUE, TRUE), 0);
    EXPECT_EQ(status.lastStatus, 0x1E5);
    // Without skipping, the readiness check fails first: nothing is read.
    status.lastStatus = 0;
    WireLog::Get().Clear();
    EXPECT_EQ(status.Read(TRUE, FALSE), 0);
    EXPECT_EQ(status.lastStatus, 0);
    for (const WireCommand& c : WireLog::Get().Commands()) EXPECT_EQ(c.cdb[0], 0x00);
    scanner->Faults().Clear();

    // A failed page with messages goes through the command report.
    scanner->Faults().CheckConditionOn(0xE0, emu::SenseData{.key = emu::kSenseIllegalRequest, .asc = 0x24}, 1);
    messages->Expect("", IDOK);
    EXPECT_EQ(status.Read(FALSE, FALSE), 0);
    EXPECT_NE(status.lastStatus, 0);
    EXPECT_EQ(status.statusBytes[0], 0x42);
    EXPECT_EQ(status.scannerState, 7);
}

TEST_F(StatusRoad, OptionUnitStatusPage) {
    CScannerInfo info;
    auto scanner = OpenProfile(42, info);
    ASSERT_TRUE(scanner);
    scanner->WithRuntime([](emu::DeviceRuntime& r) {
        r.optionUnit.attached = true;
        r.optionUnit.state = 0;
        r.optionUnit.errorCode[0] = 0xB1;
    });
    CScannerStatus status(&info);
    ASSERT_EQ(status.ReadOptionUnitStatus(TRUE), 1);
    EXPECT_EQ(status.lastStatus, 0);
    const ErrorTableRow& row = status.FindFlatbedErrorEntry();
    EXPECT_STREQ(row.codeText, "U90");
    EXPECT_EQ(row.messageId, 5144u);

    // No unit: the page fails with its status kept for the caller.
    scanner->WithRuntime([](emu::DeviceRuntime& r) { r.optionUnit.attached = false; });
    EXPECT_EQ(status.ReadOptionUnitStatus(TRUE), 0);
    EXPECT_NE(status.lastStatus, 0);
    EXPECT_EQ(status.statusBytes[0], 0xB1);
}

TEST_F(StatusRoad, MaintenanceModeIsSentOnlyWhereNeeded) {
    struct Case {
        int profile;
        BYTE forcedCode;  // 0: the profile's own
        bool sends;
    };
    const Case cases[] = {{67, 0, false}, {84, 0, false}, {62, 0, true}, {5, 0, true}, {62, 36, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE("profile " + std::to_string(c.profile));
        CScannerInfo info;
        auto scanner = OpenProfile(c.profile, info);
        ASSERT_TRUE(scanner);
        if (c.forcedCode) info.modelCode = c.forcedCode;
        // Even a refused mode write is passed over.
        scanner->Faults().CheckConditionOn(0xE1, emu::SenseData{.key = emu::kSenseIllegalRequest, .asc = 0x24});
        EXPECT_EQ(info.EnterMaintenanceMode(), 1);
        const auto commands = WireLog::Get().Commands();
        if (!c.sends) {
            EXPECT_TRUE(commands.empty());
            continue;
        }
        ASSERT_GE(commands.size(), 2u);
        EXPECT_EQ(commands[0].cdb[0], 0x00);  // TEST UNIT READY first
        bool modeWrite = false;
        for (const WireCommand& w : commands)
            if (w.cdb[0] == 0xE1 && w.cdb[2] == 0x45 && w.dataOut == std::vector<BYTE>{0x05, 0x00}) modeWrite = true;
        EXPECT_TRUE(modeWrite);
        EXPECT_TRUE(messages->shown().empty());
    }
}

}  // namespace
