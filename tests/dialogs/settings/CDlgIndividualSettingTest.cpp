// Individual Setting on emulated scanners: the flags shown as the scanner
// holds them and where it supports them, only a changed box written (and
// only its bit), nothing written without a change or after a failed read.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SettingsDialogFixture.h"
#include "dialogs/settings/CDlgIndividualSetting.h"
#include "dialogs/settings/SettingsResource.h"
#include "emulator/ModelProfile.h"
#include "platform/ui/DialogTester.h"

namespace c_dlg_individual_setting_test {
namespace {

using settings_dlg::Bytes;
using settings_dlg::Writes;

constexpr BYTE kVendorRead = 0xE0;
constexpr BYTE kSpecialPage = 0xAA;
constexpr int kDoubleFeed = static_cast<int>(IDC_CHECK_DOUBLE_FEED);
constexpr int kMtf = static_cast<int>(IDC_CHECK_MTF_MODE);
constexpr int kImprinter = static_cast<int>(IDC_CHECK_IMPRINTER_MODE);
const emu::SenseData kHardwareFault{.key = 0x04, .asc = 0x44};

struct Box {
    bool visible;
    bool checked;
    bool enabled = true;  // looked at only while visible
};

struct FlagCase {
    int model;
    Bytes stored;             // the scanner's flag page (its 4 bytes)
    Box doubleFeed, mtf, imprinter;
    std::vector<int> clicks;  // boxes clicked before OK
    std::vector<Bytes> written;
};

class IndSpecialSetting : public SettingsDialog {
protected:
    void Open(int model, const Bytes& stored) {
        emu::ModelProfile profile = *emu::ModelProfile::FindByModelCode(model);
        profile.presetBlocks.push_back({"special", stored});
        OpenScanner(profile);
    }
};

TEST_F(IndSpecialSetting, ShowsSupportedFlagsAndWritesOnlyTheChangedBit) {
    const FlagCase cases[] = {
        // The 4-byte form: byte 2 says which flags the scanner offers.
        {13, {0x50, 0x07, 0x58, 0}, {true, true}, {true, true}, {true, false}, {kMtf}, {{0x40, 0x07}}},
        {13, {0x08, 0, 0x58, 0}, {true, false}, {true, false}, {true, true}, {kImprinter, kDoubleFeed},
         {{0x40, 0}}},
        // On model 13 a scanner without MTF still shows the box, as it
        // reads and greyed.
        {13, {0x50, 0, 0x48, 0}, {true, true}, {true, true, false}, {true, false}, {kImprinter}, {{0x58, 0}}},
        // MTF is offered on model 13 only.
        {54, {0x18, 0, 0x58, 0}, {true, false}, {false, false}, {true, true}, {kImprinter}, {{0x10, 0}}},
        // The 2-byte form supports only the double-feed page; a hidden flag
        // the scanner keeps set stays set when another one changes.
        {12, {0x50, 0x01, 0, 0}, {true, true}, {false, false}, {false, false}, {kDoubleFeed}, {{0x10, 0x01}}},
        // Models 45 and 46 hide the double-feed page where it is not offered.
        {45, {0x40, 0, 0x08, 0}, {false, false}, {false, false}, {true, false}, {kImprinter}, {{0x48, 0}}},
        // No change, nothing written; a change undone is no change.
        {12, {0x40, 0, 0, 0}, {true, true}, {false, false}, {false, false}, {}, {}},
        {12, {0x40, 0, 0, 0}, {true, true}, {false, false}, {false, false}, {kDoubleFeed, kDoubleFeed}, {}},
    };
    for (const FlagCase& c : cases) {
        SCOPED_TRACE("model " + std::to_string(c.model) + " flags " + std::to_string(c.stored[0]));
        Open(c.model, c.stored);
        CDlgIndSpecialSetting dlg;
        dlg.SetScanner(&info);
        const INT_PTR result = DialogTester::RunModal(dlg, [&](DialogTester& t) {
            EXPECT_EQ(t.Title(), "Individual Setting");
            const std::pair<int, Box> boxes[] = {{kDoubleFeed, c.doubleFeed}, {kMtf, c.mtf}, {kImprinter, c.imprinter}};
            for (const auto& [id, box] : boxes) {
                SCOPED_TRACE(id);
                EXPECT_EQ(t.Visible(id), box.visible);
                EXPECT_EQ(t.Checked(id), box.checked);
                if (box.visible) {
                    EXPECT_EQ(t.Enabled(id), box.enabled);
                }
            }
            // The boxes shown close up from the top, with no row left empty
            // above, between or below them (a row is about a button high).
            const int unit = t.Rect(IDOK).Height();
            int above = 0;
            for (int top : settings_dlg::ShownTops(t, {kDoubleFeed, kMtf, kImprinter, IDOK})) {
                EXPECT_LT(top - above, 2 * unit);
                above = top;
            }
            if (c.model == 13 && c.stored[0] == 0x50) {
                EXPECT_TRUE(t.SaveScreenshot(settings_dlg::Shot("indspecial", "model13")));
            }
            for (int id : c.clicks) EXPECT_TRUE(t.Click(id));
            EXPECT_TRUE(t.Click(IDOK));
        });
        EXPECT_EQ(result, IDOK);
        EXPECT_EQ(Writes(kSpecialPage), c.written);
    }
}

TEST_F(IndSpecialSetting, OkAfterAFailedReadWritesNothing) {
    Open(12, {0x50, 0x01, 0, 0});
    scanner->Faults().CheckConditionOnPage(kVendorRead, kSpecialPage, kHardwareFault);
    messages->AllowAny(IDOK);
    CDlgIndSpecialSetting dlg;
    dlg.SetScanner(&info);
    const INT_PTR result = DialogTester::RunModal(dlg, [&](DialogTester& t) {
        for (int id : {kDoubleFeed, kMtf, kImprinter}) {
            EXPECT_TRUE(t.Visible(id));
            EXPECT_FALSE(t.Checked(id));
        }
        EXPECT_TRUE(t.Click(kDoubleFeed));
        EXPECT_TRUE(t.Click(IDOK));
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_TRUE(Writes(kSpecialPage).empty());
    scanner->Faults().Clear();
    EXPECT_EQ(*scanner->StoredBlock("special"), (Bytes{0x50, 0x01, 0, 0}));
}

TEST_F(IndSpecialSetting, CancelWritesNothing) {
    Open(13, {0x50, 0, 0x58, 0});
    CDlgIndSpecialSetting dlg;
    dlg.SetScanner(&info);
    DialogTester::RunModal(dlg, [&](DialogTester& t) {
        EXPECT_TRUE(t.Click(kMtf));
        EXPECT_TRUE(t.Click(IDCANCEL));
    });
    EXPECT_TRUE(Writes(kSpecialPage).empty());
}

}  // namespace

}  // namespace c_dlg_individual_setting_test
