#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "AppFixture.h"
#include "EmulatedScannerFixture.h"
#include "FamilyLayoutTable.h"
#include "LayoutTestDialog.h"
#include "app/AppResource.h"
#include "app/CInfoPanel.h"
#include "app/CMainLayout.h"
#include "device/connection/ConnectionLibrary.h"
#include "device/model/ScannerFilters.h"
#include "emulator/ModelProfile.h"
#include "emulator/ProfileEmulator.h"
#include "platform/sti/DriverDescriptions.h"
#include "platform/ui/DialogTester.h"

namespace main_layout_screenshot_test {
namespace {

// The window as a technician sees it with an emulated scanner of each
// family: identified through the emulator, laid out as the main window does
// (fill in the initialisation, bottom row, fill again once it is shown).
class MainLayoutOnEmulator : public EmulatedScannerFixture, public AppEnvironment {
protected:
    void TearDown() override {
        EXPECT_TRUE(DialogTester::TakeProblems().empty());
        EmulatedScannerFixture::TearDown();
    }
};

bool IsGroupBox(UINT id) {
    for (const DialogControl& c : MainLayoutTemplate().controls) {
        if (c.id == id) return c.kind == DlgCtl::GroupBox;
    }
    return false;
}

// What the emulated scanners' own options add to their family's snapshots
// (Adjust, Test): the platen position where the scanner reports it, the
// flatbed test where a flatbed unit comes with the scanner.
const std::map<int, std::pair<IdSet, IdSet>> kOptionsAdd = {
    {42, {{}, {IDC_BUTTON_FLATBED}}},  // the flatbed unit behind it
    {84, {{IDC_BUTTON_PLATENADJUST}, {}}},
};

TEST_F(MainLayoutOnEmulator, OnePerFamilyWithoutOverlaps) {
    // Where the template puts the controls the layout moves.
    TemplatePlaces places;
    {
        LayoutTestDialog plain;
        DialogTester::RunModal(plain, [&](DialogTester& t) {
            places = TemplatePlaces::Of(t);
            plain.EndDialog(IDCANCEL);
        });
    }
    // The maker's brand as the program lists it: its older SCSI models
    // answer with the maker's former vendor name.
    const BrandFilterLists& brand = GetBrandFilterLists(0, 1);
    ASSERT_EQ(DevSetStiFilter(static_cast<int>(brand.stiRows.size()), brand.stiRows.data()), 0);
    ASSERT_EQ(DevSetInquiryFilter(static_cast<int>(brand.scsiRows.size()), brand.scsiRows.data()), 0);
    for (const emu::ModelProfile& profile : emu::ModelProfile::All()) {
        // The maker's products: the OEM partners' are not listed under its brand.
        if (!sti::IsMakersVendor(profile.vendor)) continue;
        const int code = profile.modelCode;
        SCOPED_TRACE("model code " + std::to_string(code));
        // A new scanner of the model with the counters and settings it starts with.
        const std::string stateFile = (program.path() / ("scanner" + std::to_string(code) + ".state")).string();
        ASSERT_EQ(Attach(emu::MakeProfileEmulator(profile, stateFile)), 0);
        MainWindowState state;
        ASSERT_TRUE(state.scanner.Identify(record, FALSE));
        ASSERT_EQ(state.scanner.modelCode, code);
        state.scanner.includeSpecial = 1;  // as the main window opens it
        state.counter.Attach(&state.scanner, 1);

        LayoutTestDialog dialog;
        dialog.onInit = [&] {
            CInfoPanel(dialog, state.Context(dialog)).FillScannerInfoPanel(0);
            CMainLayout(dialog, state.Context(dialog)).PlaceBottomButtons();
        };
        DialogTester::RunModal(dialog, [&](DialogTester& t) {
            CInfoPanel(dialog, state.Context(dialog)).FillScannerInfoPanel(0);

            // Every shown control inside the window, none on top of another
            // (group boxes frame others and are left out).
            const CRect client = t.ClientRect();
            std::vector<std::pair<UINT, CRect>> shown;
            for (const DialogControl& c : MainLayoutTemplate().controls) {
                if (!t.Visible(c.id) || IsGroupBox(c.id)) continue;
                const CRect r = t.Rect(c.id);
                EXPECT_TRUE(r.left >= 0 && r.top >= 0 && r.right <= client.right && r.bottom <= client.bottom)
                    << c.id << " outside the window";
                for (const auto& [other, o] : shown) {
                    const bool overlap = r.left < o.right && o.left < r.right && r.top < o.bottom && o.top < r.bottom;
                    EXPECT_FALSE(overlap) << c.id << " overlaps " << other;
                }
                shown.emplace_back(c.id, r);
            }
            // The information rows end inside their box.
            const CRect infoBox = t.Rect(IDC_STATIC_SCANNER_INF);
            for (const auto& [id, r] : shown) {
                if (r.left >= infoBox.left && r.right <= infoBox.right && r.top >= infoBox.top &&
                    r.top < infoBox.bottom) {
                    EXPECT_LE(r.bottom, infoBox.bottom) << id;
                }
            }
            // The family's buttons, counters and snapshots, as the made-up scanners of the table get them.
            if (code == 44) {
                // The flatbed option unit itself: Sleep Mode alone, no counters, the flatbed test only.
                EXPECT_TRUE(t.Visible(IDC_BUTTON_SETSLEEP) && t.Enabled(IDC_BUTTON_SETSLEEP));
                for (UINT id : kConditionButtons) EXPECT_FALSE(t.Visible(id)) << id;
                for (UINT id : {IDC_STATIC_COUNTER, IDC_SYS_COUNT, IDC_BUTTON_REDISP, IDC_BUTTON_FACTORY_RESET,
                                IDC_BUTTON_ADJUSTGROUP})
                    EXPECT_FALSE(t.Visible(id)) << id;
                EXPECT_TRUE(t.Visible(IDC_BUTTON_TESTGROUP));
                const auto flatbed = std::find(kTestMenuButtonIds.begin(), kTestMenuButtonIds.end(), IDC_BUTTON_FLATBED);
                ASSERT_NE(flatbed, kTestMenuButtonIds.end());
                EXPECT_TRUE(state.test.buttons[flatbed - kTestMenuButtonIds.begin()].shown) << "the flatbed test";
                EXPECT_EQ(Offered(state.test), state.scanner.OptFlatbed ? IdSet{IDC_BUTTON_FLATBED} : IdSet{});
            } else {
                const FamilyCase* row = FindLayoutFamily(code);
                ASSERT_NE(row, nullptr) << "no family row for the emulated model";
                const auto added = kOptionsAdd.find(code);
                ExpectFamilyLayout(t, state, *row, places, added == kOptionsAdd.end() ? IdSet{} : added->second.first,
                                   added == kOptionsAdd.end() ? IdSet{} : added->second.second);
            }
            t.SaveScreenshot((TestOutputDir() / ("main_layout_" + std::to_string(code) + ".png")).string());
            dialog.EndDialog(IDCANCEL);
        });
    }
}

// The marker of an option-unit error names the unit the driver reports.
TEST_F(MainLayoutOnEmulator, OptionUnitMarkerNamesTheUnit) {
    struct Case {
        int code;
        std::string designation;
    };
    for (const Case& c : {Case{44, "QQ518"}, Case{62, "QQ517"}}) {
        ASSERT_EQ(Attach(c.code), 0);
        LayoutTestDialog dialog;
        MainWindowState state;
        DialogTester::RunModal(dialog, [&](DialogTester& t) {
            CMainLayout(dialog, state.Context(dialog)).ShowOptionUnitErrorMarker(TRUE);
            EXPECT_EQ(t.Text(IDC_EDIT_ERR_QQ517), c.designation) << c.code;
            EXPECT_TRUE(t.Visible(IDC_EDIT_ERR_QQ517));
            dialog.EndDialog(IDCANCEL);
        });
    }
}

}  // namespace

}  // namespace main_layout_screenshot_test
