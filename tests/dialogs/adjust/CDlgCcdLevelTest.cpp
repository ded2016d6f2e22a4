// The CCD gain dialog on emulated CCD scanners: the six gains shown as the
// scanner holds them, the measurement started and its peaks shown in their
// colour rows, a spin written at once with only its gain changed, and what
// the scanner keeps after Close by model.
#include "LevelDialogFixture.h"
#include "device/model/CGainLevels.h"
#include "dialogs/adjust/AdjustResource.h"
#include "dialogs/adjust/CDlgCcdLevel.h"

class CcdLevel : public LevelDialog {};

TEST_F(CcdLevel, SpunGainIsWrittenAtOnceAndKeptOrGivenBackByModel) {
    struct Case {
        int model;
        bool opensGainsBack;
    };
    // Red front and back, green front and back, blue front and back.
    const Bytes opening = {0x40, 0x41, 0x50, 0x51, 0x60, 0x61, 0, 0, 0, 0, 0, 0};
    for (const Case& c : {Case{22, true}, Case{37, false}}) {
        SCOPED_TRACE("model " + std::to_string(c.model));
        ASSERT_TRUE(Open(c.model));
        ASSERT_EQ(WriteGainLevels(info.hostAdapterId, info.targetId, opening.data()), 1);
        CGainLevels levels(&info);
        ASSERT_EQ(levels.ReadGains(), 1);
        Bytes whileSpun;
        CDlgCcdLevel dlg;
        dlg.m_pLevels = &levels;
        DialogTester::RunModal(dlg, [&](DialogTester& t) {
            EXPECT_EQ(t.Title(), "CCD Level");
            EXPECT_EQ(t.Text(IDC_EDIT_FORWARD), "64");
            EXPECT_EQ(t.Text(IDC_EDIT_BACK), "65");
            EXPECT_EQ(t.Text(IDC_EDIT_FORWARD3), "80");  // green
            EXPECT_EQ(t.Text(IDC_EDIT_BACK3), "81");
            EXPECT_EQ(t.Text(IDC_EDIT_FORWARD2), "96");  // blue
            EXPECT_EQ(t.Text(IDC_EDIT_BACK2), "97");
            EXPECT_TRUE(t.Enabled(IDC_BUTTON_START));
            EXPECT_FALSE(t.Enabled(IDC_BUTTON_STOP));

            ASSERT_TRUE(t.Click(IDC_BUTTON_START));
            EXPECT_TRUE(Measuring());
            EXPECT_EQ(MeasuredParameter(), 0);
            EXPECT_FALSE(t.Enabled(IDC_BUTTON_START));
            EXPECT_TRUE(t.Enabled(IDC_BUTTON_STOP));
            EXPECT_FALSE(t.Enabled(IDCANCEL));
            EXPECT_FALSE(t.CloseEnabled());
            EXPECT_EQ(t.TimerInterval(kPeakTimer), 500u);

            ASSERT_TRUE(t.FireTimer(kPeakTimer));
            // Each colour's peak in its own row, front and back.
            EXPECT_EQ(t.Text(IDC_STATIC_FRCISPEAK), "268");
            EXPECT_EQ(t.Text(IDC_STATIC_BRCISPEAK), "272");
            EXPECT_EQ(t.Text(IDC_STATIC_FBCISPEAK), "340");
            EXPECT_EQ(t.Text(IDC_STATIC_BBCISPEAK), "344");
            EXPECT_EQ(t.Text(IDC_STATIC_FGCISPEAK), "390");
            EXPECT_EQ(t.Text(IDC_STATIC_BGCISPEAK), "394");
            EXPECT_TRUE(t.IsTimerSet(kPeakTimer));

            ASSERT_TRUE(t.Spin(IDC_SPIN_FORWARD2, 1));
            whileSpun = GainPageStart(12);
            ASSERT_TRUE(t.FireTimer(kPeakTimer));
            EXPECT_EQ(t.Text(IDC_STATIC_FGCISPEAK), "394");
            // Closing is refused while the scanner measures.
            t.PressEscape();
            ASSERT_TRUE(t.IsOpen());

            ASSERT_TRUE(t.Click(IDC_BUTTON_STOP));
            EXPECT_FALSE(Measuring());
            EXPECT_FALSE(t.IsTimerSet(kPeakTimer));
            EXPECT_TRUE(t.Enabled(IDCANCEL));
            EXPECT_TRUE(t.Enabled(IDC_BUTTON_START));
            t.SaveScreenshot(Shot("CDlgCcdLevel_" + std::to_string(c.model)));
            EXPECT_TRUE(t.Click(IDCANCEL));
        });
        Bytes spun = opening;
        spun[4] = 0x61;
        EXPECT_EQ(whileSpun, spun);
        EXPECT_EQ(GainPageStart(12), c.opensGainsBack ? opening : spun);
    }
}
