/*
 * Keeps a list of sink pointers and hands each raised event to them in turn, beside two separate
 * pieces of state: the stay-awake flags and one watcher callback. Raising walks a copy of the list
 * but checks the live one, so handlers may change the subscriptions during delivery.
 */
#include "app/PowerEvents.h"

#include <algorithm>

void PowerEvents::Subscribe(IPowerEventSink* sink) {
    if (sink && !IsSubscribed(sink)) m_sinks.push_back(sink);
}

void PowerEvents::Unsubscribe(IPowerEventSink* sink) {
    m_sinks.erase(std::remove(m_sinks.begin(), m_sinks.end(), sink), m_sinks.end());
}

bool PowerEvents::IsSubscribed(const IPowerEventSink* sink) const {
    return std::find(m_sinks.begin(), m_sinks.end(), sink) != m_sinks.end();
}

LRESULT PowerEvents::RaisePowerBroadcast(UINT event, LPARAM data) {
    LRESULT result = 1;
    const std::vector<IPowerEventSink*> sinks = m_sinks;  // a handler may unsubscribe
    for (IPowerEventSink* sink : sinks) {
        // The copy may hold a sink that has since unsubscribed and died, so its pointer is only
        // compared until this check passes. A sink added during delivery first hears the next
        // event.
        if (!IsSubscribed(sink)) continue;
        // A refusal does not end the loop: later sinks still get the query. The same answer to
        // another event is ignored.
        if (sink->OnPowerBroadcast(event, data) == BROADCAST_QUERY_DENY && event == PBT_APMQUERYSUSPEND)
            result = BROADCAST_QUERY_DENY;
    }
    return result;
}

void PowerEvents::RaiseDeviceChange(UINT event, LPARAM data) {
    const std::vector<IPowerEventSink*> sinks = m_sinks;
    for (IPowerEventSink* sink : sinks)
        if (IsSubscribed(sink)) sink->OnDeviceChange(event, data);
}

DWORD PowerEvents::SetExecutionState(DWORD flags) {
    // From the initial 0x80000000, a request of 0x80000001 returns 0x80000000 and is kept; a
    // following 0x00000001 returns 0x80000001 and changes nothing.
    const DWORD previous = m_executionState;
    // Without ES_CONTINUOUS the request is a one-off that leaves the state.
    if (flags & ES_CONTINUOUS) m_executionState = flags;
    return previous;
}

void PowerEvents::SuspendAnswerChanged() {
    if (m_suspendAnswerWatcher) m_suspendAnswerWatcher();
}

void PowerEvents::SetSuspendAnswerWatcher(std::function<void()> watcher) { m_suspendAnswerWatcher = std::move(watcher); }

PowerEvents& GetPowerEvents() {
    static PowerEvents events;
    return events;
}

DWORD SetThreadExecutionState(DWORD flags) { return GetPowerEvents().SetExecutionState(flags); }
