// A scan through the program's road, every reply from the fuzzer's bytes:
// the main window opens and identifies the scanner, then one scan of
// CUScanRead runs against it, from the window and the page size it reports
// to the image data it sends and, for a shading sheet, the averages over
// the page. Input: one byte choosing the scan (ScanChoice.h), then the
// scanner (ReplyScript.h).
//
// The pixel-size replies reach the scan as the fuzzer gives them: the scan
// refuses a page larger than the window it set allows, and the windows
// ScanChoice sets (at most 200 dpi) keep the pages small.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "ReplyScript.h"
#include "ScanChoice.h"
#include "ScannerRoad.h"
#include "ScannerService.h"
#include "ScriptedTarget.h"
#include "device/model/CScannerInfo.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static ScannerRoad road;
    if (size < 1) return 0;
    const ScanChoice choice = ScanChoice::FromByte(data[0]);
    const auto script = std::make_shared<ReplyScript>(std::span<const uint8_t>(data + 1, size - 1));
    scanner_service::Install(script->Look().hardwareConfiguration, [script]() -> std::unique_ptr<sti::ScsiTarget> {
        return std::make_unique<ScriptedTarget>(script);
    });
    road.RunOpened([&](CScannerInfo& info) {
        if (info.valid == 1) choice.Scan(info);
    });
    scanner_service::Remove();
    return 0;
}
