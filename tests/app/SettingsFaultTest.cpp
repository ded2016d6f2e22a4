// The main window's settings buttons against scanners whose replies go
// wrong: a value outside its range is a bad reply, so nothing is shown as
// if the scanner held it and nothing is written back over what it holds.
#include <string>
#include <vector>

#include "SettingsWindowFixture.h"
#include "dialogs/settings/SettingsResource.h"

namespace settings_fault_test {
namespace {

using namespace settings_window;

constexpr BYTE kPaperPage = 0x8A;
constexpr BYTE kBuzzerPage = 0xA1;

class SettingsFault : public SettingsWindow {};

// Paper Mode / Buzzer Setting on a reply garbled on the way: the scanner
// holds sound values, the program reads one out of range.
struct GarbledReply {
    int model;
    BYTE page;      // the read that comes back garbled
    Bytes garbled;  // what the program receives in its place
};

TEST_F(SettingsFault, PaperAndBuzzerOutOfRangeOpenNoDialogAndWriteNothing) {
    const GarbledReply cases[] = {
        // The paper-size models: 0 Letter, 1 and 2 A4; the buzzer 0 to 4.
        {33, kPaperPage, {3, 0}},
        {33, kPaperPage, {0xFF, 0}},
        {33, kBuzzerPage, {5, 0}},
        {14, kBuzzerPage, {0x80, 0}},
        // The buzzer-only models, with a volume and without.
        {84, kBuzzerPage, {5, 0}},
        {85, kBuzzerPage, {9, 0}},
        {57, kBuzzerPage, {0xFF, 0}},
        {13, kBuzzerPage, {7, 0}},
        {22, kBuzzerPage, {5, 0}},
    };
    const Bytes heldPaper = {1, 0};
    const Bytes heldBuzzer = {1, 0};
    for (const GarbledReply& c : cases) {
        SCOPED_TRACE("model " + std::to_string(c.model) + " page " + std::to_string(c.page) + " byte " +
                     std::to_string(c.garbled[0]));
        Forget();
        PowerOn(c.model, {{"detectpaper", heldPaper}, {"buzzer", heldBuzzer}});
        messages->Expect("outside the values it can hold", IDOK);
        ClickButton(IDC_BUTTON_SET_DETECT_PAPAER_SIZE, nullptr,
                    [&] { scanner->Faults().ReplaceReplyOnPage(kVendorRead, c.page, c.garbled, 1); });
        EXPECT_TRUE(Writes(wire, kPaperPage).empty());
        EXPECT_TRUE(Writes(wire, kBuzzerPage).empty());
        EXPECT_EQ(Stored("detectpaper"), heldPaper);
        EXPECT_EQ(Stored("buzzer"), heldBuzzer);
    }
}

// The top of each range still opens the dialog and is shown as held.
TEST_F(SettingsFault, PaperAndBuzzerAtTheTopOfTheirRangeAreShown) {
    struct Case {
        int model;
        Bytes paper;
        Bytes buzzer;
        UINT checkedPaper;   // 0: the buzzer-only dialog
        UINT checkedBuzzer;
        UINT checkedVolume;  // 0: no volume group
    };
    const Case cases[] = {
        {33, {2, 0}, {4, 0}, IDC_RADIO_A4, IDC_RADIO_BUZZER_ON, 0},
        {84, {0, 0}, {4, 0}, 0, IDC_RADIO_BUZZER_ON, IDC_RADIO_BUZZER_LARGE},
        {13, {0, 0}, {4, 0}, 0, IDC_RADIO_BUZZER_ON, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("model " + std::to_string(c.model));
        Forget();
        PowerOn(c.model, {{"detectpaper", c.paper}, {"buzzer", c.buzzer}});
        ClickButton(IDC_BUTTON_SET_DETECT_PAPAER_SIZE, [&](DialogTester& t) {
            if (c.checkedPaper != 0) {
                EXPECT_TRUE(t.Checked(Id(c.checkedPaper)));
            }
            EXPECT_TRUE(t.Checked(Id(c.checkedBuzzer)));
            if (c.checkedVolume != 0) {
                EXPECT_TRUE(t.Checked(Id(c.checkedVolume)));
            }
            EXPECT_TRUE(t.Click(IDCANCEL));
        });
        EXPECT_TRUE(Writes(wire, kPaperPage).empty());
        EXPECT_TRUE(Writes(wire, kBuzzerPage).empty());
    }
}

}  // namespace
}  // namespace settings_fault_test
