// The main window's "Caution Setting..." button against emulated scanners:
// the caution dialog alone or the maintenance dialog by model, and each
// write the technician chose.
#include <functional>
#include <string>
#include <vector>

#include "AdjustWindowFixture.h"
#include "app/AppResource.h"
#include "dialogs/settings/CUDlgRollerMaintenance.h"
#include "dialogs/settings/CUDlgWarning.h"
#include "dialogs/settings/SettingsResource.h"
#include "platform/BigEndian.h"
#include "resources/StringIds.h"

namespace {

using Bytes = std::vector<BYTE>;
constexpr BYTE kVendorWrite = 0xE1;
constexpr BYTE kRollerWritePage = 0x9D;

Bytes Be32s(std::initializer_list<DWORD> values) {
    Bytes bytes;
    for (DWORD v : values) {
        BYTE b[4];
        be::Put32(b, v);
        bytes.insert(bytes.end(), b, b + 4);
    }
    return bytes;
}
Bytes Rollers(DWORD clean, DWORD replace) {
    Bytes b = Be32s({clean, replace, 0});
    b.push_back(0);
    b.push_back(0);
    return b;
}
DWORD Get32(const Bytes& b, size_t at) { return b.size() >= at + 4 ? be::Get32(b.data() + at) : 0; }

class SettingsCaution : public AdjustWindow {
protected:
    void Open(int code) {
        emu::ModelProfile profile = *emu::ModelProfile::FindByModelCode(code);
        profile.presetBlocks.push_back({"rollers", Rollers(100000, 200000)});
        profile.presetBlocks.push_back({"counters", Be32s({1000, 0, 5, 6, 0})});
        ASSERT_NO_FATAL_FAILURE(Attach(profile));
    }
    Bytes Stored(const char* block) const { return scanner->StoredBlock(block).value_or(Bytes{}); }
};

TEST_F(SettingsCaution, AScannerWithoutAfterRollerCountersGetsTheCautionDialogAndItsTimings) {
    Open(12);
    Run([&](CHarrowfeldDlg& dlg, DialogTester& t) {
        t.Pump();
        ASSERT_EQ(dlg.m_scanner.valid, 1);
        DialogTester::OnNextModal([](DialogTester& d) {
            ASSERT_NE(dynamic_cast<CUDlgWarning*>(&d.Window()), nullptr);
            EXPECT_EQ(d.Text(IDC_EDIT_CLEANCYCLE), "100000");
            EXPECT_TRUE(d.SaveScreenshot((TestOutputDir() / "settings_caution_m12.png").string()));
            EXPECT_TRUE(d.Type(IDC_EDIT_CLEANCYCLE, "20000"));
            EXPECT_TRUE(d.Click(IDOK));
        });
        WireLog::Get().Clear();
        adjust_window::Click(dlg, IDC_BUTTON_WARNCNT);
        EXPECT_EQ(DialogTester::PendingScripts(), 0);
        EXPECT_EQ(adjust_window::Count(WireLog::Get().Commands(), kVendorWrite, kRollerWritePage), 1);
        EXPECT_NE(t.Text(IDC_WARN_CLEANING).find("20000"), std::string::npos);
        // Cancel writes nothing.
        DialogTester::OnNextModal([](DialogTester& d) {
            EXPECT_TRUE(d.Type(IDC_EDIT_CLEANCYCLE, "30000"));
            EXPECT_TRUE(d.Click(IDCANCEL));
        });
        WireLog::Get().Clear();
        adjust_window::Click(dlg, IDC_BUTTON_WARNCNT);
        EXPECT_EQ(adjust_window::Count(WireLog::Get().Commands(), kVendorWrite, kRollerWritePage), 0);
        Close(t);
    });
    EXPECT_EQ(Get32(Stored("rollers"), 0), 20000u);
}

TEST_F(SettingsCaution, AScannerWithAfterRollerCountersGetsTheMaintenanceDialogAndBothWrites) {
    Open(57);
    Run([&](CHarrowfeldDlg& dlg, DialogTester& t) {
        t.Pump();
        ASSERT_EQ(dlg.m_scanner.valid, 1);
        DialogTester::OnNextModal([](DialogTester& d) {
            d.Pump();
            ASSERT_NE(dynamic_cast<CUDlgRollerMaintenance*>(&d.Window()), nullptr);
            EXPECT_TRUE(d.Checked(IDC_CHECK2));
            EXPECT_TRUE(d.Click(IDC_CHECK2));
            EXPECT_TRUE(d.SaveScreenshot((TestOutputDir() / "settings_caution_m57.png").string()));
            EXPECT_TRUE(d.Click(IDOK));
        });
        WireLog::Get().Clear();
        adjust_window::Click(dlg, IDC_BUTTON_WARNCNT);
        // The dialog's own write, then the window's.
        EXPECT_EQ(adjust_window::Count(WireLog::Get().Commands(), kVendorWrite, kRollerWritePage), 2);
        EXPECT_EQ(dlg.m_counter.replaceWarningOff, 1u);
        EXPECT_FALSE(scanner->ReservedBy().has_value());
        t.Pump();
        EXPECT_TRUE(t.IsOpen());
        Close(t);
    });
    EXPECT_EQ(Stored("rollers").at(13), 1);
}

}  // namespace
