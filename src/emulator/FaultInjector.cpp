/*
 * Decides, command by command, which of the failures set up beforehand a command meets. The
 * setters store their fault under the mutex and arm the injector; until then Next,
 * TakeTransferLimit and Answered return without locking. Next tries the faults in a fixed order,
 * transport failures first, then busy, sense data and replaced replies, and a command stopped
 * early uses up none of the later ones. Clear disarms everything and wakes a stalled command.
 */
#include "emulator/FaultInjector.h"

#include <algorithm>
#include <iterator>
#include <utility>
#include <vector>

namespace emu {

namespace {

// Counts down a fault's remaining uses; kAlways never runs out.
bool Use(int& count) {
    if (count == 0) return false;
    // A count of 2 fires twice and then stays at 0; a negative one is never changed.
    if (count > 0) --count;
    return true;
}

}  // namespace

// Returns the lock so that the caller holds it while writing its fields. A Next that already sees
// the flag then waits for the complete fault.
std::unique_lock<std::mutex> FaultInjector::Arm() {
    std::unique_lock lock(m_mutex);
    m_armed = true;
    return lock;
}

void FaultInjector::CheckConditionNext(int count, const SenseData& sense) {
    const auto lock = Arm();
    m_nextCount = count;
    m_nextSense = sense;
}

// There is one slot for this kind, so a second call replaces the first, whereas page faults and
// replaced replies add up in lists.
void FaultInjector::CheckConditionOn(std::uint8_t opcode, const SenseData& sense, int count) {
    const auto lock = Arm();
    m_opcode = opcode;
    m_opcodeSense = sense;
    m_opcodeCount = count;
}

void FaultInjector::CheckConditionOnPage(std::uint8_t opcode, std::uint8_t dataType, const SenseData& sense,
                                         int count, int after) {
    const auto lock = Arm();
    m_pageFaults.push_back({opcode, dataType, sense, count, after});
}

void FaultInjector::ReplaceReplyOnPage(std::uint8_t opcode, std::uint8_t dataType, std::vector<std::uint8_t> reply,
                                       int count, int after) {
    const auto lock = Arm();
    m_replacedReplies.push_back({opcode, dataType, std::move(reply), count, after});
}

void FaultInjector::Busy(int count) {
    const auto lock = Arm();
    m_busy = count;
}

void FaultInjector::SetOffline(bool offline) {
    const auto lock = Arm();
    m_offline = offline;
}

void FaultInjector::ShortTransfer(std::size_t maxBytes, int count) {
    const auto lock = Arm();
    m_shortMax = maxBytes;
    m_shortCount = count;
}

void FaultInjector::VanishAfter(int commands) {
    const auto lock = Arm();
    // Zero or less vanishes at once, without waiting for an answered command.
    if (commands <= 0) {
        m_vanished = true;
        m_vanishAfter = -1;
    } else {
        m_vanishAfter = commands;
    }
}

void FaultInjector::Stall(std::chrono::milliseconds bound) {
    const auto lock = Arm();
    m_stall = bound;
}

void FaultInjector::Clear() {
    {
        std::lock_guard lock(m_mutex);
        m_vanished = false;
        m_vanishAfter = -1;
        m_offline = false;
        m_stall.reset();
        m_busy = 0;
        m_nextCount = 0;
        m_opcodeCount = 0;
        m_pageFaults.clear();
        m_replacedReplies.clear();
        m_shortCount = 0;
        // A stalled command waits for this number to change; a wake-up alone would not end its
        // wait.
        ++m_generation;
        m_armed = false;
    }
    // Sent after the mutex is released, so the woken thread can take it straight away.
    m_stallWake.notify_all();
}

bool FaultInjector::IsVanished() const { return m_vanished.load(); }

bool FaultInjector::IsOffline() const { return m_offline.load(); }

bool FaultInjector::IsStalling() const {
    std::lock_guard lock(m_mutex);
    return m_stalling > 0;
}

FaultInjector::Decision FaultInjector::Next(std::span<const std::uint8_t> cdb) {
    const std::uint8_t opcode = cdb.empty() ? 0xFF : cdb[0];
    Decision decision;
    if (!m_armed) return decision;
    std::unique_lock lock(m_mutex);
    if (m_vanished) {
        decision.transport = Transport::Vanished;
        return decision;
    }
    if (m_offline) {
        decision.transport = Transport::Offline;
        return decision;
    }
    if (m_stall) {
        const auto bound = *m_stall;
        // Taken out before the wait, so one command stalls and those after it go on.
        m_stall.reset();
        const auto generation = m_generation;
        const auto timeout = TimeoutOfThisThread();
        ++m_stalling;
        // The wait releases the mutex, so Clear can run meanwhile. A bound of 5000 ms with a
        // thread time-out of 2000 ms waits 2000 ms, and the command ends as offline whether time
        // ran out or Clear woke it.
        m_stallWake.wait_for(lock, timeout ? std::min(bound, *timeout) : bound,
                             [&] { return m_generation != generation; });
        --m_stalling;
        decision.transport = Transport::Offline;
        return decision;
    }
    // REQUEST SENSE only reports what the failures before it left.
    if (opcode == kOpRequestSense) return decision;
    if (Use(m_busy)) {
        decision.busy = true;
        return decision;
    }
    if (Use(m_nextCount)) {
        decision.checkCondition = m_nextSense;
    } else if (m_opcodeCount != 0 && opcode == m_opcode) {
        Use(m_opcodeCount);
        decision.checkCondition = m_opcodeSense;
    } else if (cdb.size() > 2) {
        for (PageFault& fault : m_pageFaults) {
            if (fault.opcode != opcode || fault.dataType != cdb[2]) continue;
            // With after 2 and count 1, the first two matching commands pass, the third fails and
            // later ones pass. A used-up entry stays in the list but no longer counts.
            if (fault.after > 0 && fault.count != 0) {
                --fault.after;
                continue;
            }
            if (Use(fault.count)) {
                decision.checkCondition = fault.sense;
                // Later entries for the same page neither fire nor count down on this command.
                break;
            }
        }
        // A command that already fails does not use up a replaced reply or its `after` count.
        if (!decision.checkCondition) {
            for (ReplacedReply& replaced : m_replacedReplies) {
                if (replaced.opcode != opcode || replaced.dataType != cdb[2]) continue;
                if (replaced.after > 0 && replaced.count != 0) {
                    --replaced.after;
                    continue;
                }
                if (Use(replaced.count)) {
                    decision.reply = replaced.reply;
                    break;
                }
            }
        }
    }
    return decision;
}

namespace {

// The command time-outs the calling thread's drivers set, innermost last:
// only the thread that carries a command looks at its own.
struct ThreadTimeout {
    const FaultInjector* faults;
    std::chrono::milliseconds timeout;
};
// Being per thread, the list needs no lock. Injectors share it, hence the pointer in each entry.
thread_local std::vector<ThreadTimeout> t_timeouts;

}  // namespace

FaultInjector::CommandTimeout::CommandTimeout(FaultInjector& faults, std::chrono::milliseconds timeout)
    : m_faults(faults) {
    t_timeouts.push_back({&faults, timeout});
}

FaultInjector::CommandTimeout::~CommandTimeout() {
    // The innermost of this thread's time-outs is the last one it set.
    for (auto it = t_timeouts.rbegin(); it != t_timeouts.rend(); ++it) {
        if (it->faults == &m_faults) {
            // The base of a reverse iterator lies one past its element, so the step by one gives
            // the element itself. For the last of three entries that is index 2.
            t_timeouts.erase(std::next(it).base());
            return;
        }
    }
}

std::optional<std::chrono::milliseconds> FaultInjector::TimeoutOfThisThread() const {
    for (auto it = t_timeouts.rbegin(); it != t_timeouts.rend(); ++it)
        if (it->faults == this) return it->timeout;
    return std::nullopt;
}

std::size_t FaultInjector::TakeTransferLimit(std::size_t wanted) {
    if (!m_armed) return wanted;
    std::lock_guard lock(m_mutex);
    // A use is spent even when the transfer is already shorter than the limit.
    if (!Use(m_shortCount)) return wanted;
    return std::min(wanted, m_shortMax);
}

void FaultInjector::Answered() {
    if (!m_armed) return;
    std::lock_guard lock(m_mutex);
    // After VanishAfter(2) the first answer leaves 1 and the second makes the scanner vanish, so
    // the third command finds it gone.
    if (m_vanishAfter > 0 && --m_vanishAfter == 0) {
        m_vanished = true;
        m_vanishAfter = -1;
    }
}

}  // namespace emu
