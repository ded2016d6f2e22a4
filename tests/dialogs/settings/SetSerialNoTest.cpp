// The USB ID dialog against emulated scanners: what it shows for a set and
// an unset identifier with and without the opener's prefix, the identifier
// it writes read back by a scanner started again on the same state file,
// identifiers refused before anything is sent, and a refused write.
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "SettingsDialogFixture.h"
#include "device/commands/DeviceSession.h"
#include "dialogs/settings/CUDlgSetSeialNO.h"
#include "dialogs/settings/SettingsResource.h"
#include "dialogs/settings/UsbIdText.h"
#include "resources/StringIds.h"

namespace set_serial_no_test {
namespace {

constexpr BYTE kVendorRead = 0xE0;
constexpr BYTE kVendorWrite = 0xE1;
constexpr BYTE kReadUsbId = 0x92;
constexpr BYTE kWriteUsbId = 0x93;
constexpr BYTE kOperationMode = 0x45;
constexpr BYTE kReserveUnit = 0x16;
constexpr BYTE kReleaseUnit = 0x17;
constexpr int kEdit = static_cast<int>(IDC_EDIT_SERIALNO);
constexpr int kSet = static_cast<int>(IDC_SERIALNO_BUTTON_GO);
const emu::SenseData kHardwareFault{.key = 0x04, .asc = 0x44};
// 2026-01-02 03:04:05 UTC.
constexpr std::time_t kWhen = 1767323045;

using settings_dlg::Bytes;
using settings_dlg::Count;
using settings_dlg::Writes;

Bytes UsbIdBytes(const std::string& text) {
    Bytes bytes(text.begin(), text.end());
    bytes.resize(kUsbIdLength, ' ');
    return bytes;
}

class SetSerialNo : public SettingsDialog {
protected:
    void SetUp() override {
        SettingsDialog::SetUp();
        const char* tz = std::getenv("TZ");
        m_savedTz = tz ? std::optional<std::string>(tz) : std::nullopt;
        setenv("TZ", "UTC0", 1);
        m_statePath = (Dir().path() / "usbid.state").string();
    }
    void TearDown() override {
        m_device.reset();
        scanner.reset();
        m_info.reset();
        if (m_savedTz) setenv("TZ", m_savedTz->c_str(), 1);
        else unsetenv("TZ");
        EXPECT_EQ(ScannerReserved, 0);
        SettingsDialog::TearDown();
    }
    // A scanner of model 62 on the test's state file: a new one holding
    // `stored` (none: as it comes), or, with `again`, the same scanner
    // started once more.
    void Start(const std::optional<Bytes>& stored, bool again = false) {
        m_device.reset();
        scanner.reset();
        RemoveScanners();
        if (!again) std::filesystem::remove(m_statePath);
        emu::ModelProfile profile = *emu::ModelProfile::FindByModelCode(62);
        if (stored) profile.presetBlocks.push_back({"usbid", *stored});
        scanner = emu::MakeProfileEmulator(profile, m_statePath);
        m_device = std::make_unique<sti::ScopedEmulatedDevice>(scanner);
        m_info = std::make_unique<CScannerInfo>();
        m_info->Open(1, 0, 1, 0, 0, 1);
        ASSERT_EQ(m_info->valid, 1);
        WireLog::Get().Clear();
    }
    INT_PTR Run(const char* prefix, const DialogTester::Script& script) {
        CUDlgSetSeialNO dlg;
        dlg.SetParam(m_info.get(), prefix);
        dlg.m_clock = [] { return kWhen; };
        return DialogTester::RunModal(dlg, [&](DialogTester& t) {
            t.Pump();
            script(t);
        });
    }
    // What the scanner holds, read as a program started again would.
    std::string HeldAfterRestart() {
        Start(std::nullopt, true);
        char usbId[kUsbIdLength + 1] = {};
        EXPECT_TRUE(m_info->ReadUsbId(usbId, FALSE));
        return usbId;
    }
    void ExpectReleased() {
        EXPECT_EQ(Count(kReserveUnit), Count(kReleaseUnit));
        EXPECT_FALSE(scanner->ReservedBy().has_value());
    }

    std::unique_ptr<CScannerInfo> m_info;

private:
    std::string m_statePath;
    std::unique_ptr<sti::ScopedEmulatedDevice> m_device;
    std::optional<std::string> m_savedTz;
};

TEST_F(SetSerialNo, ShowsASetIdentifierAndOffersSetOnlyWhenUnsetOrAPrefixIsGiven) {
    struct Case {
        const char* name;
        Bytes stored;
        const char* prefix;
        std::string shown;
        bool setEnabled;
    };
    const std::vector<Case> cases = {
        {"sixteen 0 with a prefix", UsbIdBytes(kUnsetUsbId), "K", "", true},
        {"sixteen 0 without one", UsbIdBytes(kUnsetUsbId), nullptr, "", true},
        {"first byte 0", Bytes(kUsbIdLength, 0), nullptr, "", true},
        {"set, no prefix", UsbIdBytes("SERIAL0000000001"), nullptr, "SERIAL0000000001", false},
        {"set, empty prefix", UsbIdBytes("SERIAL0000000001"), "", "SERIAL0000000001", false},
        {"set, prefix", UsbIdBytes("SERIAL0000000001"), "K", "SERIAL0000000001", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(Start(c.stored));
        Run(c.prefix, [&](DialogTester& t) {
            EXPECT_EQ(t.Title(), "USB ID");
            EXPECT_EQ(t.Text(kEdit), c.shown);
            EXPECT_EQ(t.Enabled(kSet), c.setEnabled);
            if (c.setEnabled && c.shown.empty() && c.prefix) {
                EXPECT_TRUE(t.SaveScreenshot(settings_dlg::Shot("usb_id", "unset")));
            }
            if (!c.setEnabled) {
                EXPECT_TRUE(t.SaveScreenshot(settings_dlg::Shot("usb_id", "set")));
            }
            EXPECT_TRUE(t.Click(IDCANCEL));
        });
        EXPECT_EQ(Count(kVendorRead, kReadUsbId), 1);
        EXPECT_EQ(Count(kVendorWrite, kWriteUsbId), 0);
    }
}

TEST_F(SetSerialNo, SetWritesThePrefixAndTheLocalTimeWhichTheScannerKeeps) {
    struct Case {
        const char* prefix;
        std::string written;
    };
    const std::vector<Case> cases = {
        {nullptr, "Z20260102030405"},
        {"", "Z20260102030405"},
        {"K", "K20260102030405"},
        {"0", "020260102030405"},
        {"AB", "AB20260102030405"},  // the full field
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.written);
        ASSERT_NO_FATAL_FAILURE(Start(UsbIdBytes(kUnsetUsbId)));
        const Bytes field = UsbIdBytes(c.written);
        Run(c.prefix, [&](DialogTester& t) {
            EXPECT_TRUE(t.Click(kSet));
            EXPECT_EQ(t.Text(kEdit), std::string(field.begin(), field.end()));
            // One identifier per run of the dialog.
            EXPECT_FALSE(t.Enabled(kSet));
            EXPECT_EQ(t.FocusId(), IDCANCEL);
            EXPECT_TRUE(t.Click(IDCANCEL));
        });
        EXPECT_EQ(Writes(kWriteUsbId), std::vector<Bytes>{UsbIdBytes(c.written)});
        // The maintenance mode (operation mode 5, start 0) before the read
        // and again before the write.
        EXPECT_EQ(Writes(kOperationMode), (std::vector<Bytes>{{0x05, 0x00}, {0x05, 0x00}}));
        EXPECT_EQ(Count(kReserveUnit), 1);
        ExpectReleased();
        EXPECT_EQ(Trimmed(HeldAfterRestart().c_str()), c.written);
    }
}

// A read that failed when the dialog opened is not "not set": Set reads the
// identifier again and writes only over an unset one; a set one is shown and
// kept, and a second failed read writes nothing.
TEST_F(SetSerialNo, SetAfterAFailedReadWritesOnlyOverAnIdentifierReadAsUnset) {
    struct Case {
        const char* name;
        Bytes stored;
        const char* prefix;
        int failedReads;              // of the identifier, from the opening on
        std::vector<Bytes> written;   // the identifier writes
        std::string shown;            // the edit after Set
        UINT message;                 // the dialog's own box at Set (0: none)
        int reads;                    // identifier reads, opening included
    };
    const std::vector<Case> cases = {
        {"unset", UsbIdBytes(kUnsetUsbId), "K", 1, {UsbIdBytes("K20260102030405")},
         std::string("K20260102030405") + ' ', 0, 3},
        {"set", UsbIdBytes("SERIAL0000000001"), "K", 1, {}, "SERIAL0000000001", IDS_USBID_HELD, 2},
        {"set, no prefix", UsbIdBytes("SERIAL0000000001"), nullptr, 1, {}, "SERIAL0000000001", IDS_USBID_HELD, 2},
        {"not read again", UsbIdBytes("SERIAL0000000001"), "K", 2, {}, "", IDS_USBID_NOT_READ, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(Start(c.stored));
        messages->AllowAny(IDOK);
        scanner->Faults().CheckConditionOnPage(kVendorRead, kReadUsbId, kHardwareFault, c.failedReads);
        std::size_t beforeSet = 0;
        Run(c.prefix, [&](DialogTester& t) {
            EXPECT_EQ(t.Text(kEdit), "");
            EXPECT_TRUE(t.Enabled(kSet));
            beforeSet = messages->shown().size();
            EXPECT_TRUE(t.Click(kSet));
            EXPECT_EQ(t.Text(kEdit), c.shown);
            EXPECT_EQ(t.Enabled(kSet), c.message != 0 && c.prefix != nullptr);
            EXPECT_TRUE(t.Click(IDCANCEL));
        });
        EXPECT_EQ(Writes(kWriteUsbId), c.written);
        EXPECT_EQ(Count(kVendorRead, kReadUsbId), c.reads);
        const auto& shown = messages->shown();
        ASSERT_GE(shown.size(), beforeSet);
        if (c.message != 0) {
            ASSERT_GT(shown.size(), beforeSet);
            EXPECT_EQ(shown.back().text, AppIni().LoadStringEX(c.message));
        } else {
            EXPECT_EQ(shown.size(), beforeSet);
        }
        ExpectReleased();
        const Bytes held = c.written.empty() ? c.stored : c.written.back();
        EXPECT_EQ(HeldAfterRestart(), std::string(held.begin(), held.end()));
    }
}

TEST_F(SetSerialNo, AnIdentifierThatCannotBeWrittenIsRefusedBeforeAnythingIsSent) {
    // Too long for the field, a blank (taken for padding), a byte outside
    // ASCII, a control character.
    for (const char* prefix : {"ABC", " ", "\xC3\xA9", "\t"}) {
        SCOPED_TRACE(prefix);
        ASSERT_NO_FATAL_FAILURE(Start(UsbIdBytes(kUnsetUsbId)));
        messages->Expect(AppIni().LoadStringEX(IDS_USBID_NOT_WRITABLE));
        Run(prefix, [&](DialogTester& t) {
            EXPECT_TRUE(t.Click(kSet));
            EXPECT_EQ(t.Text(kEdit), "");
            EXPECT_TRUE(t.Enabled(kSet));
            EXPECT_TRUE(t.Click(IDCANCEL));
        });
        EXPECT_EQ(Count(kVendorWrite, kWriteUsbId), 0);
        EXPECT_EQ(Count(kReserveUnit), 0);
        EXPECT_EQ(HeldAfterRestart(), kUnsetUsbId);
    }
    // The checks themselves, for the texts no prefix can make.
    EXPECT_FALSE(IsWritableUsbId(""));
    EXPECT_FALSE(IsWritableUsbId(kUnsetUsbId));
    EXPECT_TRUE(IsWritableUsbId("000000000000000"));
    EXPECT_FALSE(IsWritableUsbId(std::string("AB\0CD", 5)));
}

TEST_F(SetSerialNo, ARefusedWriteIsReportedAndTheDialogStaysAsItWas) {
    ASSERT_NO_FATAL_FAILURE(Start(UsbIdBytes("SERIAL0000000001")));
    messages->AllowAny(IDOK);
    Run("K", [&](DialogTester& t) {
        scanner->Faults().CheckConditionOnPage(kVendorWrite, kWriteUsbId, kHardwareFault, 1);
        EXPECT_TRUE(t.Click(kSet));
        EXPECT_EQ(t.Text(kEdit), "SERIAL0000000001");
        EXPECT_TRUE(t.Enabled(kSet));
        EXPECT_TRUE(t.Click(IDCANCEL));
    });
    EXPECT_FALSE(messages->shown().empty()) << "the failure was reported";
    ExpectReleased();
    EXPECT_EQ(HeldAfterRestart(), "SERIAL0000000001");
}

TEST_F(SetSerialNo, ASetAttemptEndsWhenTheScannerCannotBeReserved) {
    ASSERT_NO_FATAL_FAILURE(Start(UsbIdBytes(kUnsetUsbId)));
    messages->AllowAny(IDCANCEL);
    Run(nullptr, [&](DialogTester& t) {
        scanner->Faults().CheckConditionOn(kReserveUnit, {.key = 2, .asc = 0x04, .ascq = 0x00});
        EXPECT_TRUE(t.Click(kSet));
        EXPECT_TRUE(t.Enabled(kSet));
        scanner->Faults().Clear();
        EXPECT_TRUE(t.Click(IDCANCEL));
    });
    EXPECT_EQ(Count(kVendorWrite, kWriteUsbId), 0);
    EXPECT_EQ(HeldAfterRestart(), kUnsetUsbId);
}

TEST_F(SetSerialNo, EnterLeavesTheDialogOpen) {
    ASSERT_NO_FATAL_FAILURE(Start(UsbIdBytes(kUnsetUsbId)));
    Run(nullptr, [&](DialogTester& t) {
        EXPECT_TRUE(t.Focus(kEdit));
        t.PressEnter();
        EXPECT_TRUE(t.IsOpen());
        EXPECT_TRUE(t.Click(IDCANCEL));
        EXPECT_FALSE(t.IsOpen());
    });
}


// The scanner gone when the dialog opens, or when Set is pressed: one box
// says so, nothing is sent after it, Set is greyed out once the scanner was
// found gone at the opening, and Close closes.
TEST_F(SetSerialNo, AScannerGoneIsSaidOnce) {
    for (const bool atOpening : {true, false}) {
        SCOPED_TRACE(atOpening ? "at the opening" : "at Set");
        ASSERT_NO_FATAL_FAILURE(Start(UsbIdBytes(kUnsetUsbId)));
        std::size_t wireAtBox = 0;
        const std::size_t boxesAt = messages->shown().size();
        messages->Expect("", IDOK, [&] { wireAtBox = WireLog::Get().Commands().size(); });
        messages->AllowAny(IDOK);
        if (atOpening) scanner->Faults().SetOffline(true);
        Run(nullptr, [&](DialogTester& t) {
            if (atOpening) {
                EXPECT_FALSE(t.Enabled(kSet));
            } else {
                scanner->Faults().SetOffline(true);
                EXPECT_TRUE(t.Click(kSet));
            }
            EXPECT_TRUE(t.Enabled(IDCANCEL));
            EXPECT_TRUE(t.Click(IDCANCEL));
            EXPECT_FALSE(t.IsOpen());
        });
        EXPECT_EQ(messages->shown().size() - boxesAt, 1u) << messages->shown().back().text;
        EXPECT_EQ(WireLog::Get().Commands().size(), wireAtBox) << "a command after the box";
        EXPECT_EQ(ScannerReserved, 0);
        scanner->Faults().Clear();
        if (const auto holder = scanner->ReservedBy()) scanner->Disconnect(*holder);
    }
}

}  // namespace

}  // namespace set_serial_no_test
