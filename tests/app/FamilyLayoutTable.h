#pragma once
// One row per family of the model-dependent layout: the Scanner Condition
// buttons by slot with their captions, the counter rows, Factory Reset and
// what the Adjust and Test snapshots offer; and the check of a laid-out
// main window against its row. Made-up scanners and emulated ones are both
// checked with it.
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "LayoutTestDialog.h"
#include "app/MenuButtons.h"
#include "platform/ui/DialogTester.h"

using IdSet = std::set<UINT>;

struct FamilyCase {
    int code;
    std::vector<std::pair<UINT, std::string>> slots;  // Scanner Condition, below Sleep Mode; "" keeps its caption
    bool flatbedCounter;
    bool rollerRows;
    bool factoryReset;
    IdSet adjust;
    IdSet test;
};

// The buttons of the Scanner Condition group besides Sleep Mode.
extern const UINT kConditionButtons[7];

const std::vector<FamilyCase>& LayoutFamilies();
// The row of a model code, or null.
const FamilyCase* FindLayoutFamily(int code);

// The entries a snapshot offers (shown and enabled).
IdSet Offered(const ADJUST_MENU_BUTTONS& record);
IdSet Offered(const TEST_MENU_BUTTONS& record);

// Where the template puts what the layout moves or resizes, read before
// any layout pass.
struct TemplatePlaces {
    CRect sleep;
    CRect counterBox;
    std::map<UINT, CSize> sizes;  // of the condition buttons
    static TemplatePlaces Of(const DialogTester& t);
};

// Checks the window laid out for the scanner of `state` against the row.
// Clean Imprinter is enabled only with an imprinter fitted and Factory
// Reset only off the network (the scanner's own fields say which);
// `adjustAdded` and `testAdded` are the entries the scanner's options add
// to the row's snapshots.
void ExpectFamilyLayout(const DialogTester& t, const MainWindowState& state, const FamilyCase& row,
                        const TemplatePlaces& places, const IdSet& adjustAdded = {}, const IdSet& testAdded = {});
