#include "device/connection/ButtonEventThread.h"

#include <gtest/gtest.h>

namespace button_event_thread_test {
namespace {

// Every open stops and starts the thread: a start while started fails, a
// stop parks the one thread for the next start, and the end ends it.
TEST(ButtonEventThreadTest, StartsOncePerStopParksBetweenAndEndsAtTheEnd) {
    ButtonEventThread buttons;
    const BYTE name[128] = {'e', 0, 'm', 0};
    EXPECT_FALSE(buttons.Running());
    EXPECT_FALSE(buttons.HasThread());
    ASSERT_TRUE(buttons.Start(name));
    EXPECT_TRUE(buttons.Running());
    EXPECT_FALSE(buttons.Start(name)) << "started already";
    for (int i = 0; i < 3; ++i) {
        buttons.Stop();
        EXPECT_FALSE(buttons.Running());
        EXPECT_TRUE(buttons.HasThread()) << "parked for the next start";
        EXPECT_TRUE(buttons.Start(name));
    }
    EXPECT_EQ(buttons.LastButtonCode(), 0);
    buttons.End();
    EXPECT_FALSE(buttons.Running());
    EXPECT_FALSE(buttons.HasThread());
    buttons.Stop();  // nothing to stop
    EXPECT_TRUE(buttons.Start(name)) << "a start after the end makes a new thread";
    EXPECT_TRUE(buttons.HasThread());
    // Destroyed while started: the thread ends with it.
}

}  // namespace

}  // namespace button_event_thread_test
