// Every settings dialog of every emulated model against a new scanner: each
// dialog the model's buttons offer (the main window's and the Adjust
// sub-menu's) opens as its button opens it and takes what the scanner holds
// as it left the factory; OK without a change shows no message and leaves
// every setting the scanner holds as it was.
#include <cstddef>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "SettingsWindowFixture.h"
#include "dialogs/settings/CUDlgRollerMaintenance.h"
#include "dialogs/settings/SettingsResource.h"

namespace settings_new_scanner_test {
namespace {

using namespace settings_window;

// The settings pages the dialogs show and write, read at the scanner
// itself: the read page and the most bytes any model answers of it.
struct Page {
    BYTE code;
    BYTE length;
};
const Page kPages[] = {
    {0x9E, 4},   // sleep and power-off timers
    {0x8A, 2},   // detected paper size
    {0xA1, 2},   // buzzer
    {0xA2, 2},   // compatible mode
    {0xA7, 8},   // feed speed and platen cleaning information
    {0x30, 24},  // adjustment values: the double-feed levels and frequency
    {0xAA, 4},   // special settings, or the double-feed length
    {0x9C, 24},  // roller counters, cautions and notification switches
    {0x94, 2},   // hopper position
    {0x95, 2},   // operating sound
    {0x9D, 2},   // feed assist
    {0xB3, 2},   // panel contrast and brightness
};

// A settings button and what ends its dialog without a change.
struct SettingsButton {
    UINT id;
    bool inAdjustMenu;  // offered in the Adjust sub-menu, not in the main window
    int close;          // OK, or Close where the dialog has no OK
    const char* name;
};
const SettingsButton kButtons[] = {
    {IDC_BUTTON_SETSLEEP, false, IDOK, "sleep"},
    {IDC_BUTTON_SET_DETECT_PAPAER_SIZE, false, IDOK, "paper_buzzer"},
    {IDC_BUTTON_CPMPATIBLE_MODE, false, IDOK, "compatible"},
    {IDC_BUTTON_CLEANING_MODE, false, IDCANCEL, "cleaning"},
    {IDC_BUTTON_WARNCNT, false, IDOK, "caution"},
    {IDC_BUTTON_FEED_SPEED, true, IDOK, "feed_speed"},
    {IDC_BUTTON_DOUBLEFEED_CENSER, true, IDOK, "double_feed"},
};

// The maintenance dialog's buttons that open the caution dialog.
const UINT kChangeButtons[] = {ID_BUTTON_CLEANCYCLE_CHANGE, ID_BUTTON_RCYCLE_CHANGE, ID_BUTTON_RCYCLE_CHANGE2};

bool Offered(DialogTester& window, UINT id) {
    return window.Exists(Id(id)) && window.Visible(Id(id)) && window.Enabled(Id(id));
}

std::string FileName(const std::string& text) {
    std::string name = Trimmed(text);
    for (char& c : name)
        if (c == ' ') c = '_';
    return name;
}

class SettingsNewScanner : public SettingsWindow {
protected:
    // The pages as the scanner answers them: status and bytes.
    using Held = std::map<BYTE, std::pair<bool, Bytes>>;
    Held HeldPages() {
        Held held;
        const emu::ScannerEmulator::Initiator initiator = scanner->Connect();
        for (const Page& page : kPages) {
            Bytes data(page.length);
            const BYTE read[10] = {kVendorRead, 0, page.code, 0, 0, 0, 0, 0, page.length, 0};
            const auto outcome = scanner->Execute(initiator, read, emu::DataDirection::In, data);
            data.resize(outcome.transferred);
            held[page.code] = {outcome.status == emu::kStatusGood, data};
        }
        scanner->Disconnect(initiator);
        return held;
    }

    // Clicks `button` on `window`, ends what it opens without a change (the
    // maintenance dialog's cautions through their own dialog first) and
    // checks that it was accepted and changed nothing.
    void OkUnchanged(DialogTester& window, const SettingsButton& button, const std::string& model) {
        SCOPED_TRACE(button.name);
        const Held before = HeldPages();
        const std::size_t boxes = messages->shown().size();
        const auto closeUnchanged = [](DialogTester& d, int close, const char* what) {
            EXPECT_TRUE(d.Click(close));
            if (!d.IsOpen()) return;
            ADD_FAILURE() << what << " refused what a new scanner holds";
            EXPECT_TRUE(d.Click(IDCANCEL));
        };
        bool opened = false;
        DialogTester::OnNextModal([&](DialogTester& d) {
            opened = true;
            d.Pump();
            EXPECT_TRUE(d.SaveScreenshot(Shot("new_" + model + "_" + button.name)));
            if (dynamic_cast<CUDlgRollerMaintenance*>(&d.Window()) != nullptr) {
                for (UINT change : kChangeButtons) {
                    if (!Offered(d, change)) continue;
                    DialogTester::OnNextModal([&](DialogTester& w) { closeUnchanged(w, IDOK, "Caution Setting"); });
                    EXPECT_TRUE(d.Click(Id(change)));
                }
            }
            closeUnchanged(d, button.close, button.name);
        });
        EXPECT_TRUE(window.Click(Id(button.id)));
        EXPECT_TRUE(opened);
        EXPECT_EQ(DialogTester::PendingScripts(), 0);
        for (std::size_t i = boxes; i < messages->shown().size(); ++i)
            ADD_FAILURE() << "message: " << messages->shown()[i].text;
        const Held after = HeldPages();
        for (const Page& page : kPages) {
            EXPECT_EQ(after.at(page.code), before.at(page.code))
                << "page 0x" << std::hex << int{page.code} << " changed";
        }
    }
};

TEST_F(SettingsNewScanner, EverySettingsDialogTakesWhatANewScannerHolds) {
    std::map<std::string, int> opens;  // by button, over all models
    for (const emu::ModelProfile& profile : emu::ModelProfile::All()) {
        SCOPED_TRACE(profile.product);
        const std::string model = std::to_string(profile.modelCode) + "_" + FileName(profile.product);
        // An OEM partner's product is found under every brand's lists.
        const bool partner = !DriverOf(profile).vendorDescription.empty();
        Forget();
        PowerOn(profile);
        // A box is a refusal: counted, answered and failed below.
        messages->AllowAny(IDOK);
        int opened = 0;
        Run(
            [&](CHarrowfeldDlg& dlg, DialogTester& t) {
                ASSERT_EQ(dlg.m_scanner.valid, 1);
                t.Pump();
                for (const SettingsButton& button : kButtons) {
                    if (button.inAdjustMenu || !Offered(t, button.id)) continue;
                    OkUnchanged(t, button, model);
                    ++opened;
                    ++opens[button.name];
                }
                if (Offered(t, IDC_BUTTON_ADJUSTGROUP)) {
                    DialogTester::OnNextModal([&](DialogTester& menu) {
                        for (const SettingsButton& button : kButtons) {
                            if (!button.inAdjustMenu || !Offered(menu, button.id)) continue;
                            OkUnchanged(menu, button, model);
                            ++opened;
                            ++opens[button.name];
                        }
                        EXPECT_TRUE(menu.Click(IDCANCEL));
                    });
                    EXPECT_TRUE(t.Click(Id(IDC_BUTTON_ADJUSTGROUP)));
                }
                EXPECT_FALSE(dlg.m_bReserved);
                Close(t);
            },
            [&](CHarrowfeldDlg& dlg) {
                if (partner) dlg.m_settings.OEM = 1;
            });
        EXPECT_GT(opened, 0);
        EXPECT_FALSE(scanner->ReservedBy().has_value());
    }
    // A button no model offers is a row that tests nothing.
    for (const SettingsButton& button : kButtons)
        EXPECT_GT(opens[button.name], 0) << button.name << ": no model offers it";
}

}  // namespace

}  // namespace settings_new_scanner_test
