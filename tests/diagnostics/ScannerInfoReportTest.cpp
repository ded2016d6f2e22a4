// The report's frame: the order of the sections, the file and its failures,
// the result codes of both entry points and the Save As dialog.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "device/commands/ReportCommandResult.h"
#include "device/model/CScannerInfo.h"
#include "diagnostics/PcFixture.h"
#include "diagnostics/ScannerInfoReport.h"
#include "foundation/WorkFolder.h"
#include "platform/ui/WaitCursor.h"
#include "support/ScriptedMessages.h"

namespace scanner_info_report_test {
namespace {

// A report of the made-up PC whose scanner part writes `scannerText` and
// answers `answer` with `code`.
struct ReportFixture {
    // The callbacks installed below capture this fixture by address, so it has to stay in place,
    // neither copied nor moved, while the report can still call them.
    TempDir dir;
    ScannerInfoReport report;
    std::vector<std::pair<int, std::string>> errors;  // what the owner was asked to show
    int scannerPartCalls = 0;
    int maintenanceCalls = 0;
    // Stays -1 until the scanner part runs, which keeps "never called" apart from the flag's 0 and
    // 1.
    int silentWhileWriting = -1;  // ReportSilent seen by the scanner part
    bool waitCursorWhileWriting = false;
    bool waitCursorAtMessage = false;

    // The PC data and the date are both fixed, so the written file can be compared byte for byte
    // with the stored one.
    ReportFixture() {
        report.m_pcSources = MakeFixtureSources(dir);
        report.m_writeDate = FixedReportDate;
        // The scanner part is the test's own, not the device layer's.
        report.m_scanners = ReportScannerPart{};
        // Counts the requests instead of sending a command. The section writers stay unset until
        // ScannerPart() is called, and the "no scanner walk installed" cases depend on that.
        report.m_scanners.enterMaintenanceMode = [this](ScannerInfoReport&) { ++maintenanceCalls; };
    }
    // Installs one writer for both the full and the short report, so the counters and observed
    // flags serve either entry point. The text is written before the answer is given, which lets a
    // case leave a partial section behind and then fail.
    void ScannerPart(std::string scannerText, BOOL answer, int code) {
        // The text, answer and code are captured by value because the writer runs long after this
        // call has returned.
        const ScannerPartWriter writer = [=, this](ScannerInfoReport&, ReportFile& file, int* result) {
            ++scannerPartCalls;
            // Taken here because the short report has the flag back at 0 by the time it returns.
            silentWhileWriting = ReportSilent;
            waitCursorWhileWriting = IsWaitCursorShown();
            // A write that fails takes precedence over the scripted answer. Empty text skips the
            // write, so a case can fail with nothing put in the file.
            if (!scannerText.empty() && !file.Write(scannerText)) {
                *result = REPORT_FILE_FAILED;
                return FALSE;
            }
            // On success the result is left alone, so the REPORT_WRITTEN expected of the short
            // report has to come from the report itself.
            if (!answer) *result = code;
            return answer;
        };
        report.m_scanners.writeScannerSections = writer;
        report.m_scanners.writeShortScannerSections = writer;
    }
    // Stands in for the owner's error display. The wait cursor is sampled at the moment of the
    // call, since looking after the report has returned could not tell which of the two came
    // first.
    FileErrorReporter Owner() {
        return [this](int code, const std::string& path) {
            waitCursorAtMessage = IsWaitCursorShown();
            errors.emplace_back(code, path);
        };
    }
    std::string Path(const std::string& name) const { return (dir.path() / name).string(); }
};

// Has to match the scanner section that ends full_report.txt. The line feeds here become CR LF on
// disk.
const char* const kNotConnected = "<< Scanner >>\nNot Connected.\n\n";

// Targets that cannot be written, made so for a test run as root too.
std::vector<std::pair<const char*, std::string>> UnwritableTargets(const TempDir& dir) {
    // A path below a regular file cannot be opened whatever the permissions are. Permission bits
    // alone would not stop root.
    dir.Write("plain-file", "x");
    std::filesystem::create_directories(dir.path() / "a-folder");
    return {
        {"in a missing folder", (dir.path() / "missing/Scanner.txt").string()},
        {"under a regular file", (dir.path() / "plain-file/Scanner.txt").string()},
        {"a folder in place of the file", (dir.path() / "a-folder").string()},
    };
}

}  // namespace

TEST(ScannerInfoReport, FullReportHasThePcSectionsThenTheScannersAsTheExpectedFile) {
    ReportFixture f;
    f.ScannerPart(kNotConnected, TRUE, 0);
    ScriptedMessages messages;
    const std::string path = f.Path("Scanner.txt");
    // Scripts the answer of the Save As dialog, which the empty path passed to WriteScannerReport
    // brings up.
    messages.ExpectFile(path);
    EXPECT_TRUE(f.report.WriteScannerReport(f.Owner(), ""));
    UpdateGoldenIfAsked("full_report.txt", ReadBytes(path));
    EXPECT_EQ(ReadBytes(path), WithCrLf(Golden("full_report.txt")));
    EXPECT_TRUE(f.errors.empty());
    EXPECT_TRUE(messages.shown().empty());
    // Nothing pending means the scripted dialog answer was really used.
    EXPECT_EQ(messages.pending(), 0u);
    EXPECT_TRUE(f.waitCursorWhileWriting);
    EXPECT_FALSE(IsWaitCursorShown());
    EXPECT_EQ(f.silentWhileWriting, 0) << "failed commands of the full report may show their message";
}

TEST(ScannerInfoReport, InteractiveFailureEndsTheWaitCursorBeforeItsMessage) {
    ReportFixture f;
    f.ScannerPart("", FALSE, REPORT_FILE_FAILED);
    ScriptedMessages messages;
    messages.ExpectFile(f.Path("Scanner.txt"));
    EXPECT_FALSE(f.report.WriteScannerReport(f.Owner(), ""));
    ASSERT_EQ(f.errors.size(), 1u);
    EXPECT_EQ(f.errors[0], std::make_pair(REPORT_FILE_FAILED, f.Path("Scanner.txt")));
    EXPECT_TRUE(f.waitCursorWhileWriting);
    // False is also the initial value; the single error asserted above is what proves that the
    // callback ran and took the sample.
    EXPECT_FALSE(f.waitCursorAtMessage);
    EXPECT_FALSE(IsWaitCursorShown());
}

TEST(ScannerInfoReport, EveryLineEndsWithCrLfAndTheDateBlockIsTheSharedOne) {
    ReportFixture f;
    f.report.m_writeDate = nullptr;  // the shared date block with the real clock
    f.ScannerPart(kNotConnected, TRUE, 0);
    const std::string path = f.Path("r.txt");
    ASSERT_TRUE(f.report.WriteScannerReport(f.Owner(), path));
    const std::string text = ReadBytes(path);
    // Searching backwards from position 0 can match only at the very start, so this is a "starts
    // with" test.
    ASSERT_EQ(text.rfind("<< Date >>\r\n", 0), 0u);
    const size_t dateEnd = text.find("\r\n\r\n");
    ASSERT_NE(dateEnd, std::string::npos);
    // The heading takes 10 characters and its CR LF 2 more, so a blank line found beyond offset 12
    // means there is text under the heading.
    EXPECT_GT(dateEnd, 12u) << "a date line";
    // Skips the 4 characters of CR LF CR LF; the next heading with its line end is 11 characters
    // long.
    EXPECT_EQ(text.substr(dateEnd + 4, 11), "<< CPU >>\r\n");
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n') {
            ASSERT_TRUE(i > 0 && text[i - 1] == '\r') << "bare line feed at " << i;
        }
    }
}

TEST(ScannerInfoReport, CancelledSaveAsWritesNothingAndShowsNothing) {
    ReportFixture f;
    f.ScannerPart(kNotConnected, TRUE, 0);
    ScriptedMessages messages;
    // An empty path plays the user cancelling the dialog.
    messages.ExpectFile("");
    EXPECT_FALSE(f.report.WriteScannerReport(f.Owner(), ""));
    EXPECT_TRUE(f.errors.empty());
    EXPECT_EQ(f.scannerPartCalls, 0);
    EXPECT_EQ(f.maintenanceCalls, 0);
    EXPECT_FALSE(std::filesystem::exists(f.Path("Scanner.txt")));
    EXPECT_FALSE(IsWaitCursorShown());
}

TEST(ScannerInfoReport, FullReportFileThatCannotBeWrittenIsReportedWithCode4) {
    ReportFixture f;
    f.ScannerPart(kNotConnected, TRUE, 0);
    auto targets = UnwritableTargets(f.dir);
    // Linux's /dev/full can be opened but refuses the data, so it covers a failure that shows up
    // after the open, unlike the other targets. It is added only where it exists.
    if (std::filesystem::exists("/dev/full")) targets.push_back({"a device that takes no data", "/dev/full"});
    for (const auto& [name, path] : targets) {
        SCOPED_TRACE(name);
        // One fixture serves all targets, so the list is emptied to make the count below belong to
        // this target alone.
        f.errors.clear();
        f.scannerPartCalls = 0;
        EXPECT_FALSE(f.report.WriteScannerReport(f.Owner(), path));
        ASSERT_EQ(f.errors.size(), 1u);
        EXPECT_EQ(f.errors[0], std::make_pair(REPORT_FILE_FAILED, path));
    }
    // A failed report must neither create the missing folder nor remove the folder that stands in
    // the file's place.
    EXPECT_FALSE(std::filesystem::exists(f.Path("missing")));
    EXPECT_TRUE(std::filesystem::is_directory(f.Path("a-folder")));
}

TEST(ScannerInfoReport, FullReportFailuresEndTheReportWithTheirCode) {
    struct Case {
        const char* name;
        bool dateFails;
        bool installScannerPart;
        BOOL scannerAnswer;
        int scannerCode;
        int expectedCode;
        bool expectScannerPart;
    };
    const Case cases[] = {
        {"a PC section fails", true, true, TRUE, 0, REPORT_FILE_FAILED, false},
        {"a scanner read fails", false, true, FALSE, REPORT_SCANNER_FAILED, REPORT_SCANNER_FAILED, true},
        {"a scanner section cannot write", false, true, FALSE, REPORT_FILE_FAILED, REPORT_FILE_FAILED, true},
        {"no scanner walk installed", false, false, TRUE, 0, REPORT_SCANNER_FAILED, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReportFixture f;
        if (c.installScannerPart) f.ScannerPart("<< Scanner >>\npartial\n", c.scannerAnswer, c.scannerCode);
        // Fails without writing anything. The date block comes first, so the file is left empty
        // and the scanner part is never reached.
        if (c.dateFails) f.report.m_writeDate = [](FILE*) { return FALSE; };
        const std::string path = f.Path("Scanner.txt");
        EXPECT_FALSE(f.report.WriteScannerReport(f.Owner(), path));
        ASSERT_EQ(f.errors.size(), 1u);
        EXPECT_EQ(f.errors[0].first, c.expectedCode);
        EXPECT_EQ(f.scannerPartCalls, c.expectScannerPart ? 1 : 0);
        // What was written before the failure stays.
        const std::string text = ReadBytes(path);
        if (c.dateFails) {
            EXPECT_EQ(text, "");
        } else {
            // Only the part before the scanner heading is compared, because the partial scanner
            // text, where there is one, differs from the stored file.
            const std::string golden = WithCrLf(Golden("full_report.txt"));
            const std::string pcPart = golden.substr(0, golden.find("<< Scanner >>"));
            EXPECT_EQ(text.substr(0, pcPart.size()), pcPart);
        }
    }
}

TEST(ScannerInfoReport, MaintenanceModeOnlyForAnIdentifiedScanner) {
    for (int valid : {0, 1}) {
        SCOPED_TRACE(valid);
        ReportFixture f;
        f.ScannerPart(kNotConnected, TRUE, 0);
        CScannerInfo scanner;
        // The scanner pointer is set in both rounds, so it is this field and not a null pointer
        // that decides.
        scanner.valid = valid;
        f.report.m_pScanner = &scanner;
        int result = -1;
        EXPECT_TRUE(f.report.WriteScannerReport(f.Owner(), f.Path("full.txt")));
        EXPECT_TRUE(f.report.WriteShortScannerReport(f.Path("short.txt"), &result));
        // One request from the full report and one from the short report make 2.
        EXPECT_EQ(f.maintenanceCalls, valid ? 2 : 0);
    }
}

TEST(ScannerInfoReport, ShortReportResultCodesAndWhatRemainsOnDisk) {
    struct Case {
        const char* name;
        bool installScannerPart;
        std::string scannerText;
        BOOL answer;
        int code;
        BOOL expectedReturn;
        int expectedCode;
        bool fileRemains;
    };
    // Only REPORT_NO_SCANNER removes the file. A failed read keeps the partial text, and without a
    // scanner walk an empty file remains.
    const std::vector<Case> cases = {
        {"written", true, "<< Scanner >>\nX\n\n", TRUE, 0, TRUE, REPORT_WRITTEN, true},
        {"no scanner, or the option unit", true, "", FALSE, REPORT_NO_SCANNER, FALSE, REPORT_NO_SCANNER, false},
        {"a read failed midway", true, "<< Scanner >>\n", FALSE, REPORT_SCANNER_FAILED, FALSE, REPORT_SCANNER_FAILED,
         true},
        {"no scanner walk installed", false, "", TRUE, 0, FALSE, REPORT_SCANNER_FAILED, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReportFixture f;
        ScriptedMessages messages;  // no box may appear
        if (c.installScannerPart) f.ScannerPart(c.scannerText, c.answer, c.code);
        const std::string path = f.Path("short.txt");
        // The older content shows that a file that remains was started afresh, and that with no
        // scanner even a file from before is deleted.
        std::ofstream(path) << "an older report";
        int result = -1;
        EXPECT_EQ(f.report.WriteShortScannerReport(path, &result), c.expectedReturn);
        EXPECT_EQ(result, c.expectedCode);
        if (c.installScannerPart) {
            // Without a scanner part nothing samples the flag and it would still be -1.
            EXPECT_EQ(f.silentWhileWriting, 1);
        }
        // The flag is global, so it has to be back at 0 after failures too, or later commands
        // would stay silent.
        EXPECT_EQ(ReportSilent, 0);
        // Asserted rather than expected, so that a missing file ends the test before it is read.
        ASSERT_EQ(std::filesystem::exists(path), c.fileRemains);
        if (c.fileRemains) {
            EXPECT_EQ(ReadBytes(path), WithCrLf(c.scannerText));
        }
        EXPECT_TRUE(messages.shown().empty());
    }
}

TEST(ScannerInfoReport, ShortReportFileErrorsGiveCode4WithoutAMessage) {
    ReportFixture f;
    f.ScannerPart("<< Scanner >>\nX\n\n", TRUE, 0);
    ScriptedMessages messages;
    auto targets = UnwritableTargets(f.dir);
    if (std::filesystem::exists("/dev/full")) targets.push_back({"a device that takes no data", "/dev/full"});
    for (const auto& [name, path] : targets) {
        SCOPED_TRACE(name);
        int result = -1;
        EXPECT_FALSE(f.report.WriteShortScannerReport(path, &result));
        EXPECT_EQ(result, REPORT_FILE_FAILED);
    }
    // The short report deletes its file in one case; a folder at that path must survive.
    EXPECT_TRUE(std::filesystem::is_directory(f.Path("a-folder")));
    EXPECT_TRUE(messages.shown().empty());
}

TEST(ScannerInfoReport, ShortReportWithoutAPathOrResultTouchesNothing) {
    ReportFixture f;
    f.ScannerPart("<< Scanner >>\n", TRUE, 0);
    // An arbitrary value that shows the result is not touched when the path is empty.
    int result = 7;
    EXPECT_FALSE(f.report.WriteShortScannerReport("", &result));
    EXPECT_EQ(result, 7);
    EXPECT_FALSE(f.report.WriteShortScannerReport(f.Path("short.txt"), nullptr));
    EXPECT_FALSE(std::filesystem::exists(f.Path("short.txt")));
    EXPECT_EQ(f.scannerPartCalls, 0);
}

TEST(ScannerInfoReport, SaveAsProposesTheUsbIdentifierInTheExtendedReport) {
    struct Case {
        const char* name;
        BOOL extended;
        BOOL serviceMode;
        bool readOk;
        std::string usbId;  // up to 16 bytes
        const char* expected;
    };
    // Blanks and tabs around the identifier are dropped and each slash becomes an underscore, so
    // "../x/y" gives ".._x_y". When nothing usable is left, or the identifier may not be read, the
    // name falls back to Scanner.txt.
    const std::vector<Case> cases = {
        {"plain report", FALSE, TRUE, true, "AB1234567890", "Scanner.txt"},
        {"extended", TRUE, TRUE, true, "AB1234567890", "AB1234567890.txt"},
        {"extended, blanks around it", TRUE, TRUE, true, "  AB12\t ", "AB12.txt"},
        {"extended, blanks only", TRUE, TRUE, true, std::string(16, ' '), "Scanner.txt"},
        {"extended, all 16 bytes", TRUE, TRUE, true, "0123456789ABCDEF", "0123456789ABCDEF.txt"},
        {"extended, read failed", TRUE, TRUE, false, "AB12", "Scanner.txt"},
        {"extended, not service mode", TRUE, FALSE, true, "AB12", "Scanner.txt"},
        {"extended, separators in it", TRUE, TRUE, true, "../x/y", ".._x_y.txt"},
    };
    TempDir root;
    // Fixes the work folder, so the dialog's initial folder is known. The setting outlives the
    // fixtures and is cleared after the loop.
    SetWorkFolderRootForTesting(root.str());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReportFixture f;
        f.report.m_bExtended = c.extended;
        f.report.m_bServiceMode = c.serviceMode;
        int reads = 0;
        f.report.m_scanners.readUsbId = [&](ScannerInfoReport&, char* id) {
            ++reads;
            // The buffer must arrive zeroed: the copy below adds no terminator, so a 16-byte
            // identifier fills id[0] to id[15] and relies on id[16] already being zero.
            for (int i = 0; i < 17; ++i) EXPECT_EQ(id[i], '\0');
            std::copy(c.usbId.begin(), c.usbId.end(), id);
            // The buffer is filled even when the read fails, so that case shows that the answer
            // counts and not the bytes.
            return c.readOk ? TRUE : FALSE;
        };
        ScriptedMessages messages;
        // Differs from every proposed name, so the returned path can only be the dialog's answer.
        messages.ExpectFile(f.Path("chosen.txt"));
        std::string path;
        EXPECT_TRUE(f.report.AskScannerReportPath(path));
        EXPECT_EQ(path, f.Path("chosen.txt"));
        ASSERT_EQ(messages.fileRequests().size(), 1u);
        const FileDialogRequest& request = messages.fileRequests()[0];
        EXPECT_EQ(request.fileName, c.expected);
        EXPECT_TRUE(request.save);
        EXPECT_TRUE(request.overwritePrompt);
        EXPECT_EQ(request.defaultExtension, "txt");
        EXPECT_EQ(request.filter, "Text file (*.txt)|*.*||");
        EXPECT_EQ(request.initialFolder, root.str() + "/ScanInfo");
        // The scanner is asked once, and only when both flags are set; otherwise it is not asked
        // at all.
        EXPECT_EQ(reads, c.extended && c.serviceMode ? 1 : 0);
    }
    SetWorkFolderRootForTesting("");
}

}  // namespace scanner_info_report_test
