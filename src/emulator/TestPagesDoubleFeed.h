#pragma once
// The double-feed detector test (operation mode 9) as a technician sees it
// at the scanner: while the mode runs, sheets pass the ultrasonic detector
// one after another on the emulator's clock, and each channel's response
// level (vendor read 0x49) follows its send level (the double-feed settings
// block): strong with nothing between the transducers, weaker through one
// sheet, almost nothing through two (a double feed). Outside the mode the
// page keeps its fixed bytes (SensorPages.cpp).
#include <cstdint>
#include <optional>
#include <vector>

namespace emu {

struct VendorContext;
struct VendorRequest;
struct PageResult;

// DeviceRuntime::doubleFeedTest.
struct DoubleFeedTestRun {
    // ---- set by tests and people ----
    std::uint32_t sheetEveryMs = 1500;      // a sheet reaches the detector this often
    std::uint32_t sheetInDetectorMs = 500;  // and takes this long to pass it
    // Sheets (1 = the first of the run) that pass the detector as two.
    std::vector<std::uint32_t> doubledSheets;

    // ---- the scanner's own ----
    std::optional<std::uint64_t> startedAt;  // the mode's start; none while it is off

    // What lies between the transducers `elapsedMs` after the start: 0
    // nothing, 1 one sheet, 2 two sheets.
    int SheetsAt(std::uint64_t elapsedMs) const;
};

// The received level of a channel for its send level and the sheets in
// the detector.
std::uint16_t DoubleFeedResponse(std::uint8_t sendLevel, int sheets);

// Vendor write 0x45 seen: mode 9 started or stopped starts or ends the run.
void NoteDoubleFeedTestMode(VendorContext& context, std::uint8_t modeByte);

// Vendor read 0x49.
PageResult ReadDoubleFeedLevelPage(VendorContext& context, const VendorRequest& request);

}  // namespace emu
