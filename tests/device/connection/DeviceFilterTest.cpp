#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>

#include "device/connection/DeviceFilter.h"

namespace device_filter_test {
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
    const CompiledInquiryFilterRow any = CompileInquiryFilterRow(ScsiRow("", ""));
    EXPECT_FALSE(MatchAnyCompiledInquiryFilterRow({&any, 1}, inquiry, 31));
    EXPECT_FALSE(MatchAnyCompiledInquiryFilterRow({&any, 1}, nullptr, 96));
    EXPECT_TRUE(MatchAnyCompiledInquiryFilterRow({&any, 1}, inquiry, 32));
    EXPECT_FALSE(MatchAnyCompiledInquiryFilterRow({}, inquiry, 96));
}

// The rule the word-wise match must agree with, one byte at a time: every
// character of a row field before its first zero is 0xFF or equals the reply's
// byte at the same position; a reply shorter than 32 bytes matches nothing.
bool ReferenceFieldMatch(const char* field, size_t fieldMax, const BYTE* reply) {
    for (size_t i = 0; i < fieldMax; ++i) {
        const auto c = static_cast<BYTE>(field[i]);
        if (c == 0) return true;
        if (c != 0xFF && c != reply[i]) return false;
    }
    return true;
}

bool ReferenceMatch(const InquiryFilterRow& row, const BYTE* inquiry, size_t inquiryLen) {
    if (inquiry == nullptr || inquiryLen < 32) return false;
    return ReferenceFieldMatch(row.Vendor, 8, inquiry + 8) &&
           ReferenceFieldMatch(row.Product, 16, inquiry + 16);
}

// A row field from its bytes, which may hold zeros and bytes behind them;
// the rest of the array is zero.
template <size_t N>
void SetField(char (&field)[N], const std::string& bytes) {
    std::memset(field, 0, N);
    std::memcpy(field, bytes.data(), std::min(bytes.size(), N));
}

// `text` with the byte at `at` replaced.
std::string With(std::string text, size_t at, char c) {
    text.at(at) = c;
    return text;
}

TEST(DeviceFilter, WordWiseInquiryMatchAgreesWithTheByteRuleOnATable) {
    const std::string vendor = "QORVANTE";          // all 8 characters used
    const std::string product = "TQ-7160 DUPLEX\x80\xFE";  // all 16, high bytes at the end
    ASSERT_EQ(product.size(), 16u);
    BYTE inquiry[96];
    std::memset(inquiry, 0x5A, sizeof(inquiry));
    std::memcpy(inquiry + 8, vendor.data(), 8);
    std::memcpy(inquiry + 16, product.data(), 16);
    struct Case {
        std::string vendor;
        std::string product;
        bool match;
    } cases[] = {
        {"", "", true},                                      // empty fields
        {vendor, product, true},                             // full length, both fields
        {vendor, With(product, 15, '\x81'), false},          // last product byte differs
        {With(vendor, 7, 'F'), product, false},              // last vendor byte differs
        {With(vendor, 0, 'R'), "", false},                   // first vendor byte differs
        {"", With(product, 0, 'U'), false},                  // first product byte differs
        {With(vendor, 0, '\xFF'), With(product, 0, '\xFF'), true},   // wildcards at 0
        {With(vendor, 7, '\xFF'), With(product, 15, '\xFF'), true},  // wildcards at 7, 15
        {vendor, With(product, 8, '\xFF'), true},                    // wildcard at 8
        {vendor, With(product, 8, 'X'), false},                      // mismatch at 8
        {std::string(8, '\xFF'), std::string(16, '\xFF'), true},     // all wildcards
        {With("XXXXXXXX", 0, '\0'), With("XXXXXXXXXXXXXXXX", 0, '\0'), true},  // zero at 0,
                                                                     // garbage behind
        {With(vendor, 7, '\0'), With(With(product, 7, '\0'), 9, 'X'), true},  // zero at 7
        {vendor, With(With(product, 8, '\0'), 12, 'X'), true},         // zero at 8
        {vendor, With(product, 15, '\0'), true},                       // zero at 15
        {With(With(vendor, 7, '\0'), 6, 'X'), "", false},              // mismatch just before it
        {vendor, With(With(product, 8, '\0'), 7, 'X'), false},         // mismatch at 7
        {vendor, With(With(product, 15, '\0'), 14, '\x7F'), false},    // 0x7F against 0x80
        {"", With(product, 14, '\0'), true},           // the high byte 0xFE behind the zero
        {"", With(product, 15, '\xFF'), true},         // 0x80 as a literal, then a wildcard
        {"", With(With(product, 14, '\xFF'), 15, '\0'), true},
    };
    for (const Case& c : cases) {
        InquiryFilterRow row{};
        SetField(row.Vendor, c.vendor);
        SetField(row.Product, c.product);
        ASSERT_EQ(ReferenceMatch(row, inquiry, sizeof(inquiry)), c.match)
            << "table row disagrees with the rule: " << c.vendor << "/" << c.product;
        EXPECT_EQ(MatchInquiryFilterRow(row, inquiry, sizeof(inquiry)), c.match)
            << c.vendor << "/" << c.product;
    }
}

TEST(DeviceFilter, WordWiseInquiryMatchAgreesWithTheByteRuleOnRandomRows) {
    std::mt19937 random(20261212);
    // Bytes that stress a word-wise compare: zero, wildcard, the top-bit
    // boundaries and a few letters so that matches happen.
    const BYTE alphabet[] = {0x00, 0xFF, 0x7F, 0x80, 0x81, 0xFE, 0x01, ' ', 'A', 'B', 'Q'};
    auto pick = [&] { return alphabet[random() % sizeof(alphabet)]; };
    const size_t cuts[] = {0, 7, 8, 15};
    int matches = 0;
    int misses = 0;
    for (int n = 0; n < 5000; ++n) {
        BYTE inquiry[96];
        for (BYTE& b : inquiry) b = pick();
        // Mostly a copy of the reply's fields, then bent: wildcards, a changed
        // byte, a terminator at a boundary or anywhere, garbage behind it.
        InquiryFilterRow row;
        auto* bytes = reinterpret_cast<char*>(&row);
        std::memcpy(row.Vendor, inquiry + 8, 8);
        std::memcpy(row.Product, inquiry + 16, 16);
        row.Vendor[8] = static_cast<char>(pick());
        row.Product[16] = static_cast<char>(pick());
        const int edits = static_cast<int>(random() % 4);
        for (int e = 0; e < edits; ++e) {
            const size_t at = random() % sizeof(row);
            switch (random() % 4) {
            case 0: bytes[at] = '\xFF'; break;
            case 1: bytes[at] = static_cast<char>(pick()); break;
            case 2: bytes[at] = '\0'; break;
            default: {
                char* field = (random() % 2) != 0 ? row.Vendor : row.Product;
                const size_t limit = field == row.Vendor ? 8 : 16;
                const size_t cut = cuts[random() % 4];
                if (cut < limit) field[cut] = '\0';
                break;
            }
            }
        }
        // Now and then empty or full-length fields outright.
        if (random() % 16 == 0) row.Vendor[0] = '\0';
        if (random() % 16 == 0) row.Product[0] = '\0';
        const size_t len = random() % 8 == 0 ? random() % 40 : sizeof(inquiry);
        const bool expected = ReferenceMatch(row, inquiry, len);
        (expected ? matches : misses)++;
        ASSERT_EQ(MatchInquiryFilterRow(row, inquiry, len), expected)
            << "row " << n << " length " << len;
        const CompiledInquiryFilterRow compiled = CompileInquiryFilterRow(row);
        ASSERT_EQ(MatchAnyCompiledInquiryFilterRow({&compiled, 1}, inquiry, len), expected)
            << "compiled row " << n << " length " << len;
    }
    // Both outcomes must be well represented or the comparison proves little.
    EXPECT_GT(matches, 500);
    EXPECT_GT(misses, 500);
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

}  // namespace device_filter_test
