/*
 * Runs the main window's layout on a test dialog and checks buttons, captions, counters, focus and
 * positions for scanners of many model codes. Besides moving and enabling controls, the layout
 * fills two records, state.test and state.adjust, that say which entries the Test and Adjust menus
 * offer and how they are worded; many tests read those and not the screen. The usual path is
 * Connect, some changed fields, Fill, then checks. Tests that need one step alone call it on the
 * object that Layout returns. Models often follow one another in one dialog, to prove that nothing
 * of the previous one stays behind.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "AppFixture.h"
#include "FamilyLayoutTable.h"
#include "LayoutTestDialog.h"
#include "app/AppResource.h"
#include "app/CInfoPanel.h"
#include "app/CMainLayout.h"
#include "app/MenuButtons.h"
#include "platform/ui/DialogTester.h"

namespace main_layout_test {
namespace {

// Finds the caption whose position matches that of the id in the parallel id table. Both arrays
// share the size N, so a record and a table of different lengths do not compile.
template <size_t N>
std::string Caption(const char (&captions)[N][MENU_BUTTON_CAPTION_SIZE], const std::array<UINT, N>& ids, UINT id) {
    for (size_t i = 0; i < N; ++i) {
        if (ids[i] == id) return captions[i];
    }
    // A non-fatal failure, since the function returns a value; the empty string then normally
    // fails the caller's comparison too.
    ADD_FAILURE() << "no caption buffer for " << id;
    return {};
}
// The record's type selects the id table that belongs to it, so the tests can pass either snapshot
// without naming the table.
std::string Caption(const TEST_MENU_BUTTONS& record, UINT id) {
    return Caption(record.captions, kTestMenuCaptionIds, id);
}
std::string Caption(const ADJUST_MENU_BUTTONS& record, UINT id) {
    return Caption(record.captions, kAdjustMenuCaptionIds, id);
}

// One dialog and one state serve a whole test, so fills build on each other unless the test
// replaces the state.
class MainLayout : public testing::Test, public AppEnvironment {
protected:
    void TearDown() override { EXPECT_TRUE(DialogTester::TakeProblems().empty()); }

    // Opens the dialog, runs `body` on it and closes it.
    void Run(const std::function<void(DialogTester&)>& body) {
        // A fatal assertion leaves only the body, and the dialog is still closed afterwards.
        DialogTester::RunModal(dialog, [&](DialogTester& t) {
            body(t);
            dialog.EndDialog(IDCANCEL);
        });
    }
    // The panel's fill with its whole layout pass, as the main window runs it.
    void Fill() { CInfoPanel(dialog, state.Context(dialog)).FillScannerInfoPanel(0); }
    // The context inside holds pointers to the scanner, settings and menu records but copies of
    // the plain flags and the counter box. A flag changed after this call needs a new object to
    // take effect.
    CMainLayout Layout() { return CMainLayout(dialog, state.Context(dialog)); }

    LayoutTestDialog dialog;
    MainWindowState state;
};

TEST_F(MainLayout, EachFamilyGetsItsButtons) {
    Run([&](DialogTester& t) {
        // Must be read before the first Fill, which moves controls away from their template
        // places.
        const TemplatePlaces places = TemplatePlaces::Of(t);
        for (const FamilyCase& c : LayoutFamilies()) {
            SCOPED_TRACE("model code " + std::to_string(c.code));
            state.Connect(c.code);
            Fill();
            ExpectFamilyLayout(t, state, c, places);
        }
        // The picture shows the last family of the table, as it is taken after the loop.
        t.SaveScreenshot((TestOutputDir() / "main_layout_families_last.png").string());
    });
}

// Captions the families give the buttons of the snapshots.
TEST_F(MainLayout, SnapshotCaptionsFollowTheFamily) {
    // A caption expected in a menu record for one model code.
    struct Row {
        int code;
        UINT id;
        std::string caption;
    };
    // One button can carry different wording by family: IDC_BUTTON_CISFOCUS is a separation motor
    // test for 57, "CIS Focus" for 12 and plain "Focus" for 62 and 33. The ampersand marks the
    // access key and is part of the compared text.
    const std::vector<Row> rows = {
        {57, IDC_BUTTON_SNSLEVTEST, "Stacker motor (&N)..."},
        {57, IDC_BUTTON_LEDPEAK, "CIS L&ED..."},
        {57, IDC_BUTTON_BLCKPEAK, "DFP motor (&5)..."},
        {57, IDC_BUTTON_CISFOCUS, "Separation motor (&9)..."},
        {57, IDC_BUTTON_IMAGE_SENSOR_TEST, "Focus(&G)..."},
        {57, IDC_BUTTON_SLIP_DETECT_SENSOR_TEST, "&LCD test..."},
        {57, IDC_BUTTON_REFERENCE_PLATE_TEST, "Background plate motor(&=)..."},
        {57, IDC_BUTTON_HOPPER_TEST, "Hopper drive(&3)..."},
        {62, IDC_BUTTON_HOPPER_TEST, "Gate Drive(&3)..."},
        {62, IDC_BUTTON_SLIP_DETECT_SENSOR_TEST, "7-segment &LED Test..."},
        {62, IDC_BUTTON_CISFOCUS, "Focus(&9)..."},
        {12, IDC_BUTTON_CISFOCUS, "CIS Focus(&9)..."},
        {12, IDC_BUTTON_CISLEVEL, "CIS Level(&4)..."},
        {12, IDC_BUTTON_SLIP_DETECT_SENSOR_TEST, "&Slip Detect Sensor..."},
        {37, IDC_BUTTON_CISLEVEL, "CCD Level(&4)..."},
        {33, IDC_BUTTON_CISFOCUS, "Focus(&9)..."},
        {45, IDC_BUTTON_FEED_ROLER_PRESSURE_LEVEL, "Ionize&r..."},
        {67, IDC_BUTTON_FEED_ROLER_PRESSURE_LEVEL, "Int.Clock(&R)..."},
        {74, IDC_BUTTON_DMA_TEST, "Wireless (Tx) (&7)..."},
        {74, IDC_BUTTON_CHADING_CHECK_TEST, "Wireless (RSSI) (&C)..."},
        // Captions the family does not set are the template's.
        {12, IDC_BUTTON_SNSLEVTEST, "Se&nsor sensitive level..."},
        {12, IDC_BUTTON_FEED_ROLER_PRESSURE_LEVEL, "&Roller pressure sensor level..."},
    };
    // Kept apart from the rows above because these captions are looked up in the adjust record.
    const std::vector<Row> adjustRows = {
        {62, IDC_BUTTON_SHADING, "ADF S&hading"},
        {62, IDC_BUTTON_EASY_SHADING, "Flatbed Shadin&g"},
        {12, IDC_BUTTON_SHADING, "S&hading"},
        {12, IDC_BUTTON_EASY_SHADING, "Simple Shadin&g"},
        {12, IDC_BUTTON_SETSHIP, "USB ID(&Z)..."},
        {3, IDC_BUTTON_SETSHIP, "Initiali&ze for shipping..."},
        {57, IDC_BUTTON_INIT_EEPROM, "Init. FLASH(&0)..."},
        {12, IDC_BUTTON_INIT_EEPROM, "Init. EEPROM..."},
        {57, IDC_BUTTON_PLATENADJUST, "Platen position(&0)..."},
    };
    Run([&](DialogTester&) {
        // Models in an order that makes each family follow another, so that
        // no caption of the one before may survive.
        for (int code : {57, 12, 62, 37, 33, 45, 67, 74, 3}) {
            state.Connect(code);
            Fill();
            // Rows for other codes are skipped, so a code without a row in a table is filled but
            // has nothing checked there. It still matters as the predecessor of the next model.
            for (const Row& row : rows) {
                if (row.code == code) {
                    EXPECT_EQ(Caption(state.test, row.id), row.caption) << code << " " << row.id;
                }
            }
            for (const Row& row : adjustRows) {
                if (row.code == code) {
                    EXPECT_EQ(Caption(state.adjust, row.id), row.caption) << code << " " << row.id;
                }
            }
        }
        // Code 12 was first checked straight after 57; here it follows 3, by which time the other
        // families have also written their captions into the same record.
        state.Connect(12);
        Fill();
        for (const Row& row : rows) {
            if (row.code == 12) {
                EXPECT_EQ(Caption(state.test, row.id), row.caption) << "again " << row.id;
            }
        }
    });
}

// The settings and keywords that add entries to the snapshots.
TEST_F(MainLayout, SettingsAddEntries) {
    // The id sets are differences from the same model without the setting, not complete menus.
    // There is no set for removed Test entries, so a setting that took one away would fail.
    struct Case {
        const char* name;
        int code;
        std::function<void(MainWindowState&)> set;
        IdSet adjustAdded;
        IdSet adjustRemoved;
        IdSet testAdded;
    };
    // Several cases come in pairs that show a limit. SimpleShading adds 1058 for code 12 but
    // nothing for 47, and InitEEPROM adds 1041 for 57 but nothing for 33.
    const std::vector<Case> cases = {
        {"simple shading", 12, [](MainWindowState& s) { s.settings.SimpleShading = 1; }, {1058}, {}, {}},
        {"simple shading not for 47", 47, [](MainWindowState& s) { s.settings.SimpleShading = 1; }, {}, {}, {}},
        {"shipment 62", 62, [](MainWindowState& s) { s.settings.Shipment = 1; }, {1058}, {}, {1054}},
        {"shipment code 1", 1, [](MainWindowState& s) { s.settings.Shipment = 1; }, {1024}, {}, {}},
        {"engineering 74", 74, [](MainWindowState& s) { s.bFactorySwitch = 1; }, {1041}, {}, {1090}},
        {"engineering 47", 47, [](MainWindowState& s) { s.bFactorySwitch = 1; }, {1041}, {}, {1288}},
        {"engineering 22", 22, [](MainWindowState& s) { s.bFactorySwitch = 1; }, {1058, 1041}, {}, {1054, 1055}},
        {"shipment 45", 45, [](MainWindowState& s) { s.settings.Shipment = 1; }, {}, {}, {1054, 1035, 1048, 1036}},
        {"InitEEPROM", 57, [](MainWindowState& s) { s.settings.InitEEPROM = 1; }, {1041}, {}, {}},
        {"InitEEPROM not for 33", 33, [](MainWindowState& s) { s.settings.InitEEPROM = 1; }, {}, {}, {}},
        {"counter setting with INSPECTION", 12,
         [](MainWindowState& s) {
             // Both conditions are needed for brand 0: the next case sets SetConverValue alone and
             // expects no change.
             s.scanner.SetConverValue = 1;
             s.bInspection = 1;
         },
         {1059}, {}, {}},
        {"counter setting needs INSPECTION for brand 0", 12,
         [](MainWindowState& s) { s.scanner.SetConverValue = 1; }, {}, {}, {}},
        {"counter setting for brand 2", 13,
         [](MainWindowState& s) {
             // For brand 2 the scanner's flag is enough to add 1059 without bInspection, and 1060
             // leaves the Adjust menu.
             s.scanner.SetConverValue = 1;
             s.scanner.brandKind = 2;
         },
         {1059}, {1060}, {}},
        {"no counter setting for brand 2 with WQJ", 13,
         [](MainWindowState& s) {
             // The same scanner with bFactorySwitch on: 1059 is no longer expected, whereas 1058
             // and 1041 join the Adjust menu and 1054 the Test menu.
             s.scanner.SetConverValue = 1;
             s.scanner.brandKind = 2;
             s.bFactorySwitch = 1;
         },
         {1058, 1041}, {1060}, {1054}},
        {"brand 6 in service mode", 13,
         [](MainWindowState& s) {
             // With brand 6 and ServiceMode the counter flag adds nothing, and 1060 is still taken
             // away.
             s.scanner.SetConverValue = 1;
             s.scanner.brandKind = 6;
             s.settings.ServiceMode = 1;
         },
         {}, {1060}, {}},
        {"shading data kept for brand 2 with simple shading", 13,
         [](MainWindowState& s) {
             // The brand 2 cases above lose 1060; here SimpleShading keeps it, so the set of
             // removed ids is empty.
             s.scanner.brandKind = 2;
             s.settings.SimpleShading = 1;
         },
         {1058}, {}, {}},
        {"platen position", 57, [](MainWindowState& s) { s.scanner.PlatenAdjust = 1; }, {1084}, {}, {}},
        {"no platen position for 47", 47, [](MainWindowState& s) { s.scanner.PlatenAdjust = 1; }, {}, {}, {}},
    };
    Run([&](DialogTester&) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            // The whole state is replaced so that switches of the previous case are gone. Connect
            // has to follow before Fill, because it binds the counters to this state's own
            // scanner; the constructor bound them to the temporary's.
            state = MainWindowState();
            state.Connect(c.code);
            Fill();
            // The plain menus are kept as separate sets, since the state they come from is
            // replaced again below.
            const IdSet adjustBase = Offered(state.adjust);
            const IdSet testBase = Offered(state.test);

            state = MainWindowState();
            state.Connect(c.code);
            // Runs after Connect, which would otherwise overwrite the scanner fields it changes.
            c.set(state);
            Fill();
            IdSet adjust = adjustBase;
            // Expected menu is the plain one plus the added ids, less the removed ones. For the
            // brand 2 case that means 1059 in and 1060 out, with the rest unchanged.
            adjust.insert(c.adjustAdded.begin(), c.adjustAdded.end());
            for (UINT id : c.adjustRemoved) adjust.erase(id);
            IdSet test = testBase;
            test.insert(c.testAdded.begin(), c.testAdded.end());
            EXPECT_EQ(Offered(state.adjust), adjust);
            EXPECT_EQ(Offered(state.test), test);
        }
    });
}

// ---- Edge cases -----------------------------------------------------------------

TEST_F(MainLayout, WithoutAScannerOnlyCloseAndTheSheetTableWork) {
    // Connect is not called, so the layout sees a scanner record with no identification. The fill
    // runs during initialisation, while the focus is still unset, so that the focus check at the
    // end tests the layout's choice.
    dialog.onInit = [&] { Fill(); };
    Run([&](DialogTester& t) {
        // The three loops separate what stays visible but disabled from what disappears
        // altogether.
        for (UINT id : {IDC_BUTTON_SETSLEEP, IDC_BUTTON_SET_IMPRINTER, IDC_BUTTON_WARNCNT, IDC_BUTTON_RESET_DEF}) {
            EXPECT_TRUE(t.Visible(id)) << id;
            EXPECT_FALSE(t.Enabled(id)) << id;
        }
        for (UINT id : {IDC_BUTTON_SET_DETECT_PAPAER_SIZE, IDC_BUTTON_CPMPATIBLE_MODE, IDC_BUTTON_USER_SHADING,
                        IDC_BUTTON_CLEANING_MODE, IDC_BUTTON_FACTORY_RESET})
            EXPECT_FALSE(t.Visible(id)) << id;
        for (UINT id : {IDC_BUTTON_TESTGROUP, IDC_BUTTON_ADJUSTGROUP, IDC_BUTTON_REDISP, IDC_BUTTON_CLR_CLEAN,
                        IDC_BUTTON_CLR_REP, IDC_BUTTON_SELECT_SCANNER}) {
            EXPECT_TRUE(t.Visible(id)) << id;
            EXPECT_FALSE(t.Enabled(id)) << id;
        }
        EXPECT_TRUE(t.Visible(IDC_BUTTON_SHADINGSHEETINFO) && t.Enabled(IDC_BUTTON_SHADINGSHEETINFO));
        EXPECT_TRUE(t.Visible(IDC_BUTTON_CLEANING_VIDEO));
        EXPECT_FALSE(t.Enabled(IDC_BUTTON_CLEANING_VIDEO));
        EXPECT_EQ(t.FocusId(), IDCANCEL);
    });
}

// For code 12 either switch sends the first focus to the status box instead of Sleep Mode. Code 33
// lands on Close, in line with codes 33 and 34 having no condition group.
TEST_F(MainLayout, FocusGoesToSleepModeOrTheStatusBox) {
    struct Case {
        int factorySwitch;
        int shipment;
        int code;
        UINT focus;
    };
    for (const Case& c : {Case{0, 0, 12, IDC_BUTTON_SETSLEEP}, Case{1, 0, 12, IDC_MAIN_EDIT_STATUS},
                          Case{0, 1, 12, IDC_MAIN_EDIT_STATUS}, Case{0, 0, 33, static_cast<UINT>(IDCANCEL)}}) {
        // Each case needs a new dialog, because the layout sets the focus only while none is set.
        LayoutTestDialog fresh;
        MainWindowState s;
        s.Connect(c.code);
        s.bFactorySwitch = c.factorySwitch;
        s.settings.Shipment = c.shipment;
        // The main window's first fill runs in its initialisation, before
        // any control has the focus.
        fresh.onInit = [&] { CInfoPanel(fresh, s.Context(fresh)).FillScannerInfoPanel(0); };
        DialogTester::RunModal(fresh, [&](DialogTester& t) {
            EXPECT_EQ(t.FocusId(), static_cast<int>(c.focus)) << c.code;
            // With the focus set, a second pass leaves it where it is.
            t.Focus(IDC_BUTTON_REDISP);
            // The focus was moved to another button first, so a pass that set it again would be
            // noticed.
            CInfoPanel(fresh, s.Context(fresh)).FillScannerInfoPanel(0);
            EXPECT_EQ(t.FocusId(), static_cast<int>(IDC_BUTTON_REDISP));
            fresh.EndDialog(IDCANCEL);
        });
    }
}

TEST_F(MainLayout, FlatbedOptionUnitItself) {
    Run([&](DialogTester& t) {
        // An ordinary scanner comes first to fill the adjust record, which gives the later
        // comparison real contents to protect.
        state.Connect(12);
        Fill();
        const ADJUST_MENU_BUTTONS before = state.adjust;

        state.Connect(44);
        // Set after Connect, which resets the record; the Test menu is then expected to offer the
        // flatbed test and nothing else.
        state.scanner.OptFlatbed = 1;
        Fill();
        EXPECT_TRUE(t.Visible(IDC_BUTTON_SETSLEEP) && t.Enabled(IDC_BUTTON_SETSLEEP));
        for (UINT id : kConditionButtons) EXPECT_FALSE(t.Visible(id)) << id;
        for (UINT id : {IDC_STATIC_COUNTER, IDC_SYS_COUNT, IDC_BUTTON_REDISP, IDC_WARN_CLEANING, IDC_BUTTON_FACTORY_RESET})
            EXPECT_FALSE(t.Visible(id)) << id;
        EXPECT_EQ(Offered(state.test), IdSet{IDC_BUTTON_FLATBED});
        EXPECT_FALSE(t.Visible(IDC_BUTTON_ADJUSTGROUP));
        EXPECT_EQ(std::memcmp(&before, &state.adjust, sizeof before), 0) << "the adjust snapshot is kept";
        EXPECT_TRUE(t.Visible(IDC_BUTTON_SELECT_SCANNER) && t.Enabled(IDC_BUTTON_SELECT_SCANNER));
        for (UINT id : {IDC_BUTTON_SAVE, IDC_BUTTON_LOG_SAVE, IDC_BUTTON_SHADINGSHEETINFO})
            EXPECT_TRUE(t.Visible(id) && t.Enabled(id)) << id;
        EXPECT_FALSE(t.Visible(IDC_BUTTON_DOWNLOAD));

        // Aging hides the three buttons that were usable a moment ago; the scanner itself has not
        // changed.
        state.settings.Aging = 1;
        Fill();
        for (UINT id : {IDC_BUTTON_SAVE, IDC_BUTTON_LOG_SAVE, IDC_BUTTON_SHADINGSHEETINFO})
            EXPECT_FALSE(t.Visible(id)) << id;

        // The next scanner gets its bottom row back, usable.
        state.settings.Aging = 0;
        state.Connect(12);
        Fill();
        for (UINT id : {IDC_BUTTON_SAVE, IDC_BUTTON_LOG_SAVE, IDC_BUTTON_DOWNLOAD, IDC_BUTTON_ADJUSTGROUP,
                        IDC_STATIC_COUNTER, IDC_BUTTON_REDISP})
            EXPECT_TRUE(t.Visible(id) && t.Enabled(id)) << id;
    });
}

TEST_F(MainLayout, Codes33And34HaveNoConditionGroup) {
    Run([&](DialogTester& t) {
        state.Connect(34);
        Fill();
        EXPECT_FALSE(t.Visible(IDC_STATIC_ENV));
        EXPECT_FALSE(t.Visible(IDC_BUTTON_SETSLEEP));
        // Hidden and disabled are checked separately, as a control can be hidden and yet remain
        // enabled.
        EXPECT_FALSE(t.Enabled(IDC_BUTTON_SETSLEEP));
        EXPECT_TRUE(t.Visible(IDC_SYS_COUNT) && t.Visible(IDC_BUTTON_REDISP));
        // These counters are missing for the model, while the system counter and the redisplay
        // button stay.
        for (UINT id : {IDC_FB_COUNT, IDC_WARN_CLEANING, IDC_WARN_REPLACE, IDC_WARN_REPLACE2}) EXPECT_FALSE(t.Visible(id));
        EXPECT_EQ(Caption(state.test, IDC_BUTTON_CISFOCUS), "Focus(&9)...");
        // The box ends above the rows the model lacks.
        EXPECT_EQ(t.Rect(IDC_STATIC_COUNTER).bottom, t.Rect(IDC_STATIC_CREAN_ROLLER).top);

        // The group comes back, framed, with the next model.
        state.Connect(12);
        Fill();
        EXPECT_TRUE(t.Visible(IDC_STATIC_ENV));
        EXPECT_TRUE(t.Visible(IDC_BUTTON_SETSLEEP) && t.Enabled(IDC_BUTTON_SETSLEEP));
    });
}

TEST_F(MainLayout, FactoryResetDisabledOverTheNetwork) {
    Run([&](DialogTester& t) {
        // The second argument is the connection kind, 6 here for the network. The same code is
        // then connected with kind 3, so the connection alone decides whether the button is
        // usable.
        state.Connect(68, 6);
        Fill();
        EXPECT_TRUE(t.Visible(IDC_BUTTON_FACTORY_RESET));
        EXPECT_FALSE(t.Enabled(IDC_BUTTON_FACTORY_RESET));
        state.Connect(68, 3);
        Fill();
        EXPECT_TRUE(t.Visible(IDC_BUTTON_FACTORY_RESET) && t.Enabled(IDC_BUTTON_FACTORY_RESET));
        // Without a scanner the button is hidden, not merely disabled as over the network.
        state.Disconnect();
        Fill();
        EXPECT_FALSE(t.Visible(IDC_BUTTON_FACTORY_RESET));
    });
}

// Covers three shapes of the counter box: cut off above the cleaning row, ending above the third
// replacement row, and enclosing that row. The caption and box checks follow
// hasAfterRollerCounters.
TEST_F(MainLayout, AfterRollerCountersAndTheThirdCounter) {
    Run([&](DialogTester& t) {
        state.Connect(13);
        ASSERT_TRUE(state.scanner.hasAfterRollerCounters);
        Fill();
        EXPECT_EQ(t.Text(IDC_BUTTON_WARNCNT), "Maintenan&ce Setting...");
        EXPECT_FALSE(t.Visible(IDC_WARN_CLEANING));
        EXPECT_EQ(t.Rect(IDC_STATIC_COUNTER).bottom, t.Rect(IDC_STATIC_CREAN_ROLLER).top);

        // An OEM model of code 40 words them as before: three counters.
        state.Connect(40);
        std::strcpy(state.scanner.productName, "BV-6540");
        // Connect has already finished the identification under the profile's own name, so it must
        // run again after the name changes to work out the flags that depend on it.
        state.scanner.FinishIdentification();
        // A precondition, not the subject of the test: if the flag stayed set, the checks below
        // would examine the wrong layout.
        ASSERT_FALSE(state.scanner.hasAfterRollerCounters);
        Fill();
        EXPECT_EQ(t.Text(IDC_BUTTON_WARNCNT), "&Caution Setting...");
        EXPECT_TRUE(t.Visible(IDC_WARN_CLEANING) && t.Visible(IDC_BUTTON_CLR_REP) && t.Enabled(IDC_BUTTON_CLR_REP));
        EXPECT_FALSE(t.Visible(IDC_WARN_REPLACE2));
        EXPECT_EQ(t.Text(IDC_STATIC_CHANGE_ROLLER), "After Replace Roller:");
        EXPECT_EQ(t.Rect(IDC_STATIC_COUNTER).bottom, t.Rect(IDC_STATIC_CHANGE_ROLLER2).top);

        // Code 37 of an OEM name on the after-roller list with the third counter:
        // row 5 shows inside the box.
        state.Connect(37);
        std::strcpy(state.scanner.productName, "LQ-7700");
        state.scanner.FinishIdentification();
        ASSERT_FALSE(state.scanner.hasAfterRollerCounters);
        Fill();
        EXPECT_TRUE(t.Visible(IDC_WARN_REPLACE2) && t.Enabled(IDC_BUTTON_CLR_REP2));
        EXPECT_EQ(t.Text(IDC_STATIC_CHANGE_ROLLER), "After Replace \"Double-feed Prevention Roller\":");
        // The box must reach below the button of row 5, where the second scanner's box ended above
        // that row.
        EXPECT_GT(t.Rect(IDC_STATIC_COUNTER).bottom, t.Rect(IDC_BUTTON_CLR_REP2).bottom);
        EXPECT_FALSE(t.Text(IDC_WARN_REPLACE2).empty());
    });
}

// A caption a family changed is given back from the language file when the
// next scanner's family does not change it.
TEST_F(MainLayout, CaptionsComeBackFromTheLanguageFile) {
    // Set before the dialog opens. The text names just the two base captions, so the wording that
    // code 57 substitutes still appears in English.
    UseLanguage(
        "[IDD_HARROWFELD_DIALOG]\n"
        "IDC_BUTTON_WARNCNT=&Warnschwellen..., 271, 178, 126, 14\n"
        "IDC_BUTTON_SNSLEVTEST=Se&nsorpegel..., 422, 35, 78, 14\n");
    Run([&](DialogTester& t) {
        state.Connect(57);
        Fill();
        EXPECT_EQ(t.Text(IDC_BUTTON_WARNCNT), "Maintenan&ce Setting...");
        EXPECT_EQ(Caption(state.test, IDC_BUTTON_SNSLEVTEST), "Stacker motor (&N)...");
        state.Connect(12);
        Fill();
        // Proves that the layout restores the caption from the language file and not the one built
        // into the template.
        EXPECT_EQ(t.Text(IDC_BUTTON_WARNCNT), "&Warnschwellen...");
        EXPECT_EQ(Caption(state.test, IDC_BUTTON_SNSLEVTEST), "Se&nsorpegel...");
        // The layout moves nothing the language file places.
        EXPECT_EQ(t.Rect(IDC_BUTTON_WARNCNT).left, t.Rect(IDC_BUTTON_SETSLEEP).left);
    });
}

TEST_F(MainLayout, CleanImprinterNeedsAnImprinter) {
    Run([&](DialogTester& t) {
        state.Connect(12);
        Fill();
        EXPECT_TRUE(t.Visible(IDC_BUTTON_SET_IMPRINTER));
        EXPECT_FALSE(t.Enabled(IDC_BUTTON_SET_IMPRINTER));
        // One imprinter is enough to enable the button, and the change takes effect with a new
        // fill, without connecting again.
        state.scanner.PostImprinter = 1;
        Fill();
        EXPECT_TRUE(t.Enabled(IDC_BUTTON_SET_IMPRINTER));
    });
}

TEST_F(MainLayout, FlatbedTestFollowsTheOptionUnit) {
    Run([&](DialogTester&) {
        // Returns a copy of the flatbed entry, so it has to be called again after each Fill. The
        // entry is found by position, because the record's buttons stand in the same order as the
        // id table.
        const auto flatbed = [&] {
            const auto* it = std::find(kTestMenuButtonIds.begin(), kTestMenuButtonIds.end(), IDC_BUTTON_FLATBED);
            return state.test.buttons[it - kTestMenuButtonIds.begin()];
        };
        state.Connect(62);
        state.scanner.optionUnitPresent = 1;
        Fill();
        EXPECT_EQ(flatbed().shown, 0) << "62-66 never take the flatbed unit";
        state.Connect(57);
        // A unit that is present makes the test appear but leaves it disabled; OptFlatbed, set
        // further down, is what enables it.
        state.scanner.optionUnitPresent = 1;
        Fill();
        EXPECT_EQ(flatbed().shown, 1);
        EXPECT_EQ(flatbed().enabled, 0);
        state.scanner.OptFlatbed = 1;
        Fill();
        EXPECT_EQ(flatbed().enabled, 1);
    });
}

TEST_F(MainLayout, LostConnectionClosesAnOpenSubMenu) {
    Run([&](DialogTester&) {
        LayoutTestDialog menu;
        // A second dialog stands in for the open Test menu, as a child of the main one.
        ASSERT_TRUE(menu.Create(&dialog));
        menu.ShowWindow(SW_SHOW);
        state.Connect(12);
        // The context carries the addresses of this flag and of the pointer below, so the layout
        // can clear both in the state.
        state.bTestMenuOpen = 1;
        state.pTestMenu = &menu;
        Layout().EnableFunctionButtons();
        EXPECT_EQ(state.bTestMenuOpen, 1) << "connected: the menu stays";
        EXPECT_TRUE(menu.IsWindowVisible());

        state.Disconnect();
        Layout().EnableFunctionButtons();
        // The layout must reset flag and pointer together: a flag left at 1 would claim an open
        // menu, and a pointer left behind could outlive its dialog.
        EXPECT_EQ(state.bTestMenuOpen, 0);
        EXPECT_EQ(state.pTestMenu, nullptr);
        EXPECT_FALSE(menu.IsWindowVisible());
        // The layout has only to hide the menu; its window belongs to this test, which destroys it
        // before the local object goes.
        menu.DestroyWindow();
    });
}

TEST_F(MainLayout, OptionUnitErrorMarker) {
    Run([&](DialogTester& t) {
        CMainLayout layout = Layout();
        layout.ShowOptionUnitErrorMarker(TRUE);
        EXPECT_TRUE(t.Visible(IDC_EDIT_ERR_QQ517) && t.Enabled(IDC_EDIT_ERR_QQ517));
        EXPECT_TRUE(t.Visible(IDC_STATIC_ERROR_QQ517));
        EXPECT_EQ(t.Text(IDC_EDIT_ERR_QQ517), "QQ517");  // no device open: the earlier unit
        // The label ends 2 pixels before whichever box comes next: the marker while it is shown,
        // the first error number once it is hidden. With that number box at 100, the hidden case
        // puts the label's right edge at 98.
        EXPECT_EQ(t.Rect(IDC_STATIC_ERRORCODE).right, t.Rect(IDC_EDIT_ERR_QQ517).left - 2);
        EXPECT_TRUE(t.Enabled(IDC_EDIT_ERRNO) && t.Enabled(IDC_EDIT_ERRNO2));

        const CRect shown = t.Rect(IDC_STATIC_ERRORCODE);
        layout.ShowOptionUnitErrorMarker(FALSE);
        EXPECT_FALSE(t.Visible(IDC_EDIT_ERR_QQ517));
        EXPECT_FALSE(t.Enabled(IDC_EDIT_ERR_QQ517));
        EXPECT_FALSE(t.Visible(IDC_STATIC_ERROR_QQ517));
        const CRect hidden = t.Rect(IDC_STATIC_ERRORCODE);
        EXPECT_EQ(hidden.right, t.Rect(IDC_EDIT_ERRNO).left - 2);
        EXPECT_EQ(hidden.top, shown.top);
        // Same top and same size as before, so switching the marker moves the label sideways only.
        EXPECT_EQ(hidden.Size(), shown.Size());
    });
}

TEST_F(MainLayout, BottomRowAndWindowSize) {
    Run([&](DialogTester& t) {
        Layout().PlaceBottomButtons();
        CRect margin(0, 0, 7, 7);
        // Turns 7 dialog units into pixels, separately for width and height, so the expected
        // margins follow the dialog's font.
        dialog.MapDialogRect(margin);
        const CRect download = t.Rect(IDC_BUTTON_DOWNLOAD);
        EXPECT_EQ(download.left, margin.right);
        // The counter box was stored when Layout built its context. With its bottom at 300 and a
        // margin of 14, the row's top is 300 + 14 + 29 = 343.
        EXPECT_EQ(download.top, state.rcCounterGroup.bottom + margin.bottom + 29);
        UINT previous = IDC_BUTTON_DOWNLOAD;
        // Walks the row from left to right, comparing each button with its left neighbour: same
        // top, no touching, and a gap below 12 pixels. Download is the starting point and so is
        // not in the list.
        for (UINT id : {IDC_BUTTON_LOG_SAVE, IDC_BUTTON_SELECT_SCANNER, IDC_BUTTON_SAVE, static_cast<UINT>(IDCANCEL)}) {
            const CRect before = t.Rect(previous);
            const CRect r = t.Rect(id);
            EXPECT_EQ(r.top, download.top) << id;
            EXPECT_GT(r.left, before.right) << id << " overlaps its neighbour";
            EXPECT_LT(r.left - before.right, 12) << id;
            previous = id;
        }
        const CRect video = t.Rect(IDC_BUTTON_CLEANING_VIDEO);
        EXPECT_EQ(video.left, download.left);
        // The video button sits above the row, 5 pixels clear of it and flush with its left end.
        EXPECT_EQ(video.bottom, download.top - 5);
        // The window ends a margin beyond Close.
        const CRect close = t.Rect(IDCANCEL);
        const CRect client = t.ClientRect();
        // The margin is measured to the outer edge of the window, so the frame takes part of it;
        // these two checks make sure that Close still lies inside the client area.
        EXPECT_GT(client.right, close.right);
        EXPECT_GT(client.bottom, close.bottom);
        const CRect window = t.WindowRect();
        CRect closeOnScreen = close;
        // The window rectangle is in screen coordinates and the button's in client ones, so the
        // button is converted before the edges are subtracted.
        dialog.ClientToScreen(closeOnScreen);
        EXPECT_EQ(window.right - closeOnScreen.right, margin.right);
        EXPECT_EQ(window.bottom - closeOnScreen.bottom, margin.bottom);
    });
}

}  // namespace

}  // namespace main_layout_test
