// The settings and status sections of one scanner: their text on emulated
// models, the lines that depend on the model, and what a page the scanner
// fails does to each of them.
#include <gtest/gtest.h>

#include <algorithm>

#include "ReportRoadFixture.h"
#include "device/commands/OptionUnitCommands.h"
#include "emulator/DeviceRuntime.h"
#include "platform/sti/EmulatedDevices.h"

namespace settings_sections_test {
namespace {

using Writer = BOOL (ScannerInfoReport::*)(ReportFile&, CScannerInfo&, int*);

// A test-mode page (long form): feed test, 300 dpi, the image type's code,
// normal speed, A4, length control on, the detection byte, one side, red
// light, both imprinters, start/stop on at 10 mm and 100 ms, multi-stream
// 1/2, jam noise high.
std::vector<BYTE> TestModePage(BYTE imageCode, BYTE detection = 0x81) {
    // Multi-byte values are big-endian: 0x01, 0x2C is 256 + 44 = 300 dpi, and 0x00, 0x64 is 100
    // ms. Image code and detection are parameters because the tests vary them to bring lines in or
    // out; the other bytes stay fixed, so a line that differs between models comes from the model.
    return {0, 1, 0x01, 0x2C, imageCode, 0, 4, 1, detection, 0, 1, 0x11, 1, 10, 0x00, 0x64, 19, 2};
}

}  // namespace

// Drives one section writer at a time against an emulated scanner. Section or AttachChanged has to
// come first, since they set m_scanner and open it for the main window; after that a test may add
// faults, change main or the status page, and call Write as often as it needs on the same open
// scanner.
class SettingsSections : public ReportRoad {
protected:
    // Attaches the model alone with the blocks, opens it for the main
    // window and writes one section into a file of its own.
    std::string Section(int model, Writer writer, std::vector<emu::PresetBlock> blocks = {}, BOOL* answer = nullptr,
                        int* result = nullptr) {
        // Tests call this in loops, so the scanner of the previous case has to go before the next
        // is attached.
        DetachAll();
        m_scanner = Attach(model, nullptr, std::move(blocks));
        if (!m_scanner || !OpenMain()) {
            // ADD_FAILURE with a return stands in for an ASSERT, which cannot be used in a
            // function that returns a value. The caller's answer and result are left untouched, so
            // their starting values make the later checks fail as well.
            ADD_FAILURE() << "model " << model << " not opened";
            return {};
        }
        messages->AllowAny(IDOK);
        return Write(writer, answer, result);
    }
    // Attaches a scanner of a profile changed from a model's (a model code
    // the emulator has no profile of, or another option unit).
    void AttachChanged(int model, const std::function<void(emu::ModelProfile&)>& change,
                       std::vector<emu::PresetBlock> blocks = {}) {
        // The model must be one the emulator has a profile of, because the lookup is dereferenced
        // at once. The profile is copied, so the change stays within this scanner and does not
        // reach the emulator's own table.
        DetachAll();
        emu::ModelProfile profile = *emu::ModelProfile::FindByModelCode(model);
        change(profile);
        // The counter gives each call a state file of its own (changed1.state, changed2.state and
        // so on), so settings stored by one case cannot turn up in the next.
        const std::string state = Path("changed" + std::to_string(++m_changed) + ".state");
        // The state is filled from the profile after the change, then the caller's blocks are set
        // in it, and only then is the emulator made on that file. A block set before the preset
        // could be overwritten by it.
        emu::PresetProfileState(profile, state);
        if (!blocks.empty()) emu::EmulatorState(state).Set(std::move(blocks));
        m_scanner = emu::MakeProfileEmulator(profile, state);
        m_device = std::make_unique<sti::ScopedEmulatedDevice>(m_scanner);
        // A failed ASSERT leaves this helper but not the test that called it, so a caller that
        // depends on the scanner has to check for itself.
        ASSERT_TRUE(OpenMain());
        messages->AllowAny(IDOK);
    }
    void TearDown() override {
        // The pointer is null when a test ended before attaching anything. Faults go first, then
        // the attached device, and the base class cleans up last, when nothing of this fixture is
        // attached any more.
        if (m_scanner) m_scanner->Faults().Clear();
        m_device.reset();
        ReportRoad::TearDown();
    }
    // Writes with the scanner as it stands, without attaching or opening again. Faults, a changed
    // brand kind or a changed status page set since the last opening therefore take effect here.
    std::string Write(Writer writer, BOOL* answer = nullptr, int* result = nullptr) {
        return WriteAlone([&](ReportFile& f, int* r) { return (report.*writer)(f, main, r); }, answer, result);
    }
    // Opcode and data type together select the read that fails, so other pages of the same opcode
    // still answer. Call it after the scanner is attached, because the fault is set on m_scanner.
    void FailPage(BYTE opcode, BYTE dataType) {
        m_scanner->Faults().CheckConditionOnPage(opcode, dataType, emu::SenseData{.key = 0x4, .asc = 0x44});
    }

    // Shared with the attached device, which lets a test set faults or the status page on a
    // scanner that is already open.
    std::shared_ptr<emu::ScannerEmulator> m_scanner;
    // Filled by AttachChanged alone; Section attaches through the base class and leaves it as it
    // is.
    std::unique_ptr<sti::ScopedEmulatedDevice> m_device;
    int m_changed = 0;
};

// Keeps the model fixed and varies the stored pages, so each text follows from the bytes of its
// block.
TEST_F(SettingsSections, TextOfEverySectionOnModel84) {
    struct Case {
        const char* name;
        Writer writer;
        std::vector<emu::PresetBlock> blocks;
        std::string expected;
    };
    // Some rows traced: feed speed bytes 0x00, 0x50 make 80 and print as 80 %, while 0 leaves out
    // the whole section. Sleep bytes 0, 30, 0x01, 0x2C give 30 min for sleep and 300 min for both
    // power off and standby. Hopper code 2 prints as 300, but the unknown code 7 prints as the
    // bare number, and feed mode 3 as Unknown(3).
    const std::vector<Case> cases = {
        {"panel, known codes", &ScannerInfoReport::WritePanelInfoSection, {{"panelinfo", {2, 0, 1, 9}}},
         "<< Panel Info >>\nHopper Pos, 300\nADF Mode, Manual\nFeed Mode, Small Size\n\n"},
        {"panel, unknown codes", &ScannerInfoReport::WritePanelInfoSection, {{"panelinfo", {7, 1, 3, 0}}},
         "<< Panel Info >>\nHopper Pos, 7\nADF Mode, Auto\nFeed Mode, Unknown(3)\n\n"},
        {"feed speed in percent", &ScannerInfoReport::WriteFeedSpeedSection,
         {{"feedspeed", {0x00, 0x50, 1, 0, 0, 0, 0, 0}}}, "<< Feed Speed >>\nFeed Speed, 80 %\n\n"},
        {"a feed speed of 0 is left out", &ScannerInfoReport::WriteFeedSpeedSection,
         {{"feedspeed", {0x00, 0x00, 1, 0, 0, 0, 0, 0}}}, ""},
        {"factory shading", &ScannerInfoReport::WriteShadingSourceSection, {{"shadingsource", {0, 0}}},
         "<< Shading Source >>\nFactory Shading Data is used\n\n"},
        {"user shading", &ScannerInfoReport::WriteShadingSourceSection, {{"shadingsource", {1, 0}}},
         "<< Shading Source >>\nUser Shading Data is used\n\n"},
        {"special flags", &ScannerInfoReport::WriteSpecialFunctionSection, {{"special", {0xA5, 0x50, 0xBF, 0xD0}}},
         "<< Special Function >>\nVelmora, ON\nDouble feeding image output, Not supported.\nDelicate feed mode, ON\n"
         "MTF mode, OFF\nImprinter double width mode, OFF\nPaper exit mode, Always ON\n"
         "QV-5900 PF3 mode/QV-6800 70ppm mode, ON\nPaper dust mode, ON\n"
         "Roller reverse rotation prohibited mode, OFF\nRed dropout method setting, ON\n"
         "Switching the standard gamma curve, Not supported.\n"
         "Setting to turn off the original length limit for output speed control, ON\n"
         "Document Sensor Adjust, 0x11, 0x22, 0x33, 0x44\n\n"},
        {"special flags: paper exit off, speed mode off", &ScannerInfoReport::WriteSpecialFunctionSection,
         {{"special", {0x06, 0x10, 0x06, 0x00}}},
         "<< Special Function >>\nVelmora, Not supported.\nDouble feeding image output, Not supported.\n"
         "Delicate feed mode, Not supported.\nMTF mode, Not supported.\nImprinter double width mode, Not supported.\n"
         "Paper exit mode, OFF\nQV-5900 PF3 mode/QV-6800 70ppm mode, OFF\nPaper dust mode, Not supported.\n"
         "Roller reverse rotation prohibited mode, Not supported.\nRed dropout method setting, Not supported.\n"
         "Switching the standard gamma curve, Not supported.\n"
         "Setting to turn off the original length limit for output speed control, Not supported.\n"
         "Document Sensor Adjust, 0x11, 0x22, 0x33, 0x44\n\n"},
        {"special flags: paper exit auto", &ScannerInfoReport::WriteSpecialFunctionSection,
         {{"special", {0x00, 0x10, 0x04, 0x00}}}, "Paper exit mode, Auto\n"},
        {"sleep and power off", &ScannerInfoReport::WriteSleepModeSection, {{"sleep", {0, 30, 0x01, 0x2C}}},
         "<< Sleep Mode >>\nSleep Mode, 30 min\nPower Off, 300 min\nStandby, 300 min\n\n"},
        {"sleep and power off disabled", &ScannerInfoReport::WriteSleepModeSection, {{"sleep", {0, 0, 0, 0}}},
         "<< Sleep Mode >>\nSleep Mode, Disable\nPower Off, Disable\nStandby, Disable\n\n"},
        {"status", &ScannerInfoReport::WriteScannerStatusSection, {},
         "<< Scanner status >>\nError code, \nStatus,  0  0  0  0\n\n"},
        {"test mode, 24 bit colour", &ScannerInfoReport::WriteTestModeSection, {{"testmode", TestModePage(24)}},
         "<< Test Mode >>\nTest mode, Feed Test\nResolution, 300\nImage type, 24 bit Color\nFeeding speed, "
         "Normal\nPaper size, A4\nLength control, Enable\nDouble Feed Detect, ON:Buzzer\nDetect Stapled Document, OFF\n"
         "Pre Imprinter, Enable\nLamp lightening side, One side\nStart/Stop Mode, 10 mm 100 msec\n"
         "Background Color, White\n\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both start at values that a written section does not return, so a writer that leaves
        // them unset fails the case.
        BOOL answer = FALSE;
        int result = -1;
        const std::string text = Section(84, c.writer, c.blocks, &answer, &result);
        EXPECT_TRUE(answer);
        EXPECT_EQ(result, REPORT_WRITTEN);
        // A section closes with an empty line, so an expected text that ends with one is taken as
        // the whole file, and so is an empty text. Anything else, such as the single line "Paper
        // exit mode, Auto", need only occur somewhere in the file.
        if (c.expected.ends_with("\n\n") || c.expected.empty()) {
            EXPECT_EQ(text, c.expected);
        } else {
            EXPECT_NE(text.find(c.expected), std::string::npos) << text;
        }
    }
}

// The counterpart of the test above: here the model varies, and mostly the same test-mode page is
// stored, so the lines present or absent show what the model decides.
TEST_F(SettingsSections, LinesThatDependOnTheModel) {
    struct Case {
        const char* name;
        int model;
        Writer writer;
        std::vector<emu::PresetBlock> blocks;
        std::vector<std::string> present;
        std::vector<std::string> absent;
    };
    // A part that ends with an empty line also pins the end of the section: "Mechanical Deskew,
    // ON" followed by one proves that model 45 writes nothing after it. Image code 8 gives
    // 256-level gray without a multi-stream line, while 136, which is 128 + 8, gives 8 bit & 1 bit
    // with one; 24 and 152 differ in the same way.
    const std::vector<Case> cases = {
        {"feed speed in pulses", 12, &ScannerInfoReport::WriteFeedSpeedSection, {}, {"Feed Speed, 800 PPS\n"}, {}},
        {"feed speed in percent, 57 family", 57, &ScannerInfoReport::WriteFeedSpeedSection, {},
         {"Feed Speed, 100 %\n"}, {}},
        {"panel only on 84 and 85", 57, &ScannerInfoReport::WritePanelInfoSection, {}, {}, {"<< Panel Info >>"}},
        {"model 37: one flag and an empty line", 37, &ScannerInfoReport::WriteSpecialFunctionSection,
         {{"special", {0x8F, 0, 0, 0}}}, {"<< Special Function >>\nVelmora, ON\n\n"}, {"Document Sensor Adjust"}},
        {"model 5: no special functions", 5, &ScannerInfoReport::WriteSpecialFunctionSection, {}, {},
         {"<< Special Function >>"}},
        {"model 22: the extended flags", 22, &ScannerInfoReport::WriteSpecialFunctionSection,
         {{"special", {0x80, 0, 0x80, 0}}}, {"Velmora, ON\nDouble feeding image output, Not supported.\n"}, {}},
        {"model 45: deskew closes", 45, &ScannerInfoReport::WriteTestModeSection, {{"testmode", TestModePage(8)}},
         {"Detect Stapled Document, OFF\nPre Imprinter, Enable\nLamp color, Red\nLamp lightening side, One side\n"
          "Start/Stop Mode, 10 mm 100 msec\nBackground Color, White\nMechanical Deskew, ON\n\n"},
         {"Post Imprinter", "Jam Noise"}},
        {"57 family: both imprinters and jam noise", 57, &ScannerInfoReport::WriteTestModeSection,
         {{"testmode", TestModePage(8)}},
         {"Detect Stapled Document, OFF\nPre Imprinter, Enable\nPost Imprinter, Enable\nCIS LED color, Red\n",
          "Mechanical Deskew, ON\nJam Noise, High\n\n"},
         {}},
        {"model 54: output control and post imprinter", 54, &ScannerInfoReport::WriteTestModeSection,
         {{"testmode", TestModePage(8, 0x91)}},
         {"Double Feed Detect, ON\nDocument Output Control Mode, ON:Alignmet\nPost Imprinter, Enable\n",
          "Background Color, White\n\n"},
         {"Pre Imprinter", "Detect Stapled"}},
        {"model 55: thin paper", 55, &ScannerInfoReport::WriteTestModeSection, {{"testmode", TestModePage(8, 0x21)}},
         {"Start/Stop Mode, 10 mm 100 msec\nThin Paper Feeding Mode, ON\n\n"}, {"Imprinter", "Background"}},
        {"model 62: background colour", 62, &ScannerInfoReport::WriteTestModeSection,
         {{"testmode", TestModePage(8)}}, {"CIS lightening side, One side\nStart/Stop Mode, 10 mm 100 msec\n"
                                          "Background Color, White\n\n"}, {"Imprinter"}},
        {"model 37: start/stop alone closes", 37, &ScannerInfoReport::WriteTestModeSection,
         {{"testmode", TestModePage(8)}}, {"Lamp lightening side, One side\nStart/Stop Mode, 10 mm 100 msec\n\n"},
         {"Imprinter", "Background"}},
        {"multi-stream 8 bit & 1 bit", 62, &ScannerInfoReport::WriteTestModeSection,
         {{"testmode", TestModePage(136)}}, {"Image type, 8 bit & 1 bit\nFeeding speed, Normal\n"
                                            "Multi stream resolution , 1/3\nPaper size"}, {}},
        {"multi-stream 24 bit & 1 bit", 62, &ScannerInfoReport::WriteTestModeSection,
         {{"testmode", TestModePage(152)}}, {"Multi stream resolution , 1/3\n", "CIS LED color, Red\n"}, {}},
        {"256-level gray: no multi-stream line", 62, &ScannerInfoReport::WriteTestModeSection,
         {{"testmode", TestModePage(8)}}, {"Image type, 256-Level Gray\n", "CIS LED color, Red\n"},
         {"Multi stream"}},
        {"24 bit colour: no colour line", 62, &ScannerInfoReport::WriteTestModeSection,
         {{"testmode", TestModePage(24)}}, {"CIS lightening side"}, {"color, "}},
        {"sleep timer alone", 3, &ScannerInfoReport::WriteSleepModeSection, {{"sleep", {0, 20, 0, 0}}},
         {"<< Sleep Mode >>\nSleep Mode, 20 min\n\n"}, {}},
        {"standby alone", 22, &ScannerInfoReport::WriteSleepModeSection, {{"sleep", {0, 20, 0, 60}}},
         {"<< Sleep Mode >>\nSleep Mode, 20 min\nStandby, 60 min\n\n"}, {"Power Off"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BOOL answer = FALSE;
        int result = -1;
        const std::string text = Section(c.model, c.writer, c.blocks, &answer, &result);
        // Holds for the rows without any text too: a section that the model does not have counts
        // as written and does not stop the report.
        EXPECT_TRUE(answer);
        EXPECT_EQ(result, REPORT_WRITTEN);
        for (const std::string& part : c.present) EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text;
        // The part is printed with the whole text, since the trace names the case but not which of
        // its parts failed.
        for (const std::string& part : c.absent) EXPECT_EQ(text.find(part), std::string::npos) << part << "\n" << text;
    }
}

TEST_F(SettingsSections, ModelsOutsideTheFlagSetsReadNoFlags) {
    // Model 23 has no extended flags and is not one of the one-flag models;
    // neither it nor model 5 reads the flags page, so a scanner without the
    // page cannot end the report.
    for (int model : {23, 5}) {
        SCOPED_TRACE(model);
        if (model == 23)
            AttachChanged(22, [](emu::ModelProfile& p) {
                // Code and product name are all that change; the rest of the profile is still that
                // of model 22, which does have the extended flags. The missing section is thus due
                // to the model code.
                p.modelCode = 23;
                p.product = "QV-6670         ";
            });
        else
            Section(model, &ScannerInfoReport::WriteShadingSourceSection);
        // Stops the test if the wrong scanner or none was opened, which an ASSERT inside
        // AttachChanged could not do from there.
        ASSERT_EQ(main.modelCode, model);
        FailPage(0xE0, 0xAA);
        // Drops the traffic of attaching and opening, so the log holds just what the section
        // writer sends.
        WireLog::Get().Clear();
        BOOL answer = FALSE;
        int result = -1;
        // On a model that reads the flags, this fault gives FALSE and REPORT_SCANNER_FAILED, as
        // PagesTheScannerFails shows for 84 and 37. TRUE with an empty file therefore means the
        // page was not needed.
        EXPECT_EQ(Write(&ScannerInfoReport::WriteSpecialFunctionSection, &answer, &result), "");
        EXPECT_TRUE(answer);
        EXPECT_EQ(result, REPORT_WRITTEN);
        EXPECT_EQ(std::count(VendorReads().begin(), VendorReads().end(), BYTE{0xAA}), 0);
    }
}

// Model 84 writes this section in the tests above, so the empty text is due to the brand kind
// alone.
TEST_F(SettingsSections, NoSpecialFunctionsForBrandKinds3And6) {
    for (int brand : {3, 6}) {
        SCOPED_TRACE(brand);
        Section(84, &ScannerInfoReport::WriteShadingSourceSection);
        // Set after Section, which opens the scanner anew on each pass; Write does not reopen it,
        // so the value is still there when the section is written.
        main.brandKind = brand;
        EXPECT_EQ(Write(&ScannerInfoReport::WriteSpecialFunctionSection), "");
    }
}

// Shows two outcomes of a failed page. Panel, feed speed and shading source are left out and the
// writer still answers TRUE; sleep timers, special flags, status and test mode answer FALSE with
// REPORT_SCANNER_FAILED and leave the file empty.
TEST_F(SettingsSections, PagesTheScannerFails) {
    struct Case {
        const char* name;
        Writer writer;
        BYTE dataType;
        BOOL answer;
        int result;
        std::string expected;  // the whole file
        // Last and with a default, so a row names a model only when it needs another one, as the
        // two-byte flags of model 37 do.
        int model = 84;
    };
    // The document sensor page lies between the two outcomes: the section keeps its title and
    // flags, and just the last line turns into "Not supported."
    const std::vector<Case> cases = {
        {"panel", &ScannerInfoReport::WritePanelInfoSection, 0xAC, TRUE, REPORT_WRITTEN, ""},
        {"feed speed", &ScannerInfoReport::WriteFeedSpeedSection, 0xA7, TRUE, REPORT_WRITTEN, ""},
        {"shading source", &ScannerInfoReport::WriteShadingSourceSection, 0xA4, TRUE, REPORT_WRITTEN, ""},
        {"sleep timers", &ScannerInfoReport::WriteSleepModeSection, 0x9E, FALSE, REPORT_SCANNER_FAILED, ""},
        {"special flags", &ScannerInfoReport::WriteSpecialFunctionSection, 0xAA, FALSE, REPORT_SCANNER_FAILED, ""},
        {"two-byte special flags", &ScannerInfoReport::WriteSpecialFunctionSection, 0xAA, FALSE,
         REPORT_SCANNER_FAILED, "", 37},
        {"document sensor adjustment", &ScannerInfoReport::WriteSpecialFunctionSection, 0x8E, TRUE, REPORT_WRITTEN,
         "<< Special Function >>\nVelmora, Not supported.\nDouble feeding image output, Not supported.\n"
         "Delicate feed mode, Not supported.\nMTF mode, Not supported.\nImprinter double width mode, Not supported.\n"
         "Paper exit mode, Not supported.\nQV-5900 PF3 mode/QV-6800 70ppm mode, Not supported.\n"
         "Paper dust mode, Not supported.\nRoller reverse rotation prohibited mode, Not supported.\n"
         "Red dropout method setting, Not supported.\nSwitching the standard gamma curve, Not supported.\n"
         "Setting to turn off the original length limit for output speed control, Not supported.\n"
         "Document Sensor Adjust, Not supported.\n\n"},
        {"status", &ScannerInfoReport::WriteScannerStatusSection, 0x01, FALSE, REPORT_SCANNER_FAILED, ""},
        {"test mode", &ScannerInfoReport::WriteTestModeSection, 0x41, FALSE, REPORT_SCANNER_FAILED, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Opens the scanner while its pages still answer; the fault comes afterwards, so it meets
        // the section under test and not the opening.
        Section(c.model, &ScannerInfoReport::WriteShadingSourceSection);
        FailPage(0xE0, c.dataType);
        // Starts as the opposite of what is expected, so the check passes only if the writer
        // really sets it.
        BOOL answer = !c.answer;
        int result = -1;
        EXPECT_EQ(Write(c.writer, &answer, &result), c.expected);
        EXPECT_EQ(answer, c.answer);
        EXPECT_EQ(result, c.result);
        m_scanner->Faults().Clear();
    }
}

TEST_F(SettingsSections, ShortPanelPageIsNotShown) {
    // Cleared bytes of a page that came short would read as a hopper at 100
    // in manual mode.
    Section(85, &ScannerInfoReport::WriteShadingSourceSection, {{"panelinfo", {7, 1, 3, 0}}});
    m_scanner->Faults().ShortTransfer(2);
    BOOL answer = FALSE;
    EXPECT_EQ(Write(&ScannerInfoReport::WritePanelInfoSection, &answer), "");
    EXPECT_TRUE(answer);
    // The second write gets the full page and shows the stored codes 7, 1 and 3, which proves that
    // the empty text before came from the short transfer and not from the page's content.
    EXPECT_EQ(Write(&ScannerInfoReport::WritePanelInfoSection),
              "<< Panel Info >>\nHopper Pos, 7\nADF Mode, Auto\nFeed Mode, Unknown(3)\n\n");
}

// Runs the sleep and the flatbed status sections on model 42 with each kind of option unit, and
// with single unit reads failing. A unit time that cannot be read costs lines of the sleep
// section, while a failed unit status ends the status section with an error.
TEST_F(SettingsSections, FlatbedOptionUnit) {
    struct Case {
        const char* name;
        std::uint32_t unitKind;
        std::vector<emu::PresetBlock> blocks;
        // 0 is a real code, the status read, so "none" has to be negative.
        int failCode;  // option-unit read that fails, -1 none
        std::string sleep;
        std::string status;
        int statusResult;
    };
    // Without the unit's sleep time its power-off line is dropped as well: that row must end with
    // the scanner's own Standby line although the unit is of kind 2. If only the power-off time
    // fails, the sleep line stays.
    const std::vector<Case> cases = {
        {"the first unit: sleep time only", 1, {}, -1, "Sleep Mode (Flatbed), 15 min\n\n",
         "<< Flatbed Scanner status >>\nError code, \nStatus,  0  0  0  0\n\n", REPORT_WRITTEN},
        {"the later unit with its power-off time", 2, {}, -1,
         "Sleep Mode (Flatbed), 15 min\nPower Off (Flatbed), 30 min\n\n", "", REPORT_WRITTEN},
        {"power-off time 0 is disabled", 2, {}, -1, "Sleep Mode (Flatbed), 15 min\nPower Off (Flatbed), Disable\n\n",
         "", REPORT_WRITTEN},
        {"unit sleep time not read", 2, {}, 1, "Standby, Disable\n\n", "", REPORT_WRITTEN},
        {"unit power-off time not read", 2, {}, 8, "Sleep Mode (Flatbed), 15 min\n\n", "", REPORT_WRITTEN},
        {"unit status not read", 2, {}, 0, "", "", REPORT_SCANNER_FAILED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The unit kind has to be in the profile before the emulator is made, so it goes through
        // the change function.
        AttachChanged(42, [&c](emu::ModelProfile& p) { p.optionUnitKind = c.unitKind; });
        // The row is recognised by the start of its name, so renaming it would skip this step and
        // leave the unit's power-off time at its preset. The command needs the adapter and target
        // in main, hence its place after the scanner is opened.
        if (std::string(c.name).starts_with("power-off time 0")) {
            ASSERT_TRUE(SetOptionUnitPowerOffTime(main.hostAdapterId, main.targetId, 0));
        }
        if (c.failCode >= 0) {
            m_scanner->Faults().CheckConditionOnPage(0xE8, static_cast<BYTE>(c.failCode),
                                                     emu::SenseData{.key = 0x4, .asc = 0x44});
        }
        BOOL answer = FALSE;
        const std::string sleep = Write(&ScannerInfoReport::WriteSleepModeSection, &answer);
        EXPECT_TRUE(answer);
        // An empty text in the row means "not compared". Otherwise the end of the section is
        // checked, because the unit's lines come after the scanner's own.
        if (!c.sleep.empty()) {
            EXPECT_TRUE(sleep.ends_with(c.sleep)) << sleep;
        }
        int result = -1;
        const std::string status = Write(&ScannerInfoReport::WriteFlatbedStatusSection, &answer, &result);
        EXPECT_EQ(result, c.statusResult);
        EXPECT_EQ(answer, c.statusResult == REPORT_WRITTEN);
        // An empty status is compared only when a failure is expected, where it means that nothing
        // may be written. In a row that expects success it means the text is not looked at.
        if (c.statusResult != REPORT_WRITTEN || !c.status.empty()) {
            EXPECT_EQ(status, c.status);
        }
    }
}

// Having no flatbed is no error: the section stays empty and the answer is TRUE, unlike the unit
// whose status read fails.
TEST_F(SettingsSections, NoFlatbedStatusWithoutTheUnit) {
    Section(84, &ScannerInfoReport::WriteShadingSourceSection);
    EXPECT_FALSE(main.IsFlatbedConnected());
    BOOL answer = FALSE;
    EXPECT_EQ(Write(&ScannerInfoReport::WriteFlatbedStatusSection, &answer), "");
    EXPECT_TRUE(answer);
}

TEST_F(SettingsSections, ScannerStatusWithAnError) {
    Section(62, &ScannerInfoReport::WriteShadingSourceSection);
    // This is a copy, so the changes reach the scanner only through SetStatus. Byte 2 is not
    // touched and shows up as the 0 in the expected line.
    emu::StatusPage status = m_scanner->Status();
    status.errorCode[0] = 0x1C;
    status.errorCode[1] = 0x0A;
    status.errorCode[3] = 0xB5;
    m_scanner->SetStatus(status);
    // The status bytes print as lower-case hex, padded with a space to two places: 0x1C, 0x0A, 0,
    // 0xB5 become "1c  a  0 b5".
    EXPECT_EQ(Write(&ScannerInfoReport::WriteScannerStatusSection),
              "<< Scanner status >>\nError code, U23\nStatus, 1c  a  0 b5\n\n");
}

// Writes the full report for each emulated model instead of single sections, so the plan and the
// writers are checked together. All models visited are checked for the three maintenance titles,
// and those in the expectations for their exact titles and order.
TEST_F(SettingsSections, EveryEmulatedModelGetsItsSectionsInOrder) {
    // The titles in the report's order; each model has those its plan has.
    const std::vector<std::string> order = {"<< Panel Info >>",   "<< Feed Speed >>",       "<< Sleep Mode >>",
                                            "<< Test Mode >>",    "<< Scanner status >>",   "<< Special Function >>",
                                            "<< Shading Source >>", "<< Flatbed Scanner status >>"};
    struct Expectation {
        int model;
        std::vector<std::string> titles;
    };
    // A planned section may still write nothing, so these lists can be shorter than the plan:
    // model 33 has SpecialFunction and FlatbedStatus in its plan, yet neither title appears.
    const std::vector<Expectation> expectations = {
        {84, {"<< Panel Info >>", "<< Feed Speed >>", "<< Sleep Mode >>", "<< Test Mode >>", "<< Scanner status >>",
              "<< Special Function >>", "<< Shading Source >>"}},
        {33, {"<< Feed Speed >>"}},
        {37, {"<< Sleep Mode >>", "<< Test Mode >>", "<< Scanner status >>", "<< Special Function >>",
              "<< Shading Source >>"}},
        {42, {"<< Sleep Mode >>", "<< Test Mode >>", "<< Scanner status >>", "<< Special Function >>",
              "<< Shading Source >>", "<< Flatbed Scanner status >>"}},
        {62, {"<< Sleep Mode >>", "<< Test Mode >>", "<< Scanner status >>", "<< Special Function >>"}},
    };
    for (const emu::ModelProfile& profile : emu::ModelProfile::All()) {
        // The option unit is left out by the walk; the partner's brand is
        // not the one the main window opens.
        if (profile.modelCode == 44 || profile.vendor.starts_with("BRAVELL")) continue;
        SCOPED_TRACE(profile.modelCode);
        // A scanner that reports its flatbed connected has the unit behind it.
        AttachChanged(profile.modelCode, [](emu::ModelProfile& p) {
            // Bit 0x20 of the first capability byte reports the flatbed. A unit is added only
            // where the profile has none, so a kind already set is kept.
            if ((p.capabilityPage[0] & 0x20) && p.optionUnitKind == 0) p.optionUnitKind = 1;
        });
        // Errors gathered for the previous model would otherwise fail this one.
        errors.clear();
        EXPECT_TRUE(FullReport(Path("r.txt")));
        EXPECT_TRUE(errors.empty());
        const std::string text = ScannerPart(ReadBytes(Path("r.txt")));
        // Every model but 33 and 34 has its sleep timers, status and test mode.
        const bool stepFour = profile.modelCode != 33;
        // Checks both ways: the titles must be there when stepFour is true and must be missing for
        // model 33.
        for (const char* title : {"<< Sleep Mode >>", "<< Test Mode >>", "<< Scanner status >>"})
            EXPECT_EQ(text.find(title) != std::string::npos, stepFour) << title << "\n" << text;
        for (const Expectation& e : expectations) {
            if (e.model != profile.modelCode) continue;
            std::vector<std::string> found;
            for (const std::string& title : order)
                if (text.find(title) != std::string::npos) found.push_back(title);
            // found is built in the sequence of the order list, not of the text, so this proves
            // which titles occur but not where they stand.
            EXPECT_EQ(found, e.titles);
            size_t at = 0;
            for (const std::string& title : e.titles) {
                const size_t next = text.find(title);
                // Checks the positions. A missing title would give npos, the largest size_t, and
                // pass here, so the comparison of found above is what catches it.
                EXPECT_GE(next, at) << title;
                at = next;
            }
        }
    }
}

}  // namespace settings_sections_test
