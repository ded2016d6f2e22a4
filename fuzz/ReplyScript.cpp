/*
 * Turns a byte string into a scanner's replies and writes such strings. The constructor uses up
 * the two look bytes, then Answer takes one reply per command from the front of m_rest, so the
 * replies depend on the order and direction of the commands. PutLook and PutReply write the layout
 * that the constructor and Answer read, so a change to one side needs the same change to the
 * other.
 */
#include "ReplyScript.h"

#include <algorithm>
#include <cstring>

namespace {

// USB stands twice so that two bits always pick an entry; PutLook finds the first and writes 1,
// not 3.
constexpr DWORD kAttachments[4] = {STI_HW_CONFIG_SCSI, STI_HW_CONFIG_USB, STI_HW_CONFIG_NETWORK,
                                   STI_HW_CONFIG_USB};

}  // namespace

// TakeByte leaves its argument alone when the bytes run out, so an empty script gives shape 0:
// SCSI, packed, session lock. Shape 0x35 gives USB, raw, session lock, speed 3.
ReplyScript::ReplyScript(std::span<const std::uint8_t> bytes) : m_rest(bytes) {
    BYTE shape = 0, optionUnit = 0;
    TakeByte(shape);
    TakeByte(optionUnit);
    m_look.hardwareConfiguration = kAttachments[shape & 3];
    sti::DriverAnswers& a = m_look.answers;
    a.requestMode = (shape & 4) ? STI_REQUEST_MODE_RAW : STI_REQUEST_MODE_PACKED;
    a.sessionMode = (shape & 8) ? STI_SESSION_MODE_PER_COMMAND : STI_SESSION_MODE_SESSION;
    const bool network = m_look.hardwareConfiguration == STI_HW_CONFIG_NETWORK;
    a.usbSpeed = network ? 0 : static_cast<BYTE>(shape >> 4);
    a.connection[0] = network ? STI_CONNECTION_NETWORK : 0;
    a.connection[3] = a.usbSpeed;
    a.optionUnitKind = optionUnit;
}

bool ReplyScript::TakeByte(BYTE& value) {
    if (m_rest.empty()) return false;
    value = m_rest.front();
    m_rest = m_rest.subspan(1);
    return true;
}

bool ReplyScript::TakeLength(std::size_t bytes, std::size_t& length) {
    length = 0;
    for (std::size_t i = 0; i < bytes; ++i) {
        BYTE b = 0;
        if (!TakeByte(b)) return false;
        length |= std::size_t{b} << (8 * i);
    }
    return true;
}

// The length is cut to the bytes left, and m_rest moves on by that length rather than by what
// fitted. With length 10 and a buffer of 4, 4 bytes are copied and 10 skipped, so the next reply
// still starts at its status.
std::size_t ReplyScript::TakeData(std::span<BYTE> data) {
    std::size_t length = 0;
    if (!TakeLength(2, length)) return 0;
    if (length == kLongLength && !TakeLength(4, length)) return 0;
    length = std::min(length, m_rest.size());
    const std::size_t n = std::min(length, data.size());
    if (n != 0) std::memcpy(data.data(), m_rest.data(), n);
    m_rest = m_rest.subspan(length);
    return n;
}

sti::TargetResult ReplyScript::Answer(sti::Direction direction, std::span<BYTE> data) {
    sti::TargetResult result;
    BYTE status = kNoAnswer;
    // Dropping the rest makes the silence final: after one 0xFF, later commands get no answer
    // either, even if bytes followed it.
    if (m_commands >= kMaxCommands || !TakeByte(status) || status == kNoAnswer) {
        m_rest = {};
        return result;
    }
    ++m_commands;
    result.answered = true;
    result.status = status;
    if (direction == sti::Direction::In) result.transferred = TakeData(data);
    else if (direction == sti::Direction::Out) result.transferred = data.size();
    if (status == sti::kStatusCheckCondition) {
        BYTE senseStatus = kNoAnswer;
        // The sense reply counts as a command, so a CHECK CONDITION that is the 256th gets none.
        // Its data is consumed even when its status is not good, to stay in step.
        if (m_commands < kMaxCommands && TakeByte(senseStatus) && senseStatus != kNoAnswer) {
            ++m_commands;
            const std::size_t n = TakeData(result.sense);
            if (senseStatus == sti::kStatusGood) result.senseLength = n;
        }
    }
    return result;
}

void ReplyScript::PutLook(std::string& out, const DeviceLook& look) {
    const sti::DriverAnswers& a = look.answers;
    const auto* found = std::find(std::begin(kAttachments), std::end(kAttachments), look.hardwareConfiguration);
    BYTE shape = static_cast<BYTE>(found == std::end(kAttachments) ? 1 : found - std::begin(kAttachments));
    if (a.connection[0] == STI_CONNECTION_NETWORK) shape = 2;
    if (a.requestMode == STI_REQUEST_MODE_RAW) shape |= 4;
    if (a.sessionMode == STI_SESSION_MODE_PER_COMMAND) shape |= 8;
    shape |= static_cast<BYTE>(std::min<BYTE>(a.usbSpeed, 15) << 4);
    out += static_cast<char>(shape);
    out += static_cast<char>(std::min<DWORD>(a.optionUnitKind, 255));
}

void ReplyScript::PutReply(std::string& out, BYTE status, sti::Direction direction,
                           std::span<const BYTE> dataIn) {
    out += static_cast<char>(status);
    // Answer reads no length in these cases, so one written here would be taken for the next
    // status.
    if (status == kNoAnswer || direction != sti::Direction::In) return;
    const std::size_t n = std::min<std::size_t>(dataIn.size(), 0xFFFFFFFF);
    const auto put = [&out](std::size_t value, std::size_t bytes) {
        for (std::size_t i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
    };
    // 0xFFFF itself needs the long form, being the marker: 0xFFFE is written FE FF, 0xFFFF as FF
    // FF FF FF 00 00.
    if (n < kLongLength) {
        put(n, 2);
    } else {
        put(kLongLength, 2);
        put(n, 4);
    }
    out.append(reinterpret_cast<const char*>(dataIn.data()), n);
}
