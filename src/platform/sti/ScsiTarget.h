#pragma once
// What the driver stand-in needs of one opened device, whatever carries its
// commands: the emulator, or the Linux SCSI generic driver. One ScsiTarget
// per device object (one initiator).
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/sti/StillImage.h"

namespace sti {

enum class Direction : std::uint8_t { None, In, Out };

// The target status bytes the driver tells apart.
constexpr BYTE kStatusGood = 0x00;
constexpr BYTE kStatusCheckCondition = 0x02;
constexpr BYTE kStatusBusy = 0x08;
constexpr BYTE kStatusReservationConflict = 0x18;

struct TargetResult {
    bool answered = false;          // false: the transport failed (device gone, offline, no answer)
    bool gone = false;              // not answered because the device is gone or offline
    BYTE status = 0;                // the target status when answered
    std::size_t transferred = 0;    // never more than the data buffer
    BYTE sense[32] = {};            // sense bytes fetched with a CHECK CONDITION
    std::size_t senseLength = 0;    // 0: none were fetched
};

// The driver's answers to its query escapes.
struct DriverAnswers {
    BYTE requestMode = STI_REQUEST_MODE_PACKED;
    BYTE sessionMode = STI_SESSION_MODE_SESSION;
    BYTE connection[4] = {};        // escape 4: byte 0 = 3 network, byte 3 USB speed
    BYTE usbSpeed = 0;              // escape 0x1003
    DWORD optionUnitKind = 0;       // escape 7
};

class ScsiTarget {
public:
    virtual ~ScsiTarget() = default;

    // `timeoutMs`: the device must answer within it, else the command ends
    // unanswered; STI_DEFAULT_COMMAND_TIMEOUT: the target's own bound.
    virtual TargetResult Execute(std::span<const BYTE> cdb, Direction direction,
                                 std::span<BYTE> data, DWORD timeoutMs) = 0;
    // S_OK, STIERR_DEVICE_LOCKED after the time-out, STIERR_DEVICE_OFFLINE.
    virtual HRESULT Lock(DWORD timeoutMs) = 0;
    virtual void Unlock() = 0;
    // Another device object holds the device lock.
    virtual bool LockedByOther() const = 0;
    virtual DriverAnswers Answers() const = 0;
};

}  // namespace sti
