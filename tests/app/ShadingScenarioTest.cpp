// A technician's whole shading round on an emulated scanner with dust on
// its white reference, through the main window's buttons, starting on the
// factory shading data: Shading measures the dust into the factory gains,
// Shading check finds exactly those columns, User Shading's line reduction
// corrects them into the user shading, a second reduction finds nothing and
// a white sheet scans flat. The scanner ends on the user shading, also when
// a shading run in between fails (the user shading is switched back).
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "MainWindowFixture.h"
#include "app/FunctionButtons.h"
#include "device/commands/DeviceSession.h"
#include "device/commands/ImageCommands.h"
#include "device/commands/OperationCommands.h"
#include "device/commands/VendorWriteCommands.h"
#include "device/model/CScannerStatus.h"
#include "emulator/DeviceRuntime.h"
#include "emulator/ShadingSheetSource.h"
#include "imaging/CUScanRead.h"
#include "shading/CDlgShadingChecker.h"
#include "shading/CSHRevise.h"
#include "shading/CUDlgAutoAdjust.h"
#include "shading/CUDlgShadingResol.h"
#include "shading/CUDlgUserShading.h"
#include "shading/ShadingResource.h"
#include "support/EmulatedTime.h"

namespace shading_scenario_test {
namespace {

const std::string kFinished = "Finished Adjusting.";
const std::string kFailed = "Failed to adjust!";

// Reference dust at sensor columns that are whole pixels at 600, 300 and
// 100 dpi: one column on both sides, one on the front only. Mild enough for
// one reduction to take it out, and above the checker's threshold.
constexpr int kBothColumn = 1200;
constexpr int kFrontColumn = 3000;
// Where an earlier shading left a stain in the user shading: the reduction
// must write the user shading anew, not keep what it held.
constexpr int kStaleColumn = 2400;
constexpr double kDustPercent = 5;
constexpr int kCheckThreshold = 3;
constexpr int kSheetDpi = 100;
constexpr DWORD kTransfer = 256 * 1024;

using Pixels = std::vector<std::int32_t>;

void Click(CHarrowfeldDlg& dlg, UINT id) { dlg.SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }

std::string Shot(const std::string& name) {
    return (TestOutputDir() / ("shading_scenario_" + name + ".png")).string();
}

struct ScenarioCase {
    const char* name;
    int model;
    bool checker;  // the Shading check button opens the coefficient checker
    int lead;      // gain entry of sensor column 0 on the line the checker opens on
    int checkDpi;  // that line's resolution
    bool greyLast;  // the reduction's last pass is grey: channel 0 only
    bool failBetween;  // a shading run between the reductions fails at the scanner
};

const ScenarioCase kCases[] = {
    {"m37_default", 37, true, 24, 600, false, true},
    {"m41_code40", 41, true, 0, 300, false, false},
    {"m42_code42", 42, true, 0, 300, true, false},
    {"m62_reduction", 62, false, 0, 0, false, false},
};

void PrintTo(const ScenarioCase& c, std::ostream* os) { *os << c.name; }

// The gain entries (checker pixel indices) of the dust on one side.
std::vector<int> DustEntries(const ScenarioCase& c, int side) {
    std::vector<int> entries;
    for (const int column : {kBothColumn, kFrontColumn}) {
        if (column == kFrontColumn && side != 0) continue;
        entries.push_back(c.lead + column * c.checkDpi / 600);
    }
    return entries;
}

// The 600-dpi scan pixels of the dust on one side (the reduction's last pass).
Pixels DustPixels(int side) { return side == 0 ? Pixels{kBothColumn, kFrontColumn} : Pixels{kBothColumn}; }

struct Reduction {
    std::string end;
    std::array<Pixels, 3> front;
    std::array<Pixels, 3> back;
    // What the scanner took unreserved while the runner ran the reduction.
    std::size_t unreserved = 0;
    std::vector<std::vector<std::uint8_t>> unreservedBlocks;
};

class ShadingScenario : public MainWindow, public ::testing::WithParamInterface<ScenarioCase> {
protected:
    void SetUp() override {
        MainWindow::SetUp();
        SetPollPauseForTest([](DWORD) {});
        SetMessagePumpForTest([] {});
    }
    void TearDown() override {
        time.reset();
        SetPollPauseForTest(nullptr);
        SetMessagePumpForTest(nullptr);
        MainWindow::TearDown();
    }

    void Attach(int model) {
        emu::ModelProfile profile = *emu::ModelProfile::FindByModelCode(model);
        profile.presetBlocks.push_back({"shadingsource", {1, 0}});
        oem = DriverOf(profile).vendorDescription.empty() ? 0 : 1;
        scanner = AddProfile(profile, DriverOf(profile));
        ASSERT_TRUE(scanner);
        time = std::make_unique<EmulatedTime>(*scanner);
        auto sheet = std::make_shared<emu::ShadingSheetSource>();
        scanner->WithRuntime([&](emu::DeviceRuntime& r) {
            r.scan.source = sheet;
            r.shadingSensor.referenceDust = {{-1, kStaleColumn, 1, kDustPercent}};
        });
        // An old shading of the user set with its stain, then the factory
        // data in use and the reference dusty where it is now.
        {
            CScannerInfo info;
            info.Open(1, oem, 1, 0, 0, 1);
            ASSERT_EQ(info.valid, 1);
            ASSERT_EQ(StartShadingRun1(info.hostAdapterId, info.targetId, 0x85, 3), 1);
            time->Advance(60000);
            CScannerStatus status(&info);
            ASSERT_TRUE(status.Read(TRUE, TRUE));
            ASSERT_EQ(status.scannerState, 0);
            ASSERT_EQ(status.statusWord, 1u);
            ASSERT_EQ(SetShadingSource(info.hostAdapterId, info.targetId, 0), 1);
            EndDeviceSession();
        }
        scanner->WithRuntime([&](emu::DeviceRuntime& r) {
            r.shadingSensor.referenceDust = {{-1, kBothColumn, 1, kDustPercent}, {0, kFrontColumn, 1, kDustPercent}};
        });
    }
    int SourceNow() const {
        const auto block = scanner->StoredBlock("shadingsource");
        return block && !block->empty() ? (*block)[0] : -1;
    }

    // Shading: the choice (where asked) with OK, the runner's start and end.
    std::string RunShading(CHarrowfeldDlg& dlg) {
        std::string end;
        const auto drive = [&end](DialogTester& r) {
            EXPECT_NE(dynamic_cast<CUDlgAutoAdjust*>(&r.Window()), nullptr);
            r.Pump();
            EXPECT_TRUE(r.FireTimer(CUDlgAutoAdjust::kStartTimerId));
            end = r.Text(IDC_STATIC_ADJUST);
            EXPECT_TRUE(r.Click(IDOK));
        };
        DialogTester::OnNextModal([&](DialogTester& d) {
            if (dynamic_cast<CUDlgShadingResol*>(&d.Window()) == nullptr) return drive(d);
            DialogTester::OnNextModal(drive);
            EXPECT_TRUE(d.Click(IDOK));
        });
        Click(dlg, IDC_BUTTON_SHADING);
        EXPECT_EQ(DialogTester::PendingScripts(), 0);
        return end;
    }

    // User Shading's Start: the line reduction, its engine's streak lists
    // taken while the runner still shows its end.
    Reduction RunReduction(CHarrowfeldDlg& dlg, const std::string& shot) {
        Reduction out;
        DialogTester::OnNextModal([&](DialogTester& d) {
            EXPECT_NE(dynamic_cast<CUDlgUserShading*>(&d.Window()), nullptr);
            d.Pump();
            DialogTester::OnNextModal([&](DialogTester& r) {
                auto& runner = static_cast<CUDlgAutoAdjust&>(r.Window());
                r.Pump();
                const std::size_t before = scanner->UnreservedCount();
                EXPECT_TRUE(r.FireTimer(CUDlgAutoAdjust::kStartTimerId));
                out.unreserved = scanner->UnreservedCount() - before;
                const auto kept = scanner->UnreservedCommands();
                const std::size_t shown = std::min(out.unreserved, kept.size());
                out.unreservedBlocks.assign(kept.end() - static_cast<std::ptrdiff_t>(shown), kept.end());
                out.end = r.Text(IDC_STATIC_ADJUST);
                if (runner.m_pEngine != nullptr) {
                    out.front = runner.m_pEngine->FrontStreakPixels;
                    out.back = runner.m_pEngine->BackStreakPixels;
                }
                EXPECT_TRUE(r.Click(IDOK));
            });
            EXPECT_TRUE(d.Click(IDC_BUTTON_SHADING_START));
            EXPECT_TRUE(d.SaveScreenshot(Shot(shot)));
            EXPECT_TRUE(d.Click(IDCANCEL));
        });
        Click(dlg, IDC_BUTTON_USER_SHADING);
        EXPECT_EQ(DialogTester::PendingScripts(), 0);
        return out;
    }

    std::shared_ptr<emu::ScannerEmulator> scanner;
    std::unique_ptr<EmulatedTime> time;
    int oem = 0;
};

TEST_P(ShadingScenario, DustFoundCorrectedAndGone) {
    const ScenarioCase& c = GetParam();
    Attach(c.model);
    WriteDorvik("OEM=" + std::to_string(oem) + "\n[ShadingCheck]\nThreshold=" + std::to_string(kCheckThreshold) +
                "\n[ShadingCheckT4412R]\nThreshold=" + std::to_string(kCheckThreshold) +
                "\n[ShadingCheckT2279R]\nThreshold=" + std::to_string(kCheckThreshold) +
                "\n[SHRevise]\nSubScanMag=20\nReadCount=1\n");
    messages->AllowAny(IDOK);  // the cleaning and sheet prompts, and a failed run's reason
    Reduction first;
    Reduction second;
    bool twoSides = true;
    Run([&](CHarrowfeldDlg& dlg, DialogTester& t) {
        ASSERT_EQ(dlg.m_scanner.valid, 1);
        twoSides = dlg.m_scanner.SideID != 1;
        t.Pump();
        EXPECT_EQ(RunShading(dlg), kFinished);
        EXPECT_EQ(SourceNow(), 0);

        if (c.checker) {
            DialogTester::OnNextModal([&](DialogTester& d) {
                auto* checker = dynamic_cast<CDlgShadingChecker*>(&d.Window());
                ASSERT_NE(checker, nullptr);
                for (int side = 0; side < 2; ++side) {
                    const std::vector<int> entries = DustEntries(c, side);
                    for (int colour = 0; colour < 3; ++colour) {
                        const ShadingDustChannel& channel = checker->m_dust[static_cast<size_t>(side * 3 + colour)];
                        EXPECT_EQ(channel.dustPixels, entries) << side << colour;
                        // The pixel numbers shown count from 1.
                        EXPECT_TRUE(std::find(entries.begin(), entries.end(), channel.maxPixel - 1) != entries.end())
                            << side << colour << " " << channel.maxPixel;
                        EXPECT_LE(channel.maxDeviation, -kCheckThreshold);
                    }
                }
                EXPECT_EQ(d.Text(IDC_STATIC_NUM_DIFF_G), "0002");
                EXPECT_TRUE(d.SaveScreenshot(Shot(std::string(c.name) + "_checker")));
                EXPECT_TRUE(d.PressEscape());
            });
            Click(dlg, IDC_BUTTON_CHADING_CHECK_TEST);
            EXPECT_EQ(DialogTester::PendingScripts(), 0);
        }

        first = RunReduction(dlg, std::string(c.name) + "_first_reduction");
        EXPECT_EQ(SourceNow(), 1);
        if (c.failBetween) {
            scanner->WithRuntime([](emu::DeviceRuntime& r) {
                r.shadingRuns.nextEndings = {emu::RunEnding(emu::RunEnd::HardwareError, std::nullopt, 0x31)};
            });
            EXPECT_EQ(RunShading(dlg), kFailed);
            EXPECT_EQ(SourceNow(), 1) << "the user shading back after the failed run";
        }
        second = RunReduction(dlg, std::string(c.name) + "_second_reduction");
        Close(t);
    });

    EXPECT_EQ(first.end, kFinished);
    for (int ch = 0; ch < 3; ++ch) {
        SCOPED_TRACE(ch);
        const bool read = ch == 0 || !c.greyLast;
        EXPECT_EQ(first.front[static_cast<size_t>(ch)], read ? DustPixels(0) : Pixels{});
        EXPECT_EQ(first.back[static_cast<size_t>(ch)], read && twoSides ? DustPixels(1) : Pixels{});
        EXPECT_TRUE(second.front[static_cast<size_t>(ch)].empty());
        EXPECT_TRUE(second.back[static_cast<size_t>(ch)].empty());
    }
    EXPECT_EQ(second.end, kFinished);
    EXPECT_EQ(SourceNow(), 1);
    EXPECT_FALSE(scanner->ReservedBy().has_value());

    // A white sheet through the user shading: no column stands out where
    // the dust or the old stain was, nor anywhere on the sheet.
    CScannerInfo info;
    info.Open(1, oem, 1, 0, 0, 1);
    ASSERT_EQ(info.valid, 1);
    std::vector<BYTE> buffer(kTransfer);
    CUScanRead scan(&info, nullptr);
    int reserved = 0;
    ASSERT_EQ(scan.ScanShadingSheetColor(buffer.data(), kTransfer, kSheetDpi, &reserved), 1);
    DWORD* columns[6] = {};
    int count = 0;
    scan.GetColorAverages(&columns[0], &columns[1], &columns[2], &columns[3], &columns[4], &columns[5], &count);
    const int border = 8 * kSheetDpi * 10 / 254 + 2;
    ASSERT_GT(count, kFrontColumn * kSheetDpi / 600 + border);
    for (int k = 0; k < 6; ++k) {
        if (k >= 3 && info.SideID == 1) break;
        int steps = 0;
        for (int x = border + 1; x < count - border; ++x)
            steps += std::abs(static_cast<int>(columns[k][x]) - static_cast<int>(columns[k][x - 1])) > 2;
        EXPECT_EQ(steps, 0) << "channel " << k;
    }
    scan.FreeAverages(1);
}

// The user shading dialog reserves the scanner for its Start and hands the
// reservation to the runner: the sheet scans keep it, so the flash read of
// the shading data and the write of the revised gains go out reserved.
TEST_P(ShadingScenario, TheReductionKeepsTheDialogsReservation) {
    const ScenarioCase& c = GetParam();
    Attach(c.model);
    WriteDorvik("OEM=" + std::to_string(oem) + "\n[SHRevise]\nSubScanMag=20\nReadCount=1\n");
    messages->AllowAny(IDOK);
    Reduction reduction;
    std::vector<WireCommand> wire;
    Run([&](CHarrowfeldDlg& dlg, DialogTester& t) {
        ASSERT_EQ(dlg.m_scanner.valid, 1);
        t.Pump();
        WireLog::Get().Clear();
        reduction = RunReduction(dlg, std::string(c.name) + "_reserved_reduction");
        wire = WireLog::Get().Commands();
        Close(t);
    });
    EXPECT_EQ(reduction.end, kFinished);
    EXPECT_EQ(reduction.unreserved, 0u);
    for (const auto& block : reduction.unreservedBlocks)
        ADD_FAILURE() << "unreserved: " << ::testing::PrintToString(block);
    EXPECT_FALSE(scanner->ReservedBy().has_value());

    // The revised user half of the shading area as it went to the flash:
    // the first 24-bit flash write's command block, the number of writes
    // and the bytes of each. The default family writes 128 KiB at its area
    // (0xC0000) + 0x20000, codes 40-41 at 0x1B0000 + 0x20000 in one write,
    // codes 42-43 in 8 KiB pieces from 0x7A0000; the 62 family writes with
    // its 32-bit command.
    struct FlashRow {
        int model;
        std::vector<std::uint8_t> first;
        std::size_t writes;
        std::size_t bytesEach;
    };
    const FlashRow rows[] = {
        {37, {0xE1, 0x00, 0xA9, 0x0E, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00}, 1, 0x20000},
        {41, {0xE1, 0x00, 0xA9, 0x1D, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00}, 1, 0x20000},
        {42, {0xE1, 0x00, 0xA9, 0x7A, 0x00, 0x00, 0x00, 0x20, 0x00, 0x00}, 48, 0x2000},
        {62, {}, 0, 0},
    };
    const auto row =
        std::find_if(std::begin(rows), std::end(rows), [&](const FlashRow& r) { return r.model == c.model; });
    ASSERT_NE(row, std::end(rows));
    std::vector<std::vector<std::uint8_t>> writes;
    for (const WireCommand& w : wire)
        if (w.cdb.size() > 2 && w.cdb[0] == 0xE1 && w.cdb[2] == 0xA9) {
            writes.emplace_back(w.cdb.begin(), w.cdb.end());
            EXPECT_EQ(w.dataOut.size(), row->bytesEach);
        }
    EXPECT_EQ(writes.size(), row->writes);
    if (!writes.empty()) {
        EXPECT_EQ(writes.front(), row->first);
    }
}

INSTANTIATE_TEST_SUITE_P(Families, ShadingScenario, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

}  // namespace shading_scenario_test
