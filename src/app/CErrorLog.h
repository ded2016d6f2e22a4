#pragma once
// The error log: "ScannerErr.log" in the error-log folder that the family's
// status-indicator tool also writes to. The main window appends one
// comma-separated line whenever a roller counter is reset and, every 30th
// poll tick, one when the scanner reports new skip or dog-ear events. Above
// 30 MiB the log is moved to "ScannerErr2.log" (replacing an older one) and
// a new log begins. The export gathers both files of every folder where
// they can be found into one text file.
//
// Every append reads the error-log folder afresh and opens, writes and
// closes the file at once, since the indicator tool may write to it too.
// Nothing here shows a message but the export's file errors.
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "device/commands/VendorReadCommands.h"
#include "device/model/CScannerCounters.h"
#include "device/model/CScannerInfo.h"
#include "device/model/StringLoader.h"
#include "platform/WinTypes.h"

constexpr char kErrorLogName[] = "ScannerErr.log";
constexpr char kOldErrorLogName[] = "ScannerErr2.log";
// A log larger than this is moved aside before the next line (0x1E00000).
constexpr unsigned long long kErrorLogRotateBytes = 31457280;
// The poll writes its line every this many ticks with a scanner that
// reports DfLogFreq.
constexpr int kErrorLogTickInterval = 30;

// The scanner's latest skip and dog-ear counts (its latest-error-code page).
struct LatestErrorCounts {
    BYTE doubleFeedSkip = 0;        // byte 0
    BYTE dogEar = 0;                // byte 1
    BYTE doubleFeedLengthSkip = 0;  // byte 2; 0 without the double-feed-length flag
};

// The command that reads the latest-error-code page (GetLatestErrorCodes):
// bytes 0 and 1 and, when `third` is not null, byte 2; 1 when read, 0 when
// it failed (its message shown).
using LatestErrorCodesReader =
    std::function<int(BYTE host, BYTE target, BYTE* first, BYTE* second, BYTE* third)>;

class CErrorLog {
public:
    // The local time of now.
    using Clock = std::function<std::tm()>;

    // `rotateAbove`: the size above which the log is moved aside. `load`
    // gives the language texts (null: the program's language file).
    // `clock` gives the time the lines and the export carry (null: now).
    explicit CErrorLog(unsigned long long rotateAbove = kErrorLogRotateBytes, StringLoader load = nullptr,
                       Clock clock = nullptr);

    // ---- The poll's part --------------------------------------------------
    // One poll tick with a connected scanner. A tick counts only when the
    // scanner reports DfLogFreq; true when this tick is the one that tries
    // the periodic line, and the countdown then starts again at 30.
    static bool CountPollTick(int& countdown, BOOL dfLogFreq);
    // Whether the counts call for a line: one of them is not 0.
    static bool HasLatestErrors(const LatestErrorCounts& counts);

    // ---- The writers --------------------------------------------------------
    // One line for a reset roller counter: the clean-roller text (string
    // 3278) for flag 0, the replace-roller text (3279) for any other.
    // Shows the counter values and the scanner's names as they are now.
    void WriteCounterResetLog(const CScannerInfo& scanner, const CScannerCounters& counters,
                              int replaceFlag) const;
    // The periodic line: when the scanner is ready (up to four TEST UNIT
    // READY) and the read of its latest error codes gives a count that is
    // not 0. The third count is asked for only when the scanner has the
    // double-feed-length flag. The read runs outside the poll's quiet phase,
    // so a failed read shows its command message. Returns whether a line was
    // written.
    BOOL WritePeriodicErrorLog(const CScannerInfo& scanner, const CScannerCounters& counters,
                               const LatestErrorCodesReader& readLatestErrorCodes = GetLatestErrorCodes) const;

    // The lines, as the writers append them (without the line end).
    std::string FormatCounterResetLine(const CScannerInfo& scanner, const CScannerCounters& counters,
                                       int replaceFlag) const;
    std::string FormatPeriodicLine(const CScannerInfo& scanner, const CScannerCounters& counters,
                                   const LatestErrorCounts& counts) const;

    // Appends the line and a CR LF to the log in the folder, first moving a
    // log larger than the limit to the old log's name. FALSE (nothing
    // written) when the folder is empty or the file cannot be written.
    BOOL AppendLine(const std::string& folder, const std::string& line) const;

    // ---- The export ---------------------------------------------------------
    // Writes the date block and every log found (see FindLogFiles), each
    // after a "path = " line, into the target; with an empty target a save
    // dialog asks for it. 1 when written or when the user cancelled; 0 after
    // a file error, which has been shown naming the file concerned. A target
    // that is one of the logs is refused, so the export never destroys what
    // it copies.
    BOOL ExportErrorLog(const std::string& targetPath) const;

    // The folders the export searches, in order: the program's folder, the
    // two standard folders of the family's tools, and the error-log folder
    // when it is none of these.
    static std::vector<std::string> ExportFolders();
    // The logs of those folders: per folder "ScannerErr.log", then
    // "ScannerErr2.log", those that are files.
    static std::vector<std::string> FindLogFiles();

    // The error-log folder of the indicator settings, read now.
    static std::string GetLogFolder();

    unsigned long long RotationLimit() const { return m_rotateAbove; }

private:
    std::string Text(UINT id) const;
    std::string LinePrefix(const CScannerInfo& scanner, const CScannerCounters& counters) const;
    std::tm Now() const;

    unsigned long long m_rotateAbove;
    StringLoader m_load;
    Clock m_clock;
};
