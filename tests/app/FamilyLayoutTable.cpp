/*
 * Holds the expected main window layout for each model code and checks a laid-out window against
 * it. A caller looks up the row for a code, reads the template positions before any layout pass,
 * lets the window lay itself out, then hands window, state, row and positions to the check. Button
 * positions, sizes and captions are read from the live window, while the Adjust and Test entries
 * come from the snapshots in the window state, because the main window keeps those buttons hidden.
 * The expected values are written out by hand, so a changed layout needs its row changed too.
 */
#include "FamilyLayoutTable.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "app/AppResource.h"

// This list drives both the reading of template sizes and the slot check, so the two always cover
// the same ids. A slot id in a row that is not listed here would never be checked. The extern
// declaration in the header gives this const array external linkage.
const UINT kConditionButtons[7] = {IDC_BUTTON_SET_IMPRINTER, IDC_BUTTON_SET_DETECT_PAPAER_SIZE,
                                   IDC_BUTTON_CPMPATIBLE_MODE, IDC_BUTTON_USER_SHADING,
                                   IDC_BUTTON_WARNCNT,        IDC_BUTTON_CLEANING_MODE,
                                   IDC_BUTTON_RESET_DEF};

namespace {

// States and ids are paired by index, and N is deduced from both arrays, so lists of different
// length do not compile. Their order must agree as well, which the compiler cannot see.
template <size_t N>
IdSet OfferedEntries(const MENU_BUTTON_STATE (&states)[N], const std::array<UINT, N>& ids) {
    IdSet offered;
    for (size_t i = 0; i < N; ++i) {
        // Both flags are required: an entry that is shown but greyed out counts as not offered.
        if (states[i].shown && states[i].enabled) offered.insert(ids[i]);
    }
    return offered;
}



// Captions are compared whole, ampersand included, so a moved access key fails the check too.
// These constants must stay above the family table, which copies them while the file's globals are
// initialized from top to bottom.
const std::string kUserShading = "Us&er Shading...";
const std::string kLineReduction = "Vertical Line Reduction(&E)...";
const std::string kBuzzer = "&Buzzer Setting...";
const std::string kPaperMode = "Paper Mode / &Buzzer Setting...";

// Entries of these sets may be written in any order; only membership is compared.
const IdSet kTestBasic = {1030, 1025, 1009, 1038, 1037, 1029, 1026, 1035, 1036, 1039};
const IdSet kTest12 = {1030, 1025, 1009, 1038, 1037, 1043, 1029, 1026, 1048, 1055, 1044, 1039};
// The set for 12 plus 1065.
const IdSet kTest13 = {1030, 1025, 1009, 1038, 1037, 1043, 1029, 1026, 1048, 1055, 1065, 1044, 1039};
const IdSet kTest62 = {1030, 1025, 1037, 1043, 1029, 1072, 1026, 1035, 1055, 1044, 1039, 1089};
// The set for 62 plus 1289.
const IdSet kTest67 = {1030, 1025, 1037, 1043, 1029, 1072, 1026, 1035, 1055, 1044, 1039, 1289, 1089};
const IdSet kAdjust13 = {1057, 1060, 1027, 1006, 1050, 1024, 1056};
const IdSet kAdjust17 = {1057, 1060, 1027, 1006, 1050, 1071, 1024, 1056};
// The set for 13 without 1056; rows 42, 71 and 74 use it.
const IdSet kAdjust39 = {1057, 1060, 1027, 1006, 1050, 1024};
const IdSet kAdjust45 = {1057, 1060, 1027, 1006, 1050, 1071, 1024, 1056, 1082};
// The set for 45 without 1071; rows 54, 55 and 85 use it.
const IdSet kAdjust46 = {1057, 1060, 1027, 1006, 1050, 1024, 1056, 1082};
const IdSet kAdjust47 = {1057, 1060, 1027, 1006, 1050, 1024, 1082};
// Unlike the id sets, order matters here: the position in the list is the slot below Sleep Mode,
// so 1066 is in slot 1 and 1023 in slot 6.
const std::vector<std::pair<UINT, std::string>> kSlots55 = {
    {1066, ""}, {1067, kBuzzer}, {1070, kUserShading}, {1010, ""}, {1085, ""}, {1023, ""}};
// Button 1070 carries a different caption here than in the list above, though it is the same
// control.
const std::vector<std::pair<UINT, std::string>> kSlots62 = {{1070, kLineReduction}, {1010, ""}, {1085, ""}, {1023, ""}};

// The three flags after the slots are, in order, the flatbed counter, the roller rows and Factory
// Reset. Codes must be unique, since a lookup stops at the first match. Row order has no other
// meaning.
const std::vector<FamilyCase> kFamilies = {
    {3, {{1066, ""}, {1010, ""}, {1023, ""}}, false, true, false, {1057, 1027, 1006}, kTestBasic},
    {1, {{1010, ""}, {1023, ""}}, false, true, false, {1057, 1027, 1006}, kTestBasic},
    {5, {{1066, ""}, {1070, kUserShading}, {1010, ""}, {1023, ""}}, false, false, false,
     {1057, 1027, 1006, 1050, 1024}, {1030, 1025, 1009, 1038, 1037, 1029, 1026, 1035, 1036, 1044, 1039}},
    {6, {{1070, kUserShading}, {1010, ""}, {1023, ""}}, false, false, false, {1057, 1027, 1006, 1050, 1024},
     {1030, 1025, 1009, 1038, 1037, 1029, 1026, 1035, 1036, 1044, 1039}},
    // The same buttons as 6, but the roller rows: 8 has no after-roller counters.
    {8, {{1070, kUserShading}, {1010, ""}, {1023, ""}}, false, true, false, {1057, 1027, 1006, 1050, 1024},
     {1030, 1025, 1009, 1038, 1037, 1029, 1026, 1035, 1036, 1044, 1039}},
    {12, {{1066, ""}, {1067, kPaperMode}, {1069, ""}, {1070, kUserShading}, {1010, ""}, {1023, ""}}, true, true,
     false, {1057, 1027, 1006, 1050, 1024, 1056}, kTest12},
    {13, {{1066, ""}, {1067, kBuzzer}, {1070, kUserShading}, {1010, ""}, {1023, ""}}, true, false, false, kAdjust13,
     kTest13},
    {14, {{1066, ""}, {1067, kPaperMode}, {1069, ""}, {1070, kUserShading}, {1010, ""}, {1023, ""}}, false, true,
     false, {1057, 1027, 1006, 1050, 1024, 1056}, kTest12},
    {17, {{1066, ""}, {1067, kBuzzer}, {1070, kUserShading}, {1010, ""}, {1023, ""}}, false, false, false, kAdjust17,
     {1030, 1025, 1009, 1038, 1037, 1064, 1043, 1029, 1072, 1026, 1048, 1055, 1065, 1044, 1039, 1289}},
    {22, {{1066, ""}, {1067, kBuzzer}, {1070, kUserShading}, {1010, ""}, {1023, ""}}, false, false, false, kAdjust17,
     {1030, 1025, 1009, 1038, 1037, 1064, 1043, 1029, 1026, 1048, 1065, 1044, 1039, 1289}},
    {27, {{1066, ""}, {1067, kPaperMode}, {1070, kUserShading}, {1010, ""}, {1023, ""}}, false, true, false,
     {1057, 1027, 1006, 1050, 1024, 1056}, kTest12},
    {28, {{1066, ""}, {1067, kBuzzer}, {1070, kUserShading}, {1010, ""}, {1023, ""}}, true, true, false, kAdjust13,
     kTest13},
    {33, {}, false, false, false, {1024, 1056}, {1055}},
    {37, {{1070, kLineReduction}, {1010, ""}, {1023, ""}}, false, false, false, {1057, 1060, 1027, 1006, 1024},
     {1030, 1025, 1037, 1029, 1026, 1048, 1055, 1039}},
    {42, {{1070, kLineReduction}, {1010, ""}, {1023, ""}}, false, false, false, kAdjust39,
     {1030, 1025, 1037, 1029, 1026, 1048, 1055, 1044, 1039}},
    {45, {{1066, ""}, {1067, kBuzzer}, {1070, kUserShading}, {1010, ""}, {1023, ""}}, false, false, false, kAdjust45,
     {1030, 1025, 1038, 1037, 1064, 1043, 1029, 1072, 1026, 1065, 1044, 1039, 1289, 1087, 1088, 1089}},
    {47, {{1010, ""}, {1085, ""}, {1023, ""}}, false, false, false, kAdjust47,
     {1030, 1025, 1037, 1043, 1029, 1072, 1026, 1055, 1044, 1039, 1089}},
    {54, {{1066, ""}, {1010, ""}, {1085, ""}, {1023, ""}}, false, false, false, kAdjust46,
     {1030, 1025, 1038, 1037, 1043, 1029, 1072, 1026, 1035, 1055, 1044, 1039, 1088, 1089}},
    {55, kSlots55, true, false, false, kAdjust46,
     {1030, 1025, 1009, 1038, 1037, 1043, 1029, 1072, 1026, 1065, 1044, 1039}},
    {57, kSlots55, false, false, false, kAdjust45,
     {1030, 1025, 1009, 1038, 1037, 1064, 1043, 1029, 1072, 1026, 1035, 1036, 1055, 1065, 1044, 1039, 1289, 1087,
      1088, 1089}},
    {58, kSlots55, false, false, false, kAdjust45,
     {1030, 1025, 1009, 1038, 1037, 1064, 1043, 1029, 1072, 1026, 1035, 1036, 1055, 1065, 1044, 1039, 1289, 1087,
      1088, 1089}},
    {62, kSlots62, true, false, false, kAdjust47, kTest62},
    {67, kSlots62, false, false, true, kAdjust47, kTest67},
    {68, kSlots62, false, false, true, kAdjust47, kTest67},
    {71, {{1070, kUserShading}, {1010, ""}, {1085, ""}, {1023, ""}}, false, false, false, kAdjust39,
     {1030, 1025, 1037, 1029, 1026, 1035, 1055, 1044, 1039}},
    {74, {{1070, kUserShading}, {1010, ""}, {1085, ""}, {1023, ""}}, false, false, true, kAdjust39,
     {1030, 1025, 1037, 1029, 1026, 1035, 1055, 1044, 1039, 1054, 1288, 1289}},
    {75, {{1067, kBuzzer}, {1070, kLineReduction}, {1010, ""}, {1085, ""}, {1023, ""}}, false, false, true, kAdjust47,
     kTest67},
    {77, {{1067, kBuzzer}, {1070, kLineReduction}, {1010, ""}, {1085, ""}, {1023, ""}}, false, false, true, kAdjust47,
     {1030, 1025, 1037, 1043, 1029, 1072, 1026, 1035, 1055, 1044, 1039, 1054, 1288, 1289, 1089}},
    {80, kSlots62, false, false, false, kAdjust47, kTest62},
    {84, kSlots55, false, false, true, kAdjust45,
     {1030, 1025, 1038, 1037, 1064, 1043, 1029, 1072, 1026, 1035, 1065, 1044, 1039, 1289, 1088, 1089}},
    {85, kSlots55, false, false, false, kAdjust46,
     {1030, 1025, 1038, 1037, 1064, 1043, 1029, 1026, 1035, 1065, 1044, 1039, 1088, 1089}},
};

}  // namespace

const std::vector<FamilyCase>& LayoutFamilies() { return kFamilies; }

// Only an exact code matches: 42 has a row, 41 gives null. The pointer refers into the constant
// table, so it stays valid while the program runs and must not be freed.
const FamilyCase* FindLayoutFamily(int code) {
    for (const FamilyCase& row : kFamilies)
        if (row.code == code) return &row;
    return nullptr;
}

IdSet Offered(const ADJUST_MENU_BUTTONS& record) { return OfferedEntries(record.buttons, kAdjustMenuButtonIds); }
IdSet Offered(const TEST_MENU_BUTTONS& record) { return OfferedEntries(record.buttons, kTestMenuButtonIds); }

// Must run before the layout moves anything, or the check would compare the layout with itself.
TemplatePlaces TemplatePlaces::Of(const DialogTester& t) {
    TemplatePlaces places{t.Rect(IDC_BUTTON_SETSLEEP), t.Rect(IDC_STATIC_COUNTER), {}};
    for (UINT id : kConditionButtons) places.sizes[id] = t.Rect(id).Size();
    return places;
}

// Uses non-fatal expectations, so one run reports every mismatch of a window instead of stopping
// at the first.
void ExpectFamilyLayout(const DialogTester& t, const MainWindowState& state, const FamilyCase& c,
                        const TemplatePlaces& places, const IdSet& adjustAdded, const IdSet& testAdded) {
    const CRect& sleep = places.sleep;
    const CRect& counterBox = places.counterBox;
    const bool imprinter = state.scanner.PreImprinter || state.scanner.PostImprinter;
    const bool overNetwork = state.scanner.connectionKind == 6;
    // Scanner Condition: Sleep Mode, then the family's buttons in slots.
    const bool group = c.code != 33;
    // For code 33 the group is expected hidden; its empty slot list makes the loop below expect
    // the seven other buttons hidden as well.
    EXPECT_EQ(t.Visible(IDC_STATIC_ENV), group);
    EXPECT_EQ(t.Visible(IDC_BUTTON_SETSLEEP), group);
    EXPECT_EQ(t.Enabled(IDC_BUTTON_SETSLEEP), group);
    for (UINT id : kConditionButtons) {
        const auto slot = std::find_if(c.slots.begin(), c.slots.end(), [id](auto& s) { return s.first == id; });
        const bool shown = slot != c.slots.end();
        EXPECT_EQ(t.Visible(id), shown) << id;
        EXPECT_EQ(t.Enabled(id), shown && (id != IDC_BUTTON_SET_IMPRINTER || imprinter)) << id;
        // A hidden button may lie anywhere, so its place, size and caption are not compared.
        if (!shown) continue;
        // Slots count from 1 because Sleep Mode itself occupies place 0.
        const int k = static_cast<int>(slot - c.slots.begin()) + 1;
        const CRect r = t.Rect(id);
        EXPECT_EQ(r.left, sleep.left) << id;
        // Each slot is one Sleep Mode height plus a gap of 6 lower. With a top of 20 and a height
        // of 14, slot 3 starts at 20 + 3 * 20 = 80.
        EXPECT_EQ(r.top, sleep.top + k * (sleep.Height() + 6)) << id;
        // Throws if the sizes were not filled by TemplatePlaces::Of, which stores one for each
        // condition button.
        EXPECT_EQ(r.Size(), places.sizes.at(id)) << id << ": buttons keep their size";
        if (!slot->second.empty()) {
            EXPECT_EQ(t.Text(id), slot->second) << id;
        }
    }

    // Counter group.
    EXPECT_TRUE(t.Visible(IDC_STATIC_COUNTER));
    EXPECT_TRUE(t.Visible(IDC_SYS_COUNT) && t.Enabled(IDC_BUTTON_REDISP));
    EXPECT_EQ(t.Visible(IDC_FB_COUNT), c.flatbedCounter);
    for (UINT id : {IDC_WARN_CLEANING, IDC_BUTTON_CLR_CLEAN, IDC_WARN_REPLACE, IDC_BUTTON_CLR_REP})
        EXPECT_EQ(t.Visible(id), c.rollerRows) << id;
    EXPECT_FALSE(t.Visible(IDC_WARN_REPLACE2));
    // Read after the layout: only the bottom edge may differ from the template, ending where the
    // first label no longer needed begins.
    const CRect box = t.Rect(IDC_STATIC_COUNTER);
    EXPECT_EQ(box.left, counterBox.left);
    EXPECT_EQ(box.top, counterBox.top);
    EXPECT_EQ(box.Width(), counterBox.Width());
    EXPECT_EQ(box.bottom, c.rollerRows ? t.Rect(IDC_STATIC_CHANGE_ROLLER2).top
                                       : t.Rect(IDC_STATIC_CREAN_ROLLER).top);
    EXPECT_EQ(t.Visible(IDC_BUTTON_FACTORY_RESET), c.factoryReset);
    // On a network connection the button stays visible but must be disabled.
    EXPECT_EQ(t.Enabled(IDC_BUTTON_FACTORY_RESET), c.factoryReset && !overNetwork);
    if (c.factoryReset) {
        EXPECT_EQ(t.Rect(IDC_BUTTON_FACTORY_RESET).left, sleep.left);
        // Measured from the laid-out box, not the template's, so the button moves with the roller
        // rows: a box ending at 150 puts it at 156.
        EXPECT_EQ(t.Rect(IDC_BUTTON_FACTORY_RESET).top, box.bottom + 6);
    }

    // The Adjust and Test groups live in their snapshots only.
    IdSet adjust = c.adjust;
    // Added to a copy, as the row is shared by other checks; an entry the row already has changes
    // nothing.
    adjust.insert(adjustAdded.begin(), adjustAdded.end());
    IdSet test = c.test;
    test.insert(testAdded.begin(), testAdded.end());
    // Compares whole sets, so an unexpected extra entry fails just as a missing one does.
    EXPECT_EQ(Offered(state.adjust), adjust);
    EXPECT_EQ(Offered(state.test), test);
    // Holds even for entries the snapshot offers: the main window's own copies must stay hidden.
    for (UINT id : kAdjustMenuButtonIds) EXPECT_FALSE(t.Visible(id)) << id;
    for (UINT id : kTestMenuButtonIds) EXPECT_FALSE(t.Visible(id)) << id;
    for (UINT id : {IDC_STATIC_ADJUST_GROUP, IDC_STATIC_TEST_GROUP, IDC_STATIC_TEST_GROUP2, IDC_BUTTON_ABOUT,
                    IDC_BUTTON_HELP, IDC_BUTTON_SET_ADJUST})
        EXPECT_FALSE(t.Visible(id)) << id;
    // Expected for every row, including 33, whose Scanner Condition group is hidden.
    for (UINT id : {IDC_BUTTON_TESTGROUP, IDC_BUTTON_ADJUSTGROUP, IDC_BUTTON_SHADINGSHEETINFO,
                    IDC_BUTTON_SAVE, IDC_BUTTON_LOG_SAVE, IDC_BUTTON_SELECT_SCANNER})
        EXPECT_TRUE(t.Visible(id) && t.Enabled(id)) << id;
    // The button is offered where the scanner's product has a cleaning video.
    const bool video = !state.scanner.GetCleaningVideoUrl().empty();
    // Depends on the scanner in the state, not on the row, so two scanners of one family may
    // differ here.
    EXPECT_EQ(t.Visible(IDC_BUTTON_CLEANING_VIDEO), video);
    EXPECT_EQ(t.Enabled(IDC_BUTTON_CLEANING_VIDEO), video);
}
