// The Adjust and Test sub-menus as a technician opens them from the main
// window connected to an emulated scanner of each family: which buttons
// they show, which of those are usable, and what each button reads; that
// opening one asks the scanner nothing; and that losing the scanner closes
// an open sub-menu. A picture of each sub-menu is kept for people.
#include <map>
#include <set>
#include <string>
#include <vector>

#include "MainWindowFixture.h"
#include "platform/ui/Gdi.h"

namespace sub_menu_test {
namespace {

using IdSet = std::set<UINT>;
using Captions = std::map<UINT, std::string>;

// The sub-menus' own captions, which a button keeps unless the main window's
// snapshot gives it another.
const Captions kAdjustCaptions = {
    {1057, "S&hading"},
    {1058, "Simple Shadin&g"},
    {1060, "Shading &data..."},
    {1027, "&All position"},
    {1006, "Indi&vidual position..."},
    {1050, "Double feed(&8)..."},
    {1071, "&Bent paper sensor..."},
    {1024, "Initiali&ze for shipping..."},
    {1056, "&Feed speed..."},
    {1059, "&Counter setting..."},
    {1063, "&Individual setting..."},
    {1041, "Init. EEPROM..."},
    {1076, "Firmware Download..."},
    {1082, "&Sensor sensitive level..."},
    {1084, "Platen position(&0)..."},
};
const Captions kTestCaptions = {
    {1030, "LED(&T)..."},
    {1025, "&Key/Sensor..."},
    {1009, "Se&nsor sensitive level..."},
    {1038, "&Feed motor..."},
    {1037, "Conveyor &motor..."},
    {1064, "DFP &pressure drive..."},
    {1043, "Hopper drive(&3)..."},
    {1029, "Fee&d..."},
    {1072, "S&lip detect sensor..."},
    {1026, "Sleep m&ode..."},
    {1035, "CIS L&ED level..."},
    {1048, "CIS level(&4)..."},
    {1036, "CIS black level(&5)..."},
    {1055, "CIS focus(&9)..."},
    {1065, "Image sensor output(&G)..."},
    {1044, "Double feed(&6)..."},
    {1039, "Memor&y..."},
    {1054, "DMA(&7)..."},
    {1288, "Shading &check..."},
    {1289, "&Roller pressure sensor level..."},
    {1003, "Flat&bed..."},
    {1087, "Deskew assist motor(&[)..."},
    {1088, "Exit motor(&])..."},
    {1089, "Platen motor(&=)..."},
    {1090, "Wireless(RX) (&2)..."},
};

// What the Adjust entries of a family give their buttons.
const Captions kShadingUsb = {{1057, "S&hading"}, {1024, "USB ID(&Z)..."}};

// The families' Test entries (shown and enabled with the settings at their
// defaults) and the captions the family gives them; a shown button the case
// names no caption for reads the sub-menu's own.
const IdSet kTest1 = {1030, 1025, 1009, 1038, 1037, 1029, 1026, 1035, 1036, 1039};
const Captions kTest1Captions = {{1035, "CIS LED Level..."}, {1036, "CIS Black Level..."}};
const IdSet kTest12 = {1030, 1025, 1009, 1038, 1037, 1043, 1029, 1026, 1048, 1055, 1044, 1039};
const Captions kTest12Captions = {
    {1043, "Hopper drive(&3)..."}, {1048, "CIS Level(&4)..."}, {1055, "CIS Focus(&9)..."}};
const IdSet kTest57 = {1030, 1025, 1009, 1038, 1037, 1064, 1043, 1029, 1072, 1026,
                       1035, 1036, 1055, 1065, 1044, 1039, 1289, 1087, 1088, 1089};
const Captions kTest57Captions = {
    {1009, "Stacker motor (&N)..."},    {1043, "Hopper drive(&3)..."}, {1072, "&LCD test..."},
    {1035, "CIS L&ED..."},              {1036, "DFP motor (&5)..."},   {1055, "Separation motor (&9)..."},
    {1065, "Focus(&G)..."},             {1089, "Background plate motor(&=)..."},
};
const IdSet kTest62 = {1030, 1025, 1037, 1043, 1029, 1072, 1026, 1035, 1055, 1044, 1039, 1089};
const Captions kTest62Captions = {
    {1043, "Gate Drive(&3)..."}, {1072, "7-segment &LED Test..."}, {1035, "CIS L&ED..."}, {1055, "Focus(&9)..."}};
const IdSet kTest74 = {1030, 1025, 1037, 1029, 1026, 1035, 1055, 1044, 1039, 1054, 1288, 1289};
const Captions kTest74Captions = {{1035, "CIS L&ED..."},
                                  {1055, "Focus(&9)..."},
                                  {1054, "Wireless (Tx) (&7)..."},
                                  {1288, "Wireless (RSSI) (&C)..."},
                                  {1289, "Int.Clock(&R)..."}};
const IdSet kTest77 = {1030, 1025, 1037, 1043, 1029, 1072, 1026, 1035, 1055, 1044, 1039, 1054, 1288, 1289, 1089};
const Captions kTest77Captions = {{1043, "Gate Drive(&3)..."},      {1072, "&LCD test..."},
                                  {1035, "CIS L&ED..."},            {1055, "Focus(&9)..."},
                                  {1054, "Wireless (Tx) (&7)..."},  {1288, "Wireless (RSSI) (&C)..."},
                                  {1289, "Int.Clock(&R)..."}};

const IdSet kAdjust17 = {1057, 1060, 1027, 1006, 1050, 1071, 1024, 1056};
const IdSet kAdjust39 = {1057, 1060, 1027, 1006, 1050, 1024};
const IdSet kAdjust45 = {1057, 1060, 1027, 1006, 1050, 1071, 1024, 1056, 1082};
const IdSet kAdjust46 = {1057, 1060, 1027, 1006, 1050, 1024, 1056, 1082};
const IdSet kAdjust47 = {1057, 1060, 1027, 1006, 1050, 1024, 1082};

IdSet With(IdSet ids, const IdSet& more) {
    ids.insert(more.begin(), more.end());
    return ids;
}
Captions With(Captions captions, const Captions& more) {
    for (const auto& [id, text] : more) captions[id] = text;
    return captions;
}

struct MenuCase {
    std::string name;       // names the pictures too
    int code;
    std::string dorvik;     // [Debug] keys of Dorvik.ini
    bool engineering;       // "WQJ"
    DWORD optionUnit;       // the option unit the driver reports behind the scanner (0: none)
    bool adjustMenu;        // the Adjust button is there to open its sub-menu
    IdSet adjust;           // Adjust buttons shown
    Captions adjustCaptions;
    IdSet test;             // Test buttons shown
    IdSet testGreyed;       // of those, the ones shown but disabled
    Captions testCaptions;
};

// One model of every family of the two tables, with the settings at their
// defaults, and then the settings that change what the sub-menus offer.
const std::vector<MenuCase> kCases = {
    {"1", 1, "", false, 0, true, {1057, 1027, 1006}, {{1057, "S&hading"}}, kTest1, {}, kTest1Captions},
    {"5", 5, "", false, 0, true, {1057, 1027, 1006, 1050, 1024}, kShadingUsb,
     With(kTest1, {1044}), {}, kTest1Captions},
    {"12", 12, "", false, 0, true, {1057, 1027, 1006, 1050, 1024, 1056}, kShadingUsb, kTest12, {}, kTest12Captions},
    {"13", 13, "", false, 0, true, {1057, 1060, 1027, 1006, 1050, 1024, 1056}, kShadingUsb, With(kTest12, {1065}),
     {}, With(kTest12Captions, {{1065, "Image Sensor Output(&G)..."}})},
    {"17", 17, "", false, 0, true, kAdjust17, kShadingUsb,
     {1030, 1025, 1009, 1038, 1037, 1064, 1043, 1029, 1072, 1026, 1048, 1055, 1065, 1044, 1039, 1289}, {},
     With(kTest12Captions, {{1072, "&Slip Detect Sensor..."}, {1065, "Image Sensor Output(&G)..."}})},
    {"22", 22, "", false, 0, true, kAdjust17, kShadingUsb,
     {1030, 1025, 1009, 1038, 1037, 1064, 1043, 1029, 1026, 1048, 1065, 1044, 1039, 1289}, {},
     {{1043, "Gate Drive(&3)..."},
      {1048, "CCD Level(&4)..."},
      {1065, "Image Sensor Output(&G)..."},
      {1289, "Ionize&r..."}}},
    {"33", 33, "", false, 0, true, {1024, 1056}, {{1024, "USB ID(&Z)..."}}, {1055}, {}, {{1055, "Focus(&9)..."}}},
    {"37", 37, "", false, 0, true, {1057, 1060, 1027, 1006, 1024}, kShadingUsb,
     {1030, 1025, 1037, 1029, 1026, 1048, 1055, 1039}, {}, {{1048, "CCD Level(&4)..."}, {1055, "Focus(&9)..."}}},
    {"42", 42, "", false, 0, true, kAdjust39, kShadingUsb, {1030, 1025, 1037, 1029, 1026, 1048, 1055, 1044, 1039},
     {}, {{1048, "CIS Level(&4)..."}, {1055, "Focus(&9)..."}}},
    // The flatbed option unit itself: the flatbed test alone, disabled since
    // the unit's capability page does not report the flatbed as connected;
    // no Adjust button.
    {"44", 44, "", false, 0, false, {}, {}, {1003}, {1003}, {}},
    {"45", 45, "", false, 0, true, kAdjust45, kShadingUsb,
     {1030, 1025, 1038, 1037, 1064, 1043, 1029, 1072, 1026, 1065, 1044, 1039, 1289, 1087, 1088, 1089}, {},
     {{1043, "Hopper drive(&3)..."}, {1072, "&LCD test..."}, {1065, "Focus(&G)..."}, {1289, "Ionize&r..."}}},
    {"47", 47, "", false, 0, true, kAdjust47, kShadingUsb,
     {1030, 1025, 1037, 1043, 1029, 1072, 1026, 1055, 1044, 1039, 1089}, {},
     {{1043, "Gate Drive(&3)..."}, {1072, "&LCD test..."}, {1055, "Focus(&9)..."}}},
    {"54", 54, "", false, 0, true, kAdjust46, kShadingUsb,
     {1030, 1025, 1038, 1037, 1043, 1029, 1072, 1026, 1035, 1055, 1044, 1039, 1088, 1089}, {},
     {{1043, "Gate Drive(&3)..."}, {1072, "&LCD test..."}, {1035, "CIS L&ED..."}, {1055, "Focus(&9)..."}}},
    {"55", 55, "", false, 0, true, kAdjust46, kShadingUsb,
     {1030, 1025, 1009, 1038, 1037, 1043, 1029, 1072, 1026, 1065, 1044, 1039}, {},
     {{1043, "Hopper drive(&3)..."}, {1072, "7-segment &LED Test..."}, {1065, "Focus(&G)..."}}},
    {"57", 57, "", false, 0, true, kAdjust45, kShadingUsb, kTest57, {}, kTest57Captions},
    {"62", 62, "", false, 0, true, kAdjust47, {{1057, "ADF S&hading"}, {1024, "USB ID(&Z)..."}}, kTest62, {},
     kTest62Captions},
    {"67", 67, "", false, 0, true, kAdjust47, kShadingUsb, With(kTest62, {1289}), {},
     {{1043, "Gate Drive(&3)..."},
      {1072, "&LCD test..."},
      {1035, "CIS L&ED..."},
      {1055, "Focus(&9)..."},
      {1289, "Int.Clock(&R)..."}}},
    {"71", 71, "", false, 0, true, kAdjust39, kShadingUsb, {1030, 1025, 1037, 1029, 1026, 1035, 1055, 1044, 1039},
     {}, {{1035, "CIS L&ED..."}, {1055, "Focus(&9)..."}}},
    {"74", 74, "", false, 0, true, kAdjust39, kShadingUsb, kTest74, {}, kTest74Captions},
    {"77", 77, "", false, 0, true, kAdjust47, kShadingUsb, kTest77, {}, kTest77Captions},
    // 84 reports the platen adjustment.
    {"84", 84, "", false, 0, true, With(kAdjust45, {1084}), kShadingUsb,
     {1030, 1025, 1038, 1037, 1064, 1043, 1029, 1072, 1026, 1035, 1065, 1044, 1039, 1289, 1088, 1089}, {},
     {{1043, "Hopper drive(&3)..."},
      {1072, "&LCD test..."},
      {1035, "CIS L&ED..."},
      {1065, "Focus(&G)..."},
      {1289, "Int.Clock(&R)..."}}},
    {"85", 85, "", false, 0, true, kAdjust46, kShadingUsb,
     {1030, 1025, 1038, 1037, 1064, 1043, 1029, 1026, 1035, 1065, 1044, 1039, 1088, 1089}, {},
     {{1043, "Hopper drive(&3)..."}, {1035, "CIS L&ED..."}, {1065, "Focus(&G)..."}}},

    // The EEPROM initialisation is the flash's on 57-85.
    {"57_initeeprom", 57, "InitEEPROM=1\n", false, 0, true, With(kAdjust45, {1041}),
     With(kShadingUsb, {{1041, "Init. FLASH(&0)..."}}), kTest57, {}, kTest57Captions},
    {"12_initeeprom", 12, "InitEEPROM=1\n", false, 0, true, {1057, 1027, 1006, 1050, 1024, 1056, 1041},
     With(kShadingUsb, {{1041, "Init. EEPROM..."}}), kTest12, {}, kTest12Captions},
    // The engineering keyword: the flash initialisation, the shipping
    // initialisation under its own name, and the wireless receiver test.
    {"74_wqj", 74, "", true, 0, true, With(kAdjust39, {1041}),
     {{1057, "S&hading"}, {1024, "Initiali&ze for shipping..."}, {1041, "Init. FLASH(&0)..."}},
     With(kTest74, {1090}), {}, kTest74Captions},
    {"77_wqj", 77, "", true, 0, true, With(kAdjust47, {1041}),
     {{1057, "S&hading"}, {1024, "Initiali&ze for shipping..."}, {1041, "Init. FLASH(&0)..."}},
     With(kTest77, {1090}), {}, kTest77Captions},
    // Shipment on 62: the flatbed shading and the DMA test under the main
    // window's caption.
    {"62_shipment", 62, "Shipment=1\n", false, 0, true, With(kAdjust47, {1058}),
     {{1057, "ADF S&hading"}, {1058, "Flatbed Shadin&g"}, {1024, "Initiali&ze for shipping..."}},
     With(kTest62, {1054}), {}, With(kTest62Captions, {{1054, "DMA..."}})},
    // An option unit behind the scanner: the flatbed test, usable only when
    // the scanner reports the flatbed connected (42 does, 57 does not).
    {"57_option_unit", 57, "", false, 1, true, kAdjust45, kShadingUsb, With(kTest57, {1003}), {1003},
     kTest57Captions},
    {"42_option_unit", 42, "", false, 1, true, kAdjust39, kShadingUsb,
     {1030, 1025, 1037, 1029, 1026, 1048, 1055, 1044, 1039, 1003}, {},
     {{1048, "CIS Level(&4)..."}, {1055, "Focus(&9)..."}}},
};

// The caption as the button draws it: "&" marks the mnemonic, "&&" is one "&".
std::string Drawn(const std::string& caption) {
    std::string text;
    for (size_t i = 0; i < caption.size(); ++i) {
        if (caption[i] == '&' && i + 1 < caption.size()) ++i;
        text += caption[i];
    }
    return text;
}

std::size_t CommandsOnTheWire() { return WireLog::Get().Commands().size(); }

}  // namespace

class SubMenu : public MainWindow {
protected:
    // Opens the sub-menu of `group` from the main window as its button does
    // and checks every button of it against the case; keeps a picture.
    void ExpectSubMenu(DialogTester& window, UINT group, const Captions& own, const IdSet& shown,
                       const IdSet& greyed, const Captions& captions, const std::string& picture) {
        const std::size_t commands = CommandsOnTheWire();
        bool opened = false;
        DialogTester::OnNextModal([&](DialogTester& menu) {
            opened = true;
            EXPECT_EQ(CommandsOnTheWire(), commands) << "opening the sub-menu asks the scanner nothing";
            for (const auto& [id, ownCaption] : own) {
                SCOPED_TRACE(id);
                const bool visible = shown.contains(id);
                EXPECT_EQ(menu.Visible(static_cast<int>(id)), visible);
                EXPECT_EQ(menu.Enabled(static_cast<int>(id)), visible && !greyed.contains(id));
                const auto given = captions.find(id);
                const std::string caption = given != captions.end() ? given->second : ownCaption;
                EXPECT_EQ(menu.Text(static_cast<int>(id)), caption);
                if (visible) ExpectCaptionFits(menu, id);
            }
            EXPECT_TRUE(menu.Visible(IDCANCEL) && menu.Enabled(IDCANCEL));
            EXPECT_TRUE(menu.SaveScreenshot((TestOutputDir() / picture).string()));
            EXPECT_TRUE(menu.Click(IDCANCEL));
        });
        ASSERT_TRUE(window.Click(static_cast<int>(group)));
        EXPECT_TRUE(opened);
        EXPECT_EQ(DialogTester::PendingScripts(), 0);
        EXPECT_EQ(CommandsOnTheWire(), commands);
    }

    // The caption's drawn width leaves room for the button's frame.
    static void ExpectCaptionFits(DialogTester& menu, UINT id) {
        CWnd* button = menu.Window().GetDlgItem(static_cast<int>(id));
        ASSERT_NE(button, nullptr);
        CClientDC dc(button);
        dc.SelectObject(button->GetFont());
        const int text = dc.GetTextExtent(Drawn(menu.Text(static_cast<int>(id)))).cx;
        EXPECT_LE(text + 8, menu.Rect(static_cast<int>(id)).Width()) << "\"" << menu.Text(static_cast<int>(id))
                                                                      << "\" is clipped";
    }
};

TEST_F(SubMenu, EachFamilyOffersItsAdjustmentsAndTests) {
    for (const MenuCase& c : kCases) {
        SCOPED_TRACE(c.name);
        RemoveScanners();
        WriteDorvik(c.dorvik);
        emu::ModelProfile profile = *emu::ModelProfile::FindByModelCode(c.code);
        profile.optionUnitKind = c.optionUnit;
        AddProfile(profile);
        Run(
            [&](CHarrowfeldDlg& dlg, DialogTester& t) {
                ASSERT_EQ(dlg.m_scanner.valid, 1);
                ASSERT_EQ(dlg.m_scanner.modelCode, c.code);
                t.Pump();  // the second layout pass once the window is shown
                if (c.adjustMenu) {
                    ExpectSubMenu(t, IDC_BUTTON_ADJUSTGROUP, kAdjustCaptions, c.adjust, {}, c.adjustCaptions,
                                  "submenu_adjust_" + c.name + ".png");
                } else {
                    EXPECT_FALSE(t.Visible(IDC_BUTTON_ADJUSTGROUP));
                    EXPECT_FALSE(t.Click(IDC_BUTTON_ADJUSTGROUP));
                }
                ExpectSubMenu(t, IDC_BUTTON_TESTGROUP, kTestCaptions, c.test, c.testGreyed, c.testCaptions,
                              "submenu_test_" + c.name + ".png");
                Close(t);
            },
            [&](CHarrowfeldDlg& dlg) { dlg.m_bFactorySwitch = c.engineering ? 1 : 0; });
    }
}

TEST_F(SubMenu, LosingTheScannerClosesTheOpenSubMenu) {
    struct Group {
        UINT button;
        int CHarrowfeldDlg::*open;
        CDialog* CHarrowfeldDlg::*menu;
    };
    for (const Group& g : {Group{IDC_BUTTON_TESTGROUP, &CHarrowfeldDlg::m_bTestMenuOpen, &CHarrowfeldDlg::m_pTestMenu},
                           Group{IDC_BUTTON_ADJUSTGROUP, &CHarrowfeldDlg::m_bAdjustMenuOpen,
                                 &CHarrowfeldDlg::m_pAdjustMenu}}) {
        SCOPED_TRACE(g.button);
        RemoveScanners();
        auto scanner = AddProfile(62);
        Run([&](CHarrowfeldDlg& dlg, DialogTester& t) {
            ASSERT_EQ(dlg.m_scanner.valid, 1);
            bool closedByThePoll = false;
            DialogTester::OnNextModal([&](DialogTester& menu) {
                ASSERT_EQ(dlg.*g.open, 1);
                // The next tick finds the scanner gone.
                scanner->Faults().VanishAfter(0);
                ASSERT_TRUE(t.FireTimer(kPollTimerId));
                EXPECT_EQ(dlg.m_scanner.valid, 0);
                closedByThePoll = !menu.IsOpen();
                EXPECT_EQ(dlg.*g.open, 0);
                EXPECT_EQ(dlg.*g.menu, nullptr);
            });
            ASSERT_TRUE(t.Click(static_cast<int>(g.button)));
            EXPECT_TRUE(closedByThePoll);
            EXPECT_FALSE(t.Enabled(static_cast<int>(g.button)));
            Close(t);
        });
        // A sub-menu its script left open would be a problem of the layer.
        EXPECT_TRUE(DialogTester::TakeProblems().empty());
    }
}

}  // namespace sub_menu_test
