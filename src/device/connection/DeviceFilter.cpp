#include "device/connection/DeviceFilter.h"

#include <bit>
#include <cstdint>
#include <cstring>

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
bool MatchFieldBytes(const char* field, size_t fieldMax, const BYTE* reply) {
    for (size_t i = 0; i < fieldMax && field[i] != '\0'; ++i) {
        const auto c = static_cast<BYTE>(field[i]);
        if (c != 0xFF && c != reply[i]) return false;
    }
    return true;
}

constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
constexpr uint64_t kHigh = 0x8080808080808080ull;

// The top bit of every byte of `v` that is zero, and only of those.
constexpr uint64_t ZeroBytes(uint64_t v) { return ~((((v & kLow7) + kLow7) | v)) & kHigh; }

// The same rule eight characters at a time (every enumeration matches each
// reply against the whole list). `fieldMax` is a multiple of 8 and the
// field holds one byte more (its terminator), so no load passes its end.
bool MatchField(const char* field, size_t fieldMax, const BYTE* reply) {
    if constexpr (std::endian::native != std::endian::little) {
        return MatchFieldBytes(field, fieldMax, reply);
    } else {
        for (size_t at = 0; at < fieldMax; at += 8) {
            uint64_t f = 0;
            uint64_t r = 0;
            std::memcpy(&f, field + at, 8);
            std::memcpy(&r, reply + at, 8);
            const uint64_t zeros = ZeroBytes(f);
            // The bytes before the field's first zero (all when it has none:
            // the lowest zero bit, moved to the bottom of its byte, less one),
            // less its wildcards.
            uint64_t live = ((zeros & (0 - zeros)) >> 7) - 1;
            const uint64_t wild = ZeroBytes(~f);
            live &= ~((wild >> 7) * 0xFF);
            if (((f ^ r) & live) != 0) return false;
            if (zeros != 0) return true;
        }
        return true;
    }
}

}  // namespace

bool MatchInquiryFilterRow(const InquiryFilterRow& row, const BYTE* inquiry, size_t inquiryLen) {
    // Vendor identification is bytes 8-15, product identification 16-31; a
    // reply too short to hold both matches nothing.
    if (inquiry == nullptr || inquiryLen < 32) return false;
    // The product first: the rows of one vendor differ only there.
    return MatchField(row.Product, 16, inquiry + 16) && MatchField(row.Vendor, 8, inquiry + 8);
}

bool MatchAnyInquiryFilterRow(const InquiryFilterRow* rows, int count, const BYTE* inquiry,
                              size_t inquiryLen) {
    for (int i = 0; i < count; ++i)
        if (MatchInquiryFilterRow(rows[i], inquiry, inquiryLen)) return true;
    return false;
}

CompiledInquiryFilterRow CompileInquiryFilterRow(const InquiryFilterRow& row) {
    // Reply bytes 8-31 and the row's fields laid side by side.
    BYTE value[24] = {};
    BYTE care[24] = {};
    const auto take = [&](const char* field, size_t fieldMax, size_t at) {
        for (size_t i = 0; i < fieldMax && field[i] != '\0'; ++i) {
            const auto c = static_cast<BYTE>(field[i]);
            if (c == 0xFF) continue;
            value[at + i] = c;
            care[at + i] = 0xFF;
        }
    };
    take(row.Vendor, 8, 0);
    take(row.Product, 16, 8);
    CompiledInquiryFilterRow compiled{};
    std::memcpy(compiled.value, value, sizeof value);
    std::memcpy(compiled.care, care, sizeof care);
    return compiled;
}

bool MatchAnyCompiledInquiryFilterRow(std::span<const CompiledInquiryFilterRow> rows,
                                      const BYTE* inquiry, size_t inquiryLen) {
    if (inquiry == nullptr || inquiryLen < 32) return false;
    uint64_t reply[3];
    std::memcpy(reply, inquiry + 8, sizeof reply);
    for (const CompiledInquiryFilterRow& row : rows) {
        // The product's first half first: the rows of one vendor differ there.
        if ((((reply[1] ^ row.value[1]) & row.care[1]) | ((reply[0] ^ row.value[0]) & row.care[0]) |
             ((reply[2] ^ row.value[2]) & row.care[2])) == 0)
            return true;
    }
    return false;
}
