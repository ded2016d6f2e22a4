#include "emulator/ScsiTypes.h"

#include <algorithm>
#include <iterator>

#include "platform/BigEndian.h"

namespace emu {

void EncodeSense(const SenseData& sense, std::uint8_t (&out)[kSenseDataLength]) {
    std::fill(std::begin(out), std::end(out), std::uint8_t{0});
    // Current error, fixed format; the information field is marked valid
    // only when it carries something.
    out[0] = static_cast<std::uint8_t>(0x70 | (sense.information != 0 ? 0x80 : 0x00));
    out[2] = static_cast<std::uint8_t>((sense.key & 0x0F) | (sense.eom ? 0x40 : 0) |
                                       (sense.ili ? 0x20 : 0));
    be::Put32(out + 3, sense.information);
    out[7] = kSenseDataLength - 8;  // additional sense length
    out[12] = sense.asc;
    out[13] = sense.ascq;
}

}  // namespace emu
