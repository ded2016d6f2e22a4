#pragma once
// A message service for tests: each message box shown must have been
// expected (its text containing the given part), and gets the scripted
// answer. Installed while the object lives; the test main installs one
// that expects nothing for the whole run, under whatever a test installs.
//
// A box that no test answers (none expected, or another text expected),
// and a picker that none expects, fails the test at once: a fatal failure
// naming its text, then UnansweredMessageBox is thrown, which ends the
// test's body. Answering it instead would let the code under test go on
// with an answer nobody chose, and a procedure that asks again until it
// hears another answer would never end.
#include <deque>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/ui/MessageService.h"

class UnansweredMessageBox : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class ScriptedMessages final : public IMessageService {
public:
    struct Shown {
        std::string text;
        std::string caption;
        UINT type;
    };

    ScriptedMessages();
    ~ScriptedMessages() override;
    ScriptedMessages(const ScriptedMessages&) = delete;
    ScriptedMessages& operator=(const ScriptedMessages&) = delete;

    // The next box must contain `textPart` (empty: any text); answer `answer`.
    // `whileShown`, when given, runs while that box is up, before the answer
    // (what else happens in the box's own message loop: a timer firing).
    ScriptedMessages& Expect(const std::string& textPart, int answer = IDOK,
                             std::function<void()> whileShown = {});
    // The next file picker returns `path` (empty: the user cancels).
    ScriptedMessages& ExpectFile(const std::string& path);
    ScriptedMessages& ExpectFolder(const std::string& path);
    // Let any number of boxes through with `answer` (no expectation checks);
    // a box scripted with Expect is still taken by its expectation first.
    void AllowAny(int answer) { m_allowAny = true; m_anyAnswer = answer; }

    const std::vector<Shown>& shown() const { return m_shown; }
    const std::vector<FileDialogRequest>& fileRequests() const { return m_fileRequests; }
    size_t pending() const { return m_expected.size() + m_files.size() + m_folders.size(); }

    int ShowMessage(const std::string& text, const std::string& caption, UINT type) override;
    bool ChooseFile(const FileDialogRequest& request, std::string& path) override;
    bool ChooseFolder(const std::string& title, const std::string& initialFolder, std::string& path) override;

private:
    // Fails the test at once: see above.
    [[noreturn]] static void Unanswered(const std::string& what);

    struct Expected {
        std::string part;
        int answer;
        std::function<void()> whileShown;
    };
    std::deque<Expected> m_expected;
    std::deque<std::string> m_files;
    std::deque<std::string> m_folders;
    std::vector<Shown> m_shown;
    std::vector<FileDialogRequest> m_fileRequests;
    bool m_allowAny = false;
    int m_anyAnswer = IDOK;
    IMessageService* m_previous;
};
