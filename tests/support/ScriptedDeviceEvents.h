/*
 * Pairs each pushed event with one byte in a non-blocking pipe, so code that polls the descriptor
 * sees it readable while events wait, and each successful Next takes one byte and one event.
 */
#pragma once
// Device announcements a test pushes, readable through a pipe (a byte each),
// in place of the device manager's monitor.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <deque>
#include <optional>

#include "platform/UniqueFd.h"
#include "platform/power/DeviceMonitor.h"

class ScriptedDeviceEvents : public IDeviceEventSource {
public:
    ScriptedDeviceEvents() {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
            m_read = UniqueFd(fds[0]);
            m_write = UniqueFd(fds[1]);
        }
    }
    void Push(const DeviceEvent& event) {
        m_waiting.push_back(event);
        EXPECT_EQ(write(m_write.get(), "e", 1), 1);
    }
    size_t Waiting() const { return m_waiting.size(); }

    int Descriptor() const override { return m_read.get(); }
    std::optional<DeviceEvent> Next() override {
        char byte = 0;
        // The queue is tested first, so an empty one leaves the pipe untouched. After two pushes,
        // one call leaves one byte and one event.
        if (m_waiting.empty() || read(m_read.get(), &byte, 1) != 1) return std::nullopt;
        DeviceEvent event = m_waiting.front();
        m_waiting.pop_front();
        return event;
    }

private:
    UniqueFd m_read;
    UniqueFd m_write;
    std::deque<DeviceEvent> m_waiting;
};
