#pragma once
// Whether a bus daemon answers at all, found out without waiting for it.
// The bus library's connect waits, with no limit of its own, for a daemon
// that has accepted the connection to speak, and a stopped or hung one
// never does. The knock opens the daemon's socket without blocking and
// asks which ways of logging in it offers; the message loop reports once
// the daemon has said anything. One that stays silent, closes, or is not
// there at all is never reported.
//
// Only a unix socket (the first address of the list) is knocked on; any
// other transport is reported by the message loop at once, left to the
// bus library as it is.
#include <functional>
#include <memory>
#include <string>

#include "platform/UniqueFd.h"

class QObject;
class QSocketNotifier;

class BusKnock {
public:
    BusKnock(const std::string& address, std::function<void()> answered);
    ~BusKnock();
    BusKnock(const BusKnock&) = delete;
    BusKnock& operator=(const BusKnock&) = delete;

private:
    void Read();
    void Answered();

    std::function<void()> m_answered;
    UniqueFd m_socket;
    std::unique_ptr<QSocketNotifier> m_notifier;  // goes before the socket it watches
    std::unique_ptr<QObject> m_context;           // its queued call goes with it
};
