// The scanner's replies the self-test dialogs turn into text: the end
// bytes of a memory or ionizer test (status bytes 4-7) and the built-in
// clock's 10-byte page. Input: the model code (1 + byte % 85), the four end
// bytes, then the clock page (missing bytes read as 0).
//
// Whatever the bytes, the verdict is a failure exactly when it has details
// to show, the details only ever start with a line break, a passed ionizer
// test has no error line, and the clock's texts stay within their widths
// for in-range fields.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "PropertyFailed.h"
#include "device/model/CScannerInfo.h"
#include "dialogs/selftest/CUDlgBuiltInClockTest.h"
#include "dialogs/selftest/CUDlgIonizerTest.h"
#include "dialogs/selftest/CUDlgMemTest.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    BYTE bytes[15] = {};
    std::memcpy(bytes, data, size < sizeof bytes ? size : sizeof bytes);
    CScannerInfo info;
    info.modelCode = 1 + bytes[0] % 85;
    const BYTE* end = bytes + 1;

    const MemTestVerdict verdict = CUDlgMemTest::JudgeEndBytes(info, end);
    if (verdict.failed != !verdict.details.empty()) PropertyFailed("a memory failure always has details");
    if (verdict.failed && verdict.details.compare(0, 2, "\r\n") != 0) PropertyFailed("details start a new line");
    if (!verdict.failed && end[0] >= 0x8A && info.modelCode == 1)
        PropertyFailed("the bit-list models fail on 0x8A and up");

    const std::string ionizer = CUDlgIonizerTest::IonizerErrorLine(end);
    if ((end[0] == 0x61) == ionizer.empty()) PropertyFailed("only end code 0x61 is an ionizer error");

    std::string date, time;
    CUDlgBuiltInClockTest::FormatClock(bytes + 5, date, time);
    if (date.size() > 15 || time.size() > 11) PropertyFailed("the clock's texts stay within their widths");
    return 0;
}
