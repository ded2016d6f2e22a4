#pragma once
// The STI side of the connection library: the still-image service instance,
// the open device, its request and session modes, the session lock and the
// three request layouts. Its members are called by one thread at a time: the
// device worker, or a caller that executes a request block while the worker
// is idle (DeviceWorker hands the transport over under its mutex), so the
// lock state and the escape of one command never interleave.
#include <span>
#include <vector>

#include "device/connection/ButtonEventThread.h"
#include "device/connection/DeviceFilter.h"
#include "device/connection/DeviceRecord.h"
#include "platform/sti/StillImage.h"

// One request block's execution as the transport carries it out. The data
// buffer is the caller's to choose: the block's own buffer when the caller
// executes on its own thread, a buffer of the worker's when the request
// runs there (DeviceWorker).
struct StiExecution {
    BYTE flags = 0;            // SRB_DIR_IN / SRB_DIR_OUT
    BYTE cdb[10] = {};
    BYTE cdbLength = 0;
    DWORD dataLength = 0;
    BYTE* data = nullptr;      // dataLength bytes: data out before, data in after the escape
    BYTE senseLength = 0;      // REQUEST SENSE allocation, at most sizeof(sense)
    BYTE sense[16] = {};
    bool noSense = false;      // the enumeration's own commands ask no sense
    // results
    BYTE status = 0;           // SS_COMP, SS_ERR, SS_IN_USE
    BYTE targetStatus = 0;     // STATUS_CHKCOND after a completed REQUEST SENSE
    // No device, or the driver answered that it is offline or gone (its
    // lock or the request itself): not a command the scanner failed.
    bool offline = false;
    // Data in: the bytes the device delivered, whatever the outcome (a read
    // that ends with CHECK CONDITION may have delivered some); the rest of
    // `data` reads as zero. 0 for a command that sends or carries no data.
    DWORD transferred = 0;
};

class StiTransport {
public:
    StiTransport() = default;
    ~StiTransport();
    StiTransport(const StiTransport&) = delete;
    StiTransport& operator=(const StiTransport&) = delete;

    int Start();    // 1 started, 0 failed
    void Shutdown();
    bool Started() const { return m_sti != nullptr; }

    // Up to MAX_DEVICES_PER_TRANSPORT records; 1, or 0 without the service.
    int Enumerate(std::span<const StiFilterRow> stiRows,
                  std::span<const CompiledInquiryFilterRow> scsiRows, std::vector<DeviceRecord>& records);
    int Open(const DeviceRecord& record);  // 0, 2, 4 (or the request-mode query's code)
    void Execute(StiExecution& exec);
    // The lock time-out also bounds every command: the open device's driver
    // (and each device the enumeration tries) is told to give up on a
    // device that does not answer within it.
    void SetLockTimeout(DWORD milliseconds);
    DWORD LockTimeout() const { return m_lockTimeoutMs; }
    int Lock();     // 0, 3, 4
    void Unlock();
    int RestartEventThread(const DeviceRecord& record);  // 0 or 4
    void StopEventThread() { m_buttons.Stop(); }
    int QueryOptionUnit(DWORD* value);                    // 0, 3, 4

    BYTE RequestMode() const { return m_requestMode; }
    BYTE SessionMode() const { return m_sessionMode; }
    bool SessionLocked() const { return m_sessionLocked; }
    bool EventThreadRunning() const { return m_buttons.Running(); }

    // The layout of a 32-bit process on 64-bit Windows. Never true on this
    // platform; the layout is kept so the driver's third request form stays
    // exercised end to end.
    void SetWow64(bool wow64) { m_wow64 = wow64; }

private:
    int Query(DWORD escape, BYTE* answer, DWORD answerSize, bool answerAsOutput);
    int QueryRequestMode();
    int QuerySessionMode();
    int QueryConnection(BYTE answer[4]);
    int QueryUsbSpeed(BYTE* speed);
    HRESULT LockForQuery(bool& locked);
    // One escape of a request in the layout in force; the status word out.
    HRESULT Escape(DWORD direction, const BYTE* cdb, BYTE cdbLength, BYTE* data,
                   DWORD dataLength, bool dataOutFlag, bool dataInFlag, DWORD& statusWord,
                   DWORD& returned);
    void Carry(StiExecution& exec, DWORD direction);
    bool RequestSense(StiExecution& exec);
    void ReleaseDevice();
    void BoundCommands(IStiDevice* device) const;

    IStillImage* m_sti = nullptr;
    IStiDevice* m_device = nullptr;
    BYTE m_requestMode = STI_REQUEST_MODE_PACKED;
    BYTE m_sessionMode = STI_SESSION_MODE_PER_COMMAND;
    bool m_sessionLocked = false;
    bool m_wow64 = false;
    DWORD m_lockTimeoutMs = 30000;
    ButtonEventThread m_buttons;
};
