/*
 * Answers message boxes and pickers from queues filled beforehand, one queue per kind, taken from
 * the front. Construction installs the object as the message service and keeps the one before it,
 * which destruction puts back, so nested objects must end in reverse order of creation. Whatever
 * is still queued at destruction fails the test.
 */
#include "support/ScriptedMessages.h"

#include <gtest/gtest.h>

#include <utility>

ScriptedMessages::ScriptedMessages() : m_previous(SetMessageService(this)) {}

ScriptedMessages::~ScriptedMessages() {
    SetMessageService(m_previous);
    EXPECT_TRUE(m_expected.empty()) << m_expected.size() << " expected message box(es) never shown, first: \""
                                    << (m_expected.empty() ? "" : m_expected.front().part) << "\"";
    EXPECT_TRUE(m_files.empty()) << "expected file picker never shown";
    EXPECT_TRUE(m_folders.empty()) << "expected folder picker never shown";
}

ScriptedMessages& ScriptedMessages::Expect(const std::string& textPart, int answer,
                                           std::function<void()> whileShown) {
    m_expected.push_back({textPart, answer, std::move(whileShown)});
    return *this;
}

ScriptedMessages& ScriptedMessages::ExpectFile(const std::string& path) {
    m_files.push_back(path);
    return *this;
}

ScriptedMessages& ScriptedMessages::ExpectFolder(const std::string& path) {
    m_folders.push_back(path);
    return *this;
}

void ScriptedMessages::Unanswered(const std::string& what) {
    // FAIL() returns from the function it stands in, so the lambda confines that return and the
    // throw below is still reached.
    [&] { FAIL() << what; }();
    throw UnansweredMessageBox(what);
}

int ScriptedMessages::ShowMessage(const std::string& text, const std::string& caption, UINT type) {
    // Recorded before any check, so a box that fails the test is in shown() too.
    m_shown.push_back({text, caption, type});
    if (m_expected.empty()) {
        if (m_allowAny) return m_anyAnswer;
        Unanswered("unexpected message box: \"" + text + "\"");
    }
    // Copied and popped before whileShown runs, so a box shown from within it takes the next
    // expectation, not this one again.
    Expected e = m_expected.front();
    m_expected.pop_front();
    if (text.find(e.part) == std::string::npos)
        Unanswered("message box \"" + text + "\" does not contain \"" + e.part + "\"");
    if (e.whileShown) e.whileShown();
    return e.answer;
}

bool ScriptedMessages::ChooseFile(const FileDialogRequest& request, std::string& path) {
    m_fileRequests.push_back(request);
    if (m_files.empty()) Unanswered("unexpected file picker: \"" + request.title + "\"");
    path = m_files.front();
    m_files.pop_front();
    // A cancel also overwrites the caller's path with the empty string.
    return !path.empty();
}

bool ScriptedMessages::ChooseFolder(const std::string& title, const std::string&, std::string& path) {
    if (m_folders.empty()) Unanswered("unexpected folder picker: \"" + title + "\"");
    path = m_folders.front();
    m_folders.pop_front();
    return !path.empty();
}
