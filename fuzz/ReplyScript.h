#pragma once
// A scanner's side of the conversation, as bytes: how its driver presents
// it, then one reply for every command it is sent, in order. The fuzzer
// writes these bytes; the reply recorder writes them from an emulated
// scanner for the seed corpus.
//
// Layout:
//   2 bytes  the device's look: byte 0 bits 0-1 attachment (0 SCSI, 1 USB,
//            2 network, 3 USB), bit 2 raw request escapes (else packed),
//            bit 3 a lock per command (else a session lock), bits 4-7 the
//            USB speed; byte 1 the flatbed option unit's kind.
//   replies  one per command: its target status (0xFF: the device did not
//            answer); a command that reads data follows with a 2-byte
//            little-endian length and that many bytes. The length 0xFFFF
//            is followed by the true length in 4 bytes (little-endian): a
//            read of 64 KiB or more, as a flash image or a page of image
//            data comes. A CHECK CONDITION
//            (status 2) is followed by the reply to the REQUEST SENSE the
//            host adapter sends at once, read the same way: a good status
//            and the sense bytes.
// Once the bytes or kMaxCommands replies are used up, the device no longer
// answers, so that every input ends soon.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "platform/sti/ScsiTarget.h"

struct DeviceLook {
    DWORD hardwareConfiguration = STI_HW_CONFIG_USB;
    sti::DriverAnswers answers;
};

class ReplyScript {
public:
    static constexpr BYTE kNoAnswer = 0xFF;
    static constexpr int kMaxCommands = 256;

    explicit ReplyScript(std::span<const std::uint8_t> bytes);

    const DeviceLook& Look() const { return m_look; }
    // The next reply, for a command of this direction with this data buffer.
    sti::TargetResult Answer(sti::Direction direction, std::span<BYTE> data);
    int CommandsAnswered() const { return m_commands; }

    // The writing side, for the recorder.
    static void PutLook(std::string& out, const DeviceLook& look);
    // A command's reply; `dataIn` only for a command that reads.
    static void PutReply(std::string& out, BYTE status, sti::Direction direction,
                         std::span<const BYTE> dataIn);

private:
    // The 2-byte length that stands for a 4-byte one after it.
    static constexpr std::size_t kLongLength = 0xFFFF;

    bool TakeByte(BYTE& value);
    // A little-endian number of `bytes` bytes; false when they ran out.
    bool TakeLength(std::size_t bytes, std::size_t& length);
    // A read's length and bytes into `data`; the bytes that came.
    std::size_t TakeData(std::span<BYTE> data);

    std::span<const std::uint8_t> m_rest;
    DeviceLook m_look;
    int m_commands = 0;
};
