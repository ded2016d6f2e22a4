// The adjustment page as its writers send it back: the main window's
// individual position, manual position and double-feed buttons write the
// page the scanner held with only the fields their dialog edits changed, on
// every layout; and a page holding a value outside its model's limits (or a
// frequency code outside the model's own list) is a bad reply that opens
// nothing and writes nothing.
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "AdjustWindowFixture.h"
#include "app/FunctionButtons.h"
#include "dialogs/adjust/AdjustResource.h"
#include "dialogs/adjust/CUDlgDoubleFeedAdjust2.h"
#include "dialogs/adjust/CUDlgIndvAdjust.h"
#include "dialogs/adjust/CUDlgManSetAdjust.h"

namespace adjust_page_writers_test {
namespace {

constexpr BYTE kVendorRead = 0xE0;
constexpr BYTE kVendorWrite = 0xE1;
constexpr BYTE kAdjustReadPage = 0x30;
constexpr BYTE kAdjustWritePage = 0x31;

using Bytes = std::vector<BYTE>;
using Wire = std::vector<WireCommand>;
using adjust_window::Click;
using adjust_window::Count;

constexpr int Id(UINT id) { return static_cast<int>(id); }

// A distinct byte in every slot, each inside the limits of whatever value
// any layout keeps there: positions and lengths within +-10.0, the widths
// (bytes 5 and 6 of the twelve-byte layouts, 8 and 9 of the others) within
// -3.0 ... 0, the frequency code at 11 one of both lists (230).
const Bytes kHeld = {0x11, 0x12, 0x13, 0x14, 0x15, 0xF5, 0xF4, 0x18, 0xF3, 0xF2, 0x8A, 0x01,
                     0x1C, 0x8D, 0x8E, 0x8F, 0x90, 0x91, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97};

Bytes Prefix(const Bytes& page, std::size_t length) { return Bytes(page.begin(), page.begin() + length); }

Bytes With(Bytes page, std::vector<std::pair<std::size_t, BYTE>> bytes) {
    for (const auto& [at, value] : bytes) page.at(at) = value;
    return page;
}

std::vector<Bytes> Writes(const Wire& wire, BYTE page, bool cdb = false) {
    std::vector<Bytes> writes;
    for (const WireCommand& c : wire)
        if (c.cdb.size() > 2 && c.cdb[0] == kVendorWrite && c.cdb[2] == page) writes.push_back(cdb ? c.cdb : c.dataOut);
    return writes;
}

// The vendor write of the page: E1 to 0x31, the qualifier, the length.
Bytes WriteCdb(BYTE qualifier, BYTE length) {
    return {kVendorWrite, 0x00, kAdjustWritePage, qualifier, 0x00, 0x00, 0x00, 0x00, length, 0x00};
}

class AdjustPageWriters : public MainWindow {
protected:
    void Attach(int model, const Bytes& page, bool nineStepFrequency = false) {
        RemoveScanners();
        emu::ModelProfile profile = *emu::ModelProfile::FindByModelCode(model);
        if (nineStepFrequency) profile.capabilityPage[25] |= 0x01;
        profile.presetBlocks.push_back({"adjust", page});
        scanner = AddProfile(profile, DriverOf(profile));
        ASSERT_TRUE(scanner);
    }
    // Clicks `button`; `dialog` drives the dialog that opens (none expected
    // when null: an unscripted dialog fails the test).
    void ClickButton(UINT button, const DialogTester::Script& dialog) {
        Run([&](CHarrowfeldDlg& dlg, DialogTester& t) {
            ASSERT_EQ(dlg.m_scanner.valid, 1);
            t.Pump();
            qualifier = static_cast<BYTE>(dlg.m_scanner.doubleFeedFrequencyFlag);
            if (dialog) DialogTester::OnNextModal(dialog);
            WireLog::Get().Clear();
            Click(dlg, button);
            EXPECT_EQ(DialogTester::PendingScripts(), 0);
            wire = WireLog::Get().Commands();
            Close(t);
        });
    }
    Bytes Stored() const { return scanner->StoredBlock("adjust").value_or(Bytes{}); }

    std::shared_ptr<emu::ScannerEmulator> scanner;
    Wire wire;
    BYTE qualifier = 0;
};

// ------------------------------------------------------- held bytes

// OK with nothing typed sends back the page as the scanner held it, byte
// for byte, whatever the layout lists; a field the dialog edits changes its
// own byte only. The sixteen-byte layout of 17-21 carries its qualifier.
TEST_F(AdjustPageWriters, EveryWriterSendsThePageAsHeldWithOnlyItsOwnFieldChanged) {
    struct Case {
        const char* name;
        int model;
        UINT button;
        BYTE length;
        bool qualified;  // the layout of 13, 17-21, 28, 29 sends the scanner's flag as qualifier
        const char* edit = nullptr;  // typed into `field`, or nothing
        UINT field = 0;
        std::vector<std::pair<std::size_t, BYTE>> changed = {};
    };
    const Case cases[] = {
        {"individual m1", 1, IDC_BUTTON_INDADJUST, 8, false},
        {"individual m12", 12, IDC_BUTTON_INDADJUST, 12, false},
        {"individual m17", 17, IDC_BUTTON_INDADJUST, 16, true},
        {"individual m22", 22, IDC_BUTTON_INDADJUST, 16, false},
        {"individual m28", 28, IDC_BUTTON_INDADJUST, 16, true},
        {"individual m37", 37, IDC_BUTTON_INDADJUST, 12, false},
        {"individual m47", 47, IDC_BUTTON_INDADJUST, 12, false},
        {"individual m62", 62, IDC_BUTTON_INDADJUST, 24, false},
        {"individual m62 back vertical typed", 62, IDC_BUTTON_INDADJUST, 24, false, "-2.5", IDC_EDIT_BVPOSITION,
         {{3, 0xE7}}},
        {"individual m22 paper end typed", 22, IDC_BUTTON_INDADJUST, 16, false, "9.9", IDC_EDIT_PAPER_END,
         {{12, 0x63}}},
        {"manual m22", 22, IDC_BUTTON_SET_ADJUST, 16, false},
        {"manual m62 length typed", 62, IDC_BUTTON_SET_ADJUST, 24, false, "-0.1", IDC_EDIT_LENGTH, {{4, 0xFF}}},
        {"double feed m12", 12, IDC_BUTTON_DOUBLEFEED_CENSER, 12, false},
        {"double feed m17", 17, IDC_BUTTON_DOUBLEFEED_CENSER, 16, true},
        {"double feed m22", 22, IDC_BUTTON_DOUBLEFEED_CENSER, 16, false},
        {"double feed m28", 28, IDC_BUTTON_DOUBLEFEED_CENSER, 16, true},
        {"double feed m62", 62, IDC_BUTTON_DOUBLEFEED_CENSER, 24, false},
        {"double feed m22 centre typed", 22, IDC_BUTTON_DOUBLEFEED_CENSER, 16, false, "200",
         IDC_EDIT_SENDLEVEL_CENTER, {{10, 200}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(Attach(c.model, kHeld));
        bool opened = false;
        ClickButton(c.button, [&](DialogTester& d) {
            opened = true;
            d.Pump();
            if (c.edit) {
                EXPECT_TRUE(d.Type(Id(c.field), c.edit));
            }
            EXPECT_TRUE(d.Click(IDOK));
            EXPECT_FALSE(d.IsOpen());
        });
        EXPECT_TRUE(opened);
        const Bytes expected = Prefix(With(kHeld, c.changed), c.length);
        EXPECT_EQ(Writes(wire, kAdjustWritePage), std::vector<Bytes>{expected});
        EXPECT_EQ(Writes(wire, kAdjustWritePage, true),
                  std::vector<Bytes>{WriteCdb(c.qualified ? qualifier : BYTE{0}, c.length)});
        EXPECT_EQ(Stored(), With(kHeld, c.changed));
    }
}

// ------------------------------------------------------------ limits

// A value one step outside its model's limits, the rest of the page sound:
// the read refuses the page with the communication error, no dialog opens
// and nothing is written. At the limit the page is taken and OK writes it
// back as held. Bytes a layout does not read are not judged.
TEST_F(AdjustPageWriters, AValueOutsideItsModelsLimitsIsABadReply) {
    struct Case {
        const char* name;
        int model;
        std::size_t byte;
        BYTE value;
        bool taken;
        BYTE length;
        bool nineSteps = false;  // the scanner reports the nine-step detector
    };
    const Case cases[] = {
        // front horizontal: -4.0 ... 7.0 on 37-39, +-10.0 elsewhere
        {"m37 front horizontal 7.0", 37, 0, 0x46, true, 12},
        {"m37 front horizontal 7.1", 37, 0, 0x47, false, 12},
        {"m37 back horizontal -4.0", 37, 2, 0xD8, true, 12},
        {"m37 back horizontal -4.1", 37, 2, 0xD7, false, 12},
        {"m47 front horizontal 10.0", 47, 0, 0x64, true, 12},
        {"m47 front horizontal 10.1", 47, 0, 0x65, false, 12},
        {"m1 back horizontal -10.0", 1, 2, 0x9C, true, 8},
        {"m1 back horizontal -10.1", 1, 2, 0x9B, false, 8},
        // vertical positions and lengths: +-10.0
        {"m1 length 12.7", 1, 4, 0x7F, false, 8},
        {"m22 front vertical 10.0", 22, 1, 0x64, true, 16},
        {"m22 front vertical 10.1", 22, 1, 0x65, false, 16},
        {"m62 flatbed length -10.1", 62, 5, 0x9B, false, 24},
        {"m12 flatbed horizontal 10.1", 12, 6, 0x65, false, 12},
        // widths: -3.0 ... 0
        {"m37 front width -3.0", 37, 5, 0xE2, true, 12},
        {"m37 front width -3.1", 37, 5, 0xE1, false, 12},
        {"m47 back width 0.1", 47, 6, 0x01, false, 12},
        {"m22 front width 0", 22, 8, 0x00, true, 16},
        {"m22 front width 0.1", 22, 8, 0x01, false, 16},
        {"m62 back width -3.1", 62, 9, 0xE1, false, 24},
        // paper end: +-10.0
        {"m22 paper end 10.0", 22, 12, 0x64, true, 16},
        {"m22 paper end 10.1", 22, 12, 0x65, false, 16},
        {"m62 paper end -10.1", 62, 12, 0x9B, false, 24},
        {"m37 paper end 10.1", 37, 7, 0x65, false, 12},
        // the frequency code: one of the list the scanner's nine-step flag
        // selects; model 13's fixed-frequency board may hold one of either
        {"m12 frequency 230", 12, 11, 0x01, true, 12},
        {"m12 frequency 210", 12, 11, 0xFF, true, 12},
        {"m12 nine-step code 240", 12, 11, 0x04, false, 12},
        {"m12 nine-step code 200", 12, 11, 0xFC, false, 12},
        {"m12 frequency code 05", 12, 11, 0x05, false, 12},
        {"m12 frequency code FB", 12, 11, 0xFB, false, 12},
        {"m27 nine-step code 225", 27, 11, 0x02, false, 12},
        {"m28 three steps, nine-step code 240", 28, 11, 0x04, false, 16},
        {"m28 nine steps, frequency 240", 28, 11, 0x04, true, 16, true},
        {"m28 nine steps, frequency 200", 28, 11, 0xFC, true, 16, true},
        {"m28 nine steps, frequency 210", 28, 11, 0xFF, true, 16, true},
        {"m28 nine steps, code 7F", 28, 11, 0x7F, false, 16, true},
        {"m13 fixed board, frequency 230", 13, 11, 0x01, true, 16},
        {"m13 fixed board, nine-step code 240", 13, 11, 0x04, true, 16},
        {"m13 fixed board, code 05", 13, 11, 0x05, false, 16},
        // bytes the layout does not read
        {"m17 byte 11 unread", 17, 11, 0x7F, true, 16},
        {"m22 byte 11 unread", 22, 11, 0x7F, true, 16},
        {"m62 byte 15 unread", 62, 15, 0x7F, true, 24},
        {"m28 paper end unread without the flag", 28, 8, 0x7F, true, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes page = With(kHeld, {{c.byte, c.value}});
        ASSERT_NO_FATAL_FAILURE(Attach(c.model, page, c.nineSteps));
        messages->AllowAny(IDOK);
        const std::size_t boxesBefore = messages->shown().size();
        bool opened = false;
        ClickButton(IDC_BUTTON_INDADJUST, c.taken ? DialogTester::Script([&](DialogTester& d) {
            opened = true;
            d.Pump();
            EXPECT_TRUE(d.Click(IDOK));
        })
                                                  : DialogTester::Script());
        EXPECT_EQ(opened, c.taken);
        EXPECT_EQ(Count(wire, kVendorRead, kAdjustReadPage), 1);
        EXPECT_EQ(Writes(wire, kAdjustWritePage),
                  c.taken ? std::vector<Bytes>{Prefix(page, c.length)} : std::vector<Bytes>{});
        EXPECT_EQ(messages->shown().size() > boxesBefore, !c.taken) << "the bad reply is told";
        EXPECT_EQ(Stored(), page);
    }
}

}  // namespace
}  // namespace adjust_page_writers_test
