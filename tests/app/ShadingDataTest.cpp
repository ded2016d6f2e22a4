// The shading data dialog as a technician opens it from the main window on
// an emulated scanner: what it offers by access and model, Get into both
// file forms of several families, Put of a file into the scanner's flash, a
// file that is refused or fails to load writing nothing, the wait box shown
// while a transfer runs and gone afterwards; the resolution choice before a
// shading run and the shading-sheet table. A picture of each dialog is kept.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "MainWindowFixture.h"
#include "app/FunctionButtons.h"
#include "device/commands/DeviceSession.h"
#include "emulator/FlashArea.h"
#include "emulator/ShadingFlashContent.h"
#include "foundation/WorkFolder.h"
#include "platform/PrivateProfile.h"
#include "platform/ui/MessageService.h"
#include "resources/StringIds.h"
#include "shading/CUDlgLoadWrite.h"
#include "shading/CUDlgShadingData.h"
#include "shading/CUDlgShadingResol.h"
#include "shading/CUDlgShadingSheetInfomation.h"
#include "shading/CheckShadingFile.h"
#include "shading/ShadingResource.h"
#include "support/TempDir.h"
#include "support/VanishAtCommand.h"

namespace shading_data_test {
namespace {

void Click(CHarrowfeldDlg& dlg, UINT id) { dlg.SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }

using Bytes = std::vector<BYTE>;

CUDlgShadingData& ShadingOf(DialogTester& d) { return static_cast<CUDlgShadingData&>(d.Window()); }

std::string Shot(const std::string& name) { return (TestOutputDir() / ("shading_" + name + ".png")).string(); }

// The fields of each line of a CSV file (CR LF lines).
std::vector<std::vector<std::string>> ReadCsv(const std::string& path) {
    std::vector<std::vector<std::string>> rows;
    std::ifstream in(path, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::vector<std::string> fields;
        std::string field;
        std::istringstream split(line);
        while (std::getline(split, field, ',')) fields.push_back(field);
        if (!line.empty() && line.back() == ',') fields.emplace_back();
        rows.push_back(std::move(fields));
    }
    return rows;
}

void WriteCsv(const std::string& path, const std::vector<std::vector<std::string>>& rows) {
    std::ofstream out(path, std::ios::binary);
    for (const auto& row : rows) {
        for (size_t i = 0; i < row.size(); ++i) out << (i ? "," : "") << row[i];
        out << "\r\n";
    }
}

// The vendor write of the 24-bit flash page, or the 32-bit flash write.
bool IsFlashWrite(const WireCommand& command) {
    return (command.cdb[0] == 0xE1 && command.cdb[2] == 0xA9) || command.cdb[0] == 0xF1;
}

std::size_t FlashWrites() {
    const auto& commands = WireLog::Get().Commands();
    return static_cast<std::size_t>(std::count_if(commands.begin(), commands.end(), IsFlashWrite));
}

// The shading-source page's second byte as every scanner here holds it: the
// dialog never edits it, so a source write carries it back unchanged.
constexpr BYTE kHeldSecond = 0x5B;

bool ShadingSourceWritten() {
    for (const WireCommand& command : WireLog::Get().Commands())
        if (command.cdb[0] == 0xE1 && command.cdb[2] == 0xA4) return true;
    return false;
}

// Passes every box on to the test's scripted service after letting the
// test look at the windows while the handler that shows it still runs.
class MessageHook final : public IMessageService {
public:
    MessageHook(IMessageService& next, std::function<void()> onMessage)
        : m_next(next), m_onMessage(std::move(onMessage)), m_previous(SetMessageService(this)) {}
    ~MessageHook() override { SetMessageService(m_previous); }
    int ShowMessage(const std::string& text, const std::string& caption, UINT type) override {
        m_onMessage();
        return m_next.ShowMessage(text, caption, type);
    }
    bool ChooseFile(const FileDialogRequest& request, std::string& path) override {
        return m_next.ChooseFile(request, path);
    }
    bool ChooseFolder(const std::string& title, const std::string& initialFolder, std::string& path) override {
        return m_next.ChooseFolder(title, initialFolder, path);
    }

private:
    IMessageService& m_next;
    std::function<void()> m_onMessage;
    IMessageService* m_previous;
};

}  // namespace

class ShadingDataDialog : public MainWindow {
protected:
    void SetUp() override {
        MainWindow::SetUp();
        SetWorkFolderRootForTesting((Dir().path() / "documents").string());
        std::filesystem::create_directories(Dir().path() / "documents");
        std::filesystem::create_directories(Dir().path() / "files");
    }
    void TearDown() override {
        SetWorkFolderRootForTesting("");
        MainWindow::TearDown();
    }

    struct Access {
        int brandKind = 0;       // the brand filter the scanner was opened with
        int engineering = 0;     // the "WQJ" keyword
        int shadingSource = 1;   // what the scanner reports
    };

    // Attaches a new scanner of `code`, runs the main window and clicks
    // "Shading data..."; `script` sees the dialog. False when none opened.
    // A code without a profile of its own is built on the pages of `pagesOf`.
    bool Open(int code, const Access& access, const std::function<void(DialogTester&, CUDlgShadingData&)>& script,
              int pagesOf = 0) {
        RemoveScanners();
        emu::ModelProfile profile = pagesOf ? ProfileAs(code, pagesOf) : *emu::ModelProfile::FindByModelCode(code);
        profile.presetBlocks.push_back({"shadingsource", {static_cast<std::uint8_t>(access.shadingSource), kHeldSecond}});
        // An OEM partner's product (41) is listed under its partner's name.
        const sti::EmulatedDeviceOptions driver = DriverOf(profile);
        scanner = AddProfile(profile, driver);
        area = *emu::ShadingFlashAreaOf(code);
        bool opened = false;
        Run(
            [&](CHarrowfeldDlg& dlg, DialogTester& t) {
                ASSERT_EQ(dlg.m_scanner.valid, 1);
                ASSERT_EQ(dlg.m_scanner.modelCode, code);
                dlg.m_scanner.brandKind = access.brandKind;
                DialogTester::OnNextModal([&](DialogTester& d) {
                    opened = true;
                    script(d, ShadingOf(d));
                });
                WireLog::Get().Clear();
                if (armBeforeOpening) armBeforeOpening(*scanner);
                Click(dlg, IDC_BUTTON_SHADING_DATA);
                EXPECT_EQ(DialogTester::PendingScripts(), 0);
                EXPECT_EQ(t.TimerInterval(kPollTimerId), kPollRestartAtOnceMs);
                EXPECT_EQ(ScannerReserved, 0);
                EXPECT_FALSE(scanner->ReservedBy().has_value());
                Close(t);
            },
            [&](CHarrowfeldDlg& dlg) {
                dlg.m_bFactorySwitch = access.engineering;
                if (!driver.vendorDescription.empty()) dlg.m_settings.OEM = 1;
            });
        return opened;
    }

    std::string File(const std::string& name) const { return (Dir().path() / "files" / name).string(); }

    std::string Remembered() const {
        char value[1024] = {};
        GetPrivateProfileStringA("Setup", "ShadingDataPath", "", value, sizeof value,
                                 (Dir().path() / "program" / "Dorvik.ini").c_str());
        return value;
    }

    // A new scanner's shading area of the model.
    std::vector<BYTE> NewArea(int code) const {
        std::vector<BYTE> bytes(area.size);
        emu::NewScannerFlashContent(code, area.offset, bytes);
        return bytes;
    }

    // The emulated flash over the shading area (a page never written holds
    // a new scanner's content).
    std::vector<BYTE> AreaInFlash(int code) const {
        std::vector<BYTE> bytes(area.size);
        for (std::uint32_t done = 0; done < area.size; done += emu::kFlashPageSize) {
            const std::uint32_t at = area.offset + done;
            const std::span<BYTE> page(bytes.data() + done, emu::kFlashPageSize);
            char name[16];
            std::snprintf(name, sizeof(name), "flash.%03x", static_cast<unsigned>(at / emu::kFlashPageSize));
            const auto stored = scanner->StoredBlock(name);
            if (stored && stored->size() == emu::kFlashPageSize)
                std::copy(stored->begin(), stored->end(), page.begin());
            else
                emu::NewScannerFlashContent(code, at, page);
        }
        return bytes;
    }

    // The dialog is usable again: enabled, no wait box, nothing reserved.
    static void ExpectIdle(CUDlgShadingData& dlg) {
        EXPECT_TRUE(dlg.IsWindowEnabled());
        EXPECT_EQ(dlg.m_pLoadWriteDlg, nullptr);
        EXPECT_EQ(dlg.m_bReserved, 0);
        EXPECT_EQ(ScannerReserved, 0);
    }

    std::shared_ptr<emu::ScannerEmulator> scanner;
    emu::ShadingFlashArea area;
    // Faults the scanner shows from the click on "Shading data..." on.
    std::function<void(emu::ScannerEmulator&)> armBeforeOpening;
};

TEST_F(ShadingDataDialog, OpensWithTheControlsItsAccessAndModelAllow) {
    struct Case {
        const char* name;
        int code;
        Access access;
        bool put;          // Put, the raw box and the address are offered
        bool userShading;  // the "Use User Shading" box is offered
        bool checked;      // ... and set
        const char* address;
        const char* versions;  // set when the version group shows
        int pagesOf;           // a code without a profile: the pages of another
    };
    const Case cases[] = {
        {"restricted_22", 22, {0, 0, 1}, false, false, true, "", "", 0},
        {"partner_restricted_33", 33, {1, 0, 0}, false, false, false, "", "", 0},
        {"full_22", 22, {0, 1, 1}, true, true, true, "Address:0x180000", "", 0},
        {"other_brand_12_factory_source", 12, {2, 0, 0}, true, true, false, "Address:0x0c0000", "", 0},
        {"full_47", 47, {0, 1, 1}, true, false, false, "", "", 0},
        {"full_54", 54, {0, 1, 1}, true, false, false, "", "", 0},
        {"full_62", 62, {0, 1, 1}, true, true, true, "Address:0xa00000", "", 0},
        {"full_45_no_versions", 45, {0, 1, 1}, true, true, true, "", "", 0},
        {"full_40_versions", 40, {0, 1, 1}, true, true, true, "", "set", 45},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool opened = Open(c.code, c.access, [&](DialogTester& d, CUDlgShadingData& dlg) {
            EXPECT_EQ(d.Title(), "Shading data");
            EXPECT_TRUE(d.Visible(IDC_BUTTON_GET));
            EXPECT_TRUE(d.Visible(IDCANCEL));
            EXPECT_FALSE(d.Visible(IDC_BUTTON_CONV_TO));
            EXPECT_FALSE(d.Visible(IDC_BUTTON_CONV_FROM));
            EXPECT_EQ(d.Visible(IDC_BUTTON_PUT), c.put);
            EXPECT_EQ(d.Enabled(IDC_BUTTON_PUT), c.put);
            EXPECT_EQ(d.Visible(IDC_CHECK_RAWDATA), c.put);
            EXPECT_EQ(d.Visible(IDC_STATIC_ADDRESS), c.put);
            EXPECT_EQ(d.Visible(IDC_CHECK_USE_USER_SHADING), c.userShading);
            EXPECT_EQ(dlg.m_bUseUserShading, c.checked ? 1 : 0);
            EXPECT_EQ(d.Checked(IDC_CHECK_USE_USER_SHADING), c.checked);
            if (*c.address) {
                EXPECT_EQ(d.Text(IDC_STATIC_ADDRESS), c.address);
            }
            // The raw box starts clear and every object follows it.
            EXPECT_FALSE(d.Checked(IDC_CHECK_RAWDATA));
            EXPECT_EQ(dlg.m_shadingData.m_bRawData + dlg.m_shadingData40.m_bRawData +
                          dlg.m_shadingData42.m_bRawData + dlg.m_shadingData62.m_bRawData +
                          dlg.m_shadingData84.m_bRawData,
                      0);
            const bool versions = *c.versions != '\0';
            EXPECT_EQ(d.Visible(IDC_STATIC_SH_DATA_VETR_TITLE), versions);
            EXPECT_EQ(d.Visible(IDC_STATIC_300DPI_VER), versions);
            if (versions) {
                WORD v300 = 0;
                WORD v600 = 0;
                ASSERT_EQ(dlg.m_shadingData40.ReadShadingVersion(v300, v600), 1);
                EXPECT_EQ(d.Text(IDC_STATIC_300DPI_VER), std::to_string(v300));
                EXPECT_EQ(d.Text(IDC_STATIC_600DPI_VER), std::to_string(v600));
            }
            EXPECT_TRUE(d.SaveScreenshot(Shot(c.name)));
            d.Click(IDCANCEL);
        }, c.pagesOf);
        EXPECT_TRUE(opened);
        // Codes 47-53 and 54 never ask for the shading source.
        bool asked = false;
        for (const WireCommand& command : WireLog::Get().Commands())
            if (command.cdb[0] == 0xE0 && command.cdb[2] == 0xA4) asked = true;
        EXPECT_EQ(asked, c.code < 47 || c.code > 54);
    }
}

TEST_F(ShadingDataDialog, AFailedShadingSourceQueryIsReportedAndTheSetUpCompletes) {
    armBeforeOpening = [](emu::ScannerEmulator& s) {
        s.Faults().CheckConditionOnPage(0xE0, 0xA4, {.key = 4, .asc = 0x44, .ascq = 0x00});
    };
    messages->AllowAny(IDOK);
    Open(22, {0, 0, 1}, [&](DialogTester& d, CUDlgShadingData& dlg) {
        scanner->Faults().Clear();
        // The restricted view and the raw flags hold all the same.
        EXPECT_FALSE(d.Visible(IDC_BUTTON_PUT));
        EXPECT_FALSE(d.Visible(IDC_CHECK_RAWDATA));
        EXPECT_EQ(dlg.m_bUseUserShading, 0);
        EXPECT_EQ(dlg.m_shadingData.m_bRawData, 0);
        d.Click(IDCANCEL);
    });
    const auto& shown = messages->shown();
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back().text, "Failed to adjust!");
    EXPECT_EQ(shown.back().type & MB_ICONMASK, MB_ICONSTOP);
}

TEST_F(ShadingDataDialog, GetSavesTheScannersAreaInTheChosenForm) {
    struct Case {
        const char* name;
        int code;
        bool raw;
        size_t rows;
        size_t columns;
    };
    const Case cases[] = {
        {"default_raw", 22, true, 65536, 4},     {"default_decoded", 22, false, 16384, 28},
        {"code45_decoded", 45, false, 7776, 80}, {"code47_raw", 47, true, 65536, 8},
        {"code54_decoded", 54, false, 5184, 48}, {"code84_decoded", 84, false, 7344, 116},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = File(std::string(c.name) + ".csv");
        messages->ExpectFile(path);
        messages->Expect("Complete");
        Open(c.code, {0, 1, 1}, [&](DialogTester& d, CUDlgShadingData& dlg) {
            if (c.raw) {
                EXPECT_TRUE(d.Click(IDC_CHECK_RAWDATA));
            }
            EXPECT_TRUE(d.Click(IDC_BUTTON_GET));
            ExpectIdle(dlg);
            d.Click(IDCANCEL);
        });
        ASSERT_FALSE(messages->shown().empty());
        EXPECT_EQ(messages->shown().back().type & MB_ICONMASK, MB_ICONINFORMATION);
        EXPECT_EQ(Remembered(), path);
        const auto rows = ReadCsv(path);
        ASSERT_EQ(rows.size(), c.rows);
        EXPECT_EQ(rows.front().size(), c.columns);
        EXPECT_EQ(rows.back().size(), c.columns);
        if (c.raw) {
            // Column k of row r is the area's byte at 64 KiB x k + r.
            const std::vector<BYTE> bytes = NewArea(c.code);
            size_t mismatches = 0;
            for (size_t r = 0; r < rows.size(); ++r)
                for (size_t k = 0; k < c.columns; ++k)
                    if (rows[r][k] != std::to_string(bytes[0x10000 * k + r])) ++mismatches;
            EXPECT_EQ(mismatches, 0u);
        }
    }
}

TEST_F(ShadingDataDialog, TheChooserNumbersSuccessiveFilesOn) {
    // The first Get proposes SH0000.csv in the ScanLog work folder; after it
    // the next Get proposes the next number in the chosen folder, a Put the
    // same one; after SH9999 the numbers start again.
    messages->ExpectFile(File("SH0000.csv"));
    messages->Expect("Complete");
    messages->ExpectFile(File("SH9999.csv"));
    messages->Expect("Complete");
    messages->ExpectFile("");
    messages->ExpectFile("");
    Open(22, {0, 1, 1}, [&](DialogTester& d, CUDlgShadingData&) {
        EXPECT_TRUE(d.Click(IDC_CHECK_RAWDATA));
        EXPECT_TRUE(d.Click(IDC_BUTTON_GET));
        EXPECT_TRUE(d.Click(IDC_BUTTON_GET));
        EXPECT_TRUE(d.Click(IDC_BUTTON_GET));  // cancelled
        EXPECT_TRUE(d.Click(IDC_BUTTON_PUT));  // cancelled
        d.Click(IDCANCEL);
    });
    const auto& requests = messages->fileRequests();
    ASSERT_EQ(requests.size(), 4u);
    std::string scanLog;
    ASSERT_TRUE(GetWorkFolder(scanLog, "ScanLog"));
    const std::string files = (Dir().path() / "files").string() + "/";
    struct Expected {
        bool save;
        std::string folder;
        const char* name;
    };
    const Expected expected[] = {
        {true, scanLog, "SH0000.csv"}, {true, files, "SH0001.csv"}, {true, files, "SH0000.csv"},
        {false, files, "SH9999.csv"}};
    for (size_t i = 0; i < requests.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(requests[i].save, expected[i].save);
        EXPECT_EQ(requests[i].initialFolder, expected[i].folder);
        EXPECT_EQ(requests[i].fileName, expected[i].name);
        EXPECT_EQ(requests[i].filter, "Csv file (*.csv)|*.csv||");
        EXPECT_EQ(requests[i].defaultExtension, "csv");
    }
    EXPECT_EQ(Remembered(), File("SH9999.csv"));
}

TEST_F(ShadingDataDialog, PutWritesTheFileIntoTheScannerAndChoosesTheShadingSource) {
    struct Case {
        const char* name;
        int code;
        bool setsSource;  // the family has a choice of shading source
        int reported;     // the source the scanner reports when the dialog opens
        bool user;        // "Use User Shading" at the Put
    };
    const Case cases[] = {
        {"default_22", 22, true, 1, false},
        {"default_22_user_shading", 22, true, 0, true},
        {"code47", 47, false, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string got = File(std::string(c.name) + "_got.csv");
        const std::string changed = File(std::string(c.name) + "_changed.csv");
        messages->ExpectFile(got);
        messages->Expect("Complete");
        messages->ExpectFile(changed);
        messages->Expect("Complete");
        // One byte of the user half's first slice changed in the raw file.
        const size_t row = 5;
        BYTE newValue = 0;
        Open(c.code, {0, 1, c.reported}, [&](DialogTester& d, CUDlgShadingData& dlg) {
            EXPECT_TRUE(d.Click(IDC_CHECK_RAWDATA));
            EXPECT_TRUE(d.Click(IDC_BUTTON_GET));
            auto rows = ReadCsv(got);
            ASSERT_GT(rows.size(), row);
            newValue = static_cast<BYTE>((std::stoi(rows[row][2]) + 1) % 256);
            rows[row][2] = std::to_string(newValue);
            WriteCsv(changed, rows);
            if (c.setsSource) {  // turned from what the scanner reported
                EXPECT_TRUE(d.Click(IDC_CHECK_USE_USER_SHADING));
                EXPECT_EQ(d.Checked(IDC_CHECK_USE_USER_SHADING), c.user);
            }
            WireLog::Get().Clear();
            EXPECT_TRUE(d.Click(IDC_BUTTON_PUT));
            EXPECT_GT(FlashWrites(), 0u);
            EXPECT_EQ(ShadingSourceWritten(), c.setsSource);
            ExpectIdle(dlg);
            d.Click(IDCANCEL);
        });
        std::vector<BYTE> expected = NewArea(c.code);
        expected[0x20000 + row] = newValue;
        EXPECT_TRUE(AreaInFlash(c.code) == expected);
        if (c.setsSource) {
            const std::uint8_t source = c.user ? 1 : 0;
            EXPECT_EQ(scanner->StoredBlock("shadingsource"), (std::vector<std::uint8_t>{source, kHeldSecond}));
        }
    }
}

TEST_F(ShadingDataDialog, AFailedShadingSourceCommandAfterAPutIsReportedNotComplete) {
    // The shading source is read (0xE0) and then written (0xE1) after the
    // data went into the flash; either failing is the failure of the Put.
    struct Case {
        const char* name;
        BYTE opcode;
        bool writeSent;
    };
    const Case cases[] = {{"query_fails", 0xE0, false}, {"write_fails", 0xE1, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string got = File(std::string("source_") + c.name + "_got.csv");
        const std::string changed = File(std::string("source_") + c.name + "_changed.csv");
        messages->ExpectFile(got);
        messages->Expect("Complete");
        messages->ExpectFile(changed);
        messages->Expect("");  // the command's own error
        messages->Expect("Failed to adjust!");
        size_t beforePut = 0;
        BYTE newValue = 0;
        Open(22, {0, 1, 1}, [&](DialogTester& d, CUDlgShadingData& dlg) {
            EXPECT_TRUE(d.Click(IDC_CHECK_RAWDATA));
            EXPECT_TRUE(d.Click(IDC_BUTTON_GET));
            auto rows = ReadCsv(got);
            ASSERT_FALSE(rows.empty());
            newValue = static_cast<BYTE>((std::stoi(rows[0][2]) + 1) % 256);
            rows[0][2] = std::to_string(newValue);
            WriteCsv(changed, rows);
            // Cleared, so that a write that got through would show.
            EXPECT_TRUE(d.Click(IDC_CHECK_USE_USER_SHADING));
            scanner->Faults().CheckConditionOnPage(c.opcode, 0xA4, {.key = 4, .asc = 0x44, .ascq = 0x00});
            beforePut = messages->shown().size();
            WireLog::Get().Clear();
            EXPECT_TRUE(d.Click(IDC_BUTTON_PUT));
            scanner->Faults().Clear();
            EXPECT_GT(FlashWrites(), 0u);
            EXPECT_EQ(ShadingSourceWritten(), c.writeSent);
            ExpectIdle(dlg);
            EXPECT_FALSE(scanner->ReservedBy().has_value());
            d.Click(IDCANCEL);
        });
        EXPECT_EQ(messages->pending(), 0u);
        const auto& shown = messages->shown();
        ASSERT_GT(shown.size(), beforePut);
        EXPECT_EQ(shown.back().text, "Failed to adjust!");
        EXPECT_EQ(shown.back().type & MB_ICONMASK, MB_ICONSTOP);
        for (size_t i = beforePut; i < shown.size(); ++i)
            EXPECT_EQ(shown[i].text.find("Complete"), std::string::npos) << shown[i].text;
        // The data itself is in the flash; the source is as it was.
        std::vector<BYTE> expected = NewArea(22);
        expected[0x20000] = newValue;
        EXPECT_TRUE(AreaInFlash(22) == expected);
        EXPECT_EQ(scanner->StoredBlock("shadingsource"), (std::vector<std::uint8_t>{1, kHeldSecond}));
    }
}

// A shading source the dialog could not read when it opened (the query
// failed, came back short, or answered outside 0-1) is not the factory
// source: the Put writes what its own query finds, or what the technician
// chose with the box afterwards. Codes 47-53 and 54 never touch the source.
TEST_F(ShadingDataDialog, AShadingSourceUnreadAtOpeningIsNotPutBackAsTheFactorySource) {
    enum class Fault { Fails, Short, OutOfRange };
    struct Case {
        const char* name;
        int code;
        int held;     // the source the scanner holds
        Fault fault;  // of the query when the dialog opens
        int clicks;   // on "Use User Shading" after opening
        std::vector<Bytes> written;  // the source writes of the Put
        int stored;   // the source the scanner holds afterwards
    };
    const Case cases[] = {
        {"default_22_fails", 22, 1, Fault::Fails, 0, {{1, kHeldSecond}}, 1},
        {"default_22_short", 22, 1, Fault::Short, 0, {{1, kHeldSecond}}, 1},
        {"default_22_out_of_range", 22, 1, Fault::OutOfRange, 0, {{1, kHeldSecond}}, 1},
        {"code40_45_fails", 45, 1, Fault::Fails, 0, {{1, kHeldSecond}}, 1},
        {"code42_42_short", 42, 1, Fault::Short, 0, {{1, kHeldSecond}}, 1},
        {"code55_fails", 55, 1, Fault::Fails, 0, {{1, kHeldSecond}}, 1},
        {"code57_fails", 57, 1, Fault::Fails, 0, {{1, kHeldSecond}}, 1},
        {"code62_fails_factory_held", 62, 0, Fault::Fails, 0, {{0, kHeldSecond}}, 0},
        {"code84_short", 84, 1, Fault::Short, 0, {{1, kHeldSecond}}, 1},
        // The technician's own choice after the failed query is written.
        {"default_22_user_chosen", 22, 0, Fault::Fails, 1, {{1, kHeldSecond}}, 1},
        {"default_22_factory_chosen", 22, 1, Fault::Fails, 2, {{0, kHeldSecond}}, 0},
        {"code47_no_source", 47, 1, Fault::Fails, 0, {}, 1},
        {"code54_no_source", 54, 1, Fault::Fails, 0, {}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = File(std::string("unread_source_") + c.name + ".csv");
        messages->ExpectFile(path);
        messages->ExpectFile(path);
        messages->AllowAny(IDOK);
        armBeforeOpening = [&](emu::ScannerEmulator& s) {
            if (c.fault == Fault::Fails)
                s.Faults().CheckConditionOnPage(0xE0, 0xA4, {.key = 4, .asc = 0x44, .ascq = 0x00}, 1);
            else
                s.Faults().ReplaceReplyOnPage(0xE0, 0xA4, c.fault == Fault::Short ? Bytes{} : Bytes{5, 0}, 1);
        };
        size_t beforePut = 0;
        std::vector<Bytes> written;
        Open(c.code, {0, 1, c.held}, [&](DialogTester& d, CUDlgShadingData& dlg) {
            scanner->Faults().Clear();
            for (int i = 0; i < c.clicks; ++i) EXPECT_TRUE(d.Click(IDC_CHECK_USE_USER_SHADING));
            EXPECT_TRUE(d.Click(IDC_CHECK_RAWDATA));
            EXPECT_TRUE(d.Click(IDC_BUTTON_GET));
            beforePut = messages->shown().size();
            WireLog::Get().Clear();
            EXPECT_TRUE(d.Click(IDC_BUTTON_PUT));
            for (const WireCommand& command : WireLog::Get().Commands())
                if (command.cdb[0] == 0xE1 && command.cdb[2] == 0xA4) {
                    EXPECT_EQ(command.cdb, (Bytes{0xE1, 0, 0xA4, 0, 0, 0, 0, 0, 0x02, 0}));
                    written.push_back(command.dataOut);
                }
            // The box shows what went to the scanner.
            if (!c.written.empty()) {
                EXPECT_EQ(d.Checked(IDC_CHECK_USE_USER_SHADING), c.stored == 1);
            }
            ExpectIdle(dlg);
            EXPECT_TRUE(d.SaveScreenshot(Shot(std::string("unread_source_") + c.name)));
            d.Click(IDCANCEL);
        });
        EXPECT_EQ(written, c.written);
        EXPECT_EQ(scanner->StoredBlock("shadingsource"), (Bytes{static_cast<BYTE>(c.stored), kHeldSecond}));
        // The Put ends in "Complete" and nothing else.
        const auto& shown = messages->shown();
        ASSERT_EQ(shown.size(), beforePut + 1);
        EXPECT_EQ(shown.back().text, "Complete");
        EXPECT_TRUE(AreaInFlash(c.code) == NewArea(c.code));
    }
}

TEST_F(ShadingDataDialog, ABadFileWritesNothingAndTheWaitBoxShowsWhileTheLoadFails) {
    // A raw file of the right size whose last field is not a number: it
    // passes the chooser's check and is refused by the loader while the
    // wait box is up.
    const std::string good = File("good.csv");
    const std::string broken = File("broken.csv");
    const std::string small = File("small.csv");
    std::ofstream(small) << "1,2,3,4\r\n";
    struct Case {
        const char* name;
        std::string path;
        const char* message;
        bool waitBox;
    };
    const Case cases[] = {
        {"missing", File("missing.csv"), "was not found.", false},
        {"too_small", small, "small.csv contains an incorrect path.", false},
        {"not_a_number", broken, "", true},
    };
    messages->ExpectFile(good);
    messages->Expect("Complete");
    for (const Case& c : cases) {
        messages->ExpectFile(c.path);
        messages->Expect(c.message);
    }
    // Put is offered without full access for a scanner of another brand.
    Open(22, {2, 0, 1}, [&](DialogTester& d, CUDlgShadingData& dlg) {
        EXPECT_TRUE(d.Click(IDC_CHECK_RAWDATA));
        EXPECT_TRUE(d.Click(IDC_BUTTON_GET));
        auto rows = ReadCsv(good);
        ASSERT_FALSE(rows.empty());
        rows.back().back() = "x";
        WriteCsv(broken, rows);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            bool sawBox = false;
            MessageHook hook(*messages, [&] {
                if (!dlg.m_pLoadWriteDlg) return;
                sawBox = true;
                DialogTester box(*dlg.m_pLoadWriteDlg);
                EXPECT_EQ(box.Title(), "Shading Data");
                EXPECT_EQ(box.Text(IDC_STATIC_EXECUTE), "Now writing.\r\nPlease wait...");
                EXPECT_FALSE(box.Enabled(IDOK));
                EXPECT_FALSE(dlg.IsWindowEnabled());
                EXPECT_TRUE(box.SaveScreenshot(Shot("wait_box_writing")));
            });
            WireLog::Get().Clear();
            EXPECT_TRUE(d.Click(IDC_BUTTON_PUT));
            EXPECT_EQ(sawBox, c.waitBox);
            EXPECT_EQ(FlashWrites(), 0u);
            EXPECT_FALSE(ShadingSourceWritten());
            ExpectIdle(dlg);
        }
        d.Click(IDCANCEL);
    });
    EXPECT_TRUE(AreaInFlash(22) == NewArea(22));
    // The files the check refused are not remembered; the one the loader
    // refused had passed the check.
    EXPECT_EQ(Remembered(), broken);
}

TEST_F(ShadingDataDialog, AFailedReadShowsItsErrorUnderTheWaitBoxAndGivesTheScannerBack) {
    const std::string path = File("never.csv");
    messages->ExpectFile(path);
    messages->Expect("");  // the command's own error
    Open(22, {0, 0, 1}, [&](DialogTester& d, CUDlgShadingData& dlg) {
        scanner->Faults().CheckConditionOnPage(0xE0, 0x96, {.key = 4, .asc = 0x44, .ascq = 0x00});
        bool sawBox = false;
        MessageHook hook(*messages, [&] {
            ASSERT_NE(dlg.m_pLoadWriteDlg, nullptr);
            sawBox = true;
            DialogTester box(*dlg.m_pLoadWriteDlg);
            EXPECT_TRUE(box.IsOpen());
            EXPECT_EQ(box.Text(IDC_STATIC_EXECUTE), "Now loading.\r\nPlease wait...");
            EXPECT_FALSE(dlg.IsWindowEnabled());
            EXPECT_EQ(dlg.m_bReserved, 1);
            EXPECT_TRUE(box.SaveScreenshot(Shot("wait_box_loading")));
        });
        EXPECT_TRUE(d.Click(IDC_BUTTON_GET));
        EXPECT_TRUE(sawBox);
        ExpectIdle(dlg);
        EXPECT_FALSE(scanner->ReservedBy().has_value());
        scanner->Faults().Clear();
        d.Click(IDCANCEL);
    });
    // No "Complete", no file.
    for (const auto& shown : messages->shown()) EXPECT_EQ(shown.text.find("Complete"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(ShadingDataDialog, CheckShadingFileRefusesByPathPresenceAndSize) {
    const std::string exact = File("exact.csv");
    const std::string shortFile = File("short.csv");
    std::ofstream(exact, std::ios::binary) << std::string(kMinShadingFileBytes, '0');
    std::ofstream(shortFile, std::ios::binary) << std::string(kMinShadingFileBytes - 1, '0');
    struct Case {
        std::string path;
        BOOL accepted;
        const char* message;
    };
    const Case cases[] = {
        {exact, 1, nullptr},
        {shortFile, 0, "short.csv contains an incorrect path."},
        {File("absent.csv"), 0, "absent.csv was not found."},
        {"", 0, " contains an incorrect path."},
        {"relative/file.csv", 0, "relative/file.csv contains an incorrect path."},
        {(Dir().path() / "files").string(), 0, "files contains an incorrect path."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        if (c.message) messages->Expect(c.message);
        EXPECT_EQ(CheckShadingFile(c.path), c.accepted);
        EXPECT_EQ(messages->pending(), 0u);
    }
}

TEST_F(ShadingDataDialog, TheResolutionChoiceKeepsOkForAnyResolutionOffered) {
    struct Case {
        const char* name;
        BYTE code;
        int hidePaperSource;
        bool gray;
        bool paperSource;
    };
    const Case cases[] = {
        {"code42", 42, 0, true, false},
        {"code57", 57, 0, false, false},
        {"code62", 62, 0, false, true},
        {"code62_fixed_source", 62, 1, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CScannerInfo info;
        info.modelCode = c.code;
        CUDlgShadingResol dlg;
        dlg.m_pScanner = &info;
        dlg.m_bHidePaperSource = c.hidePaperSource;
        const INT_PTR result = DialogTester::RunModal(dlg, [&](DialogTester& t) {
            EXPECT_EQ(t.Title(), "Shading");
            EXPECT_EQ(t.Visible(IDC_CHECK_600DPI_GRAY), c.gray);
            EXPECT_EQ(t.Checked(IDC_CHECK_600DPI_GRAY), c.gray);
            for (int id : {IDC_STATIC_PAPERSOURCE, IDC_CHECK_ADF, IDC_CHECK_FLATBED})
                EXPECT_EQ(t.Visible(id), c.paperSource);
            if (c.paperSource) {
                EXPECT_TRUE(t.Checked(IDC_CHECK_ADF) && t.Checked(IDC_CHECK_FLATBED));
            }
            EXPECT_TRUE(t.SaveScreenshot(Shot(std::string("resolution_") + c.name)));
            EXPECT_TRUE(t.Click(IDC_CHECK_300DPI));
            EXPECT_TRUE(t.Enabled(IDOK));
            EXPECT_TRUE(t.Click(IDC_CHECK_600DPI));
            // Grey alone still makes a run for codes 42 and 43.
            EXPECT_EQ(t.Enabled(IDOK), c.gray);
            if (c.gray) {
                EXPECT_TRUE(t.Click(IDC_CHECK_600DPI_GRAY));
                EXPECT_FALSE(t.Enabled(IDOK));
            }
            EXPECT_TRUE(t.Click(IDC_CHECK_600DPI));
            if (c.paperSource) {
                EXPECT_TRUE(t.Click(IDC_CHECK_ADF));
            }
            EXPECT_TRUE(t.Click(IDOK));
        });
        EXPECT_EQ(result, IDOK);
        EXPECT_EQ(dlg.m_b300dpi, 0);
        EXPECT_EQ(dlg.m_b600dpi, 1);
        EXPECT_EQ(dlg.m_b600dpiGray, 0);
        EXPECT_EQ(dlg.m_bAdf, c.paperSource ? 0 : 1);
        EXPECT_EQ(dlg.m_bFlatbed, 1);
    }
}

TEST_F(ShadingDataDialog, TheSheetTableListsEveryGroupWhileThePollRunsOn) {
    AddProfile(62);
    Run([&](CHarrowfeldDlg& dlg, DialogTester& t) {
        dlg.KillPollTimer(dlg.m_nTimerId);
        dlg.m_nTimerId = dlg.SetPollTimer(static_cast<int>(kPollTimerId), 777);
        bool opened = false;
        DialogTester::OnNextModal([&](DialogTester& d) {
            opened = true;
            EXPECT_EQ(t.TimerInterval(kPollTimerId), 777u);
            auto& sheet = static_cast<CUDlgShadingSheetInfomation&>(d.Window());
            EXPECT_EQ(d.Title(), "Shading Sheet Infomation");
            EXPECT_EQ(d.Text(IDOK), "Close");
            EXPECT_EQ(sheet.m_list.GetColumnCount(), 2);
            EXPECT_EQ(sheet.m_list.GetColumnHeading(0), "Scanner Model");
            EXPECT_EQ(sheet.m_list.GetColumnHeading(1), "Shading sheet part no.");
            CRect client;
            sheet.m_list.GetClientRect(&client);
            EXPECT_EQ(sheet.m_list.GetColumnWidth(0) + sheet.m_list.GetColumnWidth(1) + GetSystemMetrics(SM_CXVSCROLL),
                      client.Width());
            EXPECT_EQ(sheet.m_list.GetColumnWidth(1), 150);
            const auto items = d.Items(IDC_LIST_INFOMATION);
            ASSERT_EQ(items.size(), 20u);
            std::vector<std::string> parts;
            for (int row = 0; row < 20; ++row) {
                EXPECT_EQ(items[row], CUDlgShadingSheetInfomation::kModelGroups[row]);
                const std::string part = d.Cell(IDC_LIST_INFOMATION, row, 1);
                EXPECT_EQ(part, CUDlgShadingSheetInfomation::kPartNumbers[row]);
                EXPECT_TRUE(part.size() == 11 || part.size() == 12) << part;
                EXPECT_GE(items[row].size(), 8u);
                EXPECT_LE(items[row].size(), 93u);
                parts.push_back(part);
            }
            std::sort(parts.begin(), parts.end());
            EXPECT_EQ(std::unique(parts.begin(), parts.end()) - parts.begin(), 6);
            EXPECT_TRUE(d.SaveScreenshot(Shot("sheet_information")));
            d.Click(IDOK);
        });
        Click(dlg, IDC_BUTTON_SHADINGSHEETINFO);
        EXPECT_TRUE(opened);
        EXPECT_EQ(t.TimerInterval(kPollTimerId), 777u);
        Close(t);
    });
}

// The scanner goes (unplugged, switched off) right after the nth command of
// one kind, from the opening's source query through a Get and a Put. It is
// said in one box; the dialog adds none of its own ("Failed to adjust!", a
// file a failed Get never wrote), offers no Get or Put any more, and Close
// closes it. A transfer that was whole before the release found the scanner
// gone says "Complete", its one box, and reads no version after it.
TEST_F(ShadingDataDialog, TheScannerGoneIsSaidOnceAndOnlyCloseIsLeft) {
    struct Case {
        const char* name;
        int code;
        BYTE opcode;
        int page;
        int nth;
    };
    const Case kCases[] = {
        {"before the source query", 71, 0x00, -1, 1},
        {"before the Get's reservation", 71, 0xE0, 0xA4, 1},
        {"in the Get's flash reads", 71, 0xF0, -1, 1},
        {"before the Put's source query", 71, 0x17, -1, 2},
        {"after the Get's one flash read", 13, 0xE0, 0x96, 1},
        {"after the Put's source write", 41, 0xE1, 0xA4, 1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string path = File("gone_" + std::to_string(c.code) + "_" + std::to_string(c.opcode) + "_" +
                                      std::to_string(c.nth) + ".csv");
        messages->AllowAny(IDOK);
        ArmVanishAtCommand(c.opcode, c.page, c.nth, nullptr, messages.get());
        armBeforeOpening = [](emu::ScannerEmulator& s) {
            g_vanishAtCommand.scanner = &s;
            SetExecuteHookForTest(&VanishAtTheCommand);
        };
        bool getAfter = true;
        bool putAfter = true;
        Open(c.code, {0, 1, 1}, [&](DialogTester& d, CUDlgShadingData&) {
            if (d.Enabled(IDC_BUTTON_GET)) {
                messages->ExpectFile(path);
                d.Click(IDC_BUTTON_GET);
            }
            if (d.Enabled(IDC_BUTTON_PUT)) {
                messages->ExpectFile(path);
                d.Click(IDC_BUTTON_PUT);
            }
            getAfter = d.Enabled(IDC_BUTTON_GET);
            putAfter = d.Enabled(IDC_BUTTON_PUT);
            EXPECT_TRUE(d.Click(IDCANCEL));
            EXPECT_FALSE(d.IsOpen()) << "Close does not close the dialog";
            SetExecuteHookForTest(nullptr);
            // Back after it was unplugged: it holds no reservation any more.
            scanner->Faults().Clear();
            if (const auto holder = scanner->ReservedBy()) scanner->Disconnect(*holder);
        });
        armBeforeOpening = nullptr;
        ASSERT_TRUE(g_vanishAtCommand.met) << "that command never went out";
        EXPECT_EQ(messages->shown().size() - g_vanishAtCommand.boxesAt, 1u)
            << "boxes after the scanner went: " << BoxesSinceVanish();
        EXPECT_FALSE(getAfter) << "Get still offered";
        EXPECT_FALSE(putAfter) << "Put still offered";
        g_vanishAtCommand = {};
    }
}

}  // namespace shading_data_test
