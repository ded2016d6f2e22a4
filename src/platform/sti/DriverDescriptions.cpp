/*
 * Turns raw INQUIRY bytes into the two texts of a device list entry. Both fields are cleaned
 * first, since the maker check compares whole strings and would miss a padded vendor.
 */
#include "platform/sti/DriverDescriptions.h"

namespace sti {

namespace {

// Printable ASCII with trailing blanks removed.
std::string Trimmed(const BYTE* bytes, std::size_t length) {
    std::string text(reinterpret_cast<const char*>(bytes), length);
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E) c = ' ';
    const auto end = text.find_last_not_of(' ');
    return end == std::string::npos ? std::string{} : text.substr(0, end + 1);
}

}  // namespace

bool IsMakersVendor(const std::string& vendor) { return vendor == "QORVANTE" || vendor == "R.T.Z."; }

Descriptions DescribeInquiry(const BYTE* inquiry, std::size_t length) {
    Descriptions d;
    // Vendor is bytes 8 to 15 and product bytes 16 to 31, hence the minimum of 32.
    if (!inquiry || length < 32) return d;
    const std::string vendor = Trimmed(inquiry + 8, 8);
    const std::string product = Trimmed(inquiry + 16, 16);
    if (IsMakersVendor(vendor)) {
        d.vendor = "Morvessan";
        // rfind from position 0 tests the prefix only: "TQ" further inside the product does not
        // count.
        d.device = product.rfind("TQ", 0) == 0 ? product : "Morvessan Document Scanner";
    } else {
        d.vendor = vendor;
        d.device = product;
    }
    return d;
}

}  // namespace sti
