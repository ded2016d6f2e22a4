/*
 * Lays out the WOW64 request of escape 1 byte by byte at fixed offsets and computes the matching
 * output size, so neither depends on native struct padding or pointer width.
 */
#include "platform/sti/StiEscape.h"

#include <algorithm>

namespace sti_wow64 {

std::vector<BYTE> BuildInput(DWORD direction, const BYTE* cdb, WORD cdbLength, DWORD dataLength,
                             const BYTE* dataOut, bool dataOutFlag) {
    const bool carriesData = direction == STI_DIRECTION_OUT && dataOut != nullptr;
    // The flag alone sets the size: with it, 16 data bytes make 40. If no data is copied, that
    // area stays zero.
    const std::size_t size = dataOutFlag ? std::size_t{kInData} + dataLength : kInSizeWithoutDataOut;
    std::vector<BYTE> in(size, 0);
    sti_le::Put32(in.data() + kInDirection, direction);
    if (cdb) std::copy_n(cdb, std::min<std::size_t>(cdbLength, STI_MAX_CDB_LENGTH), in.data() + kInCdb);
    sti_le::Put16(in.data() + kInCdbLength, cdbLength);
    sti_le::Put32(in.data() + kInReserved, 0);
    sti_le::Put32(in.data() + kInDataLength, dataLength);
    if (carriesData && dataOutFlag) std::copy_n(dataOut, dataLength, in.data() + kInData);
    return in;
}

DWORD OutputSize(DWORD dataLength, bool dataInFlag) {
    return dataInFlag ? dataLength + kOutData : kOutSizeWithoutDataIn;
}

}  // namespace sti_wow64
