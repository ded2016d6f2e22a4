// The tests' message service: a box that no test answers ends the test that
// shows it at once, naming its text, instead of letting the code go on with
// an answer nobody chose (or, with no service installed, waiting for a
// person until the test's time limit).
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "platform/ui/MessageService.h"
#include "support/ScriptedMessages.h"

namespace scripted_messages_test {
namespace {

constexpr const char* kJam = "Paper jam: clear the paper path.";

// A procedure that asks until it hears Ignore, as a retry loop does; how
// many times it asked. The test's end comes to it as an exception.
int TimesAsked() {
    int asked = 0;
    try {
        while (asked < 20) {
            ++asked;
            if (AfxMessageBox(kJam, MB_ABORTRETRYIGNORE) == IDIGNORE) break;
        }
    } catch (const std::exception&) {
        // The test ends here.
    }
    return asked;
}

TEST(ScriptedMessagesTest, ABoxNoTestAnswersFailsTheTestAtOnceNamingItsText) {
    enum class Installed { Nothing, NoExpectation, AnotherBox };
    struct Case {
        const char* what;
        Installed installed;
    };
    const Case cases[] = {
        {"no service of the test's own", Installed::Nothing},
        {"a script expecting no box", Installed::NoExpectation},
        {"a script expecting another box", Installed::AnotherBox},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testing::TestPartResultArray failures;
        int asked = 0;
        {
            testing::ScopedFakeTestPartResultReporter reporter(
                testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
            std::unique_ptr<ScriptedMessages> script;
            if (c.installed != Installed::Nothing) script = std::make_unique<ScriptedMessages>();
            if (c.installed == Installed::AnotherBox) script->Expect("Remove the paper.", IDIGNORE);
            asked = TimesAsked();
        }
        EXPECT_EQ(asked, 1) << "the procedure went on past the box";
        ASSERT_EQ(failures.size(), 1);
        const testing::TestPartResult& failure = failures.GetTestPartResult(0);
        EXPECT_TRUE(failure.fatally_failed());
        EXPECT_NE(std::string(failure.message()).find(kJam), std::string::npos) << failure.message();
    }
}

}  // namespace

}  // namespace scripted_messages_test
