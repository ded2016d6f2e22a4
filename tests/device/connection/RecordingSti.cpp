/*
 * Wraps the still-image service and its devices so that escape calls are decoded, logged and
 * passed on, with failures or altered answers where a test asks for them.
 * RecordingStiCreateInstance hands out a RecordingService, whose CreateDevice hands out
 * RecordingDevice objects. They share one WireLog, which holds both the recorded calls and the
 * switches set by tests. One mutex guards it, because tests and the library's worker may use it at
 * the same time.
 */
#include "RecordingSti.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <vector>

namespace {

// Takes over the caller's reference to the inner device without an AddRef and gives it back in the
// destructor. The destructor is private, so the object ends through Release.
class RecordingDevice final : public IStiDevice {
public:
    explicit RecordingDevice(IStiDevice* inner) : m_inner(inner) {}
    ULONG AddRef() override { return ++m_refs; }
    ULONG Release() override {
        // Kept in a local because m_refs must not be read once the object has deleted itself.
        const ULONG left = --m_refs;
        if (left == 0) delete this;
        return left;
    }
    HRESULT LockDevice(DWORD timeout) override {
        const HRESULT hr = m_inner->LockDevice(timeout);
        if (FAILED(hr)) WireLog::Get().NoteFailure();
        return hr;
    }
    HRESULT UnLockDevice() override { return m_inner->UnLockDevice(); }
    HRESULT SetCommandTimeout(DWORD timeout) override { return m_inner->SetCommandTimeout(timeout); }

    // Decodes the request, logs it, forwards it and then lets the tamper hook change the answer.
    // Escapes that are not requests are logged by number alone.
    HRESULT Escape(DWORD escape, LPVOID in, DWORD inSize, LPVOID out, DWORD outSize,
                   LPDWORD actual) override {
        WireCommand command;
        command.escape = escape;
        BYTE* dataIn = nullptr;
        DWORD* statusWord = nullptr;
        DWORD* count = actual;
        DWORD wowStatus = 0;
        const bool request = escape == STI_ESCAPE_EXECUTE || escape == STI_ESCAPE_RAW_READ ||
                             escape == STI_ESCAPE_RAW_WRITE;
        // The execute escape has two forms, told apart by the output buffer. Without one, the
        // packed request itself carries the pointers for data, status and count.
        if (escape == STI_ESCAPE_EXECUTE && out == nullptr) {
            const auto& r = *static_cast<const StiPackedRequest*>(in);
            command.direction = r.direction;
            // Copied, since the log outlives the caller's buffers.
            command.cdb.assign(r.cdb, r.cdb + r.cdbLength);
            command.dataLength = r.dataLength;
            if (r.direction == STI_DIRECTION_OUT)
                command.dataOut.assign(static_cast<const BYTE*>(r.data),
                                       static_cast<const BYTE*>(r.data) + r.dataLength);
            if (r.direction == STI_DIRECTION_IN) dataIn = static_cast<BYTE*>(r.data);
            statusWord = r.status;
            count = r.transferred;
        } else if (escape == STI_ESCAPE_EXECUTE) {
            // The WOW64 form holds no pointers: command and outgoing data sit at fixed offsets in
            // the input buffer, and the answer comes back in the output buffer.
            const auto* p = static_cast<const BYTE*>(in);
            command.direction = sti_le::Get32(p + sti_wow64::kInDirection);
            command.cdb.assign(p + sti_wow64::kInCdb,
                               p + sti_wow64::kInCdb + sti_le::Get16(p + sti_wow64::kInCdbLength));
            command.dataLength = sti_le::Get32(p + sti_wow64::kInDataLength);
            if (command.direction == STI_DIRECTION_OUT)
                command.dataOut.assign(p + sti_wow64::kInData, p + sti_wow64::kInData + command.dataLength);
            if (command.direction == STI_DIRECTION_IN)
                dataIn = static_cast<BYTE*>(out) + sti_wow64::kOutData;
        } else if (request) {
            // In the raw forms the input buffer is the CDB itself, and the output buffer holds the
            // data for both reading and writing. No direction is given, so it follows from the
            // escape and a non-zero size.
            command.cdb.assign(static_cast<const BYTE*>(in), static_cast<const BYTE*>(in) + inSize);
            command.dataLength = outSize;
            if (escape == STI_ESCAPE_RAW_WRITE) {
                command.direction = outSize != 0 ? STI_DIRECTION_OUT : STI_DIRECTION_NONE;
                command.dataOut.assign(static_cast<const BYTE*>(out), static_cast<const BYTE*>(out) + outSize);
            } else {
                command.direction = outSize != 0 ? STI_DIRECTION_IN : STI_DIRECTION_NONE;
                dataIn = static_cast<BYTE*>(out);
            }
        }
        // Logged before the failure switch is looked at, so a request made to fail still appears
        // in the log. It does not count in Failures, because the return below skips NoteFailure.
        WireLog::Get().Record(escape, request ? &command : nullptr);
        if (escape == WireLog::Get().FailingEscape()) return E_FAIL;
        HRESULT hr = m_inner->Escape(escape, in, inSize, out, outSize, actual);
        if (FAILED(hr)) WireLog::Get().NoteFailure();
        if (request) {
            if (escape == STI_ESCAPE_EXECUTE && out != nullptr) {
                // Read after the driver has answered, into a local that the hook can edit as a
                // plain DWORD; it is written back after the hook.
                wowStatus = sti_le::Get32(static_cast<BYTE*>(out) + sti_wow64::kOutStatus);
                statusWord = &wowStatus;
            }
            WireReply reply{command, dataIn, count, statusWord, &hr};
            if (!WireLog::Get().HasTamper()) return hr;
            const bool wow64 = escape == STI_ESCAPE_EXECUTE && out != nullptr;
            // The WOW64 count includes the head before the data: 36 data bytes after a 68-byte
            // head make 104, while the other forms count 36.
            const DWORD full = (wow64 ? sti_wow64::kOutData : 0) + command.dataLength;
            // A copy from before the hook, to find out afterwards whether it changed the data.
            const std::vector<BYTE> before =
                dataIn != nullptr ? std::vector<BYTE>(dataIn, dataIn + command.dataLength) : std::vector<BYTE>{};
            const DWORD countBefore = count != nullptr ? *count : 0;
            WireLog::Get().Tamper(reply);
            const bool rewritten =
                dataIn != nullptr && !std::equal(before.begin(), before.end(), dataIn);
            // A hook that fills the buffer of a request that moved 0 of 36 bytes thus reports 36.
            // If the hook changed the count itself, its value stands.
            if (rewritten && count != nullptr && *count == countBefore) *count = full;
            if (statusWord == &wowStatus)
                sti_le::Put32(static_cast<BYTE*>(out) + sti_wow64::kOutStatus, wowStatus);
        }
        // The hook may have replaced this result through reply.result.
        return hr;
    }

private:
    ~RecordingDevice() override { m_inner->Release(); }
    IStiDevice* m_inner;
    std::atomic<ULONG> m_refs{1};
};

class RecordingService final : public IStillImage {
public:
    explicit RecordingService(IStillImage* inner) : m_inner(inner) {}
    ULONG AddRef() override { return ++m_refs; }
    ULONG Release() override {
        const ULONG left = --m_refs;
        if (left == 0) delete this;
        return left;
    }
    HRESULT GetDeviceList(DWORD type, DWORD flags, DWORD* count, LPVOID* buffer) override {
        const HRESULT hr = m_inner->GetDeviceList(type, flags, count, buffer);
        // The entries are edited in place, so the caller gets the same buffer the inner service
        // returned.
        if (SUCCEEDED(hr) && *buffer != nullptr && WireLog::Get().UnterminatedList()) {
            auto* entries = static_cast<STI_DEVICE_INFORMATION*>(*buffer);
            for (DWORD i = 0; i < *count; ++i) {
                // Fill the descriptions up to the field's end: no terminator.
                auto fill = [](WCHAR* field) {
                    // Stops at the terminator or the field's end, so the text is kept: "TQ" stays
                    // and the rest turns into X.
                    size_t n = 0;
                    while (n < STI_MAX_DESCRIPTION_LENGTH && field[n] != 0) ++n;
                    for (; n < STI_MAX_DESCRIPTION_LENGTH; ++n) field[n] = u'X';
                };
                fill(entries[i].szVendorDescription);
                fill(entries[i].szDeviceDescription);
            }
        }
        return hr;
    }
    // On failure the caller's pointer is left untouched and the failure is counted; on success the
    // wrapper owns the inner device.
    HRESULT CreateDevice(const WCHAR* name, DWORD mode, IStiDevice** device, void* outer) override {
        IStiDevice* inner = nullptr;
        const HRESULT hr = m_inner->CreateDevice(name, mode, &inner, outer);
        if (FAILED(hr)) {
            WireLog::Get().NoteFailure();
            return hr;
        }
        *device = new RecordingDevice(inner);
        return hr;
    }

private:
    ~RecordingService() override { m_inner->Release(); }
    IStillImage* m_inner;
    std::atomic<ULONG> m_refs{1};
};

}  // namespace

WireLog& WireLog::Get() {
    static WireLog log;
    return log;
}

void WireLog::Clear() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_commands.clear();
        m_escapes.clear();
        m_tamper = nullptr;
        m_unterminated = false;
        m_failingEscape = 0;
        m_failures = 0;
        m_startHangs = false;
    }
    // Wakes a start that is hanging; notified after unlocking, so the woken thread does not run
    // straight into a held mutex.
    m_hangReleased.notify_all();
}

void WireLog::SetStartHangs(bool on) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_startHangs = on;
    }
    m_hangReleased.notify_all();
}

void WireLog::WaitWhileStartHangs() {
    std::unique_lock<std::mutex> lock(m_mutex);
    // The wait gives up the mutex, so logging goes on meanwhile. Its result is ignored: after a
    // minute the start simply proceeds, and a forgotten switch cannot block a run for good.
    m_hangReleased.wait_for(lock, std::chrono::minutes(1), [this] { return !m_startHangs; });
}

// Returns a copy, so a test can walk it while further requests are recorded.
std::vector<WireCommand> WireLog::Commands() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_commands;
}

std::vector<DWORD> WireLog::Escapes() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_escapes;
}

void WireLog::SetTamper(std::function<void(WireReply&)> tamper) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_tamper = std::move(tamper);
}

void WireLog::SetUnterminatedList(bool on) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_unterminated = on;
}

void WireLog::SetFailingEscape(DWORD escape) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_failingEscape = escape;
}

DWORD WireLog::FailingEscape() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_failingEscape;
}

bool WireLog::UnterminatedList() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_unterminated;
}

void WireLog::Record(DWORD escape, const WireCommand* command) {
    // Both lists grow under one lock, so they keep the same order.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_escapes.push_back(escape);
    if (command != nullptr) m_commands.push_back(*command);
}

int WireLog::Failures() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_failures;
}

void WireLog::NoteFailure() {
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_failures;
}

bool WireLog::HasTamper() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return static_cast<bool>(m_tamper);
}

void WireLog::Tamper(WireReply& reply) {
    std::function<void(WireReply&)> tamper;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The hook is copied under the lock but runs outside it, so it may call WireLog itself
        // without deadlocking on the mutex. It may have been removed since HasTamper, hence the
        // test below.
        tamper = m_tamper;
    }
    if (tamper) tamper(reply);
}

// Hangs, if asked to, before the real service is created. When creation fails, the caller's
// pointer is not written.
HRESULT RecordingStiCreateInstance(HINSTANCE hinst, DWORD version, IStillImage** sti, void* outer) {
    WireLog::Get().WaitWhileStartHangs();
    IStillImage* inner = nullptr;
    const HRESULT hr = StiCreateInstance(hinst, version, &inner, outer);
    if (FAILED(hr)) return hr;
    *sti = new RecordingService(inner);
    return hr;
}
