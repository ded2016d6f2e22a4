#pragma once
// The vendor and device descriptions a scanner's still-image driver shows in
// the device list: the maker's scanners (vendor identification "QORVANTE" or
// "R.T.Z.") carry the maker's driver names, "Morvessan" and either their
// older "TQ" identification or "Morvessan Document Scanner"; any other
// scanner shows its own vendor and product identification.
#include <cstddef>
#include <string>

#include "platform/WinTypes.h"

namespace sti {

struct Descriptions {
    std::string vendor;
    std::string device;
};

// Whether an INQUIRY vendor identification (trimmed) is the maker's own:
// its present name or its former one.
bool IsMakersVendor(const std::string& vendor);

// From standard INQUIRY data (at least 32 bytes; less gives empty texts).
Descriptions DescribeInquiry(const BYTE* inquiry, std::size_t length);

}  // namespace sti
