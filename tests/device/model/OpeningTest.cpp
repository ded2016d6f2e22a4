// Finding, choosing and opening the scanner: none, one, several (the saved
// choice or the selection dialog), the interface filters, the brand lists,
// and the flatbed option unit's record.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "ModelRoadFixture.h"
#include "device/commands/CmdExecute.h"
#include "device/connection/SelectedScanner.h"
#include "device/model/CUDlgSelectScanner.h"
#include "device/model/ModelResource.h"
#include "device/model/ModelTable.h"
#include "device/model/ScannerFilters.h"
#include "device/model/ScannerOpening.h"
#include "platform/StatusIndicator.h"
#include "platform/ui/DialogTester.h"

namespace opening_test {
namespace {

// A line of the selection dialog: the 16-character identification (or a
// model name with its blanks) and the interface.
std::string Line(std::string name, const char* interfaceName) {
    name.resize(std::max<size_t>(name.size(), 16), ' ');
    return name + " " + interfaceName;
}

// Counts the notices to the status-indicator tool.
class CountingIndicator : public IStatusIndicator {
public:
    void ScannerChoiceChanged() override { ++calls; }
    int calls = 0;
};

class Opening : public ModelRoad {
protected:
    void SetUp() override {
        ModelRoad::SetUp();
        SetStatusIndicator(&indicator);
    }
    void TearDown() override {
        SetStatusIndicator(nullptr);
        ModelRoad::TearDown();
    }
    CountingIndicator indicator;

    // The serviced scanners' product names, in enumeration order.
    std::vector<std::string> Listed(int brandKind, int includeSpecial, int noSave, int interfaceFilter) {
        DeviceRecord records[MAX_DEVICES] = {};
        int count = -1;
        EXPECT_EQ(EnumerateScanners(&count, records, brandKind, includeSpecial, noSave, interfaceFilter), 0);
        std::vector<std::string> names;
        for (int i = 0; i < count; ++i) names.push_back(Trimmed(std::string(InquiryProductId(records[i].InquiryData)).c_str()));
        return names;
    }
    static sti::EmulatedDeviceOptions Named(const std::string& name) {
        sti::EmulatedDeviceOptions options;
        options.internalName = name;
        return options;
    }
};

TEST_F(Opening, NoScannerOpensNothingAndShowsNothing) {
    CScannerInfo info;
    info.valid = 1;
    info.Open(1, 0, 0, 0, 0, 0);
    EXPECT_EQ(info.valid, 0);
    EXPECT_EQ(SimulationMode, 0);
    EXPECT_TRUE(messages->shown().empty());
    EXPECT_TRUE(DialogTester::TakeProblems().empty());
}

TEST_F(Opening, OneScannerIsOpenedWithoutAsking) {
    AddProfile(57);
    CScannerInfo info;
    EXPECT_EQ(OpenScanner(&info, 0, 1), 1);
    EXPECT_EQ(info.modelCode, 57);
    EXPECT_TRUE(DialogTester::TakeProblems().empty());
    EXPECT_EQ(indicator.calls, 0);
}

TEST_F(Opening, SavedChoiceAmongIdenticalScannersIsReopened) {
    AddProfile(62, Named("emulated:first"));
    AddProfile(62, Named("emulated:second"));
    DeviceRecord records[MAX_DEVICES];
    ASSERT_EQ(Enumerate(records), 2);
    ASSERT_TRUE(SaveSelectedScanner(records[1]));

    CScannerInfo info;
    info.Open(1, 0, 0, 0, 0, 0);
    ASSERT_EQ(info.valid, 1);
    EXPECT_EQ(std::memcmp(&info.deviceRecord, &records[1], sizeof records[1]), 0);
    EXPECT_TRUE(DialogTester::TakeProblems().empty());  // no dialog
    EXPECT_EQ(indicator.calls, 0);
}

TEST_F(Opening, WithoutSavedChoiceTheUserChoosesWithoutCancel) {
    AddProfile(57, Named("emulated:a"));
    AddProfile(84, Named("emulated:b"));
    DialogTester::OnNextModal([](DialogTester& t) {
        EXPECT_EQ(t.Title(), "Select Scanner");
        EXPECT_EQ(t.Items(IDC_COMBO_SELSCAN), (std::vector<std::string>{Line("QV-7700", "USB"), Line("QV-9400", "USB")}));
        EXPECT_EQ(t.Selection(IDC_COMBO_SELSCAN), 0);
        EXPECT_FALSE(t.Visible(IDCANCEL));
        EXPECT_FALSE(t.CloseEnabled());
        EXPECT_FALSE(t.PressEscape() && !t.IsOpen());
        t.SaveScreenshot((TestOutputDir() / "select_scanner.png").string());
        t.Choose(IDC_COMBO_SELSCAN, 1);
        t.Click(IDOK);
    });
    CScannerInfo info;
    info.Open(1, 0, 0, 0, 0, 0);
    ASSERT_EQ(info.valid, 1);
    EXPECT_EQ(info.modelCode, 84);
    EXPECT_TRUE(DialogTester::TakeProblems().empty());
    // The user's choice is told to the status-indicator tool, once.
    EXPECT_EQ(indicator.calls, 1);
}

TEST_F(Opening, SavedChoiceMatchingNoneOpensTheDialog) {
    AddProfile(57);
    AddProfile(13);
    DeviceRecord other{};
    std::memcpy(other.InquiryData + 16, "QV-8150", 7);
    ASSERT_TRUE(SaveSelectedScanner(other));
    DialogTester::OnNextModal([](DialogTester& t) { t.Click(IDOK); });
    CScannerInfo info;
    info.Open(1, 0, 0, 0, 0, 0);
    ASSERT_EQ(info.valid, 1);
    EXPECT_EQ(info.modelCode, 57);  // the first line
    EXPECT_EQ(DialogTester::PendingScripts(), 0);
    EXPECT_TRUE(DialogTester::TakeProblems().empty());
}

TEST_F(Opening, NoDialogFlagTakesTheFirstScanner) {
    // The unattended report never waits on a dialog.
    AddProfile(57);
    AddProfile(13);
    CScannerInfo info;
    info.Open(1, 0, 0, 0, 0, 1);
    ASSERT_EQ(info.valid, 1);
    EXPECT_EQ(info.modelCode, 57);
    EXPECT_TRUE(DialogTester::TakeProblems().empty());
}

TEST_F(Opening, InterfaceFilters) {
    AddProfile(84);              // USB
    AddProfile(68);              // network
    AddProfile(1);               // SCSI
    struct Case {
        int noSave;
        int interfaceFilter;
        std::vector<std::string> listed;
    };
    const Case cases[] = {
        {0, 0, {"QV-9400", "QV-8240", "QV-3091"}},
        {1, 0, {"QV-9400", "QV-3091"}},   // no-save leaves the network out
        {0, 1, {"QV-9400", "QV-3091"}},   // "USB": all but network
        {0, 2, {"QV-8240"}},              // "NW": network only
        {1, 2, {"QV-8240"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("noSave " + std::to_string(c.noSave) + " filter " + std::to_string(c.interfaceFilter));
        EXPECT_EQ(Listed(0, 0, c.noSave, c.interfaceFilter), c.listed);
    }
}

TEST_F(Opening, OptionUnitAndSpecialModelsNeedServiceMode) {
    AddProfile(44);
    EXPECT_EQ(Listed(0, 1, 0, 0), (std::vector<std::string>{"QV-FB650"}));
    EXPECT_TRUE(Listed(0, 0, 0, 0).empty());
    AddProfile(57);
    // Together with a scanner the unit is never listed.
    EXPECT_EQ(Listed(0, 1, 0, 0), (std::vector<std::string>{"QV-7700"}));

    RemoveScanners();
    AddProfile(33);  // device class 21
    EXPECT_TRUE(Listed(0, 0, 0, 0).empty());
    EXPECT_EQ(Listed(0, 1, 0, 0), (std::vector<std::string>{"QV-3970"}));
    EXPECT_EQ(Listed(1, 1, 0, 0), (std::vector<std::string>{"QV-3970"}));
    EXPECT_TRUE(Listed(2, 1, 0, 0).empty());  // another brand: not even filtered in
}

TEST_F(Opening, UnknownProductsAreAdmittedByTheirDeviceClass) {
    struct Case {
        BYTE deviceClass;
        int brandKind;
        int includeSpecial;
        bool listed;
    };
    const Case cases[] = {
        {15, 0, 0, true}, {18, 1, 0, true}, {16, 7, 0, false},  // 15-18: brand kinds 0 and 1
        {20, 0, 0, false}, {20, 0, 1, true}, {21, 1, 1, true},  // 19-21: and service mode
        {22, 0, 1, false}, {0, 1, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("class " + std::to_string(c.deviceClass) + " brand " + std::to_string(c.brandKind));
        RemoveScanners();
        emu::ModelProfile profile = *emu::ModelProfile::FindByModelCode(12);  // QV-4530: no list names it
        profile.deviceClass = c.deviceClass;
        sti::ScopedEmulatedDevice device(std::make_shared<emu::ScannerEmulator>(profile));
        EXPECT_EQ(Listed(c.brandKind, c.includeSpecial, 0, 0).size(), c.listed ? 1u : 0u);
    }
}

TEST_F(Opening, OlderIdentificationThatNoPairRewritesIsLeftOut) {
    // A scanner reporting an older identification of the maker's.
    auto older = [](const char* product) {
        emu::ModelProfile profile = *emu::ModelProfile::FindByModelCode(80);
        profile.product = product;
        profile.deviceClass = 0;  // admitted by the lists, never by its device class
        return profile;
    };
    struct Case {
        const char* why;
        std::vector<std::string> attached;  // "TQ 8640" is rewritten to QV-8640
        std::vector<std::string> listed;
    };
    const Case cases[] = {
        {"unknown older identification directly before a scanner", {"TQ 7777", "QV-7700"}, {"QV-7700"}},
        {"with a rewritten one after it", {"TQ 7777", "TQ 8640", "QV-7700"}, {"TQ 8640", "QV-7700"}},
        {"an older one of the list, before any rewrite", {"TQ 8430", "QV-7700"}, {"QV-7700"}},
        {"an older one of the list, after a rewrite", {"TQ 8640", "TQ 8430", "QV-7700"}, {"TQ 8640", "TQ 8430", "QV-7700"}},
        {"one no list names, after a rewrite", {"TQ 8640", "TQ 7777"}, {"TQ 8640"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        RemoveScanners();
        for (const std::string& product : c.attached) {
            if (product == "QV-7700") {
                AddProfile(57);
            } else if (product == "TQ 8640") {
                AddProfile(80);
            } else {
                AddProfile(older(product.c_str()));
            }
        }
        EXPECT_EQ(Listed(0, 0, 0, 0), c.listed);
    }
}

TEST_F(Opening, ProductIdentificationsAreClassified) {
    // Each list name is compared over its own length: the blanks of a
    // 16-character identification and a longer model's suffix still match.
    const struct {
        const char* productId;
        ProductClass expected;
    } cases[] = {
        {"QV-3091", ProductClass::Direct},            // first code of the list
        {"QV-7700         ", ProductClass::Direct},   // padded to 16 characters
        {"QV-9550", ProductClass::Direct},            // the last code's last row
        {"MX-5900", ProductClass::Direct},            // a partner row of a listed code
        {"QV-4560C", ProductClass::Direct},           // the "C" model of 28
        {"QV-4560", ProductClass::Direct},            // and the model it begins with
        {"TQ 8430", ProductClass::Direct},            // older identification no row names
        {"TQ 8450  ", ProductClass::Direct},
        {"QV-4120", ProductClass::Direct},            // the second list: code 5
        {"QV-5750", ProductClass::Direct},            // code 19
        {"KT-5650", ProductClass::Direct},            // a partner row of code 18
        {"KT-5530", ProductClass::Direct},            // partner identification no row names
        {"KT-5750", ProductClass::Direct},
        {"QV-FB640", ProductClass::OptionUnit},
        {"QV-FB650 ", ProductClass::OptionUnit},
        {"QV-3970", ProductClass::Special},
        {"QV-3980", ProductClass::Special},
        {"QV-4530", ProductClass::Other},             // code 12
        {"SG-4630", ProductClass::Other},             // code 14, a partner row
        {"QV-4750", ProductClass::Other},             // code 16
        {"QV-8250", ProductClass::Other},             // code 69
        {"QV-8350", ProductClass::Other},             // code 73
        {"QV-8640", ProductClass::Other},             // code 80
        {"QV-8670", ProductClass::Other},             // code 83
        {"TQ 8640", ProductClass::Other},             // older, before its rewrite
        {"TQ 7777", ProductClass::Other},
        {"QV-770", ProductClass::Other},              // shorter than every name
        {"", ProductClass::Other},
    };
    for (const auto& c : cases) EXPECT_EQ(ClassifyProduct(c.productId), c.expected) << c.productId;
}

TEST_F(Opening, EveryListedProductIsOneIdentificationKnows) {
    // The older identifications are listed as one prefix row; the pairs
    // rewrite them to names of the table.
    for (const ProductIdPair& pair : GetProductIdNormalisation()) EXPECT_TRUE(pair.productId.starts_with("TQ "));
    for (int brandKind = 0; brandKind <= 7; ++brandKind) {
        for (int includeSpecial = 0; includeSpecial <= 1; ++includeSpecial) {
            for (const InquiryFilterRow& row : GetBrandFilterLists(brandKind, includeSpecial).scsi) {
                const std::string_view product(row.Product);
                if (product == "TQ ") continue;
                const auto table = GetModelTable();
                EXPECT_TRUE(std::any_of(table.begin(), table.end(),
                                        [&](const ModelTableRow& r) { return r.name.starts_with(product); }))
                    << "brand " << brandKind << ": " << product;
            }
        }
    }
}

TEST_F(Opening, BrandListsKeepTheirSizes) {
    struct Case {
        int brandKind;
        int includeSpecial;
        size_t sti;
        size_t scsi;
    };
    const Case cases[] = {
        {0, 0, 3, 83}, {7, 1, 3, 83}, {2, 0, 1, 8}, {3, 0, 2, 4}, {4, 1, 1, 3},
        {4, 0, 1, 2},  {5, 0, 1, 3},  {6, 0, 10, 4}, {1, 0, 18, 112}, {9, 1, 18, 112},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("brand " + std::to_string(c.brandKind));
        const BrandFilterLists lists = GetBrandFilterLists(c.brandKind, c.includeSpecial);
        EXPECT_EQ(lists.sti.size(), c.sti);
        EXPECT_EQ(lists.scsi.size(), c.scsi);
    }
    // Another brand's scanner is not found under the maker's lists.
    emu::ModelProfile oem = *emu::ModelProfile::FindByModelCode(57);
    oem.vendor = "LUQUENT";
    oem.product = "LQ-7700";
    sti::EmulatedDeviceOptions oemDriver;
    oemDriver.vendorDescription = "Luquent";
    oemDriver.deviceDescription = "LQ-7700 Scanner";
    sti::ScopedEmulatedDevice device(std::make_shared<emu::ScannerEmulator>(oem), oemDriver);
    EXPECT_TRUE(Listed(0, 0, 0, 0).empty());
    EXPECT_EQ(Listed(4, 0, 0, 0), (std::vector<std::string>{"LQ-7700"}));
    EXPECT_EQ(Listed(1, 0, 0, 0), (std::vector<std::string>{"LQ-7700"}));
}

TEST_F(Opening, ScannerThatDoesNotAnswerIsNotListed) {
    auto scanner = AddProfile(57);
    AddProfile(13);
    DeviceRecord records[MAX_DEVICES];
    ASSERT_EQ(Enumerate(records), 2);
    ASSERT_TRUE(SaveSelectedScanner(records[0]));
    // The chosen scanner goes away after the enumeration's commands.
    scanner->Faults().SetOffline(true);
    CScannerInfo info;
    EXPECT_EQ(OpenScanner(&info, 1, 0), 1);  // the offline one is not listed: the other is opened
    EXPECT_EQ(info.modelCode, 13);
}

TEST_F(Opening, OptionUnitRecordIsFound) {
    AddProfile(42);
    EXPECT_EQ(FindOptionUnitRecord(nullptr), 0);
    AddProfile(44);
    DeviceRecord unit{};
    EXPECT_EQ(FindOptionUnitRecord(&unit), 1);
    EXPECT_EQ(InquiryProductId(unit.InquiryData).substr(0, 8), "QV-FB650");
}

TEST_F(Opening, FlatbedChangeIsSeenOverUsbOnly) {
    auto scanner = AddProfile(42);
    scanner->WithRuntime([](emu::DeviceRuntime& r) { r.optionUnit.attached = true; });
    CScannerInfo info;
    info.Open(1, 0, 0, 0, 0, 1);
    ASSERT_EQ(info.valid, 1);
    ASSERT_EQ(info.IsFlatbedOptionSupported(), 1);
    ASSERT_EQ(info.IsFlatbedConnected(), 1);  // OptFlatbed from the capability page
    // Connected and its record missing: a change.
    EXPECT_EQ(info.CheckFlatbedChange(0), 1);
    AddProfile(44);
    EXPECT_EQ(info.CheckFlatbedChange(0), 0);
    EXPECT_EQ(info.valid, 1);
    // Over USB 3.0 nothing is checked.
    info.connectionKind = 5;
    RemoveScanners();
    EXPECT_EQ(info.CheckFlatbedChange(0), 0);
    EXPECT_EQ(info.valid, 1);
    // A scanner that no longer answers is no longer valid.
    info.connectionKind = 3;
    scanner->Faults().SetOffline(true);
    EXPECT_EQ(info.CheckFlatbedChange(0), 1);
    EXPECT_EQ(info.valid, 0);
}

TEST_F(Opening, FlatbedUnitItselfChangesWithTheDeviceCount) {
    AddProfile(44);
    CScannerInfo info;
    info.Open(1, 0, 1, 0, 0, 1);
    ASSERT_EQ(info.valid, 1);
    ASSERT_EQ(info.modelCode, 44);
    EXPECT_EQ(info.CheckFlatbedChange(0), 0);
    AddProfile(57);  // the unit is now attached to a scanner
    EXPECT_EQ(info.CheckFlatbedChange(0), 1);
    EXPECT_EQ(info.valid, 1);
}

TEST_F(Opening, SelectionDialogLinesAndPreselection) {
    AddProfile(12, Named("emulated:12"));  // answers device class 16: the name of code 12
    AddProfile(68, Named("emulated:68"));
    AddProfile(1, Named("emulated:1"));
    DeviceRecord records[MAX_DEVICES];
    ASSERT_EQ(Enumerate(records), 3);
    CScannerInfo info;
    CUDlgSelectScanner dialog(records, 3, &records[2], TRUE, &info);
    const INT_PTR result = DialogTester::RunModal(dialog, [](DialogTester& t) {
        EXPECT_EQ(t.Items(IDC_COMBO_SELSCAN),
                  (std::vector<std::string>{"QV-4530      " " SCSI", Line("QV-8240", "LAN"),
                                            Line("QV-3091", "SCSI")}));
        EXPECT_EQ(t.Selection(IDC_COMBO_SELSCAN), 2);
        EXPECT_TRUE(t.Visible(IDCANCEL));
        t.Click(IDCANCEL);
    });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_TRUE(DialogTester::TakeProblems().empty());
}

TEST_F(Opening, SelectionDialogNamesAScannerByItsCompatibleMode) {
    // A scanner of the older codes is listed under the name of the model
    // its device class says it is, with six blanks; the other classes, and
    // a scanner that does not answer, keep the line of its own code.
    struct Case {
        const char* name;
        int profile;
        BYTE deviceClass;
        bool classReadFails;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"code 12, class 16: its own name, six blanks", 12, 16, false, "QV-4530       SCSI"},
        {"code 12, class 15: not renamed, seven blanks", 12, 15, false, "QV-4530        SCSI"},
        {"code 12, class 17: code 14's name", 12, 17, false, "QV-4630       SCSI"},
        {"code 12, class 18: code 16's name", 12, 18, false, "QV-4750       SCSI"},
        {"code 12, class 17, no answer", 12, 17, true, "QV-4530        SCSI"},
        {"code 14, class 16: code 12's name, six blanks", 14, 16, false, "QV-4530       USB"},
        {"code 14, class 17: its own name", 14, 17, false, "QV-4630       USB"},
        {"code 33, class 19: code 34's name", 33, 19, false, "QV-3980       SCSI"},
        {"code 33, class 20: code 34's name", 33, 20, false, "QV-3980       SCSI"},
        {"code 33, class 21: its own name", 33, 21, false, "QV-3970       SCSI"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RemoveScanners();
        emu::ModelProfile profile = *emu::ModelProfile::FindByModelCode(c.profile);
        profile.deviceClass = c.deviceClass;
        auto scanner = AddProfile(profile, Named("emulated:old"));
        AddProfile(1, Named("emulated:other"));
        DeviceRecord records[MAX_DEVICES];
        ASSERT_EQ(Enumerate(records), 2);
        if (c.classReadFails)
            scanner->Faults().CheckConditionOnPage(0xE0, 0xA2, emu::SenseData{.key = 0x4, .asc = 0x44});
        messages->AllowAny(IDOK);  // the failed read's own message
        CScannerInfo info;
        CUDlgSelectScanner dialog(records, 2, nullptr, TRUE, &info);
        DialogTester::RunModal(dialog, [&c](DialogTester& t) {
            const std::vector<std::string> lines = t.Items(IDC_COMBO_SELSCAN);
            ASSERT_EQ(lines.size(), 2u);
            EXPECT_EQ(lines[0], c.expected);
            EXPECT_EQ(lines[1], Line("QV-3091", "SCSI"));
            t.Click(IDCANCEL);
        });
        EXPECT_TRUE(DialogTester::TakeProblems().empty());
        scanner->Faults().Clear();
    }
}

}  // namespace

}  // namespace opening_test
