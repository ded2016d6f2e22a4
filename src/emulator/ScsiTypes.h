#pragma once
// What one SCSI command does on the emulated scanner: the data direction, the
// target status and how the transport ended. Shared by the emulator and the
// driver that carries its commands.
#include <cstddef>
#include <cstdint>

namespace emu {

enum class DataDirection : std::uint8_t { None, In, Out };

// How the command left the device. Anything but Completed means no target
// status was returned.
enum class Transport : std::uint8_t {
    Completed,  // the target answered; `status` holds its status
    Offline,    // the device did not answer (offline, stalled past its bound)
    Vanished,   // the device is gone
};

// Target status codes.
constexpr std::uint8_t kStatusGood = 0x00;
constexpr std::uint8_t kStatusCheckCondition = 0x02;
constexpr std::uint8_t kStatusBusy = 0x08;
constexpr std::uint8_t kStatusReservationConflict = 0x18;

// Operation codes the emulator knows by name.
constexpr std::uint8_t kOpTestUnitReady = 0x00;
constexpr std::uint8_t kOpRequestSense = 0x03;
constexpr std::uint8_t kOpInquiry = 0x12;
constexpr std::uint8_t kOpReserveUnit = 0x16;
constexpr std::uint8_t kOpReleaseUnit = 0x17;
constexpr std::uint8_t kOpVendorRead = 0xE0;
constexpr std::uint8_t kOpVendorWrite = 0xE1;

struct CommandOutcome {
    Transport transport = Transport::Completed;
    std::uint8_t status = kStatusGood;
    std::size_t transferred = 0;  // bytes moved, never more than the buffer given
};

// Sense keys used by the emulator itself.
constexpr std::uint8_t kSenseNoSense = 0x0;
constexpr std::uint8_t kSenseNotReady = 0x2;
constexpr std::uint8_t kSenseIllegalRequest = 0x5;
constexpr std::uint8_t kSenseUnitAttention = 0x6;

// Sense data of a CHECK CONDITION, before encoding.
struct SenseData {
    std::uint8_t key = kSenseNoSense;
    std::uint8_t asc = 0;
    std::uint8_t ascq = 0;
    std::uint32_t information = 0;  // sense bytes 3-6; marked valid when non-zero
    bool eom = false;               // end of medium (sense byte 2 bit 6)
    bool ili = false;               // incorrect length (sense byte 2 bit 5)
};

// Fixed-format sense data: 18 bytes.
constexpr std::size_t kSenseDataLength = 18;
void EncodeSense(const SenseData& sense, std::uint8_t (&out)[kSenseDataLength]);

}  // namespace emu
