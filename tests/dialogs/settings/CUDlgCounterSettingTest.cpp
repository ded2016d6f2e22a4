// Counter Setting on emulated scanners: the scanner's counters beside the
// values to write, Write enabled only while they differ, a confirmed write
// read back with the start-up word's USB identifier, a declined one
// changing nothing; the identifier's prefix by start-up word and OEM mode.
#include <gtest/gtest.h>

#include <cctype>
#include <ctime>
#include <string>
#include <vector>

#include "SettingsDialogFixture.h"
#include "device/model/CScannerCounters.h"
#include "dialogs/settings/CUDlgCounterSetting.h"
#include "dialogs/settings/SettingsResource.h"
#include "platform/BigEndian.h"
#include "platform/ui/DialogTester.h"
#include "resources/StringIds.h"
#include "support/VanishAtCommand.h"

namespace cu_dlg_counter_setting_test {
namespace {

// Drives the counter dialog by clicks and typing against an emulated scanner and checks the
// outcome from outside it: the messages shown, the commands in the wire log and the counts read by
// a fresh CScannerCounters. The fixture opens a scanner and attaches a counters object to it; the
// tests hand a counters object and the scanner to the dialog through SetParam and then run it
// modally. Answers to expected messages have to be queued before the script presses Write, and the
// wire log is cleared just before the stretch whose commands are counted.
constexpr int Id(UINT id) { return static_cast<int>(id); }
using settings_dlg::Bytes;
constexpr BYTE kCounterWritePage = 0x8C;
constexpr BYTE kUsbIdWritePage = 0x93;

// UsbIdFor is called without a dialog or a scanner. The identifier is one prefix letter and the 14
// digits of the time, 15 characters in all. The start-up word is matched with its case, so "reset"
// gives no identifier where "RESET" gives P, and with "INSPECTION" the OEM mode picks the letter.
TEST(CounterSettingUsbId, PrefixByStartWordAndOemMode) {
    struct Case {
        const char* word;
        int oem;
        const char* prefix;  // null: no identifier
    };
    const Case cases[] = {
        {"RESET", 0, "P"},      {"INSPECTION", 2, "W"}, {"INSPECTION", 5, "U"}, {"INSPECTION", 3, "V"},
        {"INSPECTION", 6, "M"}, {"INSPECTION", 0, "Z"}, {"", 2, nullptr},       {"reset", 0, nullptr},
    };
    std::tm moment{};
    // tm_year counts from 1900 and tm_mon from 0, so month 11 appears as 12 in the expected
    // digits.
    moment.tm_year = 2026 - 1900;
    moment.tm_mon = 11;
    moment.tm_mday = 13;
    moment.tm_hour = 4;
    moment.tm_min = 5;
    moment.tm_sec = 6;
    // Minus one leaves it to mktime to find out whether daylight saving applies, so hour 4 is not
    // shifted in a zone that has it.
    moment.tm_isdst = -1;
    const std::time_t now = std::mktime(&moment);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.word) + " " + std::to_string(c.oem));
        const std::string id = CUDlgCounterSetting::UsbIdFor(c.word, c.oem, now);
        // A null prefix cannot be made into a std::string, so the rows without an identifier take
        // a branch of their own.
        if (c.prefix == nullptr) {
            EXPECT_TRUE(id.empty());
        } else {
            EXPECT_EQ(id, std::string(c.prefix) + "20261213040506");
        }
    }
}

// Fixture with one counters object for the whole test. Open may be called again for another model
// or round and attaches that same object anew, so a test that needs the earlier count must copy it
// first.
class CounterSetting : public SettingsDialog {
protected:
    // The rows shown follow each other at one pitch: a row the model lacks
    // leaves no empty band.
    static void ExpectRowsCloseUp(const DialogTester& t) {
        const std::vector<int> tops = settings_dlg::ShownTops(
            t, {Id(IDC_COUNTER_SYS_TITLE), Id(IDC_COUNTER_FB_TITLE), Id(IDC_COUNTER_CLEAN_TITLE),
                Id(IDC_COUNTER_REPLACE_TITLE), Id(IDC_COUNTER_REPLACE2_TITLE), Id(IDC_COUNTER_STATIC_USBID)});
        // The pitch below needs at least two rows. A failed ASSERT leaves only this helper; the
        // script that called it goes on.
        ASSERT_GE(tops.size(), 4u);
        // The first gap is the reference and each later one may be off by one pixel: tops 10, 34,
        // 59 give gaps of 24 and 25, which passes.
        for (size_t i = 2; i < tops.size(); ++i) EXPECT_NEAR(tops[i] - tops[i - 1], tops[1] - tops[0], 1) << i;
    }
    void Open(int model) {
        // The scanner has to be open before Attach, which reads the counts from it into the object
        // the dialog will be given.
        OpenScanner(*emu::ModelProfile::FindByModelCode(model));
        ASSERT_TRUE(counters.Attach(&info, TRUE));
    }
    std::string ScannerUsbId() {
        // One byte more than the 16 of the identifier, all zero at first, so the text stays
        // terminated when all 16 are filled.
        char id[17] = {};
        EXPECT_TRUE(info.ReadUsbId(id, TRUE));
        return id;
    }
    void ExpectConfirm(int answer) {
        // The first 30 characters of the resource text are enough to tell this question from other
        // boxes. The answer is the button the box will return when it comes up inside RunModal.
        messages->Expect(AppIni().LoadStringEX(IDS_CANT_RESTORE_COUNTER_WRITE).substr(0, 30), answer);
    }
    CScannerCounters counters;
};

// The counter write gives the reservation back when it is done: the reset
// identifier that follows is written under a reservation taken again.
TEST_F(CounterSetting, TheResetIdentifierIsWrittenReservedAfterTheCounters) {
    constexpr BYTE kReserveUnit = 0x16;
    constexpr BYTE kReleaseUnit = 0x17;
    constexpr BYTE kVendorWrite = 0xE1;
    for (const int model : {62, 22}) {
        SCOPED_TRACE("model " + std::to_string(model));
        Open(model);
        CUDlgCounterSetting dlg;
        dlg.SetParam(&counters, "RESET", &info);
        ExpectConfirm(IDOK);
        DialogTester::RunModal(dlg, [&](DialogTester& t) {
            EXPECT_TRUE(t.Type(Id(IDC_EDIT_SYSTEM), "5000"));
            // Cleared once the dialog is open and the value typed, so that the log holds just the
            // commands of Write and of closing.
            WireLog::Get().Clear();
            EXPECT_TRUE(t.Click(Id(IDC_BUTTON_WRITE_COUNTER)));
            EXPECT_TRUE(t.Click(IDCANCEL));
        });
        // The log is replayed in order: Reserve sets the flag, Release clears it, and the
        // identifier's write must find it set. The order reserve, counters, release, identifier
        // would fail here even if the scanner took the write.
        bool reserved = false;
        int idWrites = 0;
        for (const WireCommand& c : WireLog::Get().Commands()) {
            if (c.cdb.empty()) continue;
            if (c.cdb[0] == kReserveUnit) reserved = true;
            if (c.cdb[0] == kReleaseUnit) reserved = false;
            // Byte 2 of a vendor command is its page; the size is tested first because a shorter
            // command has no such byte.
            if (c.cdb.size() > 2 && c.cdb[0] == kVendorWrite && c.cdb[2] == kUsbIdWritePage) {
                ++idWrites;
                // Byte 8 carries the length of the data: 0x10 for the 16 bytes checked next.
                EXPECT_EQ(c.cdb, (Bytes{kVendorWrite, 0, kUsbIdWritePage, 0, 0, 0, 0, 0, 0x10, 0}));
                ASSERT_EQ(c.dataOut.size(), 16u);
                EXPECT_EQ(c.dataOut[0], 'P');
                EXPECT_TRUE(reserved) << "the identifier went out unreserved";
            }
        }
        EXPECT_EQ(idWrites, 1);
        // Closing the dialog must not leave it counting a reservation as held.
        EXPECT_EQ(dlg.m_bReserved, 0);
        EXPECT_EQ(ScannerUsbId()[0], 'P');
    }
}

TEST_F(CounterSetting, WriteTakesTheColumnAndGivesTheResetIdentifier) {
    Open(62);
    // WriteCounters asks before it writes, so this preset needs an answer of its own; the dialog's
    // Write further down needs the second one.
    ExpectConfirm(IDOK);
    // 1234, 56 and 90 come back below as the system, flatbed and after-replace counts.
    ASSERT_TRUE(counters.WriteCounters(1234, 56, 78, 90, 0, nullptr));
    CUDlgCounterSetting dlg;
    dlg.SetParam(&counters, "RESET", &info);
    ExpectConfirm(IDOK);
    DialogTester::RunModal(dlg, [&](DialogTester& t) {
        EXPECT_EQ(t.Text(Id(IDC_COUNTER_SYSTEM)), "1234");
        EXPECT_EQ(t.Text(Id(IDC_COUNTER_FB)), "56");
        EXPECT_TRUE(t.Visible(Id(IDC_EDIT_FB)));
        EXPECT_FALSE(t.Visible(Id(IDC_EDIT_AFTER_REPLACE2)));
        ExpectRowsCloseUp(t);
        // No registry copies yet: the column starts at 0 and differs.
        EXPECT_EQ(t.Text(Id(IDC_EDIT_SYSTEM)), "0");
        EXPECT_TRUE(t.Enabled(Id(IDC_BUTTON_WRITE_COUNTER)));
        // Save copies the scanner's column into the edit column. The two then agree, so Write has
        // nothing to send and is disabled.
        EXPECT_TRUE(t.Click(Id(IDC_BUTTON_SAVE_COUNTER)));
        EXPECT_EQ(t.Text(Id(IDC_EDIT_SYSTEM)), "1234");
        EXPECT_EQ(t.Text(Id(IDC_EDIT_AFTER_REPLACE)), "90");
        EXPECT_FALSE(t.Enabled(Id(IDC_BUTTON_WRITE_COUNTER)));
        EXPECT_TRUE(t.Type(Id(IDC_EDIT_SYSTEM), "5000"));
        EXPECT_TRUE(t.Enabled(Id(IDC_BUTTON_WRITE_COUNTER)));
        // The scanner's column shows the new count after the write: 5000 on both sides, which
        // disables Write once more.
        EXPECT_TRUE(t.Click(Id(IDC_BUTTON_WRITE_COUNTER)));
        EXPECT_EQ(t.Text(Id(IDC_COUNTER_SYSTEM)), "5000");
        EXPECT_FALSE(t.Enabled(Id(IDC_BUTTON_WRITE_COUNTER)));
        const std::string shown = t.Text(Id(IDC_COUNTER_SERIALNO));
        // One letter and 14 digits, without the blank that fills the identifier to 16 bytes. The
        // digits come from the clock, so their form is checked and not their value.
        ASSERT_EQ(shown.size(), 15u);
        EXPECT_EQ(shown[0], 'P');
        for (char ch : shown.substr(1)) EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(ch))) << shown;
        EXPECT_TRUE(t.SaveScreenshot(settings_dlg::Shot("counter", "written")));
        EXPECT_TRUE(t.Click(IDCANCEL));
    });
    EXPECT_EQ(dlg.m_bReserved, 0);
    // What the scanner holds now, read by a new counter object.
    CScannerCounters again;
    ASSERT_TRUE(again.Attach(&info, TRUE));
    EXPECT_EQ(again.systemCounter, 5000u);
    EXPECT_EQ(again.flatbedCounter, 56u);
    // Fifteen characters are compared, leaving out the padding; the copy in info must have been
    // brought up to date together with the scanner.
    EXPECT_EQ(ScannerUsbId().substr(0, 15), std::string(info.usbId).substr(0, 15));
    EXPECT_EQ(ScannerUsbId()[0], 'P');
}

TEST_F(CounterSetting, DeclinedWriteChangesNothing) {
    Open(5);
    // Identifier and count are taken before the dialog runs, because the dialog works on the same
    // counters and info objects.
    const std::string before = ScannerUsbId();
    const DWORD system = counters.systemCounter;
    CUDlgCounterSetting dlg;
    dlg.SetParam(&counters, "INSPECTION", &info);
    ExpectConfirm(IDCANCEL);
    DialogTester::RunModal(dlg, [&](DialogTester& t) {
        // No flatbed counter on this model.
        EXPECT_FALSE(t.Visible(Id(IDC_EDIT_FB)));
        EXPECT_FALSE(t.Visible(Id(IDC_COUNTER_FB_TITLE)));
        ExpectRowsCloseUp(t);
        EXPECT_EQ(t.Text(Id(IDC_COUNTER_REPLACE_TITLE)), AppIni().LoadStringEX(IDS_AFTER_REP_ROLLER_COUNTER));
        // The count plus 77 differs from the scanner's own whatever the profile starts with, so
        // Write is enabled.
        EXPECT_TRUE(t.Type(Id(IDC_EDIT_SYSTEM), std::to_string(system + 77)));
        EXPECT_TRUE(t.Click(Id(IDC_BUTTON_WRITE_COUNTER)));
        EXPECT_EQ(t.Text(Id(IDC_COUNTER_SERIALNO)), before);
        EXPECT_TRUE(t.Click(IDCANCEL));
    });
    // A new object has to fetch the counts from the scanner; the shared one could still hold
    // values from before.
    CScannerCounters again;
    ASSERT_TRUE(again.Attach(&info, TRUE));
    EXPECT_EQ(again.systemCounter, system);
    EXPECT_EQ(ScannerUsbId(), before);
}

// The scanner gone after the Write's reservation: the release before the
// question finds it so, and nothing is asked; the reservation the write
// takes again says it is gone, the one box, and nothing is written.
TEST_F(CounterSetting, AScannerGoneAtWriteAsksNothing) {
    Open(5);
    const DWORD system = counters.systemCounter;
    CUDlgCounterSetting dlg;
    dlg.SetParam(&counters, "INSPECTION", &info);
    // Whatever box comes up is answered, so the run cannot stop at one; how many there were and
    // what they said is judged afterwards.
    messages->AllowAny(IDOK);
    std::size_t boxesAt = 0;
    DialogTester::RunModal(dlg, [&](DialogTester& t) {
        EXPECT_TRUE(t.Type(Id(IDC_EDIT_SYSTEM), std::to_string(system + 77)));
        // Boxes shown up to here are left out of the count, which is to cover the Write alone.
        boxesAt = messages->shown().size();
        // The reservation Write takes is answered; then the scanner goes.
        ArmVanishAtCommand(0x16, -1, 1, scanner.get(), messages.get());
        // The hook is set for the Write click and taken away right after it, so Cancel runs
        // without it.
        SetExecuteHookForTest(&VanishAtTheCommand);
        EXPECT_TRUE(t.Click(Id(IDC_BUTTON_WRITE_COUNTER)));
        SetExecuteHookForTest(nullptr);
        EXPECT_TRUE(t.Click(IDCANCEL));
        EXPECT_FALSE(t.IsOpen());
    });
    // If the hook had never met its command, the scanner would not have gone and the checks below
    // would prove nothing.
    ASSERT_TRUE(g_vanishAtCommand.met) << "Write took no reservation";
    // This record is global and would otherwise carry over into a later test.
    g_vanishAtCommand = {};
    std::string texts;
    for (std::size_t i = boxesAt; i < messages->shown().size(); ++i) texts += "\"" + messages->shown()[i].text + "\" ";
    EXPECT_EQ(messages->shown().size() - boxesAt, 1u) << texts;
    // The count alone would also pass if the one box were the question, so its wording is searched
    // for as well.
    EXPECT_EQ(texts.find("can not be undone"), std::string::npos) << texts;
    scanner->Faults().Clear();
    // A reservation left over from the lost connection would stand in the way of the read-back, so
    // its holder is disconnected first.
    if (const auto holder = scanner->ReservedBy()) scanner->Disconnect(*holder);
    CScannerCounters again;
    ASSERT_TRUE(again.Attach(&info, TRUE));
    EXPECT_EQ(again.systemCounter, system);
}

// The counts went in but the identifier that marks them was refused:
// Write stays offered, in the same dialog and in one opened anew (the
// counts typed again are the scanner's own), and pressed again it sends
// the identifier alone, not the counts a second time.
TEST_F(CounterSetting, AnIdentifierNotWrittenIsSentByTheNextWrite) {
    const emu::SenseData kHardwareFault{.key = 0x04, .asc = 0x44};
    constexpr BYTE kVendorWrite = 0xE1;
    // The first round presses Write again in the dialog that saw the failure; the second closes it
    // and presses Write in a new one.
    for (const bool anew : {false, true}) {
        SCOPED_TRACE(anew ? "a dialog opened anew" : "the same dialog");
        Open(5);
        const DWORD system = counters.systemCounter;
        const std::string before = ScannerUsbId();
        messages->AllowAny(IDOK);
        std::size_t questions = 0;
        // The second press, shared by both rounds. It clears the log first, so the commands
        // counted at the end are those from this press on, and it adds up the confirm questions
        // among the boxes that are new since the press.
        const auto writeAgain = [&](DialogTester& t) {
            EXPECT_TRUE(t.Enabled(Id(IDC_BUTTON_WRITE_COUNTER))) << "the identifier can no longer be sent";
            const std::size_t shown = messages->shown().size();
            WireLog::Get().Clear();
            EXPECT_TRUE(t.Click(Id(IDC_BUTTON_WRITE_COUNTER)));
            for (std::size_t i = shown; i < messages->shown().size(); ++i)
                questions += messages->shown()[i].text.find("can not be undone") != std::string::npos;
            EXPECT_FALSE(t.Enabled(Id(IDC_BUTTON_WRITE_COUNTER)));
        };
        CUDlgCounterSetting dlg;
        dlg.SetParam(&counters, "INSPECTION", &info);
        DialogTester::RunModal(dlg, [&](DialogTester& t) {
            EXPECT_TRUE(t.Type(Id(IDC_EDIT_SYSTEM), std::to_string(system + 77)));
            // The fault hits one write to the identifier's page and leaves the counter page alone,
            // so the counts go in and the identifier does not.
            scanner->Faults().CheckConditionOnPage(kVendorWrite, kUsbIdWritePage, kHardwareFault, 1);
            EXPECT_TRUE(t.Click(Id(IDC_BUTTON_WRITE_COUNTER)));
            scanner->Faults().Clear();
            EXPECT_EQ(ScannerUsbId(), before);
            if (!anew) writeAgain(t);
            EXPECT_TRUE(t.Click(IDCANCEL));
        });
        if (anew) {
            CUDlgCounterSetting next;
            next.SetParam(&counters, "INSPECTION", &info);
            DialogTester::RunModal(next, [&](DialogTester& t) {
                // The scanner holds this very count by now, so the typed value makes no difference
                // between the columns; Write can be enabled only because the identifier is still
                // owed.
                EXPECT_TRUE(t.Type(Id(IDC_EDIT_SYSTEM), std::to_string(system + 77)));
                writeAgain(t);
                EXPECT_TRUE(t.Click(IDCANCEL));
            });
        }
        // The log was last cleared in writeAgain, so the first press's counter write is not in it:
        // none for the counters and one for the identifier are what the second press sent.
        int counterWrites = 0;
        int idWrites = 0;
        for (const WireCommand& c : WireLog::Get().Commands()) {
            if (c.cdb.size() < 3 || c.cdb[0] != kVendorWrite) continue;
            counterWrites += c.cdb[2] == kCounterWritePage;
            idWrites += c.cdb[2] == kUsbIdWritePage;
        }
        EXPECT_EQ(counterWrites, 0);
        EXPECT_EQ(idWrites, 1);
        EXPECT_EQ(questions, 0u);
        // Z is the letter the prefix table above gives for "INSPECTION" with mode 0.
        EXPECT_EQ(ScannerUsbId()[0], 'Z');
        CScannerCounters again;
        ASSERT_TRUE(again.Attach(&info, TRUE));
        EXPECT_EQ(again.systemCounter, system + 77);
    }
}

TEST_F(CounterSetting, AValueOutOfRangeStopsTheWrite) {
    Open(5);
    const DWORD system = counters.systemCounter;
    CUDlgCounterSetting dlg;
    dlg.SetParam(&counters, "", &info);
    // 14999999 is the highest count the message names; the 15000000 typed below is one more.
    messages->Expect("14999999");
    DialogTester::RunModal(dlg, [&](DialogTester& t) {
        // Too long for any counter: still a value that differs from the scanner's.
        EXPECT_TRUE(t.Click(Id(IDC_BUTTON_SAVE_COUNTER)));
        EXPECT_FALSE(t.Enabled(Id(IDC_BUTTON_WRITE_COUNTER)));
        EXPECT_TRUE(t.Type(Id(IDC_EDIT_SYSTEM), "123456789012345678901234567890"));
        EXPECT_TRUE(t.Enabled(Id(IDC_BUTTON_WRITE_COUNTER)));
        EXPECT_TRUE(t.Type(Id(IDC_EDIT_SYSTEM), "15000000"));
        EXPECT_TRUE(t.Click(Id(IDC_BUTTON_WRITE_COUNTER)));
        EXPECT_TRUE(t.Click(IDCANCEL));
    });
    CScannerCounters again;
    ASSERT_TRUE(again.Attach(&info, TRUE));
    EXPECT_EQ(again.systemCounter, system);
}

// Codes 37 and 38 keep a third roller counter only with the second replace
// counter (a paper-feed caution that is not 0): without it the row is gone,
// the second row is the replace roller's, and the write sends back the
// paper-feed count the scanner held (13124), which no one was shown.
TEST_F(CounterSetting, TheThirdRollerRowFollowsTheSecondReplaceCounter) {
    struct Case {
        const char* name;
        DWORD paperFeedCaution;
        bool thirdRow;
        Bytes written;  // system 5000, after-clean 78, after-replace 90, paper feed 12 typed
    };
    // The page is six big-endian words: 5000 (0x1388), two left at 0, 78 (0x4E), 90 (0x5A), and
    // last the 12 (0x0C) typed or the 13124 (0x3344) the scanner held.
    const Case cases[] = {
        {"with the second replace counter", 300000, true,
         {0x00, 0x00, 0x13, 0x88, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x4E, 0, 0, 0, 0x5A, 0, 0, 0, 0x0C}},
        {"without it", 0, false,
         {0x00, 0x00, 0x13, 0x88, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x4E, 0, 0, 0, 0x5A, 0, 0, 0x33, 0x44}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        emu::ModelProfile profile = *emu::ModelProfile::FindByModelCode(37);
        // Three 4-byte timings, clean, replace and paper feed, and two more bytes left at 0; the
        // third timing decides whether the row is there.
        Bytes rollers(14, 0);
        be::Put32(rollers.data(), 100000);
        be::Put32(rollers.data() + 4, 200000);
        be::Put32(rollers.data() + 8, c.paperFeedCaution);
        profile.presetBlocks.push_back({"rollers", rollers});
        // The stored block has five words, one fewer than the page written; the paper-feed count
        // is the last, at offset 16.
        Bytes held(20, 0);
        be::Put32(held.data() + 16, 13124);
        profile.presetBlocks.push_back({"counters", held});
        OpenScanner(profile);
        CScannerCounters record;
        ASSERT_TRUE(record.Attach(&info, TRUE));
        // Makes sure the preset has taken effect: 300000 must give a second replace counter and 0
        // none, or the row checks below would test the wrong case.
        ASSERT_EQ(info.secondReplaceCounter != 0, c.thirdRow);
        CUDlgCounterSetting dlg;
        dlg.SetParam(&record, "", &info);
        ExpectConfirm(IDOK);
        WireLog::Get().Clear();
        DialogTester::RunModal(dlg, [&](DialogTester& t) {
            for (UINT id : {IDC_COUNTER_REPLACE2_TITLE, IDC_COUNTER_AFTER_REPLACE2, IDC_EDIT_AFTER_REPLACE2}) {
                EXPECT_EQ(t.Visible(Id(id)), c.thirdRow) << id;
                EXPECT_EQ(t.Enabled(Id(id)), c.thirdRow) << id;
            }
            // With one replace row the title is the ordinary roller text; with two, the first
            // needs a wording that tells it from the other.
            if (!c.thirdRow)
                EXPECT_EQ(t.Text(Id(IDC_COUNTER_REPLACE_TITLE)), AppIni().LoadStringEX(IDS_AFTER_REP_ROLLER_COUNTER));
            else
                EXPECT_NE(t.Text(Id(IDC_COUNTER_REPLACE_TITLE)), AppIni().LoadStringEX(IDS_AFTER_REP_ROLLER_COUNTER));
            EXPECT_TRUE(t.Type(Id(IDC_EDIT_SYSTEM), "5000"));
            EXPECT_TRUE(t.Type(Id(IDC_EDIT_AFTER_CLEAN), "78"));
            EXPECT_TRUE(t.Type(Id(IDC_EDIT_AFTER_REPLACE), "90"));
            // Typed only where the row is shown; otherwise the last word of the page has to come
            // from the scanner.
            if (c.thirdRow) {
                EXPECT_TRUE(t.Type(Id(IDC_EDIT_AFTER_REPLACE2), "12"));
            }
            EXPECT_TRUE(t.Click(Id(IDC_BUTTON_WRITE_COUNTER)));
            EXPECT_TRUE(t.Click(IDCANCEL));
        });
        // Comparing with a list of one also proves that the page was written only once.
        EXPECT_EQ(settings_dlg::Writes(kCounterWritePage), std::vector<Bytes>{c.written});
    }
}

// Started with "INSPECTION", the identifier's prefix is the OEM mode's the
// scanner was opened with; the scanner gets it blank-padded to 16 bytes.
TEST_F(CounterSetting, TheInspectionIdentifierTakesItsPrefixFromTheScannersOemMode) {
    struct Case {
        int oemMode;
        char prefix;
    };
    for (const Case& c : {Case{3, 'V'}, Case{6, 'M'}}) {
        SCOPED_TRACE(c.oemMode);
        Open(62);
        // Put straight into info, so that one model serves for both modes.
        info.brandKind = c.oemMode;
        CUDlgCounterSetting dlg;
        dlg.SetParam(&counters, "INSPECTION", &info);
        ExpectConfirm(IDOK);
        WireLog::Get().Clear();
        DialogTester::RunModal(dlg, [&](DialogTester& t) {
            EXPECT_TRUE(t.Type(Id(IDC_EDIT_SYSTEM), "5000"));
            EXPECT_TRUE(t.Click(Id(IDC_BUTTON_WRITE_COUNTER)));
            EXPECT_EQ(t.Text(Id(IDC_COUNTER_SERIALNO)).substr(0, 1), std::string(1, c.prefix));
            EXPECT_TRUE(t.Click(IDCANCEL));
        });
        const std::vector<Bytes> ids = settings_dlg::Writes(kUsbIdWritePage);
        ASSERT_EQ(ids.size(), 1u);
        const Bytes& id = ids[0];
        ASSERT_EQ(id.size(), 16u);
        EXPECT_EQ(id[0], c.prefix);
        // The letter is at 0, the digits at 1 to 14 and one blank at 15: the 15 characters of the
        // identifier filled up to the 16 the page takes.
        for (size_t i = 1; i < 15; ++i) EXPECT_TRUE(std::isdigit(id[i])) << i;
        EXPECT_EQ(id[15], ' ');
        EXPECT_EQ(ScannerUsbId()[0], c.prefix);
    }
}

}  // namespace

}  // namespace cu_dlg_counter_setting_test
