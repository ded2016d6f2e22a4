// The framework's data exchange and validation: prompts, failures that keep
// the dialog open with the focus on the offending control, formats.
#include <gtest/gtest.h>

#include "SampleDialog.h"
#include "platform/ui/DataExchangeText.h"
#include "platform/ui/DialogTester.h"
#include "support/ScriptedMessages.h"

namespace data_exchange_test {
namespace {

// Exercises saving and loading at three levels: whole sample dialogs run modally, bare dialogs
// created modeless with a CDataExchange built by hand, and the scan and format functions with no
// window at all. On saving, text travels from an edit into a variable; a refused text must leave
// the variable alone and the focus on the edit. Expected boxes are queued in ScriptedMessages
// before the dialog runs, and what was shown is compared after it has closed. The tables carry the
// edge cases, and SCOPED_TRACE names the failing row.
TEST(DataExchangeTest, BadInputShowsThePromptAndKeepsTheDialogOpenOnThatEdit) {
    struct Case {
        UINT id;
        const char* input;
        const char* prompt;
        UINT type;
    };
    // Text that does not parse gets the plain MB_OK prompt; a value that parses but breaks a limit
    // gets MB_ICONEXCLAMATION. So "11" is read as 11 and then fails 1 to 10, while "" never
    // becomes a number.
    const Case cases[] = {
        {IDC_EDIT_COUNT, "11", "Enter an integer between 1 and 10.", MB_ICONEXCLAMATION},
        {IDC_EDIT_COUNT, "0", "Enter an integer between 1 and 10.", MB_ICONEXCLAMATION},
        {IDC_EDIT_COUNT, "", "Enter an integer.", MB_OK},
        {IDC_EDIT_COUNT, "99999999999", "Enter an integer.", MB_OK},  // no wrap into range
        {IDC_EDIT_RATIO, "abc", "Enter a number.", MB_OK},
        {IDC_EDIT_RATIO, "1.5x", "Enter a number.", MB_OK},
        {IDC_EDIT_RATIO, "nan", "Enter a number.", MB_OK},  // would pass the range check
        {IDC_EDIT_RATIO, "1e400", "Enter a number.", MB_OK},
        {IDC_EDIT_RATIO, "3", "Enter a number between 0.5 and 2.25.", MB_ICONEXCLAMATION},
        {IDC_EDIT_NAME, "A name far too long", "Enter no more than 12 characters.", MB_ICONEXCLAMATION},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        ScriptedMessages messages;
        // Queued before the dialog runs because the box opens inside the click on OK below, which
        // needs an answer at once.
        messages.Expect(c.prompt, IDOK);
        CSampleDialog dlg;
        INT_PTR r = DialogTester::RunModal(dlg, [&](DialogTester& t) {
            // The focus starts on an edit other than the one under test, so the later FocusId
            // check passes only if the failed validation moved it.
            t.Focus(IDC_EDIT_RATIO == c.id ? IDC_EDIT_NAME : IDC_EDIT_RATIO);
            dlg.SetDlgItemText(c.id, c.input);  // as pasted: a digits-only edit refuses typed letters
            t.Click(IDOK);
            EXPECT_TRUE(t.IsOpen());
            EXPECT_EQ(t.FocusId(), static_cast<int>(c.id));
            // Cancel closes the dialog without validating the bad text again, so exactly one box
            // is shown per row.
            t.Click(IDCANCEL);
        });
        EXPECT_EQ(r, IDCANCEL);
        // ASSERT rather than EXPECT, because the next lines index the first entry.
        ASSERT_EQ(messages.shown().size(), 1u);
        EXPECT_EQ(messages.shown()[0].text, c.prompt);
        EXPECT_EQ(messages.shown()[0].type, c.type);
    }
}

TEST(DataExchangeTest, DigitsFollowedByLettersSaveTheNumber) {
    CSampleDialog dlg;
    INT_PTR r = DialogTester::RunModal(dlg, [&](DialogTester& t) {
        // Setting the text goes around the typing filter. The refused Type leaves "7abc" in place,
        // and OK then reads the leading digits.
        dlg.SetDlgItemText(IDC_EDIT_COUNT, "7abc");
        EXPECT_FALSE(t.Type(IDC_EDIT_COUNT, "7abc"));  // typing letters into a digits-only edit is refused
        t.Click(IDOK);
    });
    EXPECT_EQ(r, IDOK);
    EXPECT_EQ(dlg.m_nCount, 7);
}

TEST(DataExchangeTest, IntegerScanRefusesWhatWouldWrap) {
    struct Case {
        const char* text;
        bool ok;
        unsigned value;  // when ok
    };
    // Leading blanks and a plus sign are skipped and scanning stops at the first non-digit, so "
    // +7x" gives 7, while "x1" has no digit to start with. 4294967295 is the largest 32-bit
    // unsigned value; one more is refused.
    const Case unsignedCases[] = {{" +7x", true, 7},          {"-1", false, 0},        {"4294967295", true, 4294967295u},
                                  {"4294967296", false, 0}, {"99999999999999999999", false, 0}, {"x1", false, 0}};
    for (const Case& c : unsignedCases) {
        SCOPED_TRACE(c.text);
        unsigned value = 12345;
        EXPECT_EQ(ddx::ScanInteger(c.text, value), c.ok);
        EXPECT_EQ(value, c.ok ? c.value : 12345u);  // a refused text leaves the value alone
    }
    short s = 0;
    // The limits are those of the target type: -32768 is the lowest short and 32768 is one past
    // the highest.
    EXPECT_TRUE(ddx::ScanInteger("-32768", s));
    EXPECT_EQ(s, -32768);
    EXPECT_FALSE(ddx::ScanInteger("32768", s));
    BYTE b = 0;
    // 256 would wrap to 0 in a BYTE. A sign without digits is refused too.
    EXPECT_FALSE(ddx::ScanInteger("256", b));
    EXPECT_FALSE(ddx::ScanInteger("-", b));
}

TEST(DataExchangeTest, LoadingOutOfRangeValuesShowsThemWithoutComplaint) {
    CSampleDialog dlg;
    dlg.m_nCount = 42;
    dlg.m_dRatio = 0.1;
    // Limits are checked on saving only. The script leaves by Cancel, since OK would validate 42
    // against 1 to 10 and prompt.
    DialogTester::RunModal(dlg, [](DialogTester& t) {
        EXPECT_EQ(t.Text(IDC_EDIT_COUNT), "42");
        EXPECT_EQ(t.Text(IDC_EDIT_RATIO), "0.1");
        t.Click(IDCANCEL);
    });
}

TEST(DataExchangeTest, FormatStringsReplacesNumberedPlaces) {
    struct Case {
        const char* format;
        int count;
        const char* expected;
    };
    const char* args[] = {"1", "10"};
    // The count decides which places are filled, not the array: with a count of 1, %2 becomes
    // empty although args holds "10". A percent sign with no digit after it is copied as it is.
    const Case cases[] = {{"Enter an integer between %1 and %2.", 2, "Enter an integer between 1 and 10."},
                          {"Only %1 here, not %2.", 1, "Only 1 here, not ."},
                          {"%2 before %1 and 100%", 2, "10 before 1 and 100%"},
                          {"%3 missing", 2, " missing"}};
    for (const Case& c : cases) {
        std::string out;
        AfxFormatStrings(out, c.format, args, c.count);
        EXPECT_EQ(out, c.expected);
    }
    std::string prompt;
    AfxFormatString1(prompt, AFX_IDP_PARSE_STRING_SIZE, "12");
    EXPECT_EQ(prompt, "Enter no more than 12 characters.");
}

TEST(DataExchangeTest, ExchangeWithAMissingControlIsAProgrammingError) {
    // The template has no controls, so the lookup of id 1234 must fail. That throws
    // std::logic_error, whereas bad input throws CUserException, as the address test below shows.
    static const DialogTemplate kEmpty = {"IDD_EMPTY", 904, 50, 20, "Empty", {"MS Shell Dlg", 8}, {}};
    CDialog dlg(kEmpty);
    ASSERT_TRUE(dlg.Create());
    CDataExchange dx(&dlg, TRUE);
    int value = 0;
    EXPECT_THROW(DDX_Text(&dx, 1234, value), std::logic_error);
    dlg.DestroyWindow();
}

TEST(DataExchangeTest, AddressFieldReadsFourDottedFields) {
    // The OK button is there to hold the focus before each exchange, so that a move to the edit
    // can be seen.
    static const DialogTemplate kAddress = {
        "IDD_ADDRESS", 905, 120, 40, "Address", {"MS Shell Dlg", 8},
        {{IDC_EDIT_NAME, DlgCtl::Edit, "", 7, 7, 80, 14, WS_TABSTOP},
         {IDOK, DlgCtl::PushButton, "OK", 7, 24, 50, 14, WS_TABSTOP}}};
    CDialog dlg(kAddress);
    ASSERT_TRUE(dlg.Create());
    DialogTester t(dlg);
    struct Case {
        const char* text;
        bool ok;
        DWORD value;  // when ok; a refused text keeps the old value
    };
    const Case cases[] = {
        {"192.168.1.20", true, 0xC0A80114u},
        {"255.255.255.255", true, 0xFFFFFFFFu},
        {"10..0.1", true, 0x0A000001u},  // a blank field is 0
        {" 10 . 0 . 0 . 1 ", true, 0x0A000001u},
        {"", true, 0},
        {"256.1.1.1", false, 0},
        {"1.2.3.1000", false, 0},
        {"1.2.x.4", false, 0},
        {"-1.2.3.4", false, 0},
        {"1.2.3", false, 0},
        {"1.2.3.4.5", false, 0},
        {"1.2.3.4.", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ScriptedMessages messages;  // no box: the plain copy has no prompt
        dlg.SetDlgItemText(IDC_EDIT_NAME, c.text);
        t.Focus(IDOK);
        // This start value matches no accepted row, so an untouched variable can be told from a
        // written one.
        DWORD value = 0x01020304u;
        CDataExchange dx(&dlg, TRUE);
        bool saved = true;
        // The exchange is called directly, not through UpdateData, so the exception for a refused
        // text arrives here and becomes a flag.
        try {
            DDX_IPAddress(&dx, IDC_EDIT_NAME, value);
        } catch (const CUserException&) {
            saved = false;
        }
        EXPECT_EQ(saved, c.ok);
        EXPECT_EQ(value, c.ok ? c.value : 0x01020304u);
        EXPECT_EQ(t.FocusId(), c.ok ? IDOK : static_cast<int>(IDC_EDIT_NAME));
        EXPECT_TRUE(messages.shown().empty());
    }
    for (const auto& [value, text] : {std::pair<DWORD, const char*>{0xC0A80114u, "192.168.1.20"},
                                      {0, "0.0.0.0"},
                                      {0xFF00FF00u, "255.0.255.0"}}) {
        // FALSE reverses the direction: the variable is written into the edit, here as dotted
        // text.
        CDataExchange dx(&dlg, FALSE);
        // The loop's value is const, and the same function writes to its argument when saving, so
        // it gets a copy it may change.
        DWORD shown = value;
        DDX_IPAddress(&dx, IDC_EDIT_NAME, shown);
        EXPECT_EQ(t.Text(IDC_EDIT_NAME), text);
    }
    dlg.DestroyWindow();
}

}  // namespace

}  // namespace data_exchange_test
