#pragma once
// The USB identifier as text: whether the scanner holds one, the identifier
// the USB ID dialog generates, and the check every identifier passes before
// it is written.
#include <ctime>
#include <string>

// The identifier's field in the scanner.
constexpr std::size_t kUsbIdLength = 16;
// What a scanner without an identifier reports (besides a first byte 0).
constexpr char kUnsetUsbId[] = "0000000000000000";

// A scanner's identifier as read (a terminated text of at most 16
// characters) is set: not empty and not sixteen "0".
bool IsUsbIdSet(const std::string& usbId);

// The prefix ("Z" when empty) followed by the local date and time of
// `when` as "%Y%m%d%H%M%S".
std::string MakeUsbId(const std::string& prefix, std::time_t when);

// An identifier that may be written: 1 to 16 characters, each a visible
// ASCII character (a blank would be taken for the field's padding, other
// bytes are not shown alike by every host), and not the unset form.
bool IsWritableUsbId(const std::string& usbId);
