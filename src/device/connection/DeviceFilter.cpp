#include "device/connection/DeviceFilter.h"

bool AgreeOverShorter(const char* a, const char* b, size_t limit) {
    for (size_t i = 0; i < limit; ++i) {
        if (a[i] == '\0' || b[i] == '\0') return true;
        if (a[i] != b[i]) return false;
    }
    return true;
}

bool MatchStiFilterRow(const StiFilterRow& row, const char* vendorDescription,
                       const char* deviceDescription) {
    return AgreeOverShorter(row.DeviceDescription, deviceDescription,
                            sizeof(row.DeviceDescription) - 1) &&
           AgreeOverShorter(row.VendorDescription, vendorDescription,
                            sizeof(row.VendorDescription) - 1);
}

namespace {

// Each character of the row field up to its first zero must be 0xFF or equal
// the reply's byte at the same position of the identification field.
bool MatchField(const char* field, size_t fieldMax, const BYTE* reply) {
    for (size_t i = 0; i < fieldMax && field[i] != '\0'; ++i) {
        const auto c = static_cast<BYTE>(field[i]);
        if (c != 0xFF && c != reply[i]) return false;
    }
    return true;
}

}  // namespace

bool MatchInquiryFilterRow(const InquiryFilterRow& row, const BYTE* inquiry, size_t inquiryLen) {
    // Vendor identification is bytes 8-15, product identification 16-31; a
    // reply too short to hold both matches nothing.
    if (inquiry == nullptr || inquiryLen < 32) return false;
    return MatchField(row.Vendor, 8, inquiry + 8) && MatchField(row.Product, 16, inquiry + 16);
}

bool MatchAnyInquiryFilterRow(const InquiryFilterRow* rows, int count, const BYTE* inquiry,
                              size_t inquiryLen) {
    for (int i = 0; i < count; ++i)
        if (MatchInquiryFilterRow(rows[i], inquiry, inquiryLen)) return true;
    return false;
}
