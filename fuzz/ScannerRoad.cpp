/*
 * Runs the program's scanner code again and again in one process, with its files in a scratch
 * folder and no waiting between tries. The constructor prepares the process and the destructor
 * takes back the pause hooks and the program folder. RunOpened holds the start and end that every
 * run shares, from DevInit to DevShutdown, and calls the given work in between. Run is such a
 * piece of work: it reads the status and counters, then writes the report.
 */
#include "ScannerRoad.h"

#include <filesystem>
#include <system_error>

#include "CommandLayerReset.h"
#include "QuietMessages.h"
#include "ScratchFolder.h"
#include "device/commands/AdjustPaperProgress.h"
#include "device/commands/CmdExecute.h"
#include "device/commands/CommandConventions.h"
#include "device/commands/DeviceSession.h"
#include "device/commands/DeviceSessionTesting.h"
#include "device/commands/ImageCommands.h"
#include "device/commands/ReportCommandResult.h"
#include "device/connection/ConnectionLibrary.h"
#include "device/model/CScannerCounters.h"
#include "device/model/CScannerInfo.h"
#include "device/model/CScannerStatus.h"
#include "diagnostics/ReportFile.h"
#include "diagnostics/ScannerInfoReport.h"
#include "platform/ProgramFolder.h"
#include "platform/Registry.h"

namespace {

void NoPause(DWORD) {}

}  // namespace

ScannerRoad::ScannerRoad() : m_scratch(std::make_unique<ScratchFolder>()) {
    m_scratch->BecomeHome();
    const std::filesystem::path program = m_scratch->Path() / "program";
    std::filesystem::create_directories(program);
    SetProgramFolderForTesting(program.string());
    SetSessionPauseForTest(&NoPause);
    SetCommandPauseForTest(&NoPause);
    SetPollPauseForTest(&NoPause);
    static QuietMessages quiet;  // for as long as the process runs
}

ScannerRoad::~ScannerRoad() {
    SetPollPauseForTest(nullptr);
    SetCommandPauseForTest(nullptr);
    SetSessionPauseForTest(nullptr);
    SetProgramFolderForTesting("");
}

void ScannerRoad::Run() {
    RunOpened([this](CScannerInfo& main) {
        // Status and counters need an identified scanner. The report below does not wait for that,
        // so it is also written after an opening that failed.
        if (main.valid == 1) {
            CScannerStatus status(&main);
            status.Read(FALSE, FALSE);
            (void)status.FindErrorEntry();
            (void)status.FindLanErrorEntry();
            CScannerCounters counters;
            counters.Attach(&main, FALSE);
        }
        ScannerInfoReport report;
        report.m_pScanner = &main;
        ReportFile file;
        if (file.Open((m_scratch->Path() / "report.txt").string())) {
            int result = REPORT_WRITTEN;
            report.WriteScannerSections(file, &result);
            file.Close();
        }
    });
}

void ScannerRoad::RunOpened(const std::function<void(CScannerInfo&)>& work) {
    // A new program: no scanner chosen before.
    std::error_code ec;
    // The error-code form does not throw, and a store that does not exist yet, as on a first run,
    // is no error.
    std::filesystem::remove(RegKey::StoreFilePath(), ec);
    // Reset before and after the work, so that what one input leaves in the globals cannot change
    // how the next one runs.
    ResetCommandLayer();
    int availability = 0;
    DevInit(&availability, DEV_INIT_STI);

    CScannerInfo main;
    main.Open(1, 0, 1, 0, 0, 1);
    work(main);
    // The scanner object is still alive here: it is destroyed when the function returns, after the
    // shutdown and the second reset.
    DevShutdown();
    ResetCommandLayer();
}
