// Buzzer Setting: the volume group only on the models that have one,
// enabled only while the buzzer is on, and the radios returned on OK.
#include <gtest/gtest.h>

#include <string>

#include "SettingsDialogFixture.h"
#include "dialogs/settings/CUDlgSetBuzzerSetting.h"
#include "dialogs/settings/SettingsResource.h"
#include "platform/ui/DialogTester.h"

namespace cu_dlg_set_buzzer_setting_test {
namespace {

constexpr int kOn = static_cast<int>(IDC_RADIO_BUZZER_ON);
constexpr int kOff = static_cast<int>(IDC_RADIO_BUZZER_OFF);
// The group's caption is listed with its three radios, so each check on the volume covers all four
// controls alike.
constexpr int kVolumeIds[] = {static_cast<int>(IDC_STATIC_VOLUME), static_cast<int>(IDC_RADIO_BUZZER_SMALL),
                              static_cast<int>(IDC_RADIO_BUZZER_MIDDLE), static_cast<int>(IDC_RADIO_BUZZER_LARGE)};

struct LayoutCase {
    int model;
    // 0 selects On and 1 selects Off; -1 leaves both radios unchecked.
    int buzzer;  // preset on/off radio
    bool volumeShown;
    // Checked for hidden controls too, so a model without the volume group expects false here even
    // with the buzzer on, as in {13, 0, false, false}.
    bool volumeEnabled;
};

class BuzzerSetting : public SettingsDialog {};

TEST_F(BuzzerSetting, VolumeShownOnVolumeModelsAndEnabledWhileOn) {
    const LayoutCase cases[] = {
        {84, 0, true, true},  {84, 1, true, false}, {85, -1, true, false},
        {13, 0, false, false}, {22, 1, false, false},
        // The volume families, each at its edges, and their neighbours without one.
        {57, 0, true, true},  {59, 1, true, false}, {60, 0, true, true},
        {58, 0, true, true},  {61, 1, true, false},
        {75, 0, true, true},  {78, 1, true, false},
        {56, 0, false, false}, {62, 0, false, false}, {74, 0, false, false}, {79, 0, false, false},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.model) + " " + std::to_string(c.buzzer));
        CScannerInfo scanner;
        scanner.modelCode = static_cast<BYTE>(c.model);
        // Declared after the scanner it will point to, so the dialog is destroyed first.
        CUDlgSetBuzzerSetting dlg;
        dlg.m_pScanner = &scanner;
        dlg.m_nBuzzer = c.buzzer;
        DialogTester::RunModal(dlg, [&](DialogTester& t) {
            EXPECT_EQ(t.Title(), "Buzzer Setting");
            // With a preset of -1 this comparison and the next are both false, so the test
            // requires that neither radio is checked.
            EXPECT_EQ(t.Checked(kOn), c.buzzer == 0);
            EXPECT_EQ(t.Checked(kOff), c.buzzer == 1);
            for (int id : kVolumeIds) {
                EXPECT_EQ(t.Visible(id), c.volumeShown) << id;
                EXPECT_EQ(t.Enabled(id), c.volumeEnabled) << id;
            }
            // The file name carries only the model code, so shots are limited to the Off cases,
            // where no model occurs twice; 84 has two cases but gives one shot.
            if (c.buzzer == 1) {
                EXPECT_TRUE(t.SaveScreenshot(settings_dlg::Shot("buzzer", "model" + std::to_string(c.model))));
            }
            EXPECT_TRUE(t.Click(IDCANCEL));
        });
    }
}

TEST_F(BuzzerSetting, OnAndOffSwitchTheVolumeAndOkReturnsTheChoice) {
    CScannerInfo scanner;
    scanner.modelCode = 84;
    CUDlgSetBuzzerSetting dlg;
    dlg.m_pScanner = &scanner;
    // Starting from Off makes the first click on On a real change of state.
    dlg.m_nBuzzer = 1;
    const INT_PTR result = DialogTester::RunModal(dlg, [&](DialogTester& t) {
        EXPECT_TRUE(t.Click(kOn));
        for (int id : kVolumeIds) EXPECT_TRUE(t.Enabled(id)) << id;
        EXPECT_TRUE(t.Click(kOff));
        for (int id : kVolumeIds) EXPECT_FALSE(t.Enabled(id)) << id;
        // The Off click has just disabled the volume radios, so On must come back before Large can
        // be chosen.
        EXPECT_TRUE(t.Click(kOn));
        EXPECT_TRUE(t.Click(static_cast<int>(IDC_RADIO_BUZZER_LARGE)));
        EXPECT_TRUE(t.Click(IDOK));
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(dlg.m_nBuzzer, 0);
    // Small, Middle and Large count from 0, so Large comes back as 2.
    EXPECT_EQ(dlg.m_nVolume, 2);
}

}  // namespace

}  // namespace cu_dlg_set_buzzer_setting_test
