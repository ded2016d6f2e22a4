#pragma once
// Faults a test or a person can make the emulated scanner show. Each fault
// stays armed until it is used up or Clear() is called. Checked in this
// order for every command: vanished, offline, stall, busy, CHECK CONDITION
// on the next commands, CHECK CONDITION on one operation code, then on the
// pages armed, then the replies put in place of the scanner's own; a short
// transfer applies to the next data-in commands that complete GOOD.
// REQUEST SENSE is never failed by the CHECK CONDITION faults (it returns the
// sense they left), and it counts toward none of their counts.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <thread>
#include <vector>

#include "emulator/ScsiTypes.h"

namespace emu {

class FaultInjector {
public:
    static constexpr int kAlways = -1;  // a count that never runs out

    // The next `count` commands end with CHECK CONDITION and this sense.
    void CheckConditionNext(int count, const SenseData& sense);
    // Commands with this operation code end with CHECK CONDITION and this
    // sense, `count` times (kAlways: until cleared).
    void CheckConditionOn(std::uint8_t opcode, const SenseData& sense, int count = kAlways);
    // Commands of this operation code whose CDB byte 2 (the data-type code
    // of the vendor reads and writes) is `dataType` end with CHECK CONDITION
    // and this sense, `count` times; each page armed fails on its own, so a
    // scanner can fail some of its pages and answer the others. The first
    // `after` of them are answered as the scanner would (a page read twice,
    // failing the second time).
    void CheckConditionOnPage(std::uint8_t opcode, std::uint8_t dataType, const SenseData& sense,
                              int count = kAlways, int after = 0);
    // Data-in commands of this operation code and data-type code (CDB byte
    // 2) complete GOOD with `reply` in place of what the scanner would send
    // (as much of it as the command asks for), `count` times: a scanner
    // whose reply is garbled on the way. The first `after` of them are
    // answered as the scanner would (a page asked for twice, garbled the
    // second time).
    void ReplaceReplyOnPage(std::uint8_t opcode, std::uint8_t dataType, std::vector<std::uint8_t> reply,
                            int count = kAlways, int after = 0);
    // The next `count` commands end with target status BUSY: the driver
    // reports the scanner in use by another program.
    void Busy(int count = kAlways);
    // The device is offline: the lock is refused as offline and every command
    // fails in the transport, until SetOffline(false) or Clear().
    void SetOffline(bool offline);
    // The next `count` data-in commands (not REQUEST SENSE) deliver at most
    // `maxBytes` bytes and still complete GOOD.
    void ShortTransfer(std::size_t maxBytes, int count = 1);
    // The device vanishes after `commands` more commands have been answered
    // (0: at once): it leaves the device list and every later command and
    // lock fails. Only Clear() brings it back.
    void VanishAfter(int commands);
    // The next command does not answer: it waits until `bound` has passed or
    // Clear() is called, then fails in the transport. A driver's command
    // time-out (CommandTimeout) ends the wait sooner.
    void Stall(std::chrono::milliseconds bound);
    // Removes every fault; a stalled command returns at once.
    void Clear();

    bool IsVanished() const;
    bool IsOffline() const;
    // A command is waiting in a stall now.
    bool IsStalling() const;

    // A driver's command time-out, for as long as the object lives: a
    // command that the constructing thread carries to this scanner and that
    // does not answer fails in the transport once `timeout` has passed (or
    // at the stall's own bound, when that comes first). The emulated driver
    // sets one around every command it carries with a bound.
    class CommandTimeout {
    public:
        CommandTimeout(FaultInjector& faults, std::chrono::milliseconds timeout);
        ~CommandTimeout();
        CommandTimeout(const CommandTimeout&) = delete;
        CommandTimeout& operator=(const CommandTimeout&) = delete;

    private:
        FaultInjector& m_faults;
    };

    // Used by the emulator for each command (not REQUEST SENSE unless noted).
    struct Decision {
        std::optional<Transport> transport;  // the command fails in the transport
        bool busy = false;
        std::optional<SenseData> checkCondition;
        std::optional<std::vector<std::uint8_t>> reply;  // sent in place of the scanner's reply
    };
    Decision Next(std::span<const std::uint8_t> cdb);
    // Used by the emulator for a data-in command that completes GOOD: the
    // most bytes it may deliver of the `wanted` ones (fewer when a short
    // transfer is armed).
    std::size_t TakeTransferLimit(std::size_t wanted);
    // Called after a command was answered (counts toward VanishAfter).
    void Answered();

private:
    // Every fault is armed under the mutex through this, so that a scanner
    // with faults never skips them.
    std::unique_lock<std::mutex> Arm();
    // The command time-out of the calling thread's command, if its driver set one.
    std::optional<std::chrono::milliseconds> TimeoutOfThisThread() const;

    mutable std::mutex m_mutex;
    // Set by Arm(), cleared by Clear(): a scanner without faults answers
    // without taking the mutex.
    std::atomic<bool> m_armed{false};
    std::condition_variable m_stallWake;
    std::uint64_t m_generation = 0;  // bumped by Clear() to end stalls
    int m_stalling = 0;
    // Changed under the mutex; read without it by IsVanished and IsOffline,
    // which the driver asks before every lock.
    std::atomic<bool> m_vanished{false};
    int m_vanishAfter = -1;
    std::atomic<bool> m_offline{false};
    std::optional<std::chrono::milliseconds> m_stall;
    int m_busy = 0;
    int m_nextCount = 0;
    SenseData m_nextSense;
    int m_opcodeCount = 0;
    std::uint8_t m_opcode = 0;
    SenseData m_opcodeSense;
    struct PageFault {
        std::uint8_t opcode;
        std::uint8_t dataType;
        SenseData sense;
        int count;
        int after;  // commands still answered as the scanner would
    };
    std::vector<PageFault> m_pageFaults;
    struct ReplacedReply {
        std::uint8_t opcode;
        std::uint8_t dataType;
        std::vector<std::uint8_t> reply;
        int count;
        int after;  // commands still answered as the scanner would
    };
    std::vector<ReplacedReply> m_replacedReplies;
    int m_shortCount = 0;
    std::size_t m_shortMax = 0;
};

}  // namespace emu
