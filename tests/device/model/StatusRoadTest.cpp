// The status page through the emulator: state, error code, the network
// error and the option unit's page; and the maintenance mode.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ModelRoadFixture.h"
#include "device/model/CScannerStatus.h"

namespace status_road_test {
namespace {

// Adds nothing to the base fixture but a suite name. No scanner is opened here: a test opens the
// profile it needs and keeps the returned scanner to script its answers.
class StatusRoad : public ModelRoad {};

TEST_F(StatusRoad, EveryFieldOfThePageAndShortPages) {
    CScannerInfo info;
    auto scanner = OpenProfile(84, info);
    ASSERT_TRUE(scanner);
    // The fields get values that differ from one another, so a byte decoded from the wrong place
    // would not match its expectation.
    emu::StatusPage page;
    page.scannerState = 2;
    page.networkErrorFlag = 1;
    page.networkErrorCode = 0x71;
    page.errorCode[0] = 0x30;
    page.errorCode[1] = 0x12;
    page.errorCode[2] = 0x34;
    page.errorCode[3] = 0x56;
    page.statusWord = 0xDEADBEEF;
    scanner->SetStatus(page);
    CScannerStatus status(&info);
    // The first argument keeps message boxes away and the second skips the readiness check, so the
    // page read is the first thing that can fail.
    ASSERT_EQ(status.Read(TRUE, TRUE), 1);
    EXPECT_EQ(status.scannerState, 2);
    EXPECT_EQ(status.networkErrorFlag, 1);
    EXPECT_EQ(status.networkErrorCode, 0x71);
    EXPECT_EQ(status.statusBytes[1], 0x12);
    EXPECT_EQ(status.statusBytes[3], 0x56);
    EXPECT_EQ(status.statusWord, 0xDEADBEEFu);

    // A page shorter than 12 bytes, or none at all, is no status.
    page.scannerState = 0;
    // The scanner now offers other values than the record holds. If a short page were decoded even
    // in part, the old 2, 0x30 and 0xDEADBEEF checked below would be gone.
    page.errorCode[0] = 0x11;
    page.statusWord = 0;
    scanner->SetStatus(page);
    // Eleven is one byte under the minimum, and zero stands for a reply without data.
    for (const size_t bytes : {size_t{11}, size_t{0}}) {
        SCOPED_TRACE(std::to_string(bytes) + " bytes");
        scanner->Faults().ShortTransfer(bytes);
        EXPECT_EQ(status.Read(TRUE, TRUE), 0);
        // The refusal leaves a nonzero status for the caller, although the scanner itself reported
        // no error.
        EXPECT_NE(status.lastStatus, 0);
        EXPECT_EQ(status.scannerState, 2);
        EXPECT_EQ(status.statusBytes[0], 0x30);
        EXPECT_EQ(status.statusWord, 0xDEADBEEFu);
    }
}

TEST_F(StatusRoad, NetworkErrorTable) {
    struct Case {
        BYTE code;
        const char* text;
        UINT message;
        UINT remedy;
    };
    // The text is C followed by the code's two hex digits, so 0x71 gives C71. Code 0 has a row of
    // its own, C00. A code without a row, such as 0x55, gets the text F and 5114 for both message
    // and remedy.
    const Case cases[] = {
        {0x00, "C00", 5207, 5218}, {0x09, "C09", 5230, 5232}, {0x23, "C23", 5212, 5223},
        {0x41, "C41", 5292, 5293}, {0x63, "C63", 5248, 5242}, {0x71, "C71", 5234, 5239},
        {0x74, "C74", 5252, 5253}, {0x90, "C90", 5217, 5228}, {0x55, "F", 5114, 5114},
    };
    CScannerInfo info;
    auto scanner = OpenProfile(68, info);
    ASSERT_TRUE(scanner);
    for (const Case& c : cases) {
        SCOPED_TRACE("network code " + std::to_string(c.code));
        emu::StatusPage page;
        page.networkErrorFlag = 1;
        page.networkErrorCode = c.code;
        scanner->SetStatus(page);
        // A new record each round, so a row cannot be found through a code left by the round
        // before.
        CScannerStatus status(&info);
        ASSERT_EQ(status.Read(TRUE, TRUE), 1);
        const ErrorTableRow& row = status.FindLanErrorEntry();
        EXPECT_STREQ(row.codeText, c.text);
        EXPECT_EQ(row.messageId, c.message);
        EXPECT_EQ(row.remedyId, c.remedy);
    }
}

TEST_F(StatusRoad, FailedReadsKeepTheFieldsAndTellTheStatus) {
    CScannerInfo info;
    auto scanner = OpenProfile(62, info);
    ASSERT_TRUE(scanner);
    CScannerStatus status(&info);
    // Values that no successful read has put there. They are checked at the end, after three
    // failed reads in a row.
    status.statusBytes[0] = 0x42;
    status.scannerState = 7;

    // The scanner is in use by another program.
    scanner->Faults().Busy(emu::FaultInjector::kAlways);
    EXPECT_EQ(status.Read(TRUE, TRUE), 0);
    // The page read itself was refused, so its status is kept for the caller.
    EXPECT_EQ(status.lastStatus, 0x1E5);
    // Without skipping, the readiness check fails first: nothing is read.
    status.lastStatus = 0;
    WireLog::Get().Clear();
    EXPECT_EQ(status.Read(TRUE, FALSE), 0);
    // The status stays at the 0 set above, because the failure came before the page read that
    // would have filled it. Opcode 0x00, the readiness check, is the one command allowed on the
    // wire.
    EXPECT_EQ(status.lastStatus, 0);
    for (const WireCommand& c : WireLog::Get().Commands()) EXPECT_EQ(c.cdb[0], 0x00);
    // Without this the next read would still fail as busy and would never get as far as the error
    // planted on the page command 0xE0.
    scanner->Faults().Clear();

    // A failed page with messages goes through the command report.
    scanner->Faults().CheckConditionOn(0xE0, emu::SenseData{.key = emu::kSenseIllegalRequest, .asc = 0x24}, 1);
    messages->Expect("", IDOK);
    // With both arguments FALSE the readiness check runs and passes. The page then fails, and this
    // time its status is kept.
    EXPECT_EQ(status.Read(FALSE, FALSE), 0);
    EXPECT_NE(status.lastStatus, 0);
    EXPECT_EQ(status.statusBytes[0], 0x42);
    EXPECT_EQ(status.scannerState, 7);
}

TEST_F(StatusRoad, OptionUnitStatusPage) {
    struct Case {
        BYTE state;
        std::vector<BYTE> errorCode;
        size_t bytes;  // the bytes that come (the page is 12)
        const char* text;
        UINT message;
        UINT remedy;
    };
    // The state and the error code vary independently: 0xB1 is looked up with state 1, the others
    // with state 0. A first byte of 0 gives an empty text, and 0x05, which has no row, gives F
    // with the messages of the other F rows.
    const Case cases[] = {
        {0, {0x00, 0, 0, 0}, 12, "", 5073, 5114},
        {1, {0xB1, 1, 2, 3}, 12, "U90", 5144, 5145},
        {0, {0x04, 0, 0, 0}, 8, "F21", 5146, 5005},  // the status bytes end at byte 7
        {0, {0xB7, 0, 0, 0}, 12, "F67", 5146, 5005},
        {0, {0x05, 0, 0, 0}, 12, "F", 5146, 5005},
    };
    CScannerInfo info;
    auto scanner = OpenProfile(42, info);
    ASSERT_TRUE(scanner);
    for (const Case& c : cases) {
        SCOPED_TRACE("code " + std::to_string(c.errorCode[0]));
        // The unit's state is set inside the emulator, so the values travel through a real page
        // read. Each case carries exactly four error bytes, the number copied here.
        scanner->WithRuntime([&](emu::DeviceRuntime& r) {
            r.optionUnit.attached = true;
            r.optionUnit.state = c.state;
            std::copy(c.errorCode.begin(), c.errorCode.end(), r.optionUnit.errorCode);
        });
        // Eight bytes are enough for this page: the state and the four status bytes are complete,
        // so the read still counts as a success.
        if (c.bytes < 12) scanner->Faults().ShortTransfer(c.bytes);
        CScannerStatus status(&info);
        ASSERT_EQ(status.ReadOptionUnitStatus(TRUE), 1);
        EXPECT_EQ(status.lastStatus, 0);
        EXPECT_EQ(status.scannerState, c.state);
        EXPECT_EQ(std::vector<BYTE>(status.statusBytes, status.statusBytes + 4), c.errorCode);
        const ErrorTableRow& row = status.FindFlatbedErrorEntry();
        EXPECT_STREQ(row.codeText, c.text);
        EXPECT_EQ(row.messageId, c.message);
        EXPECT_EQ(row.remedyId, c.remedy);
    }

    // Seven bytes are no status page: nothing changes.
    CScannerStatus status(&info);
    // A value that a partly decoded page would overwrite. Seven bytes cut off the last status
    // byte, one short of the eight accepted above.
    status.statusBytes[0] = 0x44;
    scanner->Faults().ShortTransfer(7);
    EXPECT_EQ(status.ReadOptionUnitStatus(TRUE), 0);
    EXPECT_EQ(status.statusBytes[0], 0x44);

    // No unit: the page fails with its status kept for the caller.
    scanner->WithRuntime([](emu::DeviceRuntime& r) { r.optionUnit.attached = false; });
    EXPECT_EQ(status.ReadOptionUnitStatus(TRUE), 0);
    // An absent unit is told apart from a good page by the return value and this status. The
    // record is again left alone.
    EXPECT_NE(status.lastStatus, 0);
    EXPECT_EQ(status.statusBytes[0], 0x44);
}

TEST_F(StatusRoad, MaintenanceModeIsSentOnlyWhereNeeded) {
    struct Case {
        int profile;
        BYTE forcedCode;  // 0: the profile's own
        bool sends;
    };
    // Profile 62 appears twice: with its own code it is sent the mode, with the code forced to 36
    // it is not. The choice therefore follows the code in the record and not the scanner attached.
    const Case cases[] = {{67, 0, false}, {84, 0, false}, {62, 0, true}, {5, 0, true}, {62, 36, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE("profile " + std::to_string(c.profile));
        CScannerInfo info;
        auto scanner = OpenProfile(c.profile, info);
        ASSERT_TRUE(scanner);
        // Forced after the opening, which needs the profile to be identified as what it is.
        if (c.forcedCode) info.modelCode = c.forcedCode;
        // Even a refused mode write is passed over.
        scanner->Faults().CheckConditionOn(0xE1, emu::SenseData{.key = emu::kSenseIllegalRequest, .asc = 0x24});
        EXPECT_EQ(info.EnterMaintenanceMode(), 1);
        const auto commands = WireLog::Get().Commands();
        if (!c.sends) {
            EXPECT_TRUE(commands.empty());
            continue;
        }
        // Stops the test before commands[0] is touched on an empty list. Two is the least that can
        // be right: the readiness check and the mode write.
        ASSERT_GE(commands.size(), 2u);
        EXPECT_EQ(commands[0].cdb[0], 0x00);  // TEST UNIT READY first
        bool modeWrite = false;
        // Searched through the whole list, because the refused write may be followed by other
        // commands.
        for (const WireCommand& w : commands)
            if (w.cdb[0] == 0xE1 && w.cdb[2] == 0x45 && w.dataOut == std::vector<BYTE>{0x05, 0x00}) modeWrite = true;
        EXPECT_TRUE(modeWrite);
        // The planted refusal of 0xE1 must not reach the user: the call returned 1 and no box was
        // shown.
        EXPECT_TRUE(messages->shown().empty());
    }
}

}  // namespace

}  // namespace status_road_test
