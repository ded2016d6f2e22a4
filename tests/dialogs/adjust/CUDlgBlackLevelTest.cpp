// The CIS black level dialog: a model with a back offset of its own and
// one whose back offset follows the front one, the offsets written and
// measured with the black level's peaks, and a scanner whose levels cannot
// be read, which must never get the empty levels written over its own.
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
}  // namespace

class BlackLevel : public LevelDialog {
protected:
    void OpenWithLeds(int code) {
        ASSERT_TRUE(Open(code));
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
