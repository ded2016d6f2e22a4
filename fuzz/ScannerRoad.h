#pragma once
// The program's road to its scanner, as far as the scanner's replies reach:
// the main window's opening and identification (CScannerInfo), the status
// page, the counters, and the report's scanner part (every connected
// scanner opened, identified and described again). Each run starts as a new
// program would: no saved scanner choice, the command layer's globals reset.
//
// The first road made sets the process up once: its configuration and
// program folders in a scratch folder, the pauses between tries skipped (a
// run must take no real time) and every message box answered without a
// person (QuietMessages).
#include <functional>
#include <memory>

class CScannerInfo;
class ScratchFolder;

class ScannerRoad {
public:
    ScannerRoad();
    ~ScannerRoad();
    ScannerRoad(const ScannerRoad&) = delete;
    ScannerRoad& operator=(const ScannerRoad&) = delete;

    // One run over whatever service the connection library is given
    // (DevSetStiFactory), from DevInit to DevShutdown.
    void Run();
    // The same start, the main window's opening, then `work` with the
    // scanner it opened (valid 1) or did not, in place of the status,
    // counters and report; then the same end.
    void RunOpened(const std::function<void(CScannerInfo&)>& work);

private:
    std::unique_ptr<ScratchFolder> m_scratch;
};
