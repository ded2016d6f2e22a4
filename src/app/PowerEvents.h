#pragma once
// The system's power broadcasts and device-node changes, as the main window
// receives them, and the request that the system stay awake. The main
// window subscribes while it exists; the system's side (SystemEventFeed)
// raises the events on the UI thread.
#include <functional>
#include <vector>

#include "platform/WinTypes.h"
#include "platform/ui/WinUser.h"

// Power broadcast events.
constexpr UINT PBT_APMQUERYSUSPEND = 0x0000;   // may the system suspend?
constexpr UINT PBT_APMSUSPEND = 0x0004;        // the system suspends now
constexpr UINT PBT_APMRESUMESUSPEND = 0x0007;  // the system has resumed
// The answer that refuses a suspend query.
constexpr LRESULT BROADCAST_QUERY_DENY = 0x424D5144;
// Device-change event: a device was added or removed.
constexpr UINT DBT_DEVNODES_CHANGED = 0x0007;
// Execution-state flags.
constexpr DWORD ES_SYSTEM_REQUIRED = 0x00000001;
constexpr DWORD ES_CONTINUOUS = 0x80000000;

// A window that takes the broadcasts.
class IPowerEventSink {
public:
    virtual ~IPowerEventSink() = default;
    // 1, or BROADCAST_QUERY_DENY to refuse a suspend query.
    virtual LRESULT OnPowerBroadcast(UINT event, LPARAM data) = 0;
    // 1.
    virtual LRESULT OnDeviceChange(UINT event, LPARAM data) = 0;
};

class PowerEvents {
public:
    // A sink is called once per event however often it subscribed; it must
    // unsubscribe before it dies (ScopedPowerSubscription does).
    void Subscribe(IPowerEventSink* sink);
    void Unsubscribe(IPowerEventSink* sink);
    bool IsSubscribed(const IPowerEventSink* sink) const;

    // Hands the broadcast to every subscriber in the order they subscribed
    // (a sink that unsubscribes meanwhile is skipped). A suspend query is
    // refused (BROADCAST_QUERY_DENY) when one of them refuses; else 1.
    LRESULT RaisePowerBroadcast(UINT event, LPARAM data = 0);
    void RaiseDeviceChange(UINT event, LPARAM data = 0);

    // The stay-awake request: with ES_CONTINUOUS the flags stay until the
    // next such request (ES_CONTINUOUS alone releases it); returns the state
    // before.
    DWORD SetExecutionState(DWORD flags);
    DWORD ExecutionState() const { return m_executionState; }

    // A sink's answer to a suspend query may have changed (its stay-awake
    // request began or ended). A system that does not ask at the moment it
    // suspends, but must be told ahead whether a suspend is refused, learns
    // it through the one watcher (none: nobody is told).
    void SuspendAnswerChanged();
    void SetSuspendAnswerWatcher(std::function<void()> watcher);

private:
    std::vector<IPowerEventSink*> m_sinks;
    std::function<void()> m_suspendAnswerWatcher;
    DWORD m_executionState = ES_CONTINUOUS;
};

// The program's one source of these events.
PowerEvents& GetPowerEvents();

// The platform call: GetPowerEvents().SetExecutionState(flags).
DWORD SetThreadExecutionState(DWORD flags);

// Subscribes the sink for the object's lifetime.
class ScopedPowerSubscription {
public:
    explicit ScopedPowerSubscription(IPowerEventSink* sink) : m_sink(sink) { GetPowerEvents().Subscribe(sink); }
    ~ScopedPowerSubscription() { GetPowerEvents().Unsubscribe(m_sink); }
    ScopedPowerSubscription(const ScopedPowerSubscription&) = delete;
    ScopedPowerSubscription& operator=(const ScopedPowerSubscription&) = delete;

private:
    IPowerEventSink* m_sink;
};
