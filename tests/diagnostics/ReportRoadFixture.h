#pragma once
// The report over the whole road to emulated scanners: the main window's
// scanner opened as the program opens it, a report record with the made-up
// PC and a fixed clock, and helpers to read what the report wrote.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ModelRoadFixture.h"
#include "device/model/CScannerInfo.h"
#include "diagnostics/PcFixture.h"
#include "diagnostics/ScannerInfoReport.h"
#include "emulator/EmulatorState.h"
#include "emulator/ErrorLogPages.h"
#include "emulator/ProfileEmulator.h"

class ReportRoad : public ModelRoad {
protected:
    void SetUp() override {
        ModelRoad::SetUp();
        report.m_pScanner = &main;
        report.m_pcSources = MakeFixtureSources(Dir());
        report.m_writeDate = FixedReportDate;
    }
    void TearDown() override {
        for (auto& scanner : m_scanners) scanner->Faults().Clear();
        WireLog::Get().SetTamper(nullptr);
        m_devices.clear();
        m_scanners.clear();
        ModelRoad::TearDown();
    }

    // Attaches a new scanner of a profile; with `errorLog`, its internal
    // error log holds these records (else the emulator's few).
    // `blocks` replace stored blocks of the new scanner.
    std::shared_ptr<emu::ScannerEmulator> Attach(int modelCode,
                                                 const std::vector<emu::ErrorLogRecord>* errorLog = nullptr,
                                                 std::vector<emu::PresetBlock> blocks = {}) {
        const emu::ModelProfile* profile = emu::ModelProfile::FindByModelCode(modelCode);
        if (!profile) return nullptr;
        return AttachProfile(*profile, errorLog, std::move(blocks));
    }
    // The same for a profile of the test's own.
    std::shared_ptr<emu::ScannerEmulator> AttachProfile(const emu::ModelProfile& profile,
                                                        const std::vector<emu::ErrorLogRecord>* errorLog = nullptr,
                                                        std::vector<emu::PresetBlock> blocks = {}) {
        const std::string state = (Dir().path() / ("report" + std::to_string(++m_attached) + ".state")).string();
        emu::PresetProfileState(profile, state);
        if (errorLog) blocks.emplace_back("errorlog", emu::EncodeErrorLog(*errorLog));
        if (!blocks.empty()) emu::EmulatorState(state).Set(std::move(blocks));
        auto scanner = emu::MakeProfileEmulator(profile, state);
        m_devices.push_back(std::make_unique<sti::ScopedEmulatedDevice>(scanner));
        m_scanners.push_back(scanner);
        return scanner;
    }
    void DetachAll() {
        m_devices.clear();
        sti::ClearEmulatedDevices();
    }
    // Opens the main window's scanner as the program does (the saved choice,
    // no dialog, the maker's brand with the special devices).
    bool OpenMain() {
        main.Open(1, 0, 1, 0, 0, 1);
        WireLog::Get().Clear();
        return main.valid == 1;
    }

    std::string Path(const std::string& name) const { return (Dir().path() / name).string(); }
    // The full report with its owner's failures recorded.
    BOOL FullReport(const std::string& path) {
        return report.WriteScannerReport([this](int code, const std::string& p) { errors.emplace_back(code, p); },
                                         path);
    }
    // What the report wrote about the scanners: from the first scanner
    // title to the end, with the file's CR LF line ends as "\n".
    static std::string ScannerPart(const std::string& fileBytes) {
        const std::string text = WithoutCr(fileBytes);
        const size_t at = text.find("<< Scanner >>");
        return at == std::string::npos ? std::string() : text.substr(at);
    }
    static std::string WithoutCr(const std::string& bytes) {
        std::string text;
        for (char c : bytes)
            if (c != '\r') text += c;
        return text;
    }
    // The data-type codes of the vendor reads that reached the driver.
    static std::vector<BYTE> VendorReads() {
        std::vector<BYTE> codes;
        for (const WireCommand& c : WireLog::Get().Commands())
            if (c.cdb.size() > 2 && c.cdb[0] == 0xE0) codes.push_back(c.cdb[2]);
        return codes;
    }
    // After the `occurrence`-th vendor read of `code` (which is still
    // answered), `action` runs once.
    static void AfterVendorRead(BYTE code, int occurrence, std::function<void()> action) {
        auto seen = std::make_shared<int>(0);
        WireLog::Get().SetTamper([code, occurrence, action = std::move(action), seen](WireReply& reply) {
            const WireCommand& c = reply.command;
            if (c.cdb.size() > 2 && c.cdb[0] == 0xE0 && c.cdb[2] == code && ++*seen == occurrence) action();
        });
    }
    // After the `occurrence`-th vendor read of `code`, every vendor read
    // ends with CHECK CONDITION: the scanner fails in the middle of the
    // report.
    static void FailVendorReadsAfter(BYTE code, int occurrence, const std::shared_ptr<emu::ScannerEmulator>& scanner) {
        AfterVendorRead(code, occurrence, [scanner] {
            scanner->Faults().CheckConditionOn(0xE0, emu::SenseData{.key = 0x4, .asc = 0x44});
        });
    }
    // A page the scanner fails: reads of `opcode` with this data-type code
    // end with CHECK CONDITION, `count` times.
    struct FailingPage {
        BYTE opcode;
        BYTE dataType;
        int count = emu::FaultInjector::kAlways;
    };
    // Attaches a new scanner of the model alone, opens it for the main
    // window and writes the full report while the scanner fails the pages
    // (armed once the walk's enumeration has asked the device class, when
    // `afterEnumeration`: identification's read of it comes next). The
    // report must be written without an error; gives its scanner part.
    std::string ReportWithFailingPages(int modelCode, const std::vector<FailingPage>& pages,
                                       bool afterEnumeration = false) {
        DetachAll();
        auto scanner = Attach(modelCode);
        if (!scanner || !OpenMain()) {
            ADD_FAILURE() << "model " << modelCode << " not opened";
            return {};
        }
        errors.clear();
        messages->AllowAny(IDOK);
        const auto arm = [scanner, pages] {
            for (const FailingPage& page : pages)
                scanner->Faults().CheckConditionOnPage(page.opcode, page.dataType,
                                                       emu::SenseData{.key = 0x4, .asc = 0x44}, page.count);
        };
        if (afterEnumeration)
            AfterVendorRead(0xA2, 1, arm);
        else
            arm();
        EXPECT_TRUE(FullReport(Path("r.txt")));
        EXPECT_TRUE(errors.empty());
        WireLog::Get().SetTamper(nullptr);
        scanner->Faults().Clear();
        return ScannerPart(ReadBytes(Path("r.txt")));
    }
    // A report file of the test's own for a section writer called alone.
    std::string WriteAlone(const std::function<BOOL(ReportFile&, int*)>& writer, BOOL* answer = nullptr,
                           int* result = nullptr) {
        ReportFile file;
        EXPECT_TRUE(file.Open(Path("section.txt")));
        int code = REPORT_WRITTEN;
        const BOOL written = writer(file, &code);
        file.Close();
        if (answer) *answer = written;
        if (result) *result = code;
        return WithoutCr(ReadBytes(Path("section.txt")));
    }

    CScannerInfo main;
    ScannerInfoReport report;
    std::vector<std::pair<int, std::string>> errors;

private:
    std::vector<std::unique_ptr<sti::ScopedEmulatedDevice>> m_devices;
    std::vector<std::shared_ptr<emu::ScannerEmulator>> m_scanners;
    int m_attached = 0;  // every scanner gets a state file of its own
};
