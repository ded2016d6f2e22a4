// A scanner that fails in the middle of the report: a page that cannot be
// read shows "-" for its values and the report goes on; where the scanner
// cannot be described at all the report keeps what it could read and ends
// with the result code of the failure. No value is printed that was not
// read. The internal error log's pages, including those of a scanner that
// misbehaves.
#include <gtest/gtest.h>

#include <algorithm>

#include "ReportRoadFixture.h"
#include "platform/BigEndian.h"

namespace report_failure_test {
namespace {

size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

size_t CountOf(const std::vector<BYTE>& codes, BYTE code) {
    return static_cast<size_t>(std::count(codes.begin(), codes.end(), code));
}

const std::string kIdentity = "<< Scanner >>\nInterface, USB (3.0)\nVendor, QORVANTE\nProduct, QV-8150         \n";

// The Counter section with the blocks that follow it (hopper, operation
// noise, LCD): from its title to the title of the next section.
std::string CounterPart(const std::string& text) {
    const size_t from = text.find("<< Counter >>\n");
    if (from == std::string::npos) return {};
    size_t to = from;
    while ((to = text.find("\n<<", to + 1)) != std::string::npos) {
        const std::string title = text.substr(to + 1, text.find('\n', to + 1) - to - 1);
        if (title != "<< Hopper >>" && title != "<< Operation Noise >>" && title != "<< LCD >>") break;
    }
    return text.substr(from, to == std::string::npos ? std::string::npos : to + 1 - from);
}

// The lines whose key is one of `keys` with every value shown as "-" (the
// blanks behind a value stay): "LCD Contrast, 2, LCD Brightness, 2" gives
// "LCD Contrast, -, LCD Brightness, -".
std::string Dashed(const std::string& part, const std::vector<std::string>& keys) {
    std::string out;
    size_t at = 0;
    while (at < part.size()) {
        const size_t end = std::min(part.find('\n', at), part.size());
        std::string line = part.substr(at, end - at);
        if (std::find(keys.begin(), keys.end(), line.substr(0, line.find(", "))) != keys.end()) {
            std::vector<std::string> fields;  // key, value, key, value ...
            for (size_t from = 0;;) {
                const size_t comma = line.find(", ", from);
                fields.push_back(line.substr(from, comma == std::string::npos ? std::string::npos : comma - from));
                if (comma == std::string::npos) break;
                from = comma + 2;
            }
            line = fields[0];
            for (size_t i = 1; i < fields.size(); ++i) {
                const std::string& value = fields[i];
                const size_t blanks = value.size() - std::min(value.size(), value.find_last_not_of(' ') + 1);
                line += ", " + (i % 2 ? "-" + std::string(blanks, ' ') : value);
            }
        }
        out += line + (end < part.size() ? "\n" : "");
        at = end + 1;
    }
    return out;
}

}  // namespace

TEST_F(ReportRoad, FullReportOfAScannerThatFailsMidway) {
    struct Case {
        const char* name;
        BYTE failAfter;      // every vendor read after this page fails ...
        int occurrence;      // ... after its n-th read (identification reads some pages too)
        BOOL expectedAnswer;
        int expectedCode;    // what the owner is told (nothing for a complete report)
        std::string lastText;     // the report ends with this
        std::vector<std::string> absent;
    };
    const std::vector<Case> cases = {
        {"the USB identifier", 0x92, 1, FALSE, REPORT_SCANNER_FAILED, kIdentity, {"USB ID #"}},
        // The sleep timers that follow the counters cannot be read.
        {"the sleep timers", 0x95, 1, FALSE, REPORT_SCANNER_FAILED,
         "Reduce Operation Noise When Feeding Documents, OFF\n\n",
         {"<< Sleep Mode >>", "<< Firmware Reboot Infomation >>", "<< LCD Font", "<<Scanner Internal Error Log"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DetachAll();
        auto scanner = Attach(62);
        ASSERT_TRUE(OpenMain());
        messages->AllowAny(IDOK);  // the failed commands' own messages
        errors.clear();
        FailVendorReadsAfter(c.failAfter, c.occurrence, scanner);
        EXPECT_EQ(FullReport(Path("r.txt")), c.expectedAnswer);
        if (c.expectedCode == 0) {
            EXPECT_TRUE(errors.empty());
        } else {
            ASSERT_EQ(errors.size(), 1u);
            EXPECT_EQ(errors[0].first, c.expectedCode);
        }
        const std::string text = ScannerPart(ReadBytes(Path("r.txt")));
        EXPECT_TRUE(text.starts_with(kIdentity)) << text;
        EXPECT_TRUE(text.ends_with(c.lastText)) << text;
        for (const std::string& missing : c.absent) EXPECT_EQ(text.find(missing), std::string::npos) << missing;
        EXPECT_EQ(text.find(", 0  \n"), std::string::npos) << "no counter printed that was not read";
        WireLog::Get().SetTamper(nullptr);
        scanner->Faults().Clear();
    }
}

// Each page of the Counter section failing alone: its values are shown as
// "-" in exactly its own lines, and the report goes on as if nothing had
// happened (every other line, the sections after it, the internal error log).
TEST_F(ReportRoad, FullReportShowsTheCounterPagesThatCannotBeRead) {
    const std::vector<std::string> rollers = {"Roller used count after cleaned", "Roller-cleaning cycle",
                                              "Roller used count after replaced", "Roller-replacement cycle"};
    const std::vector<std::string> notices = {"Roller Cleaning Notification", "Roller Replacement Notification",
                                              "Scanning Glass Notification"};
    const std::vector<std::string> thirdRoller = {
        "Roller used count after cleaned",
        "Roller-cleaning cycle",
        "Double-feed Prevention Roller used count after replaced",
        "Double-feed Prevention Roller-replacement cycle",
        "Paper Feed Roller used count after replaced",
        "Paper Feed Roller-replacement cycle"};
    const auto join = [](std::vector<std::string> a, const std::vector<std::string>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    struct Case {
        const char* name;
        int model;
        std::vector<BYTE> pages;        // vendor reads of these data types fail
        std::vector<std::string> keys;  // the lines shown as "-"
    };
    const std::vector<Case> cases = {
        {"the counter page with the flatbed count", 62, {0x86}, {"System Count", "Flatbed Count"}},
        {"the roller page with the warning switches", 62, {0x9C}, join(rollers, notices)},
        {"both pages", 62, {0x86, 0x9C}, join({"System Count", "Flatbed Count"}, join(rollers, notices))},
        {"the operation-noise setting", 62, {0x95}, {"Reduce Operation Noise When Feeding Documents"}},
        {"the hopper position", 47, {0x94}, {"Hopper Position"}},
        {"the feed-assist setting", 57, {0x9D}, {"Feed Assist Mode"}},
        {"the LCD levels", 57, {0xB3}, {"LCD Contrast"}},
        {"the raw LCD values", 75, {0xB3}, {"LCD Contrast"}},
        {"the counter page of the system count alone", 37, {0x86}, {"System Count"}},
        // The third roller stays in its place: only a page that came could
        // tell that the scanner has none.
        {"the roller page of three rollers", 37, {0x9C}, thirdRoller},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string whole = ReportWithFailingPages(c.model, {});
        std::vector<FailingPage> failing;
        for (BYTE page : c.pages) failing.push_back({0xE0, page});
        const std::string text = ReportWithFailingPages(c.model, failing);

        const std::string part = CounterPart(whole);
        for (const std::string& key : c.keys) ASSERT_NE(part.find("\n" + key + ", "), std::string::npos) << key;
        const std::string expected = Dashed(part, c.keys);
        ASSERT_NE(expected, part);
        EXPECT_EQ(CounterPart(text), expected);
        // Everything else is the report of the scanner that had no trouble.
        std::string rest = text;
        std::string wholeRest = whole;
        rest.erase(rest.find(CounterPart(text)), CounterPart(text).size());
        wholeRest.erase(wholeRest.find(part), part.size());
        EXPECT_EQ(rest, wholeRest);
        EXPECT_NE(text.find("<<Scanner Internal Error Log"), std::string::npos);
    }
}

TEST_F(ReportRoad, ShortReportOfAScannerThatFailsMidway) {
    struct Case {
        const char* name;
        BYTE failAfter;
        int occurrence;
        std::string expected;  // the whole file
    };
    const std::vector<Case> cases = {
        {"the USB identifier", 0x92, 1, kIdentity},
        // Identification reads the identifier twice; the section's is the third read.
        {"the counters", 0x92, 3, kIdentity + "USB ID #, SN62101000000000\nFirm version, 0.62\nSuffix, M\n\n"},
        {"the rollers", 0x86, 1, kIdentity + "USB ID #, SN62101000000000\nFirm version, 0.62\nSuffix, M\n\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DetachAll();
        auto scanner = Attach(62);
        ASSERT_TRUE(OpenMain());
        ScriptedMessages none;  // no box at all in the unattended run
        FailVendorReadsAfter(c.failAfter, c.occurrence, scanner);
        int result = -1;
        EXPECT_FALSE(report.WriteShortScannerReport(Path("short.txt"), &result));
        EXPECT_EQ(result, REPORT_SCANNER_FAILED);
        EXPECT_EQ(WithoutCr(ReadBytes(Path("short.txt"))), c.expected);
        EXPECT_TRUE(none.shown().empty());
        WireLog::Get().SetTamper(nullptr);
        scanner->Faults().Clear();
    }
}

TEST_F(ReportRoad, ErrorLogIsReadPageByPageUntilThePageOfNoRecords) {
    std::vector<emu::ErrorLogRecord> log(150);
    for (size_t i = 0; i < log.size(); ++i) log[i] = {.kind = 6, .year = 2025, .month = 1, .day = 2, .minute = 7,
                                                      .values = {static_cast<std::int32_t>(i), 0, 0}};
    Attach(62, &log);
    ASSERT_TRUE(OpenMain());
    ASSERT_TRUE(FullReport(Path("r.txt")));
    const std::string text = ScannerPart(ReadBytes(Path("r.txt")));
    EXPECT_EQ(Count(text, "2025/01/02,00:07,Warning Replace Roller,-,"), 150u);
    EXPECT_TRUE(text.ends_with("2025/01/02,00:07,Warning Replace Roller,-,149,0,0\n"));
    // The probe, a page of 100, one of 50 and the page of none.
    EXPECT_EQ(CountOf(VendorReads(), 0xD1), 4u);
}

TEST_F(ReportRoad, ErrorLogPagesThatEndTheLog) {
    // Pages the scanner sends, rewritten on the wire: the count and how many
    // bytes came; every read answers the same page.
    struct Case {
        const char* name;
        std::uint32_t count;
        DWORD bytes;  // 0: the whole page
        size_t expectedLines;
        size_t expectedReads;  // of 0xD1, the probe included
    };
    const std::vector<Case> cases = {
        {"a count of 0 with records behind it", 0, 0, 0, 2},
        {"a count of 101", 101, 0, 0, 2},
        {"a count of 100 without end", 100, 0, 100 * 100, 1 + 100},
        {"a page cut in its third record", 3, 4 + 2 * 32 + 10, 2, 2},
        {"a page too short for its count", 3, 2, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DetachAll();
        Attach(62);
        ASSERT_TRUE(OpenMain());
        WireLog::Get().SetTamper([c](WireReply& reply) {
            const WireCommand& w = reply.command;
            if (w.cdb.size() < 3 || w.cdb[0] != 0xE0 || w.cdb[2] != 0xD1 || !reply.dataIn || w.dataLength < 3204)
                return;
            for (DWORD i = 0; i < 100; ++i) {
                BYTE* r = reply.dataIn + 4 + 32 * i;
                std::fill(r, r + 32, BYTE{0});
                r[0] = 5;
                r[1] = 124;
                r[2] = 12;
                r[3] = 31;
            }
            be::Put32(reply.dataIn, c.count);
            if (c.bytes && reply.actual) *reply.actual = c.bytes;
        });
        ASSERT_TRUE(FullReport(Path("r.txt")));
        const std::string text = ScannerPart(ReadBytes(Path("r.txt")));
        EXPECT_EQ(Count(text, "2024/12/31,00:00,Warning Clean Roller,-,0,0,0\n"), c.expectedLines);
        EXPECT_TRUE(text.ends_with(c.expectedLines ? "Warning Clean Roller,-,0,0,0\n" : "SN62101000000000>>\n"))
            << text.substr(text.size() > 200 ? text.size() - 200 : 0);
        EXPECT_EQ(CountOf(VendorReads(), 0xD1), c.expectedReads);
        WireLog::Get().SetTamper(nullptr);
    }
}

TEST_F(ReportRoad, ErrorLogOfAScannerThatCannotBeReservedOrHasNoLog) {
    struct Case {
        const char* name;
        BYTE failOpcode;  // fails once, right after the device session is open
        int answer;       // to the messages
        BOOL expectedAnswer;
        std::vector<std::pair<int, std::string>> expectedErrors;
    };
    for (const bool reserveFails : {true, false}) {
        SCOPED_TRACE(reserveFails ? "the reservation fails" : "the probe is not answered");
        DetachAll();
        auto scanner = Attach(62);
        ASSERT_TRUE(OpenMain());
        errors.clear();
        messages->AllowAny(IDCANCEL);
        // The device session is taken for the log only: fail the command
        // that follows its lock, the reservation or the probe.
        WireLog::Get().SetTamper([scanner, reserveFails](WireReply& reply) {
            const WireCommand& w = reply.command;
            const bool sessionCommand = w.cdb.size() > 2 && w.cdb[0] == 0xE0 && w.cdb[2] == 0xA9;
            if (sessionCommand)
                scanner->Faults().CheckConditionOn(reserveFails ? 0x16 : 0xE0,
                                                   emu::SenseData{.key = 0x4, .asc = 0x44}, reserveFails ? -1 : 1);
        });
        EXPECT_EQ(FullReport(Path("r.txt")), reserveFails ? FALSE : TRUE);
        const std::string text = ScannerPart(ReadBytes(Path("r.txt")));
        EXPECT_TRUE(text.ends_with("Language, German\n\n")) << text;
        EXPECT_EQ(text.find("<<Scanner Internal Error Log"), std::string::npos);
        if (reserveFails) {
            ASSERT_EQ(errors.size(), 1u);
            EXPECT_EQ(errors[0].first, REPORT_SCANNER_FAILED);
        } else {
            EXPECT_TRUE(errors.empty());
        }
        EXPECT_FALSE(scanner->ReservedBy().has_value()) << "the device session is released";
        WireLog::Get().SetTamper(nullptr);
        scanner->Faults().Clear();
    }
}

}  // namespace report_failure_test
