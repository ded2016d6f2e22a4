#pragma once
// The escape functions of the scanner's still-image driver and the request
// layouts they take. The connection library builds these; the driver stand-in
// (StiDevice) reads them. Every number in the packed and WOW64 layouts is
// little-endian, as the driver expects; SCSI fields inside the CDB stay as
// the command builders wrote them.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/WinTypes.h"

// Escape function codes (the first argument of IStiDevice::Escape).
constexpr DWORD STI_ESCAPE_EXECUTE = 1;          // one SCSI request: packed, or WOW64 with inline data
constexpr DWORD STI_ESCAPE_CONNECTION = 4;       // 4-byte answer: byte 0 = 3 network, byte 3 USB speed
constexpr DWORD STI_ESCAPE_SESSION_MODE = 5;     // 32-bit answer: 2 = session lock and button events
constexpr DWORD STI_ESCAPE_OPTION_UNIT = 7;      // 32-bit answer: flatbed option unit kind
constexpr DWORD STI_ESCAPE_RAW_WRITE = 0x1001;   // raw CDB, data out
constexpr DWORD STI_ESCAPE_RAW_READ = 0x1002;    // raw CDB, data in or no data
constexpr DWORD STI_ESCAPE_USB_SPEED = 0x1003;   // 1-byte answer: USB speed code
constexpr DWORD STI_ESCAPE_REQUEST_MODE = 0x1004;  // 1-byte answer: bit 0 set = raw CDB escapes

// Data direction of a request (packed and WOW64 layouts).
constexpr DWORD STI_DIRECTION_NONE = 0;
constexpr DWORD STI_DIRECTION_IN = 1;
constexpr DWORD STI_DIRECTION_OUT = 2;

// The status word the driver writes for a request.
constexpr DWORD STI_STATUS_COMPLETED = 1;  // the target answered GOOD
constexpr DWORD STI_STATUS_ERROR = 4;      // failed: CHECK CONDITION or transport failure
constexpr DWORD STI_STATUS_BUSY = 0xE5;    // the device is in use by another program

// Answer of the request-mode query (escape 0x1004).
constexpr BYTE STI_REQUEST_MODE_RAW = 1;     // bit 0 set: raw CDB escapes 0x1001/0x1002
constexpr BYTE STI_REQUEST_MODE_PACKED = 2;  // packed request of escape 1

// Answer of the session-mode query (escape 5).
constexpr BYTE STI_SESSION_MODE_PER_COMMAND = 1;  // every command takes the lock itself
constexpr BYTE STI_SESSION_MODE_SESSION = 2;      // a session lock may be held across commands

// Byte 0 of the connection answer (escape 4) for a network-attached device.
constexpr BYTE STI_CONNECTION_NETWORK = 3;

constexpr std::size_t STI_MAX_CDB_LENGTH = 10;

// Packed request of escape 1 (native process, request mode 2). The escape
// takes the request's address as its input buffer; the input size is
// sizeof(StiPackedRequest) (0 is accepted as well, the size the driver's
// older callers pass); no output buffer. The driver writes the status word
// through `status` before it returns, also when the escape fails.
//
// The last field was a reserved 0: a caller that wants to know how many
// bytes really moved (a short reply, or the data that came before a CHECK
// CONDITION) puts the address of a count there, and the driver writes the
// count through it before it returns, whatever the outcome: the bytes
// delivered into `data` for direction 1, taken from it for direction 2, 0
// without data or when the request was refused. Null (the 0 of callers that
// do not ask) is allowed. The count is never more than `dataLength`.
struct StiPackedRequest {
    DWORD direction;                 // STI_DIRECTION_*
    BYTE cdb[STI_MAX_CDB_LENGTH];    // CDB bytes 0-9
    WORD cdbLength;                  // 6 or 10
    DWORD dataLength;                // bytes of `data`
    void* data;                      // the data buffer (in or out), null without data
    DWORD* status;                   // STI_STATUS_*; required
    DWORD* transferred;              // optional: the bytes that moved
};

// WOW64 layout of escape 1 (a 32-bit process on 64-bit Windows). Never used
// natively here, but the driver understands it and the connection library can
// build it, so both are tested by their bytes.
//
// Input buffer: direction at 0 (4 bytes), CDB bytes 0-9 at 4, CDB length at
// 14 (2 bytes), 0 at 16 (4 bytes), data length at 20 (4 bytes), the data to
// write from 24 (direction 2 only). Input size: data length + 24 when the
// data-out flag is set (24 for a command without data), else 28.
// Output buffer: the status word at 0 (4 bytes), read data from 68. Output
// size: data length + 68 for a read, else 72.
namespace sti_wow64 {
constexpr DWORD kInDirection = 0;
constexpr DWORD kInCdb = 4;
constexpr DWORD kInCdbLength = 14;
constexpr DWORD kInReserved = 16;
constexpr DWORD kInDataLength = 20;
constexpr DWORD kInData = 24;
constexpr DWORD kInSizeWithoutDataOut = 28;
constexpr DWORD kOutStatus = 0;
constexpr DWORD kOutData = 68;
constexpr DWORD kOutSizeWithoutDataIn = 72;

// Builds the input buffer. `dataOutFlag` is the request block's 0x10 flag;
// `dataOut` (dataLength bytes) is copied only for direction 2.
std::vector<BYTE> BuildInput(DWORD direction, const BYTE* cdb, WORD cdbLength,
                             DWORD dataLength, const BYTE* dataOut, bool dataOutFlag);
// Size of the output buffer for a request: data length + 68 when the data-in
// flag (0x08) is set, else 72.
DWORD OutputSize(DWORD dataLength, bool dataInFlag);
}  // namespace sti_wow64

// Little-endian helpers for the driver's layouts (the wire's big-endian
// numbers go through platform/BigEndian.h instead).
namespace sti_le {
inline DWORD Get32(const BYTE* p) {
    return DWORD{p[0]} | (DWORD{p[1]} << 8) | (DWORD{p[2]} << 16) | (DWORD{p[3]} << 24);
}
inline WORD Get16(const BYTE* p) { return static_cast<WORD>(p[0] | (p[1] << 8)); }
inline void Put32(BYTE* p, DWORD v) {
    p[0] = static_cast<BYTE>(v);
    p[1] = static_cast<BYTE>(v >> 8);
    p[2] = static_cast<BYTE>(v >> 16);
    p[3] = static_cast<BYTE>(v >> 24);
}
inline void Put16(BYTE* p, WORD v) {
    p[0] = static_cast<BYTE>(v);
    p[1] = static_cast<BYTE>(v >> 8);
}
}  // namespace sti_le
