#include "device/connection/DeviceWorker.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <system_error>

#include "device/connection/StiTransport.h"

struct DeviceWorker::Shared {
    std::mutex mutex;
    std::condition_variable wake;     // the worker's wake event
    std::condition_variable changed;  // state changes, for the waiting caller
    int state = WORKER_IDLE;
    bool detached = false;            // the library let go: leave after the current request
    bool callerTurn = false;          // a caller holds the turn (state running)
    bool callerReleases = false;      // the worker left during a caller's turn: the caller ends it
    bool wow64 = false;
    unsigned long long posted = 0;
    unsigned long long finished = 0;

    // A posted request. Kept here, not on the caller's stack, so that a
    // request the caller gave up on leaves nothing the worker could still
    // write to.
    BYTE opcode = 0;
    DeviceRequestArgs args;
    std::vector<StiFilterRow> stiRows;  // what args' lists point at
    std::vector<CompiledInquiryFilterRow> scsiRows;
    DeviceRequestResults results;

    // Touched only by whoever holds the worker's turn: the worker thread
    // while a posted request runs, or a caller (state running); the turn
    // changes hands under the mutex.
    StiTransport transport;
};

namespace {

void Carry(StiTransport& t, BYTE opcode, const DeviceRequestArgs& args, DeviceRequestResults& r) {
    switch (opcode) {
        case DEV_OP_START: r.code = t.Start(); break;
        case DEV_OP_SHUTDOWN: t.Shutdown(); break;
        case DEV_OP_ENUMERATE: r.code = t.Enumerate(args.stiRows, args.scsiRows, r.records); break;
        case DEV_OP_OPEN: r.code = t.Open(args.record); break;
        case DEV_OP_EXECUTE:
            // Request blocks go through DeviceWorker::Execute, with their
            // own completion.
            r.code = 4;
            break;
        case DEV_OP_SET_LOCK_TIMEOUT: t.SetLockTimeout(args.lockTimeoutMs); break;
        case DEV_OP_LOCK: r.code = t.Lock(); break;
        case DEV_OP_UNLOCK: t.Unlock(); break;
        case DEV_OP_STOP_EVENT_THREAD: t.StopEventThread(); break;
        case DEV_OP_START_EVENT_THREAD: r.code = t.RestartEventThread(args.record); break;
        case DEV_OP_OPTION_UNIT: r.value = 0; r.code = t.QueryOptionUnit(&r.value); break;
        case DEV_OP_LAST_BUTTON: r.code = 0; break;  // the service delivers no notifications
        default:
            // Launch applications and notification subscriptions: the STI
            // service on this platform offers neither.
            r.code = 4;
            break;
    }
}

// Opcodes the worker thread itself carries out: its start and its end.
bool IsPosted(BYTE opcode) { return opcode == DEV_OP_START || opcode == DEV_OP_SHUTDOWN; }

void WorkerLoop(std::shared_ptr<DeviceWorker::Shared> shared) {
    DeviceWorker::Shared& s = *shared;
    std::unique_lock<std::mutex> lock(s.mutex);
    for (;;) {
        s.wake.wait(lock, [&s] {
            return s.state == WORKER_POSTED || s.state == WORKER_QUIT || s.detached;
        });
        if (s.state != WORKER_POSTED) break;
        s.state = WORKER_RUNNING;
        const BYTE opcode = s.opcode;
        s.transport.SetWow64(s.wow64);
        lock.unlock();
        Carry(s.transport, opcode, s.args, s.results);
        lock.lock();
        ++s.finished;
        if (opcode == DEV_OP_SHUTDOWN) break;
        s.state = WORKER_IDLE;
        s.changed.notify_all();
        if (s.detached) break;
    }
    if (s.detached && s.callerTurn) {
        // A caller is carrying out a request right now: it releases the STI
        // objects when it gives the turn back.
        s.callerReleases = true;
        return;
    }
    if (s.detached) {
        // Left alone by the library: nobody else will release the STI
        // objects. Nobody may take the turn meanwhile.
        s.state = WORKER_RUNNING;
        lock.unlock();
        s.transport.Shutdown();
        lock.lock();
    }
    s.state = WORKER_ENDED;
    s.changed.notify_all();
}

}  // namespace

DeviceWorker::~DeviceWorker() { Shutdown(std::chrono::milliseconds(2000)); }

void DeviceWorker::UseWow64Layout(bool wow64) {
    m_wow64 = wow64;
    if (m_shared) {
        std::lock_guard<std::mutex> lock(m_shared->mutex);
        m_shared->wow64 = wow64;
    }
}

bool DeviceWorker::EnsureThread() {
    if (m_thread.joinable()) {
        bool ended;
        {
            std::lock_guard<std::mutex> lock(m_shared->mutex);
            ended = m_shared->state == WORKER_ENDED;
        }
        if (!ended) return true;
        m_thread.join();
    }
    DWORD lockTimeout = 30000;
    if (m_shared) lockTimeout = m_shared->transport.LockTimeout();
    m_shared = std::make_shared<Shared>();
    m_shared->wow64 = m_wow64;
    m_shared->transport.SetLockTimeout(lockTimeout);
    try {
        m_thread = std::thread(WorkerLoop, m_shared);
    } catch (const std::system_error& e) {
        m_startError = static_cast<DWORD>(e.code().value());
        m_shared.reset();
        return false;
    }
    return true;
}

std::shared_ptr<DeviceWorker::Shared> DeviceWorker::TakeTurn(std::chrono::milliseconds bound) {
    // Held for the whole turn: a shutdown that gives up on the worker
    // meanwhile lets go of its own reference.
    std::shared_ptr<Shared> shared = m_thread.joinable() ? m_shared : nullptr;
    std::unique_lock<std::mutex> lock;
    if (shared) {
        lock = std::unique_lock<std::mutex>(shared->mutex);
        if (shared->state == WORKER_ENDED) {
            lock.unlock();
            shared.reset();
        }
    }
    if (!shared) {
        // No worker, or it has ended: a request starts a new one.
        if (!EnsureThread()) return nullptr;
        shared = m_shared;
        lock = std::unique_lock<std::mutex>(shared->mutex);
    }
    Shared& s = *shared;
    // Looked at before waiting: an idle worker, the usual case, costs no
    // look at the clock.
    const auto ready = [&s] { return s.state == WORKER_IDLE || s.detached; };
    if (!ready() && !s.changed.wait_for(lock, bound, ready)) return nullptr;
    if (s.detached) return nullptr;
    // The worker sleeps until the next post, and every post waits until the
    // turn is given back.
    s.state = WORKER_RUNNING;
    s.callerTurn = true;
    s.transport.SetWow64(s.wow64);
    return shared;
}

void DeviceWorker::GiveBackTurn(Shared& s) {
    std::unique_lock<std::mutex> lock(s.mutex);
    s.callerTurn = false;
    if (s.callerReleases) {
        // The worker has left meanwhile: release what it would have.
        lock.unlock();
        s.transport.Shutdown();
        lock.lock();
        s.state = WORKER_ENDED;
    } else {
        s.state = WORKER_IDLE;
    }
    lock.unlock();
    s.changed.notify_all();
}

bool DeviceWorker::Post(BYTE opcode, const DeviceRequestArgs& args, DeviceRequestResults& results,
                        std::chrono::milliseconds bound) {
    if (!EnsureThread()) return false;
    Shared& s = *m_shared;
    std::unique_lock<std::mutex> lock(s.mutex);
    const auto idle = [&s] { return s.state == WORKER_IDLE; };
    if (!idle() && !s.changed.wait_for(lock, bound, idle)) return false;
    s.opcode = opcode;
    s.args = args;
    s.stiRows.assign(args.stiRows.begin(), args.stiRows.end());
    s.scsiRows.assign(args.scsiRows.begin(), args.scsiRows.end());
    s.args.stiRows = s.stiRows;
    s.args.scsiRows = s.scsiRows;
    s.results = DeviceRequestResults{};
    const unsigned long long mine = ++s.posted;
    s.state = WORKER_POSTED;
    s.wake.notify_one();
    if (!s.changed.wait_for(lock, bound, [&s, mine] { return s.finished >= mine; })) return false;
    results = std::move(s.results);
    return true;
}

bool DeviceWorker::Call(BYTE opcode, const DeviceRequestArgs& args, DeviceRequestResults& results,
                        std::chrono::milliseconds bound) {
    if (IsPosted(opcode)) return Post(opcode, args, results, bound);
    Turn turn = Hold(bound);
    if (!turn) return false;
    turn.Call(opcode, args, results);
    return true;
}

DeviceWorker::Turn DeviceWorker::Hold(std::chrono::milliseconds bound) { return Turn(TakeTurn(bound)); }

DeviceWorker::Turn::~Turn() {
    if (m_shared) GiveBackTurn(*m_shared);
}

void DeviceWorker::Turn::Call(BYTE opcode, const DeviceRequestArgs& args, DeviceRequestResults& results) {
    results = DeviceRequestResults{};
    // The worker's own start and end are never carried in a caller's turn.
    if (IsPosted(opcode)) {
        results.code = 4;
        return;
    }
    Carry(m_shared->transport, opcode, args, results);
}

namespace {

// Completes a request block: status, host adapter and target status, sense
// area, the bytes received and its event with SRB_EVENT_NOTIFY.
void Complete(SRB_ExecSCSICmd& srb, DWORD* transferred, BYTE status, BYTE targetStatus, const BYTE* sense,
              DWORD received, bool offline = false) {
    const size_t senseBytes = std::min<size_t>(srb.SRB_SenseLen, sizeof(srb.SenseArea));
    if (sense != nullptr)
        std::memcpy(srb.SenseArea, sense, std::min<size_t>(senseBytes, sizeof(StiExecution::sense)));
    else
        std::memset(srb.SenseArea, 0, senseBytes);
    if (transferred != nullptr) *transferred = received;
    srb.SRB_HaStat = offline ? HASTAT_SEL_TO : HASTAT_OK;
    srb.SRB_TargStat = targetStatus;
    srb.SRB_Status = status;
    if ((srb.SRB_Flags & SRB_EVENT_NOTIFY) && srb.SRB_PostProc != nullptr) srb.SRB_PostProc->Set();
}

void Complete(SRB_ExecSCSICmd& srb, DWORD* transferred, const StiExecution& e) {
    Complete(srb, transferred, e.status, e.targetStatus, e.sense, e.transferred, e.offline);
}

// A request the layouts cannot carry never reaches the driver.
bool Carriable(const SRB_ExecSCSICmd& srb) {
    return srb.SRB_CDBLen != 0 && srb.SRB_CDBLen <= 10 && (srb.SRB_BufLen == 0 || srb.SRB_BufPointer != nullptr);
}

void CarryBlock(StiTransport& transport, const SRB_ExecSCSICmd& srb, StiExecution& e) {
    e.flags = srb.SRB_Flags & (SRB_DIR_IN | SRB_DIR_OUT);
    std::memcpy(e.cdb, srb.CDBByte, srb.SRB_CDBLen);
    e.cdbLength = srb.SRB_CDBLen;
    e.dataLength = srb.SRB_BufLen;
    e.data = srb.SRB_BufPointer;
    e.senseLength = static_cast<BYTE>(std::min<size_t>(srb.SRB_SenseLen, sizeof(e.sense)));
    transport.Execute(e);
}

}  // namespace

void DeviceWorker::Execute(SRB_ExecSCSICmd* srb, DWORD* transferred,
                           std::chrono::milliseconds idleBound) {
    if (!Carriable(*srb)) return Complete(*srb, transferred, SS_ERR, 0, nullptr, 0);
    StiExecution e;
    {
        const Turn turn = Hold(idleBound);
        if (!turn) return Complete(*srb, transferred, SS_ERR, 0, nullptr, 0);
        CarryBlock(turn.m_shared->transport, *srb, e);
    }
    // Completed once the turn is given back: whoever the completion wakes
    // finds the worker idle.
    Complete(*srb, transferred, e);
}

void DeviceWorker::Turn::Execute(SRB_ExecSCSICmd* srb, DWORD* transferred) {
    if (!Carriable(*srb)) return Complete(*srb, transferred, SS_ERR, 0, nullptr, 0);
    StiExecution e;
    CarryBlock(m_shared->transport, *srb, e);
    Complete(*srb, transferred, e);
}

void DeviceWorker::Shutdown(std::chrono::milliseconds bound) {
    if (!m_thread.joinable()) return;
    DeviceRequestResults ignored;
    if (Post(DEV_OP_SHUTDOWN, DeviceRequestArgs{}, ignored, bound)) {
        std::unique_lock<std::mutex> lock(m_shared->mutex);
        m_shared->changed.wait_for(lock, bound, [this] { return m_shared->state == WORKER_ENDED; });
        const bool ended = m_shared->state == WORKER_ENDED;
        lock.unlock();
        if (ended) {
            m_thread.join();
            m_shared.reset();
            return;
        }
    }
    {
        std::lock_guard<std::mutex> lock(m_shared->mutex);
        m_shared->detached = true;
    }
    m_shared->wake.notify_all();
    m_thread.detach();
    m_shared.reset();
}
