/*
 * Builds the log lines from a scanner's names and counters, appends them to a file that is moved
 * aside by size, and copies the logs it finds into one text. Both writers put LinePrefix before
 * their own event text and hand the line to AppendLine with the folder GetLogFolder gives at that
 * moment. The export takes its paths from FindLogFiles, which walks ExportFolders. An object holds
 * just the size limit, the text source and the clock, and its methods change none of them; the
 * poll's countdown belongs to the caller.
 */
#include "app/CErrorLog.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <system_error>

#include "app/FileErrorMessage.h"
#include "device/commands/DeviceSession.h"
#include "foundation/DialogHelpers.h"
#include "foundation/ModuleDir.h"
#include "foundation/Persistence.h"
#include "foundation/WorkFolder.h"
#include "platform/FileIo.h"
#include "platform/FileSystem.h"
#include "platform/LocalTime.h"
#include "platform/ui/MessageService.h"
#include "resources/CResIni.h"
#include "resources/StringIds.h"

namespace fs = std::filesystem;

namespace {

// The result and its end mark must fit 128 bytes, since strftime leaves the buffer undefined
// otherwise. The formats used here give 10 and 5 characters.
std::string FormatTime(const std::tm& time, const char* format) {
    char text[128] = "";
    std::strftime(text, sizeof text, format, &time);
    return text;
}

// A text the scanner reported, fit for one field of one line: a control
// character (a line end above all) would break the line apart.
std::string FieldText(std::string text) {
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
    return text;
}

// A terminated text field, read no further than its size.
template <size_t N>
std::string FieldString(const char (&field)[N]) {
    // Without a zero byte the search ends at field + N, so a completely filled field is returned
    // with all its N characters.
    return std::string(field, std::find(field, field + N, '\0'));
}

std::string JoinPath(const std::string& folder, const char* name) {
    return folder + "/" + name;
}

bool IsFile(const std::string& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

// The first test sees through links and different spellings of files that exist. An export target
// may not exist yet, so the resolved paths are compared as well.
bool SameFile(const std::string& a, const std::string& b) {
    std::error_code ec;
    if (fs::equivalent(a, b, ec)) return true;
    return fs::weakly_canonical(a, ec) == fs::weakly_canonical(b, ec) && !ec;
}

// Closes the file on every early return. Where the result of closing matters, the pointer is
// released and fclose called directly.
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

CErrorLog::CErrorLog(unsigned long long rotateAbove, StringLoader load, Clock clock)
    : m_rotateAbove(rotateAbove), m_load(std::move(load)), m_clock(std::move(clock)) {}

std::string CErrorLog::Text(UINT id) const {
    return m_load ? m_load(id) : AppIni().LoadStringEX(id);
}

std::tm CErrorLog::Now() const {
    if (m_clock) return m_clock();
    return LocalTimeOf(std::time(nullptr));
}

// ---- The poll's part ------------------------------------------------------

bool CErrorLog::CountPollTick(int& countdown, BOOL dfLogFreq) {
    if (!dfLogFreq) return false;
    // From 30, the first 29 ticks bring the count down to 1 and the next one reaches 0 and fires.
    // A countdown that starts at 0 or below fires on its first counted tick.
    if (--countdown > 0) return false;
    countdown = kErrorLogTickInterval;
    return true;
}

bool CErrorLog::HasLatestErrors(const LatestErrorCounts& counts) {
    return counts.doubleFeedSkip != 0 || counts.dogEar != 0 || counts.doubleFeedLengthSkip != 0;
}

// ---- Lines ----------------------------------------------------------------

std::string CErrorLog::LinePrefix(const CScannerInfo& scanner, const CScannerCounters& counters) const {
    // Read once for both fields: two readings around midnight could join the old date to the new
    // time.
    const std::tm now = Now();
    const StringLoader load = [this](UINT id) { return Text(id); };
    // The counters store "warning off" flags, so 1 gives the OFF text and any other value the ON
    // text.
    auto warningSwitch = [this](DWORD value) { return Text(value == 1 ? IDS_STRING_OFF : IDS_STRING_ON); };
    // date,time,product [firmware],USB id,0x-,-,five counters,two switches
    std::string line = FormatTime(now, "%Y/%m/%d") + "," + FormatTime(now, "%H:%M") + ",";
    line += FieldText(scanner.FormatProductName(load)) + " [" + FieldText(scanner.FormatFirmwareVersion(TRUE)) + "],";
    line += FieldText(FieldString(scanner.usbId)) + ",";
    line += "0x-,-,";
    for (DWORD value : {counters.systemCounter, counters.flatbedCounter, counters.afterCleanCount,
                        counters.afterReplaceCount, counters.paperFeedCount})
        line += std::to_string(value) + ",";
    // The prefix ends in a comma, so the callers add their event text directly.
    line += warningSwitch(counters.cleanWarningOff) + "," + warningSwitch(counters.replaceWarningOff) + ",";
    return line;
}

std::string CErrorLog::FormatCounterResetLine(const CScannerInfo& scanner, const CScannerCounters& counters,
                                              int replaceFlag) const {
    return LinePrefix(scanner, counters) +
           Text(replaceFlag == 0 ? IDS_RESET_CLEAN_COUNTER : IDS_RESET_REPLACE_COUNTER);
}

std::string CErrorLog::FormatPeriodicLine(const CScannerInfo& scanner, const CScannerCounters& counters,
                                          const LatestErrorCounts& counts) const {
    // All three events are written, zeros included, with dog-ears last: a skip count of 2, a
    // dog-ear count of 0 and a length count of 1 give (2), (1) and (0).
    auto event = [this](UINT id, BYTE count) { return Text(id) + "(" + std::to_string(count) + ")"; };
    return LinePrefix(scanner, counters) + event(IDS_ERR_DFS_DETECT, counts.doubleFeedSkip) + "," +
           event(IDS_ERR_DFEEDLEN_DETECT, counts.doubleFeedLengthSkip) + "," +
           event(IDS_ERR_DOGEAR_DETECT, counts.dogEar);
}

// ---- Files ----------------------------------------------------------------

std::string CErrorLog::GetLogFolder() {
    IndicatorSettings settings{};
    ReadIndicatorSettings(settings);
    return FieldString(settings.errLogFolder);
}

BOOL CErrorLog::AppendLine(const std::string& folder, const std::string& line) const {
    // An empty folder would turn the path into "/ScannerErr.log", in the root.
    if (folder.empty()) return FALSE;
    const std::string log = JoinPath(folder, kErrorLogName);
    const std::string old = JoinPath(folder, kOldErrorLogName);

    // The whole size is compared: a log beyond 4 GiB is rotated as well.
    std::error_code ec;
    if (IsFile(log)) {
        const std::uintmax_t size = fs::file_size(log, ec);
        // The size is taken before the new line is added, so a log exactly at the limit stays and
        // may grow past it by that line.
        if (!ec && size > m_rotateAbove) {
            // Their results are not looked at: when the move fails, lines
            // keep going to the large file.
            fs::remove(old, ec);
            fs::rename(log, old, ec);
        }
    }

    std::unique_ptr<std::FILE, FileCloser> file(OpenFileToWrite(log, true));
    if (!file) return FALSE;
    const std::string bytes = line + "\r\n";
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file.get()) == bytes.size();
    // The close comes first in the condition so that it happens even after a short write. It
    // counts towards the result because buffered bytes may fail only then.
    return (std::fclose(file.release()) == 0 && written) ? TRUE : FALSE;
}

void CErrorLog::WriteCounterResetLog(const CScannerInfo& scanner, const CScannerCounters& counters,
                                     int replaceFlag) const {
    const std::string line = FormatCounterResetLine(scanner, counters, replaceFlag);
    // The result is dropped: a line that could not be written is neither reported nor tried again.
    AppendLine(GetLogFolder(), line);
}

BOOL CErrorLog::WritePeriodicErrorLog(const CScannerInfo& scanner, const CScannerCounters& counters,
                                      const LatestErrorCodesReader& readLatestErrorCodes) const {
    if (!readLatestErrorCodes) return FALSE;
    if (!CheckScannerReady(scanner.hostAdapterId, scanner.targetId)) return FALSE;
    LatestErrorCounts counts;
    // The null pointer tells the reader not to ask for the third count.
    BYTE* third = scanner.doubleFeedLengthFlag ? &counts.doubleFeedLengthSkip : nullptr;
    if (!readLatestErrorCodes(scanner.hostAdapterId, scanner.targetId, &counts.doubleFeedSkip, &counts.dogEar,
                              third))
        return FALSE;
    if (!third) counts.doubleFeedLengthSkip = 0;
    // FALSE here means there was nothing to log, not that something failed.
    if (!HasLatestErrors(counts)) return FALSE;
    const std::string line = FormatPeriodicLine(scanner, counters, counts);
    return AppendLine(GetLogFolder(), line);
}

// ---- The export -----------------------------------------------------------

std::vector<std::string> CErrorLog::ExportFolders() {
    std::vector<std::string> folders;
    // The whole program folder: one cut to a buffer would name another
    // folder. A path without a separator, or a program in the root, gives none.
    if (std::string exeDir = ModuleDirText(TRUE); exeDir.size() > 1 && exeDir.back() == '/') {
        // JoinPath adds its own slash, and the comparison with the log folder below is by text:
        // "/opt/app/" becomes "/opt/app".
        exeDir.pop_back();
        folders.push_back(exeDir);
    }
    // The system drive's folders of the family's tools.
    if (const std::string root = GetSystemDataFolder(); !root.empty()) {
        folders.push_back(root + "/Morvessan/High Speed Scanner/Quillstaven");
        folders.push_back(root + "/Morvessan/Document Scanner/Quillstaven");
    }
    const std::string logFolder = GetLogFolder();
    // Starting as known keeps an empty log folder off the list.
    bool known = logFolder.empty();
    for (const std::string& f : folders) known = known || f == logFolder;
    if (!known) folders.push_back(logFolder);
    return folders;
}

std::vector<std::string> CErrorLog::FindLogFiles() {
    std::vector<std::string> files;
    for (const std::string& folder : ExportFolders()) {
        for (const char* name : {kErrorLogName, kOldErrorLogName}) {
            const std::string path = JoinPath(folder, name);
            if (IsFile(path)) files.push_back(path);
        }
    }
    return files;
}

BOOL CErrorLog::ExportErrorLog(const std::string& targetPath) const {
    std::string target = targetPath;
    if (target.empty()) {
        FileDialogRequest request;
        request.save = true;
        GetWorkFolder(request.initialFolder, "ScanInfo");
        request.fileName = "Scanner.log";
        request.filter = Text(IDS_SAVELOG_FILTER);
        request.defaultExtension = "log";
        request.overwritePrompt = true;
        // An empty choice is treated like a cancelled dialog: no file is touched and no error is
        // reported.
        if (!GetMessageService().ChooseFile(request, target) || target.empty()) return TRUE;
    }

    // The logs are listed and compared with the target before it is opened, because opening it for
    // writing would empty a log chosen as the target.
    const std::vector<std::string> logs = FindLogFiles();
    for (const std::string& log : logs) {
        if (SameFile(log, target)) {
            ShowFileErrorMessage(1, target);
            return FALSE;
        }
    }

    // The target is created (replacing an older file); the logs are read
    // whole and copied unchanged, block by block.
    std::unique_ptr<std::FILE, FileCloser> out(OpenFileToWrite(target));
    if (!out) {
        ShowFileErrorMessage(1, target);
        return FALSE;
    }
    auto write = [&out](const void* data, size_t size) {
        return std::fwrite(data, 1, size, out.get()) == size;
    };
    auto writeText = [&write](const std::string& text) { return write(text.data(), text.size()); };

    const std::tm now = Now();
    const std::string date = LongDateText(now);
    // With no logs the file still gets its date block, followed by "log not found".
    if (!writeText("<< Date >>\r\n" + date + "\r\n") || (logs.empty() && !writeText("log not found\r\n"))) {
        ShowFileErrorMessage(1, target);
        return FALSE;
    }

    for (const std::string& log : logs) {
        // The log folder may be shared: a link there under a log's name is
        // refused as an unreadable log, never followed.
        std::unique_ptr<std::FILE, FileCloser> in(OpenFileToRead(log));
        // A log that cannot be opened makes this false before its path line is written, and the
        // copy loop is skipped.
        bool ok = in && writeText("path = " + log + "\r\n");
        char block[1024];
        while (ok) {
            const size_t n = std::fread(block, 1, sizeof block, in.get());
            if (n == 0) {
                // A count of 0 means either the end or a read error, and only ferror tells them
                // apart. A log of 2500 bytes is read as 1024, 1024, 452 and then 0.
                ok = !std::ferror(in.get());
                break;
            }
            ok = write(block, n);
        }
        if (!ok) {
            ShowFileErrorMessage(1, log);
            return FALSE;
        }
    }

    // Released so that the closer does not close it a second time. A failure here means the last
    // buffered bytes did not reach the target, so the export counts as failed.
    if (std::fclose(out.release()) != 0) {
        ShowFileErrorMessage(1, target);
        return FALSE;
    }
    return TRUE;
}
