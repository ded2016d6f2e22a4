#pragma once
// The scanner's internal error log (vendor read 0xD1), read page by page.
//
// Stored blocks (a state file may preset them):
//   "errorlog"       the log's records, 32 bytes each, oldest first:
//                    kind, year - 1900, month, day, hour, minute, 2 unused,
//                    three BE32 values, 12 bytes of the kind's data. Without
//                    the block a scanner has the few records of
//                    DefaultErrorLog(); an empty block is an empty log.
//   "errorlog.next"  BE32: the record the next page starts with.
//
// A read of length 0 answers GOOD with no data and starts the log over at
// its first record. A read with a length sends the next page (3204 bytes):
// BE32 record count N (at most 100) and N records; after the last record a
// page with the count 0 follows, and the read after that starts over.
#include <cstdint>
#include <vector>

#include "emulator/VendorPages.h"

namespace emu {

constexpr std::size_t kErrorLogPageLength = 3204;
constexpr std::size_t kErrorLogRecordLength = 32;
constexpr std::size_t kErrorLogRecordsPerPage = 100;

// One record of the log as the page carries it.
struct ErrorLogRecord {
    std::uint8_t kind = 1;
    int year = 2024;
    std::uint8_t month = 1, day = 1, hour = 0, minute = 0;
    std::int32_t values[3] = {};
    std::uint8_t data[12] = {};
};
std::vector<std::uint8_t> EncodeErrorLog(const std::vector<ErrorLogRecord>& records);

// The log of a scanner that has no "errorlog" block.
std::vector<ErrorLogRecord> DefaultErrorLog();

PageResult ReadErrorLogPage(VendorContext& context, const VendorRequest& request);  // 0xD1 in

}  // namespace emu
