// The CIS black level dialog: a model with a back offset of its own and
// one whose back offset follows the front one, the offsets written and
// measured with the black level's peaks, every model with a back offset of
// its own held by what START writes, and a scanner whose levels cannot be
// read, which must never get the empty levels written over its own.
#include <cstdio>
#include <string>
#include <vector>

#include "LevelDialogFixture.h"
#include "device/model/CLedLevels.h"
#include "dialogs/adjust/AdjustResource.h"
#include "dialogs/adjust/CUDlgBlackLevel.h"

namespace cu_dlg_black_level_test {
namespace {
constexpr std::uint8_t kVendorRead = 0xE0;
constexpr std::uint8_t kGainPage = 0x43;
// Red, green, blue, then the black offsets; front and back each.
const std::vector<std::uint8_t> kLeds = {10, 11, 20, 21, 30, 31, 40, 50};

// The vendor writes on the wire, each as "command block | data".
std::vector<std::string> VendorWrites() {
    std::vector<std::string> writes;
    for (const WireCommand& w : WireLog::Get().Commands()) {
        if (w.cdb.empty() || w.cdb[0] != 0xE1) continue;
        std::string text;
        char part[4];
        for (std::uint8_t b : w.cdb) {
            std::snprintf(part, sizeof(part), "%02X ", b);
            text += part;
        }
        text += "| ";
        for (std::uint8_t b : w.dataOut) {
            std::snprintf(part, sizeof(part), "%02X ", b);
            text += part;
        }
        writes.push_back(text);
    }
    return writes;
}
}  // namespace

class BlackLevel : public LevelDialog {
protected:
    void OpenWithLeds(int code) {
        ASSERT_TRUE(Open(code));
        ASSERT_EQ(SetLedLevels(info.hostAdapterId, info.targetId, info.modelCode, kLeds.data()), 1);
    }
    // A scanner of `profile`, opened under the lists of `brandKind` (1:
    // every brand's, where some older products are served only).
    void OpenWithLeds(const emu::ModelProfile& profile, int brandKind) {
        RemoveScanners();
        scanner = AddProfile(profile, DriverOf(profile));
        ASSERT_TRUE(scanner);
        info.Open(1, brandKind, 1, 0, 0, 1);
        ASSERT_EQ(info.valid, 1) << "model " << profile.modelCode;
        ASSERT_EQ(SetLedLevels(info.hostAdapterId, info.targetId, info.modelCode, kLeds.data()), 1);
    }
};

TEST_F(BlackLevel, BackOffsetIsItsOwnOnlyWhereTheModelHasOne) {
    struct Case {
        int model;
        bool separateBack;
        const char* backShown;     // at opening
        const char* backAfterSpin;  // the front spun up by one
        const char* backPeak;
    };
    const Case cases[] = {
        {5, true, "50", "50", "108"},
        {8, false, "40", "41", "90"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("model " + std::to_string(c.model));
        OpenWithLeds(c.model);
        CLedLevels levels(&info);
        CUDlgBlackLevel dlg;
        dlg.m_pLevels = &levels;
        DialogTester::RunModal(dlg, [&](DialogTester& t) {
            EXPECT_EQ(t.Title(), "CIS Black Level");
            EXPECT_EQ(t.Text(IDC_EDIT_FORWARD), "40");
            EXPECT_EQ(t.Text(IDC_EDIT_BACK), c.backShown);
            EXPECT_EQ(t.Enabled(IDC_EDIT_BACK), c.separateBack);
            EXPECT_EQ(t.Enabled(IDC_SPIN_BACK), c.separateBack);
            EXPECT_TRUE(t.Enabled(IDC_STATIC_BCISPEAK));

            // Not measuring: the spin only changes the edits.
            ASSERT_TRUE(t.Spin(IDC_SPIN_FORWARD, 1));
            EXPECT_EQ(t.Text(IDC_EDIT_FORWARD), "41");
            EXPECT_EQ(t.Text(IDC_EDIT_BACK), c.backAfterSpin);
            EXPECT_EQ(GainPageStart(8), kLeds);

            ASSERT_TRUE(t.Click(IDC_BUTTON_START));
            EXPECT_TRUE(Measuring());
            EXPECT_EQ(MeasuredParameter(), 255);
            ASSERT_TRUE(t.FireTimer(kPeakTimer));
            EXPECT_EQ(t.Text(IDC_STATIC_FCISPEAK), "90");
            EXPECT_EQ(t.Text(IDC_STATIC_FDGPEAK), "135");
            EXPECT_EQ(t.Text(IDC_STATIC_BCISPEAK), c.backPeak);
            ASSERT_TRUE(t.Click(IDC_BUTTON_STOP));
            EXPECT_FALSE(Measuring());
            t.SaveScreenshot(Shot("CUDlgBlackLevel_" + std::to_string(c.model)));
            EXPECT_TRUE(t.Click(IDCANCEL));
        });
        Bytes written = kLeds;
        written[6] = 41;
        if (!c.separateBack) written[7] = 41;
        EXPECT_EQ(GainPageStart(8), written);
    }
}

// Every model whose CIS Black Level button opens this dialog and whose back
// sensor has an offset of its own (45 and 46 offer the button only with the
// shipment switch), and one whose back offset follows the front one. All are
// two-sided: the back group and its peaks are enabled everywhere, the back
// offset only where it is the model's own. START writes the maintenance
// mode, the LED page with the black slot as the dialog holds it, and starts
// the black level's measurement (colour 255). A model without a profile of
// its own runs on its family's pages.
TEST_F(BlackLevel, StartWritesTheBackOffsetOfEachModelThatHasOne) {
    const std::string modeCdb = "E1 00 45 00 00 00 00 00 02 00 | ";
    const std::string maintenance = modeCdb + "05 00 ";
    const std::string startBlack = modeCdb + "86 FF ";
    const auto page8 = [](const char* data) { return "E1 00 44 00 00 00 00 00 08 00 | " + std::string(data); };
    const auto page12 = [](const char* data) { return "E1 00 44 00 00 00 00 00 0C 00 | " + std::string(data); };
    // Red 10/11, green 20/21, blue 30/31, black 40/50.
    const std::string ownBack = page8("0A 0B 14 15 1E 1F 28 32 ");
    // 45 and 46 keep one front and one back byte (0 and 4) for every colour
    // and the black level: the black offsets read as 10 and 11.
    const std::string sharedPair = page12("0A 00 00 00 0B 00 00 00 00 00 00 00 ");
    struct Case {
        int model;
        int pagesOf;  // 0: the model's own profile
        int brandKind;
        bool separateBack;
        const char* backShown;
        std::vector<std::string> startWrites;
    };
    const Case cases[] = {
        {3, 0, 0, true, "50", {maintenance, ownBack, startBlack}},
        {4, 3, 0, true, "50", {maintenance, ownBack, startBlack}},
        {5, 0, 0, true, "50", {maintenance, ownBack, startBlack}},
        {9, 3, 0, true, "50", {maintenance, ownBack, startBlack}},
        // Served under every brand's lists only, with the former vendor name
        // of its sibling 8.
        {10, 8, 1, true, "50", {maintenance, ownBack, startBlack}},
        {45, 0, 0, true, "11", {maintenance, sharedPair, startBlack}},
        {46, 45, 0, true, "11", {maintenance, sharedPair, startBlack}},
        // The back offset follows the front one: the black slot goes out as
        // (front, front), whatever the scanner held for the back.
        {8, 0, 0, false, "40", {maintenance, page8("0A 0B 14 15 1E 1F 28 28 "), startBlack}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("model " + std::to_string(c.model));
        if (c.pagesOf == 0) {
            OpenWithLeds(c.model);
        } else {
            OpenWithLeds(ProfileAs(c.model, c.pagesOf), c.brandKind);
        }
        ASSERT_EQ(info.modelCode, c.model);
        ASSERT_EQ(info.SideID, 2);
        CLedLevels levels(&info);
        CUDlgBlackLevel dlg;
        dlg.m_pLevels = &levels;
        DialogTester::RunModal(dlg, [&](DialogTester& t) {
            for (UINT id : {IDC_STATIC_BACKGROUP, IDC_STATIC_BCISPEAK_TITLE, IDC_STATIC_BCISPEAK,
                            IDC_STATIC_BDGPEAK_TITLE, IDC_STATIC_BDGPEAK}) {
                EXPECT_TRUE(t.Visible(static_cast<int>(id))) << id;
                EXPECT_TRUE(t.Enabled(static_cast<int>(id))) << id;
            }
            for (UINT id : {IDC_STATIC_BACK, IDC_EDIT_BACK, IDC_SPIN_BACK}) {
                EXPECT_TRUE(t.Visible(static_cast<int>(id))) << id;
                EXPECT_EQ(t.Enabled(static_cast<int>(id)), c.separateBack) << id;
            }
            EXPECT_EQ(t.Text(IDC_EDIT_BACK), c.backShown);

            WireLog::Get().Clear();
            ASSERT_TRUE(t.Click(IDC_BUTTON_START));
            EXPECT_EQ(VendorWrites(), c.startWrites);
            EXPECT_TRUE(Measuring());
            ASSERT_TRUE(t.Click(IDC_BUTTON_STOP));
            EXPECT_TRUE(t.Click(IDCANCEL));
        });
    }
}

TEST_F(BlackLevel, LevelsThatCouldNotBeReadAreNeverWritten) {
    OpenWithLeds(8);
    messages->AllowAny(IDOK);
    scanner->Faults().CheckConditionOnPage(kVendorRead, kGainPage, emu::SenseData{0x04, 0x44, 0x00});
    CLedLevels levels(&info);
    CUDlgBlackLevel dlg;
    dlg.m_pLevels = &levels;
    DialogTester::RunModal(dlg, [&](DialogTester& t) {
        scanner->Faults().Clear();
        EXPECT_FALSE(t.Enabled(IDC_BUTTON_START));
        EXPECT_FALSE(t.Click(IDC_BUTTON_START));
        EXPECT_FALSE(Measuring());
        EXPECT_TRUE(t.Click(IDCANCEL));
    });
    EXPECT_EQ(GainPageStart(8), kLeds);
}

TEST_F(BlackLevel, RefusedOffsetStopsTheMeasurementAndReturnsToItsEdit) {
    OpenWithLeds(5);
    CLedLevels levels(&info);
    CUDlgBlackLevel dlg;
    dlg.m_pLevels = &levels;
    messages->Expect(kRangeMessage);
    DialogTester::RunModal(dlg, [&](DialogTester& t) {
        ASSERT_TRUE(t.Click(IDC_BUTTON_START));
        ASSERT_TRUE(t.Focus(IDC_EDIT_BACK));
        ASSERT_TRUE(t.Type(IDC_EDIT_BACK, "256"));
        ASSERT_TRUE(t.Focus(IDC_EDIT_FORWARD));
        EXPECT_FALSE(Measuring());
        EXPECT_EQ(t.FocusId(), static_cast<int>(IDC_EDIT_BACK));
        EXPECT_TRUE(t.Enabled(IDC_BUTTON_START));
        EXPECT_TRUE(t.Click(IDCANCEL));
    });
    EXPECT_EQ(GainPageStart(8), kLeds);
}

}  // namespace cu_dlg_black_level_test
