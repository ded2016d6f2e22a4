#include "device/connection/CompletionEvent.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace completion_event_test {
namespace {

using std::chrono::milliseconds;

TEST(CompletionEventTest, WaitIsBoundedAndSetStaysUntilReset) {
    CompletionEvent event;
    EXPECT_FALSE(event.WaitFor(milliseconds(1)));
    event.Set();
    EXPECT_TRUE(event.IsSet());
    EXPECT_TRUE(event.WaitFor(milliseconds(0)));
    EXPECT_TRUE(event.WaitFor(milliseconds(0)));
    event.Reset();
    EXPECT_FALSE(event.IsSet());
    EXPECT_FALSE(event.WaitFor(milliseconds(1)));
}

// Set from another thread wakes the waiter whenever it comes: before the
// waiter looks, between its look and its sleep, or while it sleeps.
TEST(CompletionEventTest, SetFromAnotherThreadIsNeverMissed) {
    for (int i = 0; i < 300; ++i) {
        CompletionEvent event;
        std::atomic<bool> woke{false};
        std::thread waiter([&] { woke = event.WaitFor(milliseconds(5000)); });
        if (i % 3 == 1) std::this_thread::yield();
        event.Set();
        waiter.join();
        ASSERT_TRUE(woke) << i;
    }
}

}  // namespace

}  // namespace completion_event_test
