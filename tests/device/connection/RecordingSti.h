#pragma once
// A still-image service between the connection library and the real one
// (installed with DevSetStiFactory) that records every request reaching the
// driver, as the driver sees it, and can misbehave on purpose: a test can
// rewrite what the driver hands back, hide the device list's terminators and
// make the service hang.
#include <condition_variable>
#include <functional>
#include <mutex>
#include <vector>

#include "platform/sti/StillImage.h"

struct WireCommand {
    DWORD escape = 0;              // escape function
    DWORD direction = 0;           // STI_DIRECTION_* (requests only)
    std::vector<BYTE> cdb;         // as sent (CDB length bytes)
    std::vector<BYTE> dataOut;     // bytes sent to the scanner
    DWORD dataLength = 0;          // transfer length of the request
};

// What a tamper hook may change after the driver answered a request. A hook
// that rewrites the data-in bytes answers the request in full (the count
// becomes the whole length) unless it sets the count itself.
struct WireReply {
    const WireCommand& command;
    BYTE* dataIn;                  // the data-in buffer (dataLength bytes), or null
    // The count of bytes that moved: the packed request's count, the raw
    // escapes' returned size, the WOW64 returned size (68 + bytes); or null
    // when the caller did not ask for it.
    DWORD* actual;
    DWORD* statusWord;             // the status word (packed and WOW64 layouts), or null
    HRESULT* result;
};

class WireLog {
public:
    static WireLog& Get();
    void Clear();
    std::vector<WireCommand> Commands() const;  // requests only (escapes 1, 0x1001, 0x1002)
    std::vector<DWORD> Escapes() const;         // every escape function called, in order
    // Called after each request escape returned.
    void SetTamper(std::function<void(WireReply&)> tamper);
    // The device list's text fields are filled to their end without terminator.
    void SetUnterminatedList(bool on);
    // Escapes of this function fail (E_FAIL) without reaching the driver; 0: none.
    void SetFailingEscape(DWORD escape);
    DWORD FailingEscape() const;
    // A service that hangs: creating an instance does not return until this
    // is switched off again (or Clear; at most a minute).
    void SetStartHangs(bool on);
    void WaitWhileStartHangs();

    // Device opens, locks and requests the driver failed, since Clear: a
    // scanner gone is first met here, before any request reaches it.
    int Failures() const;
    void NoteFailure();

    void Record(DWORD escape, const WireCommand* command);
    void Tamper(WireReply& reply);
    bool HasTamper() const;
    bool UnterminatedList() const;

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_hangReleased;
    bool m_startHangs = false;
    std::vector<WireCommand> m_commands;
    std::vector<DWORD> m_escapes;
    std::function<void(WireReply&)> m_tamper;
    bool m_unterminated = false;
    DWORD m_failingEscape = 0;
    int m_failures = 0;
};

// Factory for DevSetStiFactory: the real service behind the recorder.
HRESULT RecordingStiCreateInstance(HINSTANCE hinst, DWORD version, IStillImage** sti, void* outer);
