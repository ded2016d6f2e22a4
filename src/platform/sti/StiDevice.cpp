/*
 * Carries the calls on one opened device to its ScsiTarget and turns each outcome into an HRESULT
 * and, where the layout has one, a status word. Escape picks the request layout: the packed, WOW64
 * and raw forms check their own buffers and then meet in Execute, while the query escapes are
 * answered from the target's Answers without sending a command. Execute keeps the sense bytes of a
 * failed command for the REQUEST SENSE that follows. One mutex covers locking, the time-out, the
 * sense state and whole escapes, so these calls run one at a time.
 */
#include "platform/sti/StiDevice.h"

#include <algorithm>
#include <cstring>

namespace sti {

namespace {

constexpr BYTE kOpRequestSense = 0x03;

// On an unknown word `direction` stays unset, so callers may read it only after a true result.
bool DirectionFromWord(DWORD word, Direction& direction) {
    switch (word) {
        case STI_DIRECTION_NONE: direction = Direction::None; return true;
        case STI_DIRECTION_IN: direction = Direction::In; return true;
        case STI_DIRECTION_OUT: direction = Direction::Out; return true;
        default: return false;
    }
}

}  // namespace

StiDevice::StiDevice(std::unique_ptr<ScsiTarget> target) : m_target(std::move(target)) {}

StiDevice::~StiDevice() {
    // An object released while it holds the device lock gives it back here, or other users of the
    // device would stay locked out.
    if (m_locked) m_target->Unlock();
}

ULONG StiDevice::AddRef() { return ++m_refs; }

ULONG StiDevice::Release() {
    // The count is kept in a local because the object may be gone after the delete; no member may
    // be touched from there on.
    const ULONG left = --m_refs;
    if (left == 0) delete this;
    return left;
}

HRESULT StiDevice::LockDevice(DWORD dwTimeOut) {
    std::lock_guard lock(m_mutex);
    // Locks are not counted: a second call succeeds at once, and a single UnLockDevice frees the
    // device.
    if (m_locked) return S_OK;
    // The wait runs with m_mutex held, so other calls on this object wait as well, for up to
    // dwTimeOut.
    const HRESULT hr = m_target->Lock(dwTimeOut);
    if (SUCCEEDED(hr)) m_locked = true;
    return hr;
}

HRESULT StiDevice::UnLockDevice() {
    std::lock_guard lock(m_mutex);
    // S_FALSE is a success code: unlocking a device that is not locked does not count as a
    // failure.
    if (!m_locked) return S_FALSE;
    m_target->Unlock();
    m_locked = false;
    return S_OK;
}

HRESULT StiDevice::SetCommandTimeout(DWORD dwTimeOut) {
    std::lock_guard lock(m_mutex);
    // The default value goes through unchanged, since the target replaces it with its own bound.
    // Any other value is at least 1, so 0 becomes 1 millisecond.
    m_commandTimeoutMs = dwTimeOut == STI_DEFAULT_COMMAND_TIMEOUT ? dwTimeOut : std::max<DWORD>(dwTimeOut, 1);
    return S_OK;
}

HRESULT StiDevice::Escape(DWORD EscapeFunction, LPVOID lpInData, DWORD cbInDataSize,
                          LPVOID pOutData, DWORD dwOutDataSize, LPDWORD pdwActualData) {
    std::lock_guard lock(m_mutex);
    // Cleared before anything is checked, so a path that fails early reports 0 bytes.
    if (pdwActualData) *pdwActualData = 0;
    switch (EscapeFunction) {
        case STI_ESCAPE_EXECUTE:
            // The WOW64 layout is the one with an output buffer.
            if (pOutData != nullptr && dwOutDataSize != 0)
                return EscapeWow64(lpInData, cbInDataSize, pOutData, dwOutDataSize, pdwActualData);
            // This layout reports its byte count through the request's own `transferred` pointer,
            // so *pdwActualData stays 0.
            return EscapePacked(lpInData, cbInDataSize);
        case STI_ESCAPE_RAW_WRITE:
        case STI_ESCAPE_RAW_READ:
            return EscapeRaw(EscapeFunction == STI_ESCAPE_RAW_WRITE, lpInData, cbInDataSize,
                             pOutData, dwOutDataSize, pdwActualData);
        case STI_ESCAPE_CONNECTION:
            // The DriverAnswers temporary lives until the end of this statement, so the pointer to
            // its array is valid throughout the call.
            return EscapeAnswer(m_target->Answers().connection, 4, lpInData, cbInDataSize, pOutData,
                                dwOutDataSize, pdwActualData);
        case STI_ESCAPE_SESSION_MODE:
        case STI_ESCAPE_OPTION_UNIT: {
            const DriverAnswers answers = m_target->Answers();
            const DWORD value = EscapeFunction == STI_ESCAPE_SESSION_MODE
                                    ? DWORD{answers.sessionMode}
                                    : answers.optionUnitKind;
            BYTE answer[4];
            sti_le::Put32(answer, value);
            return EscapeAnswer(answer, 4, lpInData, cbInDataSize, pOutData, dwOutDataSize,
                                pdwActualData);
        }
        case STI_ESCAPE_USB_SPEED:
        case STI_ESCAPE_REQUEST_MODE: {
            // These one-byte answers go only to the output buffer; unlike EscapeAnswer there is no
            // fallback to the input buffer.
            if (pOutData == nullptr || dwOutDataSize == 0) return E_INVALIDARG;
            const DriverAnswers answers = m_target->Answers();
            *static_cast<BYTE*>(pOutData) = EscapeFunction == STI_ESCAPE_USB_SPEED
                                                ? answers.usbSpeed
                                                : answers.requestMode;
            if (pdwActualData) *pdwActualData = 1;
            return S_OK;
        }
        default:
            return E_NOTIMPL;
    }
}

// Answers of the query escapes: into the output buffer when one is given
// (WOW64 callers), else into the input buffer whose address native callers
// pass with size 0 (taken as room for the whole answer).
HRESULT StiDevice::EscapeAnswer(const BYTE* answer, std::size_t answerSize, LPVOID in,
                                DWORD inSize, LPVOID out, DWORD outSize, LPDWORD returned) {
    if (out != nullptr && outSize != 0) {
        // A short buffer gets the front of the answer and still S_OK: with room for 2 of 4 bytes,
        // 2 are copied and reported.
        const std::size_t n = std::min<std::size_t>(answerSize, outSize);
        std::memcpy(out, answer, n);
        if (returned) *returned = static_cast<DWORD>(n);
        return S_OK;
    }
    if (in == nullptr) return E_POINTER;
    const std::size_t n = inSize == 0 ? answerSize : std::min<std::size_t>(answerSize, inSize);
    std::memcpy(in, answer, n);
    if (returned) *returned = static_cast<DWORD>(n);
    return S_OK;
}

HRESULT StiDevice::EscapePacked(LPVOID in, DWORD inSize) {
    if (in == nullptr) return E_POINTER;
    if (inSize != 0 && inSize != sizeof(StiPackedRequest)) return E_INVALIDARG;
    auto& request = *static_cast<StiPackedRequest*>(in);
    // Checked before the other fields because every later failure is also written through this
    // pointer.
    if (request.status == nullptr) return E_POINTER;
    if (request.transferred != nullptr) *request.transferred = 0;
    Direction direction;
    // The CDB must have 1 to STI_MAX_CDB_LENGTH bytes. A null data pointer is accepted only with a
    // length of 0.
    if (!DirectionFromWord(request.direction, direction) || request.cdbLength == 0 ||
        request.cdbLength > STI_MAX_CDB_LENGTH ||
        (request.dataLength != 0 && request.data == nullptr)) {
        *request.status = STI_STATUS_ERROR;
        return E_INVALIDARG;
    }
    const Completion done = Execute(request.cdb, request.cdbLength, direction,
                                    static_cast<BYTE*>(request.data), request.dataLength);
    *request.status = done.statusWord;
    // Also after a CHECK CONDITION: a read that meets the end of the page
    // delivers its bytes and then reports it.
    if (request.transferred != nullptr)
        *request.transferred = static_cast<DWORD>(
            direction == Direction::None ? 0 : std::min<std::size_t>(done.transferred, request.dataLength));
    return done.hr;
}

HRESULT StiDevice::EscapeWow64(LPVOID in, DWORD inSize, LPVOID out, DWORD outSize,
                               LPDWORD returned) {
    using namespace sti_wow64;
    if (in == nullptr) return E_POINTER;
    auto* output = static_cast<BYTE*>(out);
    // Checked before the input size, so that the failures below have room for their status word.
    if (outSize < kOutData) return E_INVALIDARG;  // no room for the status word and header
    if (inSize < kInData) {
        sti_le::Put32(output + kOutStatus, STI_STATUS_ERROR);
        return E_INVALIDARG;
    }
    const auto* input = static_cast<const BYTE*>(in);
    Direction direction;
    const DWORD cdbLength = sti_le::Get16(input + kInCdbLength);
    const DWORD dataLength = sti_le::Get32(input + kInDataLength);
    bool valid = DirectionFromWord(sti_le::Get32(input + kInDirection), direction) &&
                 cdbLength != 0 && cdbLength <= STI_MAX_CDB_LENGTH;
    // The data must lie inside the buffers the caller sized.
    if (valid && direction == Direction::Out) valid = dataLength <= inSize - kInData;
    // The subtraction cannot wrap, as outSize was checked against kOutData above. With outSize at
    // kOutData + 96, a dataLength of 96 passes and 97 fails.
    if (valid && direction == Direction::In) valid = dataLength <= outSize - kOutData;
    if (!valid) {
        sti_le::Put32(output + kOutStatus, STI_STATUS_ERROR);
        return E_INVALIDARG;
    }
    BYTE cdb[STI_MAX_CDB_LENGTH];
    std::memcpy(cdb, input + kInCdb, STI_MAX_CDB_LENGTH);
    Completion done;
    if (direction == Direction::Out) {
        // The request names the data inside the input buffer; the target
        // only reads it, from a copy so that the caller's buffer stays const.
        std::vector<BYTE> data(input + kInData, input + kInData + dataLength);
        done = Execute(cdb, cdbLength, direction, data.data(), data.size());
    } else {
        // A command without data ignores the request's dataLength, which the checks above do not
        // bound in that case.
        const std::size_t length = direction == Direction::In ? dataLength : 0;
        done = Execute(cdb, cdbLength, direction, output + kOutData, length);
    }
    sti_le::Put32(output + kOutStatus, done.statusWord);
    // The count includes the header before the data: a read of 36 bytes reports kOutData + 36,
    // while a write or a command without data reports kOutData alone.
    if (returned)
        *returned = static_cast<DWORD>(
            kOutData + (direction == Direction::In ? done.transferred : 0));
    return done.hr;
}

HRESULT StiDevice::EscapeRaw(bool write, LPVOID in, DWORD inSize, LPVOID out, DWORD outSize,
                             LPDWORD returned) {
    if (in == nullptr) return E_POINTER;
    // The input buffer is the bare CDB and its size the CDB's length. `out` is the data buffer
    // both ways: a raw write sends from it.
    if (inSize == 0 || inSize > STI_MAX_CDB_LENGTH) return E_INVALIDARG;
    if (outSize != 0 && out == nullptr) return E_POINTER;
    const Direction direction = write ? Direction::Out : (outSize != 0 ? Direction::In : Direction::None);
    if (write && outSize == 0) {
        // A raw write without data is a command without data.
        return RawResult(Execute(static_cast<const BYTE*>(in), inSize, Direction::None, nullptr, 0));
    }
    const Completion done =
        Execute(static_cast<const BYTE*>(in), inSize, direction, static_cast<BYTE*>(out), outSize);
    // Counts data bytes only, without a header, and for a write the bytes sent.
    if (returned) *returned = static_cast<DWORD>(done.transferred);
    return RawResult(done);
}

// The raw escapes have no status word to tell "in use by another program"
// from a failed command: busy is a result of its own.
HRESULT StiDevice::RawResult(const Completion& done) {
    // A device that is gone keeps its STIERR_DEVICE_OFFLINE, because Execute pairs that with the
    // error status word, not the busy one.
    return FAILED(done.hr) && done.statusWord == STI_STATUS_BUSY ? STIERR_DEVICE_LOCKED : done.hr;
}

// Runs with m_mutex held by Escape, since it reads and replaces the saved sense state. The CDB
// must have at least one byte, which each caller checks, because cdb[0] is read.
StiDevice::Completion StiDevice::Execute(const BYTE* cdb, std::size_t cdbLength,
                                         Direction direction, BYTE* data,
                                         std::size_t dataLength) {
    Completion done;
    // Returns before the sense state is touched, so sense bytes saved earlier can still be fetched
    // once the other holder lets go.
    if (m_target->LockedByOther()) {
        done.hr = E_FAIL;
        done.statusWord = STI_STATUS_BUSY;
        return done;
    }
    std::span<BYTE> buffer(data, direction == Direction::None ? 0 : dataLength);

    if (cdb[0] == kOpRequestSense) {
        // The answer is cut to the smallest of the CDB's allocation length, the saved bytes and
        // the buffer: 18 asked for, 32 saved and room for 14 give 14. A CDB under 5 bytes asks for
        // 0.
        if (m_senseLength != 0) {
            // Hand over the sense bytes fetched with the failed command.
            const std::size_t n =
                std::min({std::size_t{cdbLength >= 5 ? cdb[4] : BYTE{0}}, m_senseLength,
                          direction == Direction::In ? buffer.size() : std::size_t{0}});
            if (n != 0) std::memcpy(buffer.data(), m_sense, n);
            // Saved sense is handed over once, even if the answer was cut short; the next REQUEST
            // SENSE goes to the device.
            m_senseLength = 0;
            m_noSenseFailure = false;
            done.transferred = n;
            return done;
        }
        // The last command failed without a CHECK CONDITION, so there is no sense to hand over.
        // One REQUEST SENSE fails here instead of fetching sense that does not belong to that
        // failure.
        if (m_noSenseFailure) {
            m_noSenseFailure = false;
            done.hr = E_FAIL;
            done.statusWord = STI_STATUS_ERROR;
            return done;
        }
    }
    // From here a command goes to the device, so what was kept from the one before no longer
    // applies.
    m_senseLength = 0;
    m_noSenseFailure = false;

    const TargetResult result = m_target->Execute(std::span<const BYTE>(cdb, cdbLength),
                                                  direction, buffer, m_commandTimeoutMs);
    // Keeps the count within the buffer given, because callers pass it on as the number of valid
    // bytes.
    done.transferred = std::min(result.transferred, buffer.size());
    if (!result.answered) {
        // A device gone is said as its lock says it.
        done.hr = result.gone ? STIERR_DEVICE_OFFLINE : E_FAIL;
        done.statusWord = STI_STATUS_ERROR;
        m_noSenseFailure = true;
        return done;
    }
    switch (result.status) {
        case kStatusGood:
            return done;
        case kStatusCheckCondition:
            done.hr = E_FAIL;
            done.statusWord = STI_STATUS_ERROR;
            // When the target fetched no sense this is 0 and m_noSenseFailure stays false, so the
            // next REQUEST SENSE is sent to the device itself.
            m_senseLength = std::min(result.senseLength, sizeof(m_sense));
            std::memcpy(m_sense, result.sense, m_senseLength);
            return done;
        case kStatusBusy:
        case kStatusReservationConflict:
            done.hr = E_FAIL;
            // Both statuses mean that another user has the device. RawResult relies on this word
            // to return STIERR_DEVICE_LOCKED.
            done.statusWord = STI_STATUS_BUSY;
            m_noSenseFailure = true;
            return done;
        default:
            done.hr = E_FAIL;
            done.statusWord = STI_STATUS_ERROR;
            m_noSenseFailure = true;
            return done;
    }
}

}  // namespace sti
