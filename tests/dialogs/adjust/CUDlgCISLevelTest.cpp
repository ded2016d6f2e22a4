// The CIS LED level dialog: each colour's intensities as the scanner holds
// them, a colour change during a measurement that restarts it for the new
// colour, and a spin written at once with only its value changed.
#include "LevelDialogFixture.h"
#include "device/model/CLedLevels.h"
#include "dialogs/adjust/AdjustResource.h"
#include "dialogs/adjust/CUDlgCISLevel.h"

namespace cu_dlg_cis_level_test {
namespace {
// Red, green, blue, then the black offsets; front and back each.
const std::vector<std::uint8_t> kLeds = {10, 11, 20, 21, 30, 31, 40, 50};
}  // namespace

class LedLevel : public LevelDialog {};

TEST_F(LedLevel, ColourChangeDuringMeasurementRestartsItForTheNewColour) {
    ASSERT_TRUE(Open(5));
    ASSERT_EQ(SetLedLevels(info.hostAdapterId, info.targetId, info.modelCode, kLeds.data()), 1);
    CLedLevels levels(&info);
    CUDlgCISLevel dlg;
    dlg.m_pLevels = &levels;
    DialogTester::RunModal(dlg, [&](DialogTester& t) {
        EXPECT_EQ(t.Title(), "CIS LED Level");
        EXPECT_EQ(t.Items(IDC_COMBO_LED), (std::vector<std::string>{"Red", "Green", "Blue"}));
        EXPECT_EQ(t.Selection(IDC_COMBO_LED), 0);
        EXPECT_EQ(t.Text(IDC_EDIT_FORWARD), "10");
        EXPECT_EQ(t.Text(IDC_EDIT_BACK), "11");

        ASSERT_TRUE(t.Click(IDC_BUTTON_START));
        EXPECT_EQ(MeasuredParameter(), 1);
        ASSERT_TRUE(t.FireTimer(kPeakTimer));
        EXPECT_EQ(t.Text(IDC_STATIC_FCISPEAK), "70");
        EXPECT_EQ(t.Text(IDC_STATIC_FDGPEAK), "105");
        EXPECT_EQ(t.Text(IDC_STATIC_BCISPEAK), "73");
        EXPECT_EQ(t.Text(IDC_STATIC_BDGPEAK), "109");

        WireLog::Get().Clear();
        ASSERT_TRUE(t.Choose(IDC_COMBO_LED, 1));
        // The old colour's measurement stops, the scanner goes back to
        // maintenance mode (and once more for the read of the new colour's
        // levels), and the new colour's measurement starts.
        std::vector<Bytes> modes;
        for (const WireCommand& c : WireLog::Get().Commands())
            if (c.cdb.size() > 2 && c.cdb[0] == 0xE1 && c.cdb[2] == 0x45) modes.push_back(c.dataOut);
        EXPECT_EQ(modes, (std::vector<Bytes>{{0x06, 0x01}, {0x05, 0x00}, {0x05, 0x00}, {0x86, 0x02}}));
        EXPECT_TRUE(Measuring());
        EXPECT_EQ(MeasuredParameter(), 2);
        EXPECT_EQ(t.Text(IDC_EDIT_FORWARD), "20");
        EXPECT_EQ(t.Text(IDC_EDIT_BACK), "21");
        ASSERT_TRUE(t.FireTimer(kPeakTimer));
        EXPECT_EQ(t.Text(IDC_STATIC_FCISPEAK), "100");
        EXPECT_EQ(t.Text(IDC_STATIC_BCISPEAK), "103");

        ASSERT_TRUE(t.Spin(IDC_SPIN_BACK, 1));
        Bytes spun = kLeds;
        spun[3] = 22;
        EXPECT_EQ(GainPageStart(8), spun);
        ASSERT_TRUE(t.FireTimer(kPeakTimer));
        EXPECT_EQ(t.Text(IDC_STATIC_BCISPEAK), "106");
        EXPECT_EQ(t.Text(IDC_EDIT_BACK), "22");
        // The front arrows change the front level only.
        ASSERT_TRUE(t.Spin(IDC_SPIN_FORWARD, -1));
        spun[2] = 19;
        EXPECT_EQ(GainPageStart(8), spun);
        EXPECT_EQ(t.Text(IDC_EDIT_FORWARD), "19");

        ASSERT_TRUE(t.Click(IDC_BUTTON_STOP));
        EXPECT_FALSE(Measuring());
        t.SaveScreenshot(Shot("CUDlgCISLevel"));
        EXPECT_TRUE(t.Click(IDCANCEL));
    });
}

}  // namespace cu_dlg_cis_level_test
