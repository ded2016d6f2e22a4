#pragma once
// The device worker thread and its request block. All calls into the STI
// objects happen one request at a time, in the worker's turn: the caller
// (the UI thread) waits until the worker is idle, and every wait has a bound.
//
// Once the worker is idle, the caller takes the turn and carries out its
// request on its own thread, in the worker's order of events (a request
// block: device lock, escape, unlock, then the block's completion); the
// worker stays asleep meanwhile and every other request waits until the
// turn is given back. Requests are the program's bulk traffic (commands,
// and the opening with its enumeration, open and button-event start), and
// two thread switches each would cost far more than the request. Only the
// worker's own start (opcode 0) and end (opcode 1) are posted to it.
//
// Nothing here waits for a device without a bound: the lock calls take the
// lock time-out, and the driver is told to give up on a device that does not
// answer a command within it (IStiDevice::SetCommandTimeout). A posted
// request that the worker does not finish within its bound is abandoned: its
// arguments and results live in the shared block, never on the caller's
// stack, the worker drops the results when it returns, and later requests
// wait for it to become idle (bounded) or fail.
#include <chrono>
#include <memory>
#include <span>
#include <thread>
#include <vector>

#include "device/connection/DeviceFilter.h"
#include "device/connection/DeviceRecord.h"
#include "device/connection/SRB_ExecSCSICmd.h"
#include "platform/WinTypes.h"

// Worker opcodes
enum DeviceOpcode : BYTE {
    DEV_OP_START = 0,
    DEV_OP_SHUTDOWN = 1,
    DEV_OP_ENUMERATE = 2,
    DEV_OP_OPEN = 3,
    DEV_OP_EXECUTE = 4,
    DEV_OP_SET_LOCK_TIMEOUT = 5,
    DEV_OP_LOCK = 6,
    DEV_OP_UNLOCK = 7,
    DEV_OP_REGISTER_LAUNCH = 8,
    DEV_OP_UNREGISTER_LAUNCH = 9,
    DEV_OP_SUBSCRIBE = 10,
    DEV_OP_UNSUBSCRIBE = 11,
    DEV_OP_LAST_BUTTON = 12,
    DEV_OP_STOP_EVENT_THREAD = 13,
    DEV_OP_START_EVENT_THREAD = 14,
    DEV_OP_OPTION_UNIT = 15,
    DEV_OP_LAUNCH_INFO = 16,
};

// Worker states
constexpr int WORKER_IDLE = 0;
constexpr int WORKER_POSTED = 1;
constexpr int WORKER_RUNNING = 2;
constexpr int WORKER_QUIT = 3;  // leaves the loop without work; never posted
constexpr int WORKER_ENDED = 4;

struct DeviceRequestArgs {
    DWORD lockTimeoutMs = 0;               // DEV_OP_SET_LOCK_TIMEOUT
    DeviceRecord record{};                 // DEV_OP_OPEN, DEV_OP_START_EVENT_THREAD
    // DEV_OP_ENUMERATE: the caller's filter lists, read while the request
    // runs (a posted request reads a copy of its own).
    std::span<const StiFilterRow> stiRows;
    std::span<const CompiledInquiryFilterRow> scsiRows;
};

struct DeviceRequestResults {
    int code = 0;
    std::vector<DeviceRecord> records;     // DEV_OP_ENUMERATE
    DWORD value = 0;                       // DEV_OP_OPTION_UNIT
};

class DeviceWorker {
public:
    DeviceWorker() = default;
    ~DeviceWorker();
    DeviceWorker(const DeviceWorker&) = delete;
    DeviceWorker& operator=(const DeviceWorker&) = delete;

    struct Shared;

    // Carries out a request (starting the worker when none runs) and
    // returns its result: opcodes 0 and 1 are posted to the worker, every
    // other one runs on the caller's thread in the worker's turn. False when
    // the worker could not be started, stayed busy past `bound`, or did not
    // finish a posted request within `bound` (the request is then abandoned).
    bool Call(BYTE opcode, const DeviceRequestArgs& args, DeviceRequestResults& results,
              std::chrono::milliseconds bound);

    // Executes a request block on the caller's thread once the worker is
    // idle (waiting at most `idleBound`), and completes it before returning:
    // status, target status, sense area, the bytes a data-in command
    // received (into `transferred` when given; 0 for other commands) and its
    // event with SRB_EVENT_NOTIFY. A block the layouts cannot carry, or one
    // that finds the worker busy past the bound, completes with SS_ERR
    // without reaching the driver.
    void Execute(SRB_ExecSCSICmd* srb, DWORD* transferred, std::chrono::milliseconds idleBound);

    // The worker's turn held across several requests, which then follow one
    // another with nothing in between, as Call and Execute carry them out
    // (neither a posted opcode nor a wait of their own). Given back when it
    // ends; empty when the worker could not be started or stayed busy.
    class Turn {
    public:
        Turn(Turn&& other) noexcept = default;
        Turn& operator=(Turn&&) = delete;
        ~Turn();
        explicit operator bool() const { return m_shared != nullptr; }
        void Call(BYTE opcode, const DeviceRequestArgs& args, DeviceRequestResults& results);
        void Execute(SRB_ExecSCSICmd* srb, DWORD* transferred);

    private:
        friend class DeviceWorker;
        explicit Turn(std::shared_ptr<Shared> shared) : m_shared(std::move(shared)) {}
        std::shared_ptr<Shared> m_shared;
    };
    // Waits at most `bound` for the worker to be idle (starting it when none
    // runs) and takes its turn.
    Turn Hold(std::chrono::milliseconds bound);

    // Posts the shutdown (once a caller's turn is given back) and ends the
    // thread; a worker that does not end in time is left to finish alone,
    // releasing its STI objects when its driver returns (or leaving that to
    // the caller whose turn it still is).
    void Shutdown(std::chrono::milliseconds bound);

    bool HasThread() const { return m_thread.joinable(); }
    // The system error of a failed thread start (0: none).
    DWORD StartError() const { return m_startError; }
    // Carries later requests in the WOW64 request layout.
    void UseWow64Layout(bool wow64);

private:
    bool EnsureThread();
    // The worker's turn for the caller: the shared block, with the turn
    // held, or null when the worker could not be started or stayed busy.
    std::shared_ptr<Shared> TakeTurn(std::chrono::milliseconds bound);
    static void GiveBackTurn(Shared& s);
    bool Post(BYTE opcode, const DeviceRequestArgs& args, DeviceRequestResults& results,
              std::chrono::milliseconds bound);

    std::shared_ptr<Shared> m_shared;
    std::thread m_thread;
    DWORD m_startError = 0;
    bool m_wow64 = false;
};
