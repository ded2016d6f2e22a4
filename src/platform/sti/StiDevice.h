#pragma once
// The scanner's still-image driver as the program sees it: the escape
// functions over one ScsiTarget, with the device lock. Both providers hand
// out this class.
#include <atomic>
#include <memory>
#include <mutex>

#include "platform/sti/ScsiTarget.h"
#include "platform/sti/StillImage.h"

namespace sti {

class StiDevice final : public IStiDevice {
public:
    explicit StiDevice(std::unique_ptr<ScsiTarget> target);

    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT LockDevice(DWORD dwTimeOut) override;
    HRESULT UnLockDevice() override;
    HRESULT Escape(DWORD EscapeFunction, LPVOID lpInData, DWORD cbInDataSize, LPVOID pOutData,
                   DWORD dwOutDataSize, LPDWORD pdwActualData) override;
    HRESULT SetCommandTimeout(DWORD dwTimeOut) override;

private:
    ~StiDevice() override;

    struct Completion {
        HRESULT hr = S_OK;
        DWORD statusWord = STI_STATUS_COMPLETED;
        std::size_t transferred = 0;
    };
    Completion Execute(const BYTE* cdb, std::size_t cdbLength, Direction direction, BYTE* data,
                       std::size_t dataLength);
    HRESULT EscapePacked(LPVOID in, DWORD inSize);
    HRESULT EscapeWow64(LPVOID in, DWORD inSize, LPVOID out, DWORD outSize, LPDWORD returned);
    HRESULT EscapeRaw(bool write, LPVOID in, DWORD inSize, LPVOID out, DWORD outSize,
                      LPDWORD returned);
    static HRESULT RawResult(const Completion& done);
    HRESULT EscapeAnswer(const BYTE* answer, std::size_t answerSize, LPVOID in, DWORD inSize,
                         LPVOID out, DWORD outSize, LPDWORD returned);

    std::atomic<ULONG> m_refs{1};
    std::mutex m_mutex;  // one escape or lock call at a time
    std::unique_ptr<ScsiTarget> m_target;
    bool m_locked = false;
    DWORD m_commandTimeoutMs = STI_DEFAULT_COMMAND_TIMEOUT;
    // Sense bytes the target returned with the last CHECK CONDITION; the
    // REQUEST SENSE that follows is answered from here, since the device has
    // already handed them over.
    BYTE m_sense[32] = {};
    std::size_t m_senseLength = 0;
    // The last command failed without sense (transport failure, busy,
    // reservation conflict): the REQUEST SENSE that follows fails too, so
    // that the failure is not mistaken for a CHECK CONDITION without sense.
    bool m_noSenseFailure = false;
};

}  // namespace sti
