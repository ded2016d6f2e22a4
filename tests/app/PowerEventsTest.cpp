/*
 * Checks how power and device events are passed to subscribed sinks, and how the stay-awake state
 * is kept. Recording sinks append to one log shared by the test, so its order shows who was called
 * and when. Most tests use their own PowerEvents, while the scoped subscription test goes through
 * the shared object from GetPowerEvents.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/PowerEvents.h"

namespace power_events_test {
namespace {

// A window that notes what it receives and answers as told.
class RecordingSink : public IPowerEventSink {
public:
    explicit RecordingSink(std::vector<std::string>& log, std::string name) : m_log(log), m_name(std::move(name)) {}
    LRESULT OnPowerBroadcast(UINT event, LPARAM data) override {
        m_log.push_back(m_name + " power " + std::to_string(event) + "/" + std::to_string(data));
        // Runs after the entry is logged, so a hook that changes the subscriptions still leaves
        // this sink's own entry.
        if (onEvent) onEvent();
        return answer;
    }
    LRESULT OnDeviceChange(UINT event, LPARAM data) override {
        m_log.push_back(m_name + " device " + std::to_string(event));
        return 1;
    }
    LRESULT answer = 1;
    std::function<void()> onEvent;

private:
    // Held by reference so that several sinks interleave in one list; the vector must outlive
    // them.
    std::vector<std::string>& m_log;
    std::string m_name;
};

TEST(PowerEvents, SubscribersReceiveEveryEventInOrder) {
    PowerEvents events;
    std::vector<std::string> log;
    RecordingSink a(log, "a"), b(log, "b");
    events.Subscribe(&a);
    events.Subscribe(&b);
    events.Subscribe(&a);  // once only
    EXPECT_EQ(events.RaisePowerBroadcast(PBT_APMSUSPEND, 5), 1);
    events.RaiseDeviceChange(DBT_DEVNODES_CHANGED);
    events.Unsubscribe(&a);
    events.RaisePowerBroadcast(PBT_APMRESUMESUSPEND);
    // The second Subscribe of a adds no entry, and one Unsubscribe removes it entirely. Suspend is
    // 4 and carries data 5; resume and the device change are both 7, and the omitted data arrives
    // as 0.
    EXPECT_EQ(log, (std::vector<std::string>{"a power 4/5", "b power 4/5", "a device 7", "b device 7",
                                             "b power 7/0"}));
}

TEST(PowerEvents, OneRefusalRefusesTheSuspendQuery) {
    PowerEvents events;
    std::vector<std::string> log;
    RecordingSink a(log, "a"), b(log, "b");
    events.Subscribe(&a);
    events.Subscribe(&b);
    EXPECT_EQ(events.RaisePowerBroadcast(PBT_APMQUERYSUSPEND), 1);
    b.answer = BROADCAST_QUERY_DENY;
    EXPECT_EQ(events.RaisePowerBroadcast(PBT_APMQUERYSUSPEND), BROADCAST_QUERY_DENY);
    // Two raises to two sinks make four entries.
    EXPECT_EQ(log.size(), 4u);  // every subscriber still hears the query
    // The refusal code means nothing for other events.
    EXPECT_EQ(events.RaisePowerBroadcast(PBT_APMSUSPEND), 1);
}

TEST(PowerEvents, ASinkGoneDuringAnEventIsNotCalled) {
    PowerEvents events;
    std::vector<std::string> log;
    RecordingSink a(log, "a"), b(log, "b");
    events.Subscribe(&a);
    events.Subscribe(&b);
    // a subscribed first, so it removes b while the same event is still being delivered.
    a.onEvent = [&] { events.Unsubscribe(&b); };
    events.RaisePowerBroadcast(PBT_APMSUSPEND);
    EXPECT_EQ(log, (std::vector<std::string>{"a power 4/0"}));
}

TEST(PowerEvents, TheScopedSubscriptionEndsWithItsScope) {
    std::vector<std::string> log;
    RecordingSink a(log, "a");
    {
        ScopedPowerSubscription subscription(&a);
        EXPECT_TRUE(GetPowerEvents().IsSubscribed(&a));
        GetPowerEvents().RaiseDeviceChange(DBT_DEVNODES_CHANGED);
    }
    EXPECT_FALSE(GetPowerEvents().IsSubscribed(&a));
    GetPowerEvents().RaiseDeviceChange(DBT_DEVNODES_CHANGED);
    // Only the raise inside the block was logged.
    EXPECT_EQ(log.size(), 1u);
}

TEST(PowerEvents, TheStayAwakeRequestHoldsUntilReleased) {
    PowerEvents events;
    // Returns the state before the call, which starts as ES_CONTINUOUS.
    EXPECT_EQ(events.SetExecutionState(ES_CONTINUOUS | ES_SYSTEM_REQUIRED), ES_CONTINUOUS);
    // Without ES_CONTINUOUS the held state stays unchanged.
    EXPECT_EQ(events.SetExecutionState(ES_SYSTEM_REQUIRED), ES_CONTINUOUS | ES_SYSTEM_REQUIRED);  // a one-off
    EXPECT_EQ(events.ExecutionState(), ES_CONTINUOUS | ES_SYSTEM_REQUIRED);
    EXPECT_EQ(events.SetExecutionState(ES_CONTINUOUS), ES_CONTINUOUS | ES_SYSTEM_REQUIRED);
    EXPECT_EQ(events.ExecutionState(), ES_CONTINUOUS);
}

}  // namespace

}  // namespace power_events_test
