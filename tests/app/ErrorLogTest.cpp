/*
 * Tests the scanner error log: lines appended to a log file, its rotation to a second file, and
 * the export that gathers the logs of several folders into one target. LogSetup gives each test
 * its own log folder, named in ErrLogFolder.ini, and a log with a fixed clock, so whole lines can
 * be compared byte by byte. The periodic tests add an emulated scanner and either script the read
 * of the latest error codes or change its answer on the wire. Refusals and failures are checked
 * together with the files they must leave untouched.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "AppFixture.h"
#include "EmulatedScannerFixture.h"
#include "app/CErrorLog.h"
#include "device/model/TextField.h"
#include "platform/FileSystem.h"
#include "platform/Registry.h"

namespace error_log_test {
namespace fs = std::filesystem;

namespace {

// Tuesday, 5 March 2024, 09:07:04.
std::tm FixedTime() {
    // The fields of std::tm have their own origins: years count from 1900, so 124 is 2024, and
    // months from 0, so 2 is March. The weekday counts from Sunday as 0 and is set by hand because
    // the export's date block prints it.
    std::tm t{};
    t.tm_year = 124;
    t.tm_mon = 2;
    t.tm_mday = 5;
    t.tm_hour = 9;
    t.tm_min = 7;
    t.tm_sec = 4;
    t.tm_wday = 2;
    return t;
}

// The texts set here reappear in kPrefix, with version and suffix joined as [2.10.a]. Change both
// together.
CScannerInfo MakeScanner() {
    CScannerInfo info;
    info.valid = 1;
    info.modelCode = 62;
    SetTextField(info.productName, "QV-8150");
    SetTextField(info.firmwareVersion, "2.10");
    SetTextField(info.firmwareSuffix, "a");
    SetTextField(info.usbId, "1234567890ABCDEF");
    return info;
}

// The counters are bound to the address of info, so the tests keep both as locals of the same
// scope. The warning flags are inverted in the log: cleanWarningOff = 1 is printed as OFF and
// replaceWarningOff = 0 as ON.
CScannerCounters MakeCounters(CScannerInfo& info) {
    CScannerCounters counters;
    counters.Bind(&info);
    counters.systemCounter = 4000000000u;  // above what a signed 32-bit number holds
    counters.flatbedCounter = 12;
    counters.afterCleanCount = 3456;
    counters.afterReplaceCount = 78901;
    counters.paperFeedCount = 0;
    counters.cleanWarningOff = 1;
    counters.replaceWarningOff = 0;
    return counters;
}

// The start of every line written for MakeScanner and MakeCounters at FixedTime. The time stops at
// the minute, the five counters follow in the order they are set above, and the closing comma
// leaves room for the event text.
const std::string kPrefix =
    "2024/03/05,09:07,QV-8150 [2.10.a],1234567890ABCDEF,0x-,-,4000000000,12,3456,78901,0,OFF,ON,";

// A program folder whose ErrLogFolder.ini names the log folder, and the
// log with a fixed clock.
struct LogSetup : AppEnvironment {
    // Members are initialised before this body runs, so logFolder already has its value. The ini
    // file must name the folder before a test writes, because the log looks its folder up there.
    LogSetup() {
        fs::create_directories(logFolder);
        program.Write("ErrLogFolder.ini", "[Setup]\nerrLogFolder=" + logFolder + "\n");
    }
    std::string LogPath(const char* name = kErrorLogName) const { return logFolder + "/" + name; }
    // Reads through the program folder, where "logs/" is the same place as logFolder. The bytes
    // come back with their CR LF, which the expected texts spell out.
    std::string ReadLog(const char* name = kErrorLogName) const {
        return program.Read("logs/" + std::string(name));
    }

    const std::string logFolder = program.str() + "/logs";
    CErrorLog log{kErrorLogRotateBytes, nullptr, FixedTime};
};

// GoogleTest builds a new fixture object for each test, so LogSetup runs anew every time.
class ErrorLog : public testing::Test, public LogSetup {};

TEST(ErrorLogTrigger, EveryThirtiethTickWithDfLogFreq) {
    // The caller owns the countdown and passes it by reference. It starts at the full interval and
    // is reloaded each time a line is due.
    int countdown = kErrorLogTickInterval;
    std::vector<int> due;
    for (int tick = 1; tick <= 95; ++tick) {
        // Ticks 41-50 come from a scanner without the flag: they do not count.
        const BOOL flag = (tick > 40 && tick <= 50) ? FALSE : TRUE;
        // A tick without the flag leaves the countdown as it is. If such ticks counted, lines
        // would fall due at 30, 60 and 90. If they restarted the count, the second would come at
        // 80 instead of 70.
        if (CErrorLog::CountPollTick(countdown, flag)) due.push_back(tick);
    }
    // 30 counted ticks, then 10 + 20 around the gap, then 25 towards the next.
    EXPECT_EQ(due, (std::vector<int>{30, 70}));
    // Ticks 71 to 95 are 25 counted ticks, which leaves 5 of the 30.
    EXPECT_EQ(countdown, kErrorLogTickInterval - 25);
}

// Event 0 names the clean roller, while 1 and 7 both give the replace roller text. The counter
// changed between the calls shows up as 0 in the later lines, so values are taken at the moment of
// writing.
TEST_F(ErrorLog, CounterResetLinesCarryTheScannerAndItsCounters) {
    CScannerInfo info = MakeScanner();
    CScannerCounters counters = MakeCounters(info);
    log.WriteCounterResetLog(info, counters, 0);
    counters.afterReplaceCount = 0;
    log.WriteCounterResetLog(info, counters, 1);
    log.WriteCounterResetLog(info, counters, 7);
    EXPECT_EQ(ReadLog(),
              kPrefix + "Clean Roller Counter was reset to 0\r\n" +
                  "2024/03/05,09:07,QV-8150 [2.10.a],1234567890ABCDEF,0x-,-,4000000000,12,3456,0,0,OFF,ON,"
                  "Replace Roller Counter was reset to 0\r\n" +
                  "2024/03/05,09:07,QV-8150 [2.10.a],1234567890ABCDEF,0x-,-,4000000000,12,3456,0,0,OFF,ON,"
                  "Replace Roller Counter was reset to 0\r\n");
}

TEST_F(ErrorLog, ScannerTextsCannotBreakALineApart) {
    CScannerInfo info = MakeScanner();
    // A line break inside a field would split one record into two. CR and LF each become one
    // space, which is why two spaces are expected between 12 and 34.
    SetTextField(info.usbId, "12\r\n34");
    CScannerCounters counters = MakeCounters(info);
    log.WriteCounterResetLog(info, counters, 0);
    const std::string text = ReadLog();
    EXPECT_NE(text.find(",12  34,"), std::string::npos) << text;
    // The first line feed is also the last byte, so exactly one line was written.
    EXPECT_EQ(text.find('\n'), text.size() - 1);
}

TEST_F(ErrorLog, EventTextsFollowTheLanguageFile) {
    // IDS_STRING_OFF is translated but the text for ON is not, so the line mixes AUS with the
    // built-in ON.
    UseLanguage(
        "[Message]\n"
        "IDS_RESET_CLEAN_COUNTER=Reinigungsrollenzaehler auf 0 gesetzt\n"
        "IDS_STRING_OFF=AUS\n");
    CScannerInfo info = MakeScanner();
    CScannerCounters counters = MakeCounters(info);
    log.WriteCounterResetLog(info, counters, 0);
    EXPECT_EQ(ReadLog(), "2024/03/05,09:07,QV-8150 [2.10.a],1234567890ABCDEF,0x-,-,4000000000,12,3456,78901,0,"
                         "AUS,ON,Reinigungsrollenzaehler auf 0 gesetzt\r\n");
}

TEST_F(ErrorLog, RotatesOnlyAboveTheLimit) {
    const CErrorLog small{100, nullptr, FixedTime};
    // An old log is already present, so the test can tell when it is left alone and when the
    // rotation replaces it.
    program.Write("logs/ScannerErr2.log", "older log\r\n");
    const std::string line(98, 'x');  // with CR LF: exactly 100 bytes

    ASSERT_TRUE(small.AppendLine(logFolder, line));
    ASSERT_EQ(fs::file_size(LogPath()), 100u);
    ASSERT_TRUE(small.AppendLine(logFolder, "second"));  // 100 is not above 100: no rotation
    EXPECT_EQ(ReadLog(), line + "\r\nsecond\r\n");
    EXPECT_EQ(ReadLog(kOldErrorLogName), "older log\r\n");

    ASSERT_TRUE(small.AppendLine(logFolder, "third"));  // 108 bytes: moved aside first
    EXPECT_EQ(ReadLog(), "third\r\n");
    // The earlier content "older log" is gone. Only one old file is kept, and each rotation
    // overwrites it.
    EXPECT_EQ(ReadLog(kOldErrorLogName), line + "\r\nsecond\r\n");
}

TEST_F(ErrorLog, ALogBeyondFourGibibytesIsRotatedToo) {
    // Its size's low 32 bits are small; the whole size is what counts.
    program.Write("logs/ScannerErr.log", "");
    // Cut to 32 bits, this size would read as 10, far below the limit, and the new line would be
    // added to the huge file instead of starting a fresh one.
    fs::resize_file(LogPath(), (1ull << 32) + 10);  // sparse: takes no room
    ASSERT_TRUE(log.AppendLine(logFolder, "next"));
    EXPECT_EQ(ReadLog(), "next\r\n");
    EXPECT_EQ(fs::file_size(LogPath(kOldErrorLogName)), (1ull << 32) + 10);
}

TEST_F(ErrorLog, TheRealLimitIsThirtyMebibytes) {
    // 31457280 is 30 * 1024 * 1024.
    EXPECT_EQ(CErrorLog().RotationLimit(), 31457280u);
    // The log itself at that limit (sparse: takes no room), with the
    // program's own limit: exactly 30 MiB stays, one byte more is moved aside.
    const CErrorLog real{};
    program.Write("logs/ScannerErr.log", "");
    fs::resize_file(LogPath(), 31457280);
    ASSERT_TRUE(real.AppendLine(logFolder, "kept"));
    // "kept" with its CR LF adds 6 bytes. The size is checked before the line is added, so the
    // file may end up above the limit until the next write.
    EXPECT_EQ(fs::file_size(LogPath()), 31457280u + 6);
    EXPECT_FALSE(fs::exists(LogPath(kOldErrorLogName)));

    fs::resize_file(LogPath(), 31457281);
    ASSERT_TRUE(real.AppendLine(logFolder, "moved"));
    EXPECT_EQ(ReadLog(), "moved\r\n");
    EXPECT_EQ(fs::file_size(LogPath(kOldErrorLogName)), 31457281u);
}

TEST_F(ErrorLog, AFolderNamedLikeTheLogIsNotRotated) {
    // With a limit of 1, any log that already holds a line is moved aside before the next one. The
    // first append finds no file and has nothing to rotate.
    const CErrorLog small{1, nullptr, FixedTime};
    fs::create_directories(logFolder + "/sub");
    ASSERT_TRUE(small.AppendLine(logFolder + "/sub", "a"));
    ASSERT_TRUE(small.AppendLine(logFolder + "/sub", "b"));  // rotates the 3-byte file
    // Both files lie in the folder passed to AppendLine, so rotation works there and not in the
    // folder the ini file names.
    EXPECT_EQ(program.Read("logs/sub/ScannerErr.log"), "b\r\n");
    EXPECT_EQ(program.Read("logs/sub/ScannerErr2.log"), "a\r\n");
}

TEST_F(ErrorLog, AMissingFolderWritesNothingAndSaysNothing) {
    // Names a folder that is never created. The log must not create it either, since a folder made
    // from a mistyped setting would hide the mistake.
    program.Write("ErrLogFolder.ini", "[Setup]\nerrLogFolder=" + program.str() + "/missing\n");
    CScannerInfo info = MakeScanner();
    CScannerCounters counters = MakeCounters(info);
    log.WriteCounterResetLog(info, counters, 0);
    EXPECT_FALSE(fs::exists(program.path() / "missing"));
    // An empty folder name is refused, not taken as the current or the root folder.
    EXPECT_FALSE(log.AppendLine("", "x"));
}

TEST_F(ErrorLog, TheFolderComesFromTheIndicatorSettings) {
    // Without ErrLogFolder.ini, the indicator tool's registry value.
    fs::remove(program.path() / "ErrLogFolder.ini");
    // Differs from logFolder, so the returned path tells which of the two sources was used.
    const std::string fromRegistry = program.str() + "/indicator";
    fs::create_directories(fromRegistry);
    RegKey key;
    ASSERT_EQ(key.Create(HKEY_CURRENT_USER, "Software\\Morvessan\\Scanner\\Indicator"), ERROR_SUCCESS);
    ASSERT_EQ(key.SetStringValue("errLogFolder", fromRegistry.c_str()), ERROR_SUCCESS);
    EXPECT_EQ(CErrorLog::GetLogFolder(), fromRegistry);

    // ErrLogFolder.ini, read afresh at every write, takes precedence.
    program.Write("ErrLogFolder.ini", "[Setup]\nerrLogFolder=" + logFolder + "\n");
    // The registry value is still there, so this shows the order of precedence and not just a
    // fallback.
    EXPECT_EQ(CErrorLog::GetLogFolder(), logFolder);
}

// The periodic line against an emulated scanner; the latest-error-code read
// is scripted.
class PeriodicErrorLog : public EmulatedScannerFixture, public LogSetup {
protected:
    // What the scripted reader saw: how often it was called and whether the caller passed a place
    // for the third byte.
    struct Read {
        int calls = 0;
        bool thirdAsked = false;
    };
    // A reader that answers the three bytes (or fails).
    static LatestErrorCodesReader Answer(Read& read, BYTE a, BYTE b, BYTE c, int result = 1) {
        // The lambda holds read by reference, so the Read object must outlive the reader. The
        // bytes are captured by value.
        return [&read, a, b, c, result](BYTE, BYTE, BYTE* first, BYTE* second, BYTE* third) {
            ++read.calls;
            read.thirdAsked = third != nullptr;
            *first = a;
            *second = b;
            // The third pointer is null when the caller does not want the double-feed-length
            // count, so it is tested before use.
            if (third) *third = c;
            return result;
        };
    }
};

TEST_F(PeriodicErrorLog, WritesOnlyWhenACountIsNotZero) {
    CScannerInfo info = MakeScanner();
    CScannerCounters counters = MakeCounters(info);
    struct Case {
        const char* name;
        int doubleFeedLengthFlag;
        BYTE a, b, c;
        int readResult;
        bool thirdAsked;
        std::string line;  // empty: none
    };
    // The line does not follow the order of the bytes: the first is the double feed skip, the
    // third the length skip and the second the dog ear. Without the flag the third byte, 9 here,
    // is not asked for and the line shows 0. In the failed read all bytes are 3, so only the
    // result 0 can keep the line away.
    const std::vector<Case> cases = {
        {"all zero", 0, 0, 0, 9, 1, false, ""},
        {"all zero with flag", 1, 0, 0, 0, 1, true, ""},
        {"skip and dog ear", 0, 2, 1, 9, 1, false,
         kPrefix + "\"Double Feed Skip Detected.\"(2),\"Double Feed(Length) Skip Detected.\"(0),"
                   "\"Dog Ear Detected.\"(1)\r\n"},
        {"length skip only", 1, 0, 0, 255, 1, true,
         kPrefix + "\"Double Feed Skip Detected.\"(0),\"Double Feed(Length) Skip Detected.\"(255),"
                   "\"Dog Ear Detected.\"(0)\r\n"},
        {"read failed", 1, 3, 3, 3, 0, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts without a log, so ReadLog returns just the line of this case and a
        // missing file means that none was written.
        fs::remove(LogPath());
        info.doubleFeedLengthFlag = c.doubleFeedLengthFlag;
        Read read;
        const BOOL written = log.WritePeriodicErrorLog(info, counters, Answer(read, c.a, c.b, c.c, c.readResult));
        EXPECT_EQ(read.calls, 1);
        EXPECT_EQ(read.thirdAsked, c.thirdAsked);
        EXPECT_EQ(written, c.line.empty() ? FALSE : TRUE);
        EXPECT_EQ(fs::exists(LogPath()) ? ReadLog() : "", c.line);
    }
}

TEST_F(PeriodicErrorLog, AScannerThatIsNotReadyIsNotAsked) {
    CScannerInfo info = MakeScanner();
    CScannerCounters counters = MakeCounters(info);
    scanner->Faults().Busy();
    Read read;
    // The answer 1, 1, 1 would produce a line if it were asked for. With no call made, the
    // readiness check must come before the read.
    EXPECT_FALSE(log.WritePeriodicErrorLog(info, counters, Answer(read, 1, 1, 1)));
    EXPECT_EQ(read.calls, 0);
    EXPECT_FALSE(fs::exists(LogPath()));
}

// The real read of the latest error codes; the emulated scanner's answer is
// changed on the wire to report events.
class PeriodicErrorLogRead : public PeriodicErrorLog {
protected:
    void Report(BYTE a, BYTE b, BYTE c) {
        // The bytes are captured by value because the handler runs long after Report has returned.
        // It changes only replies to the latest-error command, recognised by command bytes 0 and
        // 2, and only when there is room for three bytes, so other traffic passes unaltered.
        WireLog::Get().SetTamper([a, b, c](WireReply& reply) {
            const WireCommand& command = reply.command;
            if (command.cdb.size() >= 3 && command.cdb[0] == 0xE0 && command.cdb[2] == 0xBA && reply.dataIn &&
                command.dataLength >= 3) {
                reply.dataIn[0] = a;
                reply.dataIn[1] = b;
                reply.dataIn[2] = c;
            }
        });
    }
    void TearDown() override {
        // The wire log is reached through a global accessor and not owned by this fixture, so a
        // handler left in place could change the answers of a later test. It is taken off before
        // the base class tears down.
        WireLog::Get().SetTamper(nullptr);
        PeriodicErrorLog::TearDown();
    }
    int LatestErrorReads() const {
        int n = 0;
        // Each comparison adds 1 or 0, so n counts the matching commands. The size test comes
        // first and keeps the index 2 in range.
        for (const WireCommand& c : WireLog::Get().Commands()) n += c.cdb.size() >= 3 && c.cdb[0] == 0xE0 && c.cdb[2] == 0xBA;
        return n;
    }
};

TEST_F(PeriodicErrorLogRead, TheScannersCountsMakeTheLine) {
    CScannerInfo info = MakeScanner();
    CScannerCounters counters = MakeCounters(info);
    // Nothing to report: no line.
    EXPECT_FALSE(log.WritePeriodicErrorLog(info, counters));
    // Shows that the missing line came from zero counts and not from a read that was skipped.
    EXPECT_EQ(LatestErrorReads(), 1);
    EXPECT_FALSE(fs::exists(LogPath()));

    // Without the double-feed-length flag the third byte is not taken.
    Report(2, 1, 7);
    EXPECT_TRUE(log.WritePeriodicErrorLog(info, counters));
    // Only the flag changes between the two writes. The third byte is 7 both times, but the first
    // line shows 0 for it and the second shows 7.
    info.doubleFeedLengthFlag = 1;
    EXPECT_TRUE(log.WritePeriodicErrorLog(info, counters));
    EXPECT_EQ(ReadLog(), kPrefix +
                             "\"Double Feed Skip Detected.\"(2),\"Double Feed(Length) Skip Detected.\"(0),"
                             "\"Dog Ear Detected.\"(1)\r\n" +
                             kPrefix +
                             "\"Double Feed Skip Detected.\"(2),\"Double Feed(Length) Skip Detected.\"(7),"
                             "\"Dog Ear Detected.\"(1)\r\n");
}

TEST_F(PeriodicErrorLogRead, AFailedReadShowsItsMessageAndWritesNothing) {
    CScannerInfo info = MakeScanner();
    CScannerCounters counters = MakeCounters(info);
    // These counts would make a line if the read succeeded, so its absence below is due to the
    // failure alone.
    Report(2, 1, 7);
    scanner->Faults().CheckConditionOn(0xE0, emu::SenseData{0x05, 0x24, 0x00});
    messages.Expect("");
    EXPECT_FALSE(log.WritePeriodicErrorLog(info, counters));
    EXPECT_FALSE(fs::exists(LogPath()));
}

// The export gathers the logs of the program's folder, the family's two
// standard folders and the error-log folder.
class ErrorLogExport : public ErrorLog {
protected:
    // The head of every export, made from the same fixed clock. Unlike the log lines it has the
    // weekday and the seconds.
    std::string DateBlock() const { return "<< Date >>\r\nTuesday, March 5, 2024, 09:07:04\r\n"; }
    std::string Target() const { return program.str() + "/out/Scanner.log"; }
    std::string Exported() const { return program.Read("out/Scanner.log"); }
    void SetUp() override {
        ErrorLog::SetUp();
        // The export does not create the target's folder, so it has to exist beforehand.
        fs::create_directories(program.path() / "out");
    }
};

TEST_F(ErrorLogExport, CopiesEveryLogFoundInFolderOrder) {
    const std::string standard = GetSystemDataFolder() + "/Morvessan/Document Scanner/Quillstaven";
    fs::create_directories(standard);
    program.Write("ScannerErr2.log", "program old\r\n");
    // The explicit length 14 keeps the zero byte in the string; built from the literal alone, it
    // would end after "binary". The export has to copy the bytes after the zero too.
    program.Write("logs/ScannerErr.log", std::string("binary\0bytes\r\n", 14));
    program.Write("logs/ScannerErr2.log", "log old\r\n");
    // Log names are matched by exact case, so this file must not turn up in the export.
    program.Write("logs/scannererr.log", "wrong case\r\n");
    std::ofstream(standard + "/ScannerErr.log", std::ios::binary) << "standard\r\n";

    ASSERT_TRUE(log.ExportErrorLog(Target()));
    // The folders come in the order program, standard, log folder, and within a folder the current
    // log comes before the old one. Each file is headed by its full path.
    EXPECT_EQ(Exported(), DateBlock() +                                                     //
                              "path = " + program.str() + "/ScannerErr2.log\r\nprogram old\r\n" +  //
                              "path = " + standard + "/ScannerErr.log\r\nstandard\r\n" +          //
                              "path = " + logFolder + "/ScannerErr.log\r\n" +
                              std::string("binary\0bytes\r\n", 14) +  //
                              "path = " + logFolder + "/ScannerErr2.log\r\nlog old\r\n");
    // This folder lies outside the test's program folder. A log left there would be found by the
    // other export tests, such as the one that expects no log anywhere.
    fs::remove_all(GetSystemDataFolder() + "/Morvessan");
}

TEST_F(ErrorLogExport, NoLogAnywhere) {
    ASSERT_TRUE(log.ExportErrorLog(Target()));
    // Finding no log is not an error: the export succeeds and the target says so.
    EXPECT_EQ(Exported(), DateBlock() + "log not found\r\n");
}

TEST_F(ErrorLogExport, TheProgramFolderAsLogFolderIsSearchedOnce) {
    program.Write("ErrLogFolder.ini", "[Setup]\nerrLogFolder=" + program.str() + "\n");
    program.Write("ScannerErr.log", "one\r\n");
    ASSERT_TRUE(log.ExportErrorLog(Target()));
    // The program folder is also the log folder here, yet its log appears once. Searched per role,
    // it would be copied twice.
    EXPECT_EQ(Exported(), DateBlock() + "path = " + program.str() + "/ScannerErr.log\r\none\r\n");
}

TEST_F(ErrorLogExport, ALongProgramFolderGivesItsOwnLogs) {
    // The folder's first 259 bytes end in a separator, and that folder holds
    // a log of its own: an export from the cut folder would copy it.
    const std::string base = program.str();
    // Keeps the unsigned subtraction below from wrapping round.
    ASSERT_LT(base.size(), 200u);
    // For a base of 40 bytes this adds a slash, 217 letters and a slash, 259 bytes in all. The
    // full folder is then 319 bytes long.
    const std::string cut = base + "/" + std::string(257 - base.size(), 'c') + "/";
    ASSERT_EQ(cut.size(), 259u);
    const std::string longFolder = cut + std::string(60, 'd');
    fs::create_directories(longFolder);
    // Write takes paths relative to the program folder, so the base and its separator are cut off.
    const std::string inLong = longFolder.substr(base.size() + 1) + "/";
    program.Write(cut.substr(base.size() + 1) + "ScannerErr.log", "wrong\r\n");
    program.Write(inLong + "ScannerErr.log", "right\r\n");
    // The ini file is looked for in the program's folder, which is about to change, so the long
    // folder needs its own copy.
    program.Write(inLong + "ErrLogFolder.ini", "[Setup]\nerrLogFolder=" + logFolder + "\n");
    SetProgramFolderForTesting(longFolder);
    ASSERT_TRUE(log.ExportErrorLog(Target()));
    EXPECT_EQ(Exported(), DateBlock() + "path = " + longFolder + "/ScannerErr.log\r\nright\r\n");
}

TEST_F(ErrorLogExport, TheSaveDialogAsksForTheTargetAndMayBeCancelled) {
    program.Write("logs/ScannerErr.log", "line\r\n");
    messages.ExpectFile("");  // cancelled
    // An empty target makes the export ask for one. Cancelling returns TRUE, so callers cannot
    // take TRUE as proof that a file was written.
    EXPECT_TRUE(log.ExportErrorLog(""));
    // An assertion that stops the test, because the next line takes element 0.
    ASSERT_EQ(messages.fileRequests().size(), 1u);
    const FileDialogRequest& request = messages.fileRequests()[0];
    EXPECT_TRUE(request.save);
    EXPECT_EQ(request.fileName, "Scanner.log");
    EXPECT_EQ(request.filter, "Text file (*.log)|*.*||");
    EXPECT_EQ(request.defaultExtension, "log");
    EXPECT_TRUE(request.overwritePrompt);
    EXPECT_NE(request.initialFolder.find("ScanInfo"), std::string::npos);
    EXPECT_FALSE(fs::exists(Target()));

    messages.ExpectFile(Target());
    EXPECT_TRUE(log.ExportErrorLog(""));
    EXPECT_EQ(Exported(), DateBlock() + "path = " + LogPath() + "\r\nline\r\n");
}

TEST_F(ErrorLogExport, FileErrorsAreShownWithTheFileConcerned) {
    program.Write("logs/ScannerErr.log", "precious\r\n");
    // The target's folder does not exist.
    const std::string badTarget = program.str() + "/nowhere/Scanner.log";
    messages.Expect("Failed to write file\r\nFile: " + badTarget);
    EXPECT_FALSE(log.ExportErrorLog(badTarget));

    // The target is the log itself: refused before anything is touched.
    messages.Expect("Failed to write file\r\nFile: " + LogPath());
    EXPECT_FALSE(log.ExportErrorLog(LogPath()));
    EXPECT_EQ(ReadLog(), "precious\r\n");
}

TEST_F(ErrorLogExport, ALinkAtALogsNameIsRefusedAndWhatItNamesIsNotCopied) {
    // The log folder may be one every user can write to: a link planted
    // there under a log's name would have the export copy any file the
    // program can read.
    program.Write("secret.txt", "not for the export\r\n");
    // Both names are tried, one per round, since the export reads both files.
    for (const char* name : {kErrorLogName, kOldErrorLogName}) {
        SCOPED_TRACE(name);
        // Removing a symbolic link deletes the link and not the file it names, so secret.txt
        // survives both rounds.
        fs::remove(LogPath(kErrorLogName));
        fs::remove(LogPath(kOldErrorLogName));
        fs::create_symlink(program.path() / "secret.txt", LogPath(name));
        messages.Expect("The file was not written: its name is a symbolic link, which is never followed.\r\n"
                        "Remove the link or choose another name.\r\nFile: " + LogPath(name));
        EXPECT_FALSE(log.ExportErrorLog(Target()));
        EXPECT_EQ(Exported().find("not for the export"), std::string::npos);
    }
}

TEST_F(ErrorLog, NoLogIsWrittenThroughALinkAtItsName) {
    // A link where the log or the export's target should be, to a file of
    // the user's elsewhere and to nothing: the file it names is neither
    // written nor made, and the export tells why.
    const fs::path victim = program.path() / "victim.txt";
    const fs::path nothing = program.path() / "nothing.txt";
    fs::create_directories(program.path() / "out");
    // The second target does not exist. Opening a dangling link for writing would create the file
    // it names, which is a different failure from overwriting the victim.
    for (const fs::path& target : {victim, nothing}) {
        SCOPED_TRACE(target.string());
        // Sets the start state anew for each round, so damage in one cannot show up as a failure
        // of the other.
        program.Write("victim.txt", "precious");
        fs::remove(nothing);
        fs::remove(LogPath());
        fs::create_symlink(target, LogPath());
        EXPECT_FALSE(log.AppendLine(logFolder, "line"));

        const std::string exportTarget = program.str() + "/out/Scanner.log";
        fs::remove(exportTarget);
        fs::create_symlink(target, exportTarget);
        messages.Expect("The file was not written: its name is a symbolic link, which is never followed.\r\n"
                        "Remove the link or choose another name.\r\nFile: " + exportTarget);
        EXPECT_FALSE(log.ExportErrorLog(exportTarget));

        EXPECT_EQ(program.Read("victim.txt"), "precious");
        EXPECT_FALSE(fs::exists(nothing));
        fs::remove(exportTarget);
    }
}

}  // namespace

}  // namespace error_log_test
