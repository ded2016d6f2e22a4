#pragma once
// The two filter lists of the connection library and how a device is matched
// against them: an STI device list entry by its vendor and device
// descriptions, an INQUIRY reply by its vendor and product identification.
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/WinTypes.h"

constexpr int MAX_FILTER_ROWS = 128;

// SCSI filter row: 26 bytes. 0xFF in a field is a one-character wildcard, a
// field is a prefix, an empty field matches everything.
struct InquiryFilterRow {
    char Vendor[9];   // 8 characters + terminator
    char Product[17]; // 16 characters + terminator
};
static_assert(sizeof(InquiryFilterRow) == 26);

// STI filter row: 98 bytes. A field agrees with the device's text over the
// length of the shorter of the two; an empty field matches everything.
struct StiFilterRow {
    char VendorDescription[33]; // 32 characters + terminator
    char DeviceDescription[65]; // 64 characters + terminator
};
static_assert(sizeof(StiFilterRow) == 98);

// Compares two zero-terminated texts over the shorter length: they agree
// when neither differs before the first zero of either. At most `limit`
// characters are looked at, so an unterminated field never overruns.
bool AgreeOverShorter(const char* a, const char* b, size_t limit);

// An STI device list entry is a candidate for `row`.
bool MatchStiFilterRow(const StiFilterRow& row, const char* vendorDescription,
                       const char* deviceDescription);

// A 96-byte INQUIRY reply (at least 32 bytes) matches `row`.
bool MatchInquiryFilterRow(const InquiryFilterRow& row, const BYTE* inquiry, size_t inquiryLen);

// A row as the bytes the identification fields must hold and the mask of the
// bytes that count (those before each field's first zero, less wildcards),
// eight at a time in the order the reply lies in memory: vendor, then the
// product's two halves. Every enumeration matches each reply against the
// whole list, so the list in force is kept in this form.
struct CompiledInquiryFilterRow {
    uint64_t value[3];
    uint64_t care[3];
};
CompiledInquiryFilterRow CompileInquiryFilterRow(const InquiryFilterRow& row);

// The reply matches at least one of the compiled rows, by the same rule as
// MatchInquiryFilterRow.
bool MatchAnyCompiledInquiryFilterRow(std::span<const CompiledInquiryFilterRow> rows,
                                      const BYTE* inquiry, size_t inquiryLen);

// The reply matches at least one of the rows.
bool MatchAnyInquiryFilterRow(const InquiryFilterRow* rows, int count, const BYTE* inquiry,
                              size_t inquiryLen);
