// Compatible Mode: the list the scanner's device class offers, the current
// model selected, and OK returning the chosen model (or the current one
// when the class offers none).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SettingsDialogFixture.h"
#include "dialogs/settings/CDlgCompatibleMode.h"
#include "dialogs/settings/SettingsResource.h"
#include "platform/ui/DialogTester.h"

namespace c_dlg_compatible_mode_test {
namespace {

constexpr int kCombo = static_cast<int>(IDC_COMBO_COMPATIBLE);

struct ClassCase {
    BYTE deviceClass;
    BYTE current;
    std::vector<UINT> names;  // string ids listed, in order
    int selected;
    int choose;               // row chosen before OK, -1: none
    BYTE returned;
};

class CompatibleMode : public SettingsDialog {};

TEST_F(CompatibleMode, ListsTheModelsOfTheClassAndReturnsTheChosenOne) {
    const ClassCase cases[] = {
        {16, 9, {3119, 3120, 3116}, 1, 0, 5},
        {17, 6, {3121, 3138, 3116, 3117}, 1, 3, 17},
        {18, 18, {3123, 3137, 3116, 3117, 3118}, 4, 1, 7},
        // A current model the list does not hold: nothing selected, and OK
        // without a choice keeps it.
        {17, 40, {3121, 3138, 3116, 3117}, -1, -1, 40},
        // No list for another class; the model stays.
        {21, 21, {}, -1, -1, 21},
    };
    for (const ClassCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.deviceClass) + "/" + std::to_string(c.current));
        CDlgCompatibleMode dlg;
        dlg.m_byDeviceClass = c.deviceClass;
        dlg.m_byCompatible = c.current;
        const INT_PTR result = DialogTester::RunModal(dlg, [&](DialogTester& t) {
            EXPECT_EQ(t.Title(), "Compatible Mode");
            std::vector<std::string> expected;
            for (UINT id : c.names) expected.push_back(AppIni().LoadStringEX(id));
            EXPECT_EQ(t.Items(kCombo), expected);
            EXPECT_EQ(t.Selection(kCombo), c.selected);
            if (c.deviceClass == 17 && c.current == 6) {
                EXPECT_TRUE(t.SaveScreenshot(settings_dlg::Shot("compatible", "class17")));
            }
            if (c.choose >= 0) { EXPECT_TRUE(t.Choose(kCombo, c.choose)); }
            EXPECT_TRUE(t.Click(IDOK));
        });
        EXPECT_EQ(result, IDOK);
        EXPECT_EQ(dlg.m_byCompatible, c.returned);
    }
}

TEST_F(CompatibleMode, CancelKeepsTheModel) {
    CDlgCompatibleMode dlg;
    dlg.m_byDeviceClass = 16;
    dlg.m_byCompatible = 16;
    const INT_PTR result = DialogTester::RunModal(dlg, [&](DialogTester& t) {
        EXPECT_TRUE(t.Choose(kCombo, 0));
        EXPECT_TRUE(t.Click(IDCANCEL));
    });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(dlg.m_byCompatible, 16);
}

}  // namespace

}  // namespace c_dlg_compatible_mode_test
