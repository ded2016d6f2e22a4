/*
 * Serves the log one page at a time from a cursor that is itself a stored block, so the reading
 * position is kept with the settings and can outlast the emulator. A read cuts its records out of
 * the encoded log at the cursor, then moves the cursor on.
 */
#include "emulator/ErrorLogPages.h"

#include <algorithm>

#include "platform/BigEndian.h"

namespace emu {

namespace {

constexpr const char* kLogBlock = "errorlog";
constexpr const char* kCursorBlock = "errorlog.next";

std::vector<std::uint8_t> Log(const EmulatorState& state) {
    if (auto stored = state.Get(kLogBlock)) return *stored;
    return EncodeErrorLog(DefaultErrorLog());
}

std::uint32_t Cursor(const EmulatorState& state) {
    std::uint8_t bytes[4] = {};
    // A missing block, or one that is not exactly 4 bytes long, means the first record.
    if (!state.Read(kCursorBlock, 0, bytes, 4)) return 0;
    return be::Get32(bytes);
}

void SetCursor(EmulatorState& state, std::uint32_t next) {
    // Avoids a file save when nothing changes. The second test is needed because a missing block
    // also reads as 0.
    if (Cursor(state) == next && state.Get(kCursorBlock)) return;
    std::vector<std::uint8_t> bytes(4);
    be::Put32(bytes.data(), next);
    state.Set(kCursorBlock, std::move(bytes));
}

}  // namespace

std::vector<std::uint8_t> EncodeErrorLog(const std::vector<ErrorLogRecord>& records) {
    std::vector<std::uint8_t> bytes(records.size() * kErrorLogRecordLength, 0);
    std::uint8_t* at = bytes.data();
    for (const ErrorLogRecord& r : records) {
        at[0] = r.kind;
        // 2024 is stored as 124; the byte can hold the years 1900 to 2155.
        at[1] = static_cast<std::uint8_t>(r.year - 1900);
        at[2] = r.month;
        at[3] = r.day;
        at[4] = r.hour;
        at[5] = r.minute;
        // Bytes 6 and 7 stay zero. A value of -1 goes out as FF FF FF FF.
        for (int i = 0; i < 3; ++i) be::Put32(at + 8 + 4 * i, static_cast<std::uint32_t>(r.values[i]));
        std::copy(std::begin(r.data), std::end(r.data), at + 20);
        at += kErrorLogRecordLength;
    }
    return bytes;
}

std::vector<ErrorLogRecord> DefaultErrorLog() {
    // A firmware update at the factory, a paper jam and a roller warning.
    return {
        {.kind = 4, .year = 2024, .month = 3, .day = 1, .hour = 8, .minute = 30, .data = {'1', '.', '0', '0', 'A'}},
        {.kind = 1, .year = 2024, .month = 5, .day = 17, .hour = 14, .minute = 2, .values = {3, 120, -1},
         .data = {0x11, 0x02, 0x00, 0x40}},
        {.kind = 5, .year = 2024, .month = 6, .day = 2, .hour = 9, .minute = 45, .values = {100000, 0, 0}},
    };
}

PageResult ReadErrorLogPage(VendorContext& context, const VendorRequest& request) {
    PageResult result;
    if (request.length == 0) {
        SetCursor(context.state, 0);
        return result;
    }
    const std::vector<std::uint8_t> log = Log(context.state);
    // The division drops an incomplete record at the end of a stored block.
    const std::size_t total = log.size() / kErrorLogRecordLength;
    // A stored cursor may lie beyond a shorter log; without the limit, total - first would wrap
    // around.
    const std::size_t first = std::min<std::size_t>(Cursor(context.state), total);
    // With the three default records the first read takes 3 and the second takes 0.
    const std::size_t count = std::min(total - first, kErrorLogRecordsPerPage);

    // The page keeps its full size, 4 + 100 * 32 = 3204 bytes, with zeros after the last record.
    std::vector<std::uint8_t> page(kErrorLogPageLength, 0);
    be::Put32(page.data(), static_cast<std::uint32_t>(count));
    std::copy_n(log.begin() + static_cast<std::ptrdiff_t>(first * kErrorLogRecordLength),
                count * kErrorLogRecordLength, page.begin() + 4);
    // The page of count 0 ends the log; the next read starts over.
    SetCursor(context.state, count == 0 ? 0 : static_cast<std::uint32_t>(first + count));
    return ReplyWith(request, page);
}

}  // namespace emu
