#include <gtest/gtest.h>

#include <cstring>

#include "device/connection/DeviceFilter.h"

namespace {

void Inquiry(BYTE (&out)[96], const char* vendor, const char* product) {
    std::memset(out, 0, sizeof(out));
    std::memset(out + 8, ' ', 24);
    std::memcpy(out + 8, vendor, std::strlen(vendor));
    std::memcpy(out + 16, product, std::strlen(product));
}

InquiryFilterRow ScsiRow(const char* vendor, const char* product) {
    InquiryFilterRow row{};
    std::strncpy(row.Vendor, vendor, 8);
    std::strncpy(row.Product, product, 16);
    return row;
}

StiFilterRow StiRow(const char* vendor, const char* device) {
    StiFilterRow row{};
    std::strncpy(row.VendorDescription, vendor, 32);
    std::strncpy(row.DeviceDescription, device, 64);
    return row;
}

TEST(DeviceFilter, InquiryRowsArePrefixesWithOneCharacterWildcards) {
    struct Case {
        const char* vendor;
        const char* product;
        bool match;
    } cases[] = {
        {"", "TQ", true},               // the default row
        {"", "", true},                 // empty fields match everything
        {"QORVANTE", "TQ-7160", true},  // exact
        {"QORV", "TQ-71", true},        // prefixes
        {"", "TQ-\xFF\xFF" "60", true}, // 0xFF stands for any one character
        {"", "TQ-\xFF" "2", false},     // wildcard, then a mismatch
        {"", "TQ-71600", false},        // longer than the product (blank there)
        {"QORVANTF", "", false},
        {"", "tq", false},              // case matters
    };
    BYTE inquiry[96];
    Inquiry(inquiry, "QORVANTE", "TQ-7160");
    for (const Case& c : cases)
        EXPECT_EQ(MatchInquiryFilterRow(ScsiRow(c.vendor, c.product), inquiry, sizeof(inquiry)),
                  c.match)
            << c.vendor << "/" << c.product;
}

TEST(DeviceFilter, ShortInquiryReplyMatchesNothing) {
    BYTE inquiry[96];
    Inquiry(inquiry, "QORVANTE", "TQ-7160");
    EXPECT_FALSE(MatchInquiryFilterRow(ScsiRow("", ""), inquiry, 31));
    EXPECT_FALSE(MatchInquiryFilterRow(ScsiRow("", ""), nullptr, 96));
}

TEST(DeviceFilter, StiRowsAgreeOverTheShorterText) {
    struct Case {
        const char* rowVendor;
        const char* rowDevice;
        const char* vendor;
        const char* device;
        bool match;
    } cases[] = {
        {"", "TQ", "Morvessan", "TQ-7160", true},
        {"", "TQ-7160 Plus", "Morvessan", "TQ-7160", true},  // the device text is the shorter
        {"Morv", "", "Morvessan", "TQ-7160", true},
        {"", "TR", "Morvessan", "TQ-7160", false},
        {"Norv", "TQ", "Morvessan", "TQ-7160", false},
        {"", "TQ", "Morvessan", "", true},                   // an empty device text agrees
    };
    for (const Case& c : cases)
        EXPECT_EQ(MatchStiFilterRow(StiRow(c.rowVendor, c.rowDevice), c.vendor, c.device), c.match)
            << c.rowVendor << "/" << c.rowDevice << " vs " << c.vendor << "/" << c.device;
}

TEST(DeviceFilter, UnterminatedRowFieldsAreReadOnlyToTheirEnd) {
    StiFilterRow row;
    std::memset(&row, 'A', sizeof(row));  // no terminator anywhere
    std::string device(200, 'A');
    EXPECT_TRUE(MatchStiFilterRow(row, device.c_str(), device.c_str()));
}

}  // namespace
