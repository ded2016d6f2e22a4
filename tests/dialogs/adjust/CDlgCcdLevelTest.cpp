// The CCD gain dialog on emulated CCD scanners: the six gains shown as the
// scanner holds them, the measurement started and its peaks shown in their
// colour rows, a spin written at once with only its gain changed, and what
// the scanner keeps after Close by model.
#include <memory>
#include <string>

#include "LevelDialogFixture.h"
#include "device/model/CGainLevels.h"
#include "dialogs/adjust/AdjustResource.h"
#include "dialogs/adjust/CDlgCcdLevel.h"
#include "emulator/ModelProfile.h"

namespace c_dlg_ccd_level_test {
class CcdLevel : public LevelDialog {};

TEST_F(CcdLevel, SpunGainIsWrittenAtOnceAndKeptOrGivenBackByModel) {
    struct Case {
        int model;
        bool twoSided;
        bool measure;  // START, a spin and STOP before Close; else Close at once
        bool opensGainsBack;
    };
    // Red front and back, green front and back, blue front and back.
    const Bytes opening = {0x40, 0x41, 0x50, 0x51, 0x60, 0x61, 0, 0, 0, 0, 0, 0};
    const Case cases[] = {
        {22, true, true, true},   {37, true, true, false},  {22, false, true, true},
        {37, false, true, false}, {22, false, false, true}, {37, false, false, true},
        // The other codes of the dialog, on their family's pages.
        {23, true, true, true},   {38, true, true, false},  {39, true, true, false},
    };
    for (const Case& c : cases) {
        const std::string name = "CDlgCcdLevel_" + std::to_string(c.model) + (c.twoSided ? "" : "_one_sided");
        SCOPED_TRACE(name + (c.measure ? " measured" : " closed at once"));
        emu::ModelProfile profile = FamilyProfile(c.model);
        // The capability page tells a scanner that reads one side only.
        if (!c.twoSided) profile.capabilityPage[0] |= 1u << 3;
        scanner = OpenProfile(profile, info);
        ASSERT_TRUE(scanner);
        ASSERT_EQ(info.SideID, c.twoSided ? 2 : 1);
        ASSERT_EQ(WriteGainLevels(info.hostAdapterId, info.targetId, opening.data()), 1);
        CGainLevels levels(&info);
        ASSERT_EQ(levels.ReadGains(), 1);
        Bytes whileSpun;
        CDlgCcdLevel dlg;
        dlg.m_pLevels = &levels;
        DialogTester::RunModal(dlg, [&](DialogTester& t) {
            EXPECT_EQ(t.Title(), "CCD Level");
            EXPECT_EQ(t.Text(IDC_EDIT_FORWARD), "64");
            EXPECT_EQ(t.Text(IDC_EDIT_FORWARD3), "80");  // green
            EXPECT_EQ(t.Text(IDC_EDIT_FORWARD2), "96");  // blue
            // A one-sided scanner's back gains are not shown.
            EXPECT_EQ(t.Text(IDC_EDIT_BACK), c.twoSided ? "65" : "0");
            EXPECT_EQ(t.Text(IDC_EDIT_BACK3), c.twoSided ? "81" : "0");
            EXPECT_EQ(t.Text(IDC_EDIT_BACK2), c.twoSided ? "97" : "0");
            EXPECT_EQ(t.Enabled(IDC_EDIT_BACK), c.twoSided);
            EXPECT_TRUE(t.Enabled(IDC_BUTTON_START));
            EXPECT_FALSE(t.Enabled(IDC_BUTTON_STOP));
            if (!c.measure) {
                EXPECT_TRUE(t.Click(IDCANCEL));
                return;
            }

            ASSERT_TRUE(t.Click(IDC_BUTTON_START));
            EXPECT_TRUE(Measuring());
            EXPECT_EQ(MeasuredParameter(), 0);
            EXPECT_FALSE(t.Enabled(IDC_BUTTON_START));
            EXPECT_TRUE(t.Enabled(IDC_BUTTON_STOP));
            EXPECT_FALSE(t.Enabled(IDCANCEL));
            EXPECT_FALSE(t.CloseEnabled());
            EXPECT_EQ(t.TimerInterval(kPeakTimer), 500u);
            // START writes the gains the scanner had, the unshown ones as well.
            EXPECT_EQ(GainPageStart(12), opening);

            ASSERT_TRUE(t.FireTimer(kPeakTimer));
            // Each colour's peak in its own row, front and back.
            EXPECT_EQ(t.Text(IDC_STATIC_FRCISPEAK), "268");
            EXPECT_EQ(t.Text(IDC_STATIC_FBCISPEAK), "340");
            EXPECT_EQ(t.Text(IDC_STATIC_FGCISPEAK), "390");
            EXPECT_EQ(t.Text(IDC_STATIC_BRCISPEAK), c.twoSided ? "272" : "");
            EXPECT_EQ(t.Text(IDC_STATIC_BBCISPEAK), c.twoSided ? "344" : "");
            EXPECT_EQ(t.Text(IDC_STATIC_BGCISPEAK), c.twoSided ? "394" : "");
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
            t.SaveScreenshot(Shot(name));
            EXPECT_TRUE(t.Click(IDCANCEL));
        });
        Bytes spun = opening;
        spun[4] = 0x61;
        if (c.measure) {
            EXPECT_EQ(whileSpun, spun);
        }
        const Bytes kept = c.opensGainsBack ? opening : spun;
        EXPECT_EQ(GainPage(), kept);
        // The opener writes the object's gains once more after the dialog:
        // they are what the scanner keeps.
        ASSERT_EQ(levels.WriteGains(), 1);
        EXPECT_EQ(GainPage(), kept);
    }
}

// Model 22: gains the dialog could not read leave START off and are never
// written back at Close; a restore the scanner refuses is told, not passed
// over.
TEST_F(CcdLevel, UnreadGainsAreNeverWrittenAndARefusedRestoreIsTold) {
    constexpr std::uint8_t kVendorRead = 0xE0;
    constexpr std::uint8_t kVendorWrite = 0xE1;
    constexpr std::uint8_t kGainReadPage = 0x43;
    constexpr std::uint8_t kGainWritePage = 0x44;
    const emu::SenseData fault{0x04, 0x44, 0x00};
    const std::string kNotRestored = "could not be written back";
    struct Case {
        const char* name;
        bool readFails;     // the dialog's own read of the gains
        bool restoreFails;  // the write at Close
        bool startEnabled;
        bool told;
    } cases[] = {
        {"read refused", true, false, false, false},
        {"restore refused", false, true, true, true},
    };
    const Bytes opening = {0x40, 0x41, 0x50, 0x51, 0x60, 0x61, 0, 0, 0, 0, 0, 0};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Open(22));
        ASSERT_EQ(WriteGainLevels(info.hostAdapterId, info.targetId, opening.data()), 1);
        CGainLevels levels(&info);
        ASSERT_EQ(levels.ReadGains(), 1);
        messages->AllowAny(IDOK);
        if (c.readFails) scanner->Faults().CheckConditionOnPage(kVendorRead, kGainReadPage, fault, 1);
        CDlgCcdLevel dlg;
        dlg.m_pLevels = &levels;
        DialogTester::RunModal(dlg, [&](DialogTester& t) {
            EXPECT_EQ(t.Enabled(IDC_BUTTON_START), c.startEnabled);
            if (c.restoreFails) {
                ASSERT_TRUE(t.Type(IDC_EDIT_FORWARD, "99"));
                ASSERT_TRUE(t.Click(IDC_BUTTON_START));
                ASSERT_TRUE(t.Click(IDC_BUTTON_STOP));
                scanner->Faults().CheckConditionOnPage(kVendorWrite, kGainWritePage, fault);
            } else {
                EXPECT_FALSE(t.Click(IDC_BUTTON_START));
                EXPECT_FALSE(Measuring());
            }
            EXPECT_TRUE(t.Click(IDCANCEL));
        });
        scanner->Faults().Clear();
        bool told = false;
        for (const auto& shown : messages->shown()) told = told || shown.text.find(kNotRestored) != std::string::npos;
        EXPECT_EQ(told, c.told);
        Bytes kept = opening;
        if (c.restoreFails) kept[0] = 99;  // red front, written at START
        EXPECT_EQ(GainPageStart(12), kept);
        messages.reset();
        messages = std::make_unique<ScriptedMessages>();
    }
}

}  // namespace c_dlg_ccd_level_test
