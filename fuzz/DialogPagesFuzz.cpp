// The pages the adjustment, test and settings dialogs read, every reply
// from the fuzzer's bytes: the main window opens and identifies the
// scanner, then the pages of DialogPages.h are read from it. Input: one
// byte of flags (DialogPages.h), then the scanner (ReplyScript.h).
#include <cstddef>
#include <cstdint>
#include <memory>

#include "DialogPages.h"
#include "ReplyScript.h"
#include "ScannerRoad.h"
#include "ScannerService.h"
#include "ScriptedTarget.h"
#include "device/model/CScannerInfo.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static ScannerRoad road;
    if (size < 1) return 0;
    const BYTE flags = data[0];
    const auto script = std::make_shared<ReplyScript>(std::span<const uint8_t>(data + 1, size - 1));
    scanner_service::Install(script->Look().hardwareConfiguration,
                             [script] { return std::make_unique<ScriptedTarget>(script); });
    road.RunOpened([flags](CScannerInfo& info) {
        if (info.valid == 1) ReadDialogPages(info, flags);
    });
    scanner_service::Remove();
    return 0;
}
