/*
 * Checks how a command's status word becomes a result of 1 or 0, a message box or silence, and the
 * end of the scanner session. A status of 0x204 is judged by the sense bytes in the shared
 * CmdSense, so a test either fills that record by hand or lets a faulted command fill it before it
 * calls ReportCommandResult. Global flags and progress values alter the outcome, and the scripted
 * message service records the boxes. The last test covers the text formatter by itself, without
 * the scanner fixture.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CommandLayerFixture.h"
#include "device/commands/CommandBuilders.h"
#include "resources/CResIni.h"

namespace report_command_result_test {
namespace {

using Reporting = CommandLayer;

// Expected texts taken from the string resources make a row check which message is chosen,
// whatever its wording.
std::string S(UINT id) { return AppIni().LoadStringEX(id); }

// The whole record is cleared first, so no sense field of an earlier case carries over into the
// next. No command is sent.
void SetSense(BYTE key, BYTE asc, BYTE ascq) {
    CmdSense = CMD_SENSE_INFO{};
    CmdSense.SenseKey = key;
    CmdSense.ASC = asc;
    CmdSense.ASCQ = ascq;
}

// One triple can read differently by model: 3/80/0D has three texts, for models 50, 8 and 37. A
// triple without a text shows its bytes in unpadded hex, so ASC 3A with ASCQ 01 reads "3a1". The
// F0 and F1 rows add a decimal number of at least three digits in which F1 counts 256: F0/04 gives
// 004, F1/04 gives 256 + 4 = 260.
TEST_F(Reporting, SenseTriplesShowTheirModelGroupsMessage) {
    struct Case {
        int model;
        BYTE key, asc, ascq;
        std::string text;
    } cases[] = {
        {50, 3, 0x80, 0x0D, "A paper double feed has occurred."},
        {8, 3, 0x80, 0x0D, "A multifeed has been detected."},
        {37, 3, 0x80, 0x0D, "A paper jam or double feed has occurred."},
        {37, 3, 0x80, 0x01, "A paper jam or double feed has occurred."},
        {50, 3, 0x80, 0x01, S(5122)},
        {37, 3, 0x80, 0x04, S(5087)},                          // kept in the paper-jam table
        {0, 2, 0x04, 0x01, "Scanner is becoming ready."},
        {0, 3, 0x3A, 0x01, "Scanner Error occurred! \r\r\nError Code(SenseKey,ASC,ASCQ) =(3,3a1)"},
        {0, 5, 0x99, 0x99, "Scanner Error occurred! \r\r\nError Code(SenseKey,ASC,ASCQ) =(5,9999)"},
        {50, 0x0F, 0, 0, S(5206)},
        {8, 0x0F, 0, 0, "Scanner Error occurred! \r\r\nError Code(SenseKey,ASC,ASCQ) =(f,00)"},
        {37, 3, 0x80, 0x0F, "Scanner Error occurred! \r\r\nError Code(SenseKey,ASC,ASCQ) =(3,80f)"},
        {37, 0x0B, 0x81, 0x05, "Scanner Error occurred! \r\r\nError Code(SenseKey,ASC,ASCQ) =(b,815)"},
        {50, 0x0B, 0x81, 0x05, S(5076)},
        {40, 2, 0xF0, 0xB1, S(5148) + "\r\n(177)"},
        {40, 4, 0xF0, 0x04, S(5146) + "\r\n(004)"},
        {0, 2, 0xF0, 0x7F, S(5147) + "\r\n(127)"},             // no row: the flatbed text
        {0, 2, 0xF1, 0x04, S(5152) + "\r\n(260)"},
    };
    for (const Case& c : cases) {
        SenseTableModelCode = c.model;
        SetSense(c.key, c.asc, c.ascq);
        ScriptedMessages messages;
        messages.Expect("");
        EXPECT_EQ(ReportCommandResult(0x204), 0);
        // Stops the test here when no box came, since the lines below index the first one.
        ASSERT_EQ(messages.shown().size(), 1u);
        EXPECT_EQ(messages.shown()[0].text, c.text)
            << "model " << c.model << " sense " << int(c.key) << "/" << int(c.asc) << "/" << int(c.ascq);
        EXPECT_EQ(messages.shown()[0].type & MB_TYPEMASK, MB_OK);
    }
}

// These statuses are reported from the word itself, in unpadded hex. 0x104 joins two texts in one
// box, its own message first and the general one with the code after a blank line.
TEST_F(Reporting, StatusesWithoutSenseShowTheirTexts) {
    struct Case {
        DWORD status;
        std::string text;
    } cases[] = {
        {0x1E5, S(5117)},
        {0x104, S(5076) + "\n\n" + "Scanner request failed! \r\r\nError code=104"},
        {0x182, "Scanner request failed! \r\r\nError code=182"},
        {0x08, "Scanner request failed! \r\r\nError code=8"},
        {0x30182, "Scanner request failed! \r\r\nError code=182"},  // only the low 16 bits count
    };
    for (const Case& c : cases) {
        ScriptedMessages messages;
        messages.Expect("");
        EXPECT_EQ(ReportCommandResult(c.status), 0) << c.status;
        ASSERT_EQ(messages.shown().size(), 1u);
        EXPECT_EQ(messages.shown()[0].text, c.text);
    }
}

TEST_F(Reporting, GoodStatusesAndSenseKeyZeroPassWithoutReleasing) {
    ASSERT_EQ(ReserveScannerWith(0, 0, 0), 1);
    ScriptedMessages messages;  // any box fails the test
    EXPECT_EQ(ReportCommandResult(0), 1);
    // The low 16 bits are zero, so this counts as good although the word is not 0.
    EXPECT_EQ(ReportCommandResult(0x10000), 1);
    // With sense key 0 even 0x204 passes as good, yet the caller's flag is still written: it goes
    // from 7 to 0.
    SetSense(0, 0, 0);
    int confirmed = 7;
    EXPECT_EQ(ReportCommandResult(0x204, &confirmed), 1);
    EXPECT_EQ(confirmed, 0);
    EXPECT_EQ(ScannerReserved, 1);
    EXPECT_EQ(DeviceSessionOpen, 1);
    // A good result leaves the session open, so the test has to end it itself.
    ReleaseScanner(0, 0);
}

TEST_F(Reporting, FailureReleasesTheScannerBeforeTheBox) {
    ASSERT_EQ(ReserveScannerWith(0, 0, 0), 1);
    WireLog::Get().Clear();
    // Armed after the reservation, because the fault hits the next command sent and would
    // otherwise refuse the reserve.
    scanner->Faults().CheckConditionNext(1, {.key = 4, .asc = 0x44, .ascq = 0x80});
    const DWORD status = CmdTestUnitReady(0, 0);
    ASSERT_EQ(status, 0x204u);
    ScriptedMessages messages;
    messages.Expect("Internal RAM error occurred in Scanner.");
    EXPECT_EQ(ReportCommandResult(status), 0);
    EXPECT_EQ(ScannerReserved, 0);
    EXPECT_EQ(DeviceSessionOpen, 0);
    // The failing TEST UNIT READY, the REQUEST SENSE that fetched its sense data, then the release
    // sent by the report. The reserve is absent because the log was cleared after it.
    EXPECT_EQ(Opcodes(), (std::vector<BYTE>{0x00, 0x03, 0x17}));
    EXPECT_FALSE(scanner->ReservedBy().has_value());
}

// A scanner gone is said once: the commands a handler or a dialog sends
// after it, before the window notices, add no box each; a command that
// reaches the scanner again makes the next one said anew. A scanner that is
// there and refuses is said every time.
TEST_F(Reporting, AScannerGoneIsSaidOnceUntilItAnswersAgain) {
    ScriptedMessages messages;
    const std::string gone = "Error code=104";
    scanner->Faults().SetOffline(true);
    messages.Expect(gone);
    // Three failures against one expected box: the second and third still return 0 but add nothing
    // to the count.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(ReportCommandResult(CmdTestUnitReady(0, 0)), 0) << i;
    EXPECT_EQ(messages.shown().size(), 1u) << "said once";
    // Nor does a session that finds no device ask again without Retry.
    EXPECT_EQ(PromptScannerBusy(0, 0, 4, 0), 0);
    EXPECT_EQ(messages.shown().size(), 1u);

    scanner->Faults().Clear();
    // This good answer is what makes the next loss count as new; without it the box below would
    // not come.
    ASSERT_EQ(ReportCommandResult(CmdTestUnitReady(0, 0)), 1);
    scanner->Faults().SetOffline(true);
    messages.Expect(gone);
    EXPECT_EQ(ReportCommandResult(CmdTestUnitReady(0, 0)), 0);
    EXPECT_EQ(ReportCommandResult(CmdTestUnitReady(0, 0)), 0);
    EXPECT_EQ(messages.shown().size(), 2u) << "said anew after the scanner answered";

    scanner->Faults().Clear();
    for (int i = 0; i < 2; ++i) {
        scanner->Faults().CheckConditionNext(1, {.key = 4, .asc = 0x44, .ascq = 0x80});
        messages.Expect("Internal RAM error occurred in Scanner.");
        EXPECT_EQ(ReportCommandResult(CmdTestUnitReady(0, 0)), 0);
    }
    // The count runs over the whole test: two boxes for the scanner gone, then one for each of the
    // two refusals.
    EXPECT_EQ(messages.shown().size(), 4u) << "a refusal is said every time";
}

// The two quiet modes differ in their result. Polling turns the failure into 1 and leaves the flag
// alone, while a silent run still returns 0 and sets the flag to 0, so its caller sees the failure
// and no consent.
TEST_F(Reporting, PollingAndSilentRunsShowNothing) {
    ScriptedMessages messages;
    PollingInProgress = 1;
    int confirmed = 7;
    EXPECT_EQ(ReportCommandResult(0x182, &confirmed), 1);
    EXPECT_EQ(confirmed, 7);  // untouched while polling
    // Switched off first, so that the zeros below come from the silent mode.
    PollingInProgress = 0;

    ReportSilent = 1;
    EXPECT_EQ(ReportCommandResult(0x182), 0);
    EXPECT_EQ(ReportCommandResult(0x1E5), 0);
    SetSense(3, 0x80, 0x01);
    EXPECT_EQ(ReportCommandResult(0x204), 0);
    EXPECT_TRUE(messages.shown().empty());
    // The paper prompt too: an unattended run never waits for a person.
    SetSense(3, 0x3A, 0);
    EXPECT_EQ(ReportCommandResult(0x204), 0);
    confirmed = 5;
    EXPECT_EQ(ReportCommandResult(0x204, &confirmed), 0);
    EXPECT_EQ(confirmed, 0);
    EXPECT_TRUE(messages.shown().empty());
}

// Sense 3/3A/00 asks for paper. The index counts from 0, so index 1 of 3 reads "(2 / 3)"; the both
// flag outranks the front flag, and a count of 0 gives the plain text without progress.
TEST_F(Reporting, NoPaperPromptFollowsTheAdjustmentProgress) {
    struct Case {
        int count, index, front, both;
        // Whether the caller passes a flag for the answer. Without one there is nothing to hand
        // back, so the box offers OK alone and the row's confirmed value is not checked.
        bool withOut;
        int answer;
        std::string text;
        UINT type;
        int confirmed;
    } cases[] = {
        {3, 1, 1, 0, true, IDOK,
         "The front face adjustment. (2 / 3)\r\nPlease set the adjustment paper!",
         MB_OKCANCEL | MB_ICONQUESTION, 1},
        {3, 2, 0, 0, true, IDCANCEL,
         "The back face adjustment. (3 / 3)\r\nPlease set the adjustment paper!",
         MB_OKCANCEL | MB_ICONQUESTION, 0},
        {2, 0, 1, 1, false, IDOK,
         "The both face adjustment. (1 / 2)\r\nPlease set the adjustment paper!", MB_OK, 0},
        {0, 0, 1, 0, true, IDOK, "Failed to adjust! Please set the paper.",
         MB_OKCANCEL | MB_ICONQUESTION, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        SetAdjustPaperProgress(c.count, c.index, c.front, c.both);
        ScriptedMessages messages;
        // The prompt comes inside a reserved session, which it ends whatever
        // the answer: a cancelled prompt leaves nothing held.
        ASSERT_EQ(ReserveScannerWith(0, 0, 0), 1);
        ASSERT_TRUE(scanner->ReservedBy().has_value());
        WireLog::Get().Clear();
        SetSense(3, 0x3A, 0);
        messages.Expect("", c.answer);
        // Neither 0 nor 1, so a flag left unwritten would fail the check below.
        int confirmed = 5;
        // The result is 0 for OK and Cancel alike; the flag is what tells the two answers apart.
        EXPECT_EQ(ReportCommandResult(0x204, c.withOut ? &confirmed : nullptr), 0);
        ASSERT_EQ(messages.shown().size(), 1u);
        EXPECT_EQ(messages.shown()[0].text, c.text);
        EXPECT_EQ(messages.shown()[0].type, c.type);
        if (c.withOut) {
            EXPECT_EQ(confirmed, c.confirmed);
        }
        EXPECT_EQ(ScannerReserved, 0);
        EXPECT_EQ(DeviceSessionOpen, 0);
        EXPECT_EQ(Opcodes(), (std::vector<BYTE>{0x17}));
        EXPECT_FALSE(scanner->ReservedBy().has_value());
    }
    // Clearing returns to the front face with a count of 0, the state in which the prompt shows no
    // progress.
    ClearAdjustPaperProgress();
    EXPECT_EQ(AdjustFrontFace, 1);
    EXPECT_EQ(AdjustSheetCount, 0);
}

// Each format gets the single argument 0x1E5, which is 485 in decimal. %s and %n are copied as
// text and use up no argument, so the %d after them still prints 485; with "%X %d" the first
// conversion takes it and the second prints 0.
TEST(MessageFormatting, OnlyIntegerConversionsReadArguments) {
    struct Case {
        const char* format;
        std::string expected;
    } cases[] = {
        {"Error code=%x", "Error code=1e5"},
        {"(%03d)", "(485)"},
        {"%s and %n stay as they are: %d", "%s and %n stay as they are: 485"},
        {"100%% %X %d", "100% 1E5 0"},  // a missing argument reads as 0
        {"trailing %", "trailing %"},
    };
    for (const Case& c : cases) EXPECT_EQ(FormatMessageText(c.format, {0x1E5}), c.expected) << c.format;
}

}  // namespace

}  // namespace report_command_result_test
