#pragma once
// A message service for tests: each message box shown must have been
// expected (its text containing the given part), and gets the scripted
// answer. Unexpected boxes fail the test and are answered IDCANCEL.
// Installed while the object lives.
#include <deque>
#include <string>
#include <vector>

#include "platform/ui/MessageService.h"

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
    ScriptedMessages& Expect(const std::string& textPart, int answer = IDOK);
    // The next file picker returns `path` (empty: the user cancels).
    ScriptedMessages& ExpectFile(const std::string& path);
    ScriptedMessages& ExpectFolder(const std::string& path);
    // Let any number of boxes through with `answer` (no expectation checks).
    void AllowAny(int answer) { m_allowAny = true; m_anyAnswer = answer; }

    const std::vector<Shown>& shown() const { return m_shown; }
    const std::vector<FileDialogRequest>& fileRequests() const { return m_fileRequests; }
    size_t pending() const { return m_expected.size() + m_files.size() + m_folders.size(); }

    int ShowMessage(const std::string& text, const std::string& caption, UINT type) override;
    bool ChooseFile(const FileDialogRequest& request, std::string& path) override;
    bool ChooseFolder(const std::string& title, const std::string& initialFolder, std::string& path) override;

private:
    struct Expected {
        std::string part;
        int answer;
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
