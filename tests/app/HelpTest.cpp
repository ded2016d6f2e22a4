// The buttons that hand a document or a web address to the desktop: the
// help document chosen for the language, the OEM mode and the model, the
// download page and the cleaning video, the messages when the desktop
// refuses, and the main window's poll and scanner left alone meanwhile.
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "MainWindowFixture.h"
#include "app/HelpDocument.h"
#include "device/connection/SelectedScanner.h"
#include "platform/Locale.h"
#include "platform/ui/MessageService.h"
#include "platform/ui/UrlService.h"
#include "platform/ui/WaitCursor.h"
#include "resources/LangEnv.h"
#include "resources/StringIds.h"
#include "support/TempDir.h"

namespace help_test {
namespace {

// A click on the window's button, through its message map.
void Click(CHarrowfeldDlg& dlg, UINT id) { dlg.SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }

namespace fs = std::filesystem;

// The desktop for a test's scope: records what it is asked to open, and
// whether the wait cursor showed meanwhile, and accepts or refuses it.
class RecordingUrls final : public IUrlService {
public:
    // Registers the object as the process-wide service and keeps the one it replaced. The two
    // vectors are declared before m_previous, so they are already constructed when SetUrlService
    // makes the object reachable.
    explicit RecordingUrls(bool accept = true) : m_accept(accept), m_previous(SetUrlService(this)) {}
    // Puts the earlier service back. Overlapping recorders must therefore end in the reverse order
    // of their creation, which block scope gives; otherwise a destroyed one would be reinstalled.
    ~RecordingUrls() override { SetUrlService(m_previous); }
    // A copy would never have been registered, yet its destructor would restore the earlier
    // service while the original is still in use.
    RecordingUrls(const RecordingUrls&) = delete;
    RecordingUrls& operator=(const RecordingUrls&) = delete;

    // Records before answering, so a refused target is on the list too. Both vectors grow
    // together: entry i of waitCursor belongs to entry i of opened.
    bool Open(const std::string& target) override {
        opened.push_back(target);
        waitCursor.push_back(IsWaitCursorShown());
        return m_accept;
    }
    // Empties the record but leaves the object registered and its answer unchanged, so one
    // recorder can serve several clicks.
    void Clear() {
        opened.clear();
        waitCursor.clear();
    }

    std::vector<std::string> opened;
    std::vector<bool> waitCursor;

private:
    bool m_accept;
    // Borrowed, not owned: it is handed back in the destructor and not deleted here.
    IUrlService* m_previous;
};

// ---- The document chosen ----------------------------------------------------

struct ChoiceCase {
    const char* name;
    const char* locale;
    int mode;
    int model;
    // Empty when nothing was saved. The text is padded with blanks to 16 characters, the form in
    // which the scanner reports it.
    std::optional<std::string> saved;  // the saved choice's product identification
    std::vector<std::string> files;    // in the help folder
    HelpKind kind;
    // An empty string means the folder itself is the answer, as in the cases of kind Folder.
    std::string expected;              // below the help folder
};

// Feeds ChooseHelpDocument directly, without a window, so each row fixes language, mode, model,
// saved product and the files on disk. Both the kind and the full path are compared.
TEST(HelpDocumentChoice, ByLanguageModeAndModel) {
    using enum HelpKind;
    // The Dutch rows show the order of the search: nl_NL is language 1043 (0x0413) and finds its
    // own file. nl_BE is 2067 (0x0813), which has no file here, so its low ten bits, 0x13 = 19,
    // name the next candidate. With neither present the English file is named, without a check
    // that it exists.
    const std::vector<ChoiceCase> cases = {
        // Compiled help: its file is not looked for, except for a language outside the list.
        {"chm German", "de_DE.UTF-8", 0, 62, {}, {}, CompiledHelp, "Quillstaven-DEU.chm"},
        {"chm Spanish", "es_ES.UTF-8", 0, 62, {}, {}, CompiledHelp, "Quillstaven-ESP.chm"},
        {"chm French", "fr_FR.UTF-8", 0, 62, {}, {}, CompiledHelp, "Quillstaven-FRA.chm"},
        {"chm Italian", "it_IT.UTF-8", 0, 62, {}, {}, CompiledHelp, "Quillstaven-ITA.chm"},
        {"chm Japanese", "ja_JP.UTF-8", 0, 62, {}, {}, CompiledHelp, "Quillstaven-JPN.chm"},
        {"chm Korean", "ko_KR.UTF-8", 0, 62, {}, {}, CompiledHelp, "Quillstaven-KOR.chm"},
        {"chm Russian", "ru_RU.UTF-8", 0, 62, {}, {}, CompiledHelp, "Quillstaven-RUS.chm"},
        {"chm Turkish", "tr_TR.UTF-8", 0, 62, {}, {}, CompiledHelp, "Quillstaven-TRK.chm"},
        {"chm Brazilian", "pt_BR.UTF-8", 0, 62, {}, {}, CompiledHelp, "Quillstaven-PTB.chm"},
        {"chm Portuguese", "pt_PT.UTF-8", 0, 62, {}, {}, CompiledHelp, "Quillstaven-ENG.chm"},
        {"chm simplified Chinese", "zh_CN.UTF-8", 0, 62, {}, {}, CompiledHelp, "Quillstaven-CHN.chm"},
        {"chm traditional Chinese", "zh_TW.UTF-8", 0, 62, {}, {}, CompiledHelp, "Quillstaven-ENG.chm"},
        {"chm Dutch with its file", "nl_NL.UTF-8", 0, 62, {}, {"Quillstaven-1043.chm", "Quillstaven-19.chm"},
         CompiledHelp, "Quillstaven-1043.chm"},
        {"chm Belgian Dutch: the primary language's file", "nl_BE.UTF-8", 0, 62, {},
         {"Quillstaven-1043.chm", "Quillstaven-19.chm"}, CompiledHelp, "Quillstaven-19.chm"},
        {"chm Dutch without its file", "nl_NL.UTF-8", 0, 62, {}, {"Quillstaven-1031.chm"}, CompiledHelp,
         "Quillstaven-ENG.chm"},
        // HTML pages.
        {"htm German", "de_DE.UTF-8", 3, 62, {}, {}, HtmlPage, "German/Quillstaven.htm"},
        {"htm Japanese: English", "ja_JP.UTF-8", 3, 62, {}, {}, HtmlPage, "English/Quillstaven.htm"},
        {"htm simplified Chinese", "zh_CN.UTF-8", 3, 62, {}, {}, HtmlPage, "Chinese(Simplified)/Quillstaven.htm"},
        {"htm traditional Chinese", "zh_TW.UTF-8", 3, 62, {}, {}, HtmlPage, "English/Quillstaven.htm"},
        {"htm Brazilian", "pt_BR.UTF-8", 3, 62, {}, {}, HtmlPage, "Brazilian Portuguese/Quillstaven.htm"},
        {"htm Portuguese", "pt_PT.UTF-8", 3, 62, {}, {}, HtmlPage, "English/Quillstaven.htm"},
        {"htm Turkish", "tr_TR.UTF-8", 3, 62, {}, {}, HtmlPage, "Turkish/Quillstaven.htm"},
        // Mode 2: the manual of the model's family.
        {"general manual", "de_DE.UTF-8", 2, 5, {}, {"Quillstaven-g.pdf"}, Manual, "Quillstaven-g.pdf"},
        {"general manual missing", "de_DE.UTF-8", 2, 10, {}, {"Quillstaven4560-g.pdf"}, Manual, "Quillstaven-e.pdf"},
        {"first family", "fr_FR.UTF-8", 2, 25, {}, {"Quillstaven4560-f.pdf"}, Manual, "Quillstaven4560-f.pdf"},
        {"first family missing", "fr_FR.UTF-8", 2, 28, {}, {"Quillstaven-f.pdf"}, Manual, "Quillstaven4560-e.pdf"},
        {"second family", "ja_JP.UTF-8", 2, 29, {}, {"Quillstaven5120-j.pdf"}, Manual, "Quillstaven5120-j.pdf"},
        {"second family missing", "it_IT.UTF-8", 2, 26, {}, {}, Manual, "Quillstaven5120-e.pdf"},
        {"second family traditional Chinese", "zh_TW.UTF-8", 2, 27, {}, {"Quillstaven5120-e.pdf"}, Manual,
         "Quillstaven5120-e.pdf"},
        {"three-letter manual", "de_DE.UTF-8", 2, 32, {}, {"Quillstaven-deu.pdf"}, Manual, "Quillstaven-deu.pdf"},
        {"three-letter manual Brazilian", "pt_BR.UTF-8", 2, 32, {}, {"Quillstaven-ptb.pdf"}, Manual,
         "Quillstaven-ptb.pdf"},
        {"three-letter manual missing", "fr_FR.UTF-8", 2, 32, {}, {"Quillstaven-f.pdf"}, Manual,
         "Quillstaven-enu.pdf"},
        {"three-letter manual Japanese", "ja_JP.UTF-8", 2, 32, {}, {"Quillstaven-enu.pdf"}, Manual,
         "Quillstaven-enu.pdf"},
        {"unlisted model", "de_DE.UTF-8", 2, 62, {}, {"Quillstaven-g.pdf"}, Folder, ""},
        {"Portuguese has no manual", "pt_PT.UTF-8", 2, 5, {}, {"Quillstaven-e.pdf"}, Folder, ""},
        {"no scanner, no saved choice", "de_DE.UTF-8", 2, 0, {}, {"Quillstaven-g.pdf"}, Folder, ""},
        {"saved general model", "es_ES.UTF-8", 2, 0, "QV-3093         ", {"Quillstaven-s.pdf"}, Manual,
         "Quillstaven-s.pdf"},
        {"saved first family", "en_US.UTF-8", 2, 0, "QV-4560C        ", {}, Manual, "Quillstaven4560-e.pdf"},
        {"saved second family", "es_ES.UTF-8", 2, 0, "QV-4990         ", {"Quillstaven5120-s.pdf"}, Manual,
         "Quillstaven5120-s.pdf"},
        {"saved name only begins like a family's", "en_US.UTF-8", 2, 0, "QV-4560         ", {}, Folder, ""},
        {"saved model of no manual", "en_US.UTF-8", 2, 0, "QV-8150         ", {}, Folder, ""},
        {"saved choice ignored with a scanner", "en_US.UTF-8", 2, 62, "QV-4990         ", {}, Folder, ""},
        // Mode 5: only models 28 and 29 have manuals of their own.
        {"mode 5 first family", "de_DE.UTF-8", 5, 28, {}, {"Quillstaven4560-g.pdf"}, Manual,
         "Quillstaven4560-g.pdf"},
        {"mode 5 first family missing", "de_DE.UTF-8", 5, 28, {}, {"Quillstaven-g.pdf"}, Manual,
         "Quillstaven4560-e.pdf"},
        {"mode 5 second family missing", "ko_KR.UTF-8", 5, 29, {}, {}, Manual, "Quillstaven5120-e.pdf"},
        {"mode 5 other family member", "de_DE.UTF-8", 5, 25, {}, {"Quillstaven-g.pdf", "Quillstaven4560-g.pdf"},
         Manual, "Quillstaven-g.pdf"},
        {"mode 5 saved second family", "ru_RU.UTF-8", 5, 0, "QV-5120C        ", {"Quillstaven5120-r.pdf"}, Manual,
         "Quillstaven5120-r.pdf"},
        {"mode 5 no saved choice", "ru_RU.UTF-8", 5, 0, {}, {"Quillstaven-r.pdf"}, Manual, "Quillstaven-r.pdf"},
        {"mode 5 saved choice ignored with a scanner", "ru_RU.UTF-8", 5, 62, "QV-5120C        ",
         {"Quillstaven-r.pdf", "Quillstaven5120-r.pdf"}, Manual, "Quillstaven-r.pdf"},
        {"mode 5 Portuguese", "pt_PT.UTF-8", 5, 62, {}, {}, Manual, "Quillstaven-e.pdf"},
        // Mode 6 and every other mode.
        {"mode 6", "de_DE.UTF-8", 6, 5, {}, {"Quillstaven-g.pdf"}, Manual, "Quillstaven-c.pdf"},
        {"mode 1 general manual", "de_DE.UTF-8", 1, 25, {}, {"Quillstaven-g.pdf"}, Manual, "Quillstaven-g.pdf"},
        {"mode 4 missing", "de_DE.UTF-8", 4, 62, {}, {}, Manual, "Quillstaven-e.pdf"},
        {"mode 1 Brazilian", "pt_BR.UTF-8", 1, 62, {}, {"Quillstaven-ptb.pdf"}, Manual, "Quillstaven-ptb.pdf"},
        {"mode 1 simplified Chinese", "zh_CN.UTF-8", 1, 62, {}, {"Quillstaven-c.pdf"}, Manual, "Quillstaven-c.pdf"},
        {"mode 7 Portuguese", "pt_PT.UTF-8", 7, 62, {}, {"Quillstaven-e.pdf"}, Folder, ""},
    };
    for (const ChoiceCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each case, because a file left by an earlier row could satisfy a lookup
        // that this row expects to fail.
        TempDir program;
        fs::create_directories(program.path() / "Help");
        // The same few bytes go into every file, whatever its extension, so the rows differ by
        // file name and not by content.
        for (const std::string& file : c.files) program.Write("Help/" + file, "%PDF-1.4\n");
        // Ends in a slash because the file names are appended to it directly, and because a Folder
        // result is expected to be exactly this string.
        const std::string folder = program.str() + "/Help/";
        // Must be in place before GetUserDefaultLangID below, which turns the locale into the
        // language number of the request.
        const ScopedLocale locale(c.locale);
        HelpRequest request;
        request.language = GetUserDefaultLangID();
        request.oemMode = c.mode;
        // A mode 2 fallback changes the language and keeps the family: model 28 in French lacks
        // Quillstaven4560-f.pdf and gets Quillstaven4560-e.pdf, although Quillstaven-f.pdf is
        // there. Mode 5 sends model 25 to the general manual, where mode 2 would use the 4560 one.
        request.modelCode = c.model;
        // Counts only while the model is 0. The whole name has to match: "QV-4560C" selects the
        // 4560 manual, while "QV-4560" selects nothing and leaves the folder.
        request.savedProduct = c.saved;
        const HelpDocument document = ChooseHelpDocument(request, folder);
        EXPECT_EQ(document.kind, c.kind);
        EXPECT_EQ(document.path, folder + c.expected);
    }
}

// The folder found on disk is returned with its own spelling, since a path in another case would
// not open on a case-sensitive file system. When no folder matches, the answer is the spelling
// "Help", although nothing of that name exists.
TEST(HelpDocumentChoice, TheHelpFolderIsNamedHelpInAnyCase) {
    struct Case {
        const char* name;
        std::vector<std::string> folders;
        std::vector<std::string> files;
        std::string expected;
    };
    // In the last row "HELP" wins because 'H' (72) sorts before 'h' (104). "Helpers" shows that a
    // mere beginning does not match, and the file named help shows that only a folder counts.
    const std::vector<Case> cases = {
        {"upper case", {"HELP"}, {}, "HELP"},
        {"lower case", {"help"}, {}, "help"},
        {"mixed case", {"hElP"}, {}, "hElP"},
        {"none", {"Lang", "Helpers"}, {}, "Help"},
        {"a file of the name", {}, {"help"}, "Help"},
        {"two of them: the first in name order", {"help", "HELP"}, {}, "HELP"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir program;
        for (const std::string& folder : c.folders) fs::create_directories(program.path() / folder);
        for (const std::string& file : c.files) program.Write(file, "");
        EXPECT_EQ(FindHelpFolder(program.str() + "/"), program.str() + "/" + c.expected + "/");
    }
    // A program folder that cannot be listed gives the same default answer instead of an error.
    EXPECT_EQ(FindHelpFolder("/nonexistent-program-folder/"), "/nonexistent-program-folder/Help/");
}

// ---- The desktop service ----------------------------------------------------

constexpr uid_t kNobody = 65534;  // nobody, and its group nogroup

// Runs `check` where permission bits bind: in this process unless it is
// root, else in a child that has become nobody; -1 when that cannot be done.
template <class Check>
int WherePermissionBitsBind(Check check) {
    // An ordinary user is already bound by permission bits, so no child is needed and the result
    // of the check is returned unchanged.
    if (geteuid() != 0) return check();
    // Giving up root cannot be undone, so a child does it. The parent stays root and can still
    // restore and remove the test's folders.
    const pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        // The order matters: once the user id is dropped, the process may no longer change its
        // groups. All three ids are set, so no saved id is left to return to root with.
        const bool dropped = setgroups(0, nullptr) == 0 && setresgid(kNobody, kNobody, kNobody) == 0 &&
                             setresuid(kNobody, kNobody, kNobody) == 0 && geteuid() == kNobody;
        // _exit skips destructors and exit handlers, which would otherwise run in the child on
        // objects the parent still uses. An exit status holds 8 bits and 255 marks a failed drop,
        // so a check has to return 0 to 254.
        _exit(dropped ? check() : 255);
    }
    int status = 0;
    // A signal may interrupt the wait before the child has ended; that case waits again, and other
    // errors give up.
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return -1;
    // A child killed by a signal has no exit status and counts as -1, the same as one that could
    // not become nobody.
    return WIFEXITED(status) && WEXITSTATUS(status) != 255 ? WEXITSTATUS(status) : -1;
}

// Open answers false under the harness and leaves exactly one problem that names the target. The
// tests below rely on this: an empty problem list means that the desktop was not approached.
TEST(DesktopUrlService, NothingIsOpenedUnderTheTestHarness) {
    TempDir dir;
    const std::string file = dir.Write("manual.pdf", "%PDF-1.4\n").string();
    // Discards problems left from earlier, so that the count of one below belongs to this test's
    // own call.
    DialogTester::TakeProblems();
    // One target of each sort: an existing file, an existing folder and a web address.
    for (const std::string& target : {file, dir.str(), std::string("https://www.example.org/")}) {
        SCOPED_TRACE(target);
        EXPECT_FALSE(GetUrlService().Open(target));
        const std::vector<std::string> problems = DialogTester::TakeProblems();
        // An assertion that ends the test, since the next line reads the first element.
        ASSERT_EQ(problems.size(), 1u);
        EXPECT_NE(problems[0].find(target), std::string::npos) << problems[0];
    }
}

// A false result alone would prove little, because the harness refuses everything. The empty
// problem list is what shows that the refusal came from the service's own look at the path.
TEST(DesktopUrlService, APathThatCannotBeReachedIsRefusedBeforeTheDesktop) {
    TempDir dir;
    const fs::path locked = dir.path() / "locked";
    dir.Write("locked/manual.pdf", "%PDF-1.4\n");
    // nobody must be able to reach the folder itself.
    fs::permissions(dir.path(), fs::perms::others_exec, fs::perm_options::add);
    DialogTester::TakeProblems();
    EXPECT_FALSE(GetUrlService().Open((dir.path() / "missing.pdf").string()));
    // The trailing slash gives the form in which the help folder itself is handed over.
    EXPECT_FALSE(GetUrlService().Open((dir.path() / "missing").string() + "/"));
    EXPECT_TRUE(DialogTester::TakeProblems().empty()) << "a missing path reached the desktop";

    // With no permission bits left, the folder can be neither listed nor entered, so the manual
    // inside it is out of reach as well.
    ASSERT_EQ(chmod(locked.c_str(), 0), 0);
    // 0: both refused quietly; 1: one reached the desktop; 2: the bits do not bind.
    const int verdict = WherePermissionBitsBind([&] {
        // access judges by the real user id, which is why the child changes that one too and not
        // just the effective id.
        if (access(locked.c_str(), R_OK) == 0) return 2;
        const bool refused = !GetUrlService().Open(locked.string() + "/") &&
                             !GetUrlService().Open((locked / "manual.pdf").string());
        // The problems must be read inside the check: in a forked child they are recorded in the
        // child's memory, and the parent would see an empty list. For the same reason the result
        // is a number and not a test assertion.
        return refused && DialogTester::TakeProblems().empty() ? 0 : 1;
    });
    // Restored before the skip and the expectation, so that the folder can be entered and removed
    // again whatever the verdict.
    chmod(locked.c_str(), 0755);
    if (verdict == -1 || verdict == 2) GTEST_SKIP() << "permission bits cannot be made to bind here";
    EXPECT_EQ(verdict, 0);
}

// ---- The buttons on the main window -----------------------------------------

class HelpButtons : public MainWindow {
protected:
    // Only builds the string; the file need not exist. It uses the same program folder that
    // PutFile writes to.
    std::string ProgramPath(const std::string& relative) const {
        return (Dir().path() / "program" / relative).string();
    }
    // The spelling given here also names the help folder: "help/..." makes the window answer with
    // "help", "Help/..." with "Help".
    void PutFile(const std::string& relative) const { Dir().Write("program/" + relative, "%PDF-1.4\n"); }
    // A poll interval no handler uses: a stop or restart shows.
    static void MarkPoll(CHarrowfeldDlg& dlg, DialogTester& t) {
        // Replaces the window's running timer and stores the new id in the window, so its own code
        // goes on to treat the marked timer as its poll.
        dlg.KillPollTimer(dlg.m_nTimerId);
        dlg.m_nTimerId = dlg.SetPollTimer(static_cast<int>(kPollTimerId), 777);
        // Leaves only this helper when it fails; the calling test goes on and reports its own
        // failures.
        ASSERT_EQ(t.TimerInterval(kPollTimerId), 777u);
    }
    // A stopped timer fails the first check, one restarted with its usual interval fails the
    // second, and a changed id in the window fails the third.
    static void ExpectPollUntouched(const CHarrowfeldDlg& dlg, DialogTester& t) {
        EXPECT_TRUE(t.IsTimerSet(kPollTimerId));
        EXPECT_EQ(t.TimerInterval(kPollTimerId), 777u);
        EXPECT_EQ(dlg.m_nTimerId, static_cast<int>(kPollTimerId));
    }
    // Tests take this count before and after a click; equal counts mean that no command went to a
    // scanner in between.
    static std::size_t CommandsOnTheWire() { return WireLog::Get().Commands().size(); }
};

// One window serves all modes, since the mode is set on it before each click. The modes 0, 3 and 6
// name files that were not created, and an accepting desktop is still handed those paths.
TEST_F(HelpButtons, HelpOpensTheDocumentOfTheModeWithoutTouchingTheScannerOrThePoll) {
    struct Case {
        int mode;
        std::string expected;  // below the program folder
    };
    // Model 27 belongs to the 5120 family, so mode 2 opens that manual. Mode 5 reserves family
    // manuals for 28 and 29, so the same scanner gets Quillstaven-g.pdf there.
    const std::vector<Case> cases = {
        {0, "help/Quillstaven-DEU.chm"},       {3, "help/German/Quillstaven.htm"},
        {2, "help/Quillstaven5120-g.pdf"},     {5, "help/Quillstaven-g.pdf"},
        {6, "help/Quillstaven-c.pdf"},         {1, "help/Quillstaven-g.pdf"},
    };
    const ScopedLocale german("de_DE.UTF-8");
    PutFile("help/Quillstaven5120-g.pdf");
    PutFile("help/Quillstaven-g.pdf");
    AddProfile(27);
    RecordingUrls urls;
    Run([&](CHarrowfeldDlg& dlg, DialogTester& t) {
        ASSERT_EQ(dlg.m_scanner.valid, 1);
        ASSERT_EQ(dlg.m_scanner.modelCode, 27);  // of the second family
        for (const Case& c : cases) {
            SCOPED_TRACE(c.mode);
            urls.Clear();
            dlg.m_nOemMode = c.mode;
            // Marked anew for each case, so a disturbed poll is reported under the mode that
            // caused it and does not carry over.
            MarkPoll(dlg, t);
            const std::size_t commands = CommandsOnTheWire();
            Click(dlg, IDC_BUTTON_HELP);
            // Comparing the whole list also proves that one click makes one request.
            EXPECT_EQ(urls.opened, std::vector<std::string>{ProgramPath(c.expected)});
            ExpectPollUntouched(dlg, t);
            EXPECT_EQ(CommandsOnTheWire(), commands);
        }
        Close(t);
    });
}

TEST_F(HelpButtons, WithoutAScannerTheSavedChoiceChoosesTheManual) {
    const ScopedLocale english("en_US.UTF-8");
    RecordingUrls urls;
    // Each call opens a new window, so the second run meets the saved choice from its start. The
    // list is returned by value, and clearing the recorder later does not change it.
    const auto help = [&] {
        urls.Clear();
        Run([&](CHarrowfeldDlg& dlg, DialogTester& t) {
            ASSERT_EQ(dlg.m_scanner.valid, 0);
            dlg.m_nOemMode = 2;
            Click(dlg, IDC_BUTTON_HELP);
            Close(t);
        });
        return urls.opened;
    };
    // No help folder: the path names "Help".
    EXPECT_EQ(help(), std::vector<std::string>{ProgramPath("Help/")});
    DeviceRecord saved{};
    // Bytes 16 to 31 of SCSI inquiry data hold the product identification, padded with blanks and
    // without a closing zero. Hence exactly 16 bytes are copied: 8 of the name and 8 blanks.
    std::memcpy(saved.InquiryData + 16, "QV-5120C        ", 16);
    ASSERT_TRUE(SaveSelectedScanner(saved));
    // The folder still does not exist, yet the saved name now picks the 5120 family and the path
    // names its English manual.
    EXPECT_EQ(help(), std::vector<std::string>{ProgramPath("Help/Quillstaven5120-e.pdf")});
}

// The advice to install a reader appears only for the manual that exists, where a missing
// application can be the cause. For an absent manual or the folder, the message names just the
// path.
TEST_F(HelpButtons, ARefusedHelpDocumentShowsTheMessageOfItsMode) {
    struct Case {
        const char* name;
        int mode;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"compiled help", 0, "Failed to launch help."},
        {"HTML page", 3, "Failed to launch help."},
        {"manual without an application", 1,
         "Can not open '" + ProgramPath("Help/Quillstaven-e.pdf") + "'. Please install Adobe Reader."},
        {"missing manual", 6, "Can not open '" + ProgramPath("Help/Quillstaven-c.pdf") + "'."},
        {"the folder for a model without a manual", 2, "Can not open '" + ProgramPath("Help/") + "'."},
    };
    const ScopedLocale english("en_US.UTF-8");
    PutFile("Help/Quillstaven-e.pdf");
    AddProfile(62);
    RecordingUrls urls(false);
    Run([&](CHarrowfeldDlg& dlg, DialogTester& t) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            // Announced before the click, because the message appears while the click is still
            // being handled.
            messages->Expect(c.message);
            dlg.m_nOemMode = c.mode;
            MarkPoll(dlg, t);
            Click(dlg, IDC_BUTTON_HELP);
            // Guards the calls to back() below, which need at least one message.
            ASSERT_FALSE(messages->shown().empty());
            EXPECT_EQ(messages->shown().back().text, c.message);
            EXPECT_EQ(messages->shown().back().type, UINT{MB_OK | MB_ICONEXCLAMATION});
            ExpectPollUntouched(dlg, t);
        }
        Close(t);
    });
    // One message for each case, five in all; a second one for the same click would show here.
    EXPECT_EQ(messages->shown().size(), cases.size());
}

TEST_F(HelpButtons, AMissingHelpFolderIsReportedWithTheDesktopsOwnService) {
    // The program's own service: nothing reaches the desktop, and the test
    // harness reports no attempt.
    struct Case {
        const char* name;
        int mode;
        std::string message;
    };
    // Mode 1 carries no advice about a reader here, unlike the refused manual of the previous
    // test: this time the file itself is absent.
    const std::vector<Case> cases = {
        {"compiled help", 0, "Failed to launch help."},
        {"HTML page", 3, "Failed to launch help."},
        {"manual", 1, "Can not open '" + ProgramPath("Help/Quillstaven-e.pdf") + "'."},
        {"the folder itself", 2, "Can not open '" + ProgramPath("Help/") + "'."},
    };
    const ScopedLocale english("en_US.UTF-8");
    AddProfile(62);
    Run([&](CHarrowfeldDlg& dlg, DialogTester& t) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            messages->Expect(c.message);
            dlg.m_nOemMode = c.mode;
            Click(dlg, IDC_BUTTON_HELP);
            ASSERT_FALSE(messages->shown().empty());
            EXPECT_EQ(messages->shown().back().text, c.message);
        }
        Close(t);
    });
}

// The address is looked up at the click: the language file is loaded after the window has opened
// and still decides what is handed over.
TEST_F(HelpButtons, DownloadOpensThePageOfTheStringTable) {
    struct Case {
        const char* name;
        std::string language;  // the language file, "" for none
        bool accept;
        std::string expected;
        std::string message;  // shown, "" for none
    };
    const std::string builtIn = "https://www.morvessan.example/scanner/download/";
    const std::vector<Case> cases = {
        {"built-in address", "", true, builtIn, ""},
        {"the language file's address", "[Message]\nIDS_DOWNLOAD_URL=https://www.example.org/de/download\n", true,
         "https://www.example.org/de/download", ""},
        // An empty language text keeps the built-in one, as for every string.
        {"an empty language text", "[Message]\nIDS_DOWNLOAD_URL=\n", true, builtIn, ""},
        // Without a browser the person is told the address to open elsewhere.
        {"refused: the address is shown", "", false, builtIn, "Can not open '" + builtIn + "'."},
    };
    // Counts the expected messages over all cases, because the message record outlives each
    // window.
    std::size_t shown = 0;
    AddProfile(62);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingUrls urls(c.accept);
        Run([&](CHarrowfeldDlg& dlg, DialogTester& t) {
            if (!c.language.empty()) {
                AppIni().InitIniFile(Dir().Write("program/Lang/Harrowfeld_1031.ini", c.language).c_str());
                // Fills the string table again from the file just loaded; until then the table
                // holds the earlier texts.
                AppIni().InitStringTable(MessageTable.data(), MESSAGE_TABLE_COUNT);
            }
            MarkPoll(dlg, t);
            const std::size_t commands = CommandsOnTheWire();
            if (!c.message.empty()) messages->Expect(c.message);
            Click(dlg, IDC_BUTTON_DOWNLOAD);
            EXPECT_EQ(urls.opened, std::vector<std::string>{c.expected});
            // The download page is opened without a wait cursor, whereas the cleaning video is
            // opened under one.
            EXPECT_EQ(urls.waitCursor, std::vector<bool>{false});
            if (!c.message.empty()) {
                ASSERT_EQ(messages->shown().size(), ++shown);
                EXPECT_EQ(messages->shown().back().text, c.message);
                EXPECT_EQ(messages->shown().back().type, UINT{MB_OK | MB_ICONEXCLAMATION});
            }
            ExpectPollUntouched(dlg, t);
            EXPECT_EQ(CommandsOnTheWire(), commands);
            Close(t);
        });
        // The strings are shared by the whole process. Replacing the object and filling the table
        // again brings back the built-in texts, so one case's address does not reach the next case
        // or another test.
        AppIni() = CResIni();
        AppIni().InitStringTable(MessageTable.data(), MESSAGE_TABLE_COUNT);
    }
    // Also catches a message in the cases that expect none, which the loop does not count itself.
    EXPECT_EQ(messages->shown().size(), shown);
}

TEST_F(HelpButtons, CleaningVideoOpensTheModelsVideo) {
    // The model's address goes to the desktop under the wait cursor; a
    // model without a video, or no scanner, hands nothing over. An address
    // the desktop refuses (no browser) is shown to the person instead.
    struct Case {
        const char* name;
        int model;  // 0: no scanner
        // Empty when nothing may be handed over, whether the model has no video or there is no
        // scanner.
        std::string address;
        bool accept = true;
    };
    // Models share a page by series: 62, a QV-8150, leads to qv-8000 and 13, a QV-5900, to
    // qv-5000. Model 44 is a connected scanner without a page, which differs from the last row,
    // where no scanner exists.
    const std::vector<Case> cases = {
        {"QV-8150", 62, "https://www.morvessan.example/scanner/cleaning/qv-8000/"},
        {"QV-5900", 13, "https://www.morvessan.example/scanner/cleaning/qv-5000/"},
        {"QV-9400", 84, "https://www.morvessan.example/scanner/cleaning/qv-9000/"},
        {"refused: the address is shown", 84, "https://www.morvessan.example/scanner/cleaning/qv-9000/", false},
        {"flatbed unit", 44, ""},
        {"no scanner", 0, ""},
    };
    std::size_t shown = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the scanner of the previous case, so that the window finds this case's model or,
        // for model 0, none at all.
        RemoveScanners();
        if (c.model) AddProfile(c.model);
        RecordingUrls urls(c.accept);
        Run([&](CHarrowfeldDlg& dlg, DialogTester& t) {
            ASSERT_EQ(dlg.m_scanner.valid, c.model ? 1 : 0);
            MarkPoll(dlg, t);
            const std::size_t commands = CommandsOnTheWire();
            const std::string message = "Can not open '" + c.address + "'.";
            if (!c.accept) messages->Expect(message);
            Click(dlg, IDC_BUTTON_CLEANING_VIDEO);
            // With no address the request must not happen at all; an empty string handed to the
            // desktop would fail here too.
            if (c.address.empty()) {
                EXPECT_TRUE(urls.opened.empty());
            } else {
                EXPECT_EQ(urls.opened, std::vector<std::string>{c.address});
                EXPECT_EQ(urls.waitCursor, std::vector<bool>{true});
            }
            if (!c.accept) {
                ASSERT_EQ(messages->shown().size(), ++shown);
                EXPECT_EQ(messages->shown().back().text, message);
                EXPECT_EQ(messages->shown().back().type, UINT{MB_OK | MB_ICONEXCLAMATION});
            }
            // Holds for every case: shown grows only on a refusal, so a message for an accepted
            // address, a model without a video or a missing scanner fails here.
            EXPECT_EQ(messages->shown().size(), shown);
            // The cursor has to be gone once the click is handled, after a refusal as well as
            // after a success.
            EXPECT_FALSE(IsWaitCursorShown());
            EXPECT_EQ(CommandsOnTheWire(), commands);
            ExpectPollUntouched(dlg, t);
            Close(t);
        });
    }
}

}  // namespace

}  // namespace help_test
