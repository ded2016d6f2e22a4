/*
 * Relays the sleep, wake and device callbacks into PowerEvents, and asks the suspend query again
 * whenever the answer watcher fires, so the sleep lock follows the current answer.
 */
#include "app/SystemEventFeed.h"

SystemEventFeed::SystemEventFeed(PowerEvents& events, const std::string& busAddress,
                                 std::unique_ptr<IDeviceEventSource> devices)
    : m_events(events),
      m_sleep({[this] { m_events.RaisePowerBroadcast(PBT_APMSUSPEND); },
               [this] { m_events.RaisePowerBroadcast(PBT_APMRESUMESUSPEND); }},
              busAddress),
      m_devices([this] { m_events.RaiseDeviceChange(DBT_DEVNODES_CHANGED); }, std::move(devices)) {
    m_events.SetSuspendAnswerWatcher([this] { UpdateSleepLock(); });
    UpdateSleepLock();
}

// The watcher's lambda captures this object, so it is removed before the members go.
SystemEventFeed::~SystemEventFeed() { m_events.SetSuspendAnswerWatcher(nullptr); }

void SystemEventFeed::UpdateSleepLock() {
    m_sleep.KeepAwake(m_events.RaisePowerBroadcast(PBT_APMQUERYSUSPEND) == BROADCAST_QUERY_DENY);
}
