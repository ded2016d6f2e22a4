// The translated data exchange: failures show the language file's prompt and
// keep the dialog open with the focus on the offending control.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/ui/Controls.h"
#include "platform/ui/DialogTester.h"
#include "resources/AppIniFixture.h"
#include "resources/CSampleDlg.h"
#include "resources/SampleDlgResource.h"
#include "support/CommaLocale.h"
#include "support/ScriptedMessages.h"

namespace data_exchange_test {
namespace {

class DataExchangeTest : public AppIniFixture {
protected:
    void TearDown() override {
        m_dlg->DestroyWindow();
        AppIniFixture::TearDown();
    }
    // Opens the sample dialog modeless with the fields typed in; returns
    // what UpdateData(TRUE) gives.
    BOOL Save(const std::vector<std::pair<UINT, std::string>>& fields) {
        if (!m_dlg->GetSafeHwnd()) m_dlg->Create();
        DialogTester t(*m_dlg);
        for (const auto& [id, text] : fields) EXPECT_TRUE(t.Type(static_cast<int>(id), text)) << text;
        return m_dlg->UpdateData(TRUE);
    }
    // A fresh dialog with the default values.
    void Reopen() {
        m_dlg->DestroyWindow();
        m_dlg = std::make_unique<CSampleDlg>();
    }
    int FocusId() { return DialogTester(*m_dlg).FocusId(); }

    std::unique_ptr<CSampleDlg> m_dlg = std::make_unique<CSampleDlg>();
};

struct FailureCase {
    const char* name;
    UINT field;
    std::string typed;
    std::string prompt;  // the whole text of the box
    UINT icon;           // MB_ICONEXCLAMATION for range and length, 0 for parse failures
};

TEST_F(DataExchangeTest, FailuresShowTheirPromptAndKeepTheFocus) {
    const std::vector<FailureCase> table = {
        {"letters in an int field", IDC_EDIT_MINUTES, "abc", "Enter an integer.", 0},
        {"int out of range", IDC_EDIT_MINUTES, "11", "Enter an integer between 1 and 10.", MB_ICONEXCLAMATION},
        {"int field empty", IDC_EDIT_MINUTES, "", "Enter an integer.", 0},
        {"int overflow is no number", IDC_EDIT_MINUTES, "99999999999", "Enter an integer.", 0},
        {"double out of range", IDC_EDIT_GAIN, "3", "Enter a number between 0.5 and 2.25.", MB_ICONEXCLAMATION},
        {"double with letters", IDC_EDIT_GAIN, "abc", "Enter a number.", 0},
        {"byte above 255", IDC_EDIT_LEVEL, "300", "Enter an integer between 0 and 255.", 0},
    };
    for (const FailureCase& c : table) {
        SCOPED_TRACE(c.name);
        Reopen();
        ScriptedMessages messages;
        messages.Expect(c.prompt, IDOK);
        EXPECT_FALSE(Save({{c.field, c.typed}}));
        ASSERT_EQ(messages.shown().size(), 1u);
        EXPECT_EQ(messages.shown()[0].text, c.prompt);
        EXPECT_EQ(messages.shown()[0].type & MB_ICONMASK, c.icon);
        EXPECT_EQ(FocusId(), static_cast<int>(c.field));
    }
}

TEST_F(DataExchangeTest, TranslatedPrompts) {
    UseLanguage("[Message]\n"
                "AFX_IDP_PARSE_INT=Bitte eine ganze Zahl.\n"
                "AFX_IDP_PARSE_INT_RANGE=Nur ab %1.\n"
                "AFX_IDP_PARSE_STRING_SIZE=Höchstens %1 Zeichen.\\nBitte kürzen.\n");
    struct Case {
        UINT field;
        std::string typed;
        std::string prompt;
    };
    for (const Case& c : std::vector<Case>{{IDC_EDIT_MINUTES, "x1", "Bitte eine ganze Zahl."},
                                           {IDC_EDIT_MINUTES, "0", "Nur ab 1."}}) {
        SCOPED_TRACE(c.prompt);
        Reopen();
        ScriptedMessages messages;
        messages.Expect(c.prompt, IDOK);
        EXPECT_FALSE(Save({{c.field, c.typed}}));
        ASSERT_EQ(messages.shown().size(), 1u);
        EXPECT_EQ(messages.shown()[0].text, c.prompt);
    }
    // The edit itself never takes more than the maximum, so the length check
    // is driven directly.
    ScriptedMessages messages;
    messages.Expect("Höchstens 8 Zeichen.\nBitte kürzen.", IDOK);
    CDataExchange dx(m_dlg.get(), TRUE);
    EXPECT_THROW(AppIni().DDV_MaxChars(&dx, "123456789", 8), CUserException);
    ASSERT_EQ(messages.shown().size(), 1u);
    EXPECT_EQ(messages.shown()[0].type & MB_ICONMASK, MB_ICONEXCLAMATION);
}

TEST_F(DataExchangeTest, GoodValuesAreSaved) {
    ScriptedMessages messages;  // no box expected
    EXPECT_TRUE(Save({{IDC_EDIT_MINUTES, "7abc"}, {IDC_EDIT_GAIN, " 0.5"}, {IDC_EDIT_NAME, "ABCDEFGH"},
                      {IDC_EDIT_LEVEL, "255"}}));
    EXPECT_EQ(m_dlg->m_nMinutes, 7);  // the digits before the letters
    EXPECT_DOUBLE_EQ(m_dlg->m_dGain, 0.5);
    EXPECT_EQ(m_dlg->m_strName, "ABCDEFGH");
    EXPECT_EQ(m_dlg->m_nLevel, 255);
    EXPECT_TRUE(messages.shown().empty());
}

TEST_F(DataExchangeTest, LoadingShowsValuesWithoutChecks) {
    ScriptedMessages messages;  // out-of-range initial values never ask
    m_dlg->m_nMinutes = 11;
    m_dlg->m_dGain = 1.0 / 3.0;
    m_dlg->m_strName = "far too long a name";
    m_dlg->m_nLevel = 7;
    ASSERT_TRUE(m_dlg->Create());
    DialogTester t(*m_dlg);
    EXPECT_EQ(t.Text(IDC_EDIT_MINUTES), "11");
    EXPECT_EQ(t.Text(IDC_EDIT_GAIN), "0.333333333333333");
    EXPECT_EQ(t.Text(IDC_EDIT_LEVEL), "7");
    EXPECT_TRUE(messages.shown().empty());
    // Loading limits the edit to the maximum length.
    EXPECT_EQ(static_cast<CEdit*>(m_dlg->GetDlgItem(IDC_EDIT_NAME))->GetLimitText(), 8u);
}

// The length check counts characters as the edit's limit does: a letter
// outside ASCII is one whatever its bytes, a character outside the basic
// plane two, as the edit stores it. Whatever the edit took is saved.
TEST_F(DataExchangeTest, LengthCheckCountsWhatTheEditCounts) {
    struct Case {
        const char* typed;
        const char* saved;
    };
    const Case table[] = {
        {"Grüße aus München", "Grüße au"},  // the edit keeps 8 of them
        {"€€€€€€€€", "€€€€€€€€"},
        {"😀😀😀😀", "😀😀😀😀"},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.typed);
        Reopen();
        ScriptedMessages messages;  // no box expected
        EXPECT_TRUE(Save({{IDC_EDIT_NAME, c.typed}}));
        EXPECT_EQ(m_dlg->m_strName, c.saved);
    }
    // One more than the edit takes, driven directly.
    for (const char* tooLong : {"ÄÖÜäöüßéa", "😀😀😀😀a"}) {
        SCOPED_TRACE(tooLong);
        ScriptedMessages messages;
        messages.Expect("Enter no more than 8 characters.", IDOK);
        CDataExchange dx(m_dlg.get(), TRUE);
        EXPECT_THROW(AppIni().DDV_MaxChars(&dx, tooLong, 8), CUserException);
        EXPECT_EQ(messages.shown().size(), 1u);
    }
}

// Numbers are read, shown and put in prompts with a decimal point also where
// the user's locale writes a decimal comma: the tests above again under such
// a locale, in a process of their own.
TEST(DataExchangeUnderCommaLocale, NumbersKeepTheirDecimalPoint) {
    if (CommaLocale::ThisRunIsUnderIt()) {
        CommaLocale::ExpectTakenFromTheEnvironment();
        return;
    }
    const CommaLocale locale;
    if (!locale.Problem().empty()) GTEST_SKIP() << locale.Problem();
    locale.ExpectEachPasses({"DataExchangeUnderCommaLocale.NumbersKeepTheirDecimalPoint",
                             "DataExchangeTest.FailuresShowTheirPromptAndKeepTheFocus",
                             "DataExchangeTest.GoodValuesAreSaved", "DataExchangeTest.LoadingShowsValuesWithoutChecks"});
}

// Routines the sample does not use, driven directly.
TEST_F(DataExchangeTest, OtherFormsAndFailureRoutines) {
    ASSERT_TRUE(m_dlg->Create());
    DialogTester t(*m_dlg);
    CResIni& ini = AppIni();
    // Every form goes through the gain edit, which has no length limit.
    ScriptedMessages messages;
    auto run = [&](BOOL save, auto&& body) {
        CDataExchange dx(m_dlg.get(), save);
        try {
            body(dx);
            return true;
        } catch (const CUserException&) {
            return false;
        }
    };
    UINT u = 0;
    t.Type(IDC_EDIT_GAIN, "-5");
    messages.Expect("Enter a positive integer.");
    EXPECT_FALSE(run(TRUE, [&](CDataExchange& dx) { ini.DDX_Text(&dx, IDC_EDIT_GAIN, u); }));
    t.Type(IDC_EDIT_GAIN, "4294967295");
    EXPECT_TRUE(run(TRUE, [&](CDataExchange& dx) { ini.DDX_Text(&dx, IDC_EDIT_GAIN, u); }));
    EXPECT_EQ(u, 4294967295u);
    messages.Expect("Enter an integer between 5 and 4294967295.");
    EXPECT_FALSE(run(TRUE, [&](CDataExchange& dx) { ini.DDV_MinMaxUInt(&dx, 4, 5, 4294967295u); }));
    long long big = 0;
    t.Type(IDC_EDIT_GAIN, "-9223372036854775808");
    EXPECT_TRUE(run(TRUE, [&](CDataExchange& dx) { ini.DDX_Text(&dx, IDC_EDIT_GAIN, big); }));
    EXPECT_EQ(big, INT64_MIN);
    BYTE b = 0;
    t.Type(IDC_EDIT_GAIN, "-1");
    messages.Expect("Enter an integer between 0 and 255.");
    EXPECT_FALSE(run(TRUE, [&](CDataExchange& dx) { ini.DDX_Text(&dx, IDC_EDIT_GAIN, b); }));
    short s = 0;
    t.Type(IDC_EDIT_GAIN, "40000");
    messages.Expect("Enter an integer.");
    EXPECT_FALSE(run(TRUE, [&](CDataExchange& dx) { ini.DDX_Text(&dx, IDC_EDIT_GAIN, s); }));
    float f = 1.5f;
    EXPECT_TRUE(run(FALSE, [&](CDataExchange& dx) { ini.DDX_Text(&dx, IDC_EDIT_GAIN, f); }));
    EXPECT_EQ(t.Text(IDC_EDIT_GAIN), "1.5");
    t.Type(IDC_EDIT_GAIN, "1e400");
    messages.Expect("Enter a number.");
    EXPECT_FALSE(run(TRUE, [&](CDataExchange& dx) { ini.DDX_Text(&dx, IDC_EDIT_GAIN, f); }));
    messages.Expect("Enter a number between 0.25 and 0.75.");
    EXPECT_FALSE(run(TRUE, [&](CDataExchange& dx) { ini.DDV_MinMaxFloat(&dx, 1.0f, 0.25f, 0.75f); }));
    messages.Expect("Enter no more than 8 characters.");
    EXPECT_FALSE(run(TRUE, [&](CDataExchange& dx) { ini.DDV_MaxChars(&dx, "ABCDEFGHI", 8); }));
    EXPECT_TRUE(run(TRUE, [&](CDataExchange& dx) { ini.DDV_MaxChars(&dx, "ABCDEFGH", 8); }));
    messages.Expect("Select a button.");
    EXPECT_FALSE(run(TRUE, [&](CDataExchange& dx) { ini.AfxFailRadio(&dx); }));
    char buffer[6];
    t.Type(IDC_EDIT_GAIN, "abcdefgh");
    EXPECT_TRUE(run(TRUE, [&](CDataExchange& dx) { ini.DDX_Text(&dx, IDC_EDIT_GAIN, buffer, sizeof buffer); }));
    EXPECT_STREQ(buffer, "abcde");
    EXPECT_EQ(messages.pending(), 0u);

    std::string result = "unchanged";
    ini.AfxFormatString1(result, 12345, "x");  // no text for the id: left as it was
    EXPECT_EQ(result, "unchanged");
    ini.AfxFormatString2(result, AFX_IDP_PARSE_INT_RANGE, "-3", "3");
    EXPECT_EQ(result, "Enter an integer between -3 and 3.");
}

// The buffer form keeps at most size - 1 bytes and never splits a character.
TEST_F(DataExchangeTest, BufferFormCutsAtACharacterBoundary) {
    ASSERT_TRUE(m_dlg->Create());
    struct Case {
        std::string text;
        int size;
        std::string saved;
    };
    const std::vector<Case> table = {
        {"Grüße", 4, "Gr"},         // "ü" would keep one of its two bytes
        {"Grüße", 5, "Grü"},
        {"Grüße", 6, "Grü"},        // nor of "ß"
        {"Grüße", 8, "Grüße"},
        {"€", 3, ""},               // three bytes
        {"€", 4, "€"},
        {"abc", 1, ""},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.text + " in " + std::to_string(c.size));
        m_dlg->SetDlgItemText(IDC_EDIT_GAIN, c.text);
        std::vector<char> buffer(static_cast<size_t>(c.size) + 1, 'X');
        CDataExchange dx(m_dlg.get(), TRUE);
        AppIni().DDX_Text(&dx, IDC_EDIT_GAIN, buffer.data(), c.size);
        EXPECT_EQ(std::string(buffer.data()), c.saved);
        EXPECT_EQ(buffer.back(), 'X');  // nothing written past the size
    }
}

// The integer core prints with its format and refuses one that does not fit
// the value's type, rather than printing garbage.
TEST_F(DataExchangeTest, IntegerCoreTakesOnlyItsTypesFormat) {
    ASSERT_TRUE(m_dlg->Create());
    DialogTester t(*m_dlg);
    CResIni& ini = AppIni();
    CDataExchange load(m_dlg.get(), FALSE);
    unsigned long long big = 18446744073709551615ull;
    ini._Afx_DDX_TextWithFormat(&load, IDC_EDIT_GAIN, "%I64u", AFX_IDP_PARSE_UINT, big);
    EXPECT_EQ(t.Text(IDC_EDIT_GAIN), "18446744073709551615");
    short s = -32768;
    ini._Afx_DDX_TextWithFormat(&load, IDC_EDIT_GAIN, "%hd", AFX_IDP_PARSE_INT, s);
    EXPECT_EQ(t.Text(IDC_EDIT_GAIN), "-32768");

    int i = 5;
    long long wide = 5;
    for (const char* format : {"%u", "%ld", "%I64d", "%hd", "%s", "%d%d", "d", ""}) {
        SCOPED_TRACE(format);
        EXPECT_THROW(ini._Afx_DDX_TextWithFormat(&load, IDC_EDIT_GAIN, format, AFX_IDP_PARSE_INT, i),
                     std::logic_error);
    }
    EXPECT_THROW(ini._Afx_DDX_TextWithFormat(&load, IDC_EDIT_GAIN, "%d", AFX_IDP_PARSE_INT, wide), std::logic_error);
    EXPECT_THROW(ini._Afx_DDX_TextWithFormat(&load, IDC_EDIT_GAIN, nullptr, AFX_IDP_PARSE_INT, i), std::logic_error);
    EXPECT_EQ(t.Text(IDC_EDIT_GAIN), "-32768");  // a refused format changes nothing
}

}  // namespace

}  // namespace data_exchange_test
