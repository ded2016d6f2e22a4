// The scanner's replies through the program's whole command road: the
// fuzzer's bytes are a scanner (see ReplyScript.h) behind the real driver
// stand-in, which the main window opens and identifies, whose status and
// counters it reads and which the report describes.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "ReplyScript.h"
#include "ScannerRoad.h"
#include "ScannerService.h"
#include "ScriptedTarget.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static ScannerRoad road;
    const auto script = std::make_shared<ReplyScript>(std::span<const uint8_t>(data, size));
    scanner_service::Install(script->Look().hardwareConfiguration,
                             [script] { return std::make_unique<ScriptedTarget>(script); });
    road.Run();
    scanner_service::Remove();
    return 0;
}
